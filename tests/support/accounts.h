// A piece of a test run by an account of an account database of the test's own: a forked child
// sees the given lines as the system's /etc/passwd and /etc/group (bound over them in a mount
// namespace of its own, so that nothing else on the machine sees them), takes the ids of one of
// those accounts and runs the piece; its answer comes back as the child's exit code. So a test can
// have accounts whose groups and primary groups are what it needs, and read by the system's own
// readers (getpwent, getgrent), without touching the machine's databases. Needs root and a system
// that lets it make a mount namespace: Available says why not.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/other_user.h"
#include "support/temp_dir.h"

namespace accounts {

// The child's answer when it could not be given the databases or the ids.
constexpr int kNotGiven = 253;

// The account databases of a test: lines as in /etc/passwd and /etc/group.
struct Databases {
    std::string passwd, group;
};

// Starts body in a child that sees db as the system's account databases, as uid with gid its only
// group; Wait (otheruser::Wait) answers body's result, kNotGiven when the child could not be given
// them.
inline pid_t Start(const Databases& db, const std::function<int()>& body, uid_t uid, gid_t gid)
{
    static TempDir files;   // bound in the children; gone with the test program
    static int n = 0;
    const std::string passwd = files.File("passwd" + std::to_string(n)), group = files.File("group" + std::to_string(n));
    ++n;
    TempDir::Spit(passwd, db.passwd);
    TempDir::Spit(group, db.group);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
            mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0 || setgroups(0, nullptr) != 0 ||
            setgid(gid) != 0 || setuid(uid) != 0)
            _exit(kNotGiven);
        const int rc = body();
        fflush(nullptr);
        _exit(rc);
    }
    return pid;
}

inline int Run(const Databases& db, const std::function<int()>& body, uid_t uid, gid_t gid)
{
    return otheruser::Wait(Start(db, body, uid, gid));
}

// Runs body as Run does, what it says passed back in said through a pipe.
inline int RunSaying(const Databases& db, const std::function<std::string()>& body, std::string& said, uid_t uid, gid_t gid)
{
    return otheruser::StartSaying([&](const std::function<int()>& child) { return Start(db, child, uid, gid); }, body,
                                  said);
}

// Whether this system lets a test give a child databases of its own; why not, when it does not.
inline bool Available(std::string& why)
{
    if (!otheruser::CanSwitch()) {
        why = "needs root to act as other accounts";
        return false;
    }
    const uid_t probe = 4299;
    const int rc = Run({"probe:x:4299:4299::/:/bin/sh\n", "probe:x:4299:\n"},
                       [] {
                           const std::string line = TempDir::Slurp("/etc/passwd");
                           return line.rfind("probe:", 0) == 0 ? 0 : 1;
                       },
                       probe, probe);
    if (rc != 0)
        why = "the system lets no test give a child account databases of its own (a mount namespace and a bind "
              "mount over /etc/passwd)";
    return rc == 0;
}

}  // namespace accounts
