#include "foundation/walk.h"

#include <gtest/gtest.h>

#include <dirent.h>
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
#include "foundation/wholefile.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"
#include "support/ends_within.h"
#include "support/io_kill.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

// ReachFile walks a path as the system walks it: "." and ".." on the way, links to folders, the last
// name's link only when asked; and fails as the system fails: a file named with a final '/' or as a
// folder on the way (ENOTDIR), a folder on the way that does not exist (ENOENT, which it names),
// links that go round (ELOOP). Each error is the one that stat of the same path gives.
TEST(ReachFileTest, WalksAPathAsTheSystemDoes)
{
    TempDir dir;
    const std::string d = dir.File("d");
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    TempDir::Spit(d + "/f", "f");
    ASSERT_EQ(symlink("d", dir.File("to-d").c_str()), 0);
    ASSERT_EQ(symlink("f", (d + "/to-f").c_str()), 0);
    ASSERT_EQ(symlink("loop", (d + "/loop").c_str()), 0);
    struct Case {
        const char* path;
        bool followLast;
        int err;
        const char* name;   // when it is reached
        std::string real;   // the file's path, or the folder that does not exist (ENOENT)
    } cases[] = {
        {"d/f", false, 0, "f", d + "/f"},
        {"./d/sub/../f", false, 0, "f", d + "/f"},
        {"to-d/f", false, 0, "f", d + "/f"},
        {"d/to-f", false, 0, "to-f", d + "/to-f"},
        {"d/to-f", true, 0, "f", d + "/f"},
        {"d/new", true, 0, "new", d + "/new"},
        {"d/sub/", false, 0, ".", d + "/sub"},
        {"to-d/", false, 0, ".", d},
        {"d/f/", false, ENOTDIR, nullptr, ""},
        {"d/to-f/", false, ENOTDIR, nullptr, ""},
        {"d/f/g", false, ENOTDIR, nullptr, ""},
        {"d/new/", false, ENOENT, nullptr, d + "/new"},
        {"d/no/f", false, ENOENT, nullptr, d + "/no"},
        {"d/loop", true, ELOOP, nullptr, ""},
        {"d/loop/f", false, ELOOP, nullptr, ""},
    };
    const int at = open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.followLast ? " following the last name's link" : ""));
        ReachedFile r;
        errno = 0;
        const bool reached = ReachFile(at, dir.Path(), c.path, c.followLast, r);
        const int err = errno;
        EXPECT_EQ(reached, c.err == 0) << strerror(err);
        if (!reached) {
            EXPECT_EQ(err, c.err) << strerror(err);
            struct stat st;
            EXPECT_EQ(stat(dir.File(c.path).c_str(), &st), -1);
            EXPECT_EQ(errno, c.err) << "the system's own error for the path";
            EXPECT_EQ(r.missing, c.err == ENOENT ? c.real : "");
            continue;
        }
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.real, c.real);
        // The descriptor is that of the folder that holds the file.
        const std::string folder = r.name == "." ? r.real : r.real.substr(0, r.real.rfind('/'));
        struct stat held, expected;
        ASSERT_EQ(fstat(r.folder, &held), 0);
        ASSERT_EQ(stat(folder.c_str(), &expected), 0);
        EXPECT_EQ(held.st_ino, expected.st_ino);
        close(r.folder);
    }
    close(at);
    EXPECT_STREQ(strerror(ENOTDIR), "Not a directory");
}

// Whether a walk follows a link depends on who can have put it at its name, not on whose it is.
// The member walks through a folder of each kind, to a link there that leads to a folder of the
// member's own and to a link there at the name itself: in a folder that no other account may write
// to (the member's, the administrator's), every link is followed; in one that others may write to,
// none is, the member's own included (a colleague may have renamed it into place), unless the
// folder is sticky and the member's or the administrator's, where the member's own links are. A
// refused link is said by its path, where it leads and whose it is.
TEST(ReachFileTest, ALinkIsFollowedOnlyWhereNoOtherAccountCanHavePutIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid, kAdministrator = 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(home + "/notes", "the member's notes");
    for (const std::string& f : {home, home + "/notes"})
        ASSERT_EQ(chown(f.c_str(), kMember, otheruser::kTeam), 0);
    struct Case {
        uid_t folderOwner;
        mode_t mode;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {kMember, 0755, kMember, true},           {kMember, 0755, kColleague, true},
        {kAdministrator, 0755, kColleague, true}, {kMember, 02775, kMember, false},
        {kMember, 0775, kColleague, false},       {kColleague, 02775, kMember, false},
        {kColleague, 0755, kMember, false},       {kAdministrator, 0777, kMember, false},
        {kMember, 01777, kMember, true},          {kMember, 01777, kColleague, false},
        {kAdministrator, 01777, kMember, true},   {kColleague, 01777, kMember, false},
    };
    std::string expected;
    std::vector<std::string> folders;
    for (const Case& c : cases) {
        const std::string folder = dir.File("f" + std::to_string(folders.size()));
        folders.push_back(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_TRUE(otheruser::MakeLink(home, folder + "/at", c.linkOwner));
        ASSERT_TRUE(otheruser::MakeLink(home + "/notes", folder + "/name", c.linkOwner));
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, otheruser::kTeam), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::string owner = ", owned by " + (c.linkOwner == 0 ? AccountName(0) : "user id " + std::to_string(c.linkOwner));
        const std::string why = owner + " in a folder that other accounts may write to. Another account may have put it "
                                        "there, so it was not followed and nothing was written\n";
        expected += c.followed ? "notes reached\nname reached\n"
                               : "notes leads through " + folder + "/at, a symbolic link to " + home + why +
                                     "name is a symbolic link to " + home + "/notes" + why;
    }
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
        [&] {
            std::string text;
            for (const std::string& folder : folders)
                for (const std::string& path : {folder + "/at/notes", folder + "/name"}) {
                    ReachedFile r;
                    const std::string name = path.substr(path.rfind('/') + 1);
                    if (ReachFile(AT_FDCWD, "/", path, true, r)) {
                        text += name + (r.real == home + "/notes" ? " reached\n" : " reached elsewhere\n");
                        close(r.folder);
                    } else {
                        text += (errno == EACCES ? RefusedLinkText(name, r) : name + ": " + strerror(errno)) + "\n";
                    }
                }
            return text;
        },
        said, kMember, otheruser::kTeam), 0);
    EXPECT_EQ(said, expected);
}

// A walk that refuses others' folders (a configuration's save) enters a folder of another account
// only where no other account can have put it at its name: in a folder that only the member (or
// the administrator) may write to. Where others may write (a team's folder, a sticky one, another
// account's own), another account's folder is refused and said by its path and whose it is; the
// member's own folders and the administrator's are entered everywhere, and a walk that does not ask
// enters them all.
TEST(ReachFileTest, AFolderOfAnotherAccountIsEnteredOnlyWhereNoOtherAccountCanHavePutIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid, kAdministrator = 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    struct Case {
        uid_t parentOwner;
        mode_t mode;
        uid_t folderOwner;
        bool entered;
    } cases[] = {
        {kMember, 0755, kColleague, true},         {kAdministrator, 0755, kColleague, true},
        {kMember, 02775, kColleague, false},       {kMember, 02775, kMember, true},
        {kMember, 02775, kAdministrator, true},    {kColleague, 0755, kColleague, false},
        {kAdministrator, 01777, kColleague, false}, {kAdministrator, 01777, kMember, true},
    };
    std::string expected;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const std::string parent = dir.File("p" + std::to_string(paths.size())), folder = parent + "/cfg";
        paths.push_back(folder + "/brenik.cfg");
        ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, otheruser::kTeam), 0);
        ASSERT_EQ(chown(parent.c_str(), c.parentOwner, otheruser::kTeam), 0);
        ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
        expected += c.entered ? "entered\n"
                              : "It leads through " + folder + ", a folder owned by user id " + std::to_string(c.folderOwner) +
                                    " in a folder that other accounts may write to. Another account may have put it "
                                    "there, so it was not entered and nothing was written\n";
        expected += "entered when not asked\n";
    }
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
                  [&] {
                      std::string text;
                      for (const std::string& path : paths)
                          for (const OthersFolders others : {OthersFolders::kRefuse, OthersFolders::kEnter}) {
                              ReachedFile r;
                              const bool asked = others == OthersFolders::kRefuse;
                              if (ReachFile(AT_FDCWD, "/", path, true, r, others)) {
                                  text += r.real == path ? "entered" : "entered elsewhere";
                                  text += asked ? "\n" : " when not asked\n";
                                  close(r.folder);
                              } else {
                                  text += (errno == EACCES ? RefusedLinkText("It", r) : strerror(errno)) + std::string("\n");
                              }
                          }
                      return text;
                  },
                  said, kMember, otheruser::kTeam),
              0);
    EXPECT_EQ(said, expected);
}

// A file of the user's that a reading found no folder for (a folder on its way missing, as one
// renamed away) is made later only in a folder that no other account may rename it out of: one that
// only the member may write to, or a sticky one of the member's or of the administrator's. A folder
// that others may write to, whoever owns it (the member, the administrator), or a sticky one of
// another account's, receives nothing and is said by its path and whose it is.
TEST(ReachFileTest, AFileThatFoundNoFolderIsMadeOnlyWhereNoOtherAccountMayRenameIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid, kAdministrator = 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const struct Case {
        uid_t owner;
        mode_t mode;
        bool made;
    } cases[] = {
        {kMember, 0700, true},          {kMember, 01777, true},          {kAdministrator, 01777, true},
        {kMember, 0777, false},         {kAdministrator, 02775, false},  {kColleague, 01777, false},
    };
    std::vector<std::string> folders;
    std::string expected;
    for (const Case& c : cases) {
        const std::string folder = dir.File("cfg" + std::to_string(folders.size()));
        folders.push_back(folder);
        ASSERT_TRUE(otheruser::MakeTeamFolder(folder, c.owner, c.mode));
        expected += c.made ? "made\n"
                           : "it is in " + folder + ", a folder owned by " + AccountName(c.owner) +
                                 " that other accounts may write to, where no folder stood when it was looked for. "
                                 "Another account may have put it there, so nothing was written\n";
    }
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
                  [&] {
                      std::string text;
                      for (const std::string& folder : folders) {
                          WhereLooked looked;   // as a reading left it: the folder was not there
                          looked.absent = true;
                          looked.missing = folder;
                          std::string refused;
                          const ReachedSave how{OthersFolders::kRefuse, &looked};
                          text += ReplaceReachedFile((folder + "/brenik.cfg").c_str(), "settings", 8, 0600, &refused,
                                                     "it", how) == ReplaceFileResult::kDone
                                      ? "made\n"
                                      : refused + "\n";
                      }
                      return text;
                  },
                  said, kMember, otheruser::kTeam),
              0);
    EXPECT_EQ(said, expected);
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(TempDir::Files(folders[i]).size(), cases[i].made ? 1u : 0u) << folders[i];
}

// A file that the user names outside a data source (a report, a printed file) is reached as
// Generate Code reaches its files. Through a colleague's folder link in a team's folder, a save
// writes nothing there and says the link (or tells it by its path), and so does opening it for a
// print; the user's own link in the user's own folder is followed; a pipe at the name is refused at
// once, never waited on.
TEST(ReachFileTest, AFileTheUserNamesIsSavedOrOpenedOnlyThroughLinksThatMayBeFollowed)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    static std::vector<std::string> told;
    const RefusedFileTeller before =
        SetRefusedFileTeller([](const char* p, const char* reason) { told.push_back(std::string(p) + ": " + reason); });
    TempDir dir;
    const std::string team = dir.File("team"), home = dir.File("home"), rep2 = team + "/rep2";
    ASSERT_TRUE(otheruser::MakeFolderLinkToHome(dir.Path()));
    const std::string link = "a symbolic link to " + home + ", owned by user id " + std::to_string(otheruser::kUid) +
                             " in a folder that other accounts may write to. Another account may have put it there, so "
                             "it was not followed and nothing was written";

    std::string refused;
    errno = 0;
    EXPECT_EQ(ReplaceReachedFile((rep2 + "/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked, &refused),
              ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(refused, "It leads through " + rep2 + ", " + link);
    EXPECT_EQ(ReplaceReachedFile((rep2 + "/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked),
              ReplaceFileResult::kFailed);
    EXPECT_EQ(told, std::vector<std::string>{rep2 + ": it is " + link});
    std::string why;
    EXPECT_EQ(OpenReachedForWriting((rep2 + "/out.pdf").c_str(), 0666, "out.pdf", why), -1);
    EXPECT_EQ(why, "out.pdf leads through " + rep2 + ", " + link);
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{}));

    ASSERT_EQ(symlink(home.c_str(), dir.File("mine").c_str()), 0);
    EXPECT_EQ(ReplaceReachedFile(dir.File("mine/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked),
              ReplaceFileResult::kDone);
    const int fd = OpenReachedForWriting(dir.File("mine/out.pdf").c_str(), 0666, "out.pdf", why);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(write(fd, "%PDF", 4), 4);
    close(fd);
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{{"spec.spc", "report"}, {"out.pdf", "%PDF"}}));

    ASSERT_EQ(mkfifo(dir.File("pipe.pdf").c_str(), 0600), 0);
    EXPECT_EQ(EndsWithin(60, [&] {
                  std::string reason;
                  return OpenReachedForWriting(dir.File("pipe.pdf").c_str(), 0666, "pipe.pdf", reason) == -1 &&
                                 reason == "pipe.pdf is not a plain file (a link, a pipe, a device or a folder), so "
                                           "nothing was written"
                             ? 0 : 1;
              }),
              0);
    SetRefusedFileTeller(before);
}

}  // namespace
