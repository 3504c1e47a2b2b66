/*
 * Tests the intrusive organisations from zzorg.h: rings, collections, double collections, trees,
 * graphs and one-to-one links. Each is a template over member pointers that name the link fields,
 * plus a name string used in console messages. Small local structs supply those fields and an int
 * v, and the Walk helpers turn an organisation into a vector of v values to compare. The tests
 * check insertion order, how deletion moves a handle or last-child pointer, refusal of
 * already-connected objects with kZZnotDisconnected, sorting, and iterators that keep working
 * while elements around them are deleted or inserted.
 */
#include "persistence/zzorg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/capture_console.h"

namespace {

struct Timer {
    // The ring's only link: each element points forward, and the handle is held outside by the
    // caller and returned by Add and Delete.
    Timer* aZZfDVTimerList = nullptr;
    int v = 0;
};
ZZring<Timer, &Timer::aZZfDVTimerList> TimerList{"DVTimerList"};

struct Line;
struct Text {
    // Points at the last child. The children form a circular ring through aZZsDVTextLineCol, so
    // the first child is the last one's successor, as the Delete and Sort checks show.
    Line* aZZcDVTextLineCol = nullptr;
};
struct Line {
    Line* aZZsDVTextLineCol = nullptr;
    int v = 0;
};
ZZcollection<Text, Line, &Text::aZZcDVTextLineCol, &Line::aZZsDVTextLineCol> TextLineCol{"DVTextLineCol"};

struct Shape;
struct ShapeCol {
    Shape* aZZcDVShapeCollectionOrg = nullptr;
};
struct Shape {
    // Shape takes part in two organisations at once: the double collection through f, b and the
    // parent p, and the tree through s, c and its own p.
    Shape* aZZfDVShapeCollectionOrg = nullptr;
    Shape* aZZbDVShapeCollectionOrg = nullptr;
    Shape* aZZsDVShpTree = nullptr;
    Shape* aZZcDVShpTree = nullptr;
    ShapeCol* aZZpDVShapeCollectionOrg = nullptr;
    Shape* aZZpDVShpTree = nullptr;
    int v = 0;
};
ZZdoubleCollection<ShapeCol, Shape, &ShapeCol::aZZcDVShapeCollectionOrg, &Shape::aZZfDVShapeCollectionOrg,
                   &Shape::aZZbDVShapeCollectionOrg, &Shape::aZZpDVShapeCollectionOrg>
    ShapeCollectionOrg{"DVShapeCollectionOrg"};
ZZtree<Shape, &Shape::aZZsDVShpTree, &Shape::aZZcDVShpTree, &Shape::aZZpDVShpTree> ShpTree{"DVShpTree"};

struct Edge;
struct Node {
    Edge* aZZeDVGraph = nullptr;
    int v = 0;
};
// A self edge leaves aZZyDVGraph and aZZsDVGraph null, as SelfEdgeIsWalkedOnce checks.
struct Edge {
    Edge* aZZsDVGraph = nullptr;
    Edge* aZZrDVGraph = nullptr;
    Node* aZZyDVGraph = nullptr;
    Node* aZZxDVGraph = nullptr;
    int v = 0;
};
ZZgraph<Node, Edge, &Node::aZZeDVGraph, &Edge::aZZsDVGraph, &Edge::aZZrDVGraph, &Edge::aZZyDVGraph,
        &Edge::aZZxDVGraph>
    Graph{"DVGraph"};

struct OrgTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override { ZZstatus = 0; }
    void TearDown() override { ZZstatus = 0; }
    // Builds the expected refusal text, with the object's address printed as its pointer value
    // converted to int.
    std::string Refused(const char* org, const void* e)
    {
        return std::string("cannot add to ") + org + ", object " +
               std::to_string(static_cast<int>(reinterpret_cast<uintptr_t>(e))) + " not disconnected\n";
    }
};

template <class T> std::vector<int> Values(const std::vector<T*>& v)
{
    std::vector<int> out;
    for (T* e : v)
        out.push_back(e->v);
    return out;
}

// Starts at the handle's successor and stops once the handle itself is read, so the handle's value
// comes last. A null handle gives an empty vector.
std::vector<int> WalkRing(Timer* handle)
{
    std::vector<int> out;
    if (!handle)
        return out;
    Timer* e = handle;
    do {
        e = e->aZZfDVTimerList;
        out.push_back(e->v);
    } while (e != handle);
    return out;
}

std::vector<int> WalkText(Text& t)
{
    std::vector<int> out;
    decltype(TextLineCol)::Iterator it(&t);
    while (Line* l = it.Next())
        out.push_back(l->v);
    return out;
}

std::vector<int> WalkShapes(ShapeCol& c)
{
    std::vector<int> out;
    // The double-collection iterator also takes the organisation object, unlike the plain
    // collection iterator, which takes only the parent.
    decltype(ShapeCollectionOrg)::Iterator it(ShapeCollectionOrg, &c);
    while (Shape* s = it.Next())
        out.push_back(s->v);
    return out;
}

// ---- rings and collections -----------------------------------------------------------------------

TEST_F(OrgTest, RingAddsAfterHandleAndDeleteMovesHandle)
{
    Timer t[3];
    for (int i = 0; i < 3; ++i)
        t[i].v = i + 1;
    // Adding to a null handle makes a one-element ring pointing at itself, and that element
    // becomes the handle. Later adds go right after the handle and keep it, so the walk from t[0]
    // gives 3, 2, 1.
    Timer* h = TimerList.Add(nullptr, &t[0]);
    EXPECT_EQ(h, &t[0]);
    EXPECT_EQ(t[0].aZZfDVTimerList, &t[0]);
    h = TimerList.Add(h, &t[1]);
    h = TimerList.Add(h, &t[2]);
    EXPECT_EQ(h, &t[0]);
    EXPECT_EQ(WalkRing(h), (std::vector<int>{3, 2, 1}));
    h = TimerList.Delete(h, &t[0]); // the handle's predecessor takes over
    EXPECT_EQ(h, &t[1]);
    EXPECT_EQ(t[0].aZZfDVTimerList, nullptr);
    EXPECT_EQ(WalkRing(h), (std::vector<int>{3, 2}));
    // Deleting an element that is not linked returns the handle unchanged, and deleting the last
    // element returns null.
    EXPECT_EQ(TimerList.Delete(h, &t[0]), h); // disconnected: nothing
    h = TimerList.Delete(h, &t[2]);
    h = TimerList.Delete(h, &t[1]);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(OrgTest, DeleteOfNonMemberStopsAndReports)
{
    Timer a, b, stray;
    Timer* h = TimerList.Add(TimerList.Add(nullptr, &a), &b);
    Timer other;
    Timer* h2 = TimerList.Add(TimerList.Add(nullptr, &other), &stray);
    // stray belongs to another ring. Delete does not find it from h, reports S45 with the ring's
    // name, sets kZZnotDisconnected and leaves both rings as they were.
    EXPECT_EQ(TimerList.Delete(h, &stray), h);
    EXPECT_EQ(ZZstatus, kZZnotDisconnected);
    EXPECT_EQ(console.Text(), "strange error detected, code=S45/DVTimerList\n");
    EXPECT_EQ(stray.aZZfDVTimerList, &other); // left where it was
    EXPECT_EQ(WalkRing(h).size(), 2u);
    (void)h2;

    ZZstatus = 0;
    console.Clear();
    Text t, u;
    Line x, y;
    TextLineCol.Add(&t, &x);
    TextLineCol.Add(&u, &y);
    // The collection form behaves the same: y is not a child of t, so it stays the only child of
    // u, still linked to itself.
    TextLineCol.Delete(&t, &y);
    EXPECT_EQ(console.Text(), "strange error detected, code=S45/DVTextLineCol\n");
    EXPECT_EQ(u.aZZcDVTextLineCol, &y);
    EXPECT_EQ(y.aZZsDVTextLineCol, &y);
}

TEST_F(OrgTest, CollectionOrderAppendAndDelete)
{
    Line l[3];
    for (int i = 0; i < 3; ++i)
        l[i].v = i + 1;
    Text t;
    for (Line& x : l)
        TextLineCol.Add(&t, &x);
    EXPECT_EQ(WalkText(t), (std::vector<int>{3, 2, 1})); // each add makes the child the first
    for (Line& x : l)
        TextLineCol.Delete(&t, &x);
    EXPECT_EQ(t.aZZcDVTextLineCol, nullptr);

    for (Line& x : l) { // the append pattern
        TextLineCol.Add(&t, &x);
        // SetLast after Add turns the newest first child into the last one, giving insertion order
        // 1, 2, 3.
        TextLineCol.SetLast(&t, &x);
    }
    EXPECT_EQ(WalkText(t), (std::vector<int>{1, 2, 3}));
    TextLineCol.Delete(&t, &l[2]); // the last child: c moves to its predecessor
    EXPECT_EQ(t.aZZcDVTextLineCol, &l[1]);
    EXPECT_EQ(l[2].aZZsDVTextLineCol, nullptr);
    EXPECT_EQ(WalkText(t), (std::vector<int>{1, 2}));

    // Deleting the element just returned does not disturb the walk.
    std::vector<int> seen;
    // Each returned line is deleted at once. The iterator must already hold its successor,
    // otherwise the walk would stop after the first element.
    decltype(TextLineCol)::Iterator it(&t);
    while (Line* x = it.Next()) {
        seen.push_back(x->v);
        TextLineCol.Delete(&t, x);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(t.aZZcDVTextLineCol, nullptr);
}

TEST_F(OrgTest, ConnectedObjectsAreRefusedEverywhere)
{
    Text t;
    Line a;
    TextLineCol.Add(&t, &a);
    Text t2;
    // a already has a parent, so the second Add prints the refusal and changes neither t2 nor a.
    // The same rule is checked below for the ring, double collection, tree and graph.
    TextLineCol.Add(&t2, &a);
    EXPECT_EQ(console.Text(), Refused("DVTextLineCol", &a));
    EXPECT_EQ(t2.aZZcDVTextLineCol, nullptr);
    EXPECT_EQ(a.aZZsDVTextLineCol, &a);
    EXPECT_EQ(ZZstatus, kZZnotDisconnected);

    ZZstatus = 0;
    console.Clear();
    Timer r;
    Timer* h = TimerList.Add(nullptr, &r);
    EXPECT_EQ(TimerList.Add(h, &r), h);
    EXPECT_EQ(console.Text(), Refused("DVTimerList", &r));

    ZZstatus = 0;
    console.Clear();
    ShapeCol c1, c2;
    Shape s;
    ShapeCollectionOrg.Add(&c1, &s);
    ShapeCollectionOrg.Add(&c2, &s);
    EXPECT_EQ(console.Text(), Refused("DVShapeCollectionOrg", &s));
    EXPECT_EQ(c2.aZZcDVShapeCollectionOrg, nullptr);
    EXPECT_EQ(s.aZZpDVShapeCollectionOrg, &c1);

    ZZstatus = 0;
    console.Clear();
    Shape p1, p2, child;
    ShpTree.Add(&p1, &child);
    ShpTree.Add(&p2, &child);
    EXPECT_EQ(console.Text(), Refused("DVShpTree", &child));
    EXPECT_EQ(p2.aZZcDVShpTree, nullptr);
    EXPECT_EQ(child.aZZpDVShpTree, &p1);

    ZZstatus = 0;
    console.Clear();
    Node n, m;
    Edge e;
    Graph.Add({&n, &m}, &e);
    Graph.Add({&m, &n}, &e);
    EXPECT_EQ(console.Text(), Refused("DVGraph", &e));
    // The edge keeps the node in aZZxDVGraph from its first Add, {&n, &m}.
    EXPECT_EQ(e.aZZxDVGraph, &n);
}

// ---- ring sort -----------------------------------------------------------------------------------

int ByValue(Line* a, Line* b) { return (a->v > b->v) - (a->v < b->v); }

// Compared with std::sort for sizes 0 to 1000. Range 3 gives many duplicate values and the large
// range few. The fixed seed 7 makes each run the same, and after sorting the last-child pointer
// must hold the largest value.
TEST_F(OrgTest, RingSortMatchesReferenceSort)
{
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 5, 16, 17, 100, 1000}) {
        for (int range : {3, 1000000}) {
            std::vector<Line> lines(static_cast<size_t>(n));
            Text t;
            std::vector<int> expect;
            for (Line& l : lines) {
                l.v = static_cast<int>(rng() % static_cast<unsigned>(range));
                expect.push_back(l.v);
                TextLineCol.Add(&t, &l);
            }
            TextLineCol.Sort(&ByValue, &t);
            std::sort(expect.begin(), expect.end());
            EXPECT_EQ(WalkText(t), expect) << n << " " << range;
            if (n) {
                EXPECT_EQ(t.aZZcDVTextLineCol->v, expect.back());
            }
        }
    }
}

TEST_F(OrgTest, RingSortRuntimeForm)
{
    Timer t[3];
    t[0].v = 3;
    t[1].v = 1;
    t[2].v = 2;
    // The ring 3 -> 1 -> 2 -> 3 with the handle 2.
    t[0].aZZfDVTimerList = &t[1];
    t[1].aZZfDVTimerList = &t[2];
    t[2].aZZfDVTimerList = &t[0];
    auto cmp = [](void* a, void* b) { return static_cast<Timer*>(a)->v - static_cast<Timer*>(b)->v; };
    // The runtime form takes the address of the handle's forward field, the handle and a
    // comparator on void pointers. It returns the new handle t[0], holding the largest value 3, so
    // the walk from its successor is ascending. Null arguments give null.
    void* h = ZZringSort(reinterpret_cast<void**>(&t[2].aZZfDVTimerList), &t[2], cmp);
    EXPECT_EQ(h, &t[0]);
    EXPECT_EQ(WalkRing(static_cast<Timer*>(h)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ZZringSort(nullptr, nullptr, cmp), nullptr);
}

// ---- double collections and live iterators -------------------------------------------------------

TEST_F(OrgTest, DoubleCollectionWalkAndParentLink)
{
    ShapeCol c;
    Shape s[4];
    for (int i = 0; i < 4; ++i) {
        s[i].v = i + 1;
        ShapeCollectionOrg.Add(&c, &s[i]);
        ShapeCollectionOrg.SetLast(&c, &s[i]);
    }
    EXPECT_EQ(WalkShapes(c), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(s[2].aZZpDVShapeCollectionOrg, &c);
    ShapeCollectionOrg.Delete(&s[3]); // the last: c moves back
    EXPECT_EQ(c.aZZcDVShapeCollectionOrg, &s[2]);
    EXPECT_EQ(s[3].aZZpDVShapeCollectionOrg, nullptr);
    EXPECT_EQ(s[3].aZZfDVShapeCollectionOrg, nullptr);
    ShapeCollectionOrg.Delete(&s[3]); // no parent: nothing
    ShapeCollectionOrg.Insert(&s[0], &s[3]); // in front of the first: the new first
    EXPECT_EQ(s[3].aZZpDVShapeCollectionOrg, &c);
    EXPECT_EQ(WalkShapes(c), (std::vector<int>{4, 1, 2, 3}));
    // Prev follows aZZbDVShapeCollectionOrg: after inserting 4 before 1, the order is 4, 1, 2, 3,
    // and s[1]'s predecessor is s[0].
    EXPECT_EQ(ShapeCollectionOrg.Prev(&s[1]), &s[0]);

    // s[3] is connected again by now, so a second Insert is refused with the "cannot insert"
    // message.
    ShapeCollectionOrg.Insert(&s[0], &s[3]);
    EXPECT_EQ(console.Text(), "cannot insert DVShapeCollectionOrg, object " +
                                  std::to_string(static_cast<int>(reinterpret_cast<uintptr_t>(&s[3]))) +
                                  " not disconnected\n");
    console.Clear();
    Shape lone;
    // A null position gives no parent to join, so the call reports S44 and leaves lone unlinked.
    ShapeCollectionOrg.Insert(nullptr, &lone);
    EXPECT_EQ(console.Text(), "errLevel=8 errCode=S44: error: cannot insert into empty collection DVShapeCollectionOrg\n");
    EXPECT_EQ(lone.aZZfDVShapeCollectionOrg, nullptr);
    // Delete on an element with no parent does nothing, so calling it on all five, including
    // unused ones, is harmless.
    for (Shape& x : s)
        ShapeCollectionOrg.Delete(&x);
    EXPECT_EQ(c.aZZcDVShapeCollectionOrg, nullptr);
}

TEST_F(OrgTest, LiveIteratorsSurviveChangesAroundThem)
{
    ShapeCol c;
    Shape s[5];
    for (int i = 0; i < 4; ++i) {
        s[i].v = i + 1;
        ShapeCollectionOrg.Add(&c, &s[i]);
        ShapeCollectionOrg.SetLast(&c, &s[i]);
    }
    s[4].v = 9;
    std::vector<int> outer, inner;
    {
        // Two iterators on the same parent have both returned 1. Deleting 2, the element each
        // would return next, moves both on to 3, and the inner one ends before the outer walk
        // continues.
        decltype(ShapeCollectionOrg)::Iterator it(ShapeCollectionOrg, &c);
        outer.push_back(it.Next()->v); // 1; next is 2
        {
            decltype(ShapeCollectionOrg)::Iterator it2(ShapeCollectionOrg, &c);
            inner.push_back(it2.Next()->v); // 1; next is 2
            ShapeCollectionOrg.Delete(&s[1]); // both move on to 3
            inner.push_back(it2.Next()->v);
        }
        // An insert just in front of the outer iterator's next element is returned before that
        // element, giving 9 and then 3.
        ShapeCollectionOrg.Insert(&s[2], &s[4]); // in front of 3: returned first
        outer.push_back(it.Next()->v);
        outer.push_back(it.Next()->v);
        ShapeCollectionOrg.Delete(&s[3]); // next was the last child: the walk ends
        EXPECT_EQ(it.Next(), nullptr);
    }
    EXPECT_EQ(inner, (std::vector<int>{1, 3}));
    EXPECT_EQ(outer, (std::vector<int>{1, 9, 3}));
    EXPECT_EQ(WalkShapes(c), (std::vector<int>{1, 9, 3}));

    // Adding in front of the first child while a walk has not started yet.
    decltype(ShapeCollectionOrg)::Iterator fresh(ShapeCollectionOrg, &c);
    ShapeCollectionOrg.Add(&c, &s[1]);
    EXPECT_EQ(fresh.Next(), &s[1]);
    for (Shape& x : s)
        ShapeCollectionOrg.Delete(&x);
}

// ---- trees ---------------------------------------------------------------------------------------

TEST_F(OrgTest, TreeChildrenAndDeletion)
{
    Shape root, a, b, c;
    a.v = 1, b.v = 2, c.v = 3;
    ShpTree.Add(&root, &a);
    // A sole tree child is its own sibling, and its parent pointer names root.
    EXPECT_EQ(a.aZZsDVShpTree, &a); // its own sibling
    EXPECT_EQ(a.aZZpDVShpTree, &root);
    for (Shape* x : {&b, &c}) {
        ShpTree.Add(&root, x);
        ShpTree.SetLast(&root, x);
    }
    std::vector<int> order;
    // Siblings are circular, so the walk stops at Last; calling Next again would wrap to the
    // first.
    for (Shape* x = ShpTree.First(&root);; x = ShpTree.Next(x)) {
        order.push_back(x->v);
        if (x == ShpTree.Last(&root))
            break;
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ShpTree.Add(&b, &c); // c is connected: refused
    EXPECT_EQ(b.aZZcDVShpTree, nullptr);
    ZZstatus = 0;
    console.Clear();
    // Deleting the last child moves root's child pointer back to b and clears c's sibling and
    // parent links.
    ShpTree.Delete(&c);
    EXPECT_EQ(root.aZZcDVShpTree, &b);
    EXPECT_EQ(c.aZZsDVShpTree, nullptr);
    EXPECT_EQ(c.aZZpDVShpTree, nullptr);
    ShpTree.Delete(&a);
    ShpTree.Delete(&b);
    EXPECT_EQ(root.aZZcDVShpTree, nullptr);
    ShpTree.Delete(&b); // no parent: only clears
    EXPECT_EQ(console.Text(), "");
}

// ---- graphs --------------------------------------------------------------------------------------

std::vector<std::pair<int, int>> WalkNode(Node* n)
{
    std::vector<std::pair<int, int>> out;
    decltype(Graph)::Iterator it(Graph, n);
    while (Edge* e = it.Next())
        out.push_back({e->v, it.Other() ? it.Other()->v : -1});
    return out;
}

TEST_F(OrgTest, GraphWalksEdgesAfterTheEntry)
{
    Node n{nullptr, 0}, p{nullptr, 1}, q{nullptr, 2}, r{nullptr, 3};
    Edge e1, e2, e3;
    e1.v = 1, e2.v = 2, e3.v = 3;
    Graph.Add({&n, &p}, &e1);
    Graph.Add({&n, &q}, &e2);
    Graph.Add({&n, &r}, &e3);
    using W = std::vector<std::pair<int, int>>;
    // The edges come back newest first, each paired with its far node. From p, the single edge
    // leads back to n (v 0).
    EXPECT_EQ(WalkNode(&n), (W{{3, 3}, {2, 2}, {1, 1}}));
    EXPECT_EQ(WalkNode(&p), (W{{1, 0}}));

    Graph.Set(&n, &e2);
    // After Set makes e2 the entry edge, the walk starts with the edge after it and ends with e2.
    EXPECT_EQ(WalkNode(&n), (W{{1, 1}, {3, 3}, {2, 2}}));

    decltype(Graph)::Iterator it(Graph, &n);
    // Next from e1 returns the following edge at n, e3, and Found gives its far node r. An edge
    // not attached to n gives null.
    EXPECT_EQ(Graph.Next(it, &e1), &e3);
    EXPECT_EQ(it.Found(), &r);
    Edge loose;
    EXPECT_EQ(Graph.Next(it, &loose), nullptr);

    // q had only e2, so its entry edge is cleared, and e2's own links are cleared too.
    Graph.Delete(&e2); // n's entry edge: the edge after it takes over
    EXPECT_EQ(n.aZZeDVGraph, &e1);
    EXPECT_EQ(q.aZZeDVGraph, nullptr); // q's only edge
    EXPECT_EQ(e2.aZZxDVGraph, nullptr);
    EXPECT_EQ(e2.aZZsDVGraph, nullptr);
    EXPECT_EQ(WalkNode(&n), (W{{3, 3}, {1, 1}}));

    // The walk survives deletion of the edge it just returned.
    std::vector<int> seen;
    // Each edge is deleted right after being returned. The walk still visits 3 and then 1, and
    // both n and p end with no edge.
    decltype(Graph)::Iterator del(Graph, &n);
    while (Edge* e = del.Next()) {
        seen.push_back(e->v);
        Graph.Delete(e);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    EXPECT_EQ(n.aZZeDVGraph, nullptr);
    EXPECT_EQ(p.aZZeDVGraph, nullptr);
}

TEST_F(OrgTest, SelfEdgeIsWalkedOnce)
{
    Node n{nullptr, 5}, m{nullptr, 6};
    Edge self, other;
    self.v = 1, other.v = 2;
    Graph.Add({&n, &n}, &self);
    EXPECT_EQ(self.aZZyDVGraph, nullptr);
    EXPECT_EQ(self.aZZsDVGraph, nullptr);
    Graph.Add({&m, &n}, &other);
    using W = std::vector<std::pair<int, int>>;
    // A self edge is walked once and its far node is n itself (v 5), while the edge from m shows
    // 6.
    EXPECT_EQ(WalkNode(&n), (W{{2, 6}, {1, 5}}));
    Graph.Delete(&other);
    EXPECT_EQ(WalkNode(&n), (W{{1, 5}}));
    Graph.Delete(&self);
    EXPECT_EQ(n.aZZeDVGraph, nullptr);
}

// ---- one-to-one links ----------------------------------------------------------------------------

struct ToolData {
    int refs = 0;
};
struct Tool {
    // A one-way link: only Tool holds the pointer, and a second Set is refused.
    ToolData* aZZfDVSldTlData = nullptr;
};
ZZlink<Tool, ToolData, &Tool::aZZfDVSldTlData> SldTlData{"DVSldTlData"};

struct Canvas;
struct Zoom {
    Canvas* aZZfDVZoomLink = nullptr;
};
struct Canvas {
    Zoom* aZZbDVZoomLink = nullptr;
};
// A two-way link: Zoom points forward, and Canvas points back through aZZbDVZoomLink.
ZZlinkPair<Zoom, Canvas, &Zoom::aZZfDVZoomLink, &Canvas::aZZbDVZoomLink> ZoomLink{"DVZoomLink"};

struct TextLine {
    char* aZZnDVTextLineBuf = nullptr;
};
ZZbufferLink<TextLine, &TextLine::aZZnDVTextLineBuf> TextLineBuf{"DVTextLineBuf"};

TEST_F(OrgTest, OneToOneLinksRefuseASecondLink)
{
    Tool t;
    ToolData d1, d2;
    SldTlData.Set(&t, &d1);
    SldTlData.Set(&t, &d2);
    // The second Set is refused, so Get still returns d1. Remove returns the old target and clears
    // the link.
    EXPECT_EQ(SldTlData.Get(&t), &d1);
    EXPECT_EQ(console.Text(), Refused("DVSldTlData", &t));
    EXPECT_EQ(ZZstatus, kZZnotDisconnected);
    EXPECT_EQ(SldTlData.Remove(&t), &d1);
    EXPECT_EQ(SldTlData.Get(&t), nullptr);

    ZZstatus = 0;
    console.Clear();
    Zoom z, z2;
    Canvas c;
    ZoomLink.Link(&z, &c);
    ZoomLink.Link(&z2, &c);
    // The refusal names the canvas, which is already linked back. Unlink from the zoom side clears
    // both pointers.
    EXPECT_EQ(console.Text(), Refused("DVZoomLink", &c));
    EXPECT_EQ(ZoomLink.GetBack(&c), &z);
    EXPECT_EQ(z2.aZZfDVZoomLink, nullptr);
    ZoomLink.Unlink(&z);
    EXPECT_EQ(ZoomLink.Get(&z), nullptr);
    EXPECT_EQ(c.aZZbDVZoomLink, nullptr);

    ZZstatus = 0;
    console.Clear();
    TextLine l;
    char first[] = "first", second[] = "second";
    TextLineBuf.Set(&l, first);
    TextLineBuf.Set(&l, second);
    EXPECT_EQ(TextLineBuf.Get(&l), first);
    // The buffer link also refuses to overwrite a set name and keeps first. Its expected message
    // has no trailing newline.
    EXPECT_EQ(console.Text(), "error: name not initialized when setting new name=second   or: name=first must be "
                              "deleted, before adding new name=second");
    EXPECT_EQ(TextLineBuf.Remove(&l), first);
}

} // namespace
