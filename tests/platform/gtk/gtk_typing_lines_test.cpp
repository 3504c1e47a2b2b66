// A name typed on two lines on a class diagram's sheet, in the real program on an X display with a
// window manager: the user places a class, types "Strong", Return (which, as the sheet takes every
// other key, starts a second line of the name) and "room". The box that the name is typed in shows
// both lines while the typing goes on, so that what was typed never seems gone; a screenshot
// (gtk_typing_two_lines.png) shows it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Safe";

using GtkTypingLines = DrivenTest;

TEST_F(GtkTypingLines, TheTypingBoxShowsEveryLineOfTheName)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenNewDiagram(20304, "Safe", kDiagram));
    DiagramWindow d(p, kDiagram);
    ASSERT_TRUE(d.Find());
    const auto typing = [&d](const State& q) { return d.Typing(q) != nullptr ? *d.Typing(q) : std::string(); };
    const auto inView = [](const State& q) {
        auto w = q.windows.find(kDiagram);
        return w != q.windows.end() ? w->second.inView : std::string();
    };

    // A class placed with the class tool, its name typed where it is.
    d.Item(2);
    d.ClickAt(200, 160);
    ASSERT_TRUE(p.WaitFor(std::string(kDiagram) + " with the keyboard",
                          [](const State& q) { return Program::TakesKeys(q, kDiagram); }));
    ASSERT_TRUE(p.TypeInto("Strong", typing));
    Xdo({"key", "Return"});
    ASSERT_TRUE(p.WaitFor("a second line begun", [&](const State& q) { return d.Typing(q) && typing(q).empty(); }));
    ASSERT_TRUE(p.TypeInto("room", typing));
    EXPECT_TRUE(p.WaitFor("both lines in the typing box", [&](const State& q) { return inView(q) == "Strong\nroom\n"; }))
        << "the box shows \"" << inView(p.s) << "\"";
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_typing_two_lines.png"));

    Xdo({"key", "Escape"});
    ASSERT_TRUE(p.WaitFor("the name taken", [&d](const State& q) { return d.Typing(q) == nullptr; }));
    EXPECT_TRUE(p.Exit(kDiagram));
}

}  // namespace
