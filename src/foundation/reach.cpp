#include "foundation/reach.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/walk.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"

namespace {

// Walks path from the current directory (ReachFile, the last name's links followed when
// followLast); on true r.folder holds the folder reached, for the caller to close, and r.name the
// last name in it ("." when path names a folder).
bool Reach(const char* path, bool followLast, ReachedFile& r)
{
    char cwd[PATH_MAX];
    const std::string given = path != nullptr ? path : "";
    const std::string from = !given.empty() && given[0] == '/' ? "/" : getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    return ReachFile(AT_FDCWD, from, given, followLast, r);
}

// Closes r's folder keeping errno; answers result.
template <class T>
T Done(ReachedFile& r, T result)
{
    const int err = errno;
    if (r.folder >= 0)
        close(r.folder);
    r.folder = -1;
    errno = err;
    return result;
}

// Whether name is one name of a folder; errno EINVAL when not.
bool OneName(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    return true;
}

}  // namespace

bool StatIn(int folder, const std::string& name, struct stat& st)
{
    return OneName(name) && fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int FolderIn(int folder, const std::string& name)
{
    if (!OneName(name))
        return -1;
    return openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenPlainIn(int folder, const std::string& name)
{
    if (!OneName(name) || IoSeamEnter(kIoOpen))
        return -1;
    // Not blocking on a pipe at the name; a plain file reads the same either way.
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool RemoveIn(int folder, const std::string& name)
{
    return OneName(name) && !IoSeamEnter(kIoRemove) && unlinkat(folder, name.c_str(), 0) == 0;
}

bool ReadLinkIn(int folder, const std::string& name, std::string& target)
{
    if (!OneName(name))
        return false;
    char to[PATH_MAX];
    const ssize_t n = readlinkat(folder, name.c_str(), to, sizeof to);
    if (n >= 0 && static_cast<size_t>(n) == sizeof to)
        errno = ENAMETOOLONG;
    if (n < 0 || static_cast<size_t>(n) == sizeof to)
        return false;
    target.assign(to, static_cast<size_t>(n));
    return true;
}

std::string RefusedOnTheWay(const char* path, const std::string& subject, bool reading)
{
    ReachedFile r;
    if (Reach(path, true, r))
        return Done(r, std::string());
    return r.refused.empty() ? std::string() : RefusedLinkText(subject, r, reading);
}

namespace {

constexpr const char kNotPlain[] = " is not a plain file (a link, a pipe, a device or a folder), so it was not read";

// The file that the walk reached as r (reached: whether it did, errno telling why not) open for
// reading, as OpenReachedForReading and OpenOwnFileForReading answer; own judges the file opened
// by the rule for the user's own files (IsOwnFile). Closes r's folder.
int OpenFound(bool reached, ReachedFile& r, bool own, const std::string& subject, std::string& why, WhereLooked& at)
{
    why.clear();
    at = WhereLooked{};
    if (!reached) {
        const int err = errno;
        const bool refused = !r.refused.empty();
        if (refused)
            why = RefusedLinkText(subject, r, true);
        // A file or a folder where a folder of the path should be stands in no file's way.
        at.absent = !refused && (err == ENOENT || err == ENOTDIR);
        at.missing = r.missing;
        errno = err;
        return -1;
    }
    const size_t slash = r.real.rfind('/');
    NoteFolderLookedIn(r.folder, r.name == "." || slash == std::string::npos ? r.real : r.real.substr(0, slash == 0 ? 1 : slash), at);
    // A name at which nothing stands is not opened: nothing was there to read.
    struct stat st;
    if (fstatat(r.folder, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        at.absent = true;
        return Done(r, (errno = ENOENT, -1));
    }
    // Not blocking on a pipe at the name, and only a plain file is read: a link, a device or a
    // folder that took the name since is not.
    const int fd = IoSeamEnter(kIoOpen) ? -1 : openat(r.folder, r.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = errno;
    const bool plain = fd >= 0 ? fstat(fd, &st) == 0 && S_ISREG(st.st_mode) : err != ELOOP && err != ENXIO;
    if (!plain)
        why = subject + kNotPlain;
    // What was opened is judged, whatever stands at the name by now.
    const bool refused = plain && fd >= 0 && own && !IsOwnFile(fd, r);
    if (refused)
        why = RefusedLinkText(subject, r, true);
    if (fd >= 0 && (!plain || refused || fcntl(fd, F_SETFL, 0) != 0)) {
        err = refused ? EACCES : plain ? errno : EINVAL;
        close(fd);
        return Done(r, (errno = err, -1));
    }
    at.absent = fd < 0 && err == ENOENT;
    errno = err;
    return Done(r, fd);
}

// The descriptor fd as a stream for reading, or null (fd closed).
FILE* Stream(int fd)
{
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "r");
    if (f == nullptr) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

}  // namespace

int OpenReachedForReading(const char* path, const std::string& subject, std::string* why)
{
    std::string said;
    WhereLooked at;
    ReachedFile r;
    const bool reached = Reach(path, true, r);
    const int fd = OpenFound(reached, r, false, subject, said, at);
    if (why != nullptr)
        *why = said;
    return fd;
}

FILE* FopenReached(const char* path, const std::string& subject, std::string* why)
{
    return Stream(OpenReachedForReading(path, subject, why));
}

int OpenOwnFileForReading(const char* path, const std::string& subject, std::string& why, WhereLooked& where)
{
    ReachedFile r;
    const bool reached = ReachOwnFile(path != nullptr ? path : "", r);
    return OpenFound(reached, r, true, subject, why, where);
}

FILE* FopenOwnFile(const char* path, const std::string& subject, std::string& why, WhereLooked& where)
{
    return Stream(OpenOwnFileForReading(path, subject, why, where));
}

bool StatReached(const char* path, struct stat& st, bool followLast)
{
    ReachedFile r;
    if (!Reach(path, followLast, r))
        return false;
    return Done(r, fstatat(r.folder, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
}

bool AccessReached(const char* path, int mode, bool followLast)
{
    ReachedFile r;
    if (!Reach(path, followLast, r))
        return false;
    return Done(r, faccessat(r.folder, r.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0);
}

std::string FileOwnerName(const char* path)
{
    struct stat st;
    return path != nullptr && StatReached(path, st, false) ? AccountName(st.st_uid) : std::string();
}

std::string OwnerAndPermissions(const struct stat& st)
{
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "owned by " + AccountName(st.st_uid) + ", permissions " + mode;
}

bool ReadLinkReached(const char* path, std::string& target)
{
    ReachedFile r;
    if (!Reach(path, false, r))
        return false;
    return Done(r, ReadLinkIn(r.folder, r.name, target));
}

bool MakeReachedFolder(const char* path, mode_t mode)
{
    ReachedFile r;
    if (!Reach(path, false, r))
        return false;
    if (r.name == ".") {
        errno = EEXIST;
        return Done(r, false);
    }
    return Done(r, mkdirat(r.folder, r.name.c_str(), mode) == 0);
}

bool CreateOwnFile(const char* path, mode_t mode)
{
    ReachedFile r;
    if (!ReachOwnFile(path != nullptr ? path : "", r))
        return false;
    if (r.name == ".") {
        errno = EEXIST;
        return Done(r, false);
    }
    const int fd = openat(r.folder, r.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0)
        close(fd);
    return Done(r, fd >= 0);
}

bool RemoveReachedFile(const char* path)
{
    ReachedFile r;
    if (!Reach(path, false, r))
        return false;
    if (r.name == ".") {
        errno = EISDIR;
        return Done(r, false);
    }
    return Done(r, !IoSeamEnter(kIoRemove) && unlinkat(r.folder, r.name.c_str(), 0) == 0);
}

int ReachedFolderToEnter(const char* path)
{
    ReachedFile r;
    if (!Reach(path, true, r))
        return -1;
    return Done(r, FolderIn(r.folder, r.name));
}

int OpenReachedFolder(const char* path)
{
    ReachedFile r;
    if (!Reach(path, true, r))
        return -1;
    return Done(r, openat(r.folder, r.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}
