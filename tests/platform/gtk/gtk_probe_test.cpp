// The driver's probe in real GTK windows (run under scripts/xvfb-test.sh): each reading is of one
// moment, so that it shows every control of a dialog on the screen or none of them, however the
// clock moves while the reading is written. A test that clicks a dialog's Cancel once its Add
// shows finds Cancel there. Every reading writes each control under its own window, however the
// records of windows and controls lie; and a close that the program has still to take, while it
// waits in a box that it asked, shows as waiting from the moment it comes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace {

constexpr int kDialog = 9771;

gint64 gStart = 0;   // before the dialog showed
int gReadings = 0;

// A clock whose every other reading is an hour on: a window just shown is placed at one reading
// and not yet at the next.
int64_t Flicker() { return gStart + (gReadings++ % 2 == 0 ? 0 : G_GINT64_CONSTANT(3600) * G_USEC_PER_SEC); }

TEST(GtkProbe, EachReadingShowsEveryControlOfADialogOrNone)
{
    TempDir root;
    const std::string probe = root.Path() + "/probe";
    g_setenv("BRENIK_GTK_PROBE", probe.c_str(), TRUE);
    gtkwin::StartTask();
    g_unsetenv("BRENIK_GTK_PROBE");
    ASSERT_FALSE(HasFatalFailure());
    struct Stop {
        ~Stop()
        {
            xvtp_gtk_set_clock(nullptr);
            xvtp_reset();
            xvtp_gtk_stop();
        }
    } stop;

    using K = ResCtlKind;
    ResAddTemplate(ResDialog(kDialog, "Four Buttons", 200, 60,
                             {ResCtl(K::PushButton, 1, "OK", 6, 6, 40, 14, kResCtlDefault),
                              ResCtl(K::PushButton, 2, "Cancel", 52, 6, 40, 14),
                              ResCtl(K::PushButton, 3, "Delete", 98, 6, 40, 14),
                              ResCtl(K::PushButton, 4, "Add", 144, 6, 40, 14)}));
    gStart = g_get_monotonic_time();
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, nullptr);
    ASSERT_NE(dlg, NULL_WIN);
    // Placed where the window manager put it (it has the keyboard then): a move seen once the clock
    // flickers would be dated by the flickering clock.
    ASSERT_TRUE(gtkwin::WaitUntil([dlg] { return gtkwin::Active(dlg) && xvtp_gtk_placed(xvtp_gtk_toplevel(dlg)); }));

    // The readings written from now on: each shows the four buttons or none, and both kinds come.
    xvtp_gtk_set_clock(Flicker);
    int whole = 0;
    int none = 0;
    std::string last;
    const gint64 until = gtkprobe::Deadline();
    while ((whole == 0 || none == 0) && g_get_monotonic_time() < until) {
        g_main_context_iteration(nullptr, TRUE);
        std::stringstream text;
        text << std::ifstream(probe).rdbuf();
        if (text.str() == last)
            continue;
        last = text.str();
        int buttons = 0;
        int shown = 0;
        for (std::string line; std::getline(text, line);) {
            std::istringstream ls(line);
            std::string kind;
            int id = 0, type = 0, on = 0;
            if (ls >> kind >> id >> type >> on && kind == "control") {
                ++buttons;
                shown += on;
            }
        }
        ASSERT_EQ(buttons, 4) << last;
        EXPECT_TRUE(shown == 0 || shown == buttons) << last;
        (shown == buttons ? whole : none) += 1;
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

// The probe started in this process, with the task window; stopped with the test.
class GtkProbeOfTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_setenv("BRENIK_GTK_PROBE", probe_.c_str(), TRUE);
        gtkwin::StartTask();
        g_unsetenv("BRENIK_GTK_PROBE");
    }
    void TearDown() override
    {
        xvtp_reset();
        xvtp_gtk_stop();
    }
    // The probe taken now, as its lines.
    std::vector<std::string> Reading() const
    {
        xvtp_gtk_take_probe();
        std::ifstream in(probe_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir root_;
    const std::string probe_ = root_.Path() + "/probe";
};

// Dialogs made and destroyed in turn beside a document window, so that the records of the later
// dialogs and of their controls take the places of earlier ones in any order: at every step, each
// control's lines stand under its own dialog's window line (the controls of dialog k are
// 100 k + 1 to 100 k + 12), the list's rows with them.
TEST_F(GtkProbeOfTask, EveryControlStandsUnderItsOwnWindowInEveryReading)
{
    ASSERT_FALSE(HasFatalFailure());
    using K = ResCtlKind;
    constexpr int kDialogs = 8;
    for (int k = 1; k <= kDialogs; ++k) {
        std::vector<ResControl> controls;
        for (int c = 1; c <= 11; ++c)
            controls.push_back(ResCtl(K::PushButton, 100 * k + c, "Button", 6 + 44 * ((c - 1) % 4),
                                      6 + 20 * ((c - 1) / 4), 40, 14));
        controls.push_back(ResCtl(K::ListBox, 100 * k + 12, "", 6, 70, 180, 40));
        ResAddTemplate(ResDialog(9780 + k, ("Dialog " + std::to_string(k)).c_str(), 200, 120, controls));
    }
    RCT rect{40, 40, 300, 400};
    WINDOW doc = xvt_win_create(W_DOC, &rect, "Document", 0, xvtp_task_win(), WSF_NONE, EM_ALL,
                                [](WINDOW, EVENT*) -> long { return 0; }, nullptr);
    ASSERT_NE(doc, NULL_WIN);
    std::map<int, WINDOW> open;
    int readings = 0;
    // Each control line's dialog (its id / 100) is the one whose window line stands above it.
    const auto judge = [&](const std::string& step) {
        const std::vector<std::string> lines = Reading();
        ++readings;
        std::string window;
        int controls = 0;
        for (const std::string& line : lines) {
            std::istringstream ls(line);
            std::string kind;
            ls >> kind;
            if (kind == "window") {
                int type = 0, shown = 0, x = 0, y = 0, front = 0;
                ls >> type >> shown >> x >> y >> front;
                std::getline(ls, window);
                window = window.empty() ? window : window.substr(1);
            } else if (kind == "control" || kind == "box" || kind == "row") {
                int id = 0;
                ls >> id;
                controls += kind == "control";
                EXPECT_EQ(window, "Dialog " + std::to_string(id / 100))
                    << step << ": the line \"" << line << "\" stands under \"" << window << "\"";
            }
        }
        EXPECT_EQ(controls, 12 * int(open.size())) << step;
    };
    // Made in order, then every other one destroyed and made again, then the others.
    const auto make = [&](int k) {
        WINDOW d = xvt_dlg_create_res(WD_MODELESS, 9780 + k, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; },
                                      nullptr);
        ASSERT_NE(d, NULL_WIN);
        for (int row = 0; row < 5; ++row)
            xvt_list_add(xvt_win_get_ctl(d, 100 * k + 12), -1, ("row " + std::to_string(row)).c_str());
        open[k] = d;
        judge("dialog " + std::to_string(k) + " made");
    };
    const auto destroy = [&](int k) {
        xvt_vobj_destroy(open[k]);
        open.erase(k);
        xvtp_run_pending();
        judge("dialog " + std::to_string(k) + " destroyed");
    };
    for (int k = 1; k <= kDialogs / 2; ++k)
        make(k);
    for (int round = 0; round < 3 && !HasFailure(); ++round) {
        for (int k = 1 + round % 2; k <= kDialogs / 2; k += 2)
            destroy(k);
        for (int k = kDialogs; k > kDialogs / 2; --k)
            make(k);
        for (int k = 1 + round % 2; k <= kDialogs / 2; k += 2)
            make(k);
        for (int k = kDialogs; k > kDialogs / 2; --k)
            destroy(k);
    }
    // Shown on the screen too, once the window manager has placed them.
    ASSERT_TRUE(gtkwin::WaitUntil([&] {
        for (const auto& [k, d] : open)
            if (!xvtp_gtk_placed(xvtp_gtk_toplevel(d)))
                return false;
        return true;
    }));
    judge("the dialogs shown");
    EXPECT_GT(readings, 30);
}

// The program waits in a box that it asked (as the wait for another program's lock asks, Retry or
// Cancel) while the document's window is sent a close by another tool of the desktop: the probe
// shows the close waiting ("closing Document") from the moment it comes until the program takes
// it, once the box is answered; then the document closes, once.
TEST_F(GtkProbeOfTask, AHeldCloseShowsWhileTheProgramWaitsInABox)
{
    ASSERT_FALSE(HasFatalFailure());
    static int closes = 0;
    closes = 0;
    RCT rect{60, 60, 300, 400};
    WINDOW doc = xvt_win_create(W_DOC, &rect, "Document", 0, xvtp_task_win(), WSF_CLOSE, EM_ALL,
                                [](WINDOW win, EVENT* e) -> long {
                                    if (e->type == E_CLOSE) {
                                        ++closes;
                                        xvt_vobj_destroy(win);
                                    }
                                    return 0;
                                },
                                nullptr);
    ASSERT_NE(doc, NULL_WIN);
    ASSERT_TRUE(gtkwin::WaitUntil([doc] { return gtkwin::Active(doc); }));
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(xvtp_gtk_toplevel(doc))));
    // Whether the reading shows the document's close waiting.
    const auto closing = [this] {
        for (const std::string& line : Reading())
            if (line == "closing Document")
                return true;
        return false;
    };
    bool seen = false;
    gtkwin::Script user({
        {"the box with the keyboard", gtkwin::QuestionActive, [&] { EXPECT_TRUE(gtkprobe::ClosesStraight(xid)); }},
        {"the close shown waiting", closing, [&] { seen = true; }},
        {"the close still waiting", [&] { return closing() && xvt_vobj_is_valid(doc); },
         [] { gtkwin::SendKey("Return"); }},
    });
    user.Start();
    EXPECT_EQ(xvt_dm_post_ask("Retry", "Cancel", nullptr, "Data source \"Sample\" is in use by another program."),
              RESP_DEFAULT);
    EXPECT_TRUE(user.Done()) << "waiting for " << user.Waiting();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(gtkwin::WaitUntil([doc] { return !xvt_vobj_is_valid(doc); })) << "the close was made";
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(gtkwin::WaitUntil([&] { return !closing(); }));
}

// Text typed in a text edit on a pane with a world of its own, as a name on a diagram's sheet: a
// reading taken after a key changed the typing, before the window drew the change, tells the
// typing as it stands, with its box; one taken after the typing ended (its edit gone, as any key
// that ends a typing leaves it), before the window drew that, tells no typing and no box, and the
// window not drawn: the typing's lines and its box tell the same moment in every reading.
TEST_F(GtkProbeOfTask, TheTypingAndItsBoxTellTheSameMomentInEveryReading)
{
    ASSERT_FALSE(HasFatalFailure());
    const auto pane = [](WINDOW win, EVENT* e) -> long {
        if (e->type == E_UPDATE)
            xvt_dwin_clear(win, COLOR_WHITE);
        xvt_R3FNT_tx_event(win, e);
        return 0;
    };
    RCT rect{60, 60, 300, 460};
    WINDOW doc = xvt_win_create(W_DOC, &rect, "Document", 0, xvtp_task_win(), WSF_NONE, EM_ALL,
                                [](WINDOW, EVENT*) -> long { return 0; }, nullptr);
    ASSERT_NE(doc, NULL_WIN);
    RCT inner{0, 0, 240, 400};
    WINDOW sheet = xvt_win_create(W_PLAIN, &inner, "Sheet", 0, doc, WSF_NONE, EM_ALL, pane, nullptr);
    ASSERT_NE(sheet, NULL_WIN);
    xvtp_win_set_world(sheet, &inner);
    RCT box{40, 40, 70, 200};
    const TXEDIT tx = xvt_R3FNT_tx_create(sheet, &box, TX_BORDER, nullptr, 4, 100);
    ASSERT_NE(tx, BAD_TXEDIT);
    ASSERT_TRUE(gtkwin::WaitUntil([doc] { return xvtp_gtk_placed(xvtp_gtk_toplevel(doc)); }));
    const auto reading = [this] {
        xvtp_gtk_take_probe();
        return gtkprobe::Read(probe_).windows["Document"];
    };
    for (char32_t c : {U'a', U'b'})
        xvtp_char(sheet, c, false, false);
    xvtp_run_pending();
    gtkprobe::Window w = reading();
    EXPECT_TRUE(w.typingShown && w.typing == "ab" && w.hasTypingBox && w.inView == "ab\n")
        << "typing \"" << w.typing << "\", in view \"" << w.inView << "\"";
    // A key taken, not yet drawn.
    xvtp_char(sheet, U'c', false, false);
    w = reading();
    EXPECT_TRUE(w.typingShown && w.typing == "abc" && w.hasTypingBox && w.inView == "abc\n")
        << "after a key: typing \"" << w.typing << "\", in view \"" << w.inView << "\"";
    // The typing ended, not yet drawn.
    xvt_tx_destroy(tx);
    w = reading();
    EXPECT_FALSE(w.typingShown) << "a typing that ended shows as \"" << w.typing << "\"";
    EXPECT_FALSE(w.hasTypingBox);
    EXPECT_FALSE(w.drawn) << "the window has yet to draw the end of the typing";
    ASSERT_TRUE(gtkwin::WaitUntil([&] {
        w = reading();
        return w.drawn;
    })) << "the window never drawn";
    EXPECT_FALSE(w.typingShown || w.hasTypingBox);
}

}  // namespace
