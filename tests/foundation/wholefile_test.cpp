#include "foundation/wholefile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/walk.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"
#include "support/ends_within.h"
#include "support/io_kill.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

TEST(ReplaceFileTest, TheNextSaveRemovesTemporariesThatKilledSavesLeftAndNothingElse)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    ASSERT_EQ(ReplaceFile(target.c_str(), "one", 3, -1), ReplaceFileResult::kDone);

    // A save killed after writing its temporary file, before the rename.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        IoSeamReset();
        IoSeamArm(kIoSync, 1, kIoKillProcess);
        ReplaceFile(target.c_str(), "two", 3, -1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::set<std::string> before = TempDir::Names(dir.Path());
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(TempDir::Slurp(target), "one");

    // A save in progress holds its temporary file locked; other names are not a save's
    // temporaries at all.
    const std::string live = dir.File("doc.tmp001");
    int fd = open(live.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
    const std::vector<std::string> others = {"doc.bak",    "doc.Ab12Cd",  "doc.tmp0001", "doc.tmp032",
                                             "docs.tmp000", "other.tmp000", "doc.tmp00"};
    for (const std::string& name : others)
        TempDir::Spit(dir.File(name), "x");

    ASSERT_EQ(ReplaceFile(target.c_str(), "three", 5, -1), ReplaceFileResult::kDone);
    close(fd);
    std::set<std::string> expect = {"doc", "doc.tmp001"};
    expect.insert(others.begin(), others.end());
    EXPECT_EQ(TempDir::Names(dir.Path()), expect);
    EXPECT_EQ(TempDir::Slurp(target), "three");
}

// However many temporaries killed saves left (every name a save may take), the next save finds room:
// it tidies them and saves, and none is left.
TEST(ReplaceFileTest, ASaveFindsRoomAmongTheTemporariesOfManyKilledSaves)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    for (int i = 0; i < 32; ++i) {
        char name[16];
        snprintf(name, sizeof name, "doc.tmp%03d", i);
        TempDir::Spit(dir.File(name), "left");
    }
    ASSERT_EQ(ReplaceFile(target.c_str(), "saved", 5, -1), ReplaceFileResult::kDone);
    EXPECT_EQ(TempDir::Names(dir.Path()), std::set<std::string>{"doc"});
    EXPECT_EQ(TempDir::Slurp(target), "saved");
}

// Another account took every name a save may give its temporary file (in a directory that everybody
// may write to): its files, links, pipes and directories stay as they are, the save fails, the file
// keeps its bytes, and the failure names the last name tried, its owner and what to do. A leftover
// of this account's own among them is tidied as ever, and the save then takes its name.
TEST(ReplaceFileTest, ASaveWhoseTemporaryNamesAnotherAccountTookFailsNamingTheLastAndItsOwner)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
    const std::string target = dir.File("doc");
    TempDir::Spit(target, "old");
    auto name = [&](int i) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, ".tmp%03d", i);
        return target + suffix;
    };
    for (int i = 0; i < 32; ++i) {
        const std::string taken = name(i);
        switch (i % 4) {
        case 0: TempDir::Spit(taken, "theirs"); break;
        case 1: ASSERT_EQ(symlink(target.c_str(), taken.c_str()), 0); break;
        case 2: ASSERT_EQ(mkfifo(taken.c_str(), 0666), 0); break;
        default: ASSERT_EQ(mkdir(taken.c_str(), 0777), 0); break;
        }
        ASSERT_EQ(lchown(taken.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    }
    const std::set<std::string> before = TempDir::Names(dir.Path());
    errno = 0;
    EXPECT_EQ(ReplaceFile(target.c_str(), "new", 3, 0644), ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReplaceFileFailure(EEXIST), "the 32 names that a save of " + target +
                                              " may give its temporary file (.tmp000 to .tmp031) are all taken, the "
                                              "last " + name(31) + " (owned by " + FileOwnerName(name(31).c_str()) +
                                              "). Have them removed, then try again");
    EXPECT_NE(FileOwnerName(name(31).c_str()), FileOwnerName(target.c_str()));
    EXPECT_EQ(ReplaceFileFailure(ENOSPC), strerror(ENOSPC));
    EXPECT_EQ(TempDir::Slurp(target), "old");
    EXPECT_EQ(TempDir::Names(dir.Path()), before);
    EXPECT_EQ(TempDir::Slurp(name(0)), "theirs");

    // One of them is this account's leftover of a killed save.
    ASSERT_EQ(unlink(name(12).c_str()), 0);
    TempDir::Spit(name(12), "left");
    EXPECT_EQ(ReplaceFile(target.c_str(), "new", 3, 0644), ReplaceFileResult::kDone);
    EXPECT_EQ(TempDir::Slurp(target), "new");
    std::set<std::string> after = before;
    after.erase("doc.tmp012");
    EXPECT_EQ(TempDir::Names(dir.Path()), after);
    EXPECT_EQ(ReplaceFileFailure(EEXIST), strerror(EEXIST));
}

// Programs that save one file at once, and others that tidy its leftovers meanwhile (as a program
// does when it opens a data source): a temporary name that a save has just given up is taken by the
// next save while a tidy that opened the old file still looks at it. A tidy removes only the file
// that it found left over, so every save succeeds, the file ends as one save wrote it, and no
// temporary is left.
TEST(ReplaceFileTest, SavesAndTidiesRacingOnOneFileAllSucceed)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    constexpr int kSavers = 4, kSaves = 400, kTidiers = 2;
    auto bytesOf = [](int saver, int save) {
        return std::string(512, static_cast<char>('a' + saver)) + std::to_string(save);
    };
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::vector<pid_t> tidiers;
    for (int t = 0; t < kTidiers; ++t) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(stop[1]);
            pollfd p{stop[0], POLLIN, 0};
            while (poll(&p, 1, 0) == 0)
                RemoveLeftoverTemporaries(target.c_str());
            _exit(0);
        }
        if (pid > 0)
            tidiers.push_back(pid);
    }
    close(stop[0]);
    std::vector<pid_t> savers;
    for (int s = 0; s < kSavers; ++s) {
        const pid_t pid = fork();
        if (pid == 0) {
            // A save that fails ends the saver with its errno; a file made first by another saver
            // is no failure.
            for (int i = 0; i < kSaves; ++i) {
                const std::string bytes = bytesOf(s, i);
                const ReplaceFileResult r = i % 4 == 3 ? CreateWholeFile(target.c_str(), bytes.data(), bytes.size(), -1)
                                                       : ReplaceFile(target.c_str(), bytes.data(), bytes.size(), -1);
                if (r != ReplaceFileResult::kDone && r != ReplaceFileResult::kNotDurable && r != ReplaceFileResult::kExists)
                    _exit(errno > 0 && errno < 255 ? errno : 255);
            }
            _exit(0);
        }
        if (pid > 0)
            savers.push_back(pid);
    }
    for (pid_t pid : savers) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a save failed: " << (WIFEXITED(status) ? strerror(WEXITSTATUS(status)) : "killed");
    }
    close(stop[1]);   // the tidiers end once the savers have
    for (pid_t pid : tidiers)
        EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
    ASSERT_EQ(savers.size() + tidiers.size(), static_cast<size_t>(kSavers + kTidiers));
    EXPECT_EQ(TempDir::Names(dir.Path()), std::set<std::string>{"doc"});
    const std::string left = TempDir::Slurp(target);
    bool oneSave = false;
    for (int s = 0; s < kSavers && !oneSave; ++s)
        for (int i = 0; i < kSaves && !oneSave; ++i)
            oneSave = left == bytesOf(s, i);
    EXPECT_TRUE(oneSave) << left.size() << " bytes";
}

// Two files saved as one set, the program killed or one access failing at each point: after the
// recovery the next user runs, both files are old or both new, and no journal is left.
TEST(ReplaceFileTest, ASaveSetIsSeenWholeAfterAKillOrAFailureAtAnyAccess)
{
    TempDir dir;
    const std::string a = dir.File("a"), b = dir.File("b"), journal = dir.File("a.jnl");
    auto reset = [&] {
        TempDir::Spit(a, "old a");
        TempDir::Spit(b, "old b");
    };
    auto save = [&] {
        BeginReplaceSet();
        bool ok = ReplaceFile(a.c_str(), "new a", 5, -1) == ReplaceFileResult::kDone &&
                  ReplaceFile(b.c_str(), "new b", 5, -1) == ReplaceFileResult::kDone;
        if (!ok) {
            AbandonReplaceSet();
            return false;
        }
        return CommitReplaceSet(journal.c_str()) == ReplaceFileResult::kDone;
    };
    auto whole = [&] {
        const std::string x = TempDir::Slurp(a), y = TempDir::Slurp(b);
        return access(journal.c_str(), F_OK) != 0 && ((x == "old a" && y == "old b") || (x == "new a" && y == "new b"));
    };
    reset();
    IoSeamReset();
    ASSERT_TRUE(save());
    const int64_t accesses = IoSeamCount(kIoAny);
    EXPECT_TRUE(whole());
    for (int64_t k = 1; k <= accesses; ++k) {
        reset();
        EXPECT_TRUE(KilledAtAccess(kIoAny, k, save)) << k;
        EXPECT_TRUE(RecoverReplaceSet(journal.c_str())) << k;
        EXPECT_TRUE(whole()) << "killed at " << k;

        reset();
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        const bool saved = save();
        IoSeamReset();
        EXPECT_TRUE(RecoverReplaceSet(journal.c_str())) << k;
        EXPECT_TRUE(whole()) << "failing at " << k;
        EXPECT_EQ(saved, TempDir::Slurp(a) == "new a") << "failing at " << k;
    }
}

// A save through a symbolic link writes the file the link leads to, in that file's directory, and
// keeps the link: a relative link, a chain of links, a link to a file still to be made. Links that
// go round in a loop fail the save and stay as they were.
TEST(ReplaceFileTest, ASaveThroughALinkWritesTheFileItLeadsToAndKeepsTheLink)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("work").c_str(), 0755), 0);
    const std::string target = dir.File("shared/doc"), hop = dir.File("shared/hop");
    TempDir::Spit(target, "old");
    struct Case {
        const char* what;
        std::string link, to, written;
    } cases[] = {
        {"absolute", dir.File("work/a"), target, target},
        {"relative", dir.File("work/r"), "../shared/doc", target},
        {"a chain", dir.File("work/c"), "../shared/hop", target},
        {"to a file still to be made", dir.File("work/n"), "../shared/new", dir.File("shared/new")},
    };
    ASSERT_EQ(symlink("doc", hop.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(symlink(c.to.c_str(), c.link.c_str()), 0);
        ASSERT_EQ(ReplaceFile(c.link.c_str(), c.what, strlen(c.what), 0644), ReplaceFileResult::kDone);
        char to[PATH_MAX] = "";
        ASSERT_GT(readlink(c.link.c_str(), to, sizeof to - 1), 0) << "the link was replaced";
        EXPECT_EQ(std::string(to), c.to);
        EXPECT_EQ(TempDir::Slurp(c.written), c.what);
    }
    EXPECT_EQ(TempDir::Names(dir.File("shared")), (std::set<std::string>{"doc", "hop", "new"}));
    EXPECT_EQ(TempDir::Names(dir.File("work")), (std::set<std::string>{"a", "r", "c", "n"}));

    const std::string loop = dir.File("work/loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    EXPECT_EQ(ReplaceFile(loop.c_str(), "x", 1, 0644), ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, ELOOP);
    char to[PATH_MAX] = "";
    EXPECT_GT(readlink(loop.c_str(), to, sizeof to - 1), 0);
    EXPECT_EQ(TempDir::Names(dir.File("work")).size(), 5u);
}

// In a directory that another account may write to (everyone's and sticky as /tmp, a team's group's,
// or everyone's) or that is another account's, a link that another account planted is not
// followed, whoever owns the directory: the save fails, neither the link nor the file it names
// changes, and the link is told by name. Nor is the user's own link there, which another account
// may have renamed into place, unless the directory is sticky and the user's. In a directory of the
// user's that no one else writes (writable by the user's own group at most, the one named as the
// user that no other account belongs to), only the administrator can have put a link, and it is
// followed.
TEST(ReplaceFileTest, ALinkAnotherAccountPlantedWhereOthersWriteIsNotFollowed)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    static std::vector<std::string> told;
    const RefusedFileTeller before = SetRefusedFileTeller([](const char* p, const char*) { told.push_back(p); });
    TempDir dir;
    const std::string mine = dir.File("mine");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // Whether this user's group is the user's own, as systems that give each user a group make it.
    const group* ownGroup = getgrgid(getegid());
    const passwd* user = getpwuid(geteuid());
    const bool privateGroup =
        ownGroup != nullptr && user != nullptr && std::string(ownGroup->gr_name) == user->pw_name &&
        (ownGroup->gr_mem[0] == nullptr ||
         (std::string(ownGroup->gr_mem[0]) == user->pw_name && ownGroup->gr_mem[1] == nullptr));
    struct Case {
        mode_t dirMode;
        bool theirDir;      // the directory belongs to the other account (else to the user)
        bool usersGroup;    // its group is the user's own (else the team's)
        bool followed;      // whether the other account's link is followed
        bool ownFollowed;   // and the user's own
    } cases[] = {{01777, false, false, false, true}, {0775, false, false, false, false},
                 {02775, false, false, false, false}, {0777, false, false, false, false},
                 {0755, false, false, true, true},    {0775, true, false, false, false},
                 {02775, true, false, false, false},  {01777, true, false, false, false},
                 {0755, true, false, false, false},   {0775, false, true, privateGroup, privateGroup}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dirMode) + (c.theirDir ? " theirs" : " mine") +
                     (c.usersGroup ? ", the user's group" : ", the team's group"));
        const std::string shared = dir.File("shared"), planted = shared + "/planted", own = shared + "/own";
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), c.theirDir ? otheruser::kUid : geteuid(), c.usersGroup ? getegid() : otheruser::kTeam),
                  0);
        ASSERT_EQ(chmod(shared.c_str(), c.dirMode), 0);
        TempDir::Spit(mine, "mine");
        ASSERT_EQ(symlink(mine.c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        told.clear();
        errno = 0;
        if (c.followed) {
            EXPECT_EQ(ReplaceFile(planted.c_str(), "theirs", 6, 0644), ReplaceFileResult::kDone);
            EXPECT_EQ(TempDir::Slurp(mine), "theirs");
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(ReplaceFile(planted.c_str(), "theirs", 6, 0644), ReplaceFileResult::kFailed);
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(TempDir::Slurp(mine), "mine");
            EXPECT_EQ(told, std::vector<std::string>{planted});
        }
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));

        ASSERT_EQ(symlink(mine.c_str(), own.c_str()), 0);
        TempDir::Spit(mine, "mine");
        EXPECT_EQ(ReplaceFile(own.c_str(), "saved", 5, 0644),
                  c.ownFollowed ? ReplaceFileResult::kDone : ReplaceFileResult::kFailed);
        EXPECT_EQ(TempDir::Slurp(mine), c.ownFollowed ? "saved" : "mine");
        ASSERT_EQ(lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(unlink(planted.c_str()), 0);
        ASSERT_EQ(unlink(own.c_str()), 0);
        ASSERT_EQ(rmdir(shared.c_str()), 0);
    }
    SetRefusedFileTeller(before);
}

}  // namespace
