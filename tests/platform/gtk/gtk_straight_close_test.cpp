// A diagram's close sent straight to its window (WM_PROTOCOLS / WM_DELETE_WINDOW to the window
// itself, as some window managers and desktop tools send it) while the object's dialog that a
// double click asked for is being made, in the real program on an X display with a window
// manager: the Object Specification opens, OK answers it, and then the diagram closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "gtk_probe.h"
#include "gtk_straight_close.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// The X id of the program's top-level window of that title that is not a dialog.
std::string ManagedWindow(const std::string& title)
{
    for (const Managed& m : Stacking())
        if (m.title == title && !m.dialog)
            return m.id;
    return "";
}

using GtkStraightClose = DrivenTest;

// Ten times: the diagram "Paying Interest" opened, a double click on its object bank and the close
// sent straight to the diagram's window queued together; the Object Specification opens with the
// keyboard, Return answers it with OK, and the diagram's window goes.
TEST_F(GtkStraightClose, ADiagramsCloseQueuedWithADoubleClickOnAnObjectIsMadeAfterOk)
{
    if (!WindowManagerRuns())
        GTEST_SKIP() << "no window manager runs";
    TempDir root;
    ASSERT_TRUE(InstallWithSample(root.Path() + "/prog"));
    Program p(root.Path() + "/prog", root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    const std::string spec = "Object Specification";
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DiagramWindow d(p, kObjects);
        ASSERT_TRUE(p.OpenDocument(1, kObjects) && d.Find() && d.SelectNothing());
        const std::string id = ManagedWindow(kObjects);
        ASSERT_FALSE(id.empty()) << "the window manager keeps no window " << kObjects;
        d.DoubleClickAt(SamplePx(12000), SamplePx(12000));
        ASSERT_TRUE(SendDeleteWindow(id));
        ASSERT_TRUE(p.WaitFor(spec + " with the keyboard", [&spec](const State& q) {
            return Program::ModalTakesKeys(q) && q.windows.count(spec) != 0;
        }));
        EXPECT_TRUE(p.s.windows.count(kObjects)) << "the diagram stays while its object's dialog runs";
        ASSERT_TRUE(p.ModalKeys({"key", "Return"}));
        ASSERT_TRUE(p.WaitFor("the diagram closed once the dialog returned", [](const State& q) {
            return q.modal == 0 && q.windows.count(kObjects) == 0 && q.closing.empty();
        }));
    }
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
