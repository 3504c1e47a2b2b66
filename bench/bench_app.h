// What the window benchmarks share: the application started in the toolkit, a plain drawing
// window in it, and the best of several timed runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/shape.h"

// Registers the shape classes and opens the task window with a top-level window as gApp;
// nullptr (after saying so on stderr) when the toolkit gives no application window.
inline DVTopLevelWindow* StartBenchApp()
{
    RegisterShapeClasses();
    xvtp_reset();
    auto* app = new DVTopLevelWindow;
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    if (xvtp_app_start(0, nullptr, DispatchEvent, &cfg) == NULL_WIN) {
        std::fprintf(stderr, "no application window\n");
        return nullptr;
    }
    return app;
}

// A child window of the application covering rect of the task window; nullptr (after saying so
// on stderr) when it cannot be created.
inline DVWindow* OpenBenchView(DVTopLevelWindow* app, RCT rect)
{
    auto* view = new DVWindow;
    app->AddChild(view);
    if (view->CreateWin(xvtp_task_win(), &rect) == NULL_WIN) {
        std::fprintf(stderr, "no drawing window\n");
        return nullptr;
    }
    return view;
}

// The shortest of runs timed calls of fn, in milliseconds.
template <class Fn> double BestMs(int runs, Fn fn)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}
