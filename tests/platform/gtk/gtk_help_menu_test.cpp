// The menus of the real program's windows as the user opens them (run under scripts/xvfb-test.sh):
// every window's menu bar ends with Help, whose About box names the program and its version, and
// the task window's File menu greys what it has nothing to act on. Driven with xdotool; what the
// menus hold is read from the driver's probe file, what stands in front from the window manager.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// Help, About in the window: the About box opens in front with the keys, names the program and
// its version, and Escape closes it.
void ShowAbout(Program& p, const std::string& window, const std::string& shot)
{
    SCOPED_TRACE(window);
    ASSERT_TRUE(p.Choose(window, 32040, 32041));
    ASSERT_TRUE(p.WaitFor("the About box", Program::QuestionTakesKeys));
    EXPECT_EQ(p.s.questionText, "Brenik 2.04");
    if (WindowManagerRuns()) {
        std::vector<Managed> stack;
        EXPECT_TRUE(WaitStacking(&stack, [](const std::vector<Managed>& s) {
            return !s.empty() && s.back().title == "About Brenik" && s.back().dialog && ActiveTitle() == "About Brenik";
        })) << StackingText(stack);
    }
    if (!shot.empty()) {
        EXPECT_TRUE(Shot(ShotDir() + "/" + shot));
    }
    ASSERT_TRUE(p.QuestionKeys({"key", "Escape"}));
    EXPECT_TRUE(p.WaitFor("the About box to close", [](const State& q) { return !q.question; }));
}

TEST(GtkHelpMenu, EveryWindowsMenuBarEndsWithHelpAndItsAboutBoxNamesTheProgram)
{
    if (std::string why = Unfit(); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Console]\nl CnslAtStartup=1\n[Config]\nl SaveOnExit=0\n");
    Program p(prog, probe, cfg);

    auto hasHelp = [](const std::string& window) {
        return [window](const State& q) {
            return Program::Has(q, window, 32040) && Program::Item(q, window, 32040).shown &&
                   Program::Item(q, window, 32040).text == "Help" && Program::Has(q, window, 32041);
        };
    };
    ASSERT_TRUE(p.WaitFor("Help in the console", hasHelp("Console")));
    ASSERT_TRUE(p.WaitFor("Help in the task window", hasHelp(kTask)));
    ShowAbout(p, kTask, "gtk_help_about.png");

    ASSERT_TRUE(p.OpenProject());
    EXPECT_TRUE(p.WaitFor("Help in the project manager", hasHelp(Program::kManager)));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    EXPECT_TRUE(p.WaitFor("Help in the class diagram", hasHelp(kClasses)));
    ShowAbout(p, kClasses, "");
    ASSERT_TRUE(p.OpenDocument(1, kObjects));
    EXPECT_TRUE(p.WaitFor("Help in the object diagram", hasHelp(kObjects)));
    // The run ends with the test: the console would ask about the output it holds.
}

TEST(GtkHelpMenu, TheTaskWindowsFileMenuGreysSaveRevertAndPrint)
{
    if (std::string why = Unfit(); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    Program p(prog, probe);
    ASSERT_TRUE(p.WaitFor("the task window", [](const State& q) {
        return Program::Has(q, kTask, 32000) && Program::Item(q, kTask, 32000).shown;
    }));
    // The user opens the task window's File menu: what it can do is there, what has nothing to
    // act on is grey. A click that only made the task window active is made again.
    const auto open = [](const State& q) { return Program::Item(q, kTask, 32004).shown && Program::Item(q, kTask, 32009).shown; };
    ASSERT_TRUE(ClickMenu([&] { return p.Menu(kTask, 32000); }, open,
                          [&](const std::string& what, const std::function<bool(const State&)>& cond) {
                              return p.WaitFor(what, cond);
                          },
                          p.s, [&] {
                              p.Raise(kTask);
                              return true;
                          }));
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_task_file_menu.png"));
    for (int tag : {32004, 32005, 32006, 32008})
        EXPECT_FALSE(p.Menu(kTask, tag).enabled) << p.Menu(kTask, tag).text;
    for (int tag : {32001, 32002, 32009})
        EXPECT_TRUE(p.Menu(kTask, tag).enabled) << p.Menu(kTask, tag).text;
    Xdo({"key", "Escape"});
    EXPECT_TRUE(p.Exit(kTask));
}

}  // namespace
