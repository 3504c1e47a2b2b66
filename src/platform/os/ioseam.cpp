/*
 * Counts every file access per kind and over all kinds, and checks each access against per-kind
 * armings that make it fail with EIO, kill the process or stop it. A separate disc-full flag makes
 * file-lengthening writes fail with ENOSPC. Counts, armings, failures and the flag are
 * process-wide and cleared together by IoSeamReset.
 */
#include "platform/os/ioseam.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

struct Arming {
    bool armed = false;
    int64_t at = 0;  // the count at which the armed access happens
    IoSeamMode mode = kIoFailOnce;
};

// Index kIoAny holds the count and the arming over all kinds.
int64_t gCounts[kIoOpCount + 1];
Arming gArms[kIoOpCount + 1];
int64_t gFailures = 0;
bool gDiscFull = false;

// Nothing fires before the count reaches at. kIoFailOnward fails each access from then on;
// kIoFailOnce disarms and fails only the access whose count equals at.
bool Fires(int index)
{
    Arming& a = gArms[index];
    if (!a.armed || gCounts[index] < a.at)
        return false;
    if (a.mode == kIoKillProcess)
        raise(SIGKILL);
    if (a.mode == kIoStopProcess) {
        a.armed = false;
        raise(SIGSTOP);
        return false;
    }
    if (a.mode == kIoFailOnce) {
        a.armed = false;
        return gCounts[index] == a.at;
    }
    return true;
}

}  // namespace

bool IoSeamEnter(IoSeamOp op)
{
    if (op < 0 || op >= kIoOpCount)
        return false;
    ++gCounts[op];
    ++gCounts[kIoAny];
    bool fail = Fires(op);
    // Fires(kIoAny) stands left of the ||, so it runs even when the op's own arming already fails.
    fail = Fires(kIoAny) || fail;
    if (!fail)
        return false;
    ++gFailures;
    errno = EIO;
    return true;
}

void IoSeamArm(IoSeamOp op, int64_t k, IoSeamMode mode)
{
    if (op < 0 || op > kIoAny || k < 1)
        return;
    // The target is an absolute count: with 5 accesses counted and k = 2, the 7th access fires.
    gArms[op] = Arming{true, gCounts[op] + k, mode};
}

void IoSeamReset()
{
    for (int i = 0; i <= kIoOpCount; ++i) {
        gCounts[i] = 0;
        gArms[i] = Arming{};
    }
    gFailures = 0;
    gDiscFull = false;
}

int64_t IoSeamCount(IoSeamOp op)
{
    if (op < 0 || op > kIoAny)
        return 0;
    return gCounts[op];
}

int64_t IoSeamFailures() { return gFailures; }

void IoSeamSetDiscFull(bool full) { gDiscFull = full; }

bool IoSeamNoRoom(int fd, int64_t at, size_t n)
{
    if (!gDiscFull || n == 0)
        return false;
    if (at < 0)
        at = lseek(fd, 0, SEEK_CUR);
    struct stat st;
    // Only a write that ends past a regular file's size fails: with a size of 100 and at = 90, n =
    // 10 works and n = 11 fails.
    if (at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || at + static_cast<int64_t>(n) <= st.st_size)
        return false;
    ++gFailures;
    errno = ENOSPC;
    return true;
}
