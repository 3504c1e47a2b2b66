#include "platform/os/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/os/ioseam.h"

namespace {

int32_t gLockTimeoutOverride = -1;

APIRET FromErrno(int err, APIRET fallback)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
    case EFBIG:
    case EOVERFLOW:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ESPIPE:
        return ERROR_SEEK_ON_DEVICE;
    default:
        return fallback;
    }
}

int64_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PauseMs(int64_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool ValidRange(const FILELOCK* r) { return r->lOffset >= 0 && r->lRange >= 1; }

// One attempt at a lock (type F_RDLCK, F_WRLCK or F_UNLCK) of length bytes at a 64-bit position,
// of the handle's open file; 0 or errno.
int TryLockAt(int fd, short type, int64_t start, int64_t length)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return 0;
    return errno;
}

// One attempt on an open-file-description lock; 0 or errno.
int TryLock(int fd, short type, const FILELOCK* r) { return TryLockAt(fd, type, r->lOffset, r->lRange); }

// Repeats a transfer until count bytes have moved, an error other than EINTR comes, or (reads) the
// end of the file is met; *actual gets the bytes moved either way.
template <class Step>
APIRET TransferAll(ULONG count, ULONG* actual, bool stopAtEnd, APIRET fault, Step step)
{
    ULONG done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (actual)
                *actual = done;
            return FromErrno(errno, fault);
        }
        if (n == 0 && stopAtEnd)
            break;
        done += static_cast<ULONG>(n);
    }
    if (actual)
        *actual = done;
    return NO_ERROR;
}

}  // namespace

int OpenPlainFile(const char* path, int flags, mode_t mode, bool* notPlain)
{
    if (notPlain)
        *notPlain = false;
    int fd;
    do {
        fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    struct stat st;
    if (fd < 0) {
        // A link (ELOOP), a pipe without a reader (ENXIO), a directory (EISDIR): what the name is
        // tells a refusal from a failure.
        const int err = errno;
        if (notPlain && lstat(path, &st) == 0 && !S_ISREG(st.st_mode))
            *notPlain = true;
        errno = err;
        return -1;
    }
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int status = plain ? fcntl(fd, F_GETFL) : -1;
    if (!plain || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int err = plain ? errno : EINVAL;
        close(fd);
        if (notPlain && !plain)
            *notPlain = true;
        errno = err;
        return -1;
    }
    return fd;
}

APIRET DosOpen(const char* fileName, HFILE* handle, ULONG* action, ULONG fileSize, ULONG attribute,
               ULONG openFlags, ULONG openMode, void* extendedAttributes)
{
    (void)attribute;
    (void)extendedAttributes;
    if (!fileName || !handle)
        return ERROR_INVALID_PARAMETER;
    int flags = O_CLOEXEC;
    switch (openMode & 0x7) {
    case OPEN_ACCESS_READONLY:
        flags |= O_RDONLY;
        break;
    case OPEN_ACCESS_WRITEONLY:
        flags |= O_WRONLY;
        break;
    case OPEN_ACCESS_READWRITE:
        flags |= O_RDWR;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    ULONG ifExists = openFlags & 0x0F;
    ULONG ifNew = openFlags & 0xF0;
    if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) ||
        (ifExists == OPEN_ACTION_FAIL_IF_EXISTS && ifNew == OPEN_ACTION_FAIL_IF_NEW))
        return ERROR_INVALID_PARAMETER;
    if (ifNew == OPEN_ACTION_CREATE_IF_NEW)
        flags |= O_CREAT;
    if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
        flags |= O_EXCL;
    if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS)
        flags |= O_TRUNC;

    if (IoSeamEnter(kIoOpen))
        return ERROR_OPEN_FAILED;
    // The previous state is needed to tell the caller what happened.
    struct stat st;
    const bool existed = lstat(fileName, &st) == 0;
    bool notPlain = false;
    const int fd = OpenPlainFile(fileName, flags, 0666, &notPlain);
    if (fd < 0)
        return notPlain ? ERROR_NOT_PLAIN_FILE : FromErrno(errno, ERROR_OPEN_FAILED);
    if ((flags & O_CREAT) && !existed && fileSize > 0 && ftruncate(fd, static_cast<off_t>(fileSize)) != 0) {
        APIRET rc = FromErrno(errno, ERROR_WRITE_FAULT);
        close(fd);
        return rc;
    }
    *handle = static_cast<HFILE>(fd);
    if (action)
        *action = !existed ? FILE_CREATED : (flags & O_TRUNC) ? FILE_TRUNCATED : FILE_EXISTED;
    return NO_ERROR;
}

APIRET DosRead(HFILE handle, void* buffer, ULONG count, ULONG* actual)
{
    if (actual)
        *actual = 0;
    if (count > static_cast<ULONG>(INT32_MAX) || (!buffer && count))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoRead))
        return ERROR_READ_FAULT;
    int fd = static_cast<int>(handle);
    char* p = static_cast<char*>(buffer);
    return TransferAll(count, actual, true, ERROR_READ_FAULT, [&](ULONG done) {
        return read(fd, p + done, count - done);
    });
}

APIRET DosWrite(HFILE handle, const void* buffer, ULONG count, ULONG* actual)
{
    if (actual)
        *actual = 0;
    if (count > static_cast<ULONG>(INT32_MAX) || (!buffer && count))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoWrite))
        return ERROR_WRITE_FAULT;
    int fd = static_cast<int>(handle);
    // A file may not grow past the largest 32-bit position.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && static_cast<int64_t>(at) + count > INT32_MAX)
        return ERROR_DISK_FULL;
    const char* p = static_cast<const char*>(buffer);
    return TransferAll(count, actual, false, ERROR_WRITE_FAULT, [&](ULONG done) {
        return IoSeamNoRoom(fd, -1, count - done) ? -1 : write(fd, p + done, count - done);
    });
}

APIRET DosReadAt(HFILE handle, LONG position, void* buffer, ULONG count, ULONG* actual)
{
    if (actual)
        *actual = 0;
    if (position < 0 || count > static_cast<ULONG>(INT32_MAX) || (!buffer && count))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoRead))
        return ERROR_READ_FAULT;
    int fd = static_cast<int>(handle);
    char* p = static_cast<char*>(buffer);
    return TransferAll(count, actual, true, ERROR_READ_FAULT, [&](ULONG done) {
        return pread(fd, p + done, count - done, static_cast<off_t>(position) + done);
    });
}

APIRET DosWriteAt(HFILE handle, LONG position, const void* buffer, ULONG count, ULONG* actual)
{
    if (actual)
        *actual = 0;
    if (position < 0 || count > static_cast<ULONG>(INT32_MAX) || (!buffer && count))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoWrite))
        return ERROR_WRITE_FAULT;
    // A file may not grow past the largest 32-bit position.
    if (static_cast<int64_t>(position) + count > INT32_MAX)
        return ERROR_DISK_FULL;
    int fd = static_cast<int>(handle);
    const char* p = static_cast<const char*>(buffer);
    return TransferAll(count, actual, false, ERROR_WRITE_FAULT, [&](ULONG done) {
        const off_t at = static_cast<off_t>(position) + done;
        return IoSeamNoRoom(fd, at, count - done) ? -1 : pwrite(fd, p + done, count - done, at);
    });
}

APIRET DosQueryFileSize(HFILE handle, ULONG* size)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoSeek))
        return ERROR_SEEK_ON_DEVICE;
    struct stat st;
    if (fstat(static_cast<int>(handle), &st) != 0)
        return FromErrno(errno, ERROR_SEEK_ON_DEVICE);
    if (st.st_size > INT32_MAX)
        return ERROR_INVALID_PARAMETER;
    *size = static_cast<ULONG>(st.st_size);
    return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE handle, LONG distance, ULONG method, ULONG* newPosition)
{
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    if (IoSeamEnter(kIoSeek))
        return ERROR_SEEK_ON_DEVICE;
    int fd = static_cast<int>(handle);
    // Work out the target first so that a refused seek leaves the position alone.
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        off_t b = lseek(fd, 0, SEEK_CUR);
        if (b < 0)
            return FromErrno(errno, ERROR_SEEK_ON_DEVICE);
        base = b;
    } else if (whence == SEEK_END) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return FromErrno(errno, ERROR_SEEK_ON_DEVICE);
        base = st.st_size;
    }
    int64_t target = base + distance;
    if (target < 0)
        return ERROR_NEGATIVE_SEEK;
    if (target > INT32_MAX)
        return ERROR_INVALID_PARAMETER;
    off_t r = lseek(fd, static_cast<off_t>(target), SEEK_SET);
    if (r < 0)
        return FromErrno(errno, ERROR_SEEK_ON_DEVICE);
    if (newPosition)
        *newPosition = static_cast<ULONG>(r);
    return NO_ERROR;
}

APIRET DosSetFileSize(HFILE handle, ULONG size)
{
    if (size > static_cast<ULONG>(INT32_MAX))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoSize))
        return ERROR_WRITE_FAULT;
    int rc;
    do {
        rc = ftruncate(static_cast<int>(handle), static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return FromErrno(errno, ERROR_WRITE_FAULT);
    return NO_ERROR;
}

APIRET DosSetFileLocks(HFILE handle, const FILELOCK* unlock, const FILELOCK* lock, ULONG timeoutMs,
                       ULONG flags)
{
    if ((unlock && !ValidRange(unlock)) || (lock && !ValidRange(lock)))
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoLock))
        return ERROR_LOCK_VIOLATION;
    int fd = static_cast<int>(handle);
    if (unlock) {
        int err = TryLock(fd, F_UNLCK, unlock);
        if (err != 0)
            return FromErrno(err, ERROR_LOCK_VIOLATION);
    }
    if (!lock)
        return NO_ERROR;

    // An exclusive lock needs a descriptor open for writing; a read-only handle takes the shared
    // kind, which still keeps every writer out. The system says which by refusing the exclusive
    // kind with EBADF, so the common case costs one call.
    short type = (flags & 1) ? F_RDLCK : F_WRLCK;

    // The tests' override changes only a wait: a call that does not wait makes one try whatever it.
    const int64_t wait = timeoutMs > 0 && gLockTimeoutOverride >= 0 ? gLockTimeoutOverride
                                                                    : static_cast<int64_t>(timeoutMs);
    int64_t deadline = -1;
    for (;;) {
        int err = TryLock(fd, type, lock);
        if (err == EBADF && type == F_WRLCK) {
            int mode = fcntl(fd, F_GETFL);
            if (mode < 0 || (mode & O_ACCMODE) != O_RDONLY)
                return FromErrno(mode < 0 ? errno : EBADF, ERROR_INVALID_HANDLE);
            type = F_RDLCK;
            continue;
        }
        if (err == 0)
            return NO_ERROR;
        if (deadline < 0)
            deadline = NowMs() + wait;
        if (err != EAGAIN && err != EACCES && err != EINTR)
            return FromErrno(err, ERROR_LOCK_VIOLATION);
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return ERROR_LOCK_VIOLATION;
        PauseMs(left < 2 ? left : 2);
    }
}

APIRET DosResetBuffer(HFILE handle)
{
    if (IoSeamEnter(kIoSync))
        return ERROR_WRITE_FAULT;
    if (fsync(static_cast<int>(handle)) != 0)
        return FromErrno(errno, ERROR_WRITE_FAULT);
    return NO_ERROR;
}

APIRET DosClose(HFILE handle)
{
    if (IoSeamEnter(kIoClose))
        return ERROR_INVALID_HANDLE;
    // The descriptor is gone after close() even when it reports EINTR: never close twice.
    if (close(static_cast<int>(handle)) != 0 && errno != EINTR)
        return FromErrno(errno, ERROR_INVALID_HANDLE);
    return NO_ERROR;
}

void DosSetLockTimeoutOverride(int32_t ms) { gLockTimeoutOverride = ms < 0 ? -1 : ms; }

int32_t DosGetLockTimeoutOverride() { return gLockTimeoutOverride; }

// ---------------------------------------------------------------------------------------------
// Marks and the holders of locks

namespace {

// One look at the lock that covers from .. to against fd and refuses a lock of kind type (F_WRLCK:
// every lock refuses it; F_RDLCK: only a write lock does): 0 with *found (l_type F_UNLCK: none),
// or errno.
int LockAgainst(int fd, int64_t from, int64_t to, short type, struct flock* found)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(from);
    fl.l_len = static_cast<off_t>(to - from + 1);
    fl.l_pid = 0;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return errno;
    *found = fl;
    return 0;
}

APIRET FindLockedIn(int fd, int64_t from, int64_t to, int64_t* at)
{
    struct flock fl = {};
    const int err = LockAgainst(fd, from, to, F_WRLCK, &fl);
    if (err != 0)
        return FromErrno(err, ERROR_LOCK_VIOLATION);
    *at = fl.l_type == F_UNLCK ? -1 : fl.l_start > from ? static_cast<int64_t>(fl.l_start) : from;
    return NO_ERROR;
}

// The account that started a running process, read through its directory in /proc (held open, so
// that a process that took its number since is never read in its place): its real user id, from
// its status; false when it cannot be read. Not the effective one: a program of the colleague's
// that holds a lock and then runs a set-user-id program (which inherits the lock) is still the
// colleague's.
bool ProcessUid(int process, uint32_t* uid)
{
    const int status = openat(process, "status", O_RDONLY | O_CLOEXEC);
    FILE* f = status >= 0 ? fdopen(status, "re") : nullptr;
    if (f == nullptr) {
        if (status >= 0)
            close(status);
        return false;
    }
    char line[256];
    bool found = false;
    while (!found && fgets(line, sizeof line, f) != nullptr) {
        unsigned long real = 0;
        if (sscanf(line, "Uid: %lu", &real) == 1) {
            *uid = static_cast<uint32_t>(real);
            found = true;
        }
    }
    fclose(f);
    return found;
}

// A lock as an open file's "lock:" line tells it.
struct LockLine {
    std::string kind;     // POSIX (a process's), OFDLCK (an open file's), FLOCK, ...
    bool write = false;   // WRITE, else READ
    long long start = 0;
    long long end = -1;   // -1: to the end of every file
};

bool ParseLockLine(const char* text, LockLine& line)
{
    const char* colon = strchr(text, ':');
    if (colon == nullptr || strstr(text, "->") != nullptr)   // a waiter, which holds nothing
        return false;
    char kind[16], mode[16], access[16], end[32];
    long pid = 0;
    unsigned int major = 0, minor = 0;
    unsigned long long inode = 0;
    if (sscanf(colon + 1, " %15s %15s %15s %ld %x:%x:%llu %lld %31s", kind, mode, access, &pid, &major, &minor,
               &inode, &line.start, end) != 9)
        return false;
    line.kind = kind;
    line.write = strcmp(access, "WRITE") == 0;
    line.end = strcmp(end, "EOF") == 0 ? -1 : strtoll(end, nullptr, 10);
    return true;
}

bool Covers(const LockLine& line, int64_t at) { return line.start <= at && (line.end < 0 || at <= line.end); }

// Whether the process whose /proc directory is open as process holds, in one of its open files of
// the file (device, inode), a lock of the kind that refuses (write or read) covering at. The
// system shows an open file's locks, its own and its process's, only to those who may look into
// the process; its descriptor skip (-1: none) is the asker's own, which refuses nothing.
bool HoldsLock(int process, int skip, dev_t device, ino_t inode, int64_t at, bool write)
{
    const int fdDir = openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* fds = fdDir >= 0 ? fdopendir(fdDir) : nullptr;
    if (fds == nullptr) {
        if (fdDir >= 0)
            close(fdDir);
        return false;   // another account's process: the system does not let this program look
    }
    bool holds = false;
    while (!holds) {
        dirent* e = readdir(fds);
        if (e == nullptr)
            break;
        char* endp = nullptr;
        const long fd = strtol(e->d_name, &endp, 10);
        if (e->d_name[0] == '.' || *endp != '\0' || fd == skip)
            continue;
        struct stat st {};
        if (fstatat(dirfd(fds), e->d_name, &st, 0) != 0 || st.st_dev != device || st.st_ino != inode)
            continue;
        const int info = openat(process, (std::string("fdinfo/") + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
        FILE* f = info >= 0 ? fdopen(info, "re") : nullptr;
        if (f == nullptr) {
            if (info >= 0)
                close(info);
            continue;
        }
        char text[512];
        while (!holds && fgets(text, sizeof text, f) != nullptr) {
            LockLine line;
            holds = strncmp(text, "lock:", 5) == 0 && ParseLockLine(text + 5, line) &&
                    (line.kind == "OFDLCK" || line.kind == "POSIX") && line.write == write && Covers(line, at);
        }
        fclose(f);
    }
    closedir(fds);
    return holds;
}

// The accounts of the processes that this program may look into that hold a lock of the file
// (device, inode) of the kind that refuses (write or read) covering at, the asking descriptor
// asking of this process left out. Only a write lock refuses every lock, and one open file (or
// one process) alone holds it; read locks refuse a write, and several may hold them together.
std::set<uint32_t> LockHoldersSeen(dev_t device, ino_t inode, int64_t at, bool write, int asking)
{
    std::set<uint32_t> uids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return uids;
    const long self = static_cast<long>(getpid());
    while (dirent* p = readdir(proc)) {
        char* endp = nullptr;
        const long pid = strtol(p->d_name, &endp, 10);
        if (pid <= 0 || *endp != '\0')
            continue;
        const int process = openat(dirfd(proc), p->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0)
            continue;
        uint32_t uid = 0;
        // Its account is read after its open files, through the same directory: a process gone
        // meanwhile is read no more, and nobody that took its number since is named.
        if (HoldsLock(process, pid == self ? asking : -1, device, inode, at, write) && ProcessUid(process, &uid))
            uids.insert(uid);
        close(process);
    }
    closedir(proc);
    return uids;
}

}  // namespace

APIRET DosSetMark(HFILE handle, int64_t at, bool hold)
{
    if (at < 0)
        return ERROR_INVALID_PARAMETER;
    if (IoSeamEnter(kIoLock))
        return ERROR_LOCK_VIOLATION;
    const int err = TryLockAt(static_cast<int>(handle), hold ? F_WRLCK : F_UNLCK, at, 1);
    if (err == 0)
        return NO_ERROR;
    return err == EAGAIN || err == EACCES ? ERROR_LOCK_VIOLATION : FromErrno(err, ERROR_LOCK_VIOLATION);
}

APIRET DosFindLocked(HFILE handle, int64_t from, int64_t to, int64_t* at)
{
    if (at == nullptr || from < 0 || to < from)
        return ERROR_INVALID_PARAMETER;
    *at = -1;
    if (IoSeamEnter(kIoLock))
        return ERROR_LOCK_VIOLATION;
    return FindLockedIn(static_cast<int>(handle), from, to, at);
}

APIRET DosFindLockedAt(const char* path, int64_t from, int64_t to, int64_t* at)
{
    if (path == nullptr || at == nullptr || from < 0 || to < from)
        return ERROR_INVALID_PARAMETER;
    *at = -1;
    if (IoSeamEnter(kIoLock))
        return ERROR_LOCK_VIOLATION;
    bool notPlain = false;
    const int fd = OpenPlainFile(path, O_RDONLY, 0, &notPlain);
    if (fd < 0)
        return notPlain ? ERROR_NOT_PLAIN_FILE : FromErrno(errno, ERROR_OPEN_FAILED);
    const APIRET rc = FindLockedIn(fd, from, to, at);
    close(fd);
    return rc;
}

bool DosLockHolder(HFILE handle, int64_t at, uint32_t* uid)
{
    const int fd = static_cast<int>(handle);
    struct stat st {};
    struct flock fl = {};
    if (uid == nullptr || at < 0 || fstat(fd, &st) != 0 || LockAgainst(fd, at, at, F_RDLCK, &fl) != 0)
        return false;
    // The lock that refuses: a write lock over at refuses every lock; where none is, the read
    // locks over it refuse a write.
    const bool write = fl.l_type != F_UNLCK;
    if (!write && (LockAgainst(fd, at, at, F_WRLCK, &fl) != 0 || fl.l_type == F_UNLCK))
        return false;
    const std::set<uint32_t> uids = LockHoldersSeen(st.st_dev, st.st_ino, at, write, fd);
    if (uids.size() != 1)
        return false;
    *uid = *uids.begin();
    return true;
}

bool DosLockHolderAt(const char* path, int64_t at, uint32_t* uid)
{
    if (path == nullptr)
        return false;
    const int fd = OpenPlainFile(path, O_RDONLY, 0, nullptr);
    if (fd < 0)
        return false;
    const bool told = DosLockHolder(static_cast<HFILE>(fd), at, uid);
    close(fd);
    return told;
}
