// The real program on an X display with the sample data source beside it, where a user meets what
// does not fit: a name longer than its field typed into the questions that name something, and a
// global configuration chosen from a file that holds no configuration. Screenshots: names-*.png and
// global-config-*.png.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/config.h"
#include "foundation/error.h"
#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kMgr = Program::kManager;

// Whether the question that says text is open with the keyboard.
bool QuestionSays(const State& q, const std::string& text)
{
    return Program::QuestionTakesKeys(q) && q.questionText == text;
}

// Replaces the open question's answer with text and confirms it once the field shows it whole.
void TypeAnswer(Program& p, const std::string& text)
{
    ASSERT_TRUE(p.QuestionKeys({"key", "ctrl+a", "type", "--delay", "4", text}));
    ASSERT_TRUE(p.WaitFor("the answer typed", [&text](const State& q) { return q.questionField == text; }));
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
}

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
        Xdo({"key", "Return"});
        // Asked again; Cancel then makes and renames nothing.
        ASSERT_TRUE(p.WaitFor("the question again", [&](const State& s) { return QuestionSays(s, q.prompt); }));
        if (first) {
            EXPECT_TRUE(Shot(dir + "/names-asked-again.png"));
        }
        first = false;
        Xdo({"key", "Escape"});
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
        Xdo({"key", "Return"});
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
        Xdo({"key", "Return"});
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

}  // namespace
