// Kill sweeps through the I/O seam: an action run in a child process that is killed at its k-th
// file access, so that what it leaves on disc can be checked against what it replaced.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "platform/os/ioseam.h"

// Runs action in a child process killed at its k-th access of op (counted from the child's
// start); true when the child died of a signal.
template <class Action>
bool KilledAtAccess(IoSeamOp op, int64_t k, Action&& action)
{
    pid_t pid = fork();
    if (pid == 0) {
        IoSeamReset();
        IoSeamArm(op, k, kIoKillProcess);
        action();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}
