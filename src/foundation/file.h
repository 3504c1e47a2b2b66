// DVFile: a named file over an operating-system handle, with raw reads and writes at the
// current position, seeking, size, and exclusive byte-range locks that keep processes apart.
//
// The file keeps its current position itself and moves bytes with positioned transfers, so a
// seek is arithmetic and a read or write at a new place is one system call; a seek from the end
// and the size ask the system for the size. The position is that of this object, never shared
// with another handle.
//
// Only a plain file is opened: a name that is a symbolic link, a pipe, a device or a directory is
// refused and left as it is, and NotPlain says so. Such a name in place of a file of the data
// source is told through TellRefusedFile (foundation/refusal.h). A file that the user chose (File >
// Open), outside a data source, is reached by the walk (SetReached): its links, on the way and at its
// name, are followed as the walk's rule lets them (foundation/walk.h).
//
// States: closed (no handle; SetName, Create, Remove and Open allowed) and open (a handle;
// every byte operation allowed, Close moves back). Byte-range locks belong to the handle and go
// with it. Every operation returns at once, changing nothing, while gError holds a code.
// Positions, sizes, offsets and lengths are 32-bit signed byte counts.
#pragma once

#include <cstdint>

#include "foundation/error.h"

struct stat;

// Error identifiers of files (string-table ids).
enum DVFileError : int32_t {
    kErrFileSetName = 20051,
    kErrFileExists = 20052,
    kErrFileReadBytes = 20053,
    kErrFileWriteBytes = 20054,
    kErrFileOpen = 20055,
    kErrFileCreate = 20056,
    kErrFileRemove = 20057,
    kErrFileClose = 20058,
    kErrFileSetPosition = 20059,
    kErrFileGetPosition = 20061,
    kErrFileLockBytes = 20062,
    kErrFileUnlockBytes = 20063,
    kErrFileGetSize = 20064,
    kErrFileSetSize = 20065,
    kErrFileAtEnd = 20066,
    kErrFileIsEmpty = 20067,
    kErrFileNotOpen = 20068,
    kErrFileAlreadyOpen = 20069,
    kErrFileNoName = 20071,
};

// Sets the pending code without a report, for failures that the caller reports or treats as an
// ordinary answer. Debug builds still record where the code was set.
inline void DVSetCodeQuiet(int32_t code, const char* srcFile, int line)
{
    gError.SetCode(code);
#ifndef NDEBUG
    gError.setFile = srcFile;
    gError.setLine = line;
#else
    (void)srcFile;
    (void)line;
#endif
}
#define DV_SET_CODE(code) DVSetCodeQuiet((code), __FILE__, __LINE__)

// Access values of Open.
enum DVFileAccess : uint8_t { kFileReadOnly = 0, kFileWriteOnly = 1, kFileReadWrite = 2 };

class DVFile {
public:
    DVFile();
    // Closes a handle that is still open, so that a forgotten file cannot keep its byte locks
    // for the rest of the process; owners still close their files themselves.
    virtual ~DVFile();
    DVFile(const DVFile&) = delete;
    DVFile& operator=(const DVFile&) = delete;

    // The file as a whole (no open handle needed).
    virtual void SetName(const char* name);
    virtual bool IsOpen();
    virtual bool Exists();
    // Byte operations on an open file.
    virtual int32_t ReadBytes(void* buffer, int32_t n);
    virtual int32_t WriteBytes(const void* buffer, int32_t n);
    virtual void Open(uint8_t access);
    // Makes a new, empty file and leaves the object closed; fails on an existing file.
    virtual void Create();
    virtual void Remove();
    virtual void Close();
    virtual int32_t GetPosition();
    // origin 0 = from the beginning, 1 = from the current position, 2 = from the end.
    virtual void SetPosition(int32_t offset, int origin);
    // Exclusive lock of the range, waiting about 100 ms for another holder to let go.
    virtual void LockBytes(int32_t offset, int32_t length);
    // One try, without waiting: a range that another holder has refuses at once, whatever wait
    // the tests set for locks (DosSetLockTimeoutOverride). The tries of a wait (DVLockWait) are
    // these.
    void TryLockBytes(int32_t offset, int32_t length);
    virtual void UnlockBytes(int32_t offset, int32_t length);
    // Marks (DosSetMark): one byte locked at a 64-bit position, past every position of the file,
    // without waiting. HoldMark sets a code when another handle holds it, or the lock fails.
    void HoldMark(int64_t at);
    void FreeMark(int64_t at);
    // The first position from `from` to `to` that a lock of another handle covers; -1 when none
    // does, and -1 with a code set when the system cannot tell.
    int64_t FindLocked(int64_t from, int64_t to);
    // The user id of the account whose program holds the lock covering position at against this
    // handle, where the system shows it (DosLockHolder); false when it does not. Sets no code.
    bool LockHolder(int64_t at, uint32_t* uid);
    virtual int32_t GetSize();
    virtual void SetSize(int32_t size);
    virtual bool AtEnd();
    virtual bool IsEmpty();
    // The open file is still the one that its name leads to: false once another program removed
    // it (or put another file in its place). Sets no code.
    bool StillNamed();
    // The open file's status as the system has it (its device and inode tell which file it is);
    // false while it is closed or when the system refuses. Sets no code.
    bool Stat(struct stat* st);

    const char* GetName() const { return name_; }
    int32_t GetLastCount() const { return lastCount_; }
    // Whether the last Open failed because the name was no plain file.
    bool NotPlain() const { return notPlain_; }
    // Open reaches the file by the walk, as every file outside a data source that the user names
    // (OpenReachedForReading), and only for reading; a link that the walk does not follow fails it
    // as the system's refusal (EACCES) would.
    void SetReached(bool reached) { reached_ = reached; }

private:
    // No code pending, the file closed and named; otherwise false, with the code set.
    bool ClosedAndNamed();
    bool CheckOpen(int line);
    void LockRange(int32_t offset, int32_t length, uint32_t timeoutMs);

    char* name_ = nullptr;
    bool open_ = false;
    bool notPlain_ = false;
    bool reached_ = false;
    int32_t lastCount_ = 0;
    uint32_t handle_ = 0;
    int32_t position_ = 0;  // the current position of the open file
};
