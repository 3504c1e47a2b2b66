// Full redraw of a 1600 x 1200 window with 10,000 mixed shapes (rectangles, ovals, lines, polygons,
// text) through the toolkit's drawing calls into the window's raster, against the same figures
// drawn straight with cairo and Pango into an image surface. Prints the time per redraw of each and
// their ratio (goal: < 1.3).
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each path is timed kRuns times and the median is reported; with 7 runs that is the 4th-fastest
// time.
constexpr int kWidth = 1600, kHeight = 1200, kShapes = 10000, kRuns = 7;

enum class Kind { Rect, Oval, Line, Polygon, Text };

// One figure, kept in the canvas library's coordinates so that both drawing paths work from the
// same data. Line uses pts[0] and pts[1], Polygon uses all five points, and only Text uses text.
// pen and brush are packed 0xRRGGBB colours, which is how SetRgb reads them.
struct Shape {
    Kind kind;
    XvtCanvasRect r;
    XvtCanvasPoint pts[5];
    uint32_t pen, brush;
    std::string text;
};

// A fixed seed drives an inline linear congruential generator, so every run and both paths get
// identical figures. Draws from next(100) choose the kind: 0–24 give Rect, 25–44 Oval, 45–64 Line,
// 65–79 Polygon and 80–99 Text, a 25/20/20/15/20 percent mix.
std::vector<Shape> MakeShapes()
{
    uint32_t seed = 12345;
    auto next = [&](int n) {
        // The state advances by a multiply and an add that wrap modulo 2^32 through unsigned
        // arithmetic. The result keeps only the bits above the lowest 8, reduced to the range [0,
        // n).
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    const char* words[] = {"Class", "Category", "uses", "has", "Object", "message()", "Booch"};
    std::vector<Shape> shapes(kShapes);
    for (Shape& s : shapes) {
        int k = next(100);
        s.kind = k < 25 ? Kind::Rect : k < 45 ? Kind::Oval : k < 65 ? Kind::Line : k < 80 ? Kind::Polygon : Kind::Text;
        // The corner is drawn from [0, 1470) × [0, 1070) and the size from 10 to 129, so every
        // rectangle stays inside 1600 × 1200. For example, x = 1469 plus 10 plus 119 gives a right
        // edge of 1598. The points reach at most 1588 across.
        int x = next(kWidth - 130), y = next(kHeight - 130);
        s.r = XvtCanvasRect{x, y, x + 10 + next(120), y + 10 + next(120)};
        for (XvtCanvasPoint& p : s.pts)
            p = XvtCanvasPoint{x + next(120), y + next(120)};
        s.pen = uint32_t(next(0xFFFFFF));
        s.brush = uint32_t(next(0xFFFFFF));
        s.text = std::string(words[next(7)]) + " " + words[next(7)];
    }
    return shapes;
}

RCT ToRct(const XvtCanvasRect& r)
{
    return RCT{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

PNT ToPnt(const XvtCanvasPoint& p) { return PNT{int16_t(p.v), int16_t(p.h)}; }

// Runs one full redraw through the toolkit. It clears the window to white and selects a 10-point
// font once, then sets a 1-pixel solid pen and a solid brush from each shape's colours before
// drawing it. Text uses the pen colour as its foreground at y = top + 12. The direct path puts its
// baseline on that same y.
void DrawLayer(WINDOW win, const std::vector<Shape>& shapes)
{
    xvt_dwin_clear(win, COLOR_WHITE);
    FONT font = xvt_R3FNT_select_font(FF_HELVETICA, FS_NORMAL, 10);
    xvt_R3FNT_win_set_font(win, &font, FALSE);
    for (const Shape& s : shapes) {
        CPEN pen{1, PAT_SOLID, P_SOLID, s.pen};
        CBRUSH brush{PAT_SOLID, s.brush};
        xvt_dwin_set_cpen(win, &pen);
        xvt_dwin_set_cbrush(win, &brush);
        RCT r = ToRct(s.r);
        switch (s.kind) {
        case Kind::Rect:
            xvt_dwin_draw_rect(win, &r);
            break;
        case Kind::Oval:
            xvt_dwin_draw_oval(win, &r);
            break;
        case Kind::Line:
            xvt_dwin_draw_set_pos(win, ToPnt(s.pts[0]));
            xvt_dwin_draw_line(win, ToPnt(s.pts[1]));
            break;
        case Kind::Polygon: {
            PNT pts[5];
            for (int i = 0; i < 5; ++i)
                pts[i] = ToPnt(s.pts[i]);
            xvt_dwin_draw_polygon(win, pts, 5);
            break;
        }
        case Kind::Text:
            xvt_dwin_set_fore_color(win, s.pen);
            xvt_dwin_draw_text(win, s.r.left, s.r.top + 12, s.text.c_str(), -1);
            break;
        }
    }
}

// Ignores every event and returns 0; the benchmark makes every drawing call itself.
long BenchHandler(WINDOW, EVENT*) { return 0; }

// Splits 0xRRGGBB into three channels in the range 0..1. For example, 0x3366CC becomes 0.2, 0.4,
// 0.8.
void SetRgb(cairo_t* cr, uint32_t c)
{
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// Adds an ellipse to the path as a unit circle under translate and scale. The restore removes that
// transform, but the path stays where it was drawn. The later stroke therefore uses a 1-pixel
// width, not one stretched by rx and ry.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void DrawDirect(cairo_t* cr, PangoLayout* layout, const std::vector<Shape>& shapes)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    for (const Shape& s : shapes) {
        const XvtCanvasRect& r = s.r;
        switch (s.kind) {
        case Kind::Rect:
            SetRgb(cr, s.brush);
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_fill(cr);
            SetRgb(cr, s.pen);
            // The outline is inset half a pixel and shrunk by one so that the 1-pixel line falls
            // on whole pixels inside the rectangle. For a rectangle from 10 to 20, the line runs
            // from 10.5 to 19.5 and covers pixel columns 10 and 19.
            cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
            cairo_stroke(cr);
            break;
        case Kind::Oval: {
            double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
            double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
            SetRgb(cr, s.brush);
            Ellipse(cr, cx, cy, rx, ry);
            cairo_fill(cr);
            SetRgb(cr, s.pen);
            // The radii are reduced by half a pixel so that the outline lies on the edge pixels of
            // the filled ellipse.
            Ellipse(cr, cx, cy, rx - 0.5, ry - 0.5);
            cairo_stroke(cr);
            break;
        }
        case Kind::Line:
            SetRgb(cr, s.pen);
            // Square caps extend the line half its width past each end, so the end pixels are
            // drawn. Butt, cairo's default, is restored afterwards for the other outlines.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            cairo_move_to(cr, s.pts[0].h + 0.5, s.pts[0].v + 0.5);
            cairo_line_to(cr, s.pts[1].h + 0.5, s.pts[1].v + 0.5);
            cairo_stroke(cr);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            break;
        case Kind::Polygon:
            // The five random points often cross themselves; even-odd leaves the doubly covered
            // areas unfilled. The rule stays set in the context after this shape.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_move_to(cr, s.pts[0].h + 0.5, s.pts[0].v + 0.5);
            for (int i = 1; i < 5; ++i)
                cairo_line_to(cr, s.pts[i].h + 0.5, s.pts[i].v + 0.5);
            cairo_close_path(cr);
            SetRgb(cr, s.brush);
            // fill_preserve keeps the path so the same outline can be stroked next.
            cairo_fill_preserve(cr);
            SetRgb(cr, s.pen);
            cairo_stroke(cr);
            break;
        case Kind::Text:
            SetRgb(cr, s.pen);
            pango_layout_set_text(layout, s.text.data(), int(s.text.size()));
            // move_to places the layout's top-left corner. Subtracting the baseline, converted
            // from Pango units to pixels, puts the baseline at top + 12.
            cairo_move_to(cr, r.left, r.top + 12 - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
            pango_cairo_show_layout(cr, layout);
            break;
        }
    }
    // Flushing makes all drawing reach the image surface before the timer stops.
    cairo_surface_flush(cairo_get_target(cr));
}

template <class Fn>
double Seconds(Fn&& fn)
{
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes the vector by value and sorts the copy. For an even size it returns the upper middle
// element. It is only called with kRuns entries, never with an empty vector.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    std::vector<Shape> shapes = MakeShapes();

    XVT_CONFIG config{};
    config.taskwin_title = "bench";
    xvtp_app_start(0, nullptr, BenchHandler, &config);
    // The fields are in the order top, left, bottom, right: 1200 rows by 1600 columns.
    RCT area{0, 0, kHeight, kWidth};
    WINDOW win = xvt_win_create(W_DOC, &area, "bench", 0, NULL_WIN, 0, EM_ALL, BenchHandler, nullptr);
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    // The comparison only holds if the toolkit draws the same 1600 × 1200 area, so any other
    // client size ends the run with exit code 1.
    if (client.right != kWidth || client.bottom != kHeight) {
        std::fprintf(stderr, "window client area is %dx%d\n", client.right, client.bottom);
        return 1;
    }
    // This sizes the Pango font to match a 10-point font. At 96 ppi, 10 × 96 / 72 ≈ 13.33 pixels,
    // times PANGO_SCALE. A ppi of 0 or less falls back to 96.
    int ppi = int(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_VERT));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    // With antialiasing off, the half-pixel offsets in DrawDirect decide which whole pixels each
    // 1-pixel line covers.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // One layout is reused for every text shape, so each shape only pays for setting its text and
    // showing it.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 10 * (ppi > 0 ? ppi : 96) / 72.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);

    DrawLayer(win, shapes);  // warm the font caches of both
    DrawDirect(cr, layout, shapes);
    std::vector<double> layer, direct;
    // The two paths are interleaved within each run, so both see similar system load.
    for (int i = 0; i < kRuns; ++i) {
        layer.push_back(Seconds([&] { DrawLayer(win, shapes); }));
        direct.push_back(Seconds([&] { DrawDirect(cr, layout, shapes); }));
    }
    // A ratio above 1 means the toolkit path is slower than direct cairo.
    double l = Median(layer), d = Median(direct);
    std::printf("full redraw of %d shapes in %dx%d: layer %.2f ms, direct cairo %.2f ms, ratio %.3f (goal < 1.3)\n",
                kShapes, kWidth, kHeight, l * 1000, d * 1000, l / d);

    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    xvtp_app_shutdown();
    return 0;
}
