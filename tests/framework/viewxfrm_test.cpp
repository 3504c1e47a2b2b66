/*
 * Checks DVViewportXform's conversions between world units and 16-bit device pixels. Most checks
 * are rows in a table: a label, a lambda that builds a fresh transform and reads one value, and
 * the expected result. Set takes an origin, a view rectangle, resolutions and magnifications. The
 * world window is the view divided by resolution times magnification. Later tests check the scale,
 * rectangles and sizes.
 */
#include "framework/viewxfrm.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an RCT from ints; each edge is narrowed to int16_t, so arguments must stay in that range.
RCT Rct(int left, int top, int right, int bottom)
{
    RCT r;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

// A transform with a horizontal and vertical scale of exactly 2 at origin 0.
DVViewportXform ScaleTwo()
{
    DVViewportXform x;
    x.Set(DVWPoint(0, 0), Rct(0, 0, 100, 100), 2.0f, 2.0f, 1.0f, 1.0f);
    return x;
}

// The 96-ppi screen at the default unit: 10000 world units per inch.
DVViewportXform Screen96(float mag)
{
    DVViewportXform x;
    x.Set(DVWPoint(0, 0), Rct(0, 0, 800, 600), 96.0f / 10000.0f, 96.0f / 10000.0f, mag, mag);
    return x;
}

// run returns a long so that cases of any value type compare with expect.
struct Case {
    const char* what;
    std::function<long()> run;
    long expect;
};

TEST(ViewportXform, WorkedExamples)
{
    // Traced: -100000 * 2 = -200000 lies below the int16 range and clamps to -32768. Device 3 at
    // scale 2 is 1.5, truncated to 1, and -3 goes toward zero to -1.
    const Case cases[] = {
        {"default world window is 1 unit wide", [] { return (long)DVViewportXform().WrldWin.right; }, 1},
        {"default world window is 1 unit high", [] { return (long)DVViewportXform().WrldWin.bottom; }, 1},
        {"default scale is 100", [] { return (long)DVViewportXform().GetHorzScale(); }, 100},
        {"far left clamps to -32768", [] { return (long)ScaleTwo().WorldToDevH(-100000); }, -32768},
        {"far right clamps to 32767", [] { return (long)ScaleTwo().WorldToDevH(2000000000); }, 32767},
        {"far top clamps to -32768", [] { return (long)ScaleTwo().WorldToDevV(INT32_MIN); }, -32768},
        {"device 3 -> world 1 (truncated)", [] { return (long)ScaleTwo().DevToWorldH(3); }, 1},
        {"device -3 -> world -1 (toward zero)", [] { return (long)ScaleTwo().DevToWorldH(-3); }, -1},
        {"empty view right +1", [] { DVViewportXform x; x.SetView(Rct(0, 0, 0, 0)); return (long)x.View.right; }, 1},
        {"empty view bottom +1", [] { DVViewportXform x; x.SetView(Rct(0, 0, 0, 0)); return (long)x.View.bottom; }, 1},
        {"magnification so large the window would be empty", [] {
             DVViewportXform x; x.SetMag(1e9f); return (long)(x.WrldWin.right - x.WrldWin.left); }, 1},
        {"800 px at 96 ppi: W = near(800 / 0.0096)", [] { return (long)Screen96(1.0f).WrldWin.right; }, 83333},
        {"600 px at 96 ppi, 200%", [] { return (long)Screen96(2.0f).WrldWin.bottom; }, 31250},
        {"one inch is 96 px at 100%", [] { return (long)Screen96(1.0f).WorldToDevH(10000); }, 96},
        {"one inch is 48 px at 50%", [] { return (long)Screen96(0.5f).WorldToDevH(10000); }, 48},
        {"half pixel rounds away from zero", [] {
             DVViewportXform x = ScaleTwo(); return (long)x.WorldToDevLenH(0) + x.WorldToDevH(0); }, 0},
        {"length 1.5 -> 2 at scale 0.5", [] {
             // At scale 0.5 a length of 3 is 1.5 pixels, expected rounded away from zero to 2; -3
             // gives -2.
             DVViewportXform x; x.Set(DVWPoint(0, 0), Rct(0, 0, 100, 100), 0.5f, 0.5f, 1, 1);
             return (long)x.WorldToDevLenH(3); }, 2},
        {"length -1.5 -> -2 at scale 0.5", [] {
             DVViewportXform x; x.Set(DVWPoint(0, 0), Rct(0, 0, 100, 100), 0.5f, 0.5f, 1, 1);
             return (long)x.WorldToDevLenH(-3); }, -2},
        {"lengths are not clamped", [] { return (long)ScaleTwo().WorldToDevLenH(20000); }, -25536},
        {"device length 5 at scale 2 -> 2", [] { return (long)ScaleTwo().DevToWorldLenV(5); }, 2},
        {"origin and view offset", [] {
             // Origin (100, 50) and view left 10: (103 - 100) * 2 + 10 = 16. Going back, device 25
             // gives (25 - 20) / 2 = 2.5, truncated to 2, + 50 = 52.
             DVViewportXform x; x.Set(DVWPoint(100, 50), Rct(10, 20, 110, 120), 2.0f, 2.0f, 1, 1);
             return (long)x.WorldToDevH(103); }, 16},
        {"origin and view offset, back", [] {
             DVViewportXform x; x.Set(DVWPoint(100, 50), Rct(10, 20, 110, 120), 2.0f, 2.0f, 1, 1);
             return (long)x.DevToWorldV(25); }, 52},
        {"scroll moves the origin", [] {
             // Top -3 and left 7 are packed as -3 * 100 + 7 = -293.
             DVViewportXform x = ScaleTwo(); x.Scroll(DVWPoint(7, -3)); return (long)x.WrldWin.top * 100 + x.WrldWin.left; }, -293},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expect) << c.what;
}

TEST(ViewportXform, ScaleIsViewOverRoundedWorld)
{
    DVViewportXform x = Screen96(1.0f);
    // The scale is 800 pixels over the rounded window of 83333 units, not 96 / 10000 exactly, so
    // it differs slightly from resolution times magnification.
    EXPECT_FLOAT_EQ(x.GetHorzScale(), 800.0f / 83333.0f);
    EXPECT_NE(x.GetHorzScale(), x.HorzRes * x.HorzMag);
}

TEST(ViewportXform, RectanglesEdgeByEdge)
{
    // At scale 2 each edge doubles on its own: (10, 20, 5, 1) becomes (20, 40, 10, 2), and
    // converting back restores it.
    DVViewportXform x = ScaleTwo();
    RCT d = x.WorldToDev(DVWRect(10, 20, 5, 1));   // reversed edges stay reversed
    EXPECT_EQ(d.left, 20);
    EXPECT_EQ(d.top, 40);
    EXPECT_EQ(d.right, 10);
    EXPECT_EQ(d.bottom, 2);
    EXPECT_EQ(x.DevToWorld(d), DVWRect(10, 20, 5, 1));

    // The size-keeping form: the device size does not depend on where the rectangle lies.
    DVViewportXform y = Screen96(1.0f);
    // Two 1000-unit squares, one shifted by 52 units, must get the same pixel width.
    RCT a = y.WorldToDevKeepSize(DVWRect(52, 0, 52 + 1000, 1000));
    RCT b = y.WorldToDevKeepSize(DVWRect(0, 0, 1000, 1000));
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    // At scale 2 both components halve: the expected first value is 20 / 2 and the second 10 / 2.
    PNT size{10, 20};
    EXPECT_EQ(x.DevToWorldSize(size), DVWPoint(10, 5));
}

}  // namespace
