// The walk of a path one name at a time and its rule for symbolic links (walk.h), and the words in
// which a link that it refuses is told.
#include "foundation/walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/quoted.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"

namespace {

// Why a link was not followed, after what names it; then what was not done.
const char kLinkNotFollowed[] =
    " in a folder that other accounts may write to. Another account may have put it there, so it was not followed "
    "and nothing was ";

// Why a folder was not entered, after what names it; then what was not done.
const char kFolderNotEntered[] =
    " in a folder that other accounts may write to. Another account may have put it there, so it was not entered "
    "and nothing was ";

// Links followed before a save gives up, as the system gives up on a path (ELOOP).
constexpr int kMaxLinks = 40;

// Whether a link may be followed: only where no other account can have put it at its name. A
// link's owner says who made it, not who put it there: in a folder that another account may write
// to (by its mode, its ACL or its group, or another account's), that account may have renamed any
// link into place, the user's own one too, to turn this user's save onto a file of this user's own
// (a ~/.bashrc). There no link is followed, unless the folder is sticky and the user's or the system
// administrator's: then only its owner, the administrator and each link's owner may rename an
// entry, and the user's own links are followed. In a folder of the user's (or the administrator's)
// that no other account may write to, any link is. The folder is judged open (folder, a
// descriptor), so that what is judged is the folder that holds the link.
bool MayFollowIn(const struct stat& link, int folder)
{
    return !OthersMayHavePut(folder, link.st_uid);
}

bool MayFollow(const std::string& link, const struct stat& st)
{
    const size_t slash = link.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : link.substr(0, slash == 0 ? 1 : slash);
    const int d = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return false;
    const bool may = MayFollowIn(st, d);
    close(d);
    return may;
}

// A path's names, in order; empty names (of "//") are left out, and a final '/' after a name
// stands as "." after it, so that the name is walked as a folder, as the system walks it.
void PushNames(const std::string& path, std::vector<std::string>& names)
{
    for (size_t start = 0; start < path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (!names.empty() && path.back() == '/')
        names.push_back(".");
}

std::string JoinedPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder's path less its last name ("/" stays "/").
std::string ParentPath(const std::string& folder)
{
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

int OpenPathOnly(int at, const char* name) { return openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// The account that owns the running program's file; the administrator's when the system does not
// tell it. Whoever may change the program runs as the user already: an installation that a team
// shares (the README's one installation, the build of the account that built it) is that account's,
// and its folders are entered as the user's own are.
// Looked up once: the program's file stays the one that runs.
uid_t ProgramOwner()
{
    static const uid_t owner = [] {
        const int exe = open("/proc/self/exe", O_PATH | O_CLOEXEC);
        struct stat st;
        const bool known = exe >= 0 && fstat(exe, &st) == 0;
        if (exe >= 0)
            close(exe);
        return known ? st.st_uid : uid_t{0};
    }();
    return owner;
}

// Whether a folder owned by owner, standing in the folder open at folder, can have been put at its
// name by an account that the user does not trust already: it is neither the user's, nor the
// administrator's, nor the running program's owner's, and others may write to the folder that holds
// it (ReachFile's others kRefuse).
bool OthersFolderMayHaveBeenPut(uid_t owner, int folder)
{
    return owner != geteuid() && owner != 0 && owner != ProgramOwner() && OthersMayWrite(folder);
}

}  // namespace

bool FollowSavedLinks(const char* path, std::string& out, std::string* refused)
{
    out = path;
    if (refused != nullptr)
        refused->clear();
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hops == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        if (!MayFollow(out, st)) {
            if (refused != nullptr)
                *refused = out;
            errno = EACCES;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = IoSeamEnter(kIoRead) ? -1 : readlink(out.c_str(), target, sizeof target);
        if (n < 0)
            return false;
        if (n == 0 || static_cast<size_t>(n) == sizeof target) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        std::string next(target, static_cast<size_t>(n));
        const size_t slash = out.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next.insert(0, out, 0, slash + 1);
        out.swap(next);
    }
}

bool ReachFile(int at, const std::string& atPath, const std::string& path, bool followLast, ReachedFile& out,
               OthersFolders others)
{
    out = ReachedFile{};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const bool absolute = path[0] == '/';
    int folder = OpenPathOnly(absolute ? AT_FDCWD : at, absolute ? "/" : ".");
    if (folder < 0)
        return false;
    std::string real = absolute ? std::string("/") : atPath;
    // The names still to walk, the next last: a link's target takes the place of the link.
    std::vector<std::string> names;
    PushNames(path, names);
    std::reverse(names.begin(), names.end());
    // The names of path itself still to walk: the bottom of the stack, under a link's target.
    size_t ofPath = names.size();
    int links = 0;
    auto fail = [&](int err) {
        close(folder);
        errno = err;
        return false;
    };
    while (!names.empty()) {
        const bool isPathsOwn = names.size() == ofPath;
        const std::string name = names.back();
        names.pop_back();
        if (isPathsOwn)
            --ofPath;
        const bool last = names.empty();
        if (name == ".")
            continue;
        if (name == "..") {
            const int up = OpenPathOnly(folder, "..");
            if (up < 0)
                return fail(errno);
            close(folder);
            folder = up;
            real = ParentPath(real);
            continue;
        }
        // The entry itself is opened, whatever it is (a link as the link): what is judged, read
        // and entered below is one and the same, whatever another account puts at the name meanwhile.
        const int entry = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (entry < 0 || fstat(entry, &st) != 0) {
            const int err = errno;
            if (entry >= 0)
                close(entry);
            if (!last || err != ENOENT) {
                if (err == ENOENT)
                    out.missing = JoinedPath(real, name);
                return fail(err);
            }
            st.st_mode = 0;   // a file yet to be made
        }
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            char target[PATH_MAX];
            ssize_t n = -1;
            int err = 0;
            if (++links > kMaxLinks) {
                err = ELOOP;
            } else if (!MayFollowIn(st, folder)) {
                // Told as it was met, whatever stands at the name when the user reads it.
                out.refused = JoinedPath(real, name);
                n = readlinkat(entry, "", target, sizeof target);
                if (n > 0 && static_cast<size_t>(n) < sizeof target)
                    out.refusedTarget.assign(target, static_cast<size_t>(n));
                out.refusedOwner = st.st_uid;
                out.refusedIsName = last && isPathsOwn;
                err = EACCES;
            } else if ((n = IoSeamEnter(kIoRead) ? -1 : readlinkat(entry, "", target, sizeof target)) <= 0 ||
                       static_cast<size_t>(n) == sizeof target) {
                err = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            }
            close(entry);
            if (err != 0)
                return fail(err);
            const std::string to(target, static_cast<size_t>(n));
            std::vector<std::string> more;
            PushNames(to, more);
            names.insert(names.end(), more.rbegin(), more.rend());
            if (to[0] == '/') {
                const int root = OpenPathOnly(AT_FDCWD, "/");
                if (root < 0)
                    return fail(errno);
                close(folder);
                folder = root;
                real = "/";
            }
            continue;
        }
        if (last) {
            if (entry >= 0)
                close(entry);
            out.folder = folder;
            out.name = name;
            out.real = JoinedPath(real, name);
            return true;
        }
        if (!S_ISDIR(st.st_mode)) {
            close(entry);
            return fail(ENOTDIR);
        }
        // Another account's folder is that account's to fill; where it stands in a folder that others
        // may write to, it may have been put at its name, or renamed into the place of the user's own.
        if (others == OthersFolders::kRefuse && OthersFolderMayHaveBeenPut(st.st_uid, folder)) {
            out.refused = JoinedPath(real, name);
            out.refusedOwner = st.st_uid;
            out.refusedIsFolder = true;
            close(entry);
            return fail(EACCES);
        }
        close(folder);
        folder = entry;
        real = JoinedPath(real, name);
    }
    // The path names a folder ("/", ".", a name and "/.."): the folder itself.
    out.folder = folder;
    out.name = ".";
    out.real = real;
    return true;
}

std::string LinkShown(const std::string& to, const std::string& owner)
{
    std::string text = "a symbolic link to " + (!to.empty() ? QuotedText(to) : std::string("a name that cannot be read"));
    if (!owner.empty())
        text += ", owned by " + owner;
    return text;
}

std::string RefusedLinkText(const std::string& subject, const ReachedFile& r, bool reading)
{
    if (r.refusedIsFolder)
        return subject + " leads through " + QuotedText(r.refused) + ", a folder owned by " + AccountName(r.refusedOwner) +
               kFolderNotEntered + (reading ? "read" : "written");
    return subject + (r.refusedIsName ? " is " : " leads through " + QuotedText(r.refused) + ", ") +
           LinkShown(r.refusedTarget, AccountName(r.refusedOwner)) + kLinkNotFollowed + (reading ? "read" : "written");
}

void NoteFolderLookedIn(int folder, const std::string& real, WhereLooked& where)
{
    struct stat st;
    where.folderKnown = fstat(folder, &st) == 0;
    where.device = where.folderKnown ? static_cast<uint64_t>(st.st_dev) : 0;
    where.inode = where.folderKnown ? static_cast<uint64_t>(st.st_ino) : 0;
    where.folder = where.folderKnown ? real : std::string();
}

bool IsFolderLookedIn(int folder, const WhereLooked& where)
{
    struct stat st;
    return !where.folderKnown || (fstat(folder, &st) == 0 && static_cast<uint64_t>(st.st_dev) == where.device &&
                                  static_cast<uint64_t>(st.st_ino) == where.inode);
}

std::string NotWhereLookedText(const std::string& subject, const std::string& at)
{
    return subject + " is in " + QuotedText(at) +
           ", which is not the folder that stood at that name when it was looked for: another folder was put in its "
           "place, so nothing was written";
}

bool IsOpenToOthersSinceLooked(int folder, const WhereLooked& where)
{
    return where.absent && !where.folderKnown && WhoMayWrite(folder) == FolderWriters::kOthers;
}

std::string OpenToOthersText(const std::string& subject, const std::string& at, uint32_t owner)
{
    return subject + " is in " + QuotedText(at) + ", a folder owned by " + AccountName(owner) +
           " that other accounts may write to, where no folder stood when it was looked for. Another account may have "
           "put it there, so nothing was written";
}
