// Fixed-outline polygons: per-class outlines built once (smoothed, or straight from an overridden
// Build), normalised to start at (0, 0) and scaled into each shape's rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shape_fixture.h"
#include "shapes/fstpgon.h"

namespace {

// Raw control points smoothed by the base Build.
class SmoothSquare : public DVFstPgonOutline {
public:
    // Called by the base Build. The counter lets the test show that the outline is built only
    // once.
    void GeneratePoints() override
    {
        ++generated;
        // A closed 10000-unit square given as control points. The base Build smooths them into 17
        // points.
        const DVWPoint raw[] = {{0, 0}, {0, 10000}, {10000, 10000}, {10000, 0}, {0, 0}};
        SetRawPoints(raw, 5);
    }
    int generated = 0;
};

// A straight outline stored by Build itself, never smoothed.
class Straight : public DVFstPgonOutline {
public:
    explicit Straight(std::vector<DVWPoint> pts) : pts_(std::move(pts)) {}
    // Overriding Build skips GeneratePoints and smoothing. The points are stored as given and then
    // shifted so that the bounds start at (0,0).
    void Build() override { SetBuiltPoints(pts_.data(), static_cast<int>(pts_.size())); }

private:
    std::vector<DVWPoint> pts_;
};

class OutlinedShape : public DVFstPgonShape {
public:
    // The shape does not own the outline; each test's outline outlives the shape.
    OutlinedShape(DVFstPgonOutline* outline, const DVWRect& r, const DVSolidTool* tool = nullptr)
        : DVFstPgonShape(r, tool), outline_(outline)
    {
    }
    // Supplies the outline to the shape. A plain DVFstPgonShape, as in the last test, acts as if
    // it had no outline.
    DVFstPgonOutline* GetOutline() override { return outline_; }

private:
    DVFstPgonOutline* outline_;
};

struct FixedOutlines : ShapeWindowTest {
    // True when the device pixel is pure black; the top byte is ignored.
    bool Black(int x, int y) { return (Pixels().At(x, y) & 0xFFFFFFu) == 0; }
    // Corners at 100..1100, which normalise to (0,0)-(1000,1000).
    Straight square{{{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}, {100, 100}}};
};

TEST_F(FixedOutlines, TheBaseBuildSmoothesOnceAndTheBoundsStartAtZero)
{
    SmoothSquare outline;
    int n = 0;
    const DVWPoint* pts = outline.GetPoints(n);
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(n, 17) << "four sides of 10000 / 5000 + 2 = 4 samples, and the closing point";
    const DVWRect* b = outline.GetBounds();
    ASSERT_NE(b, nullptr);
    int32_t minH = pts[0].h, minV = pts[0].v;
    for (int i = 0; i < n; ++i) {
        minH = std::min(minH, pts[i].h);
        minV = std::min(minV, pts[i].v);
    }
    EXPECT_EQ(minH, 0);
    EXPECT_EQ(minV, 0);
    EXPECT_EQ(b->left, 0);
    EXPECT_EQ(b->top, 0);
    EXPECT_GT(b->right, 10000) << "the closed curve bulges past its control points";
    EXPECT_EQ(pts[0], pts[n - 1]);
    outline.GetPoints(n);
    outline.GetBounds();
    EXPECT_EQ(outline.generated, 1) << "built once per outline";
}

TEST_F(FixedOutlines, AStraightOutlineIsKeptAndNormalised)
{
    int n = 0;
    const DVWPoint* pts = square.GetPoints(n);
    ASSERT_EQ(n, 5);
    const DVWRect* b = square.GetBounds();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, DVWRect(0, 0, 1000, 1000));
    EXPECT_EQ(pts[0], DVWPoint(0, 0));
    EXPECT_EQ(pts[2], DVWPoint(1000, 1000));

    // Scaling the 1000x1000 outline into a 2000x1000 rectangle at (100,200) maps (1000,1000) to
    // (100+2000, 200+1000) = (2100,1200).
    OutlinedShape s(&square, DVWRect(100, 200, 2100, 1200));
    // The caller frees the returned array with delete[]; n receives its length.
    std::unique_ptr<DVWPoint[]> scaled(s.GetScaledOutline(n));
    ASSERT_EQ(n, 5);
    EXPECT_EQ(scaled[0], DVWPoint(100, 200));
    EXPECT_EQ(scaled[2], DVWPoint(2100, 1200));
    // The scaled outline is mapped to device points through the view's transform.
    std::unique_ptr<PNT[]> dev(s.GetDeviceOutline(view, n));
    ASSERT_EQ(n, 5);
    EXPECT_EQ(dev[2].h, view->GetTransform().WorldToDevH(2100));
    EXPECT_EQ(dev[2].v, view->GetTransform().WorldToDevV(1200));
}

TEST_F(FixedOutlines, CreationKeepsTheOutlinesRatio)
{
    // The outline is twice as tall as it is wide, so creation holds height = 2 x width.
    Straight tall({{0, 0}, {1000, 0}, {1000, 2000}, {0, 2000}, {0, 0}});
    OutlinedShape s(&tall, DVWRect(0, 0, 100, 200));
    EXPECT_EQ(s.KeepsAspect(), 1);
    // Example: from (0,0), (300,-10) keeps width 300 and gets height 600 with the drag's upward
    // sign, giving (300,-600). From (100,100), a width of 50 gives (150,200).
    struct Case {
        DVWPoint anchor, point, out;
    } cases[] = {
        {{0, 0}, {300, -10}, {300, -600}},
        {{0, 0}, {-300, 10}, {-300, 600}},
        {{100, 100}, {150, 100}, {150, 200}},
    };
    for (const Case& c : cases) {
        DVWPoint p = c.point;
        s.ConstrainPoint(c.anchor, p);
        EXPECT_EQ(p, c.out) << c.point.h << "," << c.point.v;
    }
}

TEST_F(FixedOutlines, HitsAndBorderPointsFollowTheScaledOutline)
{
    DVSolidTool hollowTool;
    hollowTool.SetBrushPat(1);
    // The default tool fills, while the hollow tool uses brush pattern 1. An interior point hits
    // only the filled shape, and (6000,200), 200 units from the top edge, still hits the hollow
    // one.
    OutlinedShape filled(&square, DVWRect(0, 0, 10000, 10000));
    OutlinedShape hollow(&square, DVWRect(0, 0, 10000, 10000), &hollowTool);
    EXPECT_NE(filled.HitTest(view, DVWPoint(6000, 4000)), nullptr);
    EXPECT_EQ(hollow.HitTest(view, DVWPoint(6000, 4000)), nullptr);
    EXPECT_NE(hollow.HitTest(view, DVWPoint(6000, 200)), nullptr);
    EXPECT_EQ(filled.HitTest(view, DVWPoint(6000, 10500)), nullptr);
    DVWPoint at;
    // Looking toward a far point on the right at height 5000 gives the right side's border point,
    // (10000,5000).
    ASSERT_EQ(filled.GetBorderPoint(view, DVWPoint(30000, 5000), at), 1);
    EXPECT_EQ(at, DVWPoint(10000, 5000));
}

TEST_F(FixedOutlines, ADashedPenFillsWithoutAnOutlineAndStrokesEveryOtherPiece)
{
    DVSolidTool t;
    // The outline is stroked piece by piece: pieces 0 and 2 are drawn, piece 1 is left as a gap,
    // and the fill covers the whole interior.
    t.SetPenStyle(2);
    t.SetBrushColor(kColorYellow);
    OutlinedShape s(&square, DVWRect(10000, 10000, 20000, 20000), &t);
    Paint();
    s.Draw(view, nullptr);
    const DVViewportXform& xf = view->GetTransform();
    EXPECT_EQ(Pixels().At(xf.WorldToDevH(15000), xf.WorldToDevV(15000)) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_TRUE(Black(xf.WorldToDevH(15000), xf.WorldToDevV(10000))) << "piece 0, the top side";
    EXPECT_TRUE(Black(xf.WorldToDevH(15000), xf.WorldToDevV(20000))) << "piece 2, the bottom side";
    EXPECT_FALSE(Black(xf.WorldToDevH(20000) - 1, xf.WorldToDevV(15000))) << "piece 1 is a gap";
}

TEST_F(FixedOutlines, WithoutAnOutlineNothingIsDrawnHitOrConstrained)
{
    DVFstPgonShape bare(DVWRect(0, 0, 10000, 10000), nullptr);
    // Starting n at 7 shows that the call sets it to 0 when there is no outline.
    int n = 7;
    EXPECT_EQ(bare.GetScaledOutline(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bare.GetDeviceOutline(view, n), nullptr);
    EXPECT_EQ(bare.HitTest(view, DVWPoint(5000, 5000)), nullptr);
    DVWPoint at(1, 2);
    // With no outline, GetBorderPoint returns 0 and leaves at unchanged.
    EXPECT_EQ(bare.GetBorderPoint(view, DVWPoint(20000, 5000), at), 0);
    EXPECT_EQ(at, DVWPoint(1, 2));
    DVWPoint p(300, -10);
    bare.ConstrainPoint(DVWPoint(0, 0), p);
    EXPECT_EQ(p, DVWPoint(300, -10));
    Paint();
    bare.Draw(view, nullptr);
    EXPECT_FALSE(Black(view->GetTransform().WorldToDevH(5000), 0));
    // An outline without points, or flat, is the same as none.
    Straight flat({{0, 0}, {1000, 0}, {0, 0}});
    OutlinedShape f(&flat, DVWRect(0, 0, 10000, 10000));
    EXPECT_EQ(f.GetScaledOutline(n), nullptr);
    p = DVWPoint(300, -10);
    f.ConstrainPoint(DVWPoint(0, 0), p);
    EXPECT_EQ(p, DVWPoint(300, 0)) << "a flat outline keeps its ratio 0";
    DVFstPgonOutline empty;
    // An outline that has generated no points reports no bounds.
    EXPECT_EQ(empty.GetBounds(), nullptr);
    std::unique_ptr<DVShape> copy(bare.Clone());
    int code = 0;
    copy->GetZZType(&code);
    // The clone keeps the base class's type code.
    EXPECT_EQ(code, 31);
}

}  // namespace
