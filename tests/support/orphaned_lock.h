#pragma once
// A process lock whose taker is gone, and the taker's number given to a process of another account:
// a process of account `taker` takes a process lock (F_SETLK) of one byte of a file, starts a
// process that shares its table of open files (which keeps the lock for as long as it runs), and
// ends. The system's table of locks still names the gone taker's number with the lock. Then a
// process of account `reuser` is started with that very number (clone3's set_tid: root only); it
// holds nothing. Both stay until Release, or the object's end. Their own account may look into
// their open files (each takes its ids, then is made dumpable again).
#include <fcntl.h>
#include <grp.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class OrphanedLock {
public:
    OrphanedLock() = default;
    OrphanedLock(const OrphanedLock&) = delete;
    OrphanedLock& operator=(const OrphanedLock&) = delete;
    ~OrphanedLock() { Release(); }

    // True once the lock is held by the taker's sharer alone and the taker's number is the reuser's.
    // why says what failed otherwise.
    bool Make(const std::string& path, int64_t at, uid_t taker, gid_t takerGroup, uid_t reuser, gid_t reuserGroup,
              std::string& why)
    {
        Release();
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            why = "no pipe";
            return false;
        }
        fflush(nullptr);
        keeper_ = fork();
        if (keeper_ == 0) {
            close(ready[0]);
            close(release[1]);
            // The keeper takes in the taker's sharer, once the taker is gone, so that it reaps it.
            prctl(PR_SET_CHILD_SUBREAPER, 1);
            int said[2] = {Keep(path, at, taker, takerGroup, reuser, reuserGroup, release[0]), number_};
            if (write(ready[1], said, sizeof said) != sizeof said)
                said[0] = 9;
            char c;
            while (said[0] == 0 && read(release[0], &c, 1) > 0) {
            }
            if (sharer_ > 0)
                kill(sharer_, SIGKILL);
            if (reuser_ > 0)
                kill(reuser_, SIGKILL);
            while (wait(nullptr) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        int said = 9;
        int told[2] = {};
        if (keeper_ > 0 && read(ready[0], told, sizeof told) == sizeof told) {
            said = told[0];
            number_ = told[1];
        }
        close(ready[0]);
        static const char* const kWhy[] = {"",
                                           "the taker could not take its account or open the file",
                                           "the taker could not take the lock",
                                           "the taker could not start its sharer",
                                           "the taker did not end well",
                                           "the taker's number could not be given to the reuser (clone3)",
                                           "", "", "", "the keeper did not answer"};
        why = kWhy[said >= 0 && said <= 9 ? said : 9];
        return said == 0;
    }

    // The number that the system's table of locks names with the lock: the gone taker's, now the
    // reuser's.
    pid_t TakerNumber() const { return number_; }

    void Release()
    {
        if (release_ >= 0)
            close(release_);
        release_ = -1;
        if (keeper_ > 0) {
            int status = 0;
            waitpid(keeper_, &status, 0);
        }
        keeper_ = -1;
    }

private:
    static bool Become(uid_t uid, gid_t gid)
    {
        return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0;
    }

    // In the keeper: 0 once it stands as described, else what failed (Make's kWhy).
    int Keep(const std::string& path, int64_t at, uid_t taker, gid_t takerGroup, uid_t reuser, gid_t reuserGroup,
             int releaseFd)
    {
        int told[2];
        if (pipe(told) != 0)
            return 1;
        const pid_t t = fork();
        if (t == 0) {
            close(told[0]);
            if (!Become(taker, takerGroup))
                _exit(1);
            const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                _exit(1);
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = at;
            fl.l_len = 1;
            if (fcntl(fd, F_SETLK, &fl) != 0)
                _exit(2);
            // The sharer: a process of its own that shares the taker's table of open files.
            const long s = syscall(SYS_clone, CLONE_FILES | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
            if (s < 0)
                _exit(3);
            if (s == 0) {
                for (;;)
                    pause();
            }
            const pid_t sharer = static_cast<pid_t>(s);
            _exit(write(told[1], &sharer, sizeof sharer) == sizeof sharer ? 0 : 3);
        }
        close(told[1]);
        if (t < 0 || read(told[0], &sharer_, sizeof sharer_) != sizeof sharer_)
            sharer_ = -1;
        close(told[0]);
        int status = 0;
        if (t < 0 || waitpid(t, &status, 0) != t || !WIFEXITED(status))
            return 4;
        if (WEXITSTATUS(status) != 0)
            return WEXITSTATUS(status);
        if (sharer_ <= 0)
            return 3;
        // The taker is gone and reaped: its number is free. The reuser takes it.
        number_ = t;
        struct clone_args args = {};
        args.exit_signal = SIGCHLD;
        pid_t wanted = t;
        args.set_tid = reinterpret_cast<uintptr_t>(&wanted);
        args.set_tid_size = 1;
        const long r = syscall(SYS_clone3, &args, sizeof args);
        if (r < 0)
            return 5;
        if (r == 0) {
            close(releaseFd);
            if (!Become(reuser, reuserGroup))
                _exit(1);
            for (;;)
                pause();
        }
        reuser_ = static_cast<pid_t>(r);
        return reuser_ == t ? 0 : 5;
    }

    pid_t keeper_ = -1;
    int release_ = -1;
    pid_t number_ = -1;
    // In the keeper.
    pid_t sharer_ = -1;
    pid_t reuser_ = -1;
};
