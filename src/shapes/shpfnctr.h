// Shape functors: the walk objects of every walk over shapes.
//
// A functor is built on the caller's stack with the values it needs, handed to a walk
// (DVShapeCollection::ForEach and its kinds, the tree walks of DVShape) and read afterwards for its
// result. Apply is called once per shape; ApplyEdge once per edge of a node when a collection walk
// is given a node (other = the node at the edge's other end, the node itself for a loop). Filters
// wrap an inner functor and pass on only the shapes that pass their test. A functor owns none of
// the values it captures.
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "shapes/shputil.h"

class DVWindow;
class DVShape;
class DVShapeCollection;
class DVShapeAttribute;
class DVNode;
class DVEdge;
class DVPixmap;

class DVShapeFunctor {
public:
    virtual ~DVShapeFunctor() = default;
    // A functor used in a walk without an Apply of its own reports 20008 (and clears it) and goes
    // on.
    virtual void Apply(DVShape* shape);
    // Apply of the edge's shape (nothing for an edge without one).
    virtual void ApplyEdge(DVEdge* edge, DVNode* other);
};

// ---- filters ------------------------------------------------------------------------------

// Passes on the shapes, and the edges whose shapes, pass Test.
class DVShapeFilterFunctor : public DVShapeFunctor {
public:
    explicit DVShapeFilterFunctor(DVShapeFunctor& inner) : Inner(&inner) {}
    void Apply(DVShape* shape) override;
    void ApplyEdge(DVEdge* edge, DVNode* other) override;
    virtual bool Test(DVShape* shape) = 0;

protected:
    DVShapeFunctor* Inner;
};

#define DV_SHAPE_FILTER(Name)                                          \
    class Name : public DVShapeFilterFunctor {                         \
    public:                                                            \
        explicit Name(DVShapeFunctor& inner) : DVShapeFilterFunctor(inner) {} \
        bool Test(DVShape* shape) override;                            \
    }

DV_SHAPE_FILTER(DVSelectedOnlyFilter);
DV_SHAPE_FILTER(DVUnselectedOnlyFilter);
DV_SHAPE_FILTER(DVMarkedOnlyFilter);
DV_SHAPE_FILTER(DVUnmarkedOnlyFilter);
DV_SHAPE_FILTER(DVHiddenOnlyFilter);
DV_SHAPE_FILTER(DVUnselectableOnlyFilter);
DV_SHAPE_FILTER(DVTopLevelOnlyFilter);
#undef DV_SHAPE_FILTER

// Shapes with an edge part; edges always pass.
class DVEdgesOnlyFilter : public DVShapeFilterFunctor {
public:
    explicit DVEdgesOnlyFilter(DVShapeFunctor& inner) : DVShapeFilterFunctor(inner) {}
    bool Test(DVShape* shape) override;
    void ApplyEdge(DVEdge* edge, DVNode* other) override;
};

// Shapes with an edge part one of whose end nodes has a selected shape; edges likewise.
class DVSelectedEndEdgesFilter : public DVShapeFilterFunctor {
public:
    explicit DVSelectedEndEdgesFilter(DVShapeFunctor& inner) : DVShapeFilterFunctor(inner) {}
    bool Test(DVShape* shape) override;
    void ApplyEdge(DVEdge* edge, DVNode* other) override;
};

class DVInsideRectFilter : public DVShapeFilterFunctor {
public:
    DVInsideRectFilter(DVWindow* window, const DVWRect& r, DVShapeFunctor& inner)
        : DVShapeFilterFunctor(inner), Window(window), Rect(r)
    {
    }
    bool Test(DVShape* shape) override;

private:
    DVWindow* Window;
    DVWRect Rect;
};

// For a shape without a parent: the inner functor on it and all its descendants, pre-order.
class DVTopLevelTreeFilter : public DVShapeFunctor {
public:
    explicit DVTopLevelTreeFilter(DVShapeFunctor& inner) : Inner(&inner) {}
    void Apply(DVShape* shape) override;
    void ApplyEdge(DVEdge* edge, DVNode* other) override;

private:
    DVShapeFunctor* Inner;
};

// ---- functors that act on each shape ------------------------------------------------------

class DVCountShapesFunctor : public DVShapeFunctor {
public:
    DVCountShapesFunctor(int32_t* count, int32_t* selected);
    void Apply(DVShape* shape) override;

private:
    int32_t* Count;
    int32_t* Selected;
};

#define DV_COLLECTION_FUNCTOR(Name)                                            \
    class Name : public DVShapeFunctor {                                       \
    public:                                                                    \
        explicit Name(DVShapeCollection* collection) : Collection(collection) {} \
        void Apply(DVShape* shape) override;                                   \
                                                                               \
    private:                                                                   \
        DVShapeCollection* Collection;                                         \
    }
DV_COLLECTION_FUNCTOR(DVInsertShapeFunctor);
DV_COLLECTION_FUNCTOR(DVRemoveShapeFunctor);
DV_COLLECTION_FUNCTOR(DVDeleteShapeFunctor);
DV_COLLECTION_FUNCTOR(DVSelectMarkedFunctor);
#undef DV_COLLECTION_FUNCTOR

#define DV_PLAIN_FUNCTOR(Name)                   \
    class Name : public DVShapeFunctor {         \
    public:                                      \
        void Apply(DVShape* shape) override;     \
    }
DV_PLAIN_FUNCTOR(DVDestroyShapeFunctor);
DV_PLAIN_FUNCTOR(DVDisconnectEdgeFunctor);
DV_PLAIN_FUNCTOR(DVDetachFromParentFunctor);
DV_PLAIN_FUNCTOR(DVClearModelRefFunctor);
DV_PLAIN_FUNCTOR(DVResolveModelRefFunctor);
DV_PLAIN_FUNCTOR(DVRefreshFromModelFunctor);
DV_PLAIN_FUNCTOR(DVRemovedFunctor);
DV_PLAIN_FUNCTOR(DVReleaseFilterFunctor);
DV_PLAIN_FUNCTOR(DVDumpShapeFunctor);
DV_PLAIN_FUNCTOR(DVMarkFunctor);
DV_PLAIN_FUNCTOR(DVUnmarkFunctor);
DV_PLAIN_FUNCTOR(DVMarkSelectedFunctor);
DV_PLAIN_FUNCTOR(DVMarkIfParentMarkedFunctor);
DV_PLAIN_FUNCTOR(DVMarkIfAncestorMarkedFunctor);
DV_PLAIN_FUNCTOR(DVMarkConnectedFunctor);
#undef DV_PLAIN_FUNCTOR

#define DV_WINDOW_FUNCTOR(Name)                                \
    class Name : public DVShapeFunctor {                       \
    public:                                                    \
        explicit Name(DVWindow* window) : Window(window) {}     \
        void Apply(DVShape* shape) override;                   \
                                                               \
    private:                                                   \
        DVWindow* Window;                                      \
    }
// Makes the picture of each pixmap shape (IsA 40) available in the window; other shapes are
// passed over.
DV_WINDOW_FUNCTOR(DVLoadPixmapFunctor);
DV_WINDOW_FUNCTOR(DVLayoutFunctor);
DV_WINDOW_FUNCTOR(DVShowFunctor);
#undef DV_WINDOW_FUNCTOR

class DVMoveToCollectionFunctor : public DVShapeFunctor {
public:
    DVMoveToCollectionFunctor(DVShapeCollection* from, DVShapeCollection* to) : From(from), To(to) {}
    void Apply(DVShape* shape) override;

private:
    DVShapeCollection* From;
    DVShapeCollection* To;
};

#define DV_DRAW_FUNCTOR(Name)                                                           \
    class Name : public DVShapeFunctor {                                                \
    public:                                                                             \
        Name(DVWindow* window, const DVWRect* clip) : Window(window), Clip(clip) {}     \
        void Apply(DVShape* shape) override;                                            \
                                                                                        \
    private:                                                                            \
        DVWindow* Window;                                                               \
        const DVWRect* Clip;                                                            \
    }
DV_DRAW_FUNCTOR(DVDrawShapeFunctor);
DV_DRAW_FUNCTOR(DVDrawOutlineFunctor);
DV_DRAW_FUNCTOR(DVDrawHandlesFunctor);
#undef DV_DRAW_FUNCTOR

// rect |= each shape's bounds (a zero rectangle neither contributes nor absorbs).
class DVBoundsUnionFunctor : public DVShapeFunctor {
public:
    explicit DVBoundsUnionFunctor(DVWRect* out) : Out(out) {}
    void Apply(DVShape* shape) override;

private:
    DVWRect* Out;
};

class DVViewBoundsUnionFunctor : public DVShapeFunctor {
public:
    DVViewBoundsUnionFunctor(DVWindow* window, DVWRect* out) : Window(window), Out(out) {}
    void Apply(DVShape* shape) override;

private:
    DVWindow* Window;
    DVWRect* Out;
};

class DVInvalidRectUnionFunctor : public DVShapeFunctor {
public:
    DVInvalidRectUnionFunctor(DVWindow* window, DVWRect* out) : Window(window), Out(out) {}
    void Apply(DVShape* shape) override;

private:
    DVWindow* Window;
    DVWRect* Out;
};

class DVMoveByFunctor : public DVShapeFunctor {
public:
    explicit DVMoveByFunctor(const DVWPoint& delta) : Delta(delta) {}
    void Apply(DVShape* shape) override;

private:
    DVWPoint Delta;
};

// The Move command's walk (through DVTopLevelOnlyFilter): marked shapes move, except edges, which
// follow their nodes; the move passes on to the children of every shape it does not stop at.
class DVMoveMarkedFunctor : public DVShapeFunctor {
public:
    explicit DVMoveMarkedFunctor(const DVWPoint& delta) : Delta(delta) {}
    void Apply(DVShape* shape) override;

private:
    DVWPoint Delta;
};

class DVDroppedFunctor : public DVShapeFunctor {
public:
    DVDroppedFunctor(DVWindow* window, DVShapeCollection* collection) : Window(window), Collection(collection) {}
    void Apply(DVShape* shape) override;

private:
    DVWindow* Window;
    DVShapeCollection* Collection;
};

// Scales every shape's view bounds from one rectangle into another (a compound resizing its
// members).
class DVFitRectFunctor : public DVShapeFunctor {
public:
    DVFitRectFunctor(DVWindow* window, const DVWRect& from, const DVWRect& to);
    void Apply(DVShape* shape) override;
    float GetScaleH() const { return Sh; }
    float GetScaleV() const { return Sv; }

private:
    DVWindow* Window;
    DVWRect From;
    DVWRect To;
    float Sh;
    float Sv;
};

// Maps each shape's corners from the old corner pair into the new one (children following a
// resized parent).
class DVMapRectFunctor : public DVShapeFunctor {
public:
    DVMapRectFunctor(const DVWPoint& o1, const DVWPoint& o2, const DVWPoint& n1, const DVWPoint& n2);
    void Apply(DVShape* shape) override;

private:
    DVWPoint O1;
    DVWPoint N1;
    float Sh;
    float Sv;
};

// Moves each shape with its centre as segment a1-b1 is carried onto a2-b2 (a line's children).
class DVMatrixTransformFunctor : public DVShapeFunctor {
public:
    DVMatrixTransformFunctor(const DVWPoint& a1, const DVWPoint& b1, const DVWPoint& a2, const DVWPoint& b2);
    void Apply(DVShape* shape) override;
    const AffineMatrix& GetMatrix() const { return Matrix; }

private:
    AffineMatrix Matrix;
};

#define DV_SELECT_FUNCTOR(Name)                                                               \
    class Name : public DVShapeFunctor {                                                      \
    public:                                                                                   \
        Name(DVShapeCollection* collection, DVWindow* window) : Collection(collection), Window(window) {} \
        void Apply(DVShape* shape) override;                                                  \
                                                                                              \
    private:                                                                                  \
        DVShapeCollection* Collection;                                                        \
        DVWindow* Window;                                                                     \
    }
DV_SELECT_FUNCTOR(DVSelectFunctor);
DV_SELECT_FUNCTOR(DVDeselectFunctor);
DV_SELECT_FUNCTOR(DVToggleSelectFunctor);
DV_SELECT_FUNCTOR(DVHideFunctor);
#undef DV_SELECT_FUNCTOR

// Clears every mark; the flag becomes 1 when any shape was marked (it is never cleared here).
class DVTakeMarkFunctor : public DVShapeFunctor {
public:
    explicit DVTakeMarkFunctor(uint8_t* flag) : Flag(flag) {}
    void Apply(DVShape* shape) override;

private:
    uint8_t* Flag;
};

// Copy: a marked top-level shape marks its subtree; an unmarked one unmarks it, raising the flag
// when a descendant was marked.
class DVMarkTreeFunctor : public DVShapeFunctor {
public:
    explicit DVMarkTreeFunctor(uint8_t* flag) : Flag(flag) {}
    void Apply(DVShape* shape) override;

private:
    uint8_t* Flag;
};

// Copy: an edge shape stays marked only when both end shapes are marked; the flag is raised when
// a mark had to go. A missing end counts as unmarked.
class DVMarkCopyableEdgesFunctor : public DVShapeFunctor {
public:
    explicit DVMarkCopyableEdgesFunctor(uint8_t* flag) : Flag(flag) {}
    void Apply(DVShape* shape) override;

private:
    uint8_t* Flag;
};

class DVSetFilterOnMarkedFunctor : public DVShapeFunctor {
public:
    explicit DVSetFilterOnMarkedFunctor(DVShapeAttribute* change) : Change(change) {}
    void Apply(DVShape* shape) override;

private:
    DVShapeAttribute* Change;
};

class DVApplyAttributeFunctor : public DVShapeFunctor {
public:
    explicit DVApplyAttributeFunctor(DVShapeAttribute* change) : Change(change) {}
    void Apply(DVShape* shape) override;

private:
    DVShapeAttribute* Change;
};

class DVRerouteEdgesFunctor : public DVShapeFunctor {
public:
    explicit DVRerouteEdgesFunctor(DVWindow* window) : Window(window) {}
    void Apply(DVShape* shape) override;
    void ApplyEdge(DVEdge* edge, DVNode* other) override;

private:
    DVWindow* Window;
};

// Shows the shape's model object in every diagram that shows it, selecting its shapes there; an
// imported copy shows the exported object it stands for.
class DVModelSyncFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override;
};

// ---- functors that find or compute something ---------------------------------------------

// The last hit of the walk: the frontmost shape under the point.
class DVFindShapeFunctor : public DVShapeFunctor {
public:
    DVFindShapeFunctor(DVWindow* window, const DVWPoint& point) : Window(window), Point(point) {}
    void Apply(DVShape* shape) override;
    DVShape* Result = nullptr;

protected:
    DVWindow* Window;
    DVWPoint Point;
};

// As DVFindShapeFunctor, skipping the excluded shape and its whole subtree.
class DVFindDropTargetFunctor : public DVFindShapeFunctor {
public:
    DVFindDropTargetFunctor(DVWindow* window, const DVWPoint& point, DVShape* excluded)
        : DVFindShapeFunctor(window, point), Excluded(excluded)
    {
    }
    void Apply(DVShape* shape) override;

private:
    DVShape* Excluded;
};

class DVFindShapeDeepFunctor : public DVFindShapeFunctor {
public:
    using DVFindShapeFunctor::DVFindShapeFunctor;
    void Apply(DVShape* shape) override;
};

class DVFindHandleFunctor : public DVShapeFunctor {
public:
    DVFindHandleFunctor(DVWindow* window, const DVWPoint& point, int* handle)
        : Window(window), Point(point), Handle(handle)
    {
    }
    void Apply(DVShape* shape) override;
    DVShape* Result = nullptr;

private:
    DVWindow* Window;
    DVWPoint Point;
    int* Handle;
};

class DVFindByShpIdFunctor : public DVShapeFunctor {
public:
    explicit DVFindByShpIdFunctor(int32_t id) : Id(id) {}
    void Apply(DVShape* shape) override;
    DVShape* Result = nullptr;

private:
    int32_t Id;
};

class DVNthShapeFunctor : public DVShapeFunctor {
public:
    explicit DVNthShapeFunctor(int32_t n) : N(n) {}
    void Apply(DVShape* shape) override;
    DVShape* Result = nullptr;

private:
    int32_t N;
    int32_t Seen = 0;
};

class DVFirstSelectedFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override;
    DVShape* Result = nullptr;
};

class DVMaxDepthFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override;
    int Result = 0;
};

// Node walks only: the flag is set when an edge has the node at its other end.
class DVConnectedToFunctor : public DVShapeFunctor {
public:
    explicit DVConnectedToFunctor(DVNode* node) : Node(node) {}
    void ApplyEdge(DVEdge* edge, DVNode* other) override;
    uint8_t Flag = 0;

private:
    DVNode* Node;
};

// Node walks only: the flag is set when an edge's ends are exactly (first, second).
class DVEdgeEndsFunctor : public DVShapeFunctor {
public:
    DVEdgeEndsFunctor(DVNode* first, DVNode* second) : First(first), Second(second) {}
    void ApplyEdge(DVEdge* edge, DVNode* other) override;
    uint8_t Flag = 0;

private:
    DVNode* First;
    DVNode* Second;
};

// Node walks only: a ghost line from the other node's centre to the point for each edge (the move
// tracker's feedback), appended to the ghost collection.
class DVEdgeGhostFunctor : public DVShapeFunctor {
public:
    DVEdgeGhostFunctor(DVWindow* window, DVShapeCollection* ghosts, const DVWPoint& point)
        : Window(window), Ghosts(ghosts), Point(point)
    {
    }
    void ApplyEdge(DVEdge* edge, DVNode* other) override;

private:
    DVWindow* Window;
    DVShapeCollection* Ghosts;
    DVWPoint Point;
};
