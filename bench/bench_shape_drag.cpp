// Dragging 1,000 selected rectangles in a 1600 x 1200 window: the time per mouse move of the move
// tracker (its ghosts erased and drawn again in XOR: the pressed shape's outline and one rectangle
// round the selection), the time of the first move (which builds the ghosts from the selection's
// bounds), and one full redraw of the same collection with its handles in the same run. The ratio
// full redraw / move says how many moves fit in the time of one redraw: dragging stays
// interactive while it is large.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/absrect.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"

#include "bench_app.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200, kShapes = 1000, kMoves = 400, kRuns = 5;
constexpr int32_t kScale = 100;   // world units per device pixel at 100 %

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main()
{
    DVTopLevelWindow* app = StartBenchApp();
    if (app == nullptr)
        return 1;
    RCT rect{0, 0, kHeight, kWidth};
    DVWindow* view = OpenBenchView(app, rect);
    if (view == nullptr)
        return 1;
    view->GetTransform().Set(DVWPoint(0, 0), rect, 1.0f / kScale, 1.0f / kScale, 1.0f, 1.0f);

    DVShapeCollection shapes;
    shapes.SetWindow(view);
    uint32_t seed = 4711;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    DVShape* pressed = nullptr;
    for (int i = 0; i < kShapes; ++i) {
        const int x = 20 + next(kWidth - 200), y = 20 + next(kHeight - 200);
        auto* r = new DVRectShape(DVWRect(x * kScale, y * kScale, (x + 20 + next(100)) * kScale,
                                          (y + 20 + next(100)) * kScale),
                                  nullptr);
        shapes.Add(r);
        shapes.Select(r, nullptr);
        pressed = r;
    }
    DVWRect b;
    pressed->GetBounds(b);
    const DVWPoint press((b.left + b.right) / 2, (b.top + b.bottom) / 2);

    double bestRedraw = 1e30, bestMove = 1e30, bestFirst = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        view->SetDrawMode(M_COPY);
        view->Clear(COLOR_WHITE);
        shapes.Draw(view, nullptr);
        shapes.DrawHandles(view, nullptr);
        bestRedraw = std::min(bestRedraw, Ms(Clock::now() - t0));

        auto* tracker = new DVMoveTracker(pressed, 1, &shapes);
        view->PostCommand(tracker);
        tracker->WMouseDown(press, 0, 0, 0);
        t0 = Clock::now();
        tracker->WMouseMove(press + DVWPoint(3 * kScale, 2 * kScale));
        bestFirst = std::min(bestFirst, Ms(Clock::now() - t0));
        t0 = Clock::now();
        for (int i = 1; i <= kMoves; ++i) {
            const int dx = (i % 200) - 100, dy = (i % 120) - 60;
            tracker->WMouseMove(press + DVWPoint(dx * kScale, dy * kScale));
        }
        bestMove = std::min(bestMove, Ms(Clock::now() - t0) / kMoves);
        // Back to the press point: the release posts nothing and the shapes stay put.
        tracker->WMouseMove(press);
        tracker->WMouseUp(press, 0, 0, 0);
    }
    std::printf("shapes %d (all selected), window %dx%d, best of %d runs\n", kShapes, kWidth, kHeight, kRuns);
    std::printf("full redraw with handles: %.3f ms\n", bestRedraw);
    std::printf("first move (ghosts built): %.3f ms\n", bestFirst);
    std::printf("mouse move (ghosts erased and drawn): %.4f ms\n", bestMove);
    std::printf("ratio full redraw / move: %.1f\n", bestRedraw / bestMove);

    shapes.DeleteAll();
    xvtp_reset();
    gApp = nullptr;
    return 0;
}
