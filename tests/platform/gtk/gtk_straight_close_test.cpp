// A diagram's close sent straight to its window (WM_PROTOCOLS / WM_DELETE_WINDOW to the window
// itself, as some window managers and desktop tools send it) near a double click on an object or a
// class of the diagram, in the real program on an X display with a window manager, the program on a
// core that another process keeps busy. The window manager, which takes each press before the
// program does, may hand the program the close before the clicks, between them or after them:
// whenever it comes, the close is made once. Where no click had begun it is made at once; where one
// had, the specification that the double click opens runs with the diagram behind it, and the
// diagram closes once its OK has answered it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iterator>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

using GtkStraightClose = DrivenTest;

// The close's moments, in ms from the double click's first press: from well before it to well after
// its second release, through the gap between the clicks.
constexpr int kCloseAt[] = {-200, -100, -40, -15, 0, 15, 60, 110, 135, 200, 300};

// At each moment, on "Paying Interest" (its object bank) and on "The Bank" (its class Account): the
// diagram opened, nothing selected, the double click given (its second press 120 ms after the
// first, or both at once as a tool gives them, at every other moment) and the close sent straight
// at that moment. The diagram's window goes every time: either at once, and no specification
// opens, or the object's or the class's specification opens with the keyboard while the diagram
// stays behind it with its close shown waiting, and the diagram goes once Return has answered it.
TEST_F(GtkStraightClose, ACloseNearADoubleClickOnAnObjectOrAClassIsMadeOnce)
{
    if (!WindowManagerRuns())
        GTEST_SKIP() << "no window manager runs";
    TempDir root;
    ASSERT_TRUE(InstallWithSample(root.Path() + "/prog"));
    BusyCore busy;
    Program p(root.Path() + "/prog", root.Path() + "/probe", "", OnTheBusyCore);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    const struct {
        int row;                 // in the manager's document list
        const char* diagram;
        int x, y;                // what is double-clicked, in the sample's units
        const char* spec;
    } kinds[] = {{1, kObjects, 12000, 12000, "Object Specification"},
                 {0, kClasses, 12000, 10000, "Class Specification"}};
    int opened = 0;
    for (size_t moment = 0; moment < std::size(kCloseAt); ++moment) {
        const int closeAt = kCloseAt[moment];
        const int gap = moment % 2 == 0 ? kDoubleClickGapMs : 0;
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string("the close ") + std::to_string(closeAt) + " ms from the first press, the second " +
                         std::to_string(gap) + " ms after it, on " + k.diagram);
            const std::string diagram = k.diagram, spec = k.spec;
            DiagramWindow d(p, diagram);
            ASSERT_TRUE(p.OpenDocument(k.row, diagram) && d.Find() && d.SelectNothing());
            // The click that selected nothing is over: no double click can make it its first half.
            DiagramWindow::PastADoubleClick();
            const std::string id = ManagedWindow(diagram);
            ASSERT_FALSE(id.empty()) << "the window manager keeps no window " << diagram;
            ASSERT_TRUE(DoubleClickAndCloseStraight(d.Canvas().left + SamplePx(k.x), d.Canvas().top + SamplePx(k.y),
                                                    id, closeAt, gap));
            // Either the specification opens, or the diagram goes and nothing is left to take.
            ASSERT_TRUE(p.WaitFor(spec + " with the keyboard, or the diagram closed", [&](const State& q) {
                return (Program::ModalTakesKeys(q) && q.windows.count(spec) != 0) ||
                       (q.modal == 0 && q.busy == 0 && q.windows.count(diagram) == 0 && q.closing.empty());
            }));
            if (p.s.modal != 0) {
                ++opened;
                EXPECT_TRUE(p.s.windows.count(diagram)) << "the diagram stays while the dialog runs";
                ASSERT_TRUE(p.WaitFor("the close waiting for the dialog", [&diagram](const State& q) {
                    return q.closing == std::vector<std::string>{diagram};
                }));
                ASSERT_TRUE(p.ModalKeys({"key", "Return"}));
                ASSERT_TRUE(p.WaitFor("the diagram closed once the dialog returned", [&diagram](const State& q) {
                    return q.modal == 0 && q.windows.count(diagram) == 0 && q.closing.empty();
                }));
            }
            for (const auto& [title, w] : p.s.windows)
                EXPECT_TRUE(title.find(" : ") == std::string::npos) << "a diagram opened: " << title;
        }
    }
    // Closes that came once the clicks had begun waited for what they opened.
    EXPECT_GT(opened, 0) << "no close waited for a specification";
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
