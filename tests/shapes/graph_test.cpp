// Graph nodes and edges: walks of a node's edges, loops, one-ended edges, reconnecting, and the
// questions asked through a collection.
#include <gtest/gtest.h>

#include <vector>

#include "shape_fixture.h"

namespace {

using Graph = ShapeWindowTest;

// Records (edge, other node) of a node walk.
class EdgeWalk : public DVShapeFunctor {
public:
    void ApplyEdge(DVEdge* e, DVNode* other) override
    {
        edges.push_back(e);
        others.push_back(other);
    }
    std::vector<DVEdge*> edges;
    std::vector<DVNode*> others;
};

TEST_F(Graph, NewestEdgeFirstAndLoopsOnce)
{
    DVShapeCollection c;
    TestNodeShape n(0, 0, 100, 100), m1(1000, 0, 1100, 100), m2(2000, 0, 2100, 100);
    TestEdgeShape e1, e2, e3, loop;
    e1.Connect(&n, &m1);
    e2.Connect(&m2, &n);
    e3.Connect(&n, &m2);
    loop.Connect(&n, &n);

    EdgeWalk w;
    c.ForEach(w, &n);
    EXPECT_EQ(w.edges, (std::vector<DVEdge*>{&loop, &e3, &e2, &e1}));
    EXPECT_EQ(w.others, (std::vector<DVNode*>{&n, &m2, &m2, &m1}));

    EXPECT_EQ(loop.GetFrom(), &n);
    EXPECT_EQ(loop.GetTo(), &n);
    EXPECT_EQ(loop.aZZyDVGraph, nullptr);   // stored with its first end only

    EXPECT_TRUE(n.IsConnectedTo(&m1, &c));
    EXPECT_TRUE(n.IsConnectedTo(&n, &c));
    EXPECT_TRUE(n.HasEdgeWithEnds(&m2, &c));    // e3: n -> m2
    EXPECT_FALSE(m1.HasEdgeWithEnds(&n, &c));   // e1 runs n -> m1, not back
    TestNodeShape lonely;
    EXPECT_FALSE(lonely.IsConnectedTo(&n, &c));

    for (DVEdge* e : {&e1, &e2, &e3, &loop})
        e->Disconnect();
    EXPECT_EQ(n.aZZeDVGraph, nullptr);
    EXPECT_EQ(m2.aZZeDVGraph, nullptr);
}

TEST_F(Graph, ReconnectingAndRefusals)
{
    DVShapeCollection c;
    TestNodeShape n1, n2, n3;
    TestEdgeShape e, f;
    e.Connect(&n1, &n2);
    e.SetTo(&n3);
    EXPECT_EQ(e.GetFrom(), &n1);
    EXPECT_EQ(e.GetTo(), &n3);
    EdgeWalk w2;
    c.ForEach(w2, &n2);
    EXPECT_TRUE(w2.edges.empty());
    e.SetFrom(&n2);
    EXPECT_EQ(e.GetFrom(), &n2);

    // A connected edge is refused and keeps its ends; so is an edge without a first end.
    ZZstatus = 0;
    e.Connect(&n1, &n1);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    EXPECT_EQ(e.GetFrom(), &n2);
    EXPECT_EQ(e.GetTo(), &n3);
    ZZstatus = 0;
    f.Connect(nullptr, &n1);
    EXPECT_FALSE(f.IsConnected());
    ZZstatus = 0;
    e.Disconnect();
    EXPECT_FALSE(e.IsConnected());
}

// An edge read with one end only, and an edge on the drag end node, report what they have and
// count a missing or shapeless end as unselected.
TEST_F(Graph, OneEndedEdgesAndTheDragEndNode)
{
    TestNodeShape n2;
    n2.TestBox::Selected = 1;
    TestEdgeShape e;
    e.aZZyDVGraph = &n2;   // as a file may leave it
    EXPECT_EQ(e.GetFrom(), &n2);
    EXPECT_EQ(e.GetTo(), &n2);
    DVShape* from = nullptr;
    DVShape* to = nullptr;
    e.GetEndShapes(from, to);
    EXPECT_EQ(from, static_cast<DVShape*>(&n2));
    EXPECT_TRUE(e.IsEndSelected());
    e.aZZyDVGraph = nullptr;
    EXPECT_FALSE(e.IsEndSelected());

    TestNodeShape start;
    e.Connect(&start, DVDragEndNode());
    e.GetEndShapes(from, to);
    EXPECT_EQ(to, nullptr);
    EXPECT_FALSE(e.IsEndSelected());
    DVWPoint c(9, 9);
    DVDragEndNode()->GetCenter(c, view);
    EXPECT_EQ(c, DVWPoint(0, 0));
    EXPECT_EQ(DVDragEndNode()->GetModelObject(), nullptr);
    EXPECT_FALSE(DVDragEndNode()->IsShapeSelected());
    e.Disconnect();
    EXPECT_EQ(DVDragEndNode()->aZZeDVGraph, nullptr);
}

}  // namespace
