// The text editor against the plain work under it, in one run:
//  - a 20 MB text of 400,000 lines read into editors and written back, against ReadLine over the
//    same files and fwrite of the same bytes. A text edit holds at most 65,535 paragraphs (its
//    paragraph numbers are 16-bit), so the text is kept as 8 files of 50,000 lines, each read into
//    an emptied editor and written back;
//  - 10,000 console lines through ConsolePrintf, against appending them straight to a text edit;
//  - a long-running console: the last 1,000 of 60,000 lines against its first 1,000 (a line should
//    cost the same however much the console holds).
// Prints the times and their ratios.
#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "foundation/console.h"
#include "foundation/utility.h"
#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 8;
constexpr int kLinesPerFile = 50000;
constexpr int kConsoleLines = 10000;
constexpr int kLongConsoleLines = 60000;
constexpr int kTimedLines = 1000;

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// 25 to 73 characters a line, 50 bytes with its line end on average.
std::string Line(int i)
{
    std::string s = "line " + std::to_string(i) + ":";
    const size_t n = 25 + size_t(i % 49);
    while (s.size() < n)
        s += " lorem ipsum";
    s.resize(n);
    return s;
}

}  // namespace

int main()
{
    RegisterFrameworkClasses();
    auto* app = new DVTopLevelWindow;
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "bench";
    WINDOW task = xvtp_app_start(0, nullptr, DispatchEvent, &cfg);

    char dirTemplate[] = "/tmp/bench_dvtxedit.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr || task == nullptr)
        return 1;
    std::vector<std::string> files;
    size_t total = 0;
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        for (int i = 0; i < kLinesPerFile; ++i)
            text += Line(f * kLinesPerFile + i) + "\n";
        files.push_back(std::string(dir) + "/part" + std::to_string(f) + ".txt");
        FILE* out = fopen(files.back().c_str(), "wb");
        fwrite(text.data(), 1, text.size(), out);
        fclose(out);
        total += text.size();
    }

    // Reference: ReadLine over every file, then fwrite of the same bytes.
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> texts;
    char buf[1024];
    for (const std::string& path : files) {
        FILE* in = fopen(path.c_str(), "rb");
        std::string text;
        while (ReadLine(buf, sizeof buf, in) != nullptr)
            text += buf;
        fclose(in);
        texts.push_back(std::move(text));
    }
    double refRead = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    for (size_t f = 0; f < files.size(); ++f) {
        FILE* out = fopen((files[f] + ".ref").c_str(), "wb");
        fwrite(texts[f].data(), 1, texts[f].size(), out);
        fclose(out);
    }
    double refWrite = Ms(t0);

    // The editor of a file window.
    auto* win = new DVEditorWin;
    app->AddChild(win);
    win->CreateInParent(task);
    DVTextEditor* editor = win->GetEditor();
    double read = 0, write = 0;
    long pars = 0;
    for (const std::string& path : files) {
        editor->Clear();
        FILE* in = fopen(path.c_str(), "rb");
        t0 = std::chrono::steady_clock::now();
        editor->ReadText(in);
        read += Ms(t0);
        fclose(in);
        pars += editor->GetParCount();
        FILE* out = fopen((path + ".out").c_str(), "wb");
        t0 = std::chrono::steady_clock::now();
        editor->WriteText(out);
        fclose(out);
        write += Ms(t0);
    }

    // Console output against appending straight to a text edit of the same window kind.
    auto* console = new DVConsoleWin;
    app->AddChild(console);
    console->CreateInParent(task);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kConsoleLines; ++i)
        ConsolePrintf("%s\n", Line(i).c_str());
    double consoleMs = Ms(t0);
    TXEDIT tx = console->GetEditor()->GetTxEdit();
    xvt_tx_clear(tx);
    xvt_tx_add_par(tx, 0xFFFF, "");
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kConsoleLines; ++i) {
        int n = xvt_tx_get_num_pars(tx);
        xvt_tx_append(tx, n - 1, Line(i).c_str());
        xvt_tx_add_par(tx, 0xFFFF, "");
        int l = xvt_tx_get_num_par_lines(tx, n);
        int c = xvt_tx_get_num_chars(tx, n, l - 1);
        xvt_tx_set_sel(tx, n, l - 1, c, n, l - 1, c);
    }
    double straightMs = Ms(t0);

    xvt_tx_clear(tx);
    double firstMs = 0, lastMs = 0;
    for (int i = 0; i < kLongConsoleLines; ++i) {
        if (i == 0 || i == kLongConsoleLines - kTimedLines)
            t0 = std::chrono::steady_clock::now();
        ConsolePrintf("%s\n", Line(i).c_str());
        if (i == kTimedLines - 1)
            firstMs = Ms(t0);
    }
    lastMs = Ms(t0);

    std::printf("text: %.1f MB in %ld lines (%d files)\n", total / 1e6, pars, kFiles);
    std::printf("read into the editor:   %8.1f ms   ReadLine: %8.1f ms   ratio %.1f\n", read, refRead,
                read / refRead);
    std::printf("written by the editor:  %8.1f ms   fwrite:   %8.1f ms   ratio %.1f\n", write, refWrite,
                write / refWrite);
    std::printf("%d console lines:    %8.1f ms   straight: %8.1f ms   ratio %.1f\n", kConsoleLines, consoleMs,
                straightMs, consoleMs / straightMs);
    std::printf("%d console lines at %d: %8.1f ms   at 0: %8.1f ms   ratio %.1f\n", kTimedLines,
                kLongConsoleLines - kTimedLines, lastMs, firstMs, lastMs / firstMs);

    xvtp_app_shutdown();
    for (const std::string& path : files) {
        std::remove(path.c_str());
        std::remove((path + ".ref").c_str());
        std::remove((path + ".out").c_str());
    }
    rmdir(dir);
    return 0;
}
