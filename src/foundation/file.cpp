/*
 * Implements DVFile over the platform's Dos* calls and POSIX calls. Each public operation except
 * IsOpen, StillNamed, Stat and LockHolder returns at once while gError holds a code. Misuse such
 * as a missing name or a file already open is reported through DV_FAIL, while most I/O results set
 * a code quietly through DV_SET_CODE for the caller to handle. Open moves the object from closed
 * to open, and position_ is kept here and handed to DosReadAt and DosWriteAt, so only seeks from
 * the end and size queries ask the system. The lock methods go to DosSetFileLocks or DosSetMark on
 * the handle.
 */
#include "foundation/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "platform/os/dosfile.h"
#include "platform/os/ioseam.h"

// Package and file index read by DV_FAIL and DV_FAIL_ERRNO below.
#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 0

namespace {
// How long LockBytes and UnlockBytes let the system wait for a range held elsewhere.
constexpr ULONG kLockTimeoutMs = 100;
}  // namespace

DVFile::DVFile() = default;

DVFile::~DVFile()
{
    // A failing close is not reported here; name_ is owned by the object.
    if (open_)
        DosClose(handle_);
    delete[] name_;
}

// Takes the caller's line so the report points at the operation that needed the handle, not at
// this check.
bool DVFile::CheckOpen(int line)
{
    if (open_)
        return true;
    DVSetError(kErrFileNotOpen, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
    return false;
}

void DVFile::SetName(const char* name)
{
    if (ErrorPending())
        return;
    if (!name) {
        DV_SET_CODE(kErrFileSetName);
        return;
    }
    if (open_) {
        DV_FAIL(kErrFileAlreadyOpen);
        return;
    }
    // The old name is freed before the allocation is checked, so a failed allocation leaves name_
    // null and later calls fail with kErrFileNoName.
    size_t n = strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    delete[] name_;
    name_ = copy;
    if (!copy) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    memcpy(copy, name, n + 1);
}

bool DVFile::IsOpen() { return open_; }

bool DVFile::Exists()
{
    if (ErrorPending())
        return false;
    if (!name_) {
        DV_FAIL(kErrFileNoName);
        return false;
    }
    if (access(name_, F_OK) == 0)
        return true;
    // A missing entry or a non-directory on the path means absent. EACCES and an unset errno count
    // as present, and any other failure is reported.
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return false;
    case EACCES:
    case 0:
        return true;
    default:
        DV_FAIL_ERRNO(kErrFileExists);
        return false;
    }
}

bool DVFile::ClosedAndNamed()
{
    if (ErrorPending())
        return false;
    if (open_) {
        DV_FAIL(kErrFileAlreadyOpen);
        return false;
    }
    if (!name_) {
        DV_FAIL(kErrFileNoName);
        return false;
    }
    return true;
}

void DVFile::Create()
{
    if (!ClosedAndNamed())
        return;
    int fd = -1;
    // When IoSeamEnter(kIoOpen) answers true, open is never tried and fd stays -1, so the create
    // fails through the errno path.
    if (!IoSeamEnter(kIoOpen)) {
        do {
            // O_EXCL makes an existing name fail instead of being truncated; EINTR retries the
            // call.
            fd = open(name_, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        DV_FAIL_ERRNO(kErrFileCreate);
        return;
    }
    // The database files of a shared data source are written by every user its directory lets
    // write.
    fchmod(fd, static_cast<mode_t>(SharedFileMode(name_)));
    // Closed at once: Create leaves the object closed, so Open is still needed.
    close(fd);
}

bool DVFile::StillNamed()
{
    // lstat, not stat, so a symbolic link now at the name counts as another file; st_nlink 0 means
    // the open file was unlinked.
    struct stat held {}, named {};
    return open_ && name_ != nullptr && fstat(static_cast<int>(handle_), &held) == 0 && lstat(name_, &named) == 0 &&
           held.st_nlink > 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool DVFile::Stat(struct stat* st) { return open_ && st != nullptr && fstat(static_cast<int>(handle_), st) == 0; }

void DVFile::Remove()
{
    if (!ClosedAndNamed())
        return;
    if (remove(name_) != 0)
        DV_FAIL_ERRNO(kErrFileRemove);
}

void DVFile::Open(uint8_t access)
{
    if (!ClosedAndNamed())
        return;
    HFILE h = 0;
    if (reached_) {
        assert(access == kFileReadOnly && "DVFile::Open: a file reached by the walk is only read");
        std::string why;
        const int fd = OpenReachedForReading(name_, "it", &why);
        if (fd < 0) {
            // A refused link (EACCES) or something that is no plain file, which the caller tells.
            notPlain_ = errno != EACCES && !why.empty();
            DV_SET_CODE(kErrFileOpen);
            return;
        }
        h = static_cast<HFILE>(fd);
    } else {
        ULONG action = 0;
        APIRET rc = DosOpen(name_, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                            static_cast<ULONG>(access) | OPEN_SHARE_DENYNONE, nullptr);
        if (rc != NO_ERROR) {
            notPlain_ = rc == ERROR_NOT_PLAIN_FILE;
            if (notPlain_)
                TellRefusedFile(name_, NotPlainFileReason(name_));
            DV_SET_CODE(kErrFileOpen);
            return;
        }
    }
    // Cleared on success so NotPlain describes only the last Open.
    notPlain_ = false;
    handle_ = h;
    open_ = true;
    // The position belongs to this object, so each fresh open starts at 0.
    position_ = 0;
}

void DVFile::Close()
{
    if (ErrorPending())
        return;
    if (!CheckOpen(__LINE__))
        return;
    if (DosClose(handle_) != NO_ERROR) {
        DV_SET_CODE(kErrFileClose);
        return;
    }
    // On a failed close open_ stays true, and the destructor tries again.
    open_ = false;
}

int32_t DVFile::ReadBytes(void* buffer, int32_t n)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return 0;
    ULONG got = 0;
    // A negative n never reaches the system and counts as a failure with 0 bytes moved.
    APIRET rc = n < 0 ? ERROR_INVALID_PARAMETER
                      : DosReadAt(handle_, position_, buffer, static_cast<ULONG>(n), &got);
    lastCount_ = static_cast<int32_t>(got);
    // The position advances by what moved even on failure. Asking 100 and getting 40 adds 40,
    // returns 40 and sets kErrFileReadBytes, so a read that reaches the end counts as short.
    position_ += lastCount_;
    if (rc != NO_ERROR || lastCount_ != n)
        DV_SET_CODE(kErrFileReadBytes);
    return lastCount_;
}

int32_t DVFile::WriteBytes(const void* buffer, int32_t n)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return 0;
    ULONG put = 0;
    APIRET rc = n < 0 ? ERROR_INVALID_PARAMETER
                      : DosWriteAt(handle_, position_, buffer, static_cast<ULONG>(n), &put);
    lastCount_ = static_cast<int32_t>(put);
    position_ += lastCount_;
    // A short or failed write sets its code the same way ReadBytes does.
    if (rc != NO_ERROR || lastCount_ != n)
        DV_SET_CODE(kErrFileWriteBytes);
    return lastCount_;
}

int32_t DVFile::GetPosition()
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return 0;
    return position_;
}

void DVFile::SetPosition(int32_t offset, int origin)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    if (origin < 0 || origin > 2) {
        DV_SET_CODE(kErrFileSetPosition);
        return;
    }
    // Only a seek from the end needs the system (for the size); the others are arithmetic.
    int64_t base = origin == 0 ? 0 : position_;
    if (origin == 2) {
        ULONG size = 0;
        if (DosQueryFileSize(handle_, &size) != NO_ERROR) {
            DV_SET_CODE(kErrFileSetPosition);
            return;
        }
        base = size;
    }
    // 64-bit arithmetic keeps e.g. position 2147483600 plus offset 100 from wrapping; that target
    // exceeds INT32_MAX and is refused. From the end with size 500, offset -100 gives 400, and
    // offset -600 gives -100, also refused.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) {
        DV_SET_CODE(kErrFileSetPosition);
        return;
    }
    position_ = static_cast<int32_t>(target);
}

void DVFile::LockBytes(int32_t offset, int32_t length) { LockRange(offset, length, kLockTimeoutMs); }

// A timeout of 0 makes DosSetFileLocks refuse a held range at once.
void DVFile::TryLockBytes(int32_t offset, int32_t length) { LockRange(offset, length, 0); }

void DVFile::HoldMark(int64_t at)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    if (DosSetMark(handle_, at, true) != NO_ERROR)
        DV_SET_CODE(kErrFileLockBytes);
}

void DVFile::FreeMark(int64_t at)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    if (DosSetMark(handle_, at, false) != NO_ERROR)
        DV_SET_CODE(kErrFileUnlockBytes);
}

int64_t DVFile::FindLocked(int64_t from, int64_t to)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return -1;
    int64_t at = -1;
    if (DosFindLocked(handle_, from, to, &at) != NO_ERROR) {
        DV_SET_CODE(kErrFileLockBytes);
        return -1;
    }
    return at;
}

// Tests open_ directly instead of CheckOpen, so a closed file answers false without setting a
// code.
bool DVFile::LockHolder(int64_t at, uint32_t* uid) { return open_ && !ErrorPending() && DosLockHolder(handle_, at, uid); }

void DVFile::LockRange(int32_t offset, int32_t length, uint32_t timeoutMs)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    FILELOCK range{offset, length};
    // The range goes in the lock argument with no unlock; UnlockBytes passes it the other way
    // round.
    if (DosSetFileLocks(handle_, nullptr, &range, timeoutMs, 0) != NO_ERROR)
        DV_SET_CODE(kErrFileLockBytes);
}

void DVFile::UnlockBytes(int32_t offset, int32_t length)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    FILELOCK range{offset, length};
    if (DosSetFileLocks(handle_, &range, nullptr, kLockTimeoutMs, 0) != NO_ERROR)
        DV_SET_CODE(kErrFileUnlockBytes);
}

int32_t DVFile::GetSize()
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return 0;
    ULONG size = 0;
    if (DosQueryFileSize(handle_, &size) != NO_ERROR) {
        DV_SET_CODE(kErrFileGetSize);
        return 0;
    }
    // The system's unsigned size is narrowed to the 32-bit counts used throughout.
    return static_cast<int32_t>(size);
}

void DVFile::SetSize(int32_t size)
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return;
    if (size < 0 || DosSetFileSize(handle_, static_cast<ULONG>(size)) != NO_ERROR)
        DV_SET_CODE(kErrFileSetSize);
}

bool DVFile::AtEnd()
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return false;
    // GetPosition and GetSize are virtual, so a subclass's versions answer here.
    int32_t pos = GetPosition();
    int32_t size = GetSize();
    // Replaces GetSize's code with this operation's own; the comparison then uses GetSize's 0.
    if (ErrorPending())
        DV_SET_CODE(kErrFileAtEnd);
    return pos == size;
}

bool DVFile::IsEmpty()
{
    if (ErrorPending() || !CheckOpen(__LINE__))
        return false;
    int32_t size = GetSize();
    // Replaces GetSize's code with this operation's own, as AtEnd does.
    if (ErrorPending())
        DV_SET_CODE(kErrFileIsEmpty);
    return size == 0;
}
