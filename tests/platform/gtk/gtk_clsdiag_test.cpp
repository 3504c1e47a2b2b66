// The class diagram in the real program on an X display, with the sample data source beside it:
// the user opens the sample project, checks the category out, makes a class diagram in the project
// manager and opens it, places classes of four kinds with the palette's class tool and its
// sub-palette, names them by typing (opening the first one's specification with a double click and
// closing it with Escape on the way), draws one relation of each of the six kinds between them,
// selects everything and generates code (answering the question for the source directory), checks
// in and exits; a second run opens the diagram again and shows the classes back. xdotool acts; the
// driver's probe file tells where windows, panes and menus are; screenshots of the root window
// show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Classes";

// The diagram window's palette and canvas as the probe shows them, and the user's hand on them.
class Diagram {
public:
    explicit Diagram(Program& p) : p_(p) {}

    bool Find() { return p_.PaneOf(kDiagram, "Palette", &palette_) && p_.PaneOf(kDiagram, "Canvas", &canvas_); }

    void Item(int i)
    {
        Click(palette_.CentreX(), palette_.PaletteItemY(i));
        g_usleep(200000);
    }
    // Sub-item sub (of n) of group item, chosen by holding the group open.
    bool SubItem(int item, int sub, int n) { return p_.SubTool(kDiagram, palette_, item, sub, n); }
    // A class of the class group's sub-item kind placed at (x, y) of the canvas and named by
    // typing; the select tool and a click on the empty sheet end the typing. False, with a failure,
    // when the click on the sheet placed nothing (the Undo item does not change).
    bool PlaceClass(int kind, int x, int y, const std::string& name)
    {
        if (kind == 0)
            Item(2);
        else if (!SubItem(2, kind, 7))
            return false;
        p_.Poll([](const State&) { return true; }, 1);   // the probe as it reads now
        const std::string before = UndoText(p_.s);
        Click(canvas_.left + x, canvas_.top + y);
        if (!p_.Poll([&](const State& q) { return UndoText(q) != before; }, 5)) {
            ADD_FAILURE() << name << " was not placed: the Undo item still reads \"" << before << "\"";
            return false;
        }
        g_usleep(300000);
        Xdo({"type", "--delay", "30", name});
        Item(0);
        Click(canvas_.left + 12, canvas_.top + 12);
        g_usleep(300000);
        return true;
    }
    // The specification of the class at (x, y) opened with a double click (the select tool in
    // hand) and closed with Escape.
    bool OpenAndEscape(int x, int y)
    {
        Xdo({"mousemove", std::to_string(canvas_.left + x), std::to_string(canvas_.top + y), "sleep", "0.1", "click",
             "--repeat", "2", "--delay", "80", "1"});
        if (!p_.WaitFor("the Class Specification", [](const State& q) { return q.modal == 1; }))
            return false;
        Xdo({"key", "Escape"});
        return p_.WaitFor("the Class Specification to close", [](const State& q) { return q.modal == 0; });
    }
    void ClickAt(int x, int y) { Click(canvas_.left + x, canvas_.top + y); }
    void DoubleClickAt(int x, int y)
    {
        Xdo({"mousemove", std::to_string(canvas_.left + x), std::to_string(canvas_.top + y), "sleep", "0.1", "click",
             "--repeat", "2", "--delay", "80", "1"});
    }
    // Whether the Class Specification of the class at (x, y), opened with a double click on the
    // class (none selected) and closed with Escape, shows name in its Name field.
    bool SpecShows(int x, int y, const std::string& name)
    {
        ClickAt(12, 12);
        g_usleep(600000);
        DoubleClickAt(x, y);
        if (!p_.WaitFor("the Class Specification", [](const State& q) { return q.modal == 1 && q.controls.count("OK"); }))
            return false;
        const std::string shown = p_.s.texts[4];
        Xdo({"key", "Escape"});
        EXPECT_EQ(shown, name) << "the Name field";
        return p_.WaitFor("the Class Specification to close", [](const State& q) { return q.modal == 0; }) &&
               shown == name;
    }
    // A relation of the relation group's sub-item kind dragged from one place of the canvas to
    // another; false, with the refusal's text as a failure, when the program refuses it.
    bool Relate(int kind, int fx, int fy, int tx, int ty)
    {
        if (!SubItem(3, kind, 6))
            return false;
        const auto at = [this](int x, int y) {
            return std::vector<std::string>{"mousemove", std::to_string(canvas_.left + x), std::to_string(canvas_.top + y),
                                            "sleep", "0.1"};
        };
        std::vector<std::string> drag = at(fx, fy);
        drag.insert(drag.end(), {"mousedown", "1", "sleep", "0.1"});
        for (const auto& part : {at((fx + tx) / 2, (fy + ty) / 2), at(tx, ty)})
            drag.insert(drag.end(), part.begin(), part.end());
        drag.insert(drag.end(), {"mouseup", "1"});
        Xdo(drag);
        if (p_.Poll([](const State& q) { return q.question; }, 1.5)) {
            ADD_FAILURE() << "relation kind " << kind << " refused: " << p_.s.questionText;
            Xdo({"key", "Return"});
            return false;
        }
        Item(0);
        return true;
    }

private:
    static std::string UndoText(const State& q)
    {
        return Program::Has(q, kDiagram, 32026) ? Program::Item(q, kDiagram, 32026).text : "";
    }

    Program& p_;
    Pane palette_;
    Pane canvas_;
};

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using GtkClassDiagram = DrivenTest;

// A class's name edited in place from the keyboard, as in a dialog's Name field: with the class
// selected, a double click on its name selects the name; Tab then ends the edit and no tab goes
// into the name, so that the name stays, or becomes what was typed before the Tab (Escape after
// it changes nothing).
TEST_F(GtkClassDiagram, TabEndsANameEditedInPlace)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    ASSERT_TRUE(r.NewDiagram(20304, "Classes"));
    ASSERT_TRUE(r.OpenDocument(0, kDiagram));
    Diagram d(r);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 200, 180, "Account"));
    ASSERT_TRUE(d.SpecShows(200, 180, "Account"));

    // The name selected and Tab pressed, then Escape: the name stays.
    auto editName = [&] {
        d.ClickAt(12, 12);
        g_usleep(600000);
        d.ClickAt(200, 180);
        g_usleep(600000);
        d.DoubleClickAt(200, 180);
        g_usleep(400000);
    };
    editName();
    Xdo({"key", "Tab", "sleep", "0.2", "key", "Escape"});
    g_usleep(300000);
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_clsdiag_tab_name.png"));
    EXPECT_TRUE(d.SpecShows(200, 180, "Account")) << "Tab with the name selected keeps the name";

    // A new name typed over the selected one, then Tab: the typed name, without a tab.
    editName();
    Xdo({"type", "--delay", "30", "Bank"});
    Xdo({"key", "Tab"});
    g_usleep(300000);
    EXPECT_TRUE(d.SpecShows(200, 180, "Bank")) << "Tab ends the typed name";
    EXPECT_TRUE(r.Exit(kDiagram));
}

TEST_F(GtkClassDiagram, MainRoadInTheRealProgram)
{
    std::string dir = gtkprobe::ShotDir();

    TempDir root;
    std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string src = root.Path() + "/src";
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    std::string probe = root.Path() + "/probe";

    {
        Program r(prog, probe);
        ASSERT_TRUE(r.OpenProject());
        ASSERT_TRUE(r.CheckOut());
        ASSERT_TRUE(r.NewDiagram(20304, "Classes"));
        ASSERT_TRUE(r.OpenDocument(0, kDiagram));
        g_usleep(300000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_open.png"));

        // Classes of four kinds (sub-items: 0 Class, 1 Parameterized, 2 Instantiated, 3 Metaclass).
        Diagram d(r);
        ASSERT_TRUE(d.Find());
        ASSERT_TRUE(d.PlaceClass(0, 100, 180, "Account"));
        // After a dialog that a double click opened, one click on the class tool picks it.
        ASSERT_TRUE(d.OpenAndEscape(100, 180));
        ASSERT_TRUE(d.PlaceClass(0, 300, 40, "Bank"));
        ASSERT_TRUE(d.PlaceClass(0, 300, 300, "Savings"));
        ASSERT_TRUE(d.PlaceClass(3, 100, 340, "Meta"));
        ASSERT_TRUE(d.PlaceClass(1, 460, 180, "Template"));
        ASSERT_TRUE(d.PlaceClass(2, 460, 340, "Instance"));
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_named.png"));

        // One relation of each kind: Association, Using, Has, Inheritance, Instantiation,
        // Metaclass.
        // (A new class is centred where it was placed.)
        EXPECT_TRUE(d.Relate(0, 100, 180, 460, 180));   // Account - Template
        EXPECT_TRUE(d.Relate(1, 300, 40, 100, 180));    // Bank uses Account
        EXPECT_TRUE(d.Relate(2, 300, 40, 300, 300));    // Bank has Savings
        EXPECT_TRUE(d.Relate(3, 300, 300, 100, 180));   // Savings is an Account
        EXPECT_TRUE(d.Relate(4, 460, 340, 460, 180));   // Instance instantiates Template
        EXPECT_TRUE(d.Relate(5, 100, 180, 100, 340));   // Account's metaclass Meta
        g_usleep(300000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_related.png"));

        // Generate Code for everything: the category has no source directory yet, so the user is
        // asked for one.
        ASSERT_TRUE(r.Choose(kDiagram, 32025, 32031));
        ASSERT_TRUE(r.Choose(kDiagram, 20314, 20315));
        ASSERT_TRUE(r.Answer(src));
        const std::string header = src + "/Savings.h";
        ASSERT_TRUE(r.Poll([&](const State&) { return FileText(src + "/Instance.cc").size() > 0; }, 20))
            << "the generated files";
        for (const char* name : {"Account", "Bank", "Savings", "Meta", "Template", "Instance"}) {
            EXPECT_NE(FileText(src + "/" + name + ".h").find(std::string("class ") + name), std::string::npos) << name;
            struct stat st {};
            EXPECT_EQ(stat((src + "/" + name + ".cc").c_str(), &st), 0) << name;
        }
        EXPECT_NE(FileText(header).find(": public Account"), std::string::npos) << FileText(header);

        // Check In from the diagram's Project menu saves the category; the indicator follows.
        ASSERT_TRUE(r.Choose(kDiagram, 20313, 20151));
        ASSERT_TRUE(r.MenuEnabled(kDiagram, 20150));
        g_usleep(300000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_checked_in.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }

    // A second run opens the diagram again: the classes come back, bound to their model.
    {
        Program r(prog, probe + "2");
        ASSERT_TRUE(r.OpenProject());
        ASSERT_TRUE(r.OpenDocument(0, kDiagram));
        g_usleep(500000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_reopened.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }
    std::string found = "grep -rqa Savings '" + prog + "/db'";
    EXPECT_EQ(system(found.c_str()), 0) << "the classes' names are stored with the category";
}

}  // namespace
