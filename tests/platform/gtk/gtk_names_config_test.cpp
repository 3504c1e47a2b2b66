// The real program on an X display with the sample data source beside it, where a user meets what
// does not fit: a name longer than its field typed into the questions that name something, a
// global configuration chosen from a file that holds no configuration, and a configuration file of
// the user's that this account cannot read, or that the start-up did not find where the save would
// write it, or that it would reach only through a folder that another account may have put there.
// Screenshots: names-*.png, global-config-*.png, config-unreadable-*.png, config-late-*.png,
// config-colleague-*.png and config-open-*.png.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/error.h"
#include "gtk_probe.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kMgr = Program::kManager;

// Whether the question that says text is open with the keyboard.
bool QuestionSays(const State& q, const std::string& text)
{
    return Program::QuestionTakesKeys(q) && q.questionText == text;
}

// Replaces the open question's answer with text, typed a character at a time, and confirms it
// once the field shows it whole.
void TypeAnswer(Program& p, const std::string& text) { ASSERT_TRUE(p.TypeAnswer(text)); }

// Exit chosen in window after a start-up that could not read the user's configuration: the console
// that came up with the start-up's line asks to save its text first (saved as saveAs), and then the
// configuration's box comes (a screenshot at shot). Every question is answered with its default
// button; answers the boxes that say that the session's settings were not saved.
std::vector<std::string> ExitNotSavingTheSettings(Program& p, const std::string& window, const std::string& saveAs,
                                                  const std::string& shot)
{
    std::vector<std::string> told;
    if (!p.Choose(window, 32000, 32009)) {
        ADD_FAILURE() << "Exit was not chosen";
        return told;
    }
    EXPECT_TRUE(p.EndAnswering([&] {
        if (p.s.questionText.find("Save as") != std::string::npos) {
            p.PasteInto(saveAs, [](const State& q) { return q.questionField; });
        } else if (p.s.questionShows.rfind("The settings", 0) == 0) {
            told.push_back(p.s.questionShows);
            EXPECT_TRUE(Shot(shot));
        }
        Xdo({"key", "Return"});
    }));
    return told;
}

// What stands at a and at b exchanged, as one rename.
bool Exchange(const std::string& a, const std::string& b)
{
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Whether the task window shows its menu bar: the program runs, past its start-up.
bool PastItsStartUp(const State& q) { return Program::Has(q, kTask, 32000) && Program::Item(q, kTask, 32000).shown; }

using GtkNames = DrivenTest;

TEST_F(GtkNames, ANameLongerThanItsFieldIsRefusedAndAskedAgainInEveryNamingQuestion)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));

    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    const std::string tooLong(300, 'n');
    // The category tree has the focus: Rename renames the category.
    const struct {
        int tag;
        int sub;
        const char* prompt;
        const char* nameFor;
    } questions[] = {
        {20306, 20303, "Name:", "a category name"},
        {20304, 20303, "Name:", "a class diagram name"},
        {20305, 20303, "Name:", "an object diagram name"},
        {20154, 0, "New name:", "a category name"},
    };
    bool first = true;
    for (const auto& q : questions) {
        SCOPED_TRACE(q.tag);
        const std::string refusal =
            "The name is too long: it has 300 bytes, and " + std::string(q.nameFor) + " holds at most 255.";
        ASSERT_TRUE(p.Choose(kMgr, 20147, q.tag, q.sub));
        ASSERT_TRUE(p.WaitFor(q.prompt, [&](const State& s) { return QuestionSays(s, q.prompt); }));
        ASSERT_NO_FATAL_FAILURE(TypeAnswer(p, tooLong));
        ASSERT_TRUE(p.WaitFor("the refusal", [&](const State& s) { return QuestionSays(s, refusal); }));
        if (first) {
            EXPECT_TRUE(Shot(dir + "/names-refused.png"));
        }
        ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
        // Asked again; Cancel then makes and renames nothing.
        ASSERT_TRUE(p.WaitFor("the question again", [&](const State& s) { return QuestionSays(s, q.prompt); }));
        if (first) {
            EXPECT_TRUE(Shot(dir + "/names-asked-again.png"));
        }
        first = false;
        ASSERT_TRUE(p.QuestionKeys({"key", "Escape"}));
        ASSERT_TRUE(p.WaitFor("the question to go", [](const State& s) { return !s.question && s.modal == 0; }));
    }
    EXPECT_TRUE(p.Exit(kMgr));
}

using GtkGlobalConfiguration = DrivenTest;

TEST_F(GtkGlobalConfiguration, AFileThatDoesNotLoadIsRefusedAndAStoredOneIsNamedAtTheNextStart)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    // User anna has the console at start-up.
    ASSERT_EQ(mkdir((prog + "/cfg/lclcfg").c_str(), 0755), 0);
    const std::string mine = prog + "/cfg/lclcfg/anna";
    TempDir::Spit(mine, "[Console]\nl CnslAtStartup=1\n");
    const std::string noise = root.Path() + "/noise.cfg";
    TempDir::Spit(noise, TempDir::RandomBytes(4096));
    const std::string refusal = "Error loading configuration file " + noise;

    {
        // Options > Global Configuration... in the console, with the file of noise.
        Program p(prog, probe);
        ASSERT_TRUE(p.MenuEnabled("Console", 20129));
        // The project list the start-up shows may lie over the console: the console comes first.
        ASSERT_TRUE(p.ToFront("Console", "the console in front"));
        ASSERT_TRUE(p.Choose("Console", 20129, 20140));
        ASSERT_TRUE(p.QuestionKeys({"type", "--delay", "20", noise}));
        ASSERT_TRUE(p.WaitFor("the file's name typed", [&](const State& s) { return s.questionField == noise; }));
        ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
        ASSERT_TRUE(p.WaitFor("the refusal", [&](const State& s) { return QuestionSays(s, refusal); }));
        EXPECT_TRUE(Shot(dir + "/global-config-refused.png"));
        ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
        ASSERT_TRUE(p.WaitFor("the box to go", [](const State& s) { return !s.question && s.modal == 0; }));
        // Exit saves anna's configuration; the console's text, changed by the reports, is saved
        // as asked.
        ASSERT_TRUE(p.ExitSavingTheConsole("Console", "console.txt")) << "the program did not end";
    }
    DVConfig stored;
    ASSERT_EQ(stored.Load(mine.c_str()), 0);
    const char* chosen = nullptr;
    EXPECT_FALSE(stored.GetString("Config", "GlobalConfig", chosen)) << "the refused file was stored: " << chosen;

    // Stored while it still loaded, the file has since become noise: the next start names it and
    // goes on with the program's own global configuration, so the sample data source opens. The
    // console, not opened at start-up any more, comes up with the line that says why.
    ASSERT_EQ(stored.SetString("Config", "GlobalConfig", noise.c_str()), 0);
    ASSERT_EQ(stored.SetLong("Console", "CnslAtStartup", 0), 0);
    ASSERT_EQ(stored.Save(mine.c_str()), 0);
    {
        Program p(prog, probe);
        ASSERT_TRUE(p.WaitFor("the box naming the file", [&](const State& s) { return QuestionSays(s, refusal); }));
        EXPECT_TRUE(Shot(dir + "/global-config-start.png"));
        ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
        EXPECT_TRUE(p.WaitFor("the console", [](const State& s) {
            return s.windows.count("Console") && s.windows.at("Console").shown;
        }));
        Xdo({"search", "--name", "^Project List", "windowactivate", "--sync"});
        ASSERT_TRUE(p.OpenProject());
        EXPECT_TRUE(Shot(dir + "/global-config-project.png"));
        EXPECT_TRUE(p.ExitSavingTheConsole(kMgr, "console-at-start.txt"));
    }
    gError.Clear();
}

using GtkUnreadableConfiguration = DrivenTest;

// The user's configuration file (BRENIK_CFG) is root's with mode 0600, as a run under sudo that
// kept the user's environment leaves it. The user's run (an account that is not root) names it in
// the start-up's box with why, and goes on; Exit says that the session's settings were not saved
// in it, and why, and the program ends with the file as it was, byte for byte.
TEST_F(GtkUnreadableConfiguration, IsNamedAtStartUpAndKeptByteForByteThroughExit)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = ShotDir();
    TempDir root;
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    const std::string prog = root.Path() + "/prog", own = root.Path() + "/home";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string cfg = own + "/.brenik", probe = own + "/probe";
    const std::string stored = "[Console]\nl CnslAtStartup=1\n[DataSources]\nS Names=1\nTeam Projects\n";
    TempDir::Spit(cfg, stored);
    ASSERT_EQ(chmod(cfg.c_str(), 0600), 0);
    const std::string user = std::to_string(otheruser::kUid) + ":" + std::to_string(otheruser::kTeam);
    ASSERT_EQ(std::system(("chown -R " + user + " '" + prog + "' && chown " + user + " '" + own + "'").c_str()), 0);

    const std::string why = "it cannot be opened (Permission denied; owned by root, permissions 0600)";
    // The user's own home: GTK keeps its list of recent files there.
    Program p(prog, probe, Program::Environment{{{"BRENIK_CFG", cfg}, {"HOME", own}}}, otheruser::Become);
    ASSERT_TRUE(p.started);
    EXPECT_EQ(Boxes(p, dir + "/config-unreadable-start", 1),
              std::vector<std::string>{"Error loading configuration files\nThe configuration file " + cfg +
                                       " could not be read: " + why +
                                       ".\nBrenik runs without the settings it holds, and leaves it as it is: the "
                                       "settings of this session are not saved at exit."});
    ASSERT_TRUE(p.OpenProject());
    // The console's text is saved in the program's directory.
    EXPECT_EQ(ExitNotSavingTheSettings(p, kMgr, "console.txt", dir + "/config-unreadable-exit.png"),
              std::vector<std::string>{"The settings of this session were not saved in " + cfg +
                                       ", because the file could not be read at start-up: " + why +
                                       ". The file keeps what it held."});
    std::set<std::string> names;
    for (const auto& [name, bytes] : TempDir::Files(own))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".brenik", "probe"})) << "nothing made beside it";
    EXPECT_EQ(TempDir::Slurp(cfg), stored);
    struct stat st;
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the file is still root's";
}

// The user's configuration file (BRENIK_CFG) lives in a folder of the user's own (0700) in a team's
// folder, where a colleague may rename folders; the user's run is an account that is not root.
// Renamed away while the program starts, the folder is back by Exit: the start-up found no file, so
// the file that stands there at Exit is kept byte for byte, and the box says why. A colleague's own
// folder (0777) exchanged in for the user's at Exit: the box names it and whose it is, nothing is
// written into it, and the user's file is kept as it was; Don't Exit keeps the program running,
// and with the user's folder back Exit saves the session's settings in the user's file.
TEST_F(GtkUnreadableConfiguration, IsWrittenOnlyWhereTheStartUpFoundItAndOverWhatItFound)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    constexpr uid_t kColleague = 4244;
    const std::string dir = ShotDir();
    TempDir root;
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    const std::string prog = root.Path() + "/prog", own = root.Path() + "/home", team = root.Path() + "/team";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string user = std::to_string(otheruser::kUid) + ":" + std::to_string(otheruser::kTeam);
    ASSERT_EQ(std::system(("chown -R " + user + " '" + prog + "' && chown " + user + " '" + own + "'").c_str()), 0);
    // The team's folder: the administrator's, that the team may write to.
    ASSERT_TRUE(otheruser::MakeTeamFolder(team, 0));
    const std::string me = team + "/me", away = team + "/away", col = team + "/col", cfg = me + "/brenik.cfg";
    const std::string probe = own + "/probe";
    const std::string stored = "[Console]\nl DebugLevel=1\n[Kept]\ns Before=yes\n";
    // The user's folder at folder, holding the stored file.
    const auto usersFolder = [&](const std::string& folder) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        TempDir::Spit(folder + "/brenik.cfg", stored);
        ASSERT_EQ(chmod((folder + "/brenik.cfg").c_str(), 0600), 0);
        ASSERT_EQ(std::system(("chown -R " + user + " '" + folder + "'").c_str()), 0);
    };
    const Program::Environment env{{{"BRENIK_CFG", cfg}, {"HOME", own}}};
    {
        ASSERT_NO_FATAL_FAILURE(usersFolder(away));
        Program p(prog, probe, env, otheruser::Become);
        ASSERT_TRUE(p.started);
        ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
        EXPECT_TRUE(Boxes(p, dir + "/config-late-start", 0).empty()) << "nothing is said of a file not there";
        ASSERT_EQ(rename(away.c_str(), me.c_str()), 0);
        ASSERT_TRUE(p.Choose(kTask, 32000, 32009));
        std::vector<std::string> told;
        EXPECT_TRUE(p.EndAnswering([&] {
            told.push_back(p.s.questionShows);
            EXPECT_TRUE(Shot(dir + "/config-late-exit.png"));
            Xdo({"key", "Return"});
        }));
        EXPECT_EQ(told, std::vector<std::string>{"The settings of this session were not saved in " + cfg +
                                                 ", because the file was not there at start-up (" + me +
                                                 " was missing), and one that this session did not read stands at "
                                                 "its name now. The file keeps what it held."});
        EXPECT_EQ(TempDir::Files(me), (std::map<std::string, std::string>{{"brenik.cfg", stored}}));
    }
    {
        ASSERT_TRUE(otheruser::MakeTeamFolder(col, kColleague, 0777));
        Program p(prog, probe, env, otheruser::Become);
        ASSERT_TRUE(p.started);
        ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
        ASSERT_TRUE(Exchange(me, col));
        ASSERT_TRUE(p.Choose(kTask, 32000, 32009));
        // Don't Exit, the default.
        EXPECT_EQ(Boxes(p, dir + "/config-colleague-exit", 1),
                  std::vector<std::string>{"Error saving configuration file " + cfg +
                                           "\nThe settings of this session could not be saved: it leads through " + me +
                                           ", a folder owned by user id " + std::to_string(kColleague) +
                                           " in a folder that other accounts may write to. Another account may have put "
                                           "it there, so it was not entered and nothing was written.\nBrenik did not "
                                           "exit. Exit again once they can be saved, or exit anyway without them: the "
                                           "file keeps the settings it held before."});
        EXPECT_EQ(TempDir::Files(me), (std::map<std::string, std::string>{})) << "nothing written in the colleague's";
        EXPECT_EQ(TempDir::Files(col), (std::map<std::string, std::string>{{"brenik.cfg", stored}}));
        ASSERT_TRUE(p.WaitFor("the program still running", PastItsStartUp));
        ASSERT_TRUE(Exchange(me, col));
        ASSERT_TRUE(p.Choose(kTask, 32000, 32009));
        EXPECT_TRUE(p.EndAnswering([&] {
            ADD_FAILURE() << "a box more: " << p.s.questionShows;
            Xdo({"key", "Return"});
        }));
        EXPECT_EQ(TempDir::Files(col), (std::map<std::string, std::string>{}));
        const std::string saved = TempDir::Slurp(cfg);
        EXPECT_NE(saved.find("s Default=Sample Projects\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("s Before=yes\n"), std::string::npos) << saved;
    }
}

// One installation as the team's README set-up has it: the program, its images and its configuration
// are the account's that built it, its data source given to the team. The user (an account that is
// not root) names a file of his own with BRENIK_CFG, in a folder of his own in the team's folder (the
// administrator's, 2775). A colleague's folder (0755, holding a file of settings that everyone may
// read) exchanged in for the user's while the program starts, and back once it is up: the start-up's
// box names it and whose it is, and Exit writes nothing, saying why; the user's file keeps every
// byte. The user's folder renamed away while the program starts, and the administrator's folder that
// the team may write to renamed to its name by Exit: Exit's box says why nothing was written there
// (Don't Exit, the default, keeps the program running), and Exit Anyway ends the run writing nothing.
// The installation's own files, read through the folders of the account that built it, are named in
// no box.
TEST_F(GtkUnreadableConfiguration, IsReadAndSavedOnlyThroughFoldersThatNoOtherAccountCanHavePutThere)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    constexpr uid_t kColleague = 4244, kBuilder = 4245;
    const std::string dir = ShotDir();
    TempDir root;
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    const std::string prog = root.Path() + "/prog", own = root.Path() + "/home", team = root.Path() + "/team";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string db = "'" + prog + "/db'";
    ASSERT_EQ(std::system(("chown -R " + std::to_string(kBuilder) + ":" + std::to_string(kBuilder) + " '" + prog +
                           "' && chgrp -R " + std::to_string(otheruser::kTeam) + " " + db + " && chmod -R g+rwX " + db +
                           " && find " + db + " -type d -exec chmod g+s {} +")
                              .c_str()),
              0);
    ASSERT_TRUE(otheruser::MakeTeamFolder(own, otheruser::kUid, 0755));
    ASSERT_TRUE(otheruser::MakeTeamFolder(team, 0));
    const std::string me = team + "/me", away = team + "/away", col = team + "/col", open = team + "/open";
    const std::string cfg = me + "/brenik.cfg", probe = own + "/probe";
    const std::string stored = "[Console]\nl DebugLevel=1\n[Kept]\ns Before=yes\n";
    const std::string planted = "[Console]\nl CnslAtStartup=1\n";
    // A folder of owner's at folder (mode), holding text as its brenik.cfg (mode 0600, or 0644 for all).
    const auto folderWith = [](const std::string& folder, uid_t owner, mode_t mode, const std::string& text,
                               mode_t fileMode) {
        ASSERT_TRUE(otheruser::MakeTeamFolder(folder, owner, mode));
        TempDir::Spit(folder + "/brenik.cfg", text);
        ASSERT_EQ(chown((folder + "/brenik.cfg").c_str(), owner, otheruser::kTeam), 0);
        ASSERT_EQ(chmod((folder + "/brenik.cfg").c_str(), fileMode), 0);
    };
    ASSERT_NO_FATAL_FAILURE(folderWith(me, otheruser::kUid, 0700, stored, 0600));
    ASSERT_NO_FATAL_FAILURE(folderWith(col, kColleague, 0755, planted, 0644));
    const Program::Environment env{{{"BRENIK_CFG", cfg}, {"HOME", own}}};
    using Files = std::map<std::string, std::string>;
    {
        ASSERT_TRUE(Exchange(me, col));
        Program p(prog, probe, env, otheruser::Become);
        ASSERT_TRUE(p.started);
        const std::string why = "it leads through " + me + ", a folder owned by user id " + std::to_string(kColleague) +
                                " in a folder that other accounts may write to. Another account may have put it there, "
                                "so it was not entered and nothing was read";
        EXPECT_EQ(Boxes(p, dir + "/config-colleague-start", 1),
                  std::vector<std::string>{"Error loading configuration files\nThe configuration file " + cfg +
                                           " could not be read: " + why +
                                           ".\nBrenik runs without the settings it holds, and leaves it as it is: "
                                           "the settings of this session are not saved at exit."});
        ASSERT_TRUE(Exchange(me, col));
        ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
        // The console's text is saved in the user's home: the program's directory is not the user's.
        EXPECT_EQ(ExitNotSavingTheSettings(p, kTask, own + "/console.txt", dir + "/config-colleague-start-exit.png"),
                  std::vector<std::string>{"The settings of this session were not saved in " + cfg +
                                           ", because the file could not be read at start-up: " + why +
                                           ". The file keeps what it held."});
        EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", stored}}));
        EXPECT_EQ(TempDir::Files(col), (Files{{"brenik.cfg", planted}}));
    }
    {
        ASSERT_TRUE(otheruser::MakeTeamFolder(open, 0));
        ASSERT_EQ(rename(me.c_str(), away.c_str()), 0);
        Program p(prog, probe, env, otheruser::Become);
        ASSERT_TRUE(p.started);
        ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
        EXPECT_TRUE(Boxes(p, dir + "/config-open-start", 0).empty()) << "nothing is said at start-up";
        ASSERT_EQ(rename(open.c_str(), me.c_str()), 0);
        ASSERT_TRUE(p.Choose(kTask, 32000, 32009));
        const std::string asked = "Error saving configuration file " + cfg +
                                  "\nThe settings of this session could not be saved: it is in " + me +
                                  ", a folder owned by root that other accounts may write to, where no folder stood "
                                  "when it was looked for. Another account may have put it there, so nothing was "
                                  "written.\nBrenik did not exit. Exit again once they can be saved, or exit anyway "
                                  "without them: the file keeps the settings it held before.";
        EXPECT_EQ(Boxes(p, dir + "/config-open-exit", 1), std::vector<std::string>{asked});
        ASSERT_TRUE(p.WaitFor("the program still running", PastItsStartUp));
        // Exit Anyway, the second button.
        ASSERT_TRUE(p.Choose(kTask, 32000, 32009));
        ASSERT_TRUE(p.WaitFor("the box that asks", Program::QuestionTakesKeys));
        EXPECT_EQ(p.s.questionShows, asked);
        ASSERT_TRUE(p.QuestionKeys({"key", "Tab"}));
        EXPECT_TRUE(p.EndAnswering([] { Xdo({"key", "Return"}); }));
        EXPECT_EQ(TempDir::Files(me), Files{}) << "nothing written in the administrator's folder";
        EXPECT_EQ(TempDir::Files(away), (Files{{"brenik.cfg", stored}}));
    }
}

}  // namespace
