// Windows that close while their menus are in use, with GTK criticals fatal in this process and in
// the program it starts. The real program is asked to close a diagram (Alt+F4) while it waits for
// another program's clipboard, and the user goes on with F10 and the arrows into the diagram's
// menus before the close is done; in this process, each kind of window is closed with its menu
// bar's menus or a drop-down list open, or just closed, and a menu bar is rebuilt while open.
// Afterwards F10 and the arrows work the menus of the window that is left. The window manager's
// close of a diagram or of the task window while a specification runs is made once it has closed.
// A diagram closed with a key while the next one reads the clipboard, on a core that another
// process keeps busy, raises no critical in the program whose probe runs meanwhile.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// The user asks to close a diagram (Alt+F4) while the program waits for the clipboard of another
// program (this process, which answers late), and goes on: F10 and the arrows open the diagram's
// menus before the program gets to the close. The diagram then closes with its menus, the program
// lives on, and F10 and the arrows open the menus of the window in front.
TEST(GtkWindowClose, ADiagramAskedToCloseGoesWithItsMenusOpenAndF10WorksTheNextWindow)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        int row;                 // in the manager's document list
        const char* title;
        int x, y;                // an element to select, in the sample's units
        const char* shot;
    } cases[] = {
        {0, kClasses, 12000, 10000, "gtk_close_class_diagram"},
        {1, kObjects, 12000, 12000, "gtk_close_object_diagram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir root;
        const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
        ASSERT_TRUE(InstallWithSample(prog));
        Program p(prog, probe);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.CheckOut());
        ASSERT_TRUE(p.OpenDocument(c.row, c.title));
        DiagramWindow d(p, c.title);
        ASSERT_TRUE(d.Find());
        d.ClickAt(SamplePx(c.x), SamplePx(c.y));
        ASSERT_TRUE(p.MenuEnabled(c.title, 32027)) << "the element selected (Cut enabled)";
        // Alt+O, the arrows into a submenu, Escape: each key that opens or closes a menu is
        // followed by the wait for the menus to show it.
        const auto menusShown = [&c](const State& q) {
            int n = 0;
            if (auto w = q.windows.find(c.title); w != q.windows.end())
                for (const auto& [tag, m] : w->second.menus)
                    n += m.shown;
            return n;
        };
        for (const char* k : {"alt+o", "Down", "Down", "Right", "Escape"}) {
            const int before = menusShown(p.s);
            ASSERT_TRUE(p.Keys(c.title, {"key", k}));
            if (std::string(k) != "Down") {
                ASSERT_TRUE(p.WaitFor(std::string("the menus after ") + k,
                                      [&](const State& q) { return menusShown(q) != before; }));
            }
        }
        ASSERT_TRUE(p.ToFront(Program::kManager));

        // This process takes the clipboard and serves it only later: the diagram, brought back
        // to the front, waits for it to see whether Paste can be offered.
        GtkTargetEntry target{const_cast<gchar*>("UTF8_STRING"), 0, 0};
        ASSERT_TRUE(gtk_clipboard_set_with_data(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1,
            [](GtkClipboard*, GtkSelectionData* sel, guint, gpointer) { gtk_selection_data_set_text(sel, "late", -1); },
            nullptr, nullptr));
        gdk_display_flush(gdk_display_get_default());
        // The diagram waits for the clipboard, so the probe stands still: the window manager tells
        // when the diagram has the keyboard.
        p.Raise(c.title);
        const gint64 raised = Deadline();
        while (ActiveTitle() != c.title && g_get_monotonic_time() < raised)
            g_usleep(50000);
        ASSERT_EQ(ActiveTitle(), c.title);
        // The keys queue up behind the program's wait, the close first (the window manager's).
        Xdo({"key", "alt+F4", "key", "F10", "Down", "Right"});
        EXPECT_TRUE(Shot(ShotDir() + "/" + c.shot + "_pending.png"));

        // This process serves the clipboard while it waits.
        ASSERT_TRUE(p.WaitFor("the diagram to close", [&c](const State& q) { return q.windows.count(c.title) == 0; }));
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + c.shot + "_closed.png"));
        ASSERT_TRUE(p.ToFront(Program::kManager));
        ASSERT_TRUE(p.Keys(Program::kManager, {"key", "F10"}));
        EXPECT_TRUE(p.WaitFor("the manager's File menu", [](const State& q) {
            return Program::Has(q, Program::kManager, 32009) && Program::Item(q, Program::kManager, 32009).shown;
        }));
        Xdo({"key", "Right"});
        EXPECT_TRUE(p.WaitFor("the manager's Edit menu", [](const State& q) {
            return Program::Has(q, Program::kManager, 32031) && Program::Item(q, Program::kManager, 32031).shown;
        }));
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + c.shot + "_f10.png"));
        Xdo({"key", "Escape"});
        gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        EXPECT_TRUE(p.Exit(Program::kManager));
    }
}

// The X id of the program's top-level window of that title that is not a dialog, as the window
// manager keeps it ("" when it keeps none).
std::string ManagedId(const std::string& title)
{
    for (const Managed& m : Stacking())
        if (m.title == title && !m.dialog)
            return m.id;
    return "";
}

// The window manager's close of a diagram's window, then of the task window, each asked while a
// specification opened over the diagram runs: the close waits, the diagram and the dialog stay
// (gtk_close_under_dialog_<window>_waiting.png), and it is made once the dialog has closed with
// Escape: the diagram's window goes (gtk_close_under_dialog_diagram_made.png), and the run ends.
TEST(GtkWindowClose, AWindowManagersCloseUnderADialogIsMadeOnceTheDialogHasClosed)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    const struct {
        const char* name;
        const char* closed;      // the window the window manager closes
        const char* spec;
        int x, y;                // the element whose specification runs, in the sample's units
    } cases[] = {{"diagram", kClasses, "Class Specification", 12000, 10000},
                 {"task", kTask, "Object Specification", 12000, 12000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string closed = c.closed;
        const bool task = closed == kTask;
        const char* diagram = task ? kObjects : kClasses;
        ASSERT_TRUE(p.OpenDocument(diagram == kClasses ? 0 : 1, diagram));
        DiagramWindow d(p, diagram);
        ASSERT_TRUE(d.Find());
        ASSERT_TRUE(d.OpenSpec(SamplePx(c.x), SamplePx(c.y), c.spec));
        const std::string id = ManagedId(c.closed);
        ASSERT_FALSE(id.empty()) << "the window manager keeps no window " << c.closed;
        ASSERT_TRUE(ManagerCloses(id));
        ASSERT_TRUE(p.WaitFor("the close to wait for the dialog", [&](const State& q) {
            return task ? q.quitting
                                   : std::find(q.closing.begin(), q.closing.end(), closed) != q.closing.end();
        }));
        EXPECT_TRUE(p.s.windows.count(diagram) && p.s.windows.count(c.spec) && p.s.modal == 1)
            << "the diagram and its specification are there while the close waits";
        EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_close_under_dialog_" + c.name + "_waiting.png"));
        ASSERT_TRUE(p.ModalKeys({"key", "Escape"}));
        if (task) {
            EXPECT_TRUE(p.EndAnswering([] { Xdo({"key", "Return"}); })) << "the run ends";
            continue;
        }
        ASSERT_TRUE(p.WaitFor("the diagram closed", [&](const State& q) {
            return q.modal == 0 && q.windows.count(diagram) == 0 && q.closing.empty();
        }));
        EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_close_under_dialog_" + c.name + "_made.png"));
    }
}

// The user closes a diagram with Alt+F4 (the window manager's close) while another diagram stands
// under it: the program hands the front to that one, whose Paste item reads the desktop's clipboard
// (this process holds it, and answers only when its loop runs), and the program's probe goes on
// meanwhile. Each diagram closed in turn, several times, the program on a core that another
// process keeps busy: the program raises no critical (they are fatal), and the next diagram takes
// the keyboard each time.
TEST(GtkWindowClose, ADiagramClosedWithAKeyWhileTheNextReadsTheClipboardRaisesNoCritical)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    BusyCore busy;
    Program p(prog, root.Path() + "/probe", "", OnTheBusyCore);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut()) << "a diagram checked out reads the clipboard for its Paste";
    const struct {
        int row;
        const char* title;
    } diagrams[] = {{0, kClasses}, {1, kObjects}};
    for (int round = 0; round < 4; ++round) {
        const auto& closed = diagrams[round % 2];
        const auto& next = diagrams[1 - round % 2];
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + closed.title + " closed");
        // Both open (the next one was closed in the round before), the next one right under the
        // one that closes.
        if (round == 0) {
            ASSERT_TRUE(p.OpenDocument(closed.row, closed.title));
        }
        ASSERT_TRUE(p.OpenDocument(next.row, next.title));
        ASSERT_TRUE(p.ToFront(closed.title));
        GtkTargetEntry target{const_cast<gchar*>("UTF8_STRING"), 0, 0};
        ASSERT_TRUE(gtk_clipboard_set_with_data(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1,
            [](GtkClipboard*, GtkSelectionData* sel, guint, gpointer) { gtk_selection_data_set_text(sel, "late", -1); },
            nullptr, nullptr));
        gdk_display_flush(gdk_display_get_default());
        ASSERT_TRUE(p.Keys(closed.title, {"key", "alt+F4"}));
        ASSERT_TRUE(p.WaitFor(std::string(closed.title) + " gone and " + next.title + " with the keyboard",
                              [&](const State& q) {
                                  return q.windows.count(closed.title) == 0 && Program::TakesKeys(q, next.title);
                              }));
        gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// Whether a menu of the window's menu bar (or a submenu of one) is shown.
bool MenuShown(WINDOW win)
{
    GtkWidget* top = win != NULL_WIN ? xvtp_gtk_toplevel(win) : nullptr;
    bool shown = false;
    std::function<void(GtkWidget*)> look = [&](GtkWidget* w) {
        if (GTK_IS_MENU_ITEM(w)) {
            GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
            if (sub != nullptr && gtk_widget_get_mapped(sub))
                shown = true;
            if (sub != nullptr)
                look(sub);
        }
        if (GTK_IS_CONTAINER(w))
            gtk_container_foreach(GTK_CONTAINER(w), [](GtkWidget* k, gpointer f) {
                (*static_cast<std::function<void(GtkWidget*)>*>(f))(k);
            }, &look);
    };
    if (top != nullptr)
        look(top);
    return shown;
}

// Runs the toolkit's loop for a while.
void Pump(double seconds)
{
    const gint64 until = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < until) {
        xvt_app_process_pending_events();
        g_usleep(2000);
    }
}

// The keys this process's toolkit has let go (each key of a combination counts), through
// CountingReleases.
int gReleased = 0;
void CountingReleases(GdkEvent* e, gpointer)
{
    if (e->type == GDK_KEY_RELEASE)
        ++gReleased;
    gtk_main_do_event(e);
}

// The user's keys, each taken by this process before the next is pressed: the wait is for its
// release (of every key of a combination such as alt+o) to have gone through the toolkit.
void Keys(const std::vector<std::string>& keys)
{
    gdk_event_handler_set(CountingReleases, nullptr, nullptr);
    for (const std::string& k : keys) {
        const int expected = gReleased + 1 + int(std::count(k.begin(), k.end(), '+'));
        Xdo({"key", k});
        EXPECT_TRUE(gtkwin::WaitUntil([expected] { return gReleased >= expected; })) << k << " never reached the window";
    }
    gdk_event_handler_set([](GdkEvent* e, gpointer) { gtk_main_do_event(e); }, nullptr, nullptr);
}

long Quiet(WINDOW, EVENT*) { return 0; }

constexpr int kDialog = 9731, kDrop = 3;

// Each kind of window of this process closed with its menus in use (or just put away), and a menu
// bar rebuilt while open: the menus go with the window, no critical is raised, and F10 with the
// arrows then opens the menus of the task window, which at last goes with its own menu open.
TEST(GtkWindowClose, EachKindOfWindowClosedWithItsMenusInUse)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case {
        const char* what;
        bool dialog;
        std::vector<std::string> keys;   // the user's, before the close
        bool open;                       // a menu shows when the window closes
        std::function<void(WINDOW)> close;
    } cases[] = {
        {"a document window, the first menu open", false, {"F10"}, true, [](WINDOW w) { xvt_vobj_destroy(w); }},
        {"a document window, a submenu open", false, {"alt+o", "Down", "Down", "Right"}, true,
         [](WINDOW w) { xvt_vobj_destroy(w); }},
        {"a document window, its menus just closed", false, {"alt+o", "Down", "Down", "Right", "Escape"}, false,
         [](WINDOW w) { xvt_vobj_destroy(w); }},
        {"a document window closed by its handler", false, {"F10", "Right"}, true,
         [](WINDOW w) { xvtp_close(w); }},
        {"a document window whose menu bar is rebuilt while open", false, {"alt+o", "Down", "Down", "Right"}, true,
         [](WINDOW w) {
             // A check mark on an item that had none makes the bar anew.
             xvt_menu_set_item_checked(w, 32001, TRUE);
             xvt_menu_update(w);
             Pump(0.5);
             xvt_vobj_destroy(w);
         }},
        {"a dialog, its drop-down list open", true, {}, true, [](WINDOW w) { xvt_vobj_destroy(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DVTopLevelWindow* app = nullptr;
        ASSERT_NO_FATAL_FAILURE(gtkwin::StartApp(app));
        WINDOW win = NULL_WIN;
        if (c.dialog) {
            ResAddTemplate(ResDialog(kDialog, "Drop-down", 160, 60,
                                     {ResCtl(ResCtlKind::ListButton, kDrop, "", 10, 6, 100, 12),
                                      ResCtl(ResCtlKind::PushButton, 1, "OK", 96, 40, 54, 14, kResCtlDefault)}));
            win = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, Quiet, nullptr);
            ASSERT_NE(win, NULL_WIN);
            WINDOW drop = xvt_win_get_ctl(win, kDrop);
            for (const char* s : {"public", "protected", "private"})
                xvt_list_add(drop, -1, s);
            ASSERT_TRUE(gtkwin::WaitUntil([&] { return gtkwin::Active(win); }));
            GtkWidget* combo = xvtp_gtk_control(drop);
            int x = 0, y = 0;
            ASSERT_TRUE(gtkwin::RootCentre(combo, &x, &y));
            Click(x, y);
            ASSERT_TRUE(gtkwin::WaitUntil([&] {
                gboolean shown = FALSE;
                g_object_get(combo, "popup-shown", &shown, nullptr);
                return shown != FALSE;
            }));
        } else {
            RCT rect{100, 100, 500, 400};
            win = xvt_win_create(W_DOC, &rect, "Drawing", 20126, xvtp_task_win(), WSF_SIZE | WSF_CLOSE, EM_ALL,
                                 [](WINDOW w, EVENT* e) -> long {
                                     if (e->type == E_CLOSE)
                                         xvt_vobj_destroy(w);
                                     return 0;
                                 },
                                 nullptr);
            ASSERT_NE(win, NULL_WIN);
            ASSERT_TRUE(gtkwin::WaitUntil([&] { return gtkwin::Active(win); }));
            // A click into the window before the keys, as a user's: the keys would otherwise go,
            // while the window manager still hands the keyboard over, to the task window under
            // the pointer.
            ASSERT_TRUE(gtkwin::ClickToType(xvtp_gtk_area(win)));
            Keys(c.keys);
            EXPECT_TRUE(gtkwin::WaitUntil([&] { return MenuShown(win) == c.open; })) << "a menu shown: " << !c.open;
        }
        c.close(win);
        ASSERT_TRUE(gtkwin::WaitUntil([&] { return xvtp_gtk_toplevel(win) == nullptr; }));
        Pump(0.5);

        gtk_window_present(GTK_WINDOW(xvtp_gtk_toplevel(xvtp_task_win())));
        ASSERT_TRUE(gtkwin::WaitUntil([] { return gtkwin::Active(xvtp_task_win()); }));
        Keys({"F10", "Right"});
        EXPECT_TRUE(gtkwin::WaitUntil([] { return MenuShown(xvtp_task_win()); })) << "the task window's menus open";
        Keys({"Escape"});
        EXPECT_TRUE(gtkwin::WaitUntil([] { return !MenuShown(xvtp_task_win()); }));
        xvtp_reset();
        xvtp_gtk_stop();
    }

    // The task window, its menu open when the program ends.
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartApp(app));
    ASSERT_TRUE(gtkwin::WaitUntil([] { return gtkwin::Active(xvtp_task_win()); }));
    Keys({"F10", "Right"});
    EXPECT_TRUE(gtkwin::WaitUntil([] { return MenuShown(xvtp_task_win()); }));
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
