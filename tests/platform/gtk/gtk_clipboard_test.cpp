// Copy and paste of diagram shapes in the real program on an X display with a window manager, as a
// user does it with the menus and the keys: within one object diagram, into a second diagram of
// the same program, and into a diagram of a second running program, through the desktop's
// clipboard. A class diagram gives only a picture of what it copies: its Paste stays disabled,
// and the picture is on the desktop's clipboard for other programs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr int kEditMenu = 32025;
constexpr int kUndo = 32026;
constexpr int kCopy = 32028;
constexpr int kPaste = 32029;
constexpr int kSelectAll = 32031;

// Places an element with a palette tool (item of count) at a place of the canvas and names it by
// typing; the select tool then ends the typing.
void Place(Program& p, const std::string& window, int item, int count, const std::string& name)
{
    Pane palette;
    Pane canvas;
    ASSERT_TRUE(p.PaneOf(window, "Palette", &palette));
    ASSERT_TRUE(p.PaneOf(window, "Canvas", &canvas));
    const int step = (palette.bottom - palette.top) / count;
    // The tool, then the sheet, each click taken before the next.
    ASSERT_TRUE(p.ClickDone(palette.CentreX(), palette.top + step * item + step / 2, "the click on the tool"));
    p.Poll([](const State&) { return true; }, 1);   // the probe as it reads now
    const std::string before = Program::Has(p.s, window, kUndo) ? Program::Item(p.s, window, kUndo).text : "";
    Click(canvas.left + 150, canvas.top + 120);
    ASSERT_TRUE(p.WaitFor(name + " placed", [&](const State& q) {
        return Program::Has(q, window, kUndo) && Program::Item(q, window, kUndo).text != before;
    }));
    // The name typed, checked as it shows on the sheet; the select tool and a click on the empty
    // sheet end the typing.
    const auto typing = [&window](const State& q) {
        auto w = q.windows.find(window);
        return w != q.windows.end() ? w->second.typing : std::string();
    };
    ASSERT_TRUE(p.WaitFor(window + " with the keyboard", [&window](const State& q) { return Program::TakesKeys(q, window); }));
    ASSERT_TRUE(p.TypeInto(name, typing));
    ASSERT_TRUE(p.ClickDone(palette.CentreX(), palette.top + step / 2, "the click on the select tool"));
    ASSERT_TRUE(p.ClickDone(canvas.right - 30, canvas.bottom - 30, "the click on the empty sheet"));
    ASSERT_TRUE(p.WaitFor("the name taken", [&window](const State& q) {
        return q.windows.count(window) != 0 && !q.windows.at(window).typingShown;
    }));
}

// Edit > Select All, then Ctrl+C.
void CopyAll(Program& p, const std::string& window)
{
    ASSERT_TRUE(p.Choose(window, kEditMenu, kSelectAll));
    ASSERT_TRUE(p.MenuEnabled(window, kCopy));
    ASSERT_TRUE(p.Keys(window, {"key", "ctrl+c"}));
}

// Ctrl+V in the window, once its Paste is enabled; the Undo item then names the paste.
void PasteWithKey(Program& p, const std::string& window)
{
    ASSERT_TRUE(p.MenuEnabled(window, kPaste)) << "the clipboard holds shapes: Paste is enabled in " << window;
    ASSERT_TRUE(p.Keys(window, {"key", "ctrl+v"}));
    EXPECT_TRUE(p.WaitFor("Undo Paste in " + window, [&](const State& q) {
        return Program::Has(q, window, kUndo) && Program::Item(q, window, kUndo).text == "Undo Paste";
    }));
}

// The formats that the desktop's clipboard offers now.
std::vector<std::string> DesktopTargets()
{
    std::vector<std::string> names;
    GdkAtom* targets = nullptr;
    gint n = 0;
    if (gtk_clipboard_wait_for_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &targets, &n)) {
        for (gint i = 0; i < n; ++i) {
            gchar* name = gdk_atom_name(targets[i]);
            names.emplace_back(name);
            g_free(name);
        }
        g_free(targets);
    }
    return names;
}

bool Offers(const std::vector<std::string>& targets, const std::string& name)
{
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

using GtkDiagramClipboard = DrivenTest;

// Two programs, each with its own data source; the first has two object diagrams and a class
// diagram open, the second one object diagram. What the first copies, the windows already open
// (its own second diagram, the second program's) can paste as soon as the user turns to them.
TEST_F(GtkDiagramClipboard, ShapesCopiedAndPastedWithinAndBetweenDiagramsAndPrograms)
{
    const std::string dir = gtkprobe::ShotDir();
    const std::string first = "Top Level Category : First objects";
    const std::string second = "Top Level Category : Second objects";
    const std::string classes = "Top Level Category : Classes";

    TempDir root;
    ASSERT_TRUE(InstallWithSample(root.Path() + "/one"));
    ASSERT_TRUE(InstallWithSample(root.Path() + "/two"));

    Program a(root.Path() + "/one", root.Path() + "/probe1");
    ASSERT_TRUE(a.OpenProject());
    ASSERT_TRUE(a.CheckOut());
    ASSERT_TRUE(a.NewDiagram(20305, "First objects"));
    ASSERT_TRUE(a.NewDiagram(20305, "Second objects"));
    ASSERT_TRUE(a.NewDiagram(20304, "Classes"));
    // The manager lists class diagrams, then object diagrams, each kind by name, the sample's
    // "The Bank" and "Paying Interest" among them.
    ASSERT_TRUE(a.OpenDocument(0, classes));
    ASSERT_TRUE(a.OpenDocument(4, second));
    ASSERT_TRUE(a.OpenDocument(2, first));

    Program b(root.Path() + "/two", root.Path() + "/probe2");
    ASSERT_TRUE(b.OpenProject());
    ASSERT_TRUE(b.CheckOut());
    ASSERT_TRUE(b.NewDiagram(20305, "First objects"));
    ASSERT_TRUE(b.OpenDocument(1, first));
    ASSERT_TRUE(b.WaitMenu(first, kPaste, false)) << "nothing copied yet";

    // Within one diagram: Select All, Ctrl+C, Ctrl+V.
    ASSERT_TRUE(a.ToFront(first));
    ASSERT_NO_FATAL_FAILURE(Place(a, first, 2, 8, "teller"));
    ASSERT_NO_FATAL_FAILURE(CopyAll(a, first));
    ASSERT_NO_FATAL_FAILURE(PasteWithKey(a, first));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_clip_pasted.png"));
    EXPECT_TRUE(Offers(DesktopTargets(), "application/x-brenik-DVCN"));

    // Into the second diagram, open since before the copy.
    ASSERT_TRUE(a.ToFront(second));
    ASSERT_NO_FATAL_FAILURE(PasteWithKey(a, second));

    // Into the diagram of the second program, through the desktop's clipboard.
    ASSERT_TRUE(b.ToFront(first));
    ASSERT_NO_FATAL_FAILURE(PasteWithKey(b, first));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_clip_other_program.png"));

    // A class diagram copies a picture of its shapes, and no shapes: Paste stays disabled there
    // and, once the second program sees the new clipboard, there too.
    ASSERT_TRUE(a.ToFront(classes));
    ASSERT_NO_FATAL_FAILURE(Place(a, classes, 2, 7, "Teller"));
    ASSERT_NO_FATAL_FAILURE(CopyAll(a, classes));
    // (The copied objects came with a picture too: what tells the two apart is the shapes.)
    EXPECT_TRUE(a.Poll([](const State&) {
        const std::vector<std::string> t = DesktopTargets();
        return Offers(t, "image/png") && !Offers(t, "application/x-brenik-DVCN");
    }, kPatience)) << "only the class diagram's picture is on the desktop's clipboard";
    EXPECT_TRUE(a.WaitMenu(classes, kPaste, false));
    ASSERT_TRUE(b.ToFront(first));
    EXPECT_TRUE(b.WaitMenu(first, kPaste, false));

    EXPECT_TRUE(b.Exit(first));
    EXPECT_TRUE(a.Exit(classes));
}

// Another program offers the program's own format with bytes that are no copied shapes: Paste is
// enabled for it, and Ctrl+V pastes nothing and says, in a box, that the clipboard's contents could
// not be read (gtk_clip_unreadable.png shows it).
TEST_F(GtkDiagramClipboard, DamagedShapesOnTheClipboardAreToldNotPasted)
{
    const std::string objects = "Top Level Category : Objects";
    TempDir root;
    ASSERT_TRUE(InstallWithSample(root.Path() + "/prog"));
    Program p(root.Path() + "/prog", root.Path() + "/probe");
    // The document list: "The Bank", then the object diagrams by name.
    ASSERT_TRUE(p.OpenProject() && p.CheckOut() && p.NewDiagram(20305, "Objects"));
    ASSERT_TRUE(p.OpenDocument(1, objects));

    // This process owns the desktop's clipboard; the probe's waits serve it.
    static const char kDamaged[] = "\x02" "B not shapes at all";
    GtkTargetEntry target{const_cast<gchar*>("application/x-brenik-DVCN"), 0, 0};
    ASSERT_TRUE(gtk_clipboard_set_with_data(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1,
        [](GtkClipboard*, GtkSelectionData* sel, guint, gpointer) {
            gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8,
                                   reinterpret_cast<const guchar*>(kDamaged), sizeof kDamaged - 1);
        },
        nullptr, nullptr));
    // The diagram looks at the clipboard again when the user comes back to it.
    ASSERT_TRUE(p.ToFront(Program::kManager));
    ASSERT_TRUE(p.ToFront(objects));
    ASSERT_TRUE(p.MenuEnabled(objects, kPaste));
    ASSERT_TRUE(p.Keys(objects, {"key", "ctrl+v"}));
    ASSERT_TRUE(p.WaitFor("the box about the clipboard", Program::QuestionTakesKeys));
    EXPECT_EQ(p.s.questionText, "The clipboard's contents could not be read: nothing was pasted.");
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_clip_unreadable.png"));
    Xdo({"key", "Return"});
    ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_NE(p.Menu(objects, kUndo).text, "Undo Paste") << "nothing was pasted";
    EXPECT_TRUE(p.Exit(objects));
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace
