// A piece of a test run by another account: a forked child takes another user id (and a group id)
// and runs it; its answer comes back as the child's exit code. Only root may change its ids, so
// tests that need a second account skip when not run as root.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace otheruser {

constexpr uid_t kUid = 4243;    // a colleague
constexpr gid_t kTeam = 4242;   // the group that the data source is shared with

inline bool CanSwitch() { return geteuid() == 0; }

// Takes the colleague's ids in a child that is about to run a program as that account (a
// GSpawnChildSetupFunc); a child that cannot take them ends with 254.
inline void Become(void* = nullptr)
{
    if (setgroups(0, nullptr) != 0 || setgid(kTeam) != 0 || setuid(kUid) != 0)
        _exit(254);
}

// Starts body as uid with gid as its only group in a child and answers the child's pid, for a test
// that acts while the other account runs; Wait answers as Run does.
inline pid_t Start(const std::function<int()>& body, uid_t uid = kUid, gid_t gid = kTeam)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(254);
        int rc = body();
        fflush(nullptr);
        _exit(rc);
    }
    return pid;
}

inline int Wait(pid_t pid)
{
    if (pid < 0)
        return 255;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Runs body as uid with gid as its only group; answers body's result (0 to 255), 254 when the ids
// could not be taken, 255 when the child did not end normally.
inline int Run(const std::function<int()>& body, uid_t uid = kUid, gid_t gid = kTeam)
{
    return Wait(Start(body, uid, gid));
}

// Runs body in a child that start makes (start is given the child's own body), what body says
// passed back in said through a pipe; answers as Wait does.
inline int StartSaying(const std::function<pid_t(const std::function<int()>&)>& start,
                       const std::function<std::string()>& body, std::string& said)
{
    said.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return 255;
    const pid_t pid = start([&] {
        close(fds[0]);
        const std::string text = body();
        return write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    return Wait(pid);
}

// Runs body as uid with gid as its only group, what it says passed back in said through a pipe;
// answers as Run does.
inline int RunSaying(const std::function<std::string()>& body, std::string& said, uid_t uid = kUid, gid_t gid = kTeam)
{
    return StartSaying([&](const std::function<int()>& child) { return Start(child, uid, gid); }, body, said);
}

// A folder of owner's in the team's group with the given mode, made closed before it is given
// away; false when it could not be made so.
inline bool MakeTeamFolder(const std::string& path, uid_t owner = kUid, mode_t mode = 02775)
{
    return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), owner, kTeam) == 0 && chmod(path.c_str(), mode) == 0;
}

// A symbolic link at at that leads to to, owner's (in the team's group); false when it could not be
// made so.
inline bool MakeLink(const std::string& to, const std::string& at, uid_t owner = kUid)
{
    return symlink(to.c_str(), at.c_str()) == 0 && lchown(at.c_str(), owner, kTeam) == 0;
}

// In dir, "home", a folder of this user's that no other account may enter, and "team", a folder of
// the colleague's that the team may write to (2775), holding "rep2", the colleague's link to home:
// where a file that the user names through team/rep2 must not land. False when they could not be
// made so.
inline bool MakeFolderLinkToHome(const std::string& dir)
{
    return mkdir((dir + "/home").c_str(), 0700) == 0 && MakeTeamFolder(dir + "/team") &&
           MakeLink(dir + "/home", dir + "/team/rep2");
}

}  // namespace otheruser
