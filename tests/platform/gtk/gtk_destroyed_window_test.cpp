// Windows of the real program destroyed by another client of the display (XDestroyWindow, as
// `xdotool windowclose` does), run under scripts/xvfb-test.sh with a window manager, GLib's
// criticals and warnings fatal in the program: each window is taken as closed, as its close box
// would close it, and the rest of the program goes on. The project list closes, and Project List...
// brings it back; a Class Specification closes as Cancel closes it; a diagram of a checked-out
// category closes keeping the class placed in it, which shows when it opens again; the Console that
// holds typed text asks whether to save it in a box of its own, and Cancel there brings the Console
// back with its text; the project manager closes; then Exit ends the run well.
// And in this process: a window destroyed while the driver still asks the display about it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kList = "Project List: Sample Projects";
constexpr const char* kSpec = "Class Specification";

// Whether the probe shows a window of that title.
bool Shows(const State& q, const std::string& title)
{
    auto w = q.windows.find(title);
    return w != q.windows.end() && w->second.shown;
}
bool Has(const State& q, const std::string& title) { return q.windows.count(title) != 0; }

class GtkDestroyedWindow : public DrivenTest {
protected:
    // Destroys the program's window of that title from outside, once it shows settled.
    bool Destroy(Program& p, const std::string& title)
    {
        if (!p.WaitFor(title + " settled", [&title](const State& q) { return Program::Settled(q, title); }))
            return false;
        const std::string id = ManagedWindow(title, true);
        if (id.empty()) {
            ADD_FAILURE() << "the window manager keeps no window " << title << ": " << StackingText(Stacking());
            return false;
        }
        return DestroyFromOutside(id);
    }
};

TEST_F(GtkDestroyedWindow, EachWindowDestroyedFromOutsideIsTakenAsClosed)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Console]\nl CnslAtStartup=1\n[Config]\nl SaveOnExit=0\n");
    // A warning (GDK's "unexpectedly destroyed" among them) ends the program as a critical does.
    Program p(prog, root.Path() + "/probe",
              Program::Environment{{{"BRENIK_CFG", cfg}, {"G_DEBUG", "fatal-criticals,fatal-warnings"}}});
    ASSERT_TRUE(p.WaitFor("the project list and the Console", [](const State& q) {
        return Shows(q, kList) && Shows(q, "Console");
    }));

    // The project list, and Project List... again.
    ASSERT_TRUE(Destroy(p, kList));
    ASSERT_TRUE(p.WaitFor("the project list closed", [](const State& q) { return !Has(q, kList); }));
    ASSERT_TRUE(p.Choose(kTask, 20147, 20149));
    ASSERT_TRUE(p.OpenProject());

    // A class placed in The Bank, checked out; Account's specification, then the diagram.
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 300, 220, "Vault"));
    ASSERT_TRUE(d.OpenSpec(SamplePx(12000), SamplePx(10000), kSpec));
    ASSERT_TRUE(Destroy(p, kSpec));
    ASSERT_TRUE(p.WaitFor("the specification closed", [](const State& q) {
        return q.modal == 0 && !Has(q, kSpec) && Shows(q, kClasses);
    }));
    ASSERT_TRUE(Destroy(p, kClasses));
    ASSERT_TRUE(p.WaitFor("the diagram closed", [](const State& q) { return !Has(q, kClasses) && q.busy == 0; }));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    EXPECT_TRUE(p.WaitFor("the class placed before, drawn on the sheet", [](const State& q) {
        for (const Window::SheetText& t : q.windows.at(kClasses).sheetTexts)
            if (t.text == "Vault")
                return true;
        return false;
    }));

    // The Console with text typed in it: asked about in a box of its own; Cancel keeps it.
    ASSERT_TRUE(p.ToFront("Console"));
    ASSERT_TRUE(p.Keys("Console", {"type", "note"}));
    ASSERT_TRUE(p.WaitFor("the note typed", [](const State& q) {
        return Has(q, "Console") && q.windows.at("Console").typing.find("note") != std::string::npos;
    }));
    ASSERT_TRUE(Destroy(p, "Console"));
    ASSERT_TRUE(p.WaitFor("the question", [](const State& q) {
        return Program::QuestionTakesKeys(q) && q.questionText == "Save changes to \"Console\" before closing?" &&
               !Shows(q, "Console");
    }));
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_destroyed_console_question.png"));
    ASSERT_TRUE(p.QuestionKeys({"key", "Escape"}));
    ASSERT_TRUE(p.WaitFor("the Console back with its text", [](const State& q) {
        return !q.question && Program::Settled(q, "Console") &&
               q.windows.at("Console").typing.find("note") != std::string::npos;
    }));

    // The project manager; the program goes on to its Exit.
    ASSERT_TRUE(Destroy(p, Program::kManager));
    ASSERT_TRUE(p.WaitFor("the project manager closed", [](const State& q) {
        return !Has(q, Program::kManager) && Shows(q, kClasses);
    }));
    EXPECT_TRUE(p.ExitSavingTheConsole(kTask, "console.txt"));
}

// A window of the program that another client destroys while the program still asks the display
// about it, before it has read the display's news of the destruction (where the window stands, as
// the driver and the probe ask): the request's failure ends nothing, and the window is then taken
// as closed, its close made by its handler, with the task window going on.
TEST(GtkDestroyedBeforeItsNews, TheProgramsRequestsOnTheWindowFailWithoutEndingIt)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    RCT rect{80, 80, 480, 380};
    const WINDOW win = xvt_win_create(W_DOC, &rect, "Destroyed Meanwhile", 0, xvtp_task_win(), WSF_CLOSE, EM_ALL,
                                      [](WINDOW w, EVENT* e) -> long {
                                          if (e->type == E_CLOSE)
                                              xvt_vobj_destroy(w);
                                          return 0;
                                      },
                                      nullptr);
    ASSERT_NE(win, NULL_WIN);
    ASSERT_TRUE(gtkwin::WaitUntil([win] { return gtkwin::Settled(win); }));
    GtkWidget* top = xvtp_gtk_toplevel(win);
    GdkWindow* gw = gtk_widget_get_window(top);
    const std::string id = ManagedWindow("Destroyed Meanwhile");
    ASSERT_FALSE(id.empty()) << StackingText(Stacking());
    ASSERT_TRUE(DestroyFromOutside(id));
    // Asked before any event is read: the X server answers with BadWindow.
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    gdk_display_sync(gtk_widget_get_display(top));
    EXPECT_TRUE(gtkwin::WaitUntil([win] { return !xvt_vobj_is_valid(win); })) << "the window taken as closed";
    EXPECT_TRUE(xvt_vobj_is_valid(xvtp_task_win()));
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
