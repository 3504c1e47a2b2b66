// The control program's file calls, over POSIX file descriptors.
//
// A handle is a file descriptor. Sharing modes are accepted and ignored: every open behaves as
// deny-none, which is the only mode the callers use. Byte-range locks are open-file-description
// locks, so two handles of one process conflict like handles of two processes, and closing a
// handle drops only its own locks; a lock that is held elsewhere is retried by polling until the
// time-out. Positions and counts are 32-bit; a position that would not fit is refused.
// Every call passes the I/O seam (platform/os/ioseam.h) once.
//
// DosOpen opens plain files only: a name that is a symbolic link is not followed, and a pipe,
// device, socket or directory is not read (opening one never waits for a writer); either is refused
// with ERROR_NOT_PLAIN_FILE and nothing is created, truncated or changed. The directories on the way
// to the name may be links: its callers name the data source's own files, which the data source's
// permissions guard; a file outside a data source is reached by the walk (foundation/reach.h).
#pragma once

#include <sys/types.h>

#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t APIRET;
typedef uint32_t HFILE;

struct FILELOCK {
    LONG lOffset;
    LONG lRange;
};

// Return codes.
enum : APIRET {
    NO_ERROR = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_OPEN_FAILED = 110,
    ERROR_DISK_FULL = 112,
    ERROR_NEGATIVE_SEEK = 131,
    ERROR_SEEK_ON_DEVICE = 132,
    // Not one of the control program's own: the name is a link, pipe, device, socket or
    // directory where a plain file was to be opened.
    ERROR_NOT_PLAIN_FILE = 0x4E50,
};

// Open actions (DosOpen's open flags): what to do when the file exists, and when it does not.
enum : ULONG {
    OPEN_ACTION_FAIL_IF_EXISTS = 0x0000,
    OPEN_ACTION_OPEN_IF_EXISTS = 0x0001,
    OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002,
    OPEN_ACTION_FAIL_IF_NEW = 0x0000,
    OPEN_ACTION_CREATE_IF_NEW = 0x0010,
};

// Open mode: access in the low three bits, sharing in the next three.
enum : ULONG {
    OPEN_ACCESS_READONLY = 0x0000,
    OPEN_ACCESS_WRITEONLY = 0x0001,
    OPEN_ACCESS_READWRITE = 0x0002,
    OPEN_SHARE_DENYREADWRITE = 0x0010,
    OPEN_SHARE_DENYWRITE = 0x0020,
    OPEN_SHARE_DENYREAD = 0x0030,
    OPEN_SHARE_DENYNONE = 0x0040,
};

// What DosOpen did.
enum : ULONG { FILE_EXISTED = 1, FILE_CREATED = 2, FILE_TRUNCATED = 3 };

enum : ULONG { FILE_NORMAL = 0 };

// Seek methods.
enum : ULONG { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

APIRET DosOpen(const char* fileName, HFILE* handle, ULONG* action, ULONG fileSize, ULONG attribute,
               ULONG openFlags, ULONG openMode, void* extendedAttributes);
// Reads up to count bytes; fewer only at the end of the file.
APIRET DosRead(HFILE handle, void* buffer, ULONG count, ULONG* actual);
APIRET DosWrite(HFILE handle, const void* buffer, ULONG count, ULONG* actual);
APIRET DosSetFilePtr(HFILE handle, LONG distance, ULONG method, ULONG* newPosition);
// Positioned transfers: DosRead and DosWrite at the given position, as one call that neither
// uses nor moves the handle's file pointer. A caller that keeps its own position needs no
// separate seek before each transfer.
APIRET DosReadAt(HFILE handle, LONG position, void* buffer, ULONG count, ULONG* actual);
APIRET DosWriteAt(HFILE handle, LONG position, const void* buffer, ULONG count, ULONG* actual);
// The size of the file in bytes, without moving the file pointer. It takes the place of a seek
// to the end and passes the seam as a seek.
APIRET DosQueryFileSize(HFILE handle, ULONG* size);
APIRET DosSetFileSize(HFILE handle, ULONG size);
// Releases the unlock range (when given), then takes the lock range (when given), waiting up to
// timeoutMs milliseconds for it; with 0 it makes one try and does not wait. Flags bit 0 asks for a
// shared lock, else the lock is exclusive. A range must have a non-negative offset and a length of
// at least 1.
APIRET DosSetFileLocks(HFILE handle, const FILELOCK* unlock, const FILELOCK* lock, ULONG timeoutMs,
                       ULONG flags);
// ---- Marks: locks on one byte at a 64-bit position, which may lie past every position that the
// 32-bit transfers reach, so that a mark changes no byte of the file and no transfer meets it. A
// program holds a mark on a file that it keeps open to tell other programs that it runs: the
// system lets go of it when the program ends, however it ends, and no removal, rename or
// replacement of the file's name takes it from a handle that holds the file open.
//
// Takes (hold) or lets go of the mark at position at, without waiting: ERROR_LOCK_VIOLATION while
// another handle holds it. The handle must be open for writing. A mark of the handle's open file
// goes with the last handle of that open file.
APIRET DosSetMark(HFILE handle, int64_t at, bool hold);
// The first position from `from` to `to` (both included) that a lock of another handle covers, in
// *at; -1 when none does. Takes nothing and writes nothing.
APIRET DosFindLocked(HFILE handle, int64_t from, int64_t to, int64_t* at);
// The same for the file at path, opened for reading only to look (a plain file, its link not
// followed): ERROR_FILE_NOT_FOUND when there is none, ERROR_NOT_PLAIN_FILE for another kind of file.
APIRET DosFindLockedAt(const char* path, int64_t from, int64_t to, int64_t* at);
// The real user id (the account that started it) of the program that holds the lock that covers
// position at of the handle's file against it, as the system shows it: the account of the
// processes that hold that lock (a write lock over at, else the read locks over it) in their open
// files of the file now, among those that this program may look into (its own account's, or every
// one for the system's administrator), whatever kind of lock it is. Nothing else names anybody: no
// lock that a process holds beside it (any process that may read the file may lock any byte of
// it), nor the process that the system's table names with a process's lock, which is the one that
// took it and may be gone while a process that shares its open files holds the lock on, its number
// given to another process since. False when the system shows no holder, when nothing holds the
// position, or when processes of different accounts hold the lock together.
bool DosLockHolder(HFILE handle, int64_t at, uint32_t* uid);
// DosLockHolder for the file at path, opened for reading only to look (a plain file, its link not
// followed). Closing it again lets go of every process lock (F_SETLK's) that this process holds
// on the file: this program takes none.
bool DosLockHolderAt(const char* path, int64_t at, uint32_t* uid);

// Writes the file's buffers through to the disk.
APIRET DosResetBuffer(HFILE handle);
APIRET DosClose(HFILE handle);

// open(2) of a plain file, the way DosOpen opens every file: flags and mode as open's, with
// O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added (O_NONBLOCK is cleared again once
// the file is known to be plain, so that nothing waits for a pipe's writer). The descriptor, or -1
// with errno set; *notPlain (when given) tells whether the name was refused for being a link,
// pipe, device, socket or directory. It does not pass the I/O seam: the caller does.
int OpenPlainFile(const char* path, int flags, mode_t mode, bool* notPlain);

// Tests change the lock wait: a value of 0 or more replaces the time-out of every DosSetFileLocks
// call that waits; a call that does not wait (time-out 0) still makes one try. -1 (the default)
// keeps the callers' own.
void DosSetLockTimeoutOverride(int32_t ms);
int32_t DosGetLockTimeoutOverride();
