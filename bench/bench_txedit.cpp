// Text edits with the real fonts in an 800 x 600 window: loading a 20,000-line file into a wrapped
// edit (suspended, as the editor reads a file), console output of 2,000 lines with the caret put at
// the end after each (drawn live), and 2,000 keys typed in the middle of the loaded text (drawn
// live). Prints the time of each; goals: load < 1 s, < 2 ms per console line, < 2 ms per key.
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

long Handler(WINDOW, EVENT*) { return 0; }

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::string Line(int i)
{
    std::string s = "line " + std::to_string(i) + ":";
    while (s.size() < 40 + size_t(i % 50))
        s += " lorem ipsum";
    return s;
}

void CaretToEnd(TXEDIT tx)
{
    int n = xvt_tx_get_num_pars(tx);
    int l = xvt_tx_get_num_par_lines(tx, n - 1);
    int c = xvt_tx_get_num_chars(tx, n - 1, l - 1);
    xvt_tx_set_sel(tx, n - 1, l - 1, c, n - 1, l - 1, c);
}

}  // namespace

int main()
{
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "bench";
    xvtp_app_start(0, nullptr, Handler, &cfg);
    RCT wr{0, 0, 600, 800};
    WINDOW win = xvt_win_create(W_DOC, &wr, "text", 0, NULL_WIN, 0, EM_ALL, Handler, nullptr);
    RCT r{0, 0, 600, 800};
    FONT font{FF_HELVETICA, FS_NORMAL, 12};
    const unsigned long attrs = TX_WRAP | TX_AUTOVSCROLL | TX_BORDER;

    TXEDIT tx = xvt_R3FNT_tx_create(win, &r, attrs, &font, 790, 0);
    auto t0 = std::chrono::steady_clock::now();
    xvt_tx_suspend(tx);
    for (int i = 0; i < 20000; ++i)
        xvt_tx_add_par(tx, 0xFFFF, Line(i).c_str());
    xvt_tx_set_sel(tx, 0, 0, 0, 0, 0, 0);
    xvt_tx_resume(tx);
    double load = Ms(t0);

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
        xvt_tx_set_sel(tx, 10000, 0, 5, 10000, 0, 5);
        xvtp_key(win, i % 10 == 9 ? ' ' : 'a' + i % 26);
    }
    double typing = Ms(t0);

    TXEDIT console = xvt_R3FNT_tx_create(win, &r, attrs, &font, 790, 0);
    xvt_tx_destroy(tx);
    xvt_tx_add_par(console, 0xFFFF, "");
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
        int n = xvt_tx_get_num_pars(console);
        xvt_tx_append(console, n - 1, Line(i).c_str());
        xvt_tx_add_par(console, 0xFFFF, "");
        CaretToEnd(console);
    }
    double output = Ms(t0);

    std::printf("load 20,000 lines: %.1f ms (goal < 1000)\n", load);
    std::printf("typing in the middle: %.3f ms per key (goal < 2)\n", typing / 2000);
    std::printf("console output: %.3f ms per line (goal < 2)\n", output / 2000);
    xvtp_app_shutdown();
    return 0;
}
