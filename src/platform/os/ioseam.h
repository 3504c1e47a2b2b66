// The one seam through which every file access of the os layer and the streams passes.
//
// Each access names its kind and calls IoSeamEnter once before it touches the file. Normally
// that only counts the call. A test arms the seam to make the k-th access of a kind (or of any
// kind) fail, once or from then on, or to kill the process right there, so that save, load and
// commit paths can be run with a failure at each point in turn. The program never arms it.
#pragma once

#include <cstddef>
#include <cstdint>

enum IoSeamOp : int {
    kIoOpen,
    kIoRead,
    kIoWrite,
    kIoSeek,
    kIoSize,   // truncating or extending a file
    kIoLock,   // taking or releasing byte-range locks
    kIoSync,
    kIoClose,
    kIoRemove,
    kIoOpCount,
    kIoAny = kIoOpCount,  // arms on the k-th access of whatever kind
};

enum IoSeamMode : int {
    kIoFailOnce,      // the k-th access fails, later ones work
    kIoFailOnward,    // the k-th access and every later one of the armed kind fail
    kIoKillProcess,   // the process is killed (SIGKILL) at the k-th access, before it is made
    kIoStopProcess,   // the process stops (SIGSTOP) at the k-th access, before it is made, and makes
                      // it once it is continued (SIGCONT): a program stopped in a debugger there
};

// Counts the access and answers true when it is to fail; errno is then EIO.
bool IoSeamEnter(IoSeamOp op);

// Arms the seam on the k-th access (k >= 1, counted from now) of op; replaces an earlier arming
// of the same op.
void IoSeamArm(IoSeamOp op, int64_t k, IoSeamMode mode);
// Disarms everything (the disc has room again) and sets every count to zero.
void IoSeamReset();
// Accesses of op (kIoAny: of every kind) since the last reset.
int64_t IoSeamCount(IoSeamOp op);
// Accesses that the seam has made fail since the last reset.
int64_t IoSeamFailures();

// A full disc: while it is full, a write that would make a regular file longer fails with ENOSPC,
// as the system's own writes do when no room is left, and one that overwrites what a file holds
// still works. The writers of file data ask, just before each write, whether it finds no room.
void IoSeamSetDiscFull(bool full);
// Whether writing n bytes at offset at (-1: the file's own offset) of fd finds no room; errno is
// then ENOSPC. Counts nothing, and costs nothing while the disc has room.
bool IoSeamNoRoom(int fd, int64_t at, size_t n);
