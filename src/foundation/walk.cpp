// The walk of a path one name at a time and its rule for symbolic links (walk.h), and the words in
// which a link that it refuses is told.
#include "foundation/walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/quoted.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"

namespace {

// Why a link was not followed, after what names it; then what was not done.
const char kLinkNotFollowed[] =
    " in a folder that other accounts may write to. Another account may have put it there, so it was not followed "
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

// Whether the rule for the user's own files takes an entry of owner's for one that no other account
// can have put or replaced: the user's own, or the administrator's.
bool IsUsersOrAdministrators(uid_t owner) { return owner == geteuid() || owner == 0; }

// Whether, by the rule for the user's own files, what stands at a name in a folder that writers may
// write to (owner whose it is; absent: nothing stands there) can only have been put there by the
// user or the administrator: anything, where no other account may write; in a sticky folder of the
// user's or the administrator's, an entry of theirs, which no other account may rename or remove, or
// a name at which nothing stands yet, where only what the user makes will stand.
bool OnlyTheUsersCanHavePut(FolderWriters writers, uid_t owner, bool absent)
{
    switch (writers) {
    case FolderWriters::kOnlyTheUser:
        return true;
    case FolderWriters::kOthersNotOverTheUsers:
        return absent || IsUsersOrAdministrators(owner);
    case FolderWriters::kOthers:
        break;
    }
    return false;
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

namespace {

// The walk of ReachFile, and with own that of ReachOwnFile (walk.h): each folder entered from the
// one before it, each entry opened as itself and judged by what was opened.
bool Walk(int at, const std::string& atPath, const std::string& path, bool followLast, ReachedFile& out, bool own)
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
    // By the rule for the user's own files, the folders entered above folder, from the root down:
    // ".." goes back to the one judged on the way down, never to what stands above a folder now.
    std::vector<std::pair<int, std::string>> above;
    // The names still to walk, the next last: a link's target takes the place of the link.
    std::vector<std::string> names;
    PushNames(path, names);
    std::reverse(names.begin(), names.end());
    // The names of path itself still to walk: the bottom of the stack, under a link's target.
    size_t ofPath = names.size();
    int links = 0;
    const auto closeAbove = [&] {
        for (const auto& held : above)
            close(held.first);
        above.clear();
    };
    auto fail = [&](int err) {
        close(folder);
        closeAbove();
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
        if (name == ".." && own) {
            if (!above.empty()) {
                close(folder);
                folder = above.back().first;
                real = above.back().second;
                above.pop_back();
            }
            continue;
        }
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
        int entry = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        const bool there = entry >= 0 && fstat(entry, &st) == 0;
        const int err = there ? 0 : errno;
        if (!there) {
            st = {};   // a file yet to be made
            if (entry >= 0)
                close(entry);
            entry = -1;
        }
        // The folder is judged before what its name holds, or whether it holds anything: where
        // another account may write, whatever stands there, or is missing, may be its doing.
        struct stat held{};
        if (own && (fstat(folder, &held) != 0 ||
                    !OnlyTheUsersCanHavePut(WhoMayWrite(folder), st.st_uid, !there && err == ENOENT))) {
            out.openFolder = real;
            out.openFolderOwner = held.st_uid;
            out.openFolderMode = held.st_mode;
            out.refused = JoinedPath(real, name);
            out.refusedMode = st.st_mode;
            out.refusedOwner = there ? st.st_uid : 0;
            out.refusedIsName = last && isPathsOwn;
            char target[PATH_MAX];
            const ssize_t n = S_ISLNK(st.st_mode) ? readlinkat(entry, "", target, sizeof target) : -1;
            if (n > 0 && static_cast<size_t>(n) < sizeof target)
                out.refusedTarget.assign(target, static_cast<size_t>(n));
            if (entry >= 0)
                close(entry);
            return fail(EACCES);
        }
        if (!there) {
            if (!last || err != ENOENT) {
                if (err == ENOENT)
                    out.missing = JoinedPath(real, name);
                return fail(err);
            }
        }
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            char target[PATH_MAX];
            ssize_t n = -1;
            int failed = 0;
            if (++links > kMaxLinks) {
                failed = ELOOP;
            } else if (!own && !MayFollowIn(st, folder)) {
                // Told as it was met, whatever stands at the name when the user reads it.
                out.refused = JoinedPath(real, name);
                n = readlinkat(entry, "", target, sizeof target);
                if (n > 0 && static_cast<size_t>(n) < sizeof target)
                    out.refusedTarget.assign(target, static_cast<size_t>(n));
                out.refusedOwner = st.st_uid;
                out.refusedIsName = last && isPathsOwn;
                failed = EACCES;
            } else if ((n = IoSeamEnter(kIoRead) ? -1 : readlinkat(entry, "", target, sizeof target)) <= 0 ||
                       static_cast<size_t>(n) == sizeof target) {
                failed = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            }
            close(entry);
            if (failed != 0)
                return fail(failed);
            const std::string to(target, static_cast<size_t>(n));
            std::vector<std::string> more;
            PushNames(to, more);
            names.insert(names.end(), more.rbegin(), more.rend());
            if (to[0] == '/') {
                const int root = OpenPathOnly(AT_FDCWD, "/");
                if (root < 0)
                    return fail(errno);
                close(folder);
                closeAbove();
                folder = root;
                real = "/";
            }
            continue;
        }
        if (last) {
            if (entry >= 0)
                close(entry);
            closeAbove();
            out.folder = folder;
            out.name = name;
            out.real = JoinedPath(real, name);
            return true;
        }
        if (!S_ISDIR(st.st_mode)) {
            close(entry);
            return fail(ENOTDIR);
        }
        if (own)
            above.emplace_back(folder, real);
        else
            close(folder);
        folder = entry;
        real = JoinedPath(real, name);
    }
    // The path names a folder ("/", ".", a name and "/.."): the folder itself.
    closeAbove();
    out.folder = folder;
    out.name = ".";
    out.real = real;
    return true;
}

}  // namespace

bool ReachFile(int at, const std::string& atPath, const std::string& path, bool followLast, ReachedFile& out)
{
    return Walk(at, atPath, path, followLast, out, false);
}

bool ReachOwnFile(const std::string& path, ReachedFile& out)
{
    if (path.empty() || path[0] == '/')
        return Walk(AT_FDCWD, "/", path, true, out, true);
    // From the root, through the current directory's own path: every folder above it is judged too.
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        out = ReachedFile{};
        return false;
    }
    return Walk(AT_FDCWD, "/", JoinedPath(cwd, path), true, out, true);
}

bool IsOwnFile(int fd, ReachedFile& r)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    if (IsUsersOrAdministrators(st.st_uid) && WhoMayWrite(fd) == FolderWriters::kOnlyTheUser)
        return true;
    r.refused = r.real;
    r.refusedOwner = st.st_uid;
    r.refusedMode = st.st_mode;
    r.refusedIsName = true;
    r.refusedFile = true;
    errno = EACCES;
    return false;
}

std::string LinkShown(const std::string& to, const std::string& owner)
{
    std::string text = "a symbolic link to " + (!to.empty() ? QuotedText(to) : std::string("a name that cannot be read"));
    if (!owner.empty())
        text += ", owned by " + owner;
    return text;
}

namespace {

// A file's or a folder's permission bits as the system shows them: "2775".
std::string Permissions(uint32_t mode)
{
    char text[8];
    snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What the rule for the user's own files refused in r, said of the file named subject.
std::string NotOwnText(const std::string& subject, const ReachedFile& r, bool reading)
{
    const std::string owner = AccountName(r.refusedOwner);
    const std::string notDone = reading ? "it was not read" : "nothing was written";
    if (r.refusedFile) {
        if (r.refusedOwner != geteuid() && r.refusedOwner != 0)
            return subject + " is owned by " + owner + ", another account, so " + notDone;
        return subject + " is owned by " + owner + ", permissions " + Permissions(r.refusedMode) +
               ", and other accounts may write to it, so " + notDone;
    }
    std::string what;
    if (r.refusedMode == 0)
        what = " is in ";
    else if (S_ISLNK(r.refusedMode))
        what = (r.refusedIsName ? " is " : " leads through " + QuotedText(r.refused) + ", ") + LinkShown(r.refusedTarget, owner) +
               ", in ";
    else if (r.refusedIsName)
        what = " is owned by " + owner + ", in ";
    else
        what = " leads through " + QuotedText(r.refused) + ", a folder owned by " + owner + ", in ";
    return subject + what + QuotedText(r.openFolder) + ", a " + ((r.openFolderMode & S_ISVTX) != 0 ? "sticky " : "") +
           "folder owned by " + AccountName(r.openFolderOwner) + ", permissions " + Permissions(r.openFolderMode) +
           ", that other accounts may write to. Another account may " +
           (r.refusedMode == 0 ? "put anything at its name there" : "have put it there") + ", so " + notDone;
}

}  // namespace

std::string RefusedLinkText(const std::string& subject, const ReachedFile& r, bool reading)
{
    if (r.refusedFile || !r.openFolder.empty())
        return NotOwnText(subject, r, reading);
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
