// One class shown by two shapes of a class diagram, in the real program on an X display with the
// sample data source beside it: the user places two classes, makes the second one show the first
// one's class with Attach Class, and renames the class through the first shape's Class
// Specification, then by typing in place in the second shape. The other shape shows the new name
// at once each time, as View > Refresh would show it.
// xdotool acts; the driver's probe file tells where panes, controls and list rows are;
// screenshots of the root window show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Attached";

using GtkClassRename = DrivenTest;

TEST_F(GtkClassRename, EveryShapeOfARenamedClassShowsTheNewNameAtOnce)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    ASSERT_TRUE(r.OpenNewDiagram(20304, "Attached", kDiagram));
    DiagramWindow d(r, kDiagram);
    ASSERT_TRUE(d.Find());
    const Pane& canvas = d.Canvas();
    const int ax = 120, bx = 380, y = 150;
    ASSERT_TRUE(d.PlaceClass(0, ax, y, "Piece"));
    ASSERT_TRUE(d.PlaceClass(0, bx, y, "Spare"));
    const int top = canvas.top + y - 30, bottom = canvas.top + y + 30;
    const auto shape = [&](const std::string& shot, int x) {
        return ShotPixels(shot, canvas.left + x - 45, top, canvas.left + x + 45, bottom);
    };
    const std::string placed = dir + "/gtk_class_rename_placed.png";
    ASSERT_TRUE(r.ShotDrawn(placed));
    ASSERT_TRUE(shape(placed, bx) != shape(placed, ax)) << "the two classes drawn with their names";

    // The second shape shows the first one's class.
    ASSERT_TRUE(d.Select(bx, y));
    ASSERT_TRUE(r.Choose(kDiagram, 20314, 20319));
    ASSERT_TRUE(r.WaitFor("Attach Class, listing Piece", [](const State& q) {
        return q.modal == 1 && q.rows.count("Piece") && q.rows.at("Piece").shown && q.controls.count("OK") &&
               q.controls.at("OK").shown;
    }));
    ASSERT_TRUE(r.ClickDone(r.s.rows["Piece"].x, r.s.rows["Piece"].y, "the click on Piece"));
    ASSERT_TRUE(r.ClickButton("OK"));
    ASSERT_TRUE(r.WaitFor("Attach Class to close", [](const State& q) { return q.modal == 0; }));
    ASSERT_TRUE(d.SelectNothing());
    const std::string attached = dir + "/gtk_class_rename_attached.png";
    ASSERT_TRUE(r.ShotDrawn(attached));
    ASSERT_TRUE(shape(attached, bx) != shape(placed, bx)) << "the second shape shows the first one's class";

    // The class renamed through the first shape's specification.
    d.DoubleClickAt(ax, y);
    ASSERT_TRUE(r.WaitFor("the Class Specification", [](const State& q) {
        return q.modal == 1 && q.controls.count("Piece") && q.controls.at("Piece").shown && q.controls.count("OK");
    }));
    // The name opens selected in its field: typing replaces it.
    ASSERT_TRUE(r.ModalKeys({"type", "--delay", "30", "Ledger"}));
    ASSERT_TRUE(r.WaitFor("the new name in the field", [](const State& q) { return q.controls.count("Ledger") != 0; }));
    ASSERT_TRUE(r.ClickButton("OK"));
    ASSERT_TRUE(r.WaitFor("the Class Specification to close", [](const State& q) { return q.modal == 0; }));
    const std::string renamed = dir + "/gtk_class_rename_renamed.png";
    ASSERT_TRUE(r.ShotDrawn(renamed));
    EXPECT_TRUE(shape(renamed, bx) != shape(attached, bx))
        << "the attached shape shows the name given in the specification";

    // Then renamed by typing in place in the second shape: a click selects it, a click on its
    // name starts the typing, which replaces the name's letters. The clicks stand further apart
    // than a double click's (which would open the specification).
    ASSERT_TRUE(d.SelectNothing());
    ASSERT_TRUE(d.Select(bx, y));
    DiagramWindow::PastADoubleClick();
    ASSERT_TRUE(r.ClickDone(d.Canvas().left + bx, d.Canvas().top + y + 4, "the click on the name"));
    ASSERT_TRUE(r.Keys(kDiagram, {"key", "End"}));
    ASSERT_TRUE(r.WaitFor("the name being typed", [&d](const State& q) {
        return d.Typing(q) != nullptr && *d.Typing(q) == "Ledger";
    }));
    ASSERT_TRUE(r.Keys(kDiagram, {"key", "--delay", "30", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                  "BackSpace", "BackSpace"}));
    ASSERT_TRUE(r.WaitFor("the name's letters gone", [&d](const State& q) {
        return d.Typing(q) != nullptr && d.Typing(q)->empty();
    }));
    ASSERT_TRUE(r.TypeInto("Part", [&d](const State& q) { return d.Typing(q) != nullptr ? *d.Typing(q) : std::string(); }));
    d.Item(0);
    ASSERT_TRUE(d.SelectNothing());
    ASSERT_TRUE(r.WaitFor("the typing ended", [&d](const State& q) { return d.Typing(q) == nullptr; }));
    const std::string typed = dir + "/gtk_class_rename_typed.png";
    ASSERT_TRUE(r.ShotDrawn(typed));
    EXPECT_TRUE(shape(typed, ax) != shape(renamed, ax)) << "the first shape shows the name typed in the other one";

    // View > Refresh shows what the model holds.
    ASSERT_TRUE(r.Choose(kDiagram, 20321, 20123));
    const std::string refreshed = dir + "/gtk_class_rename_refreshed.png";
    ASSERT_TRUE(r.ShotDrawn(refreshed));

    // Each shape where it stands on the screen: the one renamed through the other shows the new
    // name at once, as View > Refresh shows it.
    ASSERT_FALSE(shape(attached, bx).empty());
    EXPECT_TRUE(shape(typed, ax) == shape(refreshed, ax)) << "the first shape shows what View > Refresh shows";
    EXPECT_TRUE(shape(typed, bx) == shape(refreshed, bx)) << "the typed-in shape shows what View > Refresh shows";
    EXPECT_TRUE(r.Exit(kDiagram));
}

}  // namespace
