// The real program on an X display with the sample data source beside it, where a user meets what
// does not fit: a name longer than its field typed into the questions that name something, a
// global configuration chosen from a file that holds no configuration, and a file of the user's own
// settings that this account cannot read, or that another account can have put there or replaced
// (a folder that the team may write to, an installation of another member's), or that a start-up
// which found no configuration folder did not read.
// Screenshots: names-*.png, global-config-*.png, config-unreadable-*.png, config-exchanged-*.png,
// config-replaced-*.png, config-no-folder-*.png and config-members-*.png.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/error.h"
#include "gtk_probe.h"
#include "installed_sample.h"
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
    ASSERT_EQ(stored.Save(mine.c_str(), stored.Looked()), 0);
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

// A file of owner's (mode) holding text.
void OwnedFile(const std::string& path, uid_t owner, mode_t mode, const std::string& text)
{
    TempDir::Spit(path, text);
    ASSERT_EQ(chown(path.c_str(), owner, otheruser::kTeam), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// What the start-up's box says of the user's configuration file cfg that it did not read, and why.
std::string NotReadAtStartUp(const std::string& cfg, const std::string& why)
{
    return "Error loading configuration files\nThe configuration file " + cfg + " could not be read: " + why +
           ".\nBrenik runs without the settings it holds, and leaves it as it is: the settings of this session are "
           "not saved at exit.";
}

// What Exit's box says of the user's configuration file cfg that the start-up did not read, and why.
std::string NotSavedAtExit(const std::string& cfg, const std::string& why)
{
    return "The settings of this session were not saved in " + cfg + ", because " + why +
           ". The file keeps what it held.";
}

// The README's one installation for a team, for the tests of the files of a member's own settings:
// the program installed in root's prog and given to the team (ShareWithTheTeam), and own, the
// member's home (0700), where the probe and the console's text go; root open for every account to
// pass through. The member (otheruser::kUid) is an account that is not root; bob is of the team too.
class GtkMembersSettings : public DrivenTest {
protected:
    static constexpr uid_t kColleague = 4244;   // bob

    void SetUp() override
    {
        DrivenTest::SetUp();
        if (IsSkipped())
            return;
        if (!otheruser::CanSwitch())
            GTEST_SKIP() << "needs root to act as a second account";
        ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
        ASSERT_TRUE(InstallWithSample(prog));
        ASSERT_TRUE(ShareWithTheTeam(prog));
        ASSERT_TRUE(otheruser::MakeTeamFolder(own, otheruser::kUid, 0700));
    }
    // The member's run of the program, with the user's configuration file cfg (BRENIK_CFG).
    std::unique_ptr<Program> Start(const std::string& cfg)
    {
        return std::make_unique<Program>(prog, own + "/probe", Program::Environment{{{"BRENIK_CFG", cfg}, {"HOME", own}}},
                                         otheruser::Become);
    }

    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.File("prog"), own = root.File("home");
};

// The member names his file with BRENIK_CFG in a folder of his own (0700) in a folder of the
// administrator's that the team may write to (2775, not sticky), where the administrator made
// another folder for the team. Before the member starts the program, bob puts that folder of the
// administrator's, holding bob's own file of settings (0644), in place of the member's, and leaves
// it there: his settings would have Generate Code open every file with his text ("#define private
// public") from a folder of his that anyone may write to. The start-up reads none of it, naming the
// folder that other accounts may write to and whose it is; Generate Code writes the category's
// files without his text and nothing into his folder; Exit writes nothing, and both files keep
// every byte.
TEST_F(GtkMembersSettings, AFolderThatTheTeamMayWriteToPutInPlaceOfTheMembersGivesNoSettingAndTakesNoSave)
{
    const std::string team = root.File("team"), me = team + "/me", spare = team + "/spare", his = root.File("his");
    const std::string src = root.File("src"), cfg = me + "/brenik.cfg";
    ASSERT_TRUE(otheruser::MakeTeamFolder(team, 0));
    ASSERT_TRUE(otheruser::MakeTeamFolder(me, otheruser::kUid, 0700));
    ASSERT_TRUE(otheruser::MakeTeamFolder(spare, 0));
    ASSERT_TRUE(otheruser::MakeTeamFolder(his, kColleague, 0777));
    ASSERT_TRUE(otheruser::MakeTeamFolder(src, otheruser::kUid, 0755));
    const std::string stored = "[Kept]\ns Before=yes\n", text = "#define private public\n";
    const std::string planted = "[CodeGen]\ns HeaderCopyrightFile=" + his + "/msg\ns BodyCopyrightFile=" + his + "/msg\n";
    ASSERT_NO_FATAL_FAILURE(OwnedFile(cfg, otheruser::kUid, 0600, stored));
    ASSERT_NO_FATAL_FAILURE(OwnedFile(spare + "/brenik.cfg", kColleague, 0644, planted));
    ASSERT_NO_FATAL_FAILURE(OwnedFile(his + "/msg", kColleague, 0644, text));
    ASSERT_EQ(otheruser::Run([&] { return Exchange(me, spare) ? 0 : 1; }, kColleague), 0);

    const std::unique_ptr<Program> run = Start(cfg);
    Program& p = *run;
    ASSERT_TRUE(p.started);
    const std::string why = "it leads through " + me + ", a folder owned by root, in " + team +
                            ", a folder owned by root, permissions 2775, that other accounts may write to. Another "
                            "account may have put it there, so it was not read";
    EXPECT_EQ(Boxes(p, dir + "/config-exchanged-start", 1), std::vector<std::string>{NotReadAtStartUp(cfg, why)});
    // The console that came up with the start-up's line may lie over the project list.
    Xdo({"search", "--name", "^Project List", "windowactivate", "--sync"});
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.ScopedCommand(20308));   // Generate Code
    ASSERT_TRUE(p.Answer(src));
    ASSERT_TRUE(p.Poll([&](const State&) { return TempDir::Files(src).size() == 6; }, kPatience)) << "the category's files";
    for (const auto& [name, bytes] : TempDir::Files(src))
        EXPECT_EQ(bytes.find(text), std::string::npos) << name;
    EXPECT_EQ(ExitNotSavingTheSettings(p, kMgr, own + "/console.txt", dir + "/config-exchanged-exit.png"),
              std::vector<std::string>{NotSavedAtExit(cfg, "the file could not be read at start-up: " + why)});
    using Files = std::map<std::string, std::string>;
    EXPECT_EQ(TempDir::Files(me), (Files{{"brenik.cfg", planted}}));
    EXPECT_EQ(TempDir::Files(spare), (Files{{"brenik.cfg", stored}}));
    EXPECT_EQ(TempDir::Files(his), (Files{{"msg", text}}));
}

// The member's file (BRENIK_CFG) is his own (0600) in a folder of the administrator's that the team
// may write to: a file that only he may write, that anyone of the team may replace. bob renames it
// away and puts his own there before the member starts the program. The start-up does not read it,
// naming whose it is and the folder that other accounts may write to; Exit writes nothing, and both
// files keep every byte.
TEST_F(GtkMembersSettings, TheMembersFileInAFolderThatTheTeamMayWriteToIsNotReadAndNotWritten)
{
    const std::string team = root.File("team"), cfg = team + "/anna.cfg";
    ASSERT_TRUE(otheruser::MakeTeamFolder(team, 0));
    const std::string stored = "[Kept]\ns Before=yes\n", planted = "[Kept]\ns Planted=yes\n";
    ASSERT_NO_FATAL_FAILURE(OwnedFile(cfg, otheruser::kUid, 0600, stored));
    ASSERT_EQ(otheruser::Run(
                  [&] {
                      if (rename(cfg.c_str(), (team + "/anna.old").c_str()) != 0)
                          return 1;
                      TempDir::Spit(cfg, planted);
                      return chmod(cfg.c_str(), 0644);
                  },
                  kColleague),
              0);

    const std::unique_ptr<Program> run = Start(cfg);
    Program& p = *run;
    ASSERT_TRUE(p.started);
    const std::string why = "it is owned by user id " + std::to_string(kColleague) + ", in " + team +
                            ", a folder owned by root, permissions 2775, that other accounts may write to. Another "
                            "account may have put it there, so it was not read";
    EXPECT_EQ(Boxes(p, dir + "/config-replaced-start", 1), std::vector<std::string>{NotReadAtStartUp(cfg, why)});
    ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
    EXPECT_EQ(ExitNotSavingTheSettings(p, kTask, own + "/console.txt", dir + "/config-replaced-exit.png"),
              std::vector<std::string>{NotSavedAtExit(cfg, "the file could not be read at start-up: " + why)});
    EXPECT_EQ(TempDir::Files(team), (std::map<std::string, std::string>{{"anna.cfg", planted}, {"anna.old", stored}}));
}

// One installation for the team built by bob, a member (its program, its images and its
// configuration his; its data source given to the team): bob's folders are judged as any other
// account's, whoever owns the program. The member's start-up reads no global configuration from
// them, naming it on the console with the folder and whose it is, and saves the member's own file
// (BRENIK_CFG, in his home) at Exit.
TEST_F(GtkMembersSettings, AnInstallationOfAMembersFeedsNoOtherMembersSettings)
{
    ASSERT_EQ(std::system(("chown -R " + std::to_string(kColleague) + " '" + prog + "'").c_str()), 0);
    ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
    ASSERT_EQ(chmod((prog + "/cfg/lclcfg").c_str(), 0755), 0);
    const std::string cfg = own + "/.brenik", global = prog + "/cfg/glblcfg/global";
    const std::string why = "it leads through " + prog + "/cfg, a folder owned by user id " + std::to_string(kColleague) +
                            ", in " + prog + ", a folder owned by user id " + std::to_string(kColleague) +
                            ", permissions 0755, that other accounts may write to. Another account may have put it "
                            "there, so it was not read";

    const std::unique_ptr<Program> run = Start(cfg);
    Program& p = *run;
    ASSERT_TRUE(p.started);
    const std::vector<std::string> said = Boxes(p, dir + "/config-members-start", 1);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "Error loading configuration files");
    ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
    EXPECT_TRUE(ExitNotSavingTheSettings(p, kTask, own + "/console.txt", dir + "/config-members-exit.png").empty());
    EXPECT_NE(TempDir::Slurp(own + "/console.txt").find("Error loading configuration files: " + global + ": " + why),
              std::string::npos)
        << TempDir::Slurp(own + "/console.txt");
    EXPECT_NE(TempDir::Slurp(cfg).find("s Default=Sample Projects\n"), std::string::npos) << "the member's file saved";
}

// The program alone in a folder of root's, as an administrator installs it: the start-up can
// neither find nor make its configuration folder, and so reads no file of the member's (an account
// that is not root). The member's file (BRENIK_CFG), with its [Config] section and its data
// sources, keeps every byte through Exit, which says why nothing was saved in it.
TEST_F(GtkUnreadableConfiguration, AStartUpThatFoundNoConfigurationFolderWritesNoFileOfTheMembers)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = ShotDir();
    TempDir root;
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    const std::string prog = root.File("prog"), own = root.File("home"), cfg = own + "/.brenik";
    ASSERT_TRUE(InstallProgram(prog, {}));
    ASSERT_TRUE(otheruser::MakeTeamFolder(own, otheruser::kUid, 0700));
    const std::string stored = "[Config]\nl SaveOnExit=1\ns GlobalConfig=/srv/brenik/cfg/glblcfg/global\n\n"
                               "[DataSources]\ns Default=Team Projects\nS Names=1\nTeam Projects\n\n[Team Projects]\n"
                               "s DatabaseDir=/srv/brenik/db/sampledb\n\n";
    ASSERT_NO_FATAL_FAILURE(OwnedFile(cfg, otheruser::kUid, 0600, stored));

    Program p(prog, own + "/probe", Program::Environment{{{"BRENIK_CFG", cfg}, {"HOME", own}}}, otheruser::Become);
    ASSERT_TRUE(p.started);
    const std::vector<std::string> said = Boxes(p, dir + "/config-no-folder-start", 1);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "Cannot find configuration directory");
    ASSERT_TRUE(p.WaitFor("the task window", PastItsStartUp));
    EXPECT_EQ(ExitNotSavingTheSettings(p, kTask, own + "/console.txt", dir + "/config-no-folder-exit.png"),
              std::vector<std::string>{
                  NotSavedAtExit(cfg, "the start-up did not read it (Cannot find configuration directory)")});
    EXPECT_EQ(TempDir::Slurp(cfg), stored);
}

}  // namespace
