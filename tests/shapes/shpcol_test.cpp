// The shape collection: drawing order, frontmost search, live walks, counts, selection, marks,
// the select gesture and the filter.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shapes/shpcolfl.h"
#include <memory>

#include "shape_fixture.h"
#include "shapes/shpcmds.h"

namespace {

using Collection = ShapeWindowTest;

// Records the shapes of a walk and runs an action on each.
class Walk : public DVShapeFunctor {
public:
    explicit Walk(std::function<void(DVShape*)> act = nullptr) : act_(std::move(act)) {}
    void Apply(DVShape* s) override
    {
        seen.push_back(s);
        if (act_)
            act_(s);
    }
    std::vector<DVShape*> seen;

private:
    std::function<void(DVShape*)> act_;
};

TEST_F(Collection, DrawingOrderIsListOrderAndTheFrontmostShapeIsFound)
{
    DVShapeCollection c;
    auto* a = new TestBox(0, 0, 4000, 4000);
    auto* b = new TestBox(1000, 1000, 5000, 5000);
    auto* d = new TestBox(2000, 2000, 6000, 6000);
    auto* back = new TestBox(0, 0, 9000, 9000);
    c.Add(a);
    c.Add(b);
    c.Add(d);
    c.InsertFirst(back);
    Walk w;
    c.ForEach(w);
    EXPECT_EQ(w.seen, (std::vector<DVShape*>{back, a, b, d}));
    EXPECT_EQ(c.NumShapes, 4);
    EXPECT_EQ(c.FindShape(view, DVWPoint(3000, 3000)), d);
    EXPECT_EQ(c.FindShape(view, DVWPoint(500, 500)), a);
    EXPECT_EQ(c.FindShape(view, DVWPoint(8000, 8000)), back);
    EXPECT_EQ(c.FindShape(view, DVWPoint(20000, 20000)), nullptr);
    EXPECT_EQ(c.GetNth(0), back);
    EXPECT_EQ(c.GetNth(3), d);
    EXPECT_EQ(c.GetNth(4), nullptr);
    // The drop target under a shape skips the shape's own subtree.
    a->AddChild(b);
    EXPECT_EQ(c.FindDropTarget(view, DVWPoint(3000, 3000), a), d);
    EXPECT_EQ(c.FindDropTarget(view, DVWPoint(3000, 3000), d), b);
    EXPECT_EQ(c.FindDropTarget(view, DVWPoint(500, 500), a), back);
    EXPECT_EQ(c.GetMaxDepth(), 2);
    c.DetachAll();

    c.Draw(view, nullptr);
    EXPECT_EQ(back->draws + a->draws + b->draws + d->draws, 4);
    c.Draw(view, nullptr, kWalkSelected);
    c.Draw(view, nullptr, 6);   // no such kind: nothing
    EXPECT_EQ(back->draws + a->draws + b->draws + d->draws, 4);
}

// What a walk sees when its functor changes the collection under it.
TEST_F(Collection, LiveWalksSurviveChangesUnderThem)
{
    struct Case {
        const char* what;
        int actOn;                      // index of the shape whose visit changes the collection
        bool front;                     // insert at the front instead of appending
        std::vector<int> seen;          // indices seen; 3 is the new shape
    } cases[] = {
        {"append on the first", 0, false, {0, 1, 2, 3}},
        {"append on the last", 2, false, {0, 1, 2}},
        {"insert at the front", 0, true, {0, 1, 2}},
        {"insert at the front on the last", 2, true, {0, 1, 2}},
    };
    for (auto& k : cases) {
        DVShapeCollection c;
        DVShape* s[4] = {new TestBox, new TestBox, new TestBox, new TestBox};
        for (int i = 0; i < 3; ++i)
            c.Add(s[i]);
        Walk w([&](DVShape* x) {
            if (x != s[k.actOn])
                return;
            if (k.front)
                c.InsertFirst(s[3]);
            else
                c.Add(s[3]);
        });
        c.ForEach(w);
        std::vector<DVShape*> want;
        for (int i : k.seen)
            want.push_back(s[i]);
        EXPECT_EQ(w.seen, want) << k.what;
        EXPECT_EQ(c.NumShapes, 4) << k.what;
    }

    // A functor deleting the shape it is given empties the collection in one walk.
    DVShapeCollection c;
    for (int i = 0; i < 3; ++i)
        c.Add(new TestBox);
    DVDeleteShapeFunctor del(&c);
    c.ForEach(del);
    EXPECT_EQ(c.NumShapes, 0);
    EXPECT_EQ(c.GetFirst(), nullptr);

    // Deleting the next shape, and a nested walk, leave the outer walk on course.
    DVShape* t[3] = {new TestBox, new TestBox, new TestBox};
    for (DVShape* x : t)
        c.Add(x);
    int inner = 0;
    Walk w([&](DVShape* x) {
        if (x == t[0]) {
            c.Remove(t[1]);
            delete t[1];
        }
        Walk nested;
        c.ForEach(nested);
        inner += static_cast<int>(nested.seen.size());
    });
    c.ForEach(w);
    EXPECT_EQ(w.seen, (std::vector<DVShape*>{t[0], t[2]}));
    EXPECT_EQ(inner, 4);
}

// Only what is linked is counted, and a stranger's removal changes nothing.
TEST_F(Collection, CountsFollowWhatIsLinked)
{
    DVShapeCollection c, other;
    TestBox sel, plain, stranger;
    sel.Selected = 1;
    c.Add(&sel);
    c.InsertFirst(&plain);
    EXPECT_EQ(c.NumShapes, 2);
    EXPECT_EQ(c.NumSelected, 1);

    ZZstatus = 0;
    other.Add(&sel);          // already in c: refused, not counted
    other.InsertFirst(&plain);
    c.Add(&sel);              // already here: refused, not counted twice
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    ZZstatus = 0;
    EXPECT_EQ(other.NumShapes, 0);
    EXPECT_EQ(other.NumSelected, 0);
    EXPECT_EQ(c.NumShapes, 2);
    EXPECT_EQ(sel.GetCollection(), &c);

    other.Remove(&sel);       // not other's: nothing
    c.Remove(&stranger);      // in no collection: nothing
    EXPECT_EQ(c.NumShapes, 2);
    EXPECT_EQ(c.NumSelected, 1);
    EXPECT_EQ(sel.GetCollection(), &c);

    EXPECT_EQ(c.RemoveLast(), &sel);
    EXPECT_EQ(c.NumSelected, 0);
    EXPECT_EQ(c.RemoveFirst(), &plain);
    EXPECT_EQ(c.NumShapes, 0);
    EXPECT_EQ(c.RemoveFirst(), nullptr);
}

TEST_F(Collection, SelectionKeepsCountsAndDrawsHandlesOnlyWhenItChanges)
{
    DVShapeCollection c;
    c.SetWindow(view);
    auto* a = new TestBox(1000, 1000, 4000, 4000);
    auto* b = new TestBox(5000, 1000, 8000, 4000);
    auto* label = new TestBox(1000, 5000, 2000, 6000);
    label->selectable = 0;
    label->Selected = 1;   // as read from somewhere that let it be
    c.Add(a);
    c.Add(b);
    c.Add(label);
    EXPECT_EQ(c.NumSelected, 1);

    Paint();
    XvtPixels blank = Pixels();
    c.Select(label, nullptr);   // never selected, silently deselected
    EXPECT_EQ(label->Selected, 0);
    EXPECT_EQ(c.NumSelected, 0);
    EXPECT_TRUE(Pixels() == blank);

    c.DeselectAll(nullptr);   // nothing selected: nothing to do
    c.Select(a, nullptr);
    XvtPixels oneSelected = Pixels();
    EXPECT_FALSE(oneSelected == blank);
    c.SelectAll(nullptr);
    EXPECT_EQ(c.NumSelected, 2);
    XvtPixels both = Pixels();
    c.SelectAll(nullptr);   // two of three are selected, the third cannot be: b stays drawn once
    EXPECT_TRUE(Pixels() == both);
    c.ToggleSelect(b, nullptr);
    EXPECT_TRUE(Pixels() == oneSelected);
    c.DeselectAll(nullptr);
    EXPECT_TRUE(Pixels() == blank);
    EXPECT_EQ(c.NumSelected, 0);
    EXPECT_EQ(c.FindHandle(view, DVWPoint(1000, 1000), nullptr), nullptr);

    c.SelectInRect(DVWRect(0, 0, 9000, 4500), nullptr);
    EXPECT_EQ(c.NumSelected, 2);
    int handle = -1;
    EXPECT_EQ(c.FindHandle(view, DVWPoint(8000, 4000), &handle), b);
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(c.GetFirstSelected(), a);

    // Hiding deselects; hidden shapes are shown again or deleted.
    c.HideSelected(nullptr);
    EXPECT_EQ(c.NumSelected, 0);
    EXPECT_TRUE(a->IsHidden() && b->IsHidden());
    EXPECT_EQ(c.FindShape(view, DVWPoint(2000, 2000)), nullptr);
    c.ShowHidden(nullptr);
    EXPECT_FALSE(a->IsHidden());
    b->ShapeAttr |= kShapeHidden;
    c.DeleteHidden();
    EXPECT_EQ(c.NumShapes, 2);
    EXPECT_TRUE(Pixels() == blank);
}

TEST_F(Collection, MarksAndSelectionByMarks)
{
    DVShapeCollection c;
    auto* n1 = new TestNodeShape(0, 0, 1000, 1000);
    auto* n2 = new TestNodeShape(5000, 0, 6000, 1000);
    auto* e = new TestEdgeShape(DVWPoint(1000, 500), DVWPoint(5000, 500));
    auto* label = new TestBox(0, 0, 10, 10);
    c.Add(n1);
    c.Add(n2);
    c.Add(e);
    c.Add(label);
    n1->AddChild(label);
    e->Connect(n1, n2);

    c.Select(n1, nullptr);
    c.MarkEdgesOfSelected();
    EXPECT_TRUE(e->DVLineShape::Marked);
    EXPECT_FALSE(n2->TestBox::Marked);

    c.MarkSelectionClosure();   // the node, its edge and its label; not the far node
    EXPECT_TRUE(n1->TestBox::Marked && label->Marked && e->DVLineShape::Marked);
    EXPECT_FALSE(n2->TestBox::Marked);

    c.UnmarkAll();
    n1->TestBox::Marked = 1;
    c.MarkChildrenOfMarked();
    EXPECT_TRUE(label->Marked);

    c.UnmarkAll();
    n2->TestBox::Marked = 1;
    label->Marked = 1;
    c.SelectMarked();
    EXPECT_EQ(c.NumSelected, 2);
    EXPECT_TRUE(n2->TestBox::Selected && label->Selected);
    EXPECT_FALSE(n1->TestBox::Selected);
    c.MarkSelected();
    EXPECT_FALSE(n1->TestBox::Marked);

    c.DisconnectEdges();
    c.DetachAll();
}

TEST_F(Collection, RectanglesOfAnEmptyOrUnchangedCollection)
{
    DVShapeCollection c;
    DVWRect r(1, 1, 2, 2);
    c.GetInvalidRect(r, view);
    EXPECT_TRUE(r.IsZero());
    c.GetBounds(r);
    EXPECT_TRUE(r.IsZero());

    auto* a = new TestBox(1000, 1000, 3000, 2000);
    auto* b = new TestBox(3000, 2000, 5000, 5000);
    c.Add(a);
    c.Add(b);
    c.GetBounds(r);
    EXPECT_EQ(r, DVWRect(1000, 1000, 5000, 5000));
    c.MapToRect(view, DVWRect());
    c.MapToRect(view, DVWRect(5000, 5000, 1000, 1000));   // the same, reversed
    EXPECT_EQ(a->box, DVWRect(1000, 1000, 3000, 2000));
    // Twice as wide, half as high, moved to the origin.
    c.MapToRect(view, DVWRect(0, 0, 8000, 2000));
    EXPECT_EQ(a->box, DVWRect(0, 0, 4000, 500));
    EXPECT_EQ(b->box, DVWRect(4000, 500, 8000, 2000));
}

TEST_F(Collection, SelectGestureChoosesTheCommand)
{
    DVShapeCollection c;
    c.SetWindow(view);
    auto* a = new TestBox(1000, 1000, 4000, 4000);
    auto* b = new TestBox(6000, 1000, 9000, 4000);
    c.Add(a);
    c.Add(b);

    DVWPoint p(2000, 2000);
    EXPECT_EQ(c.NewSelectCommand(view, p), &a->answer);   // selects and moves
    EXPECT_STREQ(a->asked, "move");
    EXPECT_EQ(a->askedWasSelected, 0);
    EXPECT_EQ(c.NumSelected, 1);

    p = DVWPoint(4000, 4000);   // on a's bottom-right handle: resize from the top-left
    EXPECT_EQ(c.NewSelectCommand(view, p), &a->answer);
    EXPECT_STREQ(a->asked, "resize");
    EXPECT_EQ(a->askedHandle, 3);
    EXPECT_EQ(p, DVWPoint(1000, 1000));

    gEventShift = 1;   // shift extends: b joins, then a leaves without a command
    p = DVWPoint(7000, 2000);
    EXPECT_EQ(c.NewSelectCommand(view, p), &b->answer);
    EXPECT_EQ(c.NumSelected, 2);
    p = DVWPoint(2000, 2000);
    EXPECT_EQ(c.NewSelectCommand(view, p), nullptr);
    EXPECT_EQ(a->Selected, 0);
    gEventShift = 0;

    p = DVWPoint(20000, 20000);   // empty area: the rubber-band selection
    std::unique_ptr<DVCommand> area(c.NewSelectCommand(view, p));
    EXPECT_NE(dynamic_cast<DVAreaSelectCommand*>(area.get()), nullptr);

    // Read-only: a handle gives nothing and changes nothing; a body still selects, without a move.
    doc->ReadOnly = 1;
    b->asked = nullptr;
    p = DVWPoint(9000, 4000);
    EXPECT_EQ(c.NewSelectCommand(view, p), nullptr);
    EXPECT_EQ(b->asked, nullptr);
    EXPECT_EQ(p, DVWPoint(9000, 4000));
    p = DVWPoint(2000, 2000);
    EXPECT_EQ(c.NewSelectCommand(view, p), nullptr);
    EXPECT_EQ(a->Selected, 1);
    EXPECT_EQ(b->Selected, 0);
    doc->ReadOnly = 0;
}

// A change attached as the filter decides what walks see; the counts follow it.
class HideFirstChange : public DVCollectionChange {
public:
    using DVCollectionChange::DVCollectionChange;
    void ForEach(DVShapeFunctor& f, DVNode* node) override
    {
        DVShape* first = Collection->GetFirst();
        Walk all([&](DVShape* s) {
            if (s != first)
                f.Apply(s);
        });
        Collection->ForEachOwn(node == nullptr ? static_cast<DVShapeFunctor&>(all) : f, node);
    }
    void Commit() override { committed = true; }
    bool committed = false;
};

TEST_F(Collection, AFilterDecidesWhatWalksSee)
{
    DVShapeCollection c;
    auto* a = new TestBox(0, 0, 1000, 1000);
    auto* b = new TestBox(0, 0, 1000, 1000);
    a->Selected = 1;
    c.Add(a);
    c.Add(b);
    HideFirstChange change(&c);
    c.SetFilter(&change);
    EXPECT_EQ(c.NumShapes, 1);
    EXPECT_EQ(c.NumSelected, 0);
    EXPECT_EQ(c.GetNth(0), b);
    c.ReleaseFilter();
    EXPECT_TRUE(change.committed);
    EXPECT_FALSE(c.HasFilter());
    EXPECT_EQ(c.NumShapes, 2);
    EXPECT_EQ(c.NumSelected, 1);
}

}  // namespace
