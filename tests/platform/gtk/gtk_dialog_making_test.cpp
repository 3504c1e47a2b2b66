// What the user gives while a modal dialog is being made, in real GTK windows under a window manager
// (run under scripts/xvfb-test.sh), with GTK criticals fatal: a click that brings another window to
// the front while the dialog is made moves the program's focus out of it, and the dialog still
// opens with the keyboard focus on its first stop that GTK lets take it, whatever kind of control
// that is; in the real program the Inheritance Relation Specification of "The Bank", whose first
// stop is its Access drop-down list, opens so after the manager was brought up while it was made,
// and the window manager's close of "Paying Interest" asked while its object's Object Specification
// is made is made once the dialog has returned. The real program's dialogs are held at their
// making by the driver's hold (BRENIK_GTK_HOLD) while the test acts, so that what comes in comes
// in then, whatever the machine's pace.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;
using gtkwin::WaitUntil;

// ---------------------------------------------------------------------------------------------
// This process's windows: a window in front, another beside it whose pane takes the program's
// focus whenever the window comes to the front (as a diagram's canvas does), and a modal dialog
// over the front window whose making clicks the other window.

constexpr int kDialog = 9761, kFirst = 3, kSecond = 4, kOk = 1;

WINDOW gOther = NULL_WIN;
WINDOW gOtherPane = NULL_WIN;
std::vector<const char*> gItems;   // what the dialog's first control lists

long OtherHandler(WINDOW, EVENT* ep)
{
    if (ep->type == E_FOCUS && ep->v.active != 0 && gOtherPane != NULL_WIN)
        xvt_scr_set_focus_vobj(gOtherPane);
    return 0;
}

// A click on the other window while the dialog is made: the window manager brings it to the front,
// and once GTK has told the driver so the making goes on, the program's taking of that click and of
// the window's coming to the front queued behind the making.
long DialogHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_CREATE) {
        if (WINDOW first = xvt_win_get_ctl(win, kFirst))
            for (const char* item : gItems)
                xvt_list_add(first, -1, item);
        int x = 0, y = 0;
        EXPECT_TRUE(gtkwin::RootCentre(xvtp_gtk_area(gOther), &x, &y));
        EXPECT_TRUE(FakeClick(x, y, 1));
        const gint64 until = Deadline();
        while (!gtkwin::Active(gOther) && g_get_monotonic_time() < until)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(2000);
        EXPECT_TRUE(gtkwin::Active(gOther)) << "the other window never came to the front";
    }
    if (ep->type == E_CLOSE)
        xvt_vobj_destroy(win);
    return 0;
}

class GtkDialogMaking : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = Unfit(true); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
        RCT left{60, 20, 360, 320};
        front_ = xvt_win_create(W_DOC, &left, "Front", 0, xvtp_task_win(), WSF_SIZE, EM_ALL,
                                [](WINDOW, EVENT*) -> long { return 0; }, nullptr);
        RCT right{60, 420, 360, 720};
        gOther = xvt_win_create(W_DOC, &right, "Other", 0, xvtp_task_win(), WSF_SIZE, EM_ALL, OtherHandler, nullptr);
        RCT pane{0, 0, 200, 200};
        gOtherPane = xvt_win_create(W_PLAIN, &pane, "Other's pane", 0, gOther, 0, EM_ALL,
                                    [](WINDOW, EVENT*) -> long { return 0; }, nullptr);
        ASSERT_NE(front_, NULL_WIN);
        ASSERT_NE(gOtherPane, NULL_WIN);
        xvtp_activate(front_);
        ASSERT_TRUE(WaitUntil([this] { return gtkwin::Active(front_) && gtk_widget_get_mapped(xvtp_gtk_area(gOther)); }));
    }
    void TearDown() override
    {
        gOther = gOtherPane = NULL_WIN;
        xvtp_reset();
        xvtp_gtk_stop();
    }
    WINDOW front_ = NULL_WIN;
};

// Each kind of control as a dialog's first stop (before it only a static text; after it the
// default button, OK), the dialog made while the user clicks another window: no critical, the
// dialog shows in front with the keyboard, and the focus is on that stop; where GTK lets the
// control take none (a drop-down list with nothing to choose), on the next stop.
TEST_F(GtkDialogMaking, TheFirstStopOfEachKindTakesTheFocusAfterAClickOnAnotherWindow)
{
    using K = ResCtlKind;
    const struct Case {
        const char* what;
        std::vector<ResControl> first;
        std::vector<const char*> items;
        int focused;
    } cases[] = {
        {"a drop-down list", {ResCtl(K::ListButton, kFirst, "", 50, 6, 100, 14)}, {"public", "private"}, kFirst},
        {"an empty drop-down list", {ResCtl(K::ListButton, kFirst, "", 50, 6, 100, 14)}, {}, kOk},
        {"a list", {ResCtl(K::ListBox, kFirst, "", 50, 6, 100, 40)}, {"one", "two"}, kFirst},
        {"a check box", {ResCtl(K::CheckBox, kFirst, "Friend", 50, 6, 80, 13)}, {}, kFirst},
        {"a radio group",
         {ResCtl(K::RadioButton, kFirst, "Simple", 50, 6, 80, 13, kResCtlGroup),
          ResCtl(K::RadioButton, kSecond, "Complex", 50, 22, 80, 13)},
         {},
         kFirst},
        {"an edit field", {ResCtl(K::Edit, kFirst, "", 50, 6, 100, 12)}, {}, kFirst},
        {"a multi-line field", {ResCtl(K::Edit, kFirst, "", 50, 6, 100, 30, kResCtlMultiline)}, {}, kFirst},
        {"a button", {ResCtl(K::PushButton, kFirst, "More", 50, 6, 50, 14)}, {}, kFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ResControl> controls{ResCtl(K::Text, 2, "First:", 6, 8, 40, 10)};
        controls.insert(controls.end(), c.first.begin(), c.first.end());
        controls.push_back(ResCtl(K::PushButton, kOk, "OK", 100, 70, 50, 14, kResCtlDefault));
        ResAddTemplate(ResDialog(kDialog, "Made while elsewhere", 160, 90, controls));
        gItems = c.items;
        xvtp_activate(front_);
        ASSERT_TRUE(WaitUntil([this] { return gtkwin::Active(front_); }));
        // The dialog shown in front with the keyboard (the program's own front window is the other
        // one, which the user brought up).
        const auto dialog = [] {
            const XvtCore& core = xvtp_core();
            WINDOW d = core.modalStack.empty() ? NULL_WIN : core.modalStack.back();
            return d != NULL_WIN && gtkwin::Active(d) ? d : NULL_WIN;
        };
        int focused = -1;
        gtkwin::Script user({{"the dialog in front with the focus on a control",
                              [&] { return dialog() != NULL_WIN && gtkwin::FocusedId(dialog()) != -1; },
                              [&] {
                                  focused = gtkwin::FocusedId(dialog());
                                  xvtp_close(dialog());
                              }}});
        user.Start();
        EXPECT_NE(xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, DialogHandler, nullptr), NULL_WIN);
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(focused, c.focused);
    }
}

// ---------------------------------------------------------------------------------------------
// The real program, its dialogs' making held while the test acts.

class GtkProgramDialogMaking : public DrivenTest {
protected:
    void SetUp() override
    {
        DrivenTest::SetUp();
        if (IsSkipped())
            return;
        if (!WindowManagerRuns())
            GTEST_SKIP() << "no window manager runs";
        ASSERT_TRUE(InstallWithSample(root_.Path() + "/prog"));
        hold_ = root_.Path() + "/hold";
        p_ = std::make_unique<Program>(root_.Path() + "/prog", root_.Path() + "/probe",
                                       Program::Environment{{{"BRENIK_GTK_HOLD", hold_}}});
        ASSERT_TRUE(p_->OpenProject());
        ASSERT_TRUE(p_->CheckOut());
    }
    // The sample's diagram in row k of the manager's document list opened in d, nothing selected.
    bool Open(int k, DiagramWindow& d, const char* title)
    {
        return p_->OpenDocument(k, title) && d.Find() && d.SelectNothing();
    }
    // A double click at (x, y) of the diagram's canvas, in the sample's units, with the making of
    // the dialog it opens held; false when the probe does not show the dialog titled title held.
    bool DoubleClickHeld(DiagramWindow& d, int x, int y, const std::string& title)
    {
        std::ofstream(hold_) << "held\n";
        d.DoubleClickAt(SamplePx(x), SamplePx(y));
        return p_->WaitFor(title + " held at its making", [&title](const State& q) { return q.holding == title; });
    }
    // Lets the making go on; false when the probe shows it still held.
    bool Release()
    {
        unlink(hold_.c_str());
        return p_->WaitFor("the making let go", [](const State& q) { return q.holding.empty(); });
    }

    TempDir root_;
    std::string hold_;
    std::unique_ptr<Program> p_;
};

// The Inheritance Relation Specification of "The Bank", held at its making while the user brings
// the project manager to the front: the manager's pane takes the program's focus, and the dialog
// still opens with its first stop, the Access drop-down list (26), focused, and no critical.
TEST_F(GtkProgramDialogMaking, TheInheritanceSpecificationOpensOnItsDropDownAfterAnotherWindowCameUp)
{
    Program& p = *p_;
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(Open(0, d, kClasses));
    const std::string spec = "Inheritance Relation Specification";
    ASSERT_TRUE(DoubleClickHeld(d, 12000, 21500, spec));
    p.Raise(Program::kManager);
    ASSERT_TRUE(p.WaitFor("the manager in front while the dialog is made", [](const State& q) {
        auto w = q.windows.find(Program::kManager);
        return w != q.windows.end() && w->second.active;
    }));
    ASSERT_TRUE(Release());
    ASSERT_TRUE(p.WaitFor(spec + " in front with the keyboard", [&spec](const State& q) {
        auto w = q.windows.find(spec);
        return Program::ModalTakesKeys(q) && w != q.windows.end() && w->second.active && w->second.focus != -1;
    }));
    EXPECT_EQ(p.s.windows[spec].focus, 26) << "the Access drop-down list has the focus";
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_dialog_made_while_elsewhere.png"));
    ASSERT_TRUE(p.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(p.WaitFor(spec + " closed", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(p.Exit(kClasses));
}

// The window manager's close of "Paying Interest" asked while the Object Specification of its
// object bank is held at its making: the close waits for the dialog, and once OK has closed it the
// diagram's window goes.
TEST_F(GtkProgramDialogMaking, ADiagramsCloseAskedWhileItsObjectsDialogIsMadeIsMadeAfterOk)
{
    Program& p = *p_;
    DiagramWindow d(p, kObjects);
    ASSERT_TRUE(Open(1, d, kObjects));
    const std::string id = ManagedWindow(kObjects);
    ASSERT_FALSE(id.empty()) << "the window manager keeps no window " << kObjects;
    const std::string spec = "Object Specification";
    const unsigned long clicked = ServerTime();
    ASSERT_TRUE(DoubleClickHeld(d, 12000, 12000, spec));
    // The double click's last release taken, the close is the one action that comes in after.
    ASSERT_TRUE(p.WaitFor("the double click taken", [clicked](const State& q) { return q.release >= clicked; }));
    const int before = p.s.held;
    ASSERT_TRUE(ManagerCloses(id));
    ASSERT_TRUE(p.WaitFor("the close taken while the dialog is made", [before](const State& q) { return q.held > before; }));
    ASSERT_TRUE(Release());
    ASSERT_TRUE(p.WaitFor("the close waiting for " + spec, [&spec](const State& q) {
        return Program::ModalTakesKeys(q) && q.windows.count(spec) &&
               std::find(q.closing.begin(), q.closing.end(), kObjects) != q.closing.end();
    }));
    EXPECT_TRUE(p.s.windows.count(kObjects)) << "the diagram stays while its object's dialog runs";
    ASSERT_TRUE(p.ModalKeys({"key", "Return"}));
    EXPECT_TRUE(p.WaitFor("the diagram closed once the dialog returned", [](const State& q) {
        return q.modal == 0 && q.windows.count(kObjects) == 0 && q.closing.empty();
    }));
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
