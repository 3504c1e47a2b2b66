#include "foundation/wholefile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "foundation/walk.h"
#include "platform/os/dosfile.h"
#include "platform/os/ioseam.h"

namespace {

// Writes all n bytes to fd through the file seam; false (errno set) on failure.
bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        if (IoSeamEnter(kIoWrite))
            return false;
        ssize_t done = IoSeamNoRoom(fd, -1, n) ? -1 : write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

namespace {

// A temporary file of a save is the target's name, a dot and one of a few fixed names (".tmp000"
// to ".tmp031"), the first that no other save of the target holds: a save that tidies up finds
// the temporaries of its target by these names alone, however many files the directory holds.
constexpr int kTemporaryNames = 32;
constexpr size_t kTemporarySuffix = 7;   // ".tmp000"

void TemporaryName(char* temp, size_t len, int i) { snprintf(temp + len, kTemporarySuffix + 1, ".tmp%03d", i); }

// An exclusive lock on the whole file, owned by the open file description: a save holds one on
// its temporary file from its creation until the rename, so a lock that can be taken on another
// temporary of the same target means that the save which made it is gone.
bool LockWhole(int fd)
{
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Removes the temporary files that this account's saves of path, killed midway, left beside it:
// plain files of its own that no save holds locked. What another account put under these names
// (a file, a link, a pipe, a directory) is not this program's to remove. Only tidying: it never
// decides how the save ends, so it stays outside the file seam.
void RemoveLeftovers(const char* path)
{
    const size_t len = strlen(path);
    std::string name(path);
    name.resize(len + kTemporarySuffix + 1);
    for (int i = 0; i < kTemporaryNames; ++i) {
        TemporaryName(name.data(), len, i);
        RemoveIfLeftOver(name.c_str());
    }
}

// The last temporary name that a save tried when it found every one taken; empty after any other
// ending (see ReplaceFileFailure).
std::string gTakenTemporary;

// Makes the first free temporary name of the target (temp holds it, len bytes long, with room
// for the suffix) and locks the file. A temporary that another save's tidying removed between its
// creation and the lock is made again. When every name is taken, the leftovers among them are
// removed and the names tried once more; when that finds none free, errno is EEXIST.
int MakeLockedTemporary(char* temp, size_t len)
{
    int retries = 8;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kTemporaryNames; ++i) {
            TemporaryName(temp, len, i);
            int fd = open(temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);   // for its owner only
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return -1;
            }
            struct stat st;
            if (LockWhole(fd)) {
                if (fstat(fd, &st) == 0 && st.st_nlink > 0)
                    return fd;
            } else if (errno != EAGAIN && errno != EACCES) {
                return fd;   // no locks on this file system: nothing to tell saves apart by
            }
            // Another save's tidying took it between its creation and the lock: the same name again.
            close(fd);
            if (retries-- > 0)
                --i;
        }
        if (pass == 1)
            gTakenTemporary = temp;
        temp[len] = '\0';
        RemoveLeftovers(temp);
    }
    errno = EEXIST;
    return -1;
}

// The saves of an open set: their temporary files, written and synced, still locked by hold.
struct Staged {
    std::string temp;
    std::string path;
    int hold;
};
bool gStaging = false;
std::vector<Staged> gStaged;

// Renames every staged file over its path; false at the first that fails (errno tells why).
bool RenameStaged()
{
    for (const Staged& f : gStaged) {
        if (IoSeamEnter(kIoWrite) || rename(f.temp.c_str(), f.path.c_str()) != 0) {
            if (errno == ENOENT && access(f.path.c_str(), F_OK) == 0)
                continue;   // renamed already (by a first try)
            return false;
        }
    }
    return true;
}

void SyncDirectoryOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    std::string dir = slash != nullptr ? std::string(path, slash == path ? 1 : static_cast<size_t>(slash - path)) : ".";
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0)
        return;
    if (!IoSeamEnter(kIoSync))
        fsync(dfd);
    close(dfd);
}

// The reason told with the path of a link that a walk refused (TellRefusedFile).
std::string LinkNotFollowedReason(const ReachedFile& r)
{
    ReachedFile self = r;
    self.refusedIsName = true;
    return RefusedLinkText("it", self);
}

// The same for the link at link, as it stands now.
std::string LinkNotFollowedReason(const std::string& link)
{
    ReachedFile r;
    r.refused = link;
    char to[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), to, sizeof to);
    if (n > 0 && static_cast<size_t>(n) < sizeof to)
        r.refusedTarget.assign(to, static_cast<size_t>(n));
    struct stat st;
    r.refusedOwner = lstat(link.c_str(), &st) == 0 ? st.st_uid : 0;
    return LinkNotFollowedReason(r);
}

// Read and write for all, less the file-creation mask: the mode of any program's new file.
int MaskedFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<int>(0666 & ~mask);
}

// The file is written whole beside path and then either renamed over path or linked to it (which
// fails when path exists); see ReplaceFile and CreateWholeFile. While a set is open a replacing
// save stops before the rename: its temporary file stays, locked, until the set is committed.
ReplaceFileResult PutWholeFile(const char* path, const void* bytes, size_t n, int mode, bool replace)
{
    gTakenTemporary.clear();
    // A save through a symbolic link writes the file that the link leads to, beside that file, and
    // the link stays (a header kept as a link to a team's shared copy goes on sharing it). The
    // files of a set are saved in place: its journal names them within one directory.
    std::string followed;
    if (replace && !gStaging) {
        std::string refused;
        if (!FollowSavedLinks(path, followed, &refused)) {
            if (!refused.empty()) {
                TellRefusedFile(refused.c_str(), LinkNotFollowedReason(refused).c_str());
                errno = EACCES;
            }
            return ReplaceFileResult::kFailed;
        }
        path = followed.c_str();
    }
    // The name replaced is examined without following it: a link's target may be anybody's file.
    if (mode == kModeOfReplaced || mode == kModeOfReplacedOrMasked) {
        struct stat old;
        if (lstat(path, &old) == 0 && S_ISREG(old.st_mode))
            mode = static_cast<int>(old.st_mode & 0777);
        else
            mode = mode == kModeOfReplaced ? SharedFileMode(path) : MaskedFileMode();
    }
    size_t len = strlen(path);
    char* temp = static_cast<char*>(malloc(len + 8));
    if (temp == nullptr)
        return ReplaceFileResult::kNoMemory;
    memcpy(temp, path, len);

    int fd = IoSeamEnter(kIoOpen) ? -1 : MakeLockedTemporary(temp, len);
    bool made = fd >= 0;
    // The lock lives as long as one descriptor of the file is open: this one keeps it until the
    // temporary file has become the target.
    int hold = made ? dup(fd) : -1;
    bool ok = made && WriteAll(fd, static_cast<const char*>(bytes), n);
    // Permission bits only: a save never makes a set-user-ID, set-group-ID or sticky file.
    ok = ok && (mode < 0 || fchmod(fd, static_cast<mode_t>(mode) & 0777) == 0);
    ok = ok && !IoSeamEnter(kIoSync) && fsync(fd) == 0;
    if (made) {
        bool closing = !IoSeamEnter(kIoClose);
        int closed = close(fd);
        ok = ok && closing && closed == 0;
    }
    if (ok && replace && gStaging) {
        gStaged.push_back(Staged{temp, path, hold});
        free(temp);
        return ReplaceFileResult::kDone;
    }
    // Renaming or linking writes the directory.
    bool exists = false;
    if (ok && replace) {
        ok = !IoSeamEnter(kIoWrite) && rename(temp, path) == 0;
    } else if (ok) {
        ok = !IoSeamEnter(kIoWrite) && link(temp, path) == 0;
        exists = !ok && errno == EEXIST;
    }
    int saved = errno;
    if ((!ok || !replace) && made)
        unlink(temp);
    if (hold >= 0)
        close(hold);
    free(temp);
    errno = saved;
    if (exists)
        return ReplaceFileResult::kExists;
    if (!ok)
        return ReplaceFileResult::kFailed;
    RemoveLeftovers(path);

    const char* slash = strrchr(path, '/');
    char* dir = slash != nullptr ? strndup(path, slash == path ? 1 : static_cast<size_t>(slash - path))
                                 : strdup(".");
    int dfd = dir != nullptr ? open(dir, O_RDONLY | O_DIRECTORY) : -1;
    free(dir);
    if (dfd < 0)
        return ReplaceFileResult::kDone;
    bool synced = (!IoSeamEnter(kIoSync) && fsync(dfd) == 0) || errno == EINVAL;
    saved = errno;
    close(dfd);
    errno = saved;
    return synced ? ReplaceFileResult::kDone : ReplaceFileResult::kNotDurable;
}

}  // namespace

int SharedFileMode(const char* path)
{
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0444 & ~mask;
    const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
    std::string dir = slash == nullptr ? std::string(".") : std::string(path, slash == path ? 1 : slash - path);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const mode_t writers = st.st_mode & 0222;
        mode |= writers | (writers << 1);
    } else {
        mode |= 0666 & ~mask & 0222;
    }
    return static_cast<int>(mode);
}

ReplaceFileResult ReplaceFile(const char* path, const void* bytes, size_t n, int mode)
{
    return PutWholeFile(path, bytes, n, mode, true);
}

namespace {

// Walks path from the current directory (ReachFile, its last name's links followed; with own,
// ReachOwnFile); on true, through is the name of the file reached through a descriptor of its folder
// (held in r.folder, for the caller to close); else errno tells why, and why says a refused link
// as RefusedLinkText says it of subject.
bool ReachUsersFile(const char* path, const std::string& subject, ReachedFile& r, std::string& through, std::string& why,
                    bool own = false)
{
    char cwd[PATH_MAX];
    const std::string given = path != nullptr ? path : "";
    const std::string from = !given.empty() && given[0] == '/' ? "/" : getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    if (!(own ? ReachOwnFile(given, r) : ReachFile(AT_FDCWD, from, given, true, r))) {
        const int err = errno;
        if (!r.refused.empty())
            why = RefusedLinkText(subject, r);
        errno = err;
        return false;
    }
    if (r.name == ".") {
        close(r.folder);
        r.folder = -1;
        errno = EISDIR;
        return false;
    }
    through = "/proc/self/fd/" + std::to_string(r.folder) + "/" + r.name;
    return true;
}

}  // namespace

ReplaceFileResult ReplaceReachedFile(const char* path, const void* bytes, size_t n, int mode, std::string* refused,
                                     const std::string& subject)
{
    if (refused != nullptr)
        refused->clear();
    ReachedFile r;
    std::string through, why;
    if (!ReachUsersFile(path, subject, r, through, why)) {
        const int err = errno;
        if (!r.refused.empty()) {
            if (refused != nullptr)
                *refused = why;
            else
                TellRefusedFile(r.refused.c_str(), LinkNotFollowedReason(r).c_str());
        }
        errno = err;
        return ReplaceFileResult::kFailed;
    }
    const ReplaceFileResult result = ReplaceFile(through.c_str(), bytes, n, mode);
    const int err = errno;
    close(r.folder);
    errno = err;
    return result;
}

ReplaceFileResult ReplaceOwnFile(const char* path, const void* bytes, size_t n, int mode, const WhereLooked& read,
                                 const WhereLooked* readAgain, std::string& refused, const std::string& subject)
{
    refused.clear();
    // Never written where it was not looked for: a reading refused, or one that found no folder.
    if (!read.folderKnown || (readAgain != nullptr && !readAgain->folderKnown)) {
        refused = subject + " was not read, so nothing was written";
        errno = EACCES;
        return ReplaceFileResult::kFailed;
    }
    ReachedFile r;
    std::string through;
    if (!ReachUsersFile(path, subject, r, through, refused, true))
        return ReplaceFileResult::kFailed;
    bool onlyNew = false;
    for (const WhereLooked* looked : {&read, readAgain}) {
        if (looked == nullptr)
            continue;
        if (!IsFolderLookedIn(r.folder, *looked)) {
            refused = NotWhereLookedText(subject, r.real.substr(0, std::max<size_t>(r.real.rfind('/'), 1)));
            close(r.folder);
            errno = EACCES;
            return ReplaceFileResult::kFailed;
        }
        // Where nothing stood when the file was looked for, whatever stands now was not read.
        onlyNew = onlyNew || looked->absent;
    }
    const ReplaceFileResult result =
        onlyNew ? CreateWholeFile(through.c_str(), bytes, n, mode) : ReplaceFile(through.c_str(), bytes, n, mode);
    const int err = errno;
    close(r.folder);
    errno = err;
    return result;
}

int OpenReachedForWriting(const char* path, int mode, const std::string& subject, std::string& why)
{
    why.clear();
    ReachedFile r;
    std::string through;
    if (!ReachUsersFile(path, subject, r, through, why))
        return -1;
    // Not blocking on a pipe at the name (a write-only open of one that nobody reads fails at once),
    // and only a plain file is written: a folder, a device or a link that took the name since is not.
    int fd = IoSeamEnter(kIoOpen) ? -1
                                  : openat(r.folder, r.name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                           static_cast<mode_t>(mode & 0666));
    int err = errno;
    bool plain = fd < 0 ? err != ELOOP && err != ENXIO && err != EISDIR : true;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode))
        plain = false;
    if (fd >= 0 && (!plain || ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0)) {
        err = plain ? errno : EINVAL;
        close(fd);
        fd = -1;
    }
    close(r.folder);
    if (fd < 0) {
        if (!plain)
            why = subject + " is not a plain file (a link, a pipe, a device or a folder), so nothing was written";
        errno = err;
    }
    return fd;
}

bool RemoveIfLeftOver(const char* path)
{
    const int fd = OpenPlainFile(path, O_RDWR, 0, nullptr);
    if (fd < 0)
        return false;
    // The lock holds the file that was opened, not the name: its program may have removed it (as
    // a save does with its temporary once it is renamed or linked) and another program made a new
    // file under the name before the lock was taken. Only the name that still leads to the locked
    // file is removed; it stays so until the unlink, as every program removes such a name only while
    // it holds the lock of the file there, and a new file is made under it only where none is.
    struct stat st, named;
    const bool removed = fstat(fd, &st) == 0 && st.st_uid == geteuid() && LockWhole(fd) &&
                         lstat(path, &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                         unlink(path) == 0;
    close(fd);
    return removed;
}

void RemoveLeftoverTemporaries(const char* path)
{
    if (path != nullptr && path[0] != '\0')
        RemoveLeftovers(path);
}

std::string ReplaceFileFailure(int err)
{
    if (err != EEXIST || gTakenTemporary.empty())
        return strerror(err);
    // Told as the user can act on it: by full paths, whatever directory is current.
    std::string last = gTakenTemporary;
    char cwd[PATH_MAX];
    if (last[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
        last = std::string(cwd) + "/" + last;
    const std::string owner = FileOwnerName(last.c_str());
    char first[kTemporarySuffix + 1];
    TemporaryName(first, 0, 0);
    return "the " + std::to_string(kTemporaryNames) + " names that a save of " +
           last.substr(0, last.size() - kTemporarySuffix) + " may give its temporary file (" + first + " to " +
           last.substr(last.size() - kTemporarySuffix) + ") are all taken, the last " + last +
           (owner.empty() ? std::string() : " (owned by " + owner + ")") + ". Have them removed, then try again";
}

void BeginReplaceSet()
{
    AbandonReplaceSet();
    gStaging = true;
}

void AbandonReplaceSet()
{
    for (const Staged& f : gStaged) {
        unlink(f.temp.c_str());
        close(f.hold);
    }
    gStaged.clear();
    gStaging = false;
}

// The journal lists each temporary file and its path (names within the journal's directory, one
// pair a line, a tab between). Until it is whole nothing is renamed; once it is, a program killed
// among the renames leaves a set that RecoverReplaceSet finishes.
ReplaceFileResult CommitReplaceSet(const char* journal)
{
    gStaging = false;
    if (gStaged.empty())
        return ReplaceFileResult::kDone;
    if (gStaged.size() == 1) {   // one rename is whole by itself
        const bool ok = RenameStaged();
        const int saved = errno;
        if (ok) {
            RemoveLeftovers(gStaged[0].path.c_str());
            SyncDirectoryOf(gStaged[0].path.c_str());
        }
        if (!ok)
            unlink(gStaged[0].temp.c_str());
        close(gStaged[0].hold);
        gStaged.clear();
        errno = saved;
        return ok ? ReplaceFileResult::kDone : ReplaceFileResult::kFailed;
    }
    std::string lines;
    for (const Staged& f : gStaged) {
        const char* t = strrchr(f.temp.c_str(), '/');
        const char* p = strrchr(f.path.c_str(), '/');
        lines += std::string(t != nullptr ? t + 1 : f.temp.c_str()) + "\t" + (p != nullptr ? p + 1 : f.path.c_str()) + "\n";
    }
    std::vector<Staged> staged;
    staged.swap(gStaged);
    // Whoever opens the set's files next may have to finish it: the journal is as shared as they are.
    const ReplaceFileResult written = PutWholeFile(journal, lines.data(), lines.size(), SharedFileMode(journal), true);
    gStaged.swap(staged);
    if (written != ReplaceFileResult::kDone && written != ReplaceFileResult::kNotDurable) {
        const int saved = errno;
        AbandonReplaceSet();
        errno = saved;
        return written;
    }
    // A rename that fails is tried once more; one that still fails leaves the journal for
    // RecoverReplaceSet, and the set stays the old one for nobody but that recovery.
    bool ok = RenameStaged() || RenameStaged();
    const int saved = errno;
    if (ok) {
        SyncDirectoryOf(journal);
        if (!IoSeamEnter(kIoRemove))
            unlink(journal);
        for (const Staged& f : gStaged)
            RemoveLeftovers(f.path.c_str());
    }
    for (const Staged& f : gStaged)
        close(f.hold);
    gStaged.clear();
    errno = saved;
    return ok ? ReplaceFileResult::kDone : ReplaceFileResult::kFailed;
}

bool RecoverReplaceSet(const char* journal, std::vector<std::string>* finished)
{
    // A journal is a plain file of the directory: a link or a pipe in its place is refused.
    bool notPlain = false;
    const int fd = OpenPlainFile(journal, O_RDONLY, 0, &notPlain);
    if (fd < 0 && notPlain)
        TellRefusedFile(journal, NotPlainFileReason(journal));
    if (fd < 0)
        return errno == ENOENT && !notPlain;
    FILE* in = fdopen(fd, "r");
    if (in == nullptr) {
        close(fd);
        return false;
    }
    const char* slash = strrchr(journal, '/');
    const std::string dir = slash != nullptr ? std::string(journal, static_cast<size_t>(slash - journal) + 1) : "";
    std::string line;
    bool ok = true;
    int failure = 0;
    while (ReadLineString(in, &line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.find('/') != std::string::npos)
            continue;
        const std::string temp = dir + line.substr(0, tab), path = dir + line.substr(tab + 1);
        if (access(temp.c_str(), F_OK) != 0)
            continue;   // renamed before the kill
        if (IoSeamEnter(kIoWrite) || rename(temp.c_str(), path.c_str()) != 0) {
            failure = ok ? errno : failure;
            ok = false;
        } else if (finished != nullptr) {
            finished->push_back(line.substr(tab + 1));
        }
    }
    fclose(in);
    if (!ok) {
        errno = failure;
        return false;
    }
    SyncDirectoryOf(journal);
    return !IoSeamEnter(kIoRemove) && unlink(journal) == 0;
}

ReplaceFileResult CreateWholeFile(const char* path, const void* bytes, size_t n, int mode)
{
    return PutWholeFile(path, bytes, n, mode, false);
}
