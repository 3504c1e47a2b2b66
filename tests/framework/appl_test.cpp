#include "framework/appl.h"

#include <gmock/gmock.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appl_fixture.h"
#include "framework/apperr.h"
#include "foundation/dvarray.h"
#include "foundation/writers.h"
#include "support/capture_console.h"
#include "support/other_user.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool IsDir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t ModeOf(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Exit chosen in the task window: each question asked since the last clear, a line each, then
// whether the program runs on ("running") or ended.
std::string ExitSaying(WINDOW task)
{
    xvtp_choose(task, kExitItemTag);
    std::string text;
    for (const XvtQuestion& q : xvtp_questions())
        text += q.text + "\n";
    return text + (xvtp_task_win() != NULL_WIN ? "running\n" : "ended\n");
}

// A user's configuration as a run of the user's leaves it: a data source's password among the rest.
const std::string kStoredSettings = "[Security]\ns Password=kept\n[DataSources]\nS Names=1\nMine\n[Kept]\ns Before=yes\n";

// The program's configuration folders, member's, in a scratch folder (dir) that every account may
// enter: for a run as member, an account that is not root.
void GiveConfigFolders(const std::string& dir, const std::string& appDir, uid_t member)
{
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"}) {
        ASSERT_EQ(mkdir((appDir + d).c_str(), 0755), 0);
        ASSERT_EQ(chown((appDir + d).c_str(), member, otheruser::kTeam), 0);
    }
}

// A folder of member's that no other account may enter, holding brenik.cfg with stored when given.
void UsersFolder(const std::string& folder, uid_t member, const std::string* stored)
{
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), member, otheruser::kTeam), 0);
    if (stored == nullptr)
        return;
    TempDir::Spit(folder + "/brenik.cfg", *stored);
    ASSERT_EQ(chown((folder + "/brenik.cfg").c_str(), member, otheruser::kTeam), 0);
}

// A colleague's folder at folder (mode), holding when given planted as a brenik.cfg that anyone may read.
void ColleaguesFolder(const std::string& folder, mode_t mode, const std::string* planted)
{
    ASSERT_TRUE(otheruser::MakeTeamFolder(folder, otheruser::kUid, mode));
    if (planted == nullptr)
        return;
    TempDir::Spit(folder + "/brenik.cfg", *planted);
    ASSERT_EQ(chown((folder + "/brenik.cfg").c_str(), otheruser::kUid, otheruser::kTeam), 0);
    ASSERT_EQ(chmod((folder + "/brenik.cfg").c_str(), 0644), 0);
}

// What stands at a and at b exchanged, as one rename.
bool Exchange(const std::string& a, const std::string& b)
{
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// What the rule for the files of the user's own settings says of one whose way leads through what
// (the words that go on the sentence: "leads through D, a folder owned by O, ") in the folder at
// (owner's, mode) that other accounts may write to; notDone "it was not read" or "nothing was
// written".
std::string InOpenFolder(const std::string& what, const std::string& at, uid_t owner, const char* mode,
                         const char* notDone = "it was not read", const char* put = "have put it there")
{
    return "it " + what + "in " + at + ", a " + (mode[0] == '1' || mode[0] == '3' ? "sticky " : "") + "folder owned by " +
           AccountName(owner) + ", permissions " + mode + ", that other accounts may write to. Another account may " + put +
           ", so " + notDone;
}

// What the start-up said: each question asked, a line each, then each line of the console that
// names a file that did not load.
std::string StartUpSaid(const CaptureConsole& console)
{
    std::string text;
    for (const XvtQuestion& q : xvtp_questions())
        text += q.text + "\n";
    std::istringstream lines(console.Text());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Error loading", 0) == 0)
            text += line + "\n";
    return text;
}

// The first line of text (the program's title, which a child said first), taken off it.
std::string TakeFirstLine(std::string& text)
{
    const std::string line = text.substr(0, text.find('\n'));
    text.erase(0, line.size() + 1);
    return line;
}

TEST_F(ApplTest, StartUpFindsDirectoriesUserAndConfigurationAndShutDownSavesIt)
{
    setenv("USER", "John.Smith", 1);
    // The global file exists beforehand; the user's file does not yet.
    mkdir((appDir + "/cfg").c_str(), 0755);
    mkdir((appDir + "/cfg/lclcfg").c_str(), 0755);
    mkdir((appDir + "/cfg/glblcfg").c_str(), 0755);
    TempDir::Spit(appDir + "/cfg/glblcfg/global", "[Console]\nl DebugLevel=2\n");

    Start(true, true);
    EXPECT_STREQ(app->AppDir.path, appDir.c_str());
    EXPECT_EQ(std::string(app->ConfigDir.path), appDir + "/cfg");
    EXPECT_STREQ(app->GetUserName(), "john_smi");
    EXPECT_EQ(::GetDebugLevel(), 2);
    XvtMenuState item;
    EXPECT_TRUE(xvtp_menu_item(task, kExitItemTag, &item));   // menu bar 20126
    EXPECT_TRUE(Running());

    Stop();
    const std::string saved = appDir + "/cfg/lclcfg/john_smi";
    EXPECT_THAT(TempDir::Slurp(saved), HasSubstr("s Default=Sample Projects"));
    EXPECT_EQ(ModeOf(saved), 0600u);
}

// A damaged file of the user's own is reported and replaced at exit; the global file is read all
// the same.
TEST_F(ApplTest, ADamagedUserFileDoesNotKeepTheGlobalConfigurationFromLoading)
{
    for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"})
        mkdir((appDir + d).c_str(), 0755);
    TempDir::Spit(appDir + "/cfg/glblcfg/global", "[Console]\nl DebugLevel=2\n[BTreeLists]\nS Generic=1\nPrj\n");
    const std::string mine = appDir + "/cfg/lclcfg/tester";
    TempDir::Spit(mine, std::string("\x8f\x02\xff q\x01[[\n\x7f\x00\xe9==\n", 16));

    Start();
    EXPECT_TRUE(Asked("Error loading configuration files")) << ::testing::PrintToString(QuestionTexts());
    EXPECT_EQ(::GetDebugLevel(), 2);
    DVStringArray* trees = nullptr;
    EXPECT_TRUE(gGlobalConfig.GetStringList("BTreeLists", "Generic", trees));
    Stop();

    DVConfig again;
    EXPECT_EQ(again.Load(mine.c_str()), 0) << "the damaged file was replaced at exit";
    gError.Clear();
}

// The build leaves cfg/pcx beside the program: the start-up makes the folders of the configuration
// files, and Exit the user's file. A file whose folder is missing (BRENIK_CFG) is not read, and so
// never written: the start-up and Exit say why.
TEST_F(ApplTest, StartUpMakesMissingConfigurationDirectoriesAndAFileWhoseFolderIsMissingIsNotWritten)
{
    // The build leaves cfg/pcx beside the program, and nothing else.
    mkdir((appDir + "/cfg").c_str(), 0755);
    mkdir((appDir + "/cfg/pcx").c_str(), 0755);
    Start();
    EXPECT_TRUE(IsDir(appDir + "/cfg/lclcfg"));
    EXPECT_TRUE(IsDir(appDir + "/cfg/glblcfg"));
    Stop();
    EXPECT_EQ(access((appDir + "/cfg/lclcfg/tester").c_str(), F_OK), 0);
    EXPECT_TRUE(xvtp_questions().empty());

    const std::string nowhere = dir.File("gone/user.cfg"), why = dir.File("gone") + " is missing";
    setenv("BRENIK_CFG", nowhere.c_str(), 1);
    Start();
    const std::string title = app->XvtConfig.taskwin_title;   // the app is gone once it ends
    Stop();
    EXPECT_EQ(QuestionTexts(),
              (std::vector<std::string>{"Error loading configuration files\nThe configuration file " + nowhere +
                                            " could not be read: " + why + ".\n" + title +
                                            " runs without the settings it holds, and leaves it as it is: the settings "
                                            "of this session are not saved at exit.",
                                        "The settings of this session were not saved in " + nowhere +
                                            ", because the file could not be read at start-up: " + why +
                                            ". The file keeps what it held."}));
    EXPECT_EQ(access(nowhere.c_str(), F_OK), -1);
}

// The disk is full when the user exits: Exit says why the configuration could not be saved, and
// asks. "Don't Exit" (the default) keeps the program running and the file as it was, and Exit
// saves it once there is room; "Exit Anyway" ends the run without it, with no second box. An end
// that cannot be refused (the toolkit's forced quit) says why and ends.
TEST_F(ApplTest, AConfigurationThatCannotBeSavedAtExitSaysWhyAndTheUserMayStay)
{
    for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"})
        mkdir((appDir + d).c_str(), 0755);
    const std::string mine = appDir + "/cfg/lclcfg/tester";
    const std::string stored = "[Kept]\ns Before=yes\n";
    const std::string why = "Error saving configuration file " + mine +
                            "\nThe settings of this session could not be saved: No space left on device.";
    struct Case {
        ASK_RESPONSE answer;   // 0: no Exit, the toolkit quits without asking
        bool running;
    } cases[] = {{RESP_DEFAULT, true}, {RESP_2, false}, {ASK_RESPONSE(0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDir::Spit(mine, stored);
        Start();
        ASSERT_EQ(gUserConfig.SetString("Session", "Choice", "made"), 0);
        const std::string title = app->XvtConfig.taskwin_title;   // the app is gone once it ends
        xvtp_clear_questions();
        IoSeamSetDiscFull(true);
        if (c.answer == 0) {
            Stop();
        } else {
            responder.PushButton(c.answer);
            EXPECT_TRUE(xvtp_choose(task, kExitItemTag));
        }
        IoSeamSetDiscFull(false);
        const std::vector<XvtQuestion> asked = xvtp_questions();
        ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(QuestionTexts());
        if (c.answer == 0) {
            EXPECT_EQ(asked[0].text, why);
        } else {
            EXPECT_EQ(asked[0].text, why + "\n" + title +
                                         " did not exit. Exit again once they can be saved, or exit anyway "
                                         "without them: the file keeps the settings it held before.");
            EXPECT_EQ(asked[0].buttons[0], "Don't Exit");
            EXPECT_EQ(asked[0].buttons[1], "Exit Anyway");
        }
        EXPECT_EQ(Running(), c.running);
        EXPECT_EQ(TempDir::Slurp(mine), stored) << "the file as it was";
        if (!c.running)
            continue;
        // With room again, Exit saves the session's settings and ends the run.
        xvtp_clear_questions();
        EXPECT_TRUE(xvtp_choose(task, kExitItemTag));
        EXPECT_FALSE(Running());
        EXPECT_TRUE(xvtp_questions().empty()) << ::testing::PrintToString(QuestionTexts());
        EXPECT_THAT(TempDir::Slurp(mine), HasSubstr("Choice=made"));
    }
}

// The user's configuration file is there, but the start-up cannot read it: root's with mode 0600
// (as a run under sudo leaves it), named (BRENIK_CFG) through a colleague's link in a folder that
// the team may write to (still there at Exit, or gone by then, the user's own folder back at its
// name), through a colleague's own folder exchanged in for the user's while the program starts
// (its file of settings readable by all), or on a disc that fails its opening. The start-up names
// it and why, in its box and on the console (what another account may write to, and whose it is);
// Exit says that the session's settings were not saved in it, and why, and the run ends with the
// file as it was, byte for byte, its [Security] entries too, and nothing beside it. Run as an
// account that is not root, for root reads every file.
TEST_F(ApplTest, AConfigurationTheStartUpCouldNotReadIsNamedAndNeverWrittenOver)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    constexpr uid_t kMember = 4244;
    ASSERT_NO_FATAL_FAILURE(GiveConfigFolders(dir.Path(), appDir, kMember));
    const std::string& stored = kStoredSettings;
    const std::string home = dir.File("home"), team = dir.File("team"), disc = dir.File("disc");
    const std::string held = team + "/held", real = team + "/real", rep2 = team + "/rep2";
    const std::string me = team + "/me", away = team + "/away";
    const std::string planted = "[Console]\nl CnslAtStartup=1\n";
    ASSERT_TRUE(otheruser::MakeTeamFolder(team));
    // A folder of the user's holding the stored file.
    const auto usersFolder = [&](const std::string& folder) { UsersFolder(folder, kMember, &stored); };
    const auto link = [&](const std::string& at, const std::string& to) {
        return InOpenFolder("leads through " + at + ", a symbolic link to " + to + ", owned by " +
                                AccountName(otheruser::kUid) + ", ",
                            team, otheruser::kUid, "2775");
    };
    struct Case {
        const char* what;
        std::string folder, name;   // where the file is at Exit
        std::string named;          // BRENIK_CFG; empty: the user's file in cfg/lclcfg
        std::string why;
        std::function<void()> prepare;     // as root, before the run
        std::function<bool()> beforeExit;  // by the user, before Exit; false when it could not
        bool discFails = false;
    } cases[] = {
        {"root's file", appDir + "/cfg/lclcfg", "tester", "",
         "it cannot be opened (Permission denied; owned by root, permissions 0600)",
         [&] {
             TempDir::Spit(appDir + "/cfg/lclcfg/tester", stored);
             ASSERT_EQ(chmod((appDir + "/cfg/lclcfg/tester").c_str(), 0600), 0);
         },
         [] { return true; }},
        {"a colleague's link, still there at Exit", home, "brenik.cfg", held + "/brenik.cfg", link(held, home),
         [&] {
             ASSERT_NO_FATAL_FAILURE(usersFolder(home));
             ASSERT_TRUE(otheruser::MakeLink(home, held));
         },
         [] { return true; }},
        {"a colleague's link, gone by Exit", rep2, "brenik.cfg", rep2 + "/brenik.cfg", link(rep2, real),
         [&] {
             ASSERT_NO_FATAL_FAILURE(usersFolder(real));
             ASSERT_TRUE(otheruser::MakeLink(real, rep2));
         },
         [&] {
             // The user's own folder is back at its name.
             return unlink(rep2.c_str()) == 0 && rename(real.c_str(), rep2.c_str()) == 0;
         }},
        {"a failing disc", disc, "brenik.cfg", disc + "/brenik.cfg", "it cannot be opened (Input/output error)",
         [&] { ASSERT_NO_FATAL_FAILURE(usersFolder(disc)); }, [] { return true; }, true},
        {"a colleague's folder exchanged in for the user's at start-up, the user's back by Exit", me, "brenik.cfg",
         me + "/brenik.cfg",
         InOpenFolder("leads through " + me + ", a folder owned by " + AccountName(otheruser::kUid) + ", ", team,
                      otheruser::kUid, "2775"),
         [&] {
             ASSERT_NO_FATAL_FAILURE(usersFolder(away));
             ASSERT_NO_FATAL_FAILURE(ColleaguesFolder(me, 0755, &planted));
         },
         [&] { return Exchange(me, away); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        const std::string file = c.folder + "/" + c.name;
        const std::string named = c.named.empty() ? file : c.named;
        std::string said;
        const int rc = otheruser::RunSaying(
            [&] {
                CaptureConsole console;
                if (!c.named.empty())
                    setenv("BRENIK_CFG", c.named.c_str(), 1);
                if (c.discFails)
                    IoSeamArm(kIoOpen, 1, kIoFailOnward);
                Start();
                IoSeamReset();
                // The app is gone once it ends.
                std::string text = std::string(app->XvtConfig.taskwin_title) + "\n" + StartUpSaid(console);
                xvtp_clear_questions();
                gUserConfig.SetString("Session", "Choice", "made");
                if (!c.beforeExit())
                    text += "not ready for Exit\n";
                return text + ExitSaying(task);
            },
            said, kMember, otheruser::kTeam);
        ASSERT_EQ(rc, 0);
        const std::string title = TakeFirstLine(said);
        EXPECT_EQ(said, "Error loading configuration files\nThe configuration file " + named + " could not be read: " +
                            c.why + ".\n" + title +
                            " runs without the settings it holds, and leaves it as it is: the settings of this session "
                            "are not saved at exit.\n"
                            "Error loading configuration files: " + named + ": " + c.why + "\n"
                            "The settings of this session were not saved in " + named +
                            ", because the file could not be read at start-up: " + c.why +
                            ". The file keeps what it held.\nended\n");
        EXPECT_EQ(TempDir::Files(c.folder), (std::map<std::string, std::string>{{c.name, stored}}));
        EXPECT_EQ(TempDir::Files(team), (std::map<std::string, std::string>{}));
    }
}

// Every file that the start-up reads (the user's configuration, named by BRENIK_CFG or in
// cfg/lclcfg; the global configuration, named by the user's GlobalConfig or in cfg/glblcfg; the
// user name file) and the new user's file that it makes, against each way in which another account
// could have put it there or replaced it: the file in a folder of the administrator's that every
// account may write to; in a folder of the member's own in a folder of the administrator's that the
// team may write to, or in such a folder itself (the whole installation given to the team); through
// the member's own link in such a folder; and in a folder that a colleague exchanges with his own,
// over and over, while the program starts. None of them is read or made: no setting of theirs is
// taken (the debug level 3 that each file holds, the user name), the start-up names each with the
// folder that other accounts may write to, Exit writes nothing there, and every file stays as it
// was, byte for byte. Run as an account that is not root.
TEST_F(ApplTest, NoFileOfTheStartUpIsReadOrMadeWhereAnotherAccountCanHavePutOrReplacedIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string settings = "[Console]\nl DebugLevel=3\n[Kept]\ns Before=yes\n";
    // A folder of owner's (mode) in the team's group, and a file of owner's holding text (mode).
    const auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
        return otheruser::MakeTeamFolder(path, owner, mode);
    };
    const auto file = [](const std::string& path, uid_t owner, mode_t mode, const std::string& text) {
        TempDir::Spit(path, text);
        return chown(path.c_str(), owner, otheruser::kTeam) == 0 && chmod(path.c_str(), mode) == 0;
    };
    // What a place holds for each kind of file: the member's file of settings, a global
    // configuration, and an installation's configuration folder (the user name file "bob", the
    // global configuration, the folder of the users' files) of owner's.
    enum Kind { kUsersFile, kGlobalFile, kInstallation };
    const auto fill = [&](Kind kind, const std::string& at, uid_t owner, const char* name) {
        if (kind == kUsersFile)
            return file(at + "/brenik.cfg", owner, 0600, settings);
        if (kind == kGlobalFile)
            return file(at + "/global", owner, 0644, settings);
        return file(at + "/username", owner, 0644, std::string(name) + "\n") && folder(at + "/glblcfg", owner, 0755) &&
               file(at + "/glblcfg/global", owner, 0644, settings) && folder(at + "/lclcfg", owner, 01777);
    };
    struct Way {
        const char* what;
        // Makes the place in the row's folder r where the files of kind stand, and answers its path.
        std::function<std::string(const std::string& r, Kind kind)> make;
        bool exchanged;   // a colleague exchanges r/team/me with r/team/col while the program starts
        bool throughLink = false;
    };
    const Way ways[] = {
        {"in a folder of the administrator's that every account may write to",
         [&](const std::string& r, Kind kind) {
             const std::string at = r + "/open";
             EXPECT_TRUE(folder(at, 0, 0777) && fill(kind, at, kind == kInstallation ? 0 : kMember, "bob"));
             return at;
         },
         false},
        {"in a folder of the member's in the administrator's folder that the team may write to",
         [&](const std::string& r, Kind kind) {
             const std::string at = r + "/team/me";
             EXPECT_TRUE(folder(r + "/team", 0, 02775) && folder(at, kind == kInstallation ? 0 : kMember, 0755) &&
                         fill(kind, at, kind == kInstallation ? 0 : kMember, "bob"));
             return at;
         },
         false},
        {"through the member's own link in the administrator's folder that the team may write to",
         [&](const std::string& r, Kind kind) {
             EXPECT_TRUE(folder(r + "/team", 0, 02775) && folder(r + "/mine", kMember, 0700) &&
                         fill(kind, r + "/mine", kMember, "bob") && otheruser::MakeLink(r + "/mine", r + "/team/me", kMember));
             return r + "/team/me";
         },
         false, true},
        {"in a folder of the member's that a colleague exchanges with his own while the program starts",
         [&](const std::string& r, Kind kind) {
             const std::string at = r + "/team/me";
             EXPECT_TRUE(folder(r + "/team", 0, 02775) && folder(at, kind == kInstallation ? 0 : kMember, 0755) &&
                         fill(kind, at, kind == kInstallation ? 0 : kMember, "bob") &&
                         folder(r + "/team/col", kColleague, 0755) && fill(kind, r + "/team/col", kColleague, "eve"));
             return at;
         },
         true},
    };
    // Every file and folder below r (but those that the user's own file holds, which Exit writes),
    // with its owner, mode and bytes, or where a link leads.
    const auto tree = [](const std::string& r) {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(r)) {
            struct stat st;
            if (lstat(e.path().c_str(), &st) != 0 || e.path().string().rfind(r + "/home", 0) == 0)
                continue;
            all[e.path().string()] = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " " +
                                     (S_ISLNK(st.st_mode)  ? std::filesystem::read_symlink(e.path()).string()
                                      : S_ISREG(st.st_mode) ? TempDir::Slurp(e.path())
                                                            : std::string());
        }
        return all;
    };
    int row = 0;
    for (const Kind kind : {kUsersFile, kGlobalFile, kInstallation}) {
        for (const Way& way : ways) {
            const std::string r = dir.File("r" + std::to_string(row++));
            ASSERT_TRUE(folder(r, 0, 0755));
            const std::string place = way.make(r, kind);
            // The member's own folder, and an installation of the administrator's that reads no file
            // of the kinds above but where the place tells it to.
            const std::string home = r + "/home";
            ASSERT_TRUE(folder(home, kMember, 0700));
            appDir = r + "/prog";
            ASSERT_TRUE(folder(appDir, 0, 0755));
            if (kind == kInstallation) {
                ASSERT_EQ(symlink(place.c_str(), (appDir + "/cfg").c_str()), 0);   // the administrator's own link
            } else {
                for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"})
                    ASSERT_TRUE(folder(appDir + d, 0, 0755));
            }
            if (kind == kGlobalFile) {
                ASSERT_TRUE(file(home + "/brenik.cfg", kMember, 0600, "[Config]\ns GlobalConfig=" + place + "/global\n"));
            }
            const std::string named = kind == kUsersFile ? place + "/brenik.cfg" : home + "/brenik.cfg";
            const std::map<std::string, std::string> before = tree(r);
            SCOPED_TRACE(std::string(way.what) + ", " + (kind == kUsersFile    ? "the user's file"
                                                         : kind == kGlobalFile ? "the global file"
                                                                               : "the installation's files"));
            const pid_t exchanger = !way.exchanged ? -1 : otheruser::Start([&] {
                for (;;)
                    renameat2(AT_FDCWD, (r + "/team/me").c_str(), AT_FDCWD, (r + "/team/col").c_str(), RENAME_EXCHANGE);
                return 0;
            });
            std::string said;
            const int rc = otheruser::RunSaying(
                [&] {
                    CaptureConsole console;
                    if (kind == kInstallation) {
                        unsetenv("USER");   // the user name file is read, or the user is asked
                        actions.push_back([&](WINDOW dlg) {
                            responder.PushText("dave");
                            xvtp_click(xvt_win_get_ctl(dlg, 3));
                        });
                    } else {
                        setenv("BRENIK_CFG", named.c_str(), 1);
                    }
                    Start();
                    const char* user = app->GetUserName();
                    std::string text = std::string(user != nullptr ? user : "no user") + ", debug level " +
                                       std::to_string(::GetDebugLevel()) + "\n" + StartUpSaid(console);
                    xvtp_clear_questions();
                    return text + ExitSaying(task);
                },
                said, kMember, otheruser::kTeam);
            if (exchanger > 0) {
                kill(exchanger, SIGKILL);
                otheruser::Wait(exchanger);
                struct stat st;
                if (lstat((r + "/team/me").c_str(), &st) == 0 && st.st_uid == kColleague) {
                    ASSERT_EQ(renameat2(AT_FDCWD, (r + "/team/me").c_str(), AT_FDCWD, (r + "/team/col").c_str(),
                                        RENAME_EXCHANGE), 0);
                }
            }
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(said.find(", debug level 3"), std::string::npos) << said;
            EXPECT_EQ(said.find("bob,"), std::string::npos) << said;
            EXPECT_EQ(said.find("eve,"), std::string::npos) << said;
            // Each file is named where it was not read, with the folder that other accounts may write
            // to; an installation's configuration folder that is reached through the member's link in
            // the team's folder is not found at all.
            std::vector<std::string> files;
            if (kind == kUsersFile)
                files = {place + "/brenik.cfg"};
            else if (kind == kGlobalFile)
                files = {place + "/global"};
            else if (!way.throughLink)
                files = {appDir + "/cfg/username", appDir + "/cfg/glblcfg/global"};
            else
                EXPECT_NE(said.find("\nCannot find configuration directory\n"), std::string::npos) << said;
            for (const std::string& f : files) {
                bool named = false;
                std::istringstream lines(said);
                for (std::string line; std::getline(lines, line);)
                    named = named || (line.find(f) != std::string::npos &&
                                      line.find("that other accounts may write to") != std::string::npos);
                EXPECT_TRUE(named) << f << " is not named so:\n" << said;
            }
            EXPECT_TRUE(said.size() >= 6 && said.substr(said.size() - 6) == "ended\n") << said;
            EXPECT_EQ(TempDir::Changed(before, tree(r)), "") << said;
        }
    }
}

// The user's configuration file (BRENIK_CFG) lives in a folder of the user's own (0700) in the
// user's home. The save at Exit writes the file only over what the start-up found, where it found
// it: a file whose folder was missing at start-up (renamed away, as a share mounted late) was not
// read, and is never written, whether its folder is back by Exit with the file or empty, the
// start-up and Exit saying why; a file that was not there at start-up is made only where nothing
// stands by Exit, and one that stands there then is kept byte for byte, the box saying why, also
// when the save only records SaveOnExit 0. A colleague's own folder (0777) put at the folder's name
// by Exit is refused and named with whose it is, nothing written into it, and so is a folder other
// than the one that the start-up read from. Refused, "Don't Exit" keeps the program running: with
// the user's folder back, Exit saves. Run as an account that is not root.
TEST_F(ApplTest, AConfigurationIsWrittenOnlyOverWhatTheStartUpFoundWhereItFoundIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    constexpr uid_t kMember = 4244;
    ASSERT_NO_FATAL_FAILURE(GiveConfigFolders(dir.Path(), appDir, kMember));
    const std::string& stored = kStoredSettings;
    const std::string home = dir.File("home"), me = home + "/me", away = home + "/away", col = home + "/col";
    const std::string cfg = me + "/brenik.cfg";
    ASSERT_TRUE(otheruser::MakeTeamFolder(home, kMember, 0755));
    // A folder of the user's, holding the stored file when given.
    const auto usersFolder = [&](const std::string& folder, bool withFile) {
        UsersFolder(folder, kMember, withFile ? &stored : nullptr);
    };
    const auto back = [&] { return rename(away.c_str(), me.c_str()) == 0; };
    const auto madeBy = [&] {   // by another program of the user's
        TempDir::Spit(cfg, stored);
        return true;
    };
    const std::string missing = "the file could not be read at start-up: " + me + " is missing";
    const std::string notRead = "The settings of this session were not saved in " + cfg + ", because " + missing +
                                ". The file keeps what it held.";
    const std::string startNotRead = "Error loading configuration files\nThe configuration file " + cfg +
                                     " could not be read: " + me + " is missing.\nTITLE runs without the settings it "
                                     "holds, and leaves it as it is: the settings of this session are not saved at exit.";
    const std::string kept = "The settings of this session were not saved in " + cfg +
                             ", because the file was not there at start-up, and one that this session did not read "
                             "stands at its name now. The file keeps what it held.";
    const std::string notSaved = "Error saving configuration file " + cfg + "\nThe settings of this session could not be saved: ";
    const std::string didNotExit = ".\nTITLE did not exit. Exit again once they can be saved, or exit anyway without them: "
                                   "the file keeps the settings it held before.";
    const std::string colleagues =
        notSaved + InOpenFolder("is ", me, otheruser::kUid, "0777", "nothing was written", "put anything at its name there") +
        didNotExit;
    const std::string colleaguesRead =
        notSaved + InOpenFolder("is ", me, otheruser::kUid, "0777", "it was not read", "put anything at its name there") +
        didNotExit;
    const std::string elsewhere = notSaved + "it is in " + me +
                                  ", which is not the folder that stood at that name when it was looked for: another "
                                  "folder was put in its place, so nothing was written" + didNotExit;
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        bool saveOnExit;
        std::function<void()> prepare;     // as root, before the run
        std::function<bool()> beforeExit;  // by the user, before Exit; false when it could not
        std::vector<std::string> told;     // at start-up and Exit (TITLE: the program's name)
        std::function<bool()> beforeExitAgain;   // after "Don't Exit", when given
        std::function<void()> check;             // the files after the run
    } cases[] = {
        {"the folder missing at start-up and back by Exit", true, [&] { usersFolder(away, true); }, back,
         {"at start-up: " + startNotRead, notRead}, nullptr,
         [&] { EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", stored}})); }},
        {"the same, the session's SaveOnExit 0", false, [&] { usersFolder(away, true); }, back,
         {"at start-up: " + startNotRead, notRead}, nullptr,
         [&] { EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", stored}})); }},
        {"the folder missing at start-up and back empty by Exit", true, [&] { usersFolder(away, false); }, back,
         {"at start-up: " + startNotRead, notRead}, nullptr, [&] { EXPECT_EQ(TempDir::Files(me), Files{}); }},
        {"the file not there at start-up, and there by Exit", true, [&] { usersFolder(me, false); }, madeBy, {kept}, nullptr,
         [&] { EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", stored}})); }},
        {"the same, the session's SaveOnExit 0", false, [&] { usersFolder(me, false); }, madeBy, {kept}, nullptr,
         [&] { EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", stored}})); }},
        {"the file not there at start-up, nor by Exit", true, [&] { usersFolder(me, false); }, [] { return true; }, {},
         nullptr,
         [&] {
             EXPECT_THAT(TempDir::Slurp(cfg), HasSubstr("s Choice=made\n"));
             EXPECT_EQ(ModeOf(cfg), 0600u);
         }},
        {"the same, the session's SaveOnExit 0", false, [&] { usersFolder(me, false); }, [] { return true; }, {}, nullptr,
         [&] { EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", "[Config]\nl SaveOnExit=0\n\n"}})); }},
        {"the colleague's folder exchanged in at Exit", true,
         [&] {
             usersFolder(me, true);
             ColleaguesFolder(col, 0777, nullptr);
         },
         [&] { return Exchange(me, col); }, {colleagues}, [&] { return Exchange(me, col); },
         [&] {
             EXPECT_THAT(TempDir::Slurp(cfg), HasSubstr("s Choice=made\n"));
             EXPECT_THAT(TempDir::Slurp(cfg), HasSubstr("s Password=kept\n"));
             EXPECT_EQ(TempDir::Files(col), Files{});
         }},
        {"the same, the session's SaveOnExit 0 (the file read again first)", false,
         [&] {
             usersFolder(me, true);
             ColleaguesFolder(col, 0777, nullptr);
         },
         [&] { return Exchange(me, col); }, {colleaguesRead}, [&] { return Exchange(me, col); },
         [&] {
             EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", "[Config]\nl SaveOnExit=0\n\n[DataSources]\nS Names=1\n"
                                                                 "Mine\n\n[Kept]\ns Before=yes\n\n[Security]\n"
                                                                 "s Password=kept\n\n"}}));
             EXPECT_EQ(TempDir::Files(col), Files{});
         }},
        {"another folder of the user's exchanged in at Exit", true,
         [&] {
             usersFolder(me, true);
             usersFolder(away, false);
         },
         [&] { return Exchange(me, away); }, {elsewhere}, nullptr,
         [&] {
             EXPECT_EQ(TempDir::Files(me), Files{});
             EXPECT_EQ(TempDir::Files(away), (Files{{"brenik.cfg", stored}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.saveOnExit ? "" : ", SaveOnExit 0"));
        ASSERT_EQ(std::system(("rm -rf '" + me + "' '" + away + "' '" + col + "'").c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        std::string said;
        const int rc = otheruser::RunSaying(
            [&] {
                setenv("BRENIK_CFG", cfg.c_str(), 1);
                Start();
                std::string text = std::string(app->XvtConfig.taskwin_title) + "\n";   // the app is gone once it ends
                for (const std::string& q : QuestionTexts())
                    text += "at start-up: " + q + "\n";
                xvtp_clear_questions();
                gUserConfig.SetString("Session", "Choice", "made");
                if (!c.saveOnExit)
                    gUserConfig.SetLong("Config", "SaveOnExit", 0);
                if (!c.beforeExit())
                    text += "not ready for Exit\n";
                if (!c.beforeExitAgain)
                    return text + ExitSaying(task);
                responder.PushButton(RESP_DEFAULT);   // Don't Exit
                text += ExitSaying(task);
                xvtp_clear_questions();
                if (!c.beforeExitAgain())
                    text += "not ready for Exit\n";
                return text + ExitSaying(task);
            },
            said, kMember, otheruser::kTeam);
        ASSERT_EQ(rc, 0);
        const std::string title = TakeFirstLine(said);
        std::string told;
        for (std::string t : c.told) {
            for (size_t at; (at = t.find("TITLE")) != std::string::npos;)
                t.replace(at, 5, title);
            told += t + "\n";
        }
        EXPECT_EQ(said, told + (c.beforeExitAgain ? "running\n" : "") + "ended\n");
        c.check();
    }
}

// A start-up that found no configuration folder (the program alone in a folder that this account
// may not write to, as an administrator installs it) reads no file of the user's: Exit writes
// nothing over the one that BRENIK_CFG names, whose [Config] section and data sources stay as they
// were, byte for byte, and says why.
TEST_F(ApplTest, AStartUpThatFoundNoConfigurationFolderWritesNoFileOfTheUsers)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string home = dir.File("home"), mine = home + "/brenik.cfg";
    ASSERT_TRUE(otheruser::MakeTeamFolder(home, otheruser::kUid, 0700));
    const std::string stored = "[Config]\nl SaveOnExit=1\ns GlobalConfig=/srv/brenik/global\n\n[Sample Projects]\n"
                               "s DatabaseDir=/srv/brenik/db/sampledb\n\n";
    TempDir::Spit(mine, stored);
    ASSERT_EQ(chown(mine.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
                  [&] {
                      setenv("BRENIK_CFG", mine.c_str(), 1);
                      Start();
                      std::string text;
                      for (const std::string& q : QuestionTexts())
                          text += "at start-up: " + q + "\n";
                      xvtp_clear_questions();
                      gUserConfig.SetString("Session", "Choice", "made");
                      return text + ExitSaying(task);
                  },
                  said, otheruser::kUid, otheruser::kTeam),
              0);
    EXPECT_EQ(said, "at start-up: Cannot find configuration directory\nThe settings of this session were not saved in " +
                        mine + ", because the start-up did not read it (Cannot find configuration directory). The file "
                        "keeps what it held.\nended\n");
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{{"brenik.cfg", stored}}));
}

TEST_F(ApplTest, AFailingStepStopsTheChainButNotTheStartUp)
{
    appDir = dir.File("missing/prog");   // neither exists nor can be made
    Start();
    EXPECT_TRUE(Asked("Cannot find configuration directory"));
    EXPECT_EQ(app->GetUserName(), nullptr);     // the user name was not looked for
    EXPECT_EQ(xvtp_questions().size(), 1u);
    EXPECT_TRUE(Running());
}

TEST_F(ApplTest, WithoutUseConfigNothingIsLookedUpOrSaved)
{
    setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
    Start(false);
    EXPECT_EQ(app->GetUserName(), nullptr);
    EXPECT_FALSE(IsDir(appDir + "/cfg"));
    Stop();
    EXPECT_EQ(access(dir.File("user.cfg").c_str(), F_OK), -1);
}

TEST_F(ApplTest, UserNamesAreValidatedFromEnvironmentFileOrDialog)
{
    struct Case {
        const char* user;       // nullptr: unset
        const char* file;       // contents of cfg/username, nullptr: none
        const char* expected;
    } cases[] = {
        {"John.Smith", nullptr, "john_smi"},
        {"", "alice\n", "guest"},          // set but empty: no further look-up
        {nullptr, "   \n", "___"},
        {nullptr, "Bob-2\n", "bob_2"},
        {nullptr, nullptr, "guest"},       // the dialog is cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir root;
        appDir = root.Path();
        mkdir((appDir + "/cfg").c_str(), 0755);
        mkdir((appDir + "/cfg/lclcfg").c_str(), 0755);
        if (c.user != nullptr)
            setenv("USER", c.user, 1);
        else
            unsetenv("USER");
        if (c.file != nullptr)
            TempDir::Spit(appDir + "/cfg/username", c.file);
        Start();
        EXPECT_STREQ(app->GetUserName(), c.expected);
        Stop();
    }
}

TEST_F(ApplTest, NewUserInTheUserNameDialogBecomesAKnownUser)
{
    unsetenv("USER");
    mkdir((appDir + "/cfg").c_str(), 0755);
    mkdir((appDir + "/cfg/lclcfg").c_str(), 0755);
    TempDir::Spit(appDir + "/cfg/lclcfg/carol", "");
    std::vector<std::string> listed;
    actions.push_back([&](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        char buf[32];
        for (int i = 0; i < xvt_list_count_all(list); ++i)
            listed.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
        responder.PushCancel();            // the first prompt is cancelled: the dialog stays
        xvtp_click(xvt_win_get_ctl(dlg, 3));
    });
    actions.push_back([&](WINDOW dlg) {
        responder.PushText("Dave X");
        xvtp_click(xvt_win_get_ctl(dlg, 3));
    });
    Start();
    EXPECT_EQ(listed, std::vector<std::string>{"carol"});
    EXPECT_STREQ(app->GetUserName(), "dave_x");
    EXPECT_EQ(ModeOf(appDir + "/cfg/lclcfg/dave_x"), 0600u);
    std::vector<std::string> asked = QuestionTexts();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Enter user name (8 characters max)"), 2);
}

TEST_F(ApplTest, SaveOnExitOffRecordsOnlyThatInTheStoredFile)
{
    const std::string file = dir.File("user.cfg");
    setenv("BRENIK_CFG", file.c_str(), 1);
    TempDir::Spit(file, "[Console]\nl DebugLevel=2\n");
    Start();
    app->SetCnslAtStartup(1);
    app->SetSaveOnExit(0);
    Stop();
    std::string text = TempDir::Slurp(file);
    EXPECT_THAT(text, HasSubstr("l SaveOnExit=0"));
    EXPECT_THAT(text, HasSubstr("l DebugLevel=2"));
    EXPECT_THAT(text, Not(HasSubstr("CnslAtStartup")));

    // A file that already says 0 is left as it is.
    TempDir::Spit(file, "[Config]\nl SaveOnExit=0\n// kept\n");
    Start();
    app->SetDebugLevel(1);
    Stop();
    EXPECT_EQ(TempDir::Slurp(file), "[Config]\nl SaveOnExit=0\n// kept\n");
}

// Only a file that loads becomes the global configuration and the stored choice: one that is
// missing or holds no configuration leaves both as they were.
TEST_F(ApplTest, SetGlobalConfigRefusesAFileThatDoesNotLoadAndKeepsTheChoice)
{
    Start();
    TempDir::Spit(dir.File("g1"), "[Console]\nl DebugLevel=2\n");
    EXPECT_EQ(app->SetGlobalConfig(dir.File("g1").c_str()), 1);
    EXPECT_EQ(app->GetDebugLevel(), 2);

    TempDir::Spit(dir.File("noise"), TempDir::RandomBytes(4096));
    for (const std::string& refused : {dir.File("nothing"), dir.File("noise")}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(app->SetGlobalConfig(refused.c_str()), 0);
        EXPECT_FALSE(ErrorPending());
        EXPECT_EQ(app->GetDebugLevel(), 2);   // still the old global configuration
        const char* stored = nullptr;
        ASSERT_TRUE(gUserConfig.GetString("Config", "GlobalConfig", stored));
        EXPECT_EQ(std::string(stored), dir.File("g1"));
    }
}

// A stored choice that no longer loads is named at start-up, and the program's own global
// configuration (the data sources' b-tree lists) is read in its place; the choice stays stored.
TEST_F(ApplTest, AStoredGlobalConfigurationThatDoesNotLoadIsNamedAndTheProgramsOwnIsRead)
{
    for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"})
        mkdir((appDir + d).c_str(), 0755);
    TempDir::Spit(appDir + "/cfg/glblcfg/global", "[Console]\nl DebugLevel=2\n[BTreeLists]\nS Generic=1\nPrj\n");
    const std::string noise = dir.File("noise");
    TempDir::Spit(noise, TempDir::RandomBytes(4096));
    const std::string good = dir.File("good");
    TempDir::Spit(good, "[Console]\nl DebugLevel=1\n[BTreeLists]\nS Mine=1\nPrj\n");
    // Each start begins as a new run of the program does.
    auto startWith = [&](const std::string& chosen) {
        TempDir::Spit(appDir + "/cfg/lclcfg/tester", "[Config]\ns GlobalConfig=" + chosen + "\n");
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        xvtp_clear_questions();
        Start();
    };
    for (const std::string& chosen : {noise, dir.File("gone")}) {
        SCOPED_TRACE(chosen);
        startWith(chosen);
        EXPECT_TRUE(Asked("Error loading configuration file " + chosen)) << ::testing::PrintToString(QuestionTexts());
        EXPECT_EQ(app->GetGlobalConfigNotLoaded(), chosen);
        DVStringArray* trees = nullptr;
        EXPECT_TRUE(gGlobalConfig.GetStringList("BTreeLists", "Generic", trees));
        EXPECT_EQ(::GetDebugLevel(), 2);
        char* path = app->GetGlobalConfigPath();
        EXPECT_EQ(std::string(path != nullptr ? path : ""), chosen);
        free(path);
        Stop();
    }

    // A choice that loads is read alone, without a word.
    startWith(good);
    EXPECT_TRUE(xvtp_questions().empty()) << ::testing::PrintToString(QuestionTexts());
    EXPECT_TRUE(app->GetGlobalConfigNotLoaded().empty());
    DVStringArray* trees = nullptr;
    EXPECT_TRUE(gGlobalConfig.GetStringList("BTreeLists", "Mine", trees));
    EXPECT_FALSE(gGlobalConfig.GetStringList("BTreeLists", "Generic", trees));
    Stop();
}

TEST_F(ApplTest, SettersWriteTheUsersConfigurationAndApplyAtOnce)
{
    Start();
    EXPECT_EQ(app->SetEvntPntrEnabled(1), 1);
    EXPECT_EQ(DVEvntPntrSettings.disabled, 0);
    EXPECT_EQ(app->SetEnabledEvents(1 << E_COMMAND), 1);
    EXPECT_EQ(DVEvntPntrSettings.mask, 1 << E_COMMAND);
    EXPECT_EQ(app->SetDebugLevel(2), 1);
    EXPECT_EQ(::GetDebugLevel(), 2);
    EXPECT_EQ(gUserConfig.GetLongDef("EvntPntr", "Enabled", 0), 1);
    // A key of another type cannot be written: reported, cleared, nothing applied.
    gUserConfig.SetString("EvntPntr", "ExitMsgEnabled", "yes");
    EXPECT_EQ(app->SetExitMsgEnabled(1), 0);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(DVEvntPntrSettings.exitMsgDisabled, 1);
    DVEvntPntrSettings = {1, 1, -65793};
    ::SetDebugLevel(1);
}

TEST_F(ApplTest, ExitWithARefusingDocumentKeepsTheApplicationRunning)
{
    Start(false);
    auto* first = new NoteDoc;
    auto* second = new NoteDoc;
    ASSERT_EQ(first->OpenWindow(), 0);
    ASSERT_EQ(second->OpenWindow(), 0);
    first->Edit("a");
    second->Edit("b");
    responder.PushButton(RESP_3);   // the first: Discard
    responder.PushButton(RESP_2);   // the second: Cancel
    ASSERT_TRUE(xvtp_choose(task, kExitItemTag));
    xvtp_run_pending();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Notes(), std::vector<NoteDoc*>{second});

    // The toolkit's quit query is allowed only when every document agrees.
    responder.PushButton(RESP_2);
    EXPECT_FALSE(xvtp_request_quit());
    responder.PushButton(RESP_3);
    EXPECT_TRUE(xvtp_request_quit());
    EXPECT_FALSE(Running());
}

// A category's store whose save answers as told, and a note of the category. A save that fails
// tells it as a group's save does, after a box of another kind when one is given.
class CategoryStore : public DVRefCntData, public DVGroupStore {
public:
    explicit CategoryStore(std::string name) : name_(std::move(name)) {}
    int saveResult = 0;
    int saves = 0;
    std::string alsoTold;   // a box that the save shows besides
    bool deleted = false;   // another user deleted the category: the save agrees, having said so
    const char* GetName() override { return name_.c_str(); }
    int SaveGroup(bool) override
    {
        ++saves;
        if (!alsoTold.empty())
            xvt_dm_post_error("%s", alsoTold.c_str());
        if (saveResult != 0 && !deleted)
            TellSaveFailed("Error saving document group." + NotSavedLine(SavedWhat()));
        return saveResult;
    }
    void RevertGroup() override {}
    bool GroupDeleted() const override { return deleted; }
    std::string SavedWhat() override { return "Category \"" + name_ + "\""; }

private:
    std::string name_;
};

class CategoryNote : public NoteDoc {
public:
    RefCntObj store;
    RefCntObj GetLclDB() override { return store; }
};

class ExitTest : public ApplTest {
protected:
    // An open note of a new category of that name, edited, whose store saves with saveResult.
    CategoryNote* OpenCategory(const char* name, int saveResult)
    {
        auto* store = new CategoryStore(name);
        stores.push_back(store);
        held.emplace_back(store);
        store->saveResult = saveResult;
        auto* note = new CategoryNote;
        note->store = store;
        EXPECT_EQ(note->OpenWindow(), 0);
        note->Edit(name);
        return note;
    }
    // Every store saves at the end of the run.
    void Stop()
    {
        for (CategoryStore* store : stores)
            store->saveResult = 0;
        ApplTest::Stop();
        stores.clear();
        held.clear();
    }

    std::vector<CategoryStore*> stores;
    std::vector<RefCntObj> held;   // each store outlives its note, for its count of saves
};

// Exit with two categories whose changes cannot be saved, and a third that saves: the saves' boxes
// are not shown, and one question, asked once every save was tried, names both categories with
// why and what else their saves told, and the windows that keep their changes, so that the answer
// is given knowing all of them. Don't Exit (the default) leaves every window open, the category
// that saved too; Exit Anyway ends the run with no second question. A File Save that fails then
// tells its box as ever.
TEST_F(ExitTest, ExitWithTwoCategoriesThatCannotBeSavedAsksOnceNamingBoth)
{
    for (ASK_RESPONSE answer : {RESP_DEFAULT, RESP_2}) {
        SCOPED_TRACE(answer);
        Start(false);
        std::vector<CategoryNote*> notes{OpenCategory("Accounts", 1), OpenCategory("Saved", 0),
                                         OpenCategory("Ledgers", 1)};
        stores[0]->alsoTold = "Cannot reserve document";
        const std::string title = app->XvtConfig.taskwin_title;
        const std::string first = notes[0]->GetDocWindow()->GetTitle();
        const std::string third = notes[2]->GetDocWindow()->GetTitle();
        xvtp_clear_questions();
        responder.PushButton(answer);
        ASSERT_TRUE(xvtp_choose(task, kExitItemTag));
        xvtp_run_pending();
        EXPECT_EQ(QuestionTexts(),
                  std::vector<std::string>{title + " did not exit, because changes could not be saved.\n"
                                                   "Category \"Accounts\" could not be saved.\n"
                                                   "Cannot reserve document\n"
                                                   "Category \"Ledgers\" could not be saved.\n" +
                                           title + " is still running, and the changes are kept in the windows still "
                                                   "open: \"" + first + "\", \"" + third + "\". Exit again once they "
                                                   "can be saved, or exit anyway without them: the windows close and "
                                                   "their changes are lost."});
        EXPECT_EQ(Running(), answer == RESP_DEFAULT);
        for (CategoryStore* store : stores)
            EXPECT_EQ(store->saves, 1) << store->GetName();
        if (answer == RESP_DEFAULT) {
            EXPECT_EQ(Notes(), (std::vector<NoteDoc*>{notes.begin(), notes.end()}));
            xvtp_clear_questions();
            ASSERT_TRUE(xvtp_choose(notes[2]->GetDocWindow()->GetWindow(), kSaveItemTag));
            xvtp_run_pending();
            EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Error saving document group.\n"
                                                                "Category \"Ledgers\" could not be saved."});
        }
        Stop();
    }
}

// What the end of the run asks and tells besides a failed save is as it was: a close that agreed
// tells its box at once, and a document that the user keeps open (Cancel) keeps the run going,
// telling in one box the category that could not be saved and where its changes are.
TEST_F(ExitTest, ExitCalledOffAfterAFailedSaveTellsWhatWasNotSaved)
{
    Start(false);
    CategoryNote* failed = OpenCategory("Accounts", 1);
    OpenCategory("Gone", 1);
    stores[1]->deleted = true;
    stores[1]->alsoTold = "Category \"Gone\" was deleted by another user.";
    auto* note = new NoteDoc;
    ASSERT_EQ(note->OpenWindow(), 0);
    note->Edit("x");
    const std::string title = app->XvtConfig.taskwin_title;
    const std::string kept = failed->GetDocWindow()->GetTitle();
    const std::string noteName = note->GetDocWindow()->GetName();
    xvtp_clear_questions();
    responder.PushButton(RESP_2);   // the note: Cancel
    ASSERT_TRUE(xvtp_choose(task, kExitItemTag));
    xvtp_run_pending();
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{
                                   "Category \"Gone\" was deleted by another user.",
                                   "Save changes to \"" + noteName + "\" before closing?",
                                   "Category \"Accounts\" could not be saved.\n" + title +
                                       " is still running, and the changes are kept in the windows still open: \"" +
                                       kept + "\"."}));
    EXPECT_TRUE(Running());
    EXPECT_EQ(Notes(), (std::vector<NoteDoc*>{failed, note})) << "the category deleted closes";
    responder.PushButton(RESP_3);   // the note: Discard
    Stop();
}

TEST_F(ApplTest, InterruptOnlyRaisesAFlagThatTheNextTimerTickActsOn)
{
    Start(false);
    auto* doc = new NoteDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    doc->Edit("x");
    responder.PushButton(RESP_2);   // Cancel: the document refuses
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_TRUE(DVApp::BreakPending());
    EXPECT_TRUE(xvtp_questions().empty());   // nothing ran inside the signal handler
    xvtp_clock_advance(100);
    EXPECT_FALSE(DVApp::BreakPending());
    EXPECT_TRUE(Running());
    EXPECT_EQ(Notes().size(), 1u);

    responder.PushButton(RESP_3);   // Discard
    ASSERT_EQ(raise(SIGINT), 0);
    xvtp_clock_advance(100);
    EXPECT_FALSE(Running());
}

TEST_F(ApplTest, TheTaskWindowTimerTicksEveryIntervalAndNotAtZero)
{
    Start(false);
    xvtp_clock_advance(300);
    EXPECT_EQ(app->ticks, 3);
    Stop();

    app = new FixtureApp;
    app->TimerInterval = 0;
    task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
    ASSERT_NE(task, NULL_WIN);
    xvtp_clock_advance(1000);
    EXPECT_EQ(app->ticks, 0);
}

}  // namespace
