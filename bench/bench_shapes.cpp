// A full redraw of a 1600 x 1200 window holding 10,000 shapes (rectangles, ovals, lines,
// polygons, text, in the mix of bench_canvas) through DVShapeCollection::Draw, against the same
// primitives drawn straight into the same window with the toolkit's calls in device coordinates.
// Prints the time per redraw of each and their ratio (the collection's cost of walking, asking
// each shape for its tools and converting world coordinates), then the time of one FindShape
// click over the 10,000 shapes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/line.h"
#include "shapes/shpcol.h"

#include "bench_app.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200, kShapes = 10000, kRuns = 7, kClicks = 200;
// World units per device pixel at 100 %.
constexpr int32_t kScale = 100;

// The mix drawn by MakeFigures out of next(100): below 25 a rectangle, 25 to 44 an oval, 45 to 64
// a line, 65 to 79 a polygon, the rest text; for example, 50 gives a line.
enum class Kind { Rect, Oval, Line, Polygon, Text };

// Every figure gets a box, five points, two colours and a text, whatever its kind. Only the fields
// its kind draws are used, and coordinates are in device pixels.
struct Figure {
    Kind kind;
    RCT r;
    PNT pts[5];
    COLOR pen, brush;
    std::string text;
};

// The fixed seed makes the same figures every run, so both redraw paths draw the same things. The
// step is a linear congruential one, and the shift by 8 drops the low bits before the modulo.
std::vector<Figure> MakeFigures()
{
    uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    const char* words[] = {"Class", "Category", "uses", "has", "Object", "message()", "Booch"};
    std::vector<Figure> figures(kShapes);
    for (Figure& f : figures) {
        int k = next(100);
        f.kind = k < 25 ? Kind::Rect : k < 45 ? Kind::Oval : k < 65 ? Kind::Line : k < 80 ? Kind::Polygon : Kind::Text;
        // The origin is below the size less 130, and the far side adds 10 to 129. So every box
        // stays inside the window: x at most 1469, plus 129, gives 1598.
        int x = next(kWidth - 130), y = next(kHeight - 130);
        f.r = RCT{int16_t(y), int16_t(x), int16_t(y + 10 + next(120)), int16_t(x + 10 + next(120))};
        for (PNT& p : f.pts)
            p = PNT{int16_t(y + next(120)), int16_t(x + next(120))};
        // next(0xFFFFFF) gives 0 to 0xFFFFFE, so pen and brush are any colour but white at full
        // strength.
        f.pen = COLOR(next(0xFFFFFF));
        f.brush = COLOR(next(0xFFFFFF));
        f.text = std::string(words[next(7)]) + " " + words[next(7)];
    }
    return figures;
}

// Device pixels times kScale. With the view's scale of 1/kScale, World's coordinates land on the
// same pixels DrawDirect uses; pixel (30, 40) becomes (3000, 4000).
DVWPoint World(const PNT& p) { return DVWPoint(p.h * kScale, p.v * kScale); }
DVWRect World(const RCT& r) { return DVWRect(r.left * kScale, r.top * kScale, r.right * kScale, r.bottom * kScale); }

// A figure as a shape: its own pen and brush, drawn through the window's world-coordinate calls.
class FigureShape : public DVShape {
public:
    // A polygon's box is rebuilt from its five points, starting at the first and enclosing the
    // rest, since r does not bound them.
    explicit FigureShape(const Figure& f) : f_(f), box_(World(f.r))
    {
        for (int i = 0; i < 5; ++i)
            pts_[i] = World(f.pts[i]);
        if (f.kind == Kind::Polygon) {
            box_ = DVWRect(pts_[0], pts_[0]);
            box_.Enclose(pts_, 5);
        }
    }
    void GetBounds(DVWRect& out) override { out = box_; }
    // These are the pen and brush DrawDirect sets, so both paths draw alike.
    void GetDrawTools(DVDrawTools& t) override
    {
        t.pen = CPEN{1, PAT_SOLID, P_SOLID, f_.pen};
        t.brush = CBRUSH{PAT_SOLID, f_.brush};
        t.fore_color = f_.pen;
    }
    // Lines are made as DVLineShape in main, never as FigureShape, so Line draws nothing here.
    // Text sits 12 pixels below the box's top, as in DrawDirect.
    void DrawShape(DVWindow* w, const DVWRect*) override
    {
        switch (f_.kind) {
        case Kind::Rect: w->DrawRect(box_); break;
        case Kind::Oval: w->DrawOval(box_); break;
        case Kind::Polygon: w->DrawPolygon(pts_, 5); break;
        case Kind::Text: w->DrawText(box_.left, box_.top + 12 * kScale, f_.text.c_str(), -1); break;
        case Kind::Line: break;
        }
    }

private:
    Figure f_;
    DVWRect box_;
    DVWPoint pts_[5];
};

// The pen and brush are set before every figure, whatever its kind.
void DrawDirect(WINDOW win, const std::vector<Figure>& figures)
{
    for (const Figure& f : figures) {
        CPEN pen{1, PAT_SOLID, P_SOLID, f.pen};
        CBRUSH brush{PAT_SOLID, f.brush};
        xvt_dwin_set_cpen(win, &pen);
        xvt_dwin_set_cbrush(win, &brush);
        RCT r = f.r;
        switch (f.kind) {
        case Kind::Rect: xvt_dwin_draw_rect(win, &r); break;
        case Kind::Oval: xvt_dwin_draw_oval(win, &r); break;
        case Kind::Line:
            xvt_dwin_draw_set_pos(win, f.pts[0]);
            xvt_dwin_draw_line(win, f.pts[1]);
            break;
        case Kind::Polygon: {
            PNT pts[5];
            std::copy(f.pts, f.pts + 5, pts);
            xvt_dwin_draw_polygon(win, pts, 5);
            break;
        }
        case Kind::Text:
            xvt_dwin_set_fore_color(win, f.pen);
            xvt_dwin_draw_text(win, f.r.left, f.r.top + 12, f.text.c_str(), -1);
            break;
        }
    }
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
    // The world origin is at the window's corner, and one world unit is 1/kScale pixel.
    view->GetTransform().Set(DVWPoint(0, 0), rect, 1.0f / kScale, 1.0f / kScale, 1.0f, 1.0f);

    std::vector<Figure> figures = MakeFigures();
    DVShapeCollection shapes;
    // A line keeps only its pen colour and its first two points.
    for (const Figure& f : figures) {
        if (f.kind == Kind::Line) {
            auto* l = new DVLineShape(World(f.pts[0]), World(f.pts[1]), nullptr);
            l->SetPenColor(f.pen);
            shapes.Add(l);
        } else {
            shapes.Add(new FigureShape(f));
        }
    }
    WINDOW win = view->GetWindow();
    FONT font = xvt_R3FNT_select_font(FF_HELVETICA, FS_NORMAL, 10);
    // Each timed redraw starts from a white window, with Helvetica 10 set on both the toolkit
    // window and the view.
    auto reset = [&] {
        xvt_dwin_clear(win, COLOR_WHITE);
        xvt_R3FNT_win_set_font(win, &font, FALSE);
        view->SetFont(FF_HELVETICA, FS_NORMAL, 10);
    };
    double direct = BestMs(kRuns, [&] {
        reset();
        DrawDirect(win, figures);
    });
    double collection = BestMs(kRuns, [&] {
        reset();
        shapes.Draw(view, nullptr);
    });
    std::printf("redraw of %d shapes: straight toolkit calls %.2f ms, DVShapeCollection::Draw %.2f ms, ratio %.3f\n",
                kShapes, direct, collection, collection / direct);

    // The click points come from their own seed, one step for x and one for y, scaled from pixels
    // to world units.
    uint32_t seed = 777;
    std::vector<DVWPoint> clicks(kClicks);
    for (DVWPoint& p : clicks) {
        seed = seed * 1664525u + 1013904223u;
        int x = int((seed >> 8) % kWidth);
        seed = seed * 1664525u + 1013904223u;
        int y = int((seed >> 8) % kHeight);
        p = DVWPoint(x * kScale, y * kScale);
    }
    int found = 0;
    // found adds up hits over every call of the lambda. The print divides it by kRuns, so it reads
    // as hits per pass of 200 clicks when the lambda runs kRuns times.
    double clicksMs = BestMs(kRuns, [&] {
        for (const DVWPoint& p : clicks)
            found += shapes.FindShape(view, p) != nullptr;
    });
    std::printf("one FindShape click over %d shapes: %.3f ms (%d of %d clicks hit)\n", kShapes, clicksMs / kClicks,
                found / kRuns, kClicks);
    // The collection is emptied of the shapes made above before the toolkit is reset.
    shapes.DeleteAll();
    xvtp_reset();
    return 0;
}
