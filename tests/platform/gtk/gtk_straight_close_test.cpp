// A diagram's close sent straight to its window (WM_PROTOCOLS / WM_DELETE_WINDOW to the window
// itself, as some window managers and desktop tools send it) together with a double click on an
// object or a class of the diagram, in the real program on an X display with a window manager.
// The window manager, which takes each press before the program does, may hand the program the
// close between the two clicks, or before them: the specification still opens, OK answers it, and
// then the diagram closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

using GtkStraightClose = DrivenTest;

// Ten times, in turn on "Paying Interest" and "The Bank": the diagram opened, a double click on
// its object bank or its class Account and the close sent straight to the diagram's window queued
// together; the object's or the class's specification opens with the keyboard, Return answers it
// with OK, and the diagram's window goes.
TEST_F(GtkStraightClose, ADiagramsCloseQueuedWithADoubleClickOnAnObjectOrAClassIsMadeAfterOk)
{
    if (!WindowManagerRuns())
        GTEST_SKIP() << "no window manager runs";
    TempDir root;
    ASSERT_TRUE(InstallWithSample(root.Path() + "/prog"));
    Program p(root.Path() + "/prog", root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    const struct {
        int row;                 // in the manager's document list
        const char* diagram;
        int x, y;                // what is double-clicked, in the sample's units
        const char* spec;
    } kinds[] = {{1, kObjects, 12000, 12000, "Object Specification"},
                 {0, kClasses, 12000, 10000, "Class Specification"}};
    for (int round = 0; round < 10; ++round) {
        const auto& k = kinds[round % 2];
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", " + k.diagram);
        const std::string diagram = k.diagram, spec = k.spec;
        DiagramWindow d(p, diagram);
        ASSERT_TRUE(p.OpenDocument(k.row, diagram) && d.Find() && d.SelectNothing());
        const std::string id = ManagedWindow(diagram);
        ASSERT_FALSE(id.empty()) << "the window manager keeps no window " << diagram;
        d.DoubleClickAt(SamplePx(k.x), SamplePx(k.y));
        ASSERT_TRUE(ClosesStraight(id));
        ASSERT_TRUE(p.WaitFor(spec + " with the keyboard", [&spec](const State& q) {
            return Program::ModalTakesKeys(q) && q.windows.count(spec) != 0;
        }));
        EXPECT_TRUE(p.s.windows.count(diagram)) << "the diagram stays while the dialog runs";
        ASSERT_TRUE(p.ModalKeys({"key", "Return"}));
        ASSERT_TRUE(p.WaitFor("the diagram closed once the dialog returned", [&diagram](const State& q) {
            return q.modal == 0 && q.windows.count(diagram) == 0 && q.closing.empty();
        }));
    }
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
