// The README's team set-up for the real program's tests: the installed sample given to the team's
// group, and the program run by a member of the team who sees account databases of the test's own
// (bound over the system's in the program's own mount namespace, support/accounts.h).
#pragma once

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "gtk_probe.h"
#include "installed_sample.h"
#include "support/accounts.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace team {

constexpr uid_t kMember = otheruser::kUid;   // anna, who runs the program
constexpr gid_t kMembersGroup = 4243;         // anna's own group
constexpr uid_t kColleague = 4244;            // bob

// The account databases that the member's program sees, written by Install.
inline std::string gPasswd, gGroup;

// Makes a child that is about to run the program see gPasswd and gGroup as the account databases,
// keeping its ids: the system's administrator's program (a GSpawnChildSetupFunc); a child that
// cannot ends with accounts::kNotGiven.
inline void SeeTheAccounts(void*)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(gPasswd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
        mount(gGroup.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
        _exit(accounts::kNotGiven);
}

// Takes the member's ids, with the member's own group first and the team's besides, in a child that
// is about to run the program and that sees gPasswd and gGroup as the account databases (a
// GSpawnChildSetupFunc); a child that cannot ends with accounts::kNotGiven.
inline void BecomeTheMember(void*)
{
    const gid_t team = otheruser::kTeam;
    SeeTheAccounts(nullptr);
    if (setgroups(1, &team) != 0 || setgid(kMembersGroup) != 0 || setuid(kMember) != 0)
        _exit(accounts::kNotGiven);
}

// The sample installed in root's prog, given to the team as the README's shared set-up has it
// (ShareWithTheTeam), and the account databases (passwd and group, as their files' lines) written
// beside it; root open for every account to pass through.
inline void Install(const TempDir& root, const std::string& prog, const std::string& passwd, const std::string& group)
{
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    ASSERT_TRUE(gtkprobe::InstallWithSample(prog));
    ASSERT_TRUE(ShareWithTheTeam(prog));
    gPasswd = root.File("passwd");
    gGroup = root.File("group");
    TempDir::Spit(gPasswd, passwd);
    TempDir::Spit(gGroup, group);
}

}  // namespace team
