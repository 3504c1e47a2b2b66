// Graph nodes and edges: the mix-ins that diagram node and edge shapes put first in the object.
//
// Each node's edges form a ring entered through aZZeDVGraph; an edge is in the ring of its first
// end (aZZxDVGraph, linked through aZZrDVGraph) and of its second end (aZZyDVGraph, through
// aZZsDVGraph). A loop is stored with the node as first end only. A new edge is linked right after
// the node's entry edge, so a walk (which starts after the entry and ends with it) visits the
// newest edge first and the node's first edge last.
//
// Ends are read with a missing one standing in for the other: an edge with one end set, and a
// loop, report that node for both ends.
//
// Image layouts (32-bit): DVNode (class 33, 8 bytes): vtable word, aZZeDVGraph at 4.
// DVEdge (class 32, 20 bytes): vtable word, aZZsDVGraph 4, aZZrDVGraph 8, aZZyDVGraph 12,
// aZZxDVGraph 16. Neither has data members of its own.
#pragma once

#include "framework/geometry.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"

class DVWindow;
class DVShape;
class DVShapeCollection;
class DVLclObj;
class DVEdge;

class DVNode {
public:
    ZZ_PERSISTENT(DVNode, 33)
    static void ZZparts(ZZpartRecorder&, const DVNode*) {}
    static void ZZfields(ZZfieldVisitor&, DVNode&) {}
    explicit DVNode(ZZregTag) { ZZrecordLayout(this); }

    DVEdge* aZZeDVGraph = nullptr;
    static constexpr auto ZZfirstPtr = &DVNode::aZZeDVGraph;

    DVNode();
    // A copy has no edges: the shape code connects copies itself.
    DVNode(const DVNode&);
    DVNode& operator=(const DVNode&) = delete;

    // virtual operations, in table order
    static constexpr bool kZZvirtualType = true;
    virtual void* GetZZType(int* out);
    virtual ~DVNode();
    virtual int IsA(int classCode);
    virtual DVShape* GetShape() { return nullptr; }

    // asking about edges, through the collection's walk (and so through its filter)
    int IsConnectedTo(DVNode* other, DVShapeCollection* collection);
    int HasEdgeWithEnds(DVNode* other, DVShapeCollection* collection);
    int IsShapeSelected();
    void GetCenter(DVWPoint& out, DVWindow* window);
    DVLclObj* GetModelObject();
};

struct DVEdgeEnds {
    DVNode* from;
    DVNode* to;
};

class DVEdge {
public:
    ZZ_PERSISTENT(DVEdge, 32)
    static void ZZparts(ZZpartRecorder&, const DVEdge*) {}
    static void ZZfields(ZZfieldVisitor&, DVEdge&) {}
    explicit DVEdge(ZZregTag) { ZZrecordLayout(this); }

    DVEdge* aZZsDVGraph = nullptr;
    DVEdge* aZZrDVGraph = nullptr;
    DVNode* aZZyDVGraph = nullptr;
    DVNode* aZZxDVGraph = nullptr;
    static constexpr auto ZZfirstPtr = &DVEdge::aZZsDVGraph;

    DVEdge();
    // A copy is unconnected.
    DVEdge(const DVEdge&);
    DVEdge& operator=(const DVEdge&) = delete;

    // virtual operations, in table order
    static constexpr bool kZZvirtualType = true;
    virtual void* GetZZType(int* out);
    virtual ~DVEdge();
    virtual int IsA(int classCode);
    virtual void Connected() {}
    virtual void Disconnected() {}
    virtual int AcceptsArgument(void*) { return 1; }   // asked by nothing; keeps its slot
    virtual int CanConnect(DVNode*, DVNode*, DVShapeCollection*) { return 1; }
    virtual DVShape* GetShape() { return nullptr; }
    virtual void UpdateGeometry(DVWindow*) {}
    virtual void GetEndPoints(DVWindow*, DVWPoint&, DVWPoint&) {}

    // connecting; Connect and Disconnect never call the Connected and Disconnected hooks
    void Connect(DVNode* first, DVNode* second);
    void Connect(const DVEdgeEnds& ends) { Connect(ends.from, ends.to); }
    void Disconnect();
    void SetFrom(DVNode* node);
    void SetTo(DVNode* node);
    int IsConnected() const { return aZZxDVGraph != nullptr || aZZyDVGraph != nullptr; }

    // reading the ends
    DVNode* GetFrom() const { return GetEnds().from; }
    DVNode* GetTo() const { return GetEnds().to; }
    DVEdgeEnds GetEnds() const;
    // The shapes of both ends; null for a missing end or an end without a shape.
    void GetEndShapes(DVShape*& from, DVShape*& to) const;
    DVLclObj* GetModelObject();
    int IsShapeSelected();
    // The shape of either end is selected; a missing end counts as not selected.
    int IsEndSelected() const;
};

// The drawing's graph: one for the whole program.
using DVGraphOrg = ZZgraph<DVNode, DVEdge, &DVNode::aZZeDVGraph, &DVEdge::aZZsDVGraph, &DVEdge::aZZrDVGraph,
                           &DVEdge::aZZyDVGraph, &DVEdge::aZZxDVGraph>;
inline DVGraphOrg DVGraph{"DVGraph"};

// The loose end of an edge being dragged out: a node without a shape that lives for the whole run.
DVNode* DVDragEndNode();
