// Shape functors: the scaling functors' numbers, marking for copy and move, finders, the missing
// Apply report, pixmap loading and edge ghosts.
#include <gtest/gtest.h>

#include <string>

#include "shape_fixture.h"
#include "shapes/pixshp.h"
#include "support/capture_console.h"

namespace {

using Functors = ShapeWindowTest;

// Written (h, v): what each scaling functor makes of a child at (10, 20)-(30, 40).
TEST_F(Functors, ScalingFunctors)
{
    struct {
        const char* what;
        DVWRect from, to;
        DVWRect child, becomes;
    } fit[] = {
        {"doubled", {0, 0, 100, 100}, {0, 0, 200, 200}, {10, 20, 30, 40}, {20, 40, 60, 80}},
        {"stretched and moved", {0, 0, 100, 100}, {1000, 500, 1200, 550}, {10, 20, 30, 40}, {1020, 510, 1060, 520}},
        {"thirds round half away", {0, 0, 30, 30}, {0, 0, 10, 10}, {5, 5, 10, 10}, {2, 2, 4, 4}},
        {"from zero width: widths kept", {50, 0, 50, 100}, {80, 0, 80, 200}, {50, 20, 70, 40}, {80, 40, 100, 80}},
    };
    for (auto& f : fit) {
        TestBox b(f.child.left, f.child.top, f.child.right, f.child.bottom);
        DVFitRectFunctor fn(view, f.from, f.to);
        fn.Apply(&b);
        EXPECT_EQ(b.box, f.becomes) << f.what;
    }

    struct {
        DVWPoint o1, o2, n1, n2;
        DVWRect child, becomes;
    } map[] = {
        {{0, 0}, {100, 100}, {0, 0}, {200, 50}, {10, 20, 30, 40}, {20, 10, 60, 20}},
        {{0, 0}, {0, 100}, {5, 0}, {5, 50}, {10, 20, 30, 40}, {15, 10, 35, 20}},   // no width: h only moves
    };
    for (auto& m : map) {
        TestBox b(m.child.left, m.child.top, m.child.right, m.child.bottom);
        DVMapRectFunctor fn(m.o1, m.o2, m.n1, m.n2);
        fn.Apply(&b);
        EXPECT_EQ(b.box, m.becomes);
    }

    // The matrix functor moves a shape with its centre along a turned, stretched segment.
    TestBox b(400, 100, 600, 200);
    DVMatrixTransformFunctor turn(DVWPoint(0, 0), DVWPoint(1000, 0), DVWPoint(0, 0), DVWPoint(0, 2000));
    turn.Apply(&b);
    EXPECT_EQ(b.box, DVWRect(-250, 950, -50, 1050));
}

TEST_F(Functors, MoveMarkedMovesMarkedShapesButNotEdges)
{
    TestBox parent(0, 0, 100, 100), label(0, 0, 10, 10);
    parent.AddChild(&label);
    label.Marked = 1;
    DVMoveMarkedFunctor move(DVWPoint(5, 7));
    move.Apply(&parent);
    EXPECT_EQ(parent.box, DVWRect(0, 0, 100, 100));
    EXPECT_EQ(label.box, DVWRect(5, 7, 15, 17));

    TestEdgeShape e(DVWPoint(0, 0), DVWPoint(100, 0));
    TestBox edgeLabel(0, 0, 10, 10);
    e.AddChild(&edgeLabel);
    e.DVLineShape::Marked = 1;
    edgeLabel.Marked = 1;
    move.Apply(&e);
    EXPECT_EQ(e.Origin, DVWPoint(0, 0));
    EXPECT_EQ(edgeLabel.box, DVWRect(0, 0, 10, 10));   // stays with its edge
    label.RemoveFromParent();
    edgeLabel.RemoveFromParent();
}

// Copy marks: an edge goes along only when both its ends do; a missing end counts as unmarked.
TEST_F(Functors, CopyMarksOfEdgesAndTrees)
{
    TestNodeShape a, b;
    TestEdgeShape e;
    e.Connect(&a, &b);
    struct {
        const char* what;
        bool a, b, edge;
        bool marked, flag;
    } rows[] = {
        {"both ends marked", true, true, false, true, false},
        {"one end unmarked", true, false, true, false, true},
        {"nothing marked", false, false, false, false, false},
        {"only the edge", false, false, true, false, true},
    };
    for (auto& r : rows) {
        a.TestBox::Marked = r.a;
        b.TestBox::Marked = r.b;
        e.DVLineShape::Marked = r.edge;
        uint8_t flag = 0;
        DVMarkCopyableEdgesFunctor f(&flag);
        f.Apply(&e);
        EXPECT_EQ(e.DVLineShape::Marked != 0, r.marked) << r.what;
        EXPECT_EQ(flag != 0, r.flag) << r.what;
    }
    e.Disconnect();

    // Unconnected, and loose on the drag end node: never marked, never a crash.
    for (bool onDragEnd : {false, true}) {
        a.TestBox::Marked = 1;
        if (onDragEnd)
            e.Connect(&a, DVDragEndNode());
        e.DVLineShape::Marked = 1;
        uint8_t flag = 0;
        DVMarkCopyableEdgesFunctor f(&flag);
        f.Apply(&e);
        EXPECT_FALSE(e.DVLineShape::Marked) << onDragEnd;
        EXPECT_TRUE(flag) << onDragEnd;
        e.Disconnect();
    }

    TestBox top(0, 0, 10, 10), child(0, 0, 1, 1), grand(0, 0, 1, 1);
    top.AddChild(&child);
    child.AddChild(&grand);
    uint8_t flag = 0;
    DVMarkTreeFunctor tree(&flag);
    top.Marked = 1;
    tree.Apply(&top);
    EXPECT_TRUE(child.Marked && grand.Marked);
    top.Marked = 0;
    tree.Apply(&top);
    EXPECT_FALSE(child.Marked || grand.Marked);
    EXPECT_TRUE(flag);
    flag = 0;
    DVTakeMarkFunctor take(&flag);
    top.ApplyTree(take);   // nothing marked: the flag stays as it was
    EXPECT_FALSE(flag);
    grand.RemoveFromParent();
    child.RemoveFromParent();
}

TEST_F(Functors, FindersKeepTheirResult)
{
    DVShapeCollection c;
    TestBox a(0, 0, 1000, 1000), b(0, 0, 1000, 1000), d(0, 0, 1000, 1000);
    c.Add(&a);
    c.Add(&b);
    c.Add(&d);
    DVFindShapeFunctor find(view, DVWPoint(500, 500));
    c.ForEach(find);
    EXPECT_EQ(find.Result, &d);
    DVNthShapeFunctor first(0), past(3);
    c.ForEach(first);
    c.ForEach(past);
    EXPECT_EQ(first.Result, &a);
    EXPECT_EQ(past.Result, nullptr);
    Release(c);
}

// A functor without an Apply of its own reports 20008 once per shape and clears it again.
TEST_F(Functors, MissingApplyIsReportedPerShape)
{
    CaptureConsole console;
    const int32_t level = GetDebugLevel();
    SetDebugLevel(kDebugHigh);
    DVShapeCollection c;
    TestBox a, b;
    c.Add(&a);
    c.Add(&b);
    DVConnectedToFunctor edgesOnly(nullptr);
    c.ForEach(edgesOnly);
    SetDebugLevel(level);
    EXPECT_FALSE(ErrorPending());
    const std::string& t = console.Text();
    size_t first = t.find("line#34");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_NE(t.find("line#34", first + 1), std::string::npos) << t;
    Release(c);
}

// Only pixmap shapes have a picture to load: the functor loads a pixmap shape's own picture and
// passes every other shape over.
TEST_F(Functors, LoadPixmapLoadsThePictureOfPixmapShapesOnly)
{
    DVPixManager manager;
    DIRECTORY built{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(BRENIK_BINARY_DIR "/src/cfg", &built));
    SetPixmapSource(&manager, &built);
    TestBox plain;
    DVPixShape pix(DVWPoint(1000, 1000), 30025u);
    ASSERT_EQ(pix.Pixmap.Data, nullptr);
    DVLoadPixmapFunctor load(view);
    load.Apply(&plain);
    load.Apply(&pix);
    EXPECT_NE(pix.Pixmap.Data, nullptr);
    pix.Pixmap.Release();
    SetPixmapSource(nullptr, nullptr);
}

TEST_F(Functors, EdgeGhostsRunFromTheOtherNodesCentre)
{
    DVShapeCollection c, ghosts;
    TestNodeShape n(0, 0, 1000, 1000), m(4000, 0, 5000, 2000);
    TestEdgeShape e, loop;
    e.Connect(&n, &m);
    loop.Connect(&n, &n);
    DVEdgeGhostFunctor ghost(view, &ghosts, DVWPoint(700, 300));
    c.ForEach(ghost, &n);
    ASSERT_EQ(ghosts.NumShapes, 1);
    auto* line = static_cast<DVLineShape*>(ghosts.GetFirst());
    EXPECT_EQ(line->Origin, DVWPoint(4500, 1000));
    EXPECT_EQ(line->End, DVWPoint(700, 300));
    e.Disconnect();
    loop.Disconnect();
}

}  // namespace
