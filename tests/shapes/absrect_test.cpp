// Rectangle-bounded shapes: rectangles, squares, ovals, circles, pies, arcs and round rectangles.
// Worked numbers as tables; drawing checked on the window's raster.
#include <gtest/gtest.h>

#include <cmath>

#include "shape_fixture.h"
#include "shapes/absrect.h"

namespace {

// A quarter turn in radians, π/2.
constexpr double kHalfPi = 1.5707963267948966;

// Window fixture with helpers for tools, raster probes and world-to-device positions.
struct RectShapes : ShapeWindowTest {
    // A tool with the given brush pattern (1 hollow, 2 solid) and a black pen.
    DVSolidTool Tool(int32_t brushPattern, int32_t penStyle = 0)
    {
        DVSolidTool t;
        t.SetBrushPat(brushPattern);
        t.SetBrushColor(kColorBlack);
        t.SetPenStyle(penStyle);
        return t;
    }
    // Only the low 24 colour bits are compared, so the top byte of a pixel is ignored.
    bool Black(int x, int y) { return (Pixels().At(x, y) & 0xFFFFFFu) == 0; }
    // Some black pixel within d pixels (a one-pixel stroke).
    bool NearBlack(int x, int y, int d = 1)
    {
        // Scans a (2d+1) × (2d+1) square, nine pixels for d = 1.
        for (int dy = -d; dy <= d; ++dy)
            for (int dx = -d; dx <= d; ++dx)
                if (Black(x + dx, y + dy))
                    return true;
        return false;
    }
    // Device position of a world coordinate at the current zoom.
    int DevH(int32_t h) { return view->GetTransform().WorldToDevH(h); }
    int DevV(int32_t v) { return view->GetTransform().WorldToDevV(v); }
};

// Compares each side separately, so a failure names the wrong side.
void ExpectRect(const DVWRect& r, int32_t l, int32_t t, int32_t rr, int32_t b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST_F(RectShapes, ConstructionNormalisesAndSquaresKeepTheirRules)
{
    // Points given in either order are normalised: (100,50) and (10,20) give left 10, top 20,
    // right 100, bottom 50.
    DVRectShape rect(DVWPoint(100, 50), DVWPoint(10, 20), nullptr);
    ExpectRect(rect.MathRect, 10, 20, 100, 50);
    // Built from two points the longer extent is lowered; set as bounds the shorter is raised.
    DVSquareShape square(DVWPoint(0, 0), DVWPoint(300, 100), nullptr);
    // From two points spanning 300 × 100, the longer extent is cut to the shorter: 100 × 100.
    ExpectRect(square.MathRect, 0, 0, 100, 100);
    square.SetBounds(DVWRect(0, 0, 300, 100));
    // Set as bounds, the same 300 × 100 raises the shorter extent: 300 × 300.
    ExpectRect(square.MathRect, 0, 0, 300, 300);
    // Constructed from a rectangle, 100 × 300 behaves like SetBounds and becomes 300 × 300.
    DVSquareShape fromRect(DVWRect(0, 0, 100, 300), nullptr);
    ExpectRect(fromRect.MathRect, 0, 0, 300, 300);
    DVCircleShape circle(DVWPoint(0, 0), DVWPoint(300, 100), nullptr);
    ExpectRect(circle.MathRect, 0, 0, 100, 100);
    circle.SetBounds(DVWRect(0, 0, 300, 100));
    ExpectRect(circle.MathRect, 0, 0, 300, 300);
    // Only the square and the circle report that they keep their aspect.
    EXPECT_EQ(square.KeepsAspect(), 1);
    EXPECT_EQ(circle.KeepsAspect(), 1);
    EXPECT_EQ(rect.KeepsAspect(), 0);
}

TEST_F(RectShapes, ResizingByEachHandleFlipsAndSquares)
{
    // Each case starts from the bounds (0,0,100,100).
    struct Case {
        bool square;
        int handle;
        DVWPoint to;
        int32_t l, t, r, b;
        // ResizeByHandle takes the handle by reference and may rewrite it. Dragging handle 0 to
        // (150,20) crosses the right edge at 100, giving left 100 and right 150, and the handle
        // becomes 1. For a square, that 50 × 80 result is raised to 80 × 80, so left becomes 150 −
        // 80 = 70.
        int handleAfter;
    } cases[] = {
        {false, 0, {150, 20}, 100, 20, 150, 100, 1},    // dragged past the right edge
        {false, 1, {-20, 150}, -20, 100, 0, 150, 2},    // past the left and the bottom edge
        {false, 2, {200, -50}, 100, -50, 200, 0, 1},
        {false, 3, {50, 60}, 0, 0, 50, 60, 3},
        {false, 7, {50, 60}, 0, 0, 100, 100, 7},        // no such handle: nothing changes
        {true, 3, {300, 100}, 0, 0, 300, 300, 3},       // the handle follows the requested 300 x 100
        {true, 0, {150, 20}, 70, 20, 150, 100, 1},
    };
    for (const Case& c : cases) {
        DVRectShape* s = c.square ? new DVSquareShape(DVWRect(0, 0, 100, 100), nullptr)
                                  : new DVRectShape(DVWRect(0, 0, 100, 100), nullptr);
        // Copied because ResizeByHandle may change it, and the expected value is checked
        // afterwards.
        int handle = c.handle;
        s->ResizeByHandle(view, handle, c.to);
        SCOPED_TRACE(testing::Message() << "square " << c.square << " handle " << c.handle);
        ExpectRect(s->MathRect, c.l, c.t, c.r, c.b);
        EXPECT_EQ(handle, c.handleAfter);
        delete s;
    }
}

// With step 625, the side is split into an even number of parts. Pieces are the dashes, with a
// half dash at each end. For 5000: 5000/625 = 8 parts, so the dashes are 0..312, then every other
// 625 after it. For 1875: the quotient 3 is odd, so it becomes 4 parts of 468.75, giving 0..234,
// 703..1171 and 1640..1875. A zero-length side still gives two empty pieces.
TEST_F(RectShapes, DashedSidesAreCutIntoAnEvenNumberOfParts)
{
    struct Case {
        int32_t from, to;
        std::vector<std::pair<int32_t, int32_t>> pieces;
    } cases[] = {
        {0, 5000, {{0, 312}, {937, 1562}, {2187, 2812}, {3437, 4062}, {4687, 5000}}},
        {0, 1000, {{0, 250}, {750, 1000}}},   // 1000 / 625 = 1, odd: 2 parts of 500
        {0, 1300, {{0, 325}, {975, 1300}}},
        {0, 1875, {{0, 234}, {703, 1171}, {1640, 1875}}},
        {1000, 2000, {{1000, 1250}, {1750, 2000}}},
        {0, 0, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // Room for 16 pieces; the same limit is passed as the last argument.
        int32_t pieces[16][2];
        int n = RectDashPieces(c.from, c.to, 625, pieces, 16);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int i = 0; i < n; ++i)
            got.emplace_back(pieces[i][0], pieces[i][1]);
        EXPECT_EQ(got, c.pieces) << c.from << ".." << c.to;
    }
}

TEST_F(RectShapes, ADashedRectangleShowsDashesAndGapsAndKeepsItsSolidPen)
{
    // Hollow brush with pen style 2, drawn as dashes.
    DVSolidTool t = Tool(1, 2);
    DVRectShape rect(DVWRect(10000, 10000, 15000, 13000), &t);
    Paint();
    rect.Draw(view, nullptr);
    // Device row of the top side. Its width of 5000 matches the first dash table case.
    int top = DevV(10000);
    EXPECT_TRUE(Black(DevH(10000), top)) << "every corner shows an unbroken L";
    // The probes sit 150 units from the corner (inside the half dash 0..312), 625 (gap), 1250
    // (dash 937..1562) and 1875 (gap 1562..2187).
    EXPECT_TRUE(Black(DevH(10150), top));
    EXPECT_FALSE(Black(DevH(10625), top)) << "gap 312..937";
    EXPECT_TRUE(Black(DevH(11250), top)) << "dash 937..1562";
    EXPECT_FALSE(Black(DevH(11875), top));
    DVDrawTools after;
    // After drawing, the window's pen is read back: style 0 with pattern 2.
    view->GetDrawTools(&after);
    EXPECT_EQ(after.pen.style, 0) << "the window keeps the solid pen";
    EXPECT_EQ(after.pen.pat, 2);
}

TEST_F(RectShapes, FilledRectanglesAreHitInsideHollowOnesNearTheirSides)
{
    // Brush pattern 2 fills; pattern 1 leaves the shape hollow.
    DVSolidTool filled = Tool(2), hollow = Tool(1);
    DVRectShape f(DVWRect(0, 0, 10000, 10000), &filled), h(DVWRect(0, 0, 10000, 10000), &hollow);
    struct Case {
        DVWPoint p;
        bool filledHit, hollowHit;
    } cases[] = {
        {{5000, 5000}, true, false},
        {{5000, 200}, true, true},      // 2 pixels below the top side
        {{5000, 500}, true, false},     // 5 pixels
        {{10312, 5000}, true, true},    // 3 pixels outside the right side
        {{10400, 5000}, false, false},
    };
    // At this zoom, 200 world units are 2 pixels. A hollow rectangle hits 2 pixels inside a side
    // but misses 5. Both kinds hit at 10312, just past the right side, and miss at 10400.
    for (const Case& c : cases) {
        EXPECT_EQ(f.HitTest(view, c.p) != nullptr, c.filledHit) << c.p.h << "," << c.p.v;
        EXPECT_EQ(h.HitTest(view, c.p) != nullptr, c.hollowHit) << c.p.h << "," << c.p.v;
    }
}

TEST_F(RectShapes, BorderPointsOfRectangles)
{
    // Centre (1000, 500). The border point lies where the ray from the centre toward the given
    // point leaves the rectangle.
    DVRectShape r(DVWRect(0, 0, 2000, 1000), nullptr);
    struct Case {
        DVWPoint toward;
        int found;
        DVWPoint at;
    } cases[] = {
        {{1000, -3000}, 1, {1000, 0}},     // straight above the centre: the middle of the top side
        {{5000, 500}, 1, {2000, 500}},
        {{1000, 4000}, 1, {1000, 1000}},
        {{-1000, 500}, 1, {0, 500}},
        {{3000, -500}, 1, {2000, 0}},      // through the corner: the top side has it
        {{1200, 600}, 0, {77, 77}},        // inside
        {{1000, 500}, 0, {77, 77}},        // the centre
    };
    for (const Case& c : cases) {
        // Seeded with (77,77) so the cases can check that a miss leaves it untouched.
        DVWPoint out(77, 77);
        // Returns 1 when a border point is found. Toward (3000,−500), the direction (2000,−1000)
        // from the centre meets the corner (2000,0) exactly.
        EXPECT_EQ(r.GetBorderPoint(view, c.toward, out), c.found) << c.toward.h << "," << c.toward.v;
        EXPECT_EQ(out, c.at) << c.toward.h << "," << c.toward.v;
    }
}

TEST_F(RectShapes, OvalsAreHitNearTheOutlineWithinThreePixelsAtTheZoom)
{
    DVSolidTool filled = Tool(2), hollow = Tool(1);
    // Semi-axes 10000 and 5000, centre (10000, 5000). The probes lie on the horizontal axis, dx
    // beyond x = 20000.
    DVOvalShape f(DVWRect(0, 0, 20000, 10000), &filled), h(DVWRect(0, 0, 20000, 10000), &hollow);
    // dx beyond the rightmost point: the sum of the focal distances grows by 2 dx.
    struct Case {
        float mag;
        int32_t dx;
        bool hit;
    } cases[] = {{1.0f, 120, true}, {1.0f, 140, false}, {2.0f, 140, true}, {2.0f, 145, false}, {1.0f, -120, true}};
    // The outcome depends on the zoom. At magnification 1, 120 hits and 140 misses; at 2, 140 hits
    // and 145 misses. The point 120 inside the outline (−120) hits both the filled and the hollow
    // oval.
    for (const Case& c : cases) {
        SetZoom(c.mag);
        DVWPoint p(20000 + c.dx, 5000);
        EXPECT_EQ(f.HitTest(view, p) != nullptr, c.hit) << c.mag << " " << c.dx;
        EXPECT_EQ(h.HitTest(view, p) != nullptr, c.hit) << c.mag << " " << c.dx;
    }
    // Restores magnification 1 for the remaining checks.
    SetZoom(1.0f);
    EXPECT_NE(f.HitTest(view, DVWPoint(10000, 5000)), nullptr) << "deep inside a filled oval";
    EXPECT_EQ(h.HitTest(view, DVWPoint(10000, 5000)), nullptr) << "deep inside a hollow one";
}

// A zero-size oval is hit 200 units (2 pixels) from its centre but not 300. A zero-size pie is
// still hit at its centre.
TEST_F(RectShapes, AZeroSizeOvalIsHitOnlyNearItsCentre)
{
    DVOvalShape dot(DVWRect(5000, 5000, 5000, 5000), nullptr);
    EXPECT_NE(dot.HitTest(view, DVWPoint(5000, 5000)), nullptr);
    EXPECT_NE(dot.HitTest(view, DVWPoint(5200, 5000)), nullptr) << "2 pixels away";
    EXPECT_EQ(dot.HitTest(view, DVWPoint(5300, 5000)), nullptr) << "3 pixels away";
    DVPieShape pie(DVWRect(5000, 5000, 5000, 5000), 0.0, kHalfPi, nullptr);
    EXPECT_NE(pie.HitTest(view, DVWPoint(5000, 5000)), nullptr);
}

// IntersectLine returns how many points the segment's line shares with the ellipse. Of two points,
// the first is the one nearer the line's second point: left-to-right gives (1000,0) first, and the
// reversed line gives (−1000,0) first.
TEST_F(RectShapes, LinesMeetAnEllipseInTwoOneOrNoPoints)
{
    DVOvalShape oval(DVWRect(-1000, -500, 1000, 500), nullptr);
    DVCircleShape circle(DVWRect(-1000, -1000, 1000, 1000), nullptr);
    struct Case {
        DVOvalShape* shape;
        DVWPoint a, b;
        int n;
        DVWPoint first, second;
    } cases[] = {
        {&oval, {-5000, 0}, {5000, 0}, 2, {1000, 0}, {-1000, 0}},
        {&oval, {5000, 0}, {-5000, 0}, 2, {-1000, 0}, {1000, 0}},
        {&oval, {-5000, 500}, {5000, 500}, 1, {0, 500}, {0, 0}},    // a tangent
        {&oval, {-5000, 600}, {5000, 600}, 0, {0, 0}, {0, 0}},      // passes outside
        {&oval, {300, 300}, {300, 300}, 0, {0, 0}, {0, 0}},         // a point, no line
        {&circle, {-2000, -2000}, {2000, 2000}, 2, {707, 707}, {-707, -707}},
    };
    // Only the first n entries of out are compared.
    for (const Case& c : cases) {
        DVLineShape line(c.a, c.b, nullptr);
        DVWPoint out[2];
        int n = c.shape->IntersectLine(line, out);
        ASSERT_EQ(n, c.n) << c.a.h << "," << c.a.v;
        if (n > 0) {
            EXPECT_EQ(out[0], c.first);
        }
        if (n > 1) {
            EXPECT_EQ(out[1], c.second);
        }
    }
    DVOvalShape wide(DVWRect(0, 0, 20000, 10000), nullptr);
    DVWPoint at(7, 7);
    // Centre (10000, 5000). The ray toward (30000, 5000) leaves the ellipse at the rightmost
    // point.
    EXPECT_EQ(wide.GetBorderPoint(view, DVWPoint(30000, 5000), at), 1);
    EXPECT_EQ(at, DVWPoint(20000, 5000)) << "the rightmost point";
    EXPECT_EQ(wide.GetBorderPoint(view, DVWPoint(10000, 5000), at), 0) << "from the centre to itself";
}

// NormalizeAngle folds by whole turns into −π..π and keeps ±π as they are. For example, 7 − 2π =
// 0.7168, 4 − 2π = −2.2832 and 13 − 4π = 0.4336. Set angles are stored with their sign flipped.
TEST_F(RectShapes, AnglesFoldIntoMinusPiToPiAndAreStoredNegated)
{
    DVPieShape pie;
    struct Case {
        double in, out;
    } cases[] = {
        {7.0, 0.716814693},   {4.0, -2.283185307}, {-4.0, 2.283185307}, {6.283185307, 0.0},
        {3.141592654, 3.141592654}, {-3.141592654, -3.141592654}, {0.0, 0.0}, {13.0, 0.433629386},
        {-7.0, -0.716814693},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pie.NormalizeAngle(c.in), c.out, 1e-9) << c.in;

    // Bounds 2000 × 1000, centre (1000, 500).
    DVPieShape p(DVWRect(0, 0, 2000, 1000), 0.0, 0.0, nullptr);
    p.SetStartAngle(1.5707963);
    EXPECT_DOUBLE_EQ(p.GetStartAngle(), -1.5707963);
    DVWPoint s;
    p.GetStartPoint(s);
    // A stored −π/2 corresponds to +π/2 given. Counter-clockwise on the screen means toward
    // smaller v, so the start point is (1000, 0).
    EXPECT_EQ(s, DVWPoint(1000, 0)) << "counter-clockwise a quarter turn: the top of the ellipse";
    // The opposite quarter turn puts the stop point at the bottom, (1000, 1000).
    p.SetStopAngle(-kHalfPi);
    p.GetStopPoint(s);
    EXPECT_EQ(s, DVWPoint(1000, 1000));
    // Points set back give their directions on the ellipse.
    p.SetStartPoint(DVWPoint(3000, 500));
    p.GetStartPoint(s);
    EXPECT_EQ(s, DVWPoint(2000, 500));
    p.SetStopPoint(DVWPoint(1000 - 300, 500 - 300));   // up-left at 45 degrees on the screen
    p.GetStopPoint(s);
    EXPECT_NEAR(s.h - 1000, -(500 - s.v), 2) << "on the 45-degree ray";
    // A point at the centre gives no direction, so the stop point stays as set before.
    p.SetStopPoint(DVWPoint(1000, 500));                // the centre: nothing changes
    DVWPoint same;
    p.GetStopPoint(same);
    EXPECT_EQ(same, s);
    // A pie built from a tool alone starts with both angles at 0.
    DVPieShape fromTool{DVSolidTool()};
    EXPECT_EQ(fromTool.GetStartAngle(), 0.0);
    EXPECT_EQ(fromTool.GetStopAngle(), 0.0);
}

// The sector that the window paints is the sector that the hit test and the border point take:
// every direction of every pie, probed on the raster and asked of the shape.
TEST_F(RectShapes, PiesAreHitInTheQuadrantsTheyShow)
{
    struct Case {
        double start, stop;   // counter-clockwise on the screen
        const char* shows;    // quadrants: upper right, upper left, lower left, lower right
    } cases[] = {
        {0.0, kHalfPi, "1000"},
        {kHalfPi, 2 * kHalfPi, "0100"},
        {-kHalfPi, kHalfPi, "1001"},           // across the ray at 0
        {kHalfPi, 0.0, "0111"},                // three quarters
        {3 * kHalfPi, kHalfPi, "1001"},
        {0.3, 0.3, "0000"},                    // equal rays sweep nothing
    };
    // The middles of the four quadrants: π/4, 3π/4, 5π/4 and 7π/4.
    const double dirs[4] = {0.25 * kHalfPi * 2, 0.75 * kHalfPi * 2, 1.25 * kHalfPi * 2, 1.75 * kHalfPi * 2};
    DVSolidTool t = Tool(2);
    for (const Case& c : cases) {
        // Pie of radius 10000 centred at (10000, 10000).
        DVPieShape pie(DVWRect(0, 0, 20000, 20000), c.start, c.stop, &t);
        Paint();
        pie.Draw(view, nullptr);
        for (int q = 0; q < 4; ++q) {
            // A probe 5000 from the centre. v is subtracted because screen v grows downward. For
            // π/4 the offset is 3536 on each axis, giving (13536, 6464).
            DVWPoint p(10000 + static_cast<int32_t>(std::lround(5000 * std::cos(dirs[q]))),
                       10000 - static_cast<int32_t>(std::lround(5000 * std::sin(dirs[q]))));
            bool shows = c.shows[q] == '1';
            SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop << " quadrant " << q);
            EXPECT_EQ(Black(DevH(p.h), DevV(p.v)), shows) << "the window's sweep";
            EXPECT_EQ(pie.HitTest(view, p) != nullptr, shows);
            // Angles above π are moved down by a full turn: 5π/4 becomes −3π/4 and 7π/4 becomes
            // −π/4, within the −π..π range ContainsAngle is given.
            EXPECT_EQ(pie.ContainsAngle(dirs[q] > 3.15 ? dirs[q] - 4 * kHalfPi : dirs[q]), shows);
            // Four times the offset puts the point 20000 from the centre, outside the pie, so a
            // border point exists only when that direction lies in the sweep.
            DVWPoint far(10000 + (p.h - 10000) * 4, 10000 + (p.v - 10000) * 4), at;
            EXPECT_EQ(pie.GetBorderPoint(view, far, at), shows ? 1 : 0);
        }
        // Holds even for the empty sweep 0.3..0.3.
        EXPECT_NE(pie.HitTest(view, DVWPoint(10000, 10000)), nullptr) << "the centre always";
    }
}

TEST_F(RectShapes, ArcsAreHollowAndHitOnlyAlongTheirCurve)
{
    // Quarter arc from 0 to π/2 on a circle of radius 10000 centred at (10000, 10000).
    DVArcShape arc(DVWRect(0, 0, 20000, 20000), 0.0, kHalfPi, nullptr);
    DVDrawTools tools;
    // Defaults are loaded first; the arc then sets a hollow brush even though it was made without
    // a tool.
    InitDefaultDrawTools(tools);
    arc.GetDrawTools(tools);
    EXPECT_EQ(tools.brush.pat, 1);
    // (17071, 2929) is 7071 along each axis from the centre, on the curve at π/4. (2929, 17071) is
    // the same distance at 5π/4, outside the sweep.
    EXPECT_NE(arc.HitTest(view, DVWPoint(17071, 2929)), nullptr) << "on the curve, upper right";
    EXPECT_EQ(arc.HitTest(view, DVWPoint(13000, 7000)), nullptr) << "inside the sector";
    EXPECT_EQ(arc.HitTest(view, DVWPoint(2929, 17071)), nullptr) << "on the ellipse, outside the sweep";
    Paint();
    arc.Draw(view, nullptr);
    EXPECT_TRUE(NearBlack(DevH(17071), DevV(2929)));
    EXPECT_FALSE(NearBlack(DevH(13000), DevV(7000)));
    EXPECT_FALSE(NearBlack(DevH(2929), DevV(17071)));
    // Made from a tool, the arc keeps that tool's solid brush.
    DVArcShape fromTool{Tool(2)};
    fromTool.GetDrawTools(tools);
    EXPECT_EQ(tools.brush.pat, 2) << "an arc made from a tool keeps the tool's brush";
}

TEST_F(RectShapes, RoundRectangleCornersAndBandsDeriveFromThePercentages)
{
    struct Case {
        DVWRect r;
        int32_t hp, vp;
        int32_t c, k;
    } cases[] = {
        {{0, 0, 2000, 1000}, 50, 50, 500, 250},
        {{0, 0, 2000, 1000}, 10, 90, 200, 100},
        {{0, 0, 2000, 1001}, 50, 50, 500, 250},
        {{0, 0, 40000000, 40000000}, 100, 100, 40000000, 20000000},   // products past 2^31
        {{0, 0, 2000, 1000}, 0, 50, 0, 0},
    };
    // The cases fit c being the smaller of hp% of the width and vp% of the height, rounded down,
    // with k half of c. For 2000 × 1000 at 10% and 90%: min(200, 900) = 200 and k = 100. For
    // 40000000 at 100%, the products reach 4 × 10^9, past 2^31.
    for (const Case& c : cases) {
        DVRoundRectShape s(c.r, nullptr, c.hp, c.vp);
        SCOPED_TRACE(testing::Message() << c.hp << "% " << c.vp << "% of " << c.r.Width());
        EXPECT_EQ(s.CornerSize(), c.c);
        EXPECT_EQ(s.BandInset(), c.k);
        DVWRect hb, vb, tl, tr, bl, br;
        s.GetHorzBand(hb);
        s.GetVertBand(vb);
        // The horizontal band is inset by k at the left and right; the vertical band by k at the
        // top and bottom.
        ExpectRect(hb, c.r.left + c.k, c.r.top, c.r.right - c.k, c.r.bottom);
        ExpectRect(vb, c.r.left, c.r.top + c.k, c.r.right, c.r.bottom - c.k);
        s.GetTopLeftCorner(tl);
        s.GetTopRightCorner(tr);
        s.GetBottomLeftCorner(bl);
        s.GetBottomRightCorner(br);
        // Each corner box is c × c in its corner of the bounds.
        ExpectRect(tl, c.r.left, c.r.top, c.r.left + c.c, c.r.top + c.c);
        ExpectRect(tr, c.r.right - c.c, c.r.top, c.r.right, c.r.top + c.c);
        ExpectRect(bl, c.r.left, c.r.bottom - c.c, c.r.left + c.c, c.r.bottom);
        ExpectRect(br, c.r.right - c.c, c.r.bottom - c.c, c.r.right, c.r.bottom);
    }
    // Percentages default to 50, and setting the vertical one leaves the horizontal unchanged.
    DVRoundRectShape d;
    EXPECT_EQ(d.GetOvalHPercent(), 50);
    EXPECT_EQ(d.GetOvalVPercent(), 50);
    d.SetOvalVPercent(90);
    EXPECT_EQ(d.GetOvalHPercent(), 50);
    EXPECT_EQ(d.GetOvalVPercent(), 90);
    DVRoundRectShape fromTool{DVSolidTool()};
    EXPECT_EQ(fromTool.GetOvalHPercent(), 50);
    EXPECT_EQ(fromTool.GetOvalVPercent(), 50);
}

TEST_F(RectShapes, RoundRectangleHitsAndBorderPoints)
{
    DVSolidTool filled = Tool(2), hollow = Tool(1);
    // 40000 x 20000: corners are circles of 10000, centred 5000 in from each corner.
    DVRoundRectShape f(DVWRect(0, 0, 40000, 20000), &filled, 50, 50);
    DVRoundRectShape h(DVWRect(0, 0, 40000, 20000), &hollow, 50, 50);
    struct Case {
        DVWPoint p;
        bool filledHit, hollowHit;
    } cases[] = {
        {{20000, 10000}, true, false},   // the centre
        {{20000, 150}, true, true},      // by the top straight edge
        {{1400, 1400}, true, true},      // just outside the top-left arc, on the diagonal
        {{1000, 1000}, false, false},    // farther out, beyond the tolerance
        {{300, 300}, false, false},      // by the corner of the bounds, away from the arc
        {{38600, 18600}, true, true},    // the bottom-right arc
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.HitTest(view, c.p) != nullptr, c.filledHit) << c.p.h << "," << c.p.v;
        EXPECT_EQ(h.HitTest(view, c.p) != nullptr, c.hollowHit) << c.p.h << "," << c.p.v;
    }
    DVWPoint at;
    ASSERT_EQ(f.GetBorderPoint(view, DVWPoint(60000, 10000), at), 1);
    EXPECT_EQ(at, DVWPoint(40000, 10000)) << "straight right: the right straight edge";
    // The ray from the centre (20000, 10000) through (1464, 1464), taken twice as far. 1464 = 5000
    // − 5000/√2 is the corner circle's point at 45°.
    ASSERT_EQ(f.GetBorderPoint(view, DVWPoint(-17072, -7072), at), 1);
    double r = std::hypot(at.h - 5000.0, at.v - 5000.0);
    EXPECT_NEAR(r, 5000.0, 3.0) << "on the top-left corner circle";
    EXPECT_NEAR(at.h, 1464, 3);
    EXPECT_NEAR(at.v, 1464, 3);
    // From the centre there is no direction, so 0 is returned.
    EXPECT_EQ(f.GetBorderPoint(view, DVWPoint(20000, 10000), at), 0) << "the centre";
    Paint();
    f.Draw(view, nullptr);
    EXPECT_TRUE(Black(DevH(20000), DevV(10000)));
    // The bounds' corner stays white after a filled draw.
    EXPECT_FALSE(Black(DevH(300), DevV(300))) << "the rounded corner leaves the bounds' corner";
}

TEST_F(RectShapes, CopiesShareToolsUntilOneChanges)
{
    DVSolidTool t = Tool(2);
    DVPieShape pie(DVWRect(0, 0, 100, 100), 1.0, 2.0, &t);
    pie.Tag = 30001;
    // Clone copies the angles and the tag, and initially shares the tool data with the original.
    std::unique_ptr<DVShape> copy(pie.Clone());
    auto* p = dynamic_cast<DVPieShape*>(copy.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStartAngle(), pie.GetStartAngle());
    EXPECT_EQ(p->GetStopAngle(), pie.GetStopAngle());
    EXPECT_EQ(p->Tag, 30001);
    EXPECT_EQ(p->SldTl.GetData(), pie.SldTl.GetData());
    // Changing the copy's brush gives it its own tool data; the original keeps black.
    p->SetBrushColor(kColorRed);
    EXPECT_NE(p->SldTl.GetData(), pie.SldTl.GetData());
    EXPECT_EQ(pie.SldTl.GetBrush().color, kColorBlack);
    // Each kind of rectangle-bounded shape is cloned and must report its type code and IsA(50).
    DVShape* shapes[] = {new DVRectShape(DVWRect(), nullptr), new DVSquareShape(DVWRect(), nullptr),
                         new DVOvalShape(), new DVCircleShape(DVWRect(), nullptr), new DVArcShape(),
                         new DVRoundRectShape()};
    // Parallel to the shapes array: rectangle, square, oval, circle, arc, round rectangle.
    const int codes[] = {49, 48, 46, 45, 43, 47};
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<DVShape> c(shapes[i]->Clone());
        int code = 0;
        c->GetZZType(&code);
        EXPECT_EQ(code, codes[i]);
        EXPECT_TRUE(c->IsA(50)) << codes[i];
        // The originals are deleted here; the clones are freed by their unique_ptr.
        delete shapes[i];
    }
    DVSldRectShape base;
    // Cloning the base class yields no shape.
    EXPECT_EQ(base.Clone(), nullptr);
}

}  // namespace
