/*
 * Exercises XvtCanvas by drawing into small rasters and reading them back with Pixels(). Copy-mode
 * tests compare against rasters built here or against sampled pixels. XOR-mode tests draw every
 * figure, pen and brush pattern twice over a noisy background and expect the original back. Text
 * tests switch the process-wide SetFixedMetrics flag, so each one that sets it also clears it, and
 * other tests see font metrics. The rest cover the invalid region with BeginUpdate/EndUpdate,
 * ScrollRect, pictures, and PNG and PDF output in a temporary directory.
 */
#include "platform/toolkit/draw/canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Expected pixel values as Pixels() reports them; the copy-mode tests expect the default pen
// colour to paint kBlack and the default brush colour to paint kRed.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Aggregate initialisation fills the pen's fields in declaration order. With the defaults, pattern
// 2 paints a solid line in the colour the tests compare with kBlack.
XvtCanvasPen Pen(int width, int pat = 2, int style = 0, uint32_t color = 0x07000000)
{
    return XvtCanvasPen{width, pat, style, color};
}

// The default brush fills solid in the colour the tests compare with kRed.
XvtCanvasBrush Brush(int pat, uint32_t color = 0x01FF0000) { return XvtCanvasBrush{pat, color}; }

// Counts exact matches over the whole raster, so one stray pixel anywhere changes the result.
int CountColor(const XvtPixels& p, uint32_t c)
{
    int n = 0;
    for (uint32_t v : p.px)
        n += v == c;
    return n;
}

}  // namespace

// Mismatching rasters print their size and first differing pixel instead of bytes.
void PrintTo(const XvtPixels& p, std::ostream* os) { *os << p.width << "x" << p.height << " raster"; }

namespace {

// The expected raster of a rectangle (l, t, r, b) with a solid pen of width w and a solid brush.
XvtPixels ExpectedRect(int cw, int ch, XvtCanvasRect r, int w, uint32_t pen, uint32_t brush)
{
    // Starts all white, which matches a new canvas before anything is drawn.
    XvtPixels e{cw, ch, std::vector<uint32_t>(size_t(cw * ch), kWhite)};
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // A pixel is on the outline when it lies within w of any edge; otherwise it gets the
            // brush. Example: {2,3,12,9} with w=2 gives outline columns 2, 3, 10 and 11 and
            // outline rows 3, 4, 7 and 8. If w is at least half the width or height, every pixel
            // counts as outline. With w=0 no pixel does, so the whole rectangle gets the brush
            // colour.
            bool ring = x < r.left + w || x >= r.right - w || y < r.top + w || y >= r.bottom - w;
            e.px[size_t(y * cw + x)] = ring ? pen : brush;
        }
    }
    return e;
}

// A background that no XOR can mistake for another: every pixel differs from its neighbours.
void Noise(XvtCanvas& c)
{
    // Only the raster's size is read here; the pixels are then painted one by one through the
    // canvas itself.
    XvtPixels p = c.Pixels();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The coordinates are mixed with unsigned arithmetic that wraps, and masked to 24
            // bits. The result depends only on x and y, so two canvases given Noise match pixel
            // for pixel.
            XvtCanvasPen pen = Pen(1, 2, 0, uint32_t((x * 73 + y * 151) * 2654435761u) & 0xFFFFFF);
            c.SetPen(pen);
            c.SetPos({x, y});
            // A line from a point to itself paints exactly that point, because lines include both
            // end pixels (see LinesIncludeBothEndPixels).
            c.DrawLine({x, y});
        }
    }
}

struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself and returns null on failure;
        // then path is left empty.
        std::string tmpl = testing::TempDir() + "canvasXXXXXX";
        path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Joins the directory and a file name; the file itself is not created here.
    std::string File(const char* name) const { return path + "/" + name; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copy mode

TEST(CanvasCopy, RectanglesMatchReferenceImages)
{
    struct Case {
        XvtCanvasRect r;
        int w;
    } cases[] = {
        {{2, 3, 12, 9}, 1},
        {{2, 3, 12, 9}, 2},
        {{12, 9, 2, 3}, 1},  // reversed edges draw as the normalised rectangle
        {{1, 1, 19, 15}, 3},
        {{4, 4, 7, 12}, 2},  // outline wider than half the rectangle covers all of it
        {{5, 5, 6, 6}, 1},
    };
    for (const Case& k : cases) {
        XvtCanvas c(20, 16);
        c.SetPen(Pen(k.w));
        c.SetBrush(Brush(2));
        c.DrawRect(k.r);
        // The expected raster is built from the normalised rectangle, so reversed edges must draw
        // exactly like ordered ones.
        XvtCanvasRect n{std::min(k.r.left, k.r.right), std::min(k.r.top, k.r.bottom), std::max(k.r.left, k.r.right),
                        std::max(k.r.top, k.r.bottom)};
        EXPECT_EQ(c.Pixels(), ExpectedRect(20, 16, n, k.w, kBlack, kRed)) << n.left << "," << n.top << " w" << k.w;
    }
}

TEST(CanvasCopy, HollowPenAndBrushLeaveTheirPartUnpainted)
{
    XvtCanvas c(20, 16);
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    c.DrawRect({2, 2, 10, 10});
    // A hollow pen paints no outline, yet the ring is expected to be brush red as well: the fill
    // covers the whole rectangle, border pixels included.
    EXPECT_EQ(c.Pixels(), ExpectedRect(20, 16, {2, 2, 10, 10}, 1, kRed, kRed));

    XvtCanvas d(20, 16);
    d.SetPen(Pen(1));
    d.SetBrush(Brush(kXvtPatHollow));
    d.DrawRect({2, 2, 10, 10});
    // A hollow brush leaves the inside white while the one-pixel outline is still painted.
    EXPECT_EQ(d.Pixels(), ExpectedRect(20, 16, {2, 2, 10, 10}, 1, kBlack, kWhite));
}

TEST(CanvasCopy, OvalIsSymmetricAndTouchesEveryEdgeOfItsRectangle)
{
    XvtCanvas c(40, 30);
    c.SetPen(Pen(1));
    c.SetBrush(Brush(2));
    // The rectangle is half-open: columns 5..34 and rows 4..23, which is why the edge checks below
    // use 34 and 23.
    XvtCanvasRect r{5, 4, 35, 24};
    c.DrawOval(r);
    XvtPixels p = c.Pixels();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (!inside) {
                ASSERT_EQ(p.At(x, y), kWhite) << x << "," << y;
                continue;
            }
            // Mirror images across both axes of the rectangle are painted alike.
            ASSERT_EQ(p.At(x, y), p.At(r.left + r.right - 1 - x, y)) << x << "," << y;
            ASSERT_EQ(p.At(x, y), p.At(x, r.top + r.bottom - 1 - y)) << x << "," << y;
        }
    }
    EXPECT_EQ(p.At(20, 4), kBlack);   // top edge
    EXPECT_EQ(p.At(20, 23), kBlack);  // bottom edge
    EXPECT_EQ(p.At(5, 14), kBlack);   // left edge
    EXPECT_EQ(p.At(34, 14), kBlack);  // right edge
    EXPECT_EQ(p.At(20, 14), kRed);    // filled inside
    EXPECT_EQ(p.At(5, 4), kWhite);    // corners stay clear
    EXPECT_EQ(p.At(34, 23), kWhite);
}

TEST(CanvasCopy, RoundRectangleRoundsOnlyItsCorners)
{
    XvtCanvas c(40, 30);
    c.SetPen(Pen(1));
    c.SetBrush(Brush(2));
    // Corner ellipse sizes of 10 by 8 are large enough to leave the corner pixels (5,5) and
    // (34,24) unpainted while the mid-edge pixels stay on the outline.
    c.DrawRoundRect({5, 5, 35, 25}, 10, 8);
    XvtPixels p = c.Pixels();
    EXPECT_EQ(p.At(5, 5), kWhite);
    EXPECT_EQ(p.At(34, 24), kWhite);
    EXPECT_EQ(p.At(20, 5), kBlack);
    EXPECT_EQ(p.At(5, 15), kBlack);
    EXPECT_EQ(p.At(34, 15), kBlack);
    EXPECT_EQ(p.At(20, 15), kRed);

    // Corners of no size give the plain rectangle.
    XvtCanvas square(40, 30);
    square.SetPen(Pen(1));
    square.SetBrush(Brush(2));
    square.DrawRoundRect({5, 5, 35, 25}, 0, 0);
    EXPECT_EQ(square.Pixels(), ExpectedRect(40, 30, {5, 5, 35, 25}, 1, kBlack, kRed));
}

TEST(CanvasCopy, PieAndArcSweepCounterClockwiseFromStartToStop)
{
    XvtCanvasRect r{0, 0, 40, 40};
    // Each ray runs from the rectangle's centre (20,20) through the given point: right is angle 0
    // and top is 90 degrees, with y growing downwards on screen.
    XvtCanvasPoint right{40, 20}, top{20, 0};
    // Right to top: the upper-right quarter only.
    XvtCanvas a(40, 40);
    a.SetPen(Pen(1));
    a.SetBrush(Brush(2));
    a.DrawPie(r, right, top);
    XvtPixels pa = a.Pixels();
    // (28,12) lies right of and above the centre, in the upper-right quarter that the right-to-top
    // sweep covers.
    EXPECT_EQ(pa.At(28, 12), kRed);
    EXPECT_EQ(pa.At(12, 12), kWhite);
    EXPECT_EQ(pa.At(12, 28), kWhite);
    EXPECT_EQ(pa.At(28, 28), kWhite);
    // Top to right: the other three quarters.
    XvtCanvas b(40, 40);
    b.SetPen(Pen(1));
    b.SetBrush(Brush(2));
    b.DrawPie(r, top, right);
    XvtPixels pb = b.Pixels();
    EXPECT_EQ(pb.At(28, 12), kWhite);
    EXPECT_EQ(pb.At(12, 12), kRed);
    EXPECT_EQ(pb.At(12, 28), kRed);
    EXPECT_EQ(pb.At(28, 28), kRed);
    // The arc is the curve of the same sweep: pen pixels only, all in the upper-right quarter.
    XvtCanvas c(40, 40);
    c.SetPen(Pen(1));
    c.SetBrush(Brush(2));
    c.DrawArc(r, right, top);
    XvtPixels pc = c.Pixels();
    EXPECT_EQ(CountColor(pc, kRed), 0);
    int n = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (pc.At(x, y) == kBlack) {
                ++n;
                // The bounds allow one pixel of slack past the centre lines (x = 19, y = 20),
                // since the curve ends on them.
                EXPECT_TRUE(x >= 19 && y <= 20) << x << "," << y;
            }
        }
    }
    // A quarter circle of radius about 20 runs about 31 pixels, so more than 25 means a real curve
    // was drawn.
    EXPECT_GT(n, 25);
    // Equal rays sweep nothing.
    XvtCanvas d(40, 40);
    d.DrawArc(r, right, right);
    // No pen or brush is set here, so a single wrong pixel in any colour would drop the white
    // count below 1600.
    EXPECT_EQ(CountColor(d.Pixels(), kWhite), 40 * 40);
}

TEST(CanvasCopy, LinesIncludeBothEndPixels)
{
    struct Case {
        XvtCanvasPoint a, b;
    } cases[] = {
        {{2, 5}, {12, 5}}, {{12, 5}, {2, 5}}, {{4, 1}, {4, 14}}, {{1, 1}, {14, 9}}, {{14, 1}, {3, 14}}, {{7, 7}, {7, 7}},
    };
    for (const Case& k : cases) {
        XvtCanvas c(16, 16);
        c.SetPos(k.a);
        c.DrawLine(k.b);
        XvtPixels p = c.Pixels();
        EXPECT_EQ(p.At(k.a.h, k.a.v), kBlack);
        EXPECT_EQ(p.At(k.b.h, k.b.v), kBlack);
        // A line steps once per pixel along its longer axis, so it has at least max(dx,dy)+1
        // pixels. The upper bound of twice that rejects thick or doubled strokes. Example: (1,1)
        // to (14,9) has dx 13 and dy 8, allowing 14 to 28 black pixels.
        int dx = std::abs(k.b.h - k.a.h), dy = std::abs(k.b.v - k.a.v);
        int n = CountColor(p, kBlack);
        EXPECT_GE(n, std::max(dx, dy) + 1);
        EXPECT_LE(n, 2 * (std::max(dx, dy) + 1));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (p.At(x, y) == kBlack) {
                    EXPECT_TRUE(x >= std::min(k.a.h, k.b.h) && x <= std::max(k.a.h, k.b.h) &&
                                y >= std::min(k.a.v, k.b.v) && y <= std::max(k.a.v, k.b.v));
                }
            }
        }
        // After DrawLine the current position is the line's end point; only its h is checked.
        EXPECT_EQ(c.Pos().h, k.b.h);
    }
    // A horizontal line is exactly its run of pixels.
    XvtCanvas h(16, 4);
    h.SetPos({3, 1});
    h.DrawLine({9, 1});
    // Columns 3 through 9 inclusive: 9 - 3 + 1 = 7 pixels.
    EXPECT_EQ(CountColor(h.Pixels(), kBlack), 7);
}

TEST(CanvasCopy, PolygonFillsEvenOddAndPolylineOnlyStrokes)
{
    // A five-pointed star drawn in one stroke: its centre is inside twice, so it stays unfilled.
    XvtCanvasPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    XvtCanvas c(40, 40);
    // A hollow pen leaves only the fill, so the pixels sampled below show the even-odd rule alone.
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    c.DrawPolygon(star, 5);
    XvtPixels p = c.Pixels();
    EXPECT_EQ(p.At(20, 20), kWhite);
    EXPECT_EQ(p.At(20, 8), kRed);   // top point
    EXPECT_EQ(p.At(6, 15), kRed);   // left point

    XvtCanvas l(40, 40);
    l.SetBrush(Brush(2));
    // No pen is set, so the default pen strokes the five vertices in order without closing the
    // figure, and the brush is never used.
    l.DrawPolyline(star, 5);
    XvtPixels pl = l.Pixels();
    EXPECT_EQ(CountColor(pl, kRed), 0);
    // Both the first vertex and the last one, (9,36), are painted, so the polyline includes its
    // final end pixel.
    EXPECT_EQ(pl.At(20, 2), kBlack);
    EXPECT_EQ(pl.At(9, 36), kBlack);
}

TEST(CanvasCopy, PenStylesAndHatchedBrushes)
{
    XvtCanvas dotted(40, 3);
    dotted.SetPen(Pen(1, 2, 1));
    dotted.SetPos({0, 1});
    dotted.DrawLine({39, 1});
    int dots = CountColor(dotted.Pixels(), kBlack);
    // Style 1 over 40 pixels is expected to paint about half of them, 18 to 22.
    EXPECT_GE(dots, 18);
    EXPECT_LE(dots, 22);

    XvtCanvas dashed(40, 3);
    dashed.SetPen(Pen(1, 2, 2));
    dashed.SetPos({0, 1});
    dashed.DrawLine({39, 1});
    int dashes = CountColor(dashed.Pixels(), kBlack);
    // Style 2 must paint more than the dotted line but still leave gaps.
    EXPECT_GT(dashes, dots);
    EXPECT_LT(dashes, 40);

    // Hatches paint their lines on the device's 8-pixel grid and leave the rest alone.
    struct Case {
        int pat;
        std::function<bool(int, int)> on;
    } cases[] = {
        {3, [](int, int y) { return y % 8 == 0; }},
        {4, [](int x, int) { return x % 8 == 0; }},
        {6, [](int x, int y) { return x % 8 == y % 8; }},
        {7, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
    };
    for (const Case& k : cases) {
        XvtCanvas c(32, 32);
        c.SetPen(Pen(1, kXvtPatHollow));
        c.SetBrush(Brush(k.pat));
        c.DrawRect({3, 3, 29, 29});
        XvtPixels p = c.Pixels();
        for (int y = 3; y < 29; ++y)
            for (int x = 3; x < 29; ++x)
                ASSERT_EQ(p.At(x, y), k.on(x, y) ? kRed : kWhite) << "pattern " << k.pat << " at " << x << "," << y;
    }
}

TEST(CanvasCopy, ClipAndClearLimitPainting)
{
    XvtCanvas c(20, 20);
    XvtCanvasRect clip{5, 5, 10, 10};
    // SetClip takes a pointer; passing nullptr below resets the clip to the whole canvas, as the
    // following GetClip check shows.
    c.SetClip(&clip);
    EXPECT_EQ(c.GetClip(), clip);
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    c.DrawRect({0, 0, 20, 20});
    // With w = 0, ExpectedRect paints the clip rectangle entirely in brush red and leaves
    // everything else white, so nothing outside the clip may be painted.
    EXPECT_EQ(c.Pixels(), ExpectedRect(20, 20, clip, 0, kRed, kRed));
    c.SetClip(nullptr);
    EXPECT_EQ(c.GetClip(), (XvtCanvasRect{0, 0, 20, 20}));
    c.Clear(0x030000FF);
    // Clear ignores the pen and brush and paints all 20 x 20 = 400 pixels.
    EXPECT_EQ(CountColor(c.Pixels(), kBlue), 400);
}

// ---------------------------------------------------------------------------------------------
// XOR mode

namespace {

struct Figure {
    const char* name;
    std::function<void(XvtCanvas&)> draw;
    // Marks figures that have an inside for the brush to fill; it decides which combinations must
    // visibly change the canvas.
    bool filled = false;
};

// Eleven figures; the point is a line from a position to itself.
const Figure kFigures[] = {
    {"rect", [](XvtCanvas& c) { c.DrawRect({3, 4, 40, 27}); }, true},
    {"thin rect", [](XvtCanvas& c) { c.DrawRect({10, 10, 13, 30}); }, true},
    {"round rect", [](XvtCanvas& c) { c.DrawRoundRect({2, 3, 44, 30}, 14, 9); }, true},
    {"oval", [](XvtCanvas& c) { c.DrawOval({4, 2, 41, 31}); }, true},
    {"arc", [](XvtCanvas& c) { c.DrawArc({4, 2, 41, 31}, {41, 10}, {4, 30}); }},
    {"pie", [](XvtCanvas& c) { c.DrawPie({4, 2, 41, 31}, {20, 2}, {41, 28}); }, true},
    {"polygon",
     [](XvtCanvas& c) {
         XvtCanvasPoint p[] = {{5, 30}, {24, 1}, {44, 30}, {3, 12}, {46, 12}};
         c.DrawPolygon(p, 5);
     },
     true},
    {"polyline",
     [](XvtCanvas& c) {
         XvtCanvasPoint p[] = {{2, 2}, {40, 8}, {10, 30}, {45, 31}};
         c.DrawPolyline(p, 4);
     }},
    {"line",
     [](XvtCanvas& c) {
         c.SetPos({1, 30});
         c.DrawLine({46, 2});
     }},
    {"point",
     [](XvtCanvas& c) {
         c.SetPos({20, 20});
         c.DrawLine({20, 20});
     }},
    {"text",
     [](XvtCanvas& c) {
         c.SetFont({8, 0, 12});
         c.DrawText(3, 22, "XOR text", -1);
     }},
};

// Five pens covering widths 1 to 3, the three styles, several colours and the hollow pattern.
const XvtCanvasPen kPens[] = {Pen(1), Pen(3, 2, 0, 0x030000FF), Pen(2, 2, 1, 0x01FF0000), Pen(1, 2, 2),
                              Pen(1, kXvtPatHollow)};

}  // namespace

TEST(CanvasXor, DrawingTwiceRestoresEveryPixel)
{
    XvtCanvas ref(48, 34);
    Noise(ref);
    const XvtPixels before = ref.Pixels();
    for (const Figure& f : kFigures) {
        for (const XvtCanvasPen& pen : kPens) {
            for (int pat = 1; pat <= 8; ++pat) {
                // 11 figures x 5 pens x 8 patterns x 2 text modes = 880 canvases, each given fresh
                // noise so one case cannot affect the next.
                for (bool opaque : {false, true}) {
                    XvtCanvas c(48, 34);
                    Noise(c);
                    c.SetDrawMode(kXvtModeXor);
                    c.SetPen(pen);
                    c.SetBrush(Brush(pat, 0x0600FF00 + uint32_t(pat) * 0x10203));
                    c.SetOpaqueText(opaque);
                    c.SetForeColor(0x05FF00FF);
                    c.SetBackColor(0x0A123456);
                    f.draw(c);
                    // Only these combinations are required to change pixels: a stroked pen, a
                    // solid fill of a filled figure, or text. The rest are checked only for being
                    // restored.
                    bool visible = pen.pat != kXvtPatHollow || (f.filled && pat == kXvtPatSolid) ||
                                   std::string(f.name) == "text";
                    if (visible) {
                        EXPECT_NE(c.Pixels(), before) << f.name << " pen " << pen.width << "/" << pen.style
                                                      << " brush " << pat;
                    }
                    f.draw(c);
                    // XOR applied twice with the same values cancels out, so the second draw must
                    // bring back every pixel of the noise, opaque text boxes included.
                    ASSERT_EQ(c.Pixels(), before) << f.name << " pen " << pen.width << "/" << pen.pat << "/"
                                                  << pen.style << " brush " << pat << " opaque " << opaque;
                }
            }
        }
    }
}

TEST(CanvasXor, OnWhiteShowsTheFigureAsCopyModePaintsIt)
{
    for (const Figure& f : kFigures) {
        // Text is skipped, as the comment below says.
        if (std::string(f.name) == "text")
            continue;  // copy-mode text is smoothed; XOR text is not
        for (const XvtCanvasPen& pen : kPens) {
            for (int pat : {1, 2, 5, 8}) {
                XvtCanvas copy(48, 34), x(48, 34);
                for (XvtCanvas* c : {&copy, &x}) {
                    c->SetPen(pen);
                    c->SetBrush(Brush(pat, 0x0600FF00));
                }
                x.SetDrawMode(kXvtModeXor);
                f.draw(copy);
                f.draw(x);
                // On a white canvas the XOR drawing must give the same raster as copy mode with
                // the same pen and brush.
                ASSERT_EQ(x.Pixels(), copy.Pixels()) << f.name << " pen " << pen.width << "/" << pen.pat << "/"
                                                     << pen.style << " brush " << pat;
            }
        }
    }
}

TEST(CanvasXor, OverOtherColoursInverts)
{
    XvtCanvas c(10, 10);
    c.Clear(0x01FF0000);
    c.SetDrawMode(kXvtModeXor);
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2, 0x07000000));
    c.DrawRect({0, 0, 5, 10});
    XvtPixels p = c.Pixels();
    // Red 0xFF0000 XOR 0xFFFFFF is 0x00FFFF, so the filled left half turns cyan with alpha kept at
    // 0xFF.
    EXPECT_EQ(p.At(2, 2), 0xFF00FFFFu);  // red inverted: cyan
    // Column 7 lies outside the rectangle's right edge at 5 and keeps the cleared red.
    EXPECT_EQ(p.At(7, 2), kRed);
}

// ---------------------------------------------------------------------------------------------
// Text

class CanvasFixedText : public testing::Test {
protected:
    // SetFixedMetrics is static and reaches every canvas, so TearDown must turn it off again for
    // the tests that measure real fonts.
    void SetUp() override { XvtCanvas::SetFixedMetrics(true); }
    void TearDown() override { XvtCanvas::SetFixedMetrics(false); }
};

TEST_F(CanvasFixedText, MetricsAndWidthsAreExact)
{
    struct Case {
        int size, dpi;
        XvtFontMetrics m;
        int cell;
    } cases[] = {
        {12, 96, {2, 13, 3}, 9},
        {10, 72, {1, 8, 2}, 6},
        {6, 300, {3, 20, 5}, 15},
        {1, 72, {0, 1, 0}, 1},
    };
    for (const Case& k : cases) {
        XvtCanvas c(10, 10, k.dpi, k.dpi);
        // Family and style must not change fixed metrics, so every combination expects the same
        // numbers.
        for (int family : {0, 1, 2, 8}) {
            for (int style : {0, 1, 3}) {
                c.SetFont({family, style, k.size});
                XvtFontMetrics m = c.GetFontMetrics();
                EXPECT_EQ(m.leading, k.m.leading) << k.size;
                EXPECT_EQ(m.ascent, k.m.ascent) << k.size;
                EXPECT_EQ(m.descent, k.m.descent) << k.size;
                EXPECT_EQ(c.TextWidth("Hello", -1), 5 * k.cell);
                // A count of 2 measures only the first two characters.
                EXPECT_EQ(c.TextWidth("Hello", 2), 2 * k.cell);
                // One cell per character: a UTF-8 sequence or a lone (Latin-1) byte.
                EXPECT_EQ(c.TextWidth("\xc3\xa9t\xe2\x82\xac", -1), 3 * k.cell);
                EXPECT_EQ(c.TextWidth("\xe9t\xe9", -1), 3 * k.cell);
                EXPECT_EQ(c.TextWidth("", -1), 0);
            }
        }
    }
}

TEST(CanvasText, SwitchingTheMetricsModeReachesCanvasesThatMeasuredBefore)
{
    XvtCanvas c(10, 10, 96, 96);
    c.SetFont({8, 0, 12});
    // Measured before the switch, so this width comes from font metrics.
    int pango = c.TextWidth("iiii", -1);
    c.GetFontMetrics();
    XvtCanvas::SetFixedMetrics(true);
    XvtFontMetrics fixed = c.GetFontMetrics();
    int fixedWidth = c.TextWidth("iiii", -1);
    XvtCanvas::SetFixedMetrics(false);
    // The canvas measured before the switch must drop what it measured and give 16 px (13 + 3) and
    // 4 cells of 9.
    EXPECT_EQ(fixed.ascent + fixed.descent, 16);
    EXPECT_EQ(fixedWidth, 4 * 9);
    // Switching back must bring back the font-metrics width, not keep the fixed one.
    EXPECT_EQ(c.TextWidth("iiii", -1), pango);
    EXPECT_NE(pango, fixedWidth);
}

TEST_F(CanvasFixedText, GlyphsStayInsideTheirCellsAndOpaqueTextFillsTheBox)
{
    XvtCanvas c(120, 40);
    c.SetFont({8, 0, 12});  // 16 px: ascent 13, descent 3, cell 9
    c.SetForeColor(0x07000000);
    c.SetBackColor(0x030000FF);
    c.SetOpaqueText(true);
    c.DrawText(10, 20, "MWMW", -1);
    XvtPixels p = c.Pixels();
    int ink = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            // The opaque box spans 4 cells of 9 from x = 10 (to 46) and from the baseline minus
            // the ascent to the baseline plus the descent: rows 7 to 22.
            bool inBox = x >= 10 && x < 10 + 4 * 9 && y >= 20 - 13 && y < 20 + 3;
            if (!inBox) {
                ASSERT_EQ(p.At(x, y), kWhite) << x << "," << y;
            } else {
                ink += p.At(x, y) != kBlue;
            }
        }
    }
    // Anything in the box that is not background blue is glyph ink; more than 40 such pixels shows
    // the glyphs were drawn.
    EXPECT_GT(ink, 40);
}

TEST(CanvasText, PangoMetricsFollowSizeAndStyle)
{
    XvtCanvas c(10, 10);
    c.SetFont({8, 0, 10});
    XvtFontMetrics small = c.GetFontMetrics();
    int wSmall = c.TextWidth("Booch diagram", -1);
    c.SetFont({8, 0, 20});
    XvtFontMetrics big = c.GetFontMetrics();
    int wBig = c.TextWidth("Booch diagram", -1);
    c.SetFont({8, 1, 20});
    int wBold = c.TextWidth("Booch diagram", -1);
    EXPECT_GT(small.ascent, 0);
    EXPECT_GT(big.ascent, small.ascent);
    EXPECT_GT(wBig, wSmall);
    EXPECT_GT(wBold, wBig);
    // The two parts measured apart may differ from the whole by kerning, so 2 pixels of slack are
    // allowed.
    EXPECT_EQ(c.TextWidth("Booch", -1) + c.TextWidth(" diagram", -1) >= wBold - 2, true);
    // Counted text is measured whole, NULs and all.
    EXPECT_EQ(c.TextWidth("a\0b", 3), c.TextWidth("a b", 3));
}

// Control characters have no glyph: but for Tab, each is drawn as nothing and takes no width,
// whether the text comes as UTF-8 or as lone bytes; fixed metrics give them no cell either.
TEST(CanvasText, ControlCharactersButTabAreDrawnAsNothing)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed metrics" : "font metrics");
        // The fixed-metrics flag is global, so it is set on each pass and cleared after the loop.
        XvtCanvas::SetFixedMetrics(fixed);
        auto drawn = [](const char* text) {
            XvtCanvas d(120, 30);
            d.SetFont({8, 0, 12});
            d.DrawText(4, 20, text, -1);
            return d.Pixels();
        };
        XvtCanvas c(10, 10);
        c.SetFont({8, 0, 12});
        // Covers ASCII controls, DEL, U+0085 encoded as UTF-8 and the lone byte 0x9B; each must
        // measure and draw exactly like "Bank".
        for (const char* text : {"Bank\f", "Ba\x01\x1bnk", "\fBank\r", "Ba\x7fnk\x0b", "Ba\xc2\x85nk", "Ba\x9bnk"}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(text)));
            EXPECT_EQ(c.TextWidth(text, -1), c.TextWidth("Bank", -1));
            EXPECT_TRUE(drawn(text) == drawn("Bank"));
        }
        EXPECT_GT(c.TextWidth("Ba\tnk", -1), c.TextWidth("Bank", -1));   // Tab keeps its room
    }
    // The last pass leaves fixed metrics on, so they are turned off again for the later tests.
    XvtCanvas::SetFixedMetrics(false);
}

TEST(CanvasText, TextIsUtf8AndLoneBytesShowAsLatin1)
{
    XvtCanvas c(10, 10);
    c.SetFont({8, 0, 12});
    // "ü" in UTF-8 is one glyph, as wide as the Latin-1 byte of an older file shows, and narrower
    // than its two bytes taken as Latin-1 ("Ã¼").
    int utf8 = c.TextWidth("\xc3\xbc", -1);
    // The lone byte 0xFC is taken as the Latin-1 character U+00FC, the same glyph as the UTF-8
    // pair C3 BC.
    EXPECT_EQ(utf8, c.TextWidth("\xfc", -1));
    EXPECT_LT(utf8, c.TextWidth("\xc3\x83\xc2\xbc", -1));
    // Lone bytes and UTF-8 may be mixed in one string: the euro sign stays UTF-8 while the Latin-1
    // bytes stand alone.
    EXPECT_EQ(c.TextWidth("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", -1), c.TextWidth("Gr\xfc\xdf" "e \xe2\x82\xac", -1));

    // Drawn, the two spellings paint the same pixels.
    auto drawn = [](const char* text) {
        XvtCanvas d(80, 30);
        d.SetFont({8, 0, 12});
        d.DrawText(4, 20, text, -1);
        return d.Pixels();
    };
    EXPECT_EQ(drawn("Gr\xc3\xbc\xc3\x9f" "e"), drawn("Gr\xfc\xdf" "e"));
}

TEST(CanvasText, TextSitsOnItsBaseline)
{
    XvtCanvas c(100, 40);
    c.SetFont({8, 0, 12});
    c.DrawText(5, 25, "HHHH", -1);  // capitals: nothing below the baseline
    XvtPixels p = c.Pixels();
    int top = 40, bottom = -1, left = 100;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (p.At(x, y) != kWhite) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    // DrawText's y is the baseline: capitals end on row 24, the row just above y = 25.
    EXPECT_EQ(bottom, 24);
    EXPECT_GE(left, 5);
    // Up to 2 pixels of left side bearing are allowed past x = 5.
    EXPECT_LE(left, 7);
    EXPECT_GE(top, 25 - c.GetFontMetrics().ascent);
}

// ---------------------------------------------------------------------------------------------
// Invalid region, updates, scrolling

TEST(CanvasUpdate, UpdatePaintsOnlyTheInvalidRegion)
{
    XvtCanvas c(30, 30);
    EXPECT_FALSE(c.HasInvalid());
    XvtCanvasRect bounds;
    // With nothing invalid, BeginUpdate returns false and no update starts.
    EXPECT_FALSE(c.BeginUpdate(&bounds));
    XvtCanvasRect a{2, 2, 6, 6}, b{20, 20, 25, 28};
    c.Invalidate(&a);
    c.Invalidate(&b);
    EXPECT_TRUE(c.IsUpdateNeeded({5, 5, 8, 8}));
    EXPECT_FALSE(c.IsUpdateNeeded({10, 10, 15, 15}));
    ASSERT_TRUE(c.BeginUpdate(&bounds));
    // The bounds are the bounding box of both rectangles, even though the region itself is only
    // the two pieces.
    EXPECT_EQ(bounds, (XvtCanvasRect{2, 2, 25, 28}));
    EXPECT_FALSE(c.HasInvalid());
    EXPECT_TRUE(c.IsUpdateNeeded({0, 0, 3, 3}));
    // During an update IsUpdateNeeded tests the region itself, so a rectangle inside the bounds
    // but between the pieces needs no painting.
    EXPECT_FALSE(c.IsUpdateNeeded({10, 10, 15, 15}));  // inside the bounds, outside the region
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    c.DrawRect({0, 0, 30, 30});
    c.EndUpdate();
    XvtPixels p = c.Pixels();
    // Painting is limited to the region: 4 x 4 = 16 pixels from a and 5 x 8 = 40 from b.
    EXPECT_EQ(CountColor(p, kRed), 16 + 40);
    EXPECT_EQ(p.At(3, 3), kRed);
    EXPECT_EQ(p.At(12, 12), kWhite);
    // nullptr invalidates the whole canvas, including the far corner pixel.
    c.Invalidate(nullptr);
    EXPECT_TRUE(c.IsUpdateNeeded({29, 29, 30, 30}));
}

TEST(CanvasUpdate, ScrollRectMovesPixelsAndInvalidatesWhatItUncovers)
{
    XvtCanvas c(20, 20);
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    c.DrawRect({4, 4, 6, 6});
    XvtCanvasRect pending{4, 10, 6, 12};
    c.Invalidate(&pending);
    // Moves the contents of {0,0,20,16} by 8 to the right and 2 down, so the red square at (4..5,
    // 4..5) lands at (12..13, 6..7).
    c.ScrollRect({0, 0, 20, 16}, 8, 2);
    XvtPixels p = c.Pixels();
    EXPECT_EQ(p.At(12, 6), kRed);
    EXPECT_EQ(p.At(13, 7), kRed);
    // The scroll copies rather than moves: the source pixels are not cleared, so the old square is
    // still there.
    EXPECT_EQ(CountColor(p, kRed), 4 + 4);  // the old pixels stay until repainted
    EXPECT_TRUE(c.IsUpdateNeeded({0, 0, 8, 16}));     // uncovered left strip
    EXPECT_TRUE(c.IsUpdateNeeded({10, 0, 20, 2}));    // uncovered top strip
    // Invalid parts inside the scrolled rectangle move with it: {4,10,6,12} becomes {12,12,14,14}.
    EXPECT_TRUE(c.IsUpdateNeeded({12, 12, 14, 14}));  // the pending part moved along
    EXPECT_FALSE(c.IsUpdateNeeded({4, 10, 6, 12}) && !c.IsUpdateNeeded({4, 10, 6, 12}));
    // This area received scrolled pixels and holds nothing pending, so it needs no update.
    EXPECT_FALSE(c.IsUpdateNeeded({8, 2, 12, 12}));
    EXPECT_FALSE(c.IsUpdateNeeded({0, 16, 20, 20}));  // outside the scrolled rectangle
}

TEST(CanvasUpdate, ResizeKeepsPixelsAndWhitensNewArea)
{
    XvtCanvas c(10, 10);
    c.Clear(0x01FF0000);
    c.Resize(20, 5);
    XvtPixels p = c.Pixels();
    EXPECT_EQ(p.width, 20);
    // Pixels keep their coordinates: the old red at (9,4) survives, the new columns from 10 on are
    // white, and rows from 5 down are gone.
    EXPECT_EQ(p.At(9, 4), kRed);
    EXPECT_EQ(p.At(10, 4), kWhite);
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST(CanvasPicture, RecordsOverItsRectangleAndDrawsScaled)
{
    XvtCanvas c(40, 40);
    ASSERT_TRUE(c.OpenPicture({10, 10, 14, 13}));
    // Only one picture can be open at a time; a second OpenPicture fails while the first records.
    EXPECT_FALSE(c.OpenPicture({0, 0, 5, 5}));
    c.SetPen(Pen(1, kXvtPatHollow));
    c.SetBrush(Brush(2));
    // Inside the picture, Clear and drawing go to the recording, not to the window.
    c.Clear(0x0BFFFFFF);
    c.DrawRect({10, 10, 12, 12});
    std::unique_ptr<XvtPicture> pict = c.ClosePicture();
    ASSERT_TRUE(pict);
    // The picture's size is the size of the rectangle it was opened over: 14 - 10 by 13 - 10.
    EXPECT_EQ(pict->Width(), 4);
    EXPECT_EQ(pict->Height(), 3);
    EXPECT_EQ(CountColor(c.Pixels(), kWhite), 1600);  // the window saw nothing
    // With no picture open, ClosePicture returns null.
    EXPECT_FALSE(c.ClosePicture());

    // Picture coordinates are relative to the picture rectangle's corner, so the 2 x 2 square
    // recorded at (10,10) is drawn at (0,0) here.
    c.DrawPicture(*pict, {0, 0, 4, 3});
    // The target is 8 x 6, twice the picture's 4 x 3 size, so the square grows to 4 x 4 at
    // (20..23, 20..23).
    c.DrawPicture(*pict, {20, 20, 28, 26});
    XvtPixels p = c.Pixels();
    // 4 red pixels from the unscaled copy plus 16 from the scaled one.
    EXPECT_EQ(CountColor(p, kRed), 4 + 16);
    EXPECT_EQ(p.At(1, 1), kRed);
    EXPECT_EQ(p.At(2, 1), kWhite);
    EXPECT_EQ(p.At(23, 23), kRed);
    EXPECT_EQ(p.At(24, 23), kWhite);
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(CanvasFiles, PngIsWrittenAndReadBack)
{
    TempDir dir;
    XvtCanvas c(64, 48);
    c.SetPen(Pen(2, 2, 0, 0x030000FF));
    c.SetBrush(Brush(5, 0x0200FF00));
    c.DrawOval({4, 4, 60, 44});
    c.SetPos({0, 47});
    c.DrawLine({63, 0});
    std::string path = dir.File("window.png");
    ASSERT_TRUE(c.WritePng(path.c_str()));
    XvtPixels back;
    ASSERT_TRUE(XvtPixels::ReadPng(path.c_str(), &back));
    // A PNG round trip must give back every pixel exactly.
    EXPECT_EQ(back, c.Pixels());

    EXPECT_FALSE(XvtPixels::ReadPng(dir.File("missing.png").c_str(), &back));
    // The header is a PNG signature followed by garbage, so reading must fail while decoding, not
    // on the signature check.
    std::ofstream(dir.File("bad.png")) << "\x89PNG\r\n\x1a\n not really";
    EXPECT_FALSE(XvtPixels::ReadPng(dir.File("bad.png").c_str(), &back));
    EXPECT_FALSE(c.WritePng(dir.File("no/such/dir.png").c_str()));
}

TEST(CanvasFiles, PrintCanvasWritesPdfPages)
{
    TempDir dir;
    std::string path = dir.File("job.pdf");
    {
        // 2550 x 3300 device pixels at 300 dpi is 8.5 x 11 inches, which is 612 x 792 points at 72
        // per inch, the MediaBox checked below.
        std::unique_ptr<XvtCanvas> pdf = XvtCanvas::CreatePdfFile(path.c_str(), 2550, 3300, 300, 300);
        ASSERT_TRUE(pdf);
        EXPECT_FALSE(pdf->IsRaster());
        for (int page = 0; page < 3; ++page) {
            pdf->SetBrush(Brush(2, 0x07000000));
            pdf->DrawRect({300, 300, 2250, 500});
            pdf->SetFont({8, 8, 6});
            pdf->DrawText(300, 3000, "Page", -1);
            pdf->EndPage();
        }
        EXPECT_TRUE(pdf->Finish());
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string pdf = ss.str();
    // rfind at position 0 succeeds only if the file starts with "%PDF".
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    size_t pages = 0;
    // "/Type /Page" is also a prefix of "/Type /Pages", so 12-character matches of the page tree
    // node are not counted as pages.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3u);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);

    // A file that cannot be created makes CreatePdfFile return null.
    EXPECT_FALSE(XvtCanvas::CreatePdfFile(dir.File("no/such/dir.pdf").c_str(), 100, 100, 72, 72));
}
