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
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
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

// A file of the user's own settings is read only where no account but the member's and the
// administrator's can have put it or can replace it, whoever owns the folders: every folder on its
// way is one that no other account may write to, or a sticky one of the member's or the
// administrator's whose entry is the member's or the administrator's; the file is the member's or
// the administrator's, and no other account may write to it. A refusal names the file's owner and
// the folder that others may write to; a file not there, or a folder on its way missing, is read as
// absent, but a name in a folder that others may write to is refused whatever stands there.
TEST(ReachOwnFileTest, AFileIsReadOnlyWhereNoOtherAccountCanHavePutOrReplacedIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid, kAdministrator = 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string member = AccountName(kMember), colleague = AccountName(kColleague), root = AccountName(0);
    // A folder of owner's in the team's group (mode), and a file of owner's holding its own path.
    const auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
        return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), owner, otheruser::kTeam) == 0 &&
               chmod(path.c_str(), mode) == 0;
    };
    const auto file = [](const std::string& path, uid_t owner, mode_t mode) {
        TempDir::Spit(path, path);
        return chown(path.c_str(), owner, otheruser::kTeam) == 0 && chmod(path.c_str(), mode) == 0;
    };
    const auto inOpen = [](const std::string& what, const std::string& at, const std::string& kind, const std::string& owner,
                           const char* mode, const char* done = "have put it there") {
        return "it " + what + "in " + at + ", a " + kind + "folder owned by " + owner + ", permissions " + mode +
               ", that other accounts may write to. Another account may " + done + ", so it was not read";
    };
    struct Case {
        const char* what;
        std::function<bool(const std::string& c)> make;   // in the case's own folder c (the member's, 0755)
        std::string path;                                  // below c
        std::function<std::string(const std::string& c)> said;
    };
    const auto read = [](const std::string& path) { return [path](const std::string& c) { return "read " + c + "/" + path; }; };
    const Case cases[] = {
        {"the member's file in the member's folder", [&](const std::string& c) { return file(c + "/f", kMember, 0600); }, "f",
         read("f")},
        {"the member's file in the administrator's folder",
         [&](const std::string& c) { return folder(c + "/a", 0, 0755) && file(c + "/a/f", kMember, 0644); }, "a/f",
         read("a/f")},
        {"the member's own file in the administrator's folder that anyone may write to",
         [&](const std::string& c) { return folder(c + "/a", 0, 0777) && file(c + "/a/f", kMember, 0600); }, "a/f",
         [&](const std::string& c) { return inOpen("is owned by " + member + ", ", c + "/a", "", root, "0777"); }},
        {"the member's folder in the administrator's team folder",
         [&](const std::string& c) {
             return folder(c + "/t", 0, 02775) && folder(c + "/t/me", kMember, 0700) && file(c + "/t/me/f", kMember, 0600);
         },
         "t/me/f",
         [&](const std::string& c) {
             return inOpen("leads through " + c + "/t/me, a folder owned by " + member + ", ", c + "/t", "", root, "2775");
         }},
        {"a folder that the team may write to missing there",
         [&](const std::string& c) { return folder(c + "/t", 0, 02775); }, "t/me/f",
         [&](const std::string& c) { return inOpen("is ", c + "/t", "", root, "2775", "put anything at its name there"); }},
        {"the member's own folder that the team may write to",
         [&](const std::string& c) { return folder(c + "/m", kMember, 02775) && file(c + "/m/f", kMember, 0600); }, "m/f",
         [&](const std::string& c) { return inOpen("is owned by " + member + ", ", c + "/m", "", member, "2775"); }},
        {"the member's folder in the administrator's sticky folder",
         [&](const std::string& c) {
             return folder(c + "/s", 0, 01777) && folder(c + "/s/me", kMember, 0700) && file(c + "/s/me/f", kMember, 0600);
         },
         "s/me/f", read("s/me/f")},
        {"the colleague's folder in the administrator's sticky folder",
         [&](const std::string& c) {
             return folder(c + "/s", 0, 01777) && folder(c + "/s/me", kColleague, 0755) && file(c + "/s/me/f", kMember, 0600);
         },
         "s/me/f",
         [&](const std::string& c) {
             return inOpen("leads through " + c + "/s/me, a folder owned by " + colleague + ", ", c + "/s", "sticky ", root,
                           "1777");
         }},
        {"the colleague's folder that only he may write to",
         [&](const std::string& c) { return folder(c + "/b", kColleague, 0755) && file(c + "/b/f", kMember, 0600); }, "b/f",
         [&](const std::string& c) { return inOpen("is owned by " + member + ", ", c + "/b", "", colleague, "0755"); }},
        {"the colleague's sticky folder",
         [&](const std::string& c) { return folder(c + "/b", kColleague, 01777) && file(c + "/b/f", kMember, 0600); }, "b/f",
         [&](const std::string& c) { return inOpen("is owned by " + member + ", ", c + "/b", "sticky ", colleague, "1777"); }},
        {"the colleague's file in the member's folder", [&](const std::string& c) { return file(c + "/f", kColleague, 0644); },
         "f", [&](const std::string&) { return "it is owned by " + colleague + ", another account, so it was not read"; }},
        {"the member's file that anyone may write to", [&](const std::string& c) { return file(c + "/f", kMember, 0666); },
         "f",
         [&](const std::string&) {
             return "it is owned by " + member + ", permissions 0666, and other accounts may write to it, so it was not read";
         }},
        {"the member's file that the team may write to", [&](const std::string& c) { return file(c + "/f", kMember, 0660); },
         "f",
         [&](const std::string&) {
             return "it is owned by " + member + ", permissions 0660, and other accounts may write to it, so it was not read";
         }},
        {"the administrator's file", [&](const std::string& c) { return file(c + "/f", kAdministrator, 0644); }, "f",
         read("f")},
        {"the member's link in the member's folder to the member's file",
         [&](const std::string& c) {
             return file(c + "/f", kMember, 0600) && otheruser::MakeLink(c + "/f", c + "/l", kMember);
         },
         "l", read("f")},
        {"the colleague's link in the administrator's team folder",
         [&](const std::string& c) {
             return file(c + "/f", kMember, 0600) && folder(c + "/t", 0, 02775) &&
                    otheruser::MakeLink(c + "/f", c + "/t/l", kColleague);
         },
         "t/l",
         [&](const std::string& c) {
             return inOpen("is a symbolic link to " + c + "/f, owned by " + colleague + ", ", c + "/t", "", root, "2775");
         }},
        {"the administrator's link in the administrator's sticky folder",
         [&](const std::string& c) {
             return file(c + "/f", kMember, 0600) && folder(c + "/s", 0, 01777) && otheruser::MakeLink(c + "/f", c + "/s/l", 0);
         },
         "s/l", read("f")},
        {"a link through the colleague's folder and back up, to the folder judged on the way down",
         [&](const std::string& c) {
             return file(c + "/f", kMember, 0600) && folder(c + "/b", kColleague, 0755) &&
                    otheruser::MakeLink(c + "/b/..", c + "/l", kMember);
         },
         "l/f", read("f")},
        {"nothing at the name", [](const std::string&) { return true; }, "f",
         [](const std::string&) { return std::string("absent, its folder known"); }},
        {"a folder on the way missing", [](const std::string&) { return true; }, "gone/f",
         [](const std::string& c) { return "absent, " + c + "/gone missing"; }},
    };
    std::vector<std::string> paths;
    std::string expected;
    for (const Case& c : cases) {
        const std::string at = dir.File("c" + std::to_string(paths.size()));
        ASSERT_TRUE(folder(at, kMember, 0755)) << c.what;
        ASSERT_TRUE(c.make(at)) << c.what;
        paths.push_back(at + "/" + c.path);
        expected += std::string(c.what) + ": " + c.said(at) + "\n";
    }
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
                  [&] {
                      std::string text;
                      for (size_t i = 0; i < paths.size(); ++i) {
                          std::string why;
                          WhereLooked looked;
                          text += std::string(cases[i].what) + ": ";
                          FILE* f = FopenOwnFile(paths[i].c_str(), "it", why, looked);
                          if (f != nullptr) {
                              char line[PATH_MAX] = "";
                              text += "read " + std::string(fgets(line, sizeof line, f) != nullptr ? line : "") + "\n";
                              fclose(f);
                          } else if (looked.absent) {
                              text += "absent, " +
                                      (looked.folderKnown ? std::string("its folder known") : looked.missing + " missing") + "\n";
                          } else {
                              text += (!why.empty() ? why : strerror(errno)) + std::string("\n");
                          }
                      }
                      return text;
                  },
                  said, kMember, otheruser::kTeam),
              0);
    EXPECT_EQ(said, expected);
}

// A file of the user's own read while the administrator exchanges, over and over, the member's
// folder that holds it with a colleague's folder that holds his own file of settings (both in a
// sticky folder of the administrator's), and the member's file with the colleague's within the
// member's folder: each reading gives the member's file, or refuses the colleague's folder or the
// colleague's file, naming it, and never gives the colleague's text. What is judged is what was
// opened.
TEST(ReachOwnFileTest, AnExchangeDuringTheWalkNeverSlipsAnotherAccountsFileIn)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string sticky = dir.File("s"), me = sticky + "/me", col = sticky + "/col";
    ASSERT_TRUE(otheruser::MakeTeamFolder(sticky, 0, 01777));
    ASSERT_TRUE(otheruser::MakeTeamFolder(me, kMember, 0700));
    ASSERT_TRUE(otheruser::MakeTeamFolder(col, kColleague, 0755));
    for (const auto& [path, owner, text] : {std::tuple{me + "/brenik.cfg", kMember, "mine"},
                                            std::tuple{me + "/planted", kColleague, "planted"},
                                            std::tuple{col + "/brenik.cfg", kColleague, "planted"}}) {
        TempDir::Spit(path, text);
        ASSERT_EQ(chown(path.c_str(), owner, otheruser::kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
    const int members = open(me.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(members, 0);
    fflush(nullptr);
    const pid_t exchanger = fork();
    if (exchanger == 0) {
        for (;;) {
            renameat2(AT_FDCWD, me.c_str(), AT_FDCWD, col.c_str(), RENAME_EXCHANGE);
            renameat2(members, "brenik.cfg", members, "planted", RENAME_EXCHANGE);
        }
    }
    close(members);
    const std::string colleague = AccountName(kColleague);
    std::string said;
    const int rc = otheruser::RunSaying(
        [&] {
            std::set<std::string> seen;
            // Until each way that the exchanges can leave the names has been met (or the colleague's
            // text read), whatever else the machine does meanwhile.
            for (int i = 0; i < 1000000 && seen.size() < 3 && seen.count("read planted") == 0; ++i) {
                std::string why;
                WhereLooked looked;
                if (FILE* f = FopenOwnFile((me + "/brenik.cfg").c_str(), "it", why, looked)) {
                    char text[16] = "";
                    seen.insert(std::string("read ") + (fgets(text, sizeof text, f) != nullptr ? text : ""));
                    fclose(f);
                } else if (why.find(", a folder owned by " + colleague + ", in ") != std::string::npos) {
                    seen.insert("refused the colleague's folder");
                } else if (why.find(" is owned by " + colleague + ", another account") != std::string::npos) {
                    seen.insert("refused the colleague's file");
                } else {
                    seen.insert(why.empty() ? strerror(errno) : why);
                }
            }
            std::string text;
            for (const std::string& s : seen)
                text += s + "\n";
            return text;
        },
        said, kMember, otheruser::kTeam);
    kill(exchanger, SIGKILL);
    waitpid(exchanger, nullptr, 0);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(said, "read mine\nrefused the colleague's file\nrefused the colleague's folder\n");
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
