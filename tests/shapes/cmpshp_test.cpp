// Compound shapes: members in a collection of their own, drawn, hit, moved and scaled as one.
#include <gtest/gtest.h>

#include <memory>

#include "shape_fixture.h"
#include "shapes/absrect.h"
#include "shapes/cmpshp.h"
#include "shapes/shpfltr.h"

namespace {

// Fixture whose Fill gives the compound bounds of (0,0)-(2000,2000); the point (500,1500) lies
// inside those bounds but on neither member.
struct CompoundShapes : ShapeWindowTest {
    // Two filled rectangles side by side on the diagonal.
    void Fill(DVCompoundShape& c)
    {
        c.AddShape(new DVRectShape(DVWRect(0, 0, 1000, 1000), nullptr));
        c.AddShape(new DVRectShape(DVWRect(1000, 1000, 2000, 2000), nullptr));
    }
};

// A member that cannot be copied.
class Uncopyable : public DVRectShape {
public:
    Uncopyable() : DVRectShape(DVWRect(0, 0, 10, 10), nullptr) {}
    // Returning nullptr marks the member as not copyable; the clone test expects the compound's
    // copy to leave such members out.
    DVShape* Clone() override { return nullptr; }
};

// A change that turns every brush red, counting the shapes it is applied to.
class RedBrush : public DVShapeAttribute {
public:
    // Preview path: changes only the tools handed in for drawing. The test reads the red brush
    // back through a member's GetDrawTools while the filter is set.
    void FilterTools(DVDrawTools& t) override { t.brush.color = kColorRed; }
    // Called once per member when the compound releases the filter, so applied reaches 2 for the
    // two members of Fill.
    void Apply(DVShape* s) override
    {
        s->SetBrushColor(kColorRed);
        ++applied;
    }
    int applied = 0;
};

// Checks each edge separately, so a failure names the side that differs.
void ExpectRect(const DVWRect& r, int32_t l, int32_t t, int32_t rr, int32_t b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST_F(CompoundShapes, BoundsAreTheMembersAndTheViewBoundsAreCachedUntilAMove)
{
    DVCompoundShape empty;
    DVWRect r;
    empty.GetBounds(r);
    EXPECT_TRUE(r.IsZero());
    empty.GetViewBounds(r, view);
    EXPECT_TRUE(r.IsZero()) << "nothing to compute, so it is computed again every time";
    EXPECT_EQ(empty.IsCompound(), 1);

    DVCompoundShape c;
    Fill(c);
    c.GetViewBounds(r, view);
    ExpectRect(r, 0, 0, 2000, 2000);
    // The third member lies at 5000..6000. The view bounds below stay at the cached 2000 corner,
    // while GetBounds takes in all three members.
    c.AddShape(new DVRectShape(DVWRect(5000, 5000, 6000, 6000), nullptr));
    c.GetViewBounds(r, view);
    ExpectRect(r, 0, 0, 2000, 2000);   // adding a member leaves the cache alone
    c.GetBounds(r);
    ExpectRect(r, 0, 0, 6000, 6000);   // the bounds are not cached
    // Moving refreshes the cache: the bounds 0..6000 shifted by (100,50) give 100..6100 across and
    // 50..6050 down.
    c.MoveBy(DVWPoint(100, 50));
    c.GetViewBounds(r, view);
    ExpectRect(r, 100, 50, 6100, 6050);
    // Containment includes the far edges: (6100,6050) is inside, and one unit to the right is not.
    EXPECT_EQ(c.Contains(view, DVWPoint(6100, 6050)), 1);
    EXPECT_EQ(c.Contains(view, DVWPoint(6101, 6050)), 0);

    DVWRect inval;
    // The invalid rectangle is expected to reach past the view bounds on both sides.
    c.GetInvalidRect(inval, view);
    EXPECT_LT(inval.left, 100);
    EXPECT_GT(inval.right, 6100);
}

TEST_F(CompoundShapes, ScalingMapsTheMembersIntoTheTarget)
{
    DVCompoundShape c;
    Fill(c);
    // The target is twice as wide as the 2000x2000 bounds and just as tall, so the scale is 2
    // across and 1 down: the member (1000,1000)-(2000,2000) maps to (2000,1000)-(4000,2000).
    c.SetViewBounds(view, DVWRect(0, 0, 4000, 2000));
    DVWRect r;
    c.ShpCol.GetFirst()->GetBounds(r);
    ExpectRect(r, 0, 0, 2000, 1000);
    c.ShpCol.GetLast()->GetBounds(r);
    ExpectRect(r, 2000, 1000, 4000, 2000);
    c.GetViewBounds(r, view);
    ExpectRect(r, 0, 0, 4000, 2000);
    // A second scaling, from 4000x2000 to 500x1000, is checked only through the compound's view
    // bounds.
    c.SetViewBounds(view, DVWRect(500, 500, 1000, 1500));
    c.GetViewBounds(r, view);
    ExpectRect(r, 500, 500, 1000, 1500);
}

TEST_F(CompoundShapes, HitsAnswerTheCompoundOrTheMemberAndHidingHidesAll)
{
    DVCompoundShape c;
    Fill(c);
    DVShape* second = c.ShpCol.GetLast();
    // HitTest answers the compound itself, while HitTestDeep answers the member under the point,
    // here the second square.
    EXPECT_EQ(c.HitTest(view, DVWPoint(1500, 1500)), &c);
    EXPECT_EQ(c.HitTestDeep(view, DVWPoint(1500, 1500)), second);
    EXPECT_EQ(c.HitTest(view, DVWPoint(500, 1500)), nullptr) << "inside the bounds, off every member";
    Paint();
    c.Draw(view, nullptr);
    // Device pixel (14,14) is expected inside a member, which fills white by default, and (0,5) on
    // a member's black outline.
    EXPECT_EQ(Pixels().At(14, 14) & 0xFFFFFF, 0xFFFFFFu) << "white members";
    EXPECT_EQ(Pixels().At(0, 5) & 0xFFFFFF, 0u) << "black outline";
    // Setting the hidden bit on the compound alone stops hits and drawing for every member.
    c.ShapeAttr |= kShapeHidden;
    EXPECT_EQ(c.HitTest(view, DVWPoint(1500, 1500)), nullptr);
    EXPECT_EQ(c.HitTestDeep(view, DVWPoint(1500, 1500)), nullptr);
    Paint();
    c.Draw(view, nullptr);
    EXPECT_EQ(Pixels().At(0, 5) & 0xFFFFFF, 0xFFFFFFu) << "nothing drawn";
}

TEST_F(CompoundShapes, MembersComeAndGoWithoutBeingDeleted)
{
    DVCompoundShape c;
    DVRectShape* a = new DVRectShape(DVWRect(0, 0, 10, 10), nullptr);
    DVRectShape* b = new DVRectShape(DVWRect(0, 0, 20, 20), nullptr);
    c.AppendShape(a);
    // InsertFirstShape puts b ahead of a. AddShape(nullptr) adds nothing, so the count stays at 2.
    c.InsertFirstShape(b);
    c.AddShape(nullptr);
    EXPECT_EQ(c.ShpCol.NumShapes, 2);
    EXPECT_EQ(c.ShpCol.GetFirst(), b);
    // Each remove returns the detached member without deleting it. Removing from an empty
    // collection returns nullptr.
    EXPECT_EQ(c.RemoveLastShape(), a);
    EXPECT_EQ(c.RemoveFirstShape(), b);
    EXPECT_EQ(c.RemoveFirstShape(), nullptr);
    // a and b are reused here because removal left them alive. After DeleteAllShapes, neither is
    // touched again.
    c.AddShape(a);
    c.RemoveShape(a);
    EXPECT_EQ(c.ShpCol.NumShapes, 0);
    c.AddShape(a);
    c.AddShape(b);
    c.DeleteAllShapes();
    EXPECT_EQ(c.ShpCol.NumShapes, 0);
}

TEST_F(CompoundShapes, ClonesCopyEveryMemberThatCanBeCopied)
{
    DVCompoundShape c;
    Fill(c);
    // A nonzero Tag on the compound shows that its own attributes are not carried into the clone.
    c.Tag = 30001;
    std::unique_ptr<DVShape> copy(c.Clone());
    auto* cc = dynamic_cast<DVCompoundShape*>(copy.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->ShpCol.NumShapes, 2);
    // Different member pointers show that the members were cloned, not shared.
    EXPECT_NE(cc->ShpCol.GetFirst(), c.ShpCol.GetFirst());
    EXPECT_EQ(cc->Tag, 0) << "the compound's own attributes are not copied";
    DVWRect r;
    cc->GetViewBounds(r, view);
    ExpectRect(r, 0, 0, 2000, 2000);

    DVCompoundShape odd;
    // Uncopyable::Clone returns nullptr, so this compound's copy ends with no members instead of
    // holding a null entry.
    odd.AddShape(new Uncopyable);
    std::unique_ptr<DVShape> oddCopy(odd.Clone());
    EXPECT_EQ(static_cast<DVCompoundShape*>(oddCopy.get())->ShpCol.NumShapes, 0);
}

TEST_F(CompoundShapes, AFilterPreviewsOnEveryMemberAndIsAppliedToEach)
{
    DVCompoundShape c;
    Fill(c);
    RedBrush red;
    c.SetFilter(&red);
    EXPECT_EQ(c.Filter, &red);
    DVDrawTools t;
    InitDefaultDrawTools(t);
    c.ShpCol.GetLast()->GetDrawTools(t);
    EXPECT_EQ(t.brush.color, kColorRed);
    // Releasing applies the filter to each member, clears Filter on the compound and on its
    // members, and leaves the red brush stored in the member's solid tool.
    c.ReleaseFilter();
    EXPECT_EQ(red.applied, 2);
    EXPECT_EQ(c.Filter, nullptr);
    EXPECT_EQ(c.ShpCol.GetFirst()->Filter, nullptr);
    EXPECT_EQ(static_cast<DVRectShape*>(c.ShpCol.GetFirst())->SldTl.GetBrush().color, kColorRed);
}

}  // namespace
