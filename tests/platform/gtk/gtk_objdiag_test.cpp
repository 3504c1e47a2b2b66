// The object diagram's main road in the real program on an X display with the sample data source:
// the user opens the sample project, checks the category out, adds an object diagram and opens it;
// places two objects and names them by typing, edits one in the Object Specification dialog
// (definition, multiple instances), puts a note on the other and moves it away, adds a compartment
// under the first name, copies and pastes an object, links the two objects and puts a message on
// the link, saves and exits. Started again, the diagram
// opens with what was saved (checked through the dialog), is checked in and the program exits.
// Palette and canvas places are taken from the diagram window's centre: without a window manager
// the windows always open at the same place with the same size. Screenshots go to the build
// directory (or BRENIK_SHOT_DIR).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

const std::string kMgr = Program::kManager;
const std::string kDiagram = "Top Level Category : Bank objects";

// The running program, with the object diagram's places and tools.
class ObjectDiagramRun : public Program {
public:
    using Program::Program;

    // A place of the diagram window given from the centre of its client area.
    std::string X(int dx) { return std::to_string(s.windows[kDiagram].x + dx); }
    std::string Y(int dy) { return std::to_string(s.windows[kDiagram].y + dy); }
    void At(int dx, int dy, std::vector<std::string> then)
    {
        std::vector<std::string> a = {"mousemove", X(dx), Y(dy), "sleep", "0.1"};
        a.insert(a.end(), then.begin(), then.end());
        Act(a);
    }
    void ClickAt(int dx, int dy) { At(dx, dy, {"click", "1"}); }
    void DoubleClickAt(int dx, int dy) { DoubleClick(s.windows[kDiagram].x + dx, s.windows[kDiagram].y + dy); }
    // Typed into the dialog open over the diagram (until its field shows it), else into the
    // diagram (checked as it shows on the sheet), once it has the keyboard.
    void Type(const std::string& text)
    {
        if (s.modal > 0) {
            EXPECT_TRUE(ModalKeys({"type", "--delay", "30", text}));
            EXPECT_TRUE(WaitFor("\"" + text + "\" typed", [&text](const State& q) { return q.controls.count(text) != 0; }));
            return;
        }
        const auto typing = [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() ? w->second.typing : std::string();
        };
        EXPECT_TRUE(WaitFor(kDiagram + " with the keyboard", [](const State& q) { return TakesKeys(q, kDiagram); }) &&
                    TypeInto(text, typing));
    }
    // The user's hand: the program takes the clicks and keys in their order, and what needs the
    // program to have got somewhere waits for it to show.
    void Act(const std::vector<std::string>& args) { Xdo(args); }
    // The palette: item k from the top of the diagram window's left edge; a sub-item of the text
    // group opened by holding the button on the group until the sub-palette shows.
    void Tool(int k) { ClickAt(-300, -222 + 17 * k); }
    void TextTool(int sub)
    {
        Pane palette;
        const Window w = s.windows[kDiagram];
        EXPECT_TRUE(PaneOf(kDiagram, "Palette", &palette) &&
                    SubToolAt(kDiagram, palette, w.x - 300, w.y - 205,
                              [&](const Pane&) { return std::pair<int, int>(w.x - 283, w.y - 205 + 17 * sub); }))
            << "text tool " << sub;
    }
    // What the sheet shows at (dx, dy) selected with a click, once a click on the empty sheet has
    // left nothing selected: done once Cut is enabled.
    bool Select(int dx, int dy)
    {
        ClickAt(273, 125);
        if (!WaitMenu(kDiagram, 32027, false))
            return false;
        ClickAt(dx, dy);
        return WaitMenu(kDiagram, 32027, true);
    }
    bool OpenObjectDialog(int dx, int dy)
    {
        Tool(0);
        DoubleClickAt(dx, dy);
        return WaitFor("the Object Specification", [](const State& q) {
            return q.modal == 1 && q.controls.count("Multiple Instances") && q.controls.at("Multiple Instances").shown;
        });
    }

};

using GtkObjectDiagram = DrivenTest;

TEST_F(GtkObjectDiagram, MainRoadInTheRealProgram)
{
    std::string dir = gtkprobe::ShotDir();

    TempDir root;
    std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    std::string probe = root.Path() + "/probe";

    {
        ObjectDiagramRun p(prog, probe);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.Choose(kMgr, 20147, 20150));
        ASSERT_TRUE(p.WaitFor("the check-out", [](const State& q) {
            auto w = q.windows.find(kMgr);
            return w != q.windows.end() && w->second.menus.count(20151) && w->second.menus.at(20151).enabled;
        }));
        // Project > New > Object Diagram, named in the question.
        ASSERT_TRUE(p.Choose(kMgr, 20147, 20305, 20303));
        ASSERT_TRUE(p.Answer("Bank objects"));
        ASSERT_TRUE(p.OpenDocument(1, kDiagram));
        EXPECT_TRUE(p.s.windows[kDiagram].menus.count(20357)) << "the object diagram's View menu";
        EXPECT_FALSE(p.s.windows[kDiagram].menus.count(20314)) << "no Actions menu";

        // Two objects placed with the object tool and named by typing.
        p.Tool(2);
        p.ClickAt(-77, -75);
        p.Type("bank");
        p.Tool(2);
        p.ClickAt(143, -65);
        p.Type("savings");
        p.Tool(0);
        p.ClickAt(273, 125);

        // The dialog: a definition and multiple instances for "savings".
        ASSERT_TRUE(p.OpenObjectDialog(153, -60));
        EXPECT_TRUE(p.s.controls.count("savings")) << "the Name field shows the typed name";
        ASSERT_TRUE(p.ClickToType(6));   // the Definition
        p.Type("the savings accounts");
        ASSERT_TRUE(p.ClickButton("Multiple Instances"));
        ASSERT_TRUE(p.WaitFor("the definition", [](const State& q) { return q.controls.count("the savings accounts"); }));
        EXPECT_TRUE(Shot(dir + "/gtk_objdiag_dialog.png"));
        ASSERT_TRUE(p.ClickButton("OK"));
        ASSERT_TRUE(p.WaitFor("the dialog to close", [](const State& q) { return q.modal == 0; }));

        // A note on "bank", moved away; a compartment under "savings".
        p.Tool(0);
        p.TextTool(2);
        p.ClickAt(-67, -80);
        p.Type("the one bank");
        p.Tool(0);
        p.ClickAt(273, 125);
        p.At(-27, -62, {"mousedown", "1", "sleep", "0.2", "mousemove", p.X(-7), p.Y(5), "sleep", "0.2", "mousemove",
                        p.X(13), p.Y(95), "sleep", "0.2", "mousemove", p.X(23), p.Y(125), "sleep", "0.2", "mouseup",
                        "1"});
        p.ClickAt(273, 125);
        p.TextTool(1);
        p.At(118, -53, {"mousedown", "1", "sleep", "0.1", "mousemove", p.X(153), p.Y(-40), "sleep", "0.1", "mouseup",
                        "1"});
        p.Type("balance");
        p.Tool(0);
        p.ClickAt(273, 125);
        EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_placed.png"));

        // Copy and paste "savings" through the Edit menu.
        ASSERT_TRUE(p.Select(143, -55));
        ASSERT_TRUE(p.Choose(kDiagram, 32025, 32028));
        ASSERT_TRUE(p.MenuEnabled(kDiagram, 32029)) << "Paste, once the copy is on the clipboard";
        ASSERT_TRUE(p.Choose(kDiagram, 32025, 32029));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_pasted.png"));

        // A link dragged from "bank" to "savings", and a message clicked onto its middle.
        p.Tool(3);
        p.At(-57, -62, {"mousedown", "1", "sleep", "0.1", "mousemove", p.X(50), p.Y(-58), "sleep", "0.1", "mousemove",
                        p.X(163), p.Y(-52), "sleep", "0.1", "mouseup", "1"});
        EXPECT_TRUE(p.WaitFor("the link", [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() && w->second.menus.count(32026) && w->second.menus.at(32026).text == "Undo Shape";
        }));
        p.Tool(0);
        p.ClickAt(273, 125);
        p.Tool(5);
        p.ClickAt(30, -73);
        p.Type("deposit");
        p.Tool(0);
        p.ClickAt(273, 125);
        EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_linked.png"));
        EXPECT_FALSE(p.s.question) << p.s.questionText;

        ASSERT_TRUE(p.Choose(kDiagram, 32000, 32004));
        ASSERT_TRUE(p.WaitFor("the save", [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() && w->second.menus.count(32004) && !w->second.menus.at(32004).enabled;
        }));
        ASSERT_TRUE(p.Keys(kDiagram, {"key", "Escape"}));
        ASSERT_TRUE(p.Exit(kDiagram));
    }

    // Started again: the diagram comes back with the edited object; checked in, it is read-only.
    ObjectDiagramRun p(prog, probe);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.OpenDocument(1, kDiagram));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_reopened.png"));
    ASSERT_TRUE(p.OpenObjectDialog(153, -60));
    EXPECT_TRUE(p.s.controls.count("savings"));
    EXPECT_TRUE(p.s.controls.count("the savings accounts"));
    ASSERT_TRUE(p.ClickButton("Cancel"));
    ASSERT_TRUE(p.WaitFor("the dialog to close", [](const State& q) { return q.modal == 0; }));
    ASSERT_TRUE(p.Choose(kDiagram, 20356, 20151));
    ASSERT_TRUE(p.WaitFor("the check-in", [](const State& q) {
        auto w = q.windows.find(kDiagram);
        return w != q.windows.end() && w->second.menus.count(20150) && w->second.menus.at(20150).enabled;
    }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_checked_in.png"));
    EXPECT_TRUE(p.Exit(kDiagram));
}

// Objects' names typed on the sheet are stored as the rule of names makes them, whatever keys come
// between: one ended with Return, as a user ends a line, and one of combining marks alone (nothing
// draws in it), Tab and text typed after it. The next opening of the diagram says nothing of names
// held otherwise (gtk_objdiag_return_reopened.png): the first object shows its one line, the
// second keeps its label.
TEST_F(GtkObjectDiagram, NamesTypedOnTheSheetOpenAgainWithoutANote)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    {
        ObjectDiagramRun p(prog, probe);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.CheckOut());
        ASSERT_TRUE(p.NewDiagram(20305, "Bank objects"));
        ASSERT_TRUE(p.OpenDocument(1, kDiagram));
        p.Tool(2);
        p.ClickAt(143, -65);
        p.Type("savings");
        p.Act({"key", "Return"});
        // The line being typed is the new one that Return began.
        ASSERT_TRUE(p.WaitFor("the Return typed", [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() && w->second.typingShown && w->second.typing.empty();
        }));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_return_typed.png"));
        p.Tool(0);
        p.ClickAt(273, 125);
        // Three combining marks with nothing before them, Tab, and a declaration typed after it.
        p.Tool(2);
        p.ClickAt(-77, -75);
        p.Type("\u0327\u0308\u0301");
        ASSERT_TRUE(p.Keys(kDiagram, {"key", "Tab"}));
        ASSERT_TRUE(p.WaitFor("the typing ended", [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() && !w->second.typingShown;
        }));
        ASSERT_TRUE(p.Keys(kDiagram, {"type", "void f(int);"}));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_marks_typed.png"));
        p.Tool(0);
        p.ClickAt(273, 125);
        EXPECT_FALSE(p.Poll([](const State& q) { return q.question; }, 1)) << p.s.questionText;
        ASSERT_TRUE(p.Choose(kDiagram, 32000, 32004));
        ASSERT_TRUE(p.WaitFor("the save", [](const State& q) {
            auto w = q.windows.find(kDiagram);
            return w != q.windows.end() && w->second.menus.count(32004) && !w->second.menus.at(32004).enabled;
        }));
        ASSERT_TRUE(p.Exit(kDiagram));
    }
    ObjectDiagramRun p(prog, probe);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.DoubleClickDocument(1));
    ASSERT_TRUE(p.WaitFor("the diagram in front, or a box", [](const State& q) {
        auto w = q.windows.find(kDiagram);
        return q.question || (w != q.windows.end() && w->second.shown && w->second.front && w->second.active);
    }));
    EXPECT_FALSE(p.s.question || p.Poll([](const State& q) { return q.question; }, 2))
        << "a note at the opening: " << p.s.questionText;
    EXPECT_TRUE(ShotSettled(dir + "/gtk_objdiag_return_reopened.png"));
    ASSERT_TRUE(p.OpenObjectDialog(153, -60));
    EXPECT_TRUE(p.s.controls.count("savings")) << "the Name field shows the one line";
    EXPECT_TRUE(Shot(dir + "/gtk_objdiag_return_dialog.png"));
    ASSERT_TRUE(p.ClickButton("Cancel"));
    ASSERT_TRUE(p.WaitFor("the dialog to close", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(p.Exit(kDiagram));
}

}  // namespace
