/*
 * Implements the node and edge mix-ins that place diagram shapes in the program-wide DVGraph.
 * Nodes answer edge questions by running a functor over the shape collection's walk starting at
 * the node, and pass centre, selection and model-object queries on to their shape. Edges change an
 * end only by leaving the graph and joining it again with the new pair, and read their ends from
 * the graph's link fields. Constructors and destructors report each object's lifetime through
 * ZZconstructed and ZZdestructed.
 */
#include "shapes/graph.h"

#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"

// ---- nodes --------------------------------------------------------------------------------

DVNode::DVNode()
{
    ZZconstructed(this);
}

DVNode::DVNode(const DVNode&)
{
    ZZconstructed(this);
}

DVNode::~DVNode()
{
    ZZdestructed(this);
}

void* DVNode::GetZZType(int* out)
{
    *out = kClsNode;
    return this;
}

int DVNode::IsA(int classCode)
{
    return ObjIsKindOf(classCode, kClsNode, this);
}

int DVNode::IsConnectedTo(DVNode* other, DVShapeCollection* collection)
{
    // Without a collection there is nothing to walk, so the answer is 0.
    if (collection == nullptr)
        return 0;
    DVConnectedToFunctor f(other);
    collection->ForEach(f, this);
    // The functor's Flag holds the answer after the walk.
    return f.Flag;
}

int DVNode::HasEdgeWithEnds(DVNode* other, DVShapeCollection* collection)
{
    if (collection == nullptr)
        return 0;
    DVEdgeEndsFunctor f(this, other);
    collection->ForEach(f, this);
    return f.Flag;
}

int DVNode::IsShapeSelected()
{
    DVShape* s = GetShape();
    return s != nullptr && s->Selected;
}

void DVNode::GetCenter(DVWPoint& out, DVWindow* window)
{
    // A node without a shape reports (0, 0) as its centre.
    if (DVShape* s = GetShape())
        s->GetCenter(out, window);
    else
        out = DVWPoint(0, 0);
}

DVLclObj* DVNode::GetModelObject()
{
    DVShape* s = GetShape();
    return s != nullptr ? s->GetModelObject() : nullptr;
}

DVNode* DVDragEndNode()
{
    // A function-local static, built on the first call and the same node for every caller.
    static DVNode node;
    return &node;
}

// ---- edges --------------------------------------------------------------------------------

DVEdge::DVEdge()
{
    ZZconstructed(this);
}

DVEdge::DVEdge(const DVEdge&)
{
    ZZconstructed(this);
}

DVEdge::~DVEdge()
{
    ZZdestructed(this);
}

void* DVEdge::GetZZType(int* out)
{
    *out = kClsEdge;
    return this;
}

int DVEdge::IsA(int classCode)
{
    return ObjIsKindOf(classCode, kClsEdge, this);
}

// A still connected edge is refused by the graph with its message and keeps its old ends.
void DVEdge::Connect(DVNode* first, DVNode* second)
{
    DVGraph.Add(DVGraphOrg::Pair{first, second}, this);
}

void DVEdge::Disconnect()
{
    DVGraph.Delete(this);
}

void DVEdge::SetFrom(DVNode* node)
{
    // Because GetEnds fills a missing end from the other, SetFrom on an edge whose only end is n
    // connects node to n.
    DVEdgeEnds ends = GetEnds();
    ends.from = node;
    // The ends are read before Disconnect, and the whole pair is connected again, so only the
    // chosen end changes.
    Disconnect();
    Connect(ends);
}

void DVEdge::SetTo(DVNode* node)
{
    DVEdgeEnds ends = GetEnds();
    ends.to = node;
    Disconnect();
    Connect(ends);
}

DVEdgeEnds DVEdge::GetEnds() const
{
    // The first end comes from aZZxDVGraph and the second from aZZyDVGraph.
    DVEdgeEnds e{aZZxDVGraph, aZZyDVGraph};
    // Each missing end takes the other's value, so both come back null only for an unconnected
    // edge.
    if (e.from == nullptr)
        e.from = e.to;
    if (e.to == nullptr)
        e.to = e.from;
    return e;
}

void DVEdge::GetEndShapes(DVShape*& from, DVShape*& to) const
{
    DVEdgeEnds e = GetEnds();
    from = e.from != nullptr ? e.from->GetShape() : nullptr;
    to = e.to != nullptr ? e.to->GetShape() : nullptr;
}

DVLclObj* DVEdge::GetModelObject()
{
    DVShape* s = GetShape();
    return s != nullptr ? s->GetModelObject() : nullptr;
}

int DVEdge::IsShapeSelected()
{
    DVShape* s = GetShape();
    return s != nullptr && s->Selected;
}

int DVEdge::IsEndSelected() const
{
    DVShape* from = nullptr;
    DVShape* to = nullptr;
    GetEndShapes(from, to);
    return (from != nullptr && from->Selected) || (to != nullptr && to->Selected);
}
