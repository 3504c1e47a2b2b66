// The shape base: handles and anchors, hit tests and repaint areas at two zooms, creation sizes,
// drawing and XOR handles, the child tree, marks and the gestures' points.
#include <gtest/gtest.h>

#include <string>

#include <memory>

#include "shape_fixture.h"
#include "shapes/shpcmds.h"
#include "support/capture_console.h"

namespace {

using ShapeBase = ShapeWindowTest;

TEST_F(ShapeBase, HandlesAndAnchorsFollowTheCorners)
{
    TestBox b(100, 200, 300, 400);
    DVWPoint h[4];
    ASSERT_EQ(b.GetHandles(view, h), 4);
    // Passing no array yields 0 rather than the handle count, so a null buffer cannot be used to
    // ask how many handles there are.
    EXPECT_EQ(b.GetHandles(view, nullptr), 0);
    // Written (h, v): handle i and the anchor that stays when it is dragged.
    struct {
        DVWPoint handle, anchor;
    } rows[] = {{{100, 200}, {300, 400}}, {{300, 200}, {100, 400}}, {{100, 400}, {300, 200}}, {{300, 400}, {100, 200}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h[i], rows[i].handle) << i;
        DVWPoint a;
        b.GetAnchor(a, i);
        EXPECT_EQ(a, rows[i].anchor) << i;
    }
    // The point starts at (5, 5) so that the check shows an index outside 0 to 3 clears it to (0,
    // 0) instead of leaving it as it was.
    DVWPoint a(5, 5);
    b.GetAnchor(a, 7);
    EXPECT_EQ(a, DVWPoint(0, 0));

    // A resize starts at the anchor.
    DVWPoint press(300, 400);
    // Only the side effect is checked: pressing handle 3 at (300, 400) rewrites the press to that
    // handle's anchor, (100, 200), and the command returned is deleted at once.
    delete b.DVShape::NewResizeCommand(view, nullptr, press, 3);
    EXPECT_EQ(press, DVWPoint(100, 200));
}

// The 3-pixel tolerance is 312 world units at 100 % and 156 at 200 % (3 / scale, truncated).
TEST_F(ShapeBase, HitTestToleranceAtTwoMagnifications)
{
    TestBox b(10000, 10000, 20000, 20000);
    struct {
        float mag;
        int32_t tol;
    } rows[] = {{1.0f, 312}, {2.0f, 156}};
    for (auto& r : rows) {
        SetZoom(r.mag);
        EXPECT_EQ(view->GetTransform().DevToWorldLenH(3), r.tol);
        // The edge is inclusive: at 100 % the point x = 20312 still hits and x = 20313 misses, and
        // the same holds above the top edge at y = 9688.
        EXPECT_EQ(b.HitTest(view, DVWPoint(20000 + r.tol, 15000)), &b) << r.mag;
        EXPECT_EQ(b.HitTest(view, DVWPoint(20000 + r.tol + 1, 15000)), nullptr) << r.mag;
        EXPECT_EQ(b.HitTest(view, DVWPoint(15000, 10000 - r.tol)), &b) << r.mag;
        EXPECT_EQ(b.HitTest(view, DVWPoint(15000, 10000 - r.tol - 1)), nullptr) << r.mag;
    }
    // Once hidden, the shape misses even at its own centre.
    b.ShapeAttr |= kShapeHidden;
    EXPECT_EQ(b.HitTest(view, DVWPoint(15000, 15000)), nullptr);
}

// The repaint area: view bounds outset by pen width x magnification pixels, then 6 more pixels,
// each converted to world units separately and truncated.
TEST_F(ShapeBase, RepaintAreaGrowsWithPenAndZoom)
{
    struct {
        float mag;
        int16_t pen;   // 0: the shape has no pen, the width stays 1
        int32_t outset;
    } rows[] = {
        {1.0f, 0, 104 + 625},   // 1 px + 6 px at 100 %
        {1.0f, 3, 312 + 625},   // 3 px + 6 px
        {2.0f, 0, 104 + 312},   // 2 px + 6 px at 200 %
        {2.0f, 3, 312 + 312},   // 6 px + 6 px
    };
    for (auto& r : rows) {
        SetZoom(r.mag);
        // A fresh shape is built after each zoom change, so no repaint area from an earlier row
        // carries over.
        TestBox b(10000, 10000, 20000, 20000);
        b.pen = r.pen;
        DVWRect inv;
        b.GetInvalidRect(inv, view);
        // At 200 % with pen 3, the 6 pen pixels give 312 and the 6 extra pixels give another 312,
        // added after each is truncated, so the expected outset is 624.
        EXPECT_EQ(inv, DVWRect(10000 - r.outset, 10000 - r.outset, 20000 + r.outset, 20000 + r.outset))
            << r.mag << " pen " << r.pen;
    }
}

TEST_F(ShapeBase, CreationSizeNeedsAreaAndThreePixels)
{
    // 209 world units are 2 pixels at 100 %, 313 are 3.
    struct {
        int32_t w, h;
        int valid;
    } rows[] = {{209, 209, 0}, {209, 313, 1}, {313, 209, 1}, {0, 5209, 0}, {5209, 0, 0}, {313, 313, 1}};
    // A shape is valid only when both sides are non-zero and at least one side reaches 3 pixels:
    // 209 by 313 passes, while 0 by 5209 fails for lack of area.
    for (auto& r : rows) {
        TestBox b(0, 0, r.w, r.h);
        EXPECT_EQ(b.IsCreateSizeValid(view, nullptr), r.valid) << r.w << " x " << r.h;
    }
}

TEST_F(ShapeBase, HiddenShapesDrawNothingAndAreNotFound)
{
    TestBox b(1000, 1000, 5000, 5000);
    // The shape is selected so that its handles would be drawn if hiding did not stop them.
    b.Selected = 1;
    b.ShapeAttr |= kShapeHidden;
    Paint();
    XvtPixels before = Pixels();
    b.Draw(view, nullptr);
    b.DrawHandles(view, nullptr);
    // The draws counter stays at 0, so neither call reached the shape's own drawing.
    EXPECT_EQ(b.draws, 0);
    EXPECT_TRUE(Pixels() == before);
    EXPECT_EQ(b.FindHandle(view, DVWPoint(1000, 1000)), -1);
    EXPECT_EQ(b.FindPoint(view, DVWPoint(1000, 1000)), -1);
}

TEST_F(ShapeBase, ClipThatOnlyTouchesTheRepaintAreaStillDraws)
{
    TestBox b(10000, 10000, 20000, 20000);
    DVWRect inv;
    b.GetInvalidRect(inv, view);
    // The touching clip starts exactly on the repaint area's right edge, and that shared edge
    // counts as an overlap; the missing clip starts one unit further right.
    DVWRect touching(inv.right, 0, inv.right + 500, 500 + inv.bottom);
    DVWRect missing(inv.right + 1, 0, inv.right + 500, 500 + inv.bottom);
    b.Draw(view, &touching);
    EXPECT_EQ(b.draws, 1);
    b.Draw(view, &missing);
    EXPECT_EQ(b.draws, 1);
}

// Handles are 7 x 7 black squares; drawn twice in XOR mode they leave every pixel as it was.
TEST_F(ShapeBase, HandlesDrawnTwiceInXorRestoreEveryPixel)
{
    TestBox b(10000, 10000, 20000, 20000);
    Paint(kColorYellow);
    XvtPixels before = Pixels();
    view->SetDrawMode(M_XOR);
    b.DrawHandles(view, nullptr);
    XvtPixels shown = Pixels();
    const DVViewportXform& x = view->GetTransform();
    // These are the device coordinates of the bottom-right corner, which is where handle 3 is
    // centred.
    const int h = x.WorldToDevH(20000), v = x.WorldToDevV(20000);
    // The centre pixel and the pixels at offsets -3 and +2 change, while pixels 4 away stay the
    // same, which bounds the 7-pixel square around the corner.
    EXPECT_NE(shown.At(h, v), before.At(h, v));
    EXPECT_NE(shown.At(h - 3, v - 3), before.At(h - 3, v - 3));
    EXPECT_NE(shown.At(h + 2, v + 2), before.At(h + 2, v + 2));
    EXPECT_EQ(shown.At(h + 4, v), before.At(h + 4, v));
    EXPECT_EQ(shown.At(h, v - 4), before.At(h, v - 4));
    // A second XOR pass over the same pixels inverts them back.
    b.DrawHandles(view, nullptr);
    EXPECT_TRUE(Pixels() == before);
}

TEST_F(ShapeBase, FindHandleWantsASelectedShapeAndTakesTheLowerIndex)
{
    // Handles 0 at (0, 0) and 1 at (300, 0) both lie within the 312-unit tolerance of (150, 0), so
    // the lower index wins.
    TestBox b(0, 0, 300, 300);   // handles under 3 pixels apart
    EXPECT_EQ(b.FindHandle(view, DVWPoint(150, 0)), -1);
    b.Selected = 1;
    EXPECT_EQ(b.FindHandle(view, DVWPoint(150, 0)), 0);
    // The point (300, 612) is 312 units below both handle 2 and handle 3 and within tolerance
    // across of each, so 2 is returned.
    EXPECT_EQ(b.FindHandle(view, DVWPoint(300, 300 + 312)), 2);
    EXPECT_EQ(b.FindHandle(view, DVWPoint(-1000, -1000)), -1);
    b.Selected = 0;
    EXPECT_EQ(b.FindPoint(view, DVWPoint(150, 0)), 0);   // vertices need no selection
    EXPECT_EQ(b.FindPoint(view, DVWPoint(-1000, -1000)), -1);
}

TEST_F(ShapeBase, TreeDepthCopiesAndChildOrder)
{
    // These shapes are on the heap because the destroy functor deletes whole trees at the end of
    // the test.
    auto* parent = new TestBox(0, 0, 100, 100);
    auto* a = new TestBox(0, 0, 10, 10);
    auto* b = new TestBox(20, 0, 30, 10);
    auto* grand = new TestBox(0, 0, 5, 5);
    EXPECT_EQ(parent->GetTreeDepth(), 1);
    parent->AddChild(a);
    parent->AddChild(b);
    a->AddChild(grand);
    b->Tag = kShapeTagLabel;
    // The longest path runs parent, then a, then grand, which gives a depth of 3.
    EXPECT_EQ(parent->GetTreeDepth(), 3);
    EXPECT_EQ(parent->GetFirstChild(), a);
    EXPECT_EQ(parent->GetNextChild(a), b);
    EXPECT_EQ(parent->GetNextChild(b), nullptr);
    EXPECT_EQ(parent->FindChild(kShapeTagLabel), b);
    EXPECT_EQ(parent->FindChild(kShapeTagCompartment), nullptr);

    // A second parent is refused; the child keeps its place.
    TestBox other;
    // ZZstatus is cleared so that the flag checked next can only come from the refused AddChild.
    ZZstatus = 0;
    other.AddChild(a);
    EXPECT_EQ(a->GetParent(), parent);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    // It is cleared again so that the last check sees only what cloning and destruction raise.
    ZZstatus = 0;

    DVShape* deep = parent->Clone();
    DVShape* shallow = parent->CloneShallow();
    EXPECT_EQ(deep->GetTreeDepth(), 3);
    EXPECT_EQ(deep->FindChild(kShapeTagLabel)->Tag, kShapeTagLabel);
    // A shallow clone copies the parent without its children, and the original tree keeps its
    // depth of 3.
    EXPECT_EQ(shallow->GetTreeDepth(), 1);
    EXPECT_EQ(parent->GetTreeDepth(), 3);

    DVDestroyShapeFunctor destroy;
    // Each of the three roots is destroyed together with its tree, and ZZstatus staying at 0 shows
    // that no error was raised.
    for (DVShape* s : {static_cast<DVShape*>(parent), deep, shallow})
        s->ApplyTreePost(destroy);
    EXPECT_EQ(ZZstatus, 0);
}

TEST_F(ShapeBase, ResizeCarriesChildrenAlong)
{
    TestBox parent(0, 0, 100, 100);
    TestBox child(10, 20, 30, 40);
    parent.AddChild(&child);
    // The parent's width doubles and its height halves, so the child (10, 20, 30, 40) becomes (20,
    // 10, 60, 20).
    parent.ResizeTo(DVWPoint(0, 0), DVWPoint(200, 50));
    EXPECT_EQ(child.box, DVWRect(20, 10, 60, 20));
    // The parent's top-left corner goes to (1000, 1000), and the child shifts by the same offset.
    parent.MoveTreeTo(DVWPoint(1000, 1000));
    EXPECT_EQ(parent.box, DVWRect(1000, 1000, 1200, 1050));
    EXPECT_EQ(child.box, DVWRect(1020, 1010, 1060, 1020));
    // The child is detached before both stack objects are destroyed.
    child.RemoveFromParent();
}

TEST_F(ShapeBase, MarksSpreadFromNodesToEdgesAndChildrenButNotAcross)
{
    TestNodeShape a(0, 0, 1000, 1000), b(5000, 0, 6000, 1000);
    TestEdgeShape e(DVWPoint(1000, 500), DVWPoint(5000, 500));
    TestBox label(0, 0, 10, 10), edgeLabel(0, 0, 10, 10);
    a.AddChild(&label);
    e.AddChild(&edgeLabel);
    e.Connect(&a, &b);

    // Because b is already marked, MarkConnected from it returns without spreading to the edge.
    b.Marked = 1;   // already marked: nothing more happens from it
    b.MarkConnected();
    EXPECT_FALSE(e.DVLineShape::Marked);

    a.MarkConnected();
    // The qualified names select one of the Marked members that these test types inherit.
    EXPECT_TRUE(a.TestBox::Marked);
    EXPECT_TRUE(label.Marked);
    EXPECT_TRUE(e.DVLineShape::Marked);
    EXPECT_TRUE(edgeLabel.Marked);
    // This is true because the label's parent, a, is now marked.
    EXPECT_TRUE(label.IsAncestorMarked());

    // The edge and both labels are disconnected before the stack objects go out of scope.
    e.Disconnect();
    label.RemoveFromParent();
    edgeLabel.RemoveFromParent();
}

TEST_F(ShapeBase, EdgeEndPressMovesToTheFixedNodesCentre)
{
    TestNodeShape a(0, 0, 1000, 1000), b(9000, 0, 10000, 1000);
    TestEdgeShape e(DVWPoint(0, 0), DVWPoint(10000, 0));
    e.Connect(&a, &b);
    struct {
        DVWPoint press, becomes;
    } rows[] = {
        {{5000, 0}, {500, 500}},   // half-way: end 2 is dragged, the first end stays
        {{4999, 0}, {9500, 500}},  // nearer the first end: end 1 is dragged
        {{5001, 0}, {500, 500}},
    };
    for (auto& r : rows) {
        // The node centres are (500, 500) and (9500, 500); a press exactly half-way drags end 2,
        // so it is moved to the first node's centre.
        DVWPoint p = r.press;
        // The result is owned by unique_ptr, so the tracker is freed at the end of each row.
        std::unique_ptr<DVCommand> tracker(e.DVLineShape::NewEdgeEndTracker(view, nullptr, p));
        EXPECT_NE(dynamic_cast<DVEdgeEndTracker*>(tracker.get()), nullptr);
        EXPECT_EQ(p, r.becomes) << r.press.h;
    }
    TestBox plain(0, 0, 10, 10);
    DVWPoint p(3, 3);
    // A shape that is not an edge returns no tracker and leaves the press point untouched.
    EXPECT_EQ(plain.NewEdgeEndTracker(view, nullptr, p), nullptr);
    EXPECT_EQ(p, DVWPoint(3, 3));
    e.Disconnect();
}

TEST_F(ShapeBase, ToolsOfALabelledShapeAndDocumentChanges)
{
    TestBox shape(0, 0, 10, 10), label(0, 0, 5, 5);
    shape.pen = 4;
    label.pen = 2;
    label.selectable = 0;
    label.Tag = kShapeTagLabel;
    shape.AddChild(&label);
    DVDrawTools t;
    InitDefaultDrawTools(t);
    EXPECT_EQ(shape.GetTools(t).pen.width, 4);   // the shape's own values come last

    CaptureConsole console;
    shape.IncrementDocChangeCount();
    // Without a collection that has a document, the call only prints this message.
    EXPECT_EQ(console.Text(), "IncrementDocChangeCount(): No document attached\n");
    DVShapeCollection c;
    c.SetDocument(doc);
    c.Add(&shape);
    shape.IncrementDocChangeCount();
    // Once the shape is in a collection tied to a document, the same call raises that document's
    // change count to 1.
    EXPECT_EQ(doc->ChangeCount, 1);
    Release(c);
    // The stack label is detached from the stack shape before both are destroyed.
    label.RemoveFromParent();
}

}  // namespace
