// An action that may block for ever (an open that waits for a pipe's writer, a read that waits for
// data) run in a child process with a deadline, so that a test that meets the block fails instead
// of hanging. The child's answer is its exit code.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

// Runs action in a child and answers what it answered (0 to 255), 255 when it did not end
// normally, or -1 when it had not ended after seconds (it is then killed).
inline int EndsWithin(double seconds, const std::function<int()>& action)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return 255;
    if (pid == 0) {
        const int rc = action();
        fflush(nullptr);
        _exit(rc);
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (done < 0 || (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 > seconds) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0) {
            }
            return -1;
        }
        usleep(10000);
    }
}
