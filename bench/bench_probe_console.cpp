// The test probe's time per tick beside a console that holds long lines, as a Recover leaves it,
// against the same console empty: the display driver started in this process on the display in
// DISPLAY with the probe on (BRENIK_GTK_PROBE), the task window and the console shown, and the
// probe taken tick after tick (xvtp_gtk_take_probe), both while nothing changes and with a key
// typed into the console's line before each tick (each tick then has something to write). The
// time is the processor's time that the tick takes (what the probe costs the machine: the waits for
// the display and the disk, which other programs on a busy machine lengthen, are left out). The
// console holds 500 lines of 300 characters, then nothing; each case is timed seven times, turn
// about, and the least mean per tick of the seven kept (what the probe costs is in every one).
// Goal: a tick beside the full console costs within a few per cent of one beside the empty
// console, however much the console holds. Without a display it prints that it was skipped.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "foundation/console.h"
#include "framework/evnthdlr.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

namespace {

constexpr int kLines = 500, kLineChars = 300, kTicks = 200, kRounds = 7;

// A line of the console as a Recover leaves it: words, kLineChars characters.
std::string Line(int i)
{
    std::string s = "Record " + std::to_string(i) + " of the data file names a version that its index lacks:";
    while (s.size() < size_t(kLineChars))
        s += " datasrc.db block " + std::to_string(i * 7 + int(s.size()));
    s.resize(kLineChars);
    return s;
}

// The processor's time that this thread has taken (µs).
double CpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void Settle()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        xvt_app_process_pending_events();
    }
}

// The mean time of a tick (µs) over kTicks ticks; typing: a character typed into the console
// before each tick (and taken away again before the next, so that the line stays as long).
double TimeTicks(WINDOW console, bool typing)
{
    double total = 0;
    for (int t = 0; t < kTicks; ++t) {
        if (typing) {
            if (t % 2 == 0)
                xvtp_char(console, U'x');
            else
                xvtp_key(console, K_BACKSPACE);
            xvt_app_process_pending_events();
        }
        const double t0 = CpuUs();
        xvtp_gtk_take_probe();
        total += CpuUs() - t0;
    }
    return total / kTicks;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("probe beside a console: no display (set DISPLAY, or run under xvfb-run): skipped\n");
        return 0;
    }
    gchar* tmp = g_dir_make_tmp("brenik-probe-console-XXXXXX", nullptr);
    if (tmp == nullptr)
        return 1;
    const std::string probe = std::string(tmp) + "/probe";
    g_setenv("BRENIK_GTK_PROBE", probe.c_str(), TRUE);
    if (!xvtp_gtk_start(nullptr, nullptr))
        return 1;
    RegisterFrameworkClasses();
    auto* app = new DVTopLevelWindow;
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.menu_bar_ID = 20126;
    cfg.taskwin_title = "Brenik";
    WINDOW task = xvtp_app_start(0, nullptr, DispatchEvent, &cfg);
    if (task == NULL_WIN)
        return 1;
    auto* win = new DVConsoleWin;
    app->AddChild(win);
    win->CreateInParent(task);
    const WINDOW console = win->GetWindow();
    TXEDIT tx = win->GetEditor()->GetTxEdit();
    Settle();

    double empty[2] = {1e12, 1e12}, full[2] = {1e12, 1e12};   // [quiet, typing]
    for (int round = 0; round < kRounds; ++round) {
        xvt_tx_clear(tx);
        xvt_tx_add_par(tx, 0xFFFF, "");
        Settle();
        for (int typing = 0; typing < 2; ++typing)
            empty[typing] = std::min(empty[typing], TimeTicks(console, typing != 0));
        for (int i = 0; i < kLines; ++i)
            ConsolePrintf("%s\n", Line(i).c_str());
        Settle();
        for (int typing = 0; typing < 2; ++typing)
            full[typing] = std::min(full[typing], TimeTicks(console, typing != 0));
    }
    std::printf("probe beside a console (processor's time, least mean of %d runs of %d ticks): nothing changing: "
                "empty console %.1f us a tick, %d lines of %d characters %.1f us (%+.1f %%); a key typed before each tick: empty "
                "%.1f us, full %.1f us (%+.1f %%) (goal: within a few per cent)\n",
                kRounds, kTicks, empty[0], kLines, kLineChars, full[0], (full[0] / empty[0] - 1) * 100, empty[1],
                full[1], (full[1] / empty[1] - 1) * 100);

    xvtp_app_shutdown();
    xvtp_gtk_stop();
    std::remove(probe.c_str());
    g_rmdir(tmp);
    g_free(tmp);
    return 0;
}
