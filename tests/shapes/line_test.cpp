// Line shapes: adornment coordinates, hit tests at two zooms, distances, intersections, bounds
// mapping, and what DrawShape paints.
#include <gtest/gtest.h>

#include <vector>

#include "shape_fixture.h"

namespace {

using Lines = ShapeWindowTest;

std::vector<DVWPoint> Points(const DVAdornPolygon& a)
{
    return std::vector<DVWPoint>(a.Points, a.Points + a.Count);
}

// Written (h, v) throughout.
TEST(LineAdornments, ArrowCircleAndSquareCoordinates)
{
    struct {
        const char* what;
        DVWPoint origin, end;
        uint8_t adornOrg, adornEnd;
        bool atOrigin;
        std::vector<DVWPoint> points;
    } arrows[] = {
        {"horizontal, triangle at end", {0, 0}, {10000, 0}, 0, 2, false,
         {{10000, 0}, {9150, -400}, {9150, 400}, {10000, 0}}},
        {"horizontal, barbed at origin", {0, 0}, {10000, 0}, 1, 0, true,
         {{0, 0}, {1250, -400}, {850, 0}, {1250, 400}, {0, 0}}},
        {"horizontal, half barbed at origin", {0, 0}, {10000, 0}, 3, 0, true,
         {{0, 0}, {1250, -400}, {850, 0}, {0, 0}}},
        {"horizontal, half triangle at end", {0, 0}, {10000, 0}, 0, 4, false,
         {{10000, 0}, {9150, -400}, {9150, 0}, {10000, 0}}},
        {"filled bit changes nothing", {0, 0}, {10000, 0}, 0, 0x82, false,
         {{10000, 0}, {9150, -400}, {9150, 400}, {10000, 0}}},
        {"3-4-5 diagonal, barbed at end", {0, 0}, {3000, 4000}, 0, 1, false,
         {{3000, 4000}, {2570, 2760}, {2490, 3320}, {1930, 3240}, {3000, 4000}}},
        {"3-4-5 diagonal, triangle at origin", {0, 0}, {3000, 4000}, 2, 0, true,
         {{0, 0}, {830, 440}, {190, 920}, {0, 0}}},
    };
    for (auto& a : arrows) {
        DVLineShape l(a.origin, a.end, nullptr);
        l.AdornOrg = a.adornOrg;
        l.AdornEnd = a.adornEnd;
        l.ComputeDirection();
        EXPECT_EQ(Points(a.atOrigin ? l.GetOriginArrow() : l.GetEndArrow()), a.points) << a.what;
    }

    struct {
        const char* what;
        DVWPoint origin, end;
        DVWRect circleOrg, circleEnd, squareOrg, squareEnd;
    } boxes[] = {
        {"horizontal", {0, 0}, {10000, 0}, {0, -500, 1000, 500}, {9000, -500, 10000, 500},
         {-500, -500, 500, 500}, {9500, -500, 10500, 500}},
        {"3-4-5 diagonal", {0, 0}, {3000, 4000}, {-200, -100, 800, 900}, {2200, 3100, 3200, 4100},
         {-500, -500, 500, 500}, {2500, 3500, 3500, 4500}},
    };
    for (auto& b : boxes) {
        DVLineShape l(b.origin, b.end, nullptr);
        l.ComputeDirection();
        EXPECT_EQ(l.GetOriginCircle(), b.circleOrg) << b.what;
        EXPECT_EQ(l.GetEndCircle(), b.circleEnd) << b.what;
        EXPECT_EQ(l.GetOriginSquare(), b.squareOrg) << b.what;
        EXPECT_EQ(l.GetEndSquare(), b.squareEnd) << b.what;
    }

    // A line shorter than one unit has no direction: its marks collapse onto its end.
    DVLineShape dot(DVWPoint(7, 7), DVWPoint(7, 7), nullptr);
    dot.ComputeDirection();
    EXPECT_EQ(dot.GetDirectionH(), 0.0f);
    EXPECT_EQ(dot.GetEndCircle(), DVWRect(-493, -493, 507, 507));
}

// Larger marks come through the size operations that connectors override.
TEST(LineAdornments, SubclassSizesAreUsed)
{
    struct Big : DVLineShape {
        using DVLineShape::DVLineShape;
        int32_t GetArrowLength() override { return 2000; }
        int32_t GetArrowHalfWidth() override { return 1000; }
        int32_t GetArrowInset() override { return 0; }
        int32_t GetCircleRadius() override { return 1000; }
    } l(DVWPoint(0, 0), DVWPoint(10000, 0), nullptr);
    l.AdornEnd = 2;
    l.ComputeDirection();
    EXPECT_EQ(Points(l.GetEndArrow()),
              (std::vector<DVWPoint>{{10000, 0}, {8000, -1000}, {8000, 1000}, {10000, 0}}));
    EXPECT_EQ(l.GetOriginCircle(), DVWRect(0, -1000, 2000, 1000));
}

TEST(LineGeometry, IntersectionCodes)
{
    struct {
        const char* what;
        DVWPoint a1, a2, b1, b2;
        uint8_t code;
        DVWPoint point;
        float t, u;
    } rows[] = {
        {"diagonals of a square", {0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, kCrossBoth, {500, 500}, 0.5f, 0.5f},
        {"parallel, apart", {0, 0}, {1000, 0}, {0, 100}, {1000, 100}, kCrossNone, {-1, -1}, -1, -1},
        {"collinear, overlapping", {0, 0}, {1000, 0}, {500, 0}, {1500, 0}, kCrossCollinear, {500, 0}, 0.5f, 0.5f},
        {"beyond this segment", {0, 0}, {100, 0}, {500, -100}, {500, 100}, kCrossOutside, {500, 0}, 5.0f, 0.5f},
        {"within this, beyond the other", {0, 0}, {1000, 0}, {500, 100}, {500, 200}, kCrossThis, {500, 0}, 0.5f,
         -1.0f},
        {"degenerate", {0, 0}, {0, 0}, {0, 0}, {1000, 1000}, kCrossNone, {-1, -1}, -1, -1},
    };
    for (auto& r : rows) {
        DVLineShape a(r.a1, r.a2, nullptr), b(r.b1, r.b2, nullptr);
        DVWPoint p(-1, -1);
        float t = -1, u = -1;
        EXPECT_EQ(a.Intersect(&b, &p, &t, &u), r.code) << r.what;
        EXPECT_EQ(p, r.point) << r.what;
        EXPECT_FLOAT_EQ(t, r.t) << r.what;
        EXPECT_FLOAT_EQ(u, r.u) << r.what;
    }
}

TEST(LineGeometry, DistanceAnchorsBoundsAndBorderPoint)
{
    DVLineShape l(DVWPoint(0, 0), DVWPoint(3000, 4000), nullptr);
    EXPECT_EQ(l.DistanceTo(DVWPoint(4000, -3000)), 5000);   // perpendicular through the origin
    EXPECT_EQ(l.DistanceTo(DVWPoint(6000, 8000)), 0);       // on the line beyond the end
    DVLineShape dot(DVWPoint(100, 100), DVWPoint(100, 100), nullptr);
    EXPECT_EQ(dot.DistanceTo(DVWPoint(400, 500)), 500);     // to the origin
    EXPECT_DOUBLE_EQ(l.GetLength(), 5000.0);

    DVWPoint a;
    l.GetAnchor(a, 0);
    EXPECT_EQ(a, DVWPoint(3000, 4000));
    l.GetAnchor(a, 1);
    EXPECT_EQ(a, DVWPoint(0, 0));
    EXPECT_TRUE(l.GetBorderPoint(nullptr, DVWPoint(-9, -9), a));
    EXPECT_EQ(a, DVWPoint(1500, 2000));
    DVLineShape odd(DVWPoint(-1, -1), DVWPoint(-4, 2), nullptr);
    odd.GetBorderPoint(nullptr, DVWPoint(), a);
    EXPECT_EQ(a, DVWPoint(-3, 1));   // -2.5 and 0.5, half away from zero

    // The line keeps its diagonal when its box is set: Origin goes to the matching corner.
    struct {
        DVWPoint origin, end, newOrigin, newEnd;
    } rows[] = {
        {{0, 0}, {10, 10}, {100, 200}, {300, 400}},
        {{10, 0}, {0, 10}, {300, 200}, {100, 400}},
        {{10, 10}, {0, 0}, {300, 400}, {100, 200}},
        {{0, 10}, {10, 0}, {100, 400}, {300, 200}},
    };
    for (auto& r : rows) {
        DVLineShape m(r.origin, r.end, nullptr);
        m.SetBounds(DVWRect(100, 200, 300, 400));
        EXPECT_EQ(m.Origin, r.newOrigin) << r.origin.h << "," << r.origin.v;
        EXPECT_EQ(m.End, r.newEnd) << r.origin.h << "," << r.origin.v;
    }

    DVLineShape c(DVWPoint(0, 0), DVWPoint(0, 0), nullptr);
    EXPECT_FALSE(c.IsCreateSizeValid(nullptr, nullptr));
    int handle = 1;
    c.ResizeByHandle(nullptr, handle, DVWPoint(5, 0));
    EXPECT_TRUE(c.IsCreateSizeValid(nullptr, nullptr));
    handle = 2;
    c.ResizeByHandle(nullptr, handle, DVWPoint(9, 9));
    EXPECT_EQ(c.End, DVWPoint(5, 0));
    DVWPoint p(1000, 300);
    c.ConstrainPoint(DVWPoint(0, 0), p);
    EXPECT_EQ(p, DVWPoint(1000, 0));
}

// A point beside the diagonal (0, 0)-(10000, 10000), moved a units across it: hits while the
// device distance is within half the scaled pen width plus 3 pixels.
TEST_F(Lines, HitTestAtTwoMagnifications)
{
    struct {
        float mag;
        int16_t pen;
        int lastHit;   // a; a + 1 misses
    } rows[] = {
        {1.0f, 1, 257},   // 363 world = 3.48 px
        {2.0f, 1, 165},   // half = 1: 233 world = 4.47 px
        {2.0f, 3, 239},   // half = 3: 338 world = 6.49 px
    };
    for (auto& r : rows) {
        SetZoom(r.mag);
        DVLineShape l(DVWPoint(0, 0), DVWPoint(10000, 10000), nullptr);
        l.SetPenWidth(r.pen);
        EXPECT_EQ(l.HitTest(view, DVWPoint(5000 + r.lastHit, 5000 - r.lastHit)), &l) << r.mag << " " << r.pen;
        EXPECT_EQ(l.HitTest(view, DVWPoint(5000 + r.lastHit + 1, 5000 - r.lastHit - 1)), nullptr)
            << r.mag << " " << r.pen;
    }
    // Beyond the bounds' own tolerance nothing hits, even on the line's extension.
    SetZoom(1.0f);
    DVLineShape l(DVWPoint(0, 0), DVWPoint(10000, 10000), nullptr);
    EXPECT_EQ(l.HitTest(view, DVWPoint(10312, 10312)), &l);
    EXPECT_EQ(l.HitTest(view, DVWPoint(10313, 10313)), nullptr);
}

TEST_F(Lines, ViewBoundsTakeInTheMarks)
{
    DVLineShape l(DVWPoint(0, 0), DVWPoint(10000, 0), nullptr);
    DVWRect r;
    l.GetViewBounds(r, view);
    EXPECT_EQ(r, DVWRect(0, 0, 10000, 0));
    l.AdornOrg = 1;
    l.AdornEnd = 5;
    l.GetViewBounds(r, view);
    EXPECT_EQ(r, DVWRect(0, -500, 10000, 500));
    l.AdornOrg = 6;
    l.AdornEnd = 2;
    l.GetViewBounds(r, view);
    EXPECT_EQ(r, DVWRect(-500, -500, 10000, 500));
}

// What is painted: the segment starts at a circle's centre, marks are filled white or with the
// pen colour, and a plain line is one segment.
TEST_F(Lines, DrawShapePaintsSegmentAndMarks)
{
    SetZoom(2.0f);
    auto px = [&](int32_t h, int32_t v) {
        XvtPixels p = Pixels();
        const DVViewportXform& x = view->GetTransform();
        return p.At(x.WorldToDevH(h), x.WorldToDevV(v)) & 0xFFFFFF;
    };
    DVLineShape l(DVWPoint(2000, 5000), DVWPoint(20000, 5000), nullptr);
    l.SetPenColor(kColorRed);
    l.AdornOrg = kAdornCircle;
    l.AdornEnd = kAdornTriangle | kAdornFilled;
    Paint(kColorGray);
    l.Draw(view, nullptr);
    EXPECT_EQ(px(2500, 5000), 0xFFFFFFu);   // inside the white circle: no segment there
    EXPECT_EQ(px(2000, 5000), 0xFF0000u);   // its outline touches the origin
    EXPECT_EQ(px(10000, 5000), 0xFF0000u);  // the segment
    EXPECT_EQ(px(19400, 5000), 0xFF0000u);  // inside the filled triangle
    EXPECT_EQ(px(19400, 5200), 0xFF0000u);
    EXPECT_EQ(px(10000, 5600), 0x808080u);  // background

    l.AdornEnd = kAdornTriangle;   // unfilled: white inside
    Paint(kColorGray);
    l.Draw(view, nullptr);
    EXPECT_EQ(px(19500, 5150), 0xFFFFFFu);
}

TEST_F(Lines, CopiesShareThePenAndCarryChildrenAlong)
{
    DVLineShape l(DVWPoint(0, 0), DVWPoint(1000, 0), nullptr);
    l.SetPenWidth(4);
    l.AdornEnd = 0x81;
    auto* label = new TestBox(400, 100, 600, 200);
    l.AddChild(label);
    auto* copy = static_cast<DVLineShape*>(l.Clone());
    EXPECT_EQ(copy->LnTl.GetData(), l.LnTl.GetData());
    EXPECT_EQ(copy->AdornEnd, 0x81);
    EXPECT_EQ(copy->End, DVWPoint(1000, 0));
    ASSERT_NE(copy->GetFirstChild(), nullptr);

    // Moving the end turns the line a quarter and doubles it: the label moves with its centre.
    l.ResizeTo(DVWPoint(0, 0), DVWPoint(0, 2000));
    EXPECT_EQ(label->box, DVWRect(-250, 950, -50, 1050));

    DVDestroyShapeFunctor destroy;
    copy->ApplyTreePost(destroy);
    label->RemoveFromParent();
    delete label;
}

}  // namespace
