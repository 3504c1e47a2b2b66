// The test probe's longest stall of the main loop: the display driver started in this process on
// the display in DISPLAY, with the windows of a working session (the task window and four document
// windows with the full menu bar, a dialog of forty controls and a list of a hundred rows), left
// alone while a one-millisecond timer notes the longest time the loop did not answer. Measured
// without the probe and with it (BRENIK_GTK_PROBE), three times each, turn about, the least of the
// three kept (other programs on the machine lengthen a stall now and then; what the probe costs
// is in every run), with the X requests made in each 50 ms (one
// tick of the probe): each question that waits for the X server's answer holds the loop for as
// long as the server takes to be scheduled, which on a loaded machine is what stalls it. Goal: with
// the probe, the longest stall stays within a frame (17 ms) of the one without it, and the probe
// asks the server nothing while nothing moves. Without a display it prints that it was skipped.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "resources/templates.h"

namespace {

constexpr int kSettleMs = 1500, kMeasureMs = 4000, kProbeTickMs = 50;
constexpr int kDialog = 9741, kList = 90;

long Quiet(WINDOW, EVENT*) { return 0; }

struct Figures {
    double longestMs = 0;
    double requestsPerTick = 0;
};

gint64 gLast = 0;
gint64 gLongest = 0;

gboolean Beat(gpointer)
{
    const gint64 now = g_get_monotonic_time();
    if (gLast != 0)
        gLongest = std::max(gLongest, now - gLast);
    gLast = now;
    return G_SOURCE_CONTINUE;
}

void Run(int ms)
{
    const gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < until) {
        g_main_context_iteration(nullptr, TRUE);
        xvt_app_process_pending_events();
    }
}

// One session: the windows made, settled, then the loop measured; the driver stopped afterwards.
Figures Session(const char* probe)
{
    if (probe != nullptr)
        g_setenv("BRENIK_GTK_PROBE", probe, TRUE);
    else
        g_unsetenv("BRENIK_GTK_PROBE");
    Figures f;
    if (!xvtp_gtk_start(nullptr, nullptr))
        return f;
    XVT_CONFIG cfg{};
    cfg.menu_bar_ID = 20126;
    cfg.taskwin_title = "Brenik";
    if (xvtp_app_start(0, nullptr, Quiet, &cfg) == NULL_WIN)
        return f;
    for (int k = 0; k < 4; ++k) {
        RCT rect{static_cast<int16_t>(60 + 40 * k), static_cast<int16_t>(60 + 40 * k), static_cast<int16_t>(460 + 40 * k),
                 static_cast<int16_t>(360 + 40 * k)};
        xvt_win_create(W_DOC, &rect, ("Drawing " + std::to_string(k)).c_str(), 20126, xvtp_task_win(),
                       WSF_SIZE | WSF_CLOSE, EM_ALL, Quiet, nullptr);
    }
    std::vector<ResControl> controls;
    for (int k = 0; k < 30; ++k)
        controls.push_back(ResCtl(ResCtlKind::CheckBox, 100 + k, ("Option " + std::to_string(k)).c_str(),
                                  6 + 80 * (k % 3), 6 + 12 * (k / 3), 76, 10));
    for (int k = 0; k < 10; ++k)
        controls.push_back(ResCtl(ResCtlKind::Edit, 200 + k, "", 250, 6 + 14 * k, 80, 12));
    controls.push_back(ResCtl(ResCtlKind::ListBox, kList, "", 6, 130, 230, 100));
    ResAddTemplate(ResDialog(kDialog, "Forty controls", 340, 240, controls));
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, Quiet, nullptr);
    if (dlg != NULL_WIN) {
        WINDOW list = xvt_win_get_ctl(dlg, kList);
        for (int k = 0; k < 100; ++k)
            xvt_list_add(list, -1, ("row " + std::to_string(k)).c_str());
    }
    Run(kSettleMs);

    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const guint beat = g_timeout_add(1, Beat, nullptr);
    gLast = 0;
    gLongest = 0;
    const unsigned long before = XNextRequest(x);
    const gint64 t0 = g_get_monotonic_time();
    Run(kMeasureMs);
    const double seconds = double(g_get_monotonic_time() - t0) / 1e6;
    const unsigned long requests = XNextRequest(x) - before;
    g_source_remove(beat);
    f.longestMs = double(gLongest) / 1000.0;
    f.requestsPerTick = double(requests) / (seconds * 1000.0 / kProbeTickMs);
    xvtp_reset();
    xvtp_gtk_stop();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("probe stall: no display (set DISPLAY, or run under xvfb-run): skipped\n");
        return 0;
    }
    gchar* tmp = g_dir_make_tmp("brenik-probe-XXXXXX", nullptr);
    if (tmp == nullptr)
        return 1;
    const std::string probe = std::string(tmp) + "/probe";
    Figures off{1e9, 0};
    Figures on{1e9, 0};
    for (int run = 0; run < 3; ++run) {
        const Figures without = Session(nullptr);
        const Figures with = Session(probe.c_str());
        off.longestMs = std::min(off.longestMs, without.longestMs);
        on.longestMs = std::min(on.longestMs, with.longestMs);
        off.requestsPerTick = std::max(off.requestsPerTick, without.requestsPerTick);
        on.requestsPerTick = std::max(on.requestsPerTick, with.requestsPerTick);
    }
    std::system(("rm -rf '" + std::string(tmp) + "'").c_str());
    g_free(tmp);
    std::printf("probe stall: longest stall of the loop (least of 3 runs) without the probe %.1f ms, with it %.1f ms "
                "(goal: within 17 ms of it); X requests per 50 ms (most of 3 runs) without the probe %.1f, with it "
                "%.1f\n",
                off.longestMs, on.longestMs, off.requestsPerTick, on.requestsPerTick);
    return 0;
}
