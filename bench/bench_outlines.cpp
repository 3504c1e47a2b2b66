// Redraw of 1,000 fixed-outline shapes (a smoothed cloud scaled into each shape's rectangle) and
// 1,000 smoothed polygons through their DrawShape, against drawing the same device points with the
// toolkit's polygon call directly, in the same run. The ratio is the cost of scaling and smoothing
// on every draw. Prints the median time per redraw of each set, the reference and the ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/fstpgon.h"
#include "shapes/polypnt.h"

namespace {

constexpr int kShapes = 1000, kRuns = 15;
constexpr float kRes = 96.0f / 10000.0f;

// Twelve control points on a wavy ring, smoothed once by the base Build.
class Cloud : public DVFstPgonOutline {
public:
    void GeneratePoints() override
    {
        DVWPoint raw[13];
        for (int i = 0; i < 12; ++i) {
            double a = i * 3.14159265358979 / 6.0, r = i % 2 ? 8000.0 : 10000.0;
            raw[i] = DVWPoint(static_cast<int32_t>(r * std::cos(a)), static_cast<int32_t>(r * std::sin(a)));
        }
        raw[12] = raw[0];
        SetRawPoints(raw, 13);
    }
};

Cloud gCloud;

class CloudShape : public DVFstPgonShape {
public:
    explicit CloudShape(const DVWRect& r) : DVFstPgonShape(r, nullptr) {}
    DVFstPgonOutline* GetOutline() override { return &gCloud; }
};

struct Timed {
    double shapes, reference;
};

double Median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Runs a and b in turn kRuns times (so that neither always runs on a warmer or quieter machine)
// and answers their median times in milliseconds.
template <class A, class B> Timed Interleaved(A&& a, B&& b)
{
    std::vector<double> ta, tb;
    auto time = [](auto&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int run = 0; run < kRuns; ++run) {
        ta.push_back(time(a));
        tb.push_back(time(b));
    }
    return Timed{Median(ta), Median(tb)};
}

}  // namespace

int main()
{
    xvtp_reset();
    auto* app = new DVTopLevelWindow;
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    WINDOW task = xvtp_app_start(0, nullptr, DispatchEvent, &cfg);
    auto* top = new DVTopLevelWindow;
    app->AddChild(top);
    top->CreateInParent(task);
    auto* view = new DVWindow;
    RCT area{0, 0, 1200, 1600};
    view->CreateWin(top->GetWindow(), &area);
    view->GetTransform().Set(DVWPoint(0, 0), area, kRes, kRes, 1.0f, 1.0f);

    uint32_t seed = 4711;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    std::vector<DVFstPgonShape*> clouds;
    std::vector<DVPolygonShape*> polygons;
    for (int i = 0; i < kShapes; ++i) {
        int32_t x = next(150000), y = next(110000);
        clouds.push_back(new CloudShape(DVWRect(x, y, x + 2000 + next(12000), y + 2000 + next(10000))));
        auto* p = new DVPolygonShape;
        x = next(150000);
        y = next(110000);
        for (int k = 0; k < 6; ++k)
            p->AddPoint(DVWPoint(x + next(12000), y + next(12000)));
        p->SetSmoothness(1);
        polygons.push_back(p);
    }

    // The reference: the device points each shape ends up drawing, computed once.
    std::vector<std::vector<PNT>> cloudPts, polyPts;
    for (DVFstPgonShape* s : clouds) {
        int n = 0;
        PNT* d = s->GetDeviceOutline(view, n);
        cloudPts.emplace_back(d, d + n);
        delete[] d;
    }
    const DVViewportXform& xf = view->GetTransform();
    for (DVPolygonShape* s : polygons) {
        int n = 0;
        DVWPoint* w = s->GetDrawnPoints(view, n, 0);
        std::vector<PNT> d;
        for (int i = 0; i < n; ++i)
            d.push_back(xf.WorldToDev(w[i]));
        delete[] w;
        polyPts.push_back(d);
    }

    WINDOW win = view->GetWindow();
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    auto drawShapes = [&](auto& set) {
        xvt_dwin_clear(win, COLOR_WHITE);
        view->SetDrawTools(tools);
        for (auto* s : set)
            s->Draw(view, nullptr);
    };
    auto drawPoints = [&](std::vector<std::vector<PNT>>& set) {
        xvt_dwin_clear(win, COLOR_WHITE);
        view->SetDrawTools(tools);
        for (auto& pts : set)
            xvt_dwin_draw_polygon(win, pts.data(), static_cast<int>(pts.size()));
    };
    Timed fixed = Interleaved([&] { drawShapes(clouds); }, [&] { drawPoints(cloudPts); });
    Timed smooth = Interleaved([&] { drawShapes(polygons); }, [&] { drawPoints(polyPts); });

    std::printf("fixed outlines: %zu points each; polygons: ~%zu drawn points each\n", cloudPts[0].size(),
                polyPts[0].size());
    std::printf("1,000 fixed-outline shapes: %.2f ms per redraw, same points drawn directly %.2f ms, ratio %.2f\n",
                fixed.shapes, fixed.reference, fixed.shapes / fixed.reference);
    std::printf("1,000 smoothed polygons:    %.2f ms per redraw, same points drawn directly %.2f ms, ratio %.2f\n",
                smooth.shapes, smooth.reference, smooth.shapes / smooth.reference);

    for (auto* s : clouds)
        delete s;
    for (auto* s : polygons)
        delete s;
    xvtp_reset();
    return 0;
}
