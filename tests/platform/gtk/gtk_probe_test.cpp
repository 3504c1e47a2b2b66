// The driver's probe in real GTK windows (run under scripts/xvfb-test.sh): each reading is of one
// moment, so that it shows every control of a dialog on the screen or none of them, however the
// clock moves while the reading is written. A test that clicks a dialog's Cancel once its Add
// shows finds Cancel there.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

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

}  // namespace
