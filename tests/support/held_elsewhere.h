#pragma once
// Another program that holds something (a record's reservation, a lock) while a test runs: a
// child process takes it, tells the test whether it could, and keeps it until Release, or for a
// given time, as a program busy with it or stopped in a debugger would.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class HeldElsewhere {
public:
    HeldElsewhere() = default;
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    ~HeldElsewhere() { Release(); }

    // Runs take in the child; it answers whether it holds. letGo runs there when the test lets go
    // (Release, or the test's end) or, with holdMs of 0 or more, after that many milliseconds.
    // Answers what take answered; false also when the child could not be made.
    bool Hold(const std::function<bool()>& take, const std::function<void()>& letGo, int holdMs = -1)
    {
        Release();
        int ready[2], release[2];
        if (pipe(ready) != 0)
            return false;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release[1]);
            const int held = take() ? 1 : 0;
            if (write(ready[1], &held, sizeof held) != sizeof held)
                _exit(2);
            if (holdMs >= 0) {
                usleep(static_cast<useconds_t>(holdMs) * 1000);
            } else {
                char c;
                while (read(release[0], &c, 1) > 0) {
                }
            }
            letGo();
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        int held = 0;
        const bool told = child_ > 0 && read(ready[0], &held, sizeof held) == static_cast<ssize_t>(sizeof held);
        close(ready[0]);
        return told && held == 1;
    }

    // Lets go and waits for the child to end.
    void Release()
    {
        if (release_ >= 0)
            close(release_);
        release_ = -1;
        if (child_ > 0) {
            int status = 0;
            waitpid(child_, &status, 0);
        }
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
};
