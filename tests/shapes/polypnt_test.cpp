// Point-list shapes: vertices, drawn points (closed, smoothed, subdivided), rescaling, hits and
// border points.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shape_fixture.h"
#include "shapes/polypnt.h"

namespace {

struct PointLists : ShapeWindowTest {
    // Passes the vector's count and data to SetPoints; being a template, it serves polygons and
    // polylines alike.
    template <class S> void SetAll(S& s, std::vector<DVWPoint> pts)
    {
        s.SetPoints(static_cast<int>(pts.size()), pts.data());
    }
    // GetDrawnPoints returns an array allocated with new[] and sets n. The array is copied and
    // then freed with delete[]. On a null result the vector is empty, whatever n holds.
    std::vector<DVWPoint> Drawn(DVPolyPntShape& s, int subdivide, DVWindow* w)
    {
        int n = -1;
        DVWPoint* p = s.GetDrawnPoints(w, n, subdivide);
        std::vector<DVWPoint> v(p, p + (p ? n : 0));
        delete[] p;
        return v;
    }
    // Only the low 24 colour bits are compared, so the top byte of a pixel value is ignored.
    bool Black(int x, int y) { return (Pixels().At(x, y) & 0xFFFFFFu) == 0; }
};

TEST_F(PointLists, DrawnPointsCloseSmoothAndSubdivide)
{
    DVPolygonShape tri;
    SetAll(tri, {{0, 0}, {10000, 0}, {10000, 10000}});
    auto d = Drawn(tri, 0, view);
    ASSERT_EQ(d.size(), 4u) << "closed: the first vertex repeats";
    EXPECT_EQ(d.back(), d.front());
    DVPolygonShape two;
    SetAll(two, {{0, 0}, {10000, 0}});
    EXPECT_EQ(Drawn(two, 0, view).size(), 2u) << "two vertices are not closed";

    DVPolyLineShape line;
    SetAll(line, {{0, 0}, {10000, 0}});
    line.SetSmoothness(1);
    EXPECT_EQ(Drawn(line, 0, view).size(), 2u) << "smoothing needs more than two vertices";
    // Subdivided into eighths of an inch: 10000 / 1250 + 2 = 10 pieces.
    auto pieces = Drawn(line, 1, view);
    ASSERT_EQ(pieces.size(), 11u);
    // Ten equal pieces of the 10000-unit line give 11 points, so the second point falls at 1000.
    EXPECT_EQ(pieces[1], DVWPoint(1000, 0));
    EXPECT_EQ(pieces[10], DVWPoint(10000, 0));

    tri.SetSmoothness(1);
    auto smooth = Drawn(tri, 0, view);
    // Three segments of 10000, 10000 and 14142: 10 + 10 + 13 samples and the closing point.
    ASSERT_EQ(smooth.size(), 34u);
    EXPECT_EQ(smooth.front(), DVWPoint(0, 0));
    EXPECT_EQ(smooth.back(), DVWPoint(0, 0));
    // The first segment's 10 samples take indices 0 to 9, so index 10 is the second segment's
    // first sample, which lies on vertex (10000, 0).
    EXPECT_EQ(smooth[10], DVWPoint(10000, 0)) << "each segment starts on its vertex";
    EXPECT_EQ(Drawn(tri, 0, nullptr).size(), 4u) << "without a window nothing is smoothed";
    DVWRect bounds;
    tri.GetViewBounds(bounds, view);
    EXPECT_LT(bounds.left, 0) << "the curve bulges past the vertices";
    tri.GetBounds(bounds);
    EXPECT_EQ(bounds, DVWRect(0, 0, 10000, 10000)) << "the bounds are the vertices'";

    DVPolyLineShape empty;
    int n = 5;
    // With no points the result is null and n is reset to 0, even though it came in as 5 with
    // subdivision asked for.
    EXPECT_EQ(empty.GetDrawnPoints(view, n, 1), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(PointLists, ADashedLineDrawsEveryOtherPiece)
{
    DVPolyLineShape line;
    SetAll(line, {{10000, 5000}, {20000, 5000}});
    line.SetPenStyle(2);
    EXPECT_EQ(line.IsDashed(), 1);
    Paint();
    line.Draw(view, nullptr);
    const DVViewportXform& xf = view->GetTransform();
    // Every sampled pixel lies on the line's row, at world v = 5000.
    int v = xf.WorldToDevV(5000);
    for (int piece = 0; piece < 10; ++piece) {
        // Each piece is 1000 world units, about 9.6 pixels at zoom 1. Sampling at a piece's middle
        // keeps clear of its ends, and even-numbered pieces are drawn.
        int h = xf.WorldToDevH(10000 + piece * 1000 + 500);
        EXPECT_EQ(Black(h, v), piece % 2 == 0) << "piece " << piece;
    }
    DVPolygonShape box;
    SetAll(box, {{30000, 1000}, {40000, 1000}, {40000, 9000}, {30000, 9000}});
    box.SetPenStyle(2);
    box.SetBrushColor(kColorYellow);
    Paint();
    box.Draw(view, nullptr);
    EXPECT_EQ(Pixels().At(xf.WorldToDevH(35000), xf.WorldToDevV(5000)) & 0xFFFFFF, 0xFFFF00u) << "filled";
    // Along the top side, x = 30500 falls in the first dash and x = 31500 in the following gap.
    EXPECT_TRUE(Black(xf.WorldToDevH(30500), xf.WorldToDevV(1000)));
    EXPECT_FALSE(Black(xf.WorldToDevH(31500), xf.WorldToDevV(1000)));
}

TEST_F(PointLists, RescaleCentreAndMove)
{
    DVPolyLineShape s;
    SetAll(s, {{50, 50}, {0, 0}, {100, 100}});
    // Mapping 100 x 100 onto 200 x 50 doubles h and quarters v. For example, (50, 50) becomes
    // (100, 25) and (100, 100) becomes (200, 50).
    s.Rescale(DVWRect(0, 0, 100, 100), DVWRect(0, 0, 200, 50));
    std::vector<DVWPoint> got(3);
    s.GetPoints(view, got.data());
    EXPECT_EQ(got[0], DVWPoint(100, 25));
    EXPECT_EQ(got[2], DVWPoint(200, 50));
    // A source with zero width, and an empty source rectangle, both leave the points as they were.
    s.Rescale(DVWRect(0, 0, 0, 100), DVWRect(0, 0, 200, 50));   // degenerate: nothing
    s.Rescale(DVWRect(), DVWRect(0, 0, 200, 50));
    s.GetPoints(view, got.data());
    EXPECT_EQ(got[0], DVWPoint(100, 25));
    // The current bounds (0, 0, 200, 50) are mapped onto the new rectangle, so (0, 0) lands on
    // (1000, 1000) and (200, 50) on (1400, 1100).
    s.SetBounds(DVWRect(1000, 1000, 1400, 1100));
    s.GetPoints(view, got.data());
    EXPECT_EQ(got[1], DVWPoint(1000, 1000));
    EXPECT_EQ(got[2], DVWPoint(1400, 1100));

    DVPolygonShape t;
    SetAll(t, {{0, 0}, {10, 0}, {10, 10}});
    DVWPoint c;
    t.GetCenter(c, view);
    // (6, 3) matches the vertex mean (20/3, 10/3) with fractions dropped, not the box centre (5,
    // 5).
    EXPECT_EQ(c, DVWPoint(6, 3));
    t.MoveBy(DVWPoint(100, 200));
    t.GetCenter(c, view);
    EXPECT_EQ(c, DVWPoint(106, 203));
    DVPolygonShape none;
    none.GetCenter(c, view);
    EXPECT_EQ(c, DVWPoint(0, 0));
}

TEST_F(PointLists, NodesAreAppendedAndRemovedOneAtATime)
{
    DVPolyLineShape s;
    DVWPointOnList* a = s.AddPoint(DVWPoint(1, 1));
    DVWPointOnList* b = s.AddPoint(DVWPoint(2, 2));
    DVWPointOnList* c = s.AddPoint(DVWPoint(3, 3));
    EXPECT_EQ(s.GetPointCount(), 3);
    EXPECT_EQ(s.GetLastPointNode(), c);
    // RemovePointNode hands back the node without deleting it, so the test deletes b, a and c
    // itself.
    EXPECT_EQ(s.RemovePointNode(c), c);
    EXPECT_EQ(s.GetLastPointNode(), b) << "the predecessor becomes the last";
    EXPECT_EQ(s.AppendPointNode(c), c);
    EXPECT_EQ(s.GetLastPointNode(), c);
    s.RemovePointNode(b);
    std::vector<DVWPoint> got(2);
    s.GetPoints(view, got.data());
    EXPECT_EQ(got[0], DVWPoint(1, 1));
    EXPECT_EQ(got[1], DVWPoint(3, 3));
    delete b;

    DVPolyLineShape other;
    ZZstatus = 0;
    // a still belongs to s, so the append is refused: other stays empty and ZZstatus becomes
    // non-zero.
    other.AppendPointNode(a);   // already in a list: refused
    EXPECT_EQ(other.GetPointCount(), 0);
    EXPECT_NE(ZZstatus, 0);
    ZZstatus = 0;
    EXPECT_EQ(other.AppendPointNode(nullptr), nullptr);

    s.RemovePointNode(a);
    s.RemovePointNode(c);
    EXPECT_EQ(s.GetLastPointNode(), nullptr) << "removing the only node empties the list";
    EXPECT_EQ(s.GetPointCount(), 0);
    delete a;
    delete c;
    EXPECT_EQ(s.SetPoints(2, nullptr), 0);
}

TEST_F(PointLists, FilledPolygonsAreHitInsideHollowOnesAndLinesOnlyOnTheOutline)
{
    std::vector<DVWPoint> square = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
    DVPolygonShape filled, hollow;
    SetAll(filled, square);
    SetAll(hollow, square);
    // Brush pattern 1 is enough to stop an interior hit, as the (6000, 4000) case shows.
    hollow.SetBrushPattern(1);
    DVPolyLineShape line;
    SetAll(line, square);
    struct Case {
        DVWPoint p;
        bool filledHit, hollowHit, lineHit;
    } cases[] = {
        {{6000, 4000}, true, false, false},
        // The ray towards the top-left corner runs through the vertex (0, 0), whose two sides
        // both count: an even number, no hit (kept as the ray casting always did).
        {{5000, 5000}, false, false, false},
        {{5000, 200}, true, true, true},
        {{200, 5000}, true, true, false},   // the closing side: only the polygons have it
        {{10250, 5000}, true, true, true},
        {{5000, 10500}, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filled.HitTest(view, c.p) != nullptr, c.filledHit) << c.p.h << "," << c.p.v;
        EXPECT_EQ(hollow.HitTest(view, c.p) != nullptr, c.hollowHit) << c.p.h << "," << c.p.v;
        EXPECT_EQ(line.HitTest(view, c.p) != nullptr, c.lineHit) << c.p.h << "," << c.p.v;
    }
    EXPECT_EQ(filled.Contains(view, DVWPoint(10000, 10000)), 1);
    DVWPoint at;
    // Both results lie where the segment from the centre (5000, 5000) to the given point crosses
    // the square's outline.
    ASSERT_EQ(filled.GetBorderPoint(view, DVWPoint(20000, 5000), at), 1);
    EXPECT_EQ(at, DVWPoint(10000, 5000));
    ASSERT_EQ(filled.GetBorderPoint(view, DVWPoint(5000, -9000), at), 1);
    EXPECT_EQ(at, DVWPoint(5000, 0));
    DVPolygonShape none;
    EXPECT_EQ(none.GetBorderPoint(view, DVWPoint(1, 1), at), 0);
    EXPECT_EQ(none.HitTest(view, DVWPoint(0, 0)), nullptr);
}

TEST_F(PointLists, VertexHandlesAreFoundAndDrawnAtEveryVertex)
{
    DVPolygonShape s;
    SetAll(s, {{10000, 10000}, {20000, 10000}, {15000, 18000}});
    // The result is the index of the vertex near the point. Offsets of 200 and 300 units still
    // find vertices 1 and 2, while a point far from every vertex gives -1.
    EXPECT_EQ(s.FindPoint(view, DVWPoint(20200, 10200)), 1);
    EXPECT_EQ(s.FindPoint(view, DVWPoint(15000, 17700)), 2);
    EXPECT_EQ(s.FindPoint(view, DVWPoint(15000, 14000)), -1);
    Paint();
    s.DrawPointHandles(view, nullptr);
    const DVViewportXform& xf = view->GetTransform();
    for (DVWPoint p : {DVWPoint(10000, 10000), DVWPoint(20000, 10000), DVWPoint(15000, 18000)}) {
        int h = xf.WorldToDevH(p.h), v = xf.WorldToDevV(p.v);
        // Pixels 3 up-left and 2 down-right of each vertex are black, but 5 to the right is not,
        // so each handle is a small block around its vertex.
        EXPECT_TRUE(Black(h - 3, v - 3) && Black(h + 2, v + 2)) << p.h << "," << p.v;
        EXPECT_FALSE(Black(h + 5, v));
    }
    // A hidden shape draws no handles, so the first vertex's pixel stays white.
    s.ShapeAttr |= kShapeHidden;
    Paint();
    s.DrawPointHandles(view, nullptr);
    EXPECT_FALSE(Black(xf.WorldToDevH(10000), xf.WorldToDevV(10000)));
}

TEST_F(PointLists, CopiesAndThePolygonMadeFromAPolyline)
{
    DVPolyLineShape line;
    SetAll(line, {{0, 0}, {1000, 0}, {1000, 1000}});
    line.SetPenWidth(3);
    line.SetPenColor(kColorRed);
    line.SetSmoothness(1);
    line.Tag = 30001;
    // With true, the polyline's pen and smoothness carry over; with false, the pen keeps width 1.
    // In both cases the vertices are copied, and the brush pattern is 2 here.
    DVPolygonShape look(line, true), plain(line, false);
    EXPECT_EQ(look.GetPointCount(), 3);
    EXPECT_EQ(look.SldTl.GetPen().width, 3) << "the polyline's pen carries over";
    EXPECT_EQ(look.SldTl.GetPen().color, kColorRed);
    EXPECT_EQ(look.SldTl.GetBrush().pat, 2);
    EXPECT_EQ(plain.SldTl.GetPen().width, 1);
    EXPECT_EQ(look.IsSmooth(), 1);
    EXPECT_EQ(look.Tag, 0) << "the shape part is new";
    std::unique_ptr<DVShape> copy(line.Clone());
    auto* lc = dynamic_cast<DVPolyLineShape*>(copy.get());
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->GetPointCount(), 3);
    // The clone shares the line tool's data pointer but has point nodes of its own.
    EXPECT_EQ(lc->LnTl.GetData(), line.LnTl.GetData());
    EXPECT_NE(lc->GetLastPointNode(), line.GetLastPointNode());
}

}  // namespace
