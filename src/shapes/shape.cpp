/*
 * Gives every shape its default behaviour: gesture factories, drawing, bounds and handles, hit
 * tests, and walks over the child tree. Most defaults come down to the virtual GetBounds,
 * SetBounds, GetViewBounds and GetDrawTools, so a subclass that overrides those gets sensible
 * drawing, moving, handles and repaint areas. A parent's aZZcDVShpTree holds its last child, and
 * the last child's aZZsDVShpTree leads to the first, so the siblings form a ring. ForEachChild,
 * GetFirstChild and GetNextChild all walk that ring. Tree-wide moves, invalidation and drops build
 * a functor and hand it to the Apply family, which visits children before or after their parent.
 */
#include "shapes/shape.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/console.h"
#include "framework/command.h"
#include "framework/document.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "shapes/absrect.h"
#include "shapes/cmpshp.h"
#include "shapes/fstpgon.h"
#include "shapes/graph.h"
#include "shapes/line.h"
#include "shapes/pixshp.h"
#include "shapes/polypnt.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/shpfltr.h"
#include "shapes/shpfnctr.h"
#include "shapes/shputil.h"
#include "shapes/txtshp.h"

namespace {

// Calls fn on each child of parent in child order. The next child is read before fn runs, so fn
// may unlink or delete the child it is given.
template <class Fn> void ForEachChild(const DVShape* parent, Fn fn)
{
    // The ring has no head of its own: the parent's child pointer is the last child, so the walk
    // starts at its sibling, the first child.
    DVShape* last = parent->aZZcDVShpTree;
    if (last == nullptr)
        return;
    DVShape* c = last->aZZsDVShpTree;
    while (c != nullptr) {
        // Both the end test and the next link are read before fn runs, so neither depends on a
        // child that fn may have unlinked or freed; the walk ends after the child that was last
        // when it started.
        const bool isLast = c == last;
        DVShape* next = c->aZZsDVShpTree;
        fn(c);
        if (isLast)
            break;
        c = next;
    }
}

// An array of n handle or vertex points, freed with the holder.
std::unique_ptr<DVWPoint[]> PointArray(int n)
{
    // On failed allocation the holder is empty rather than throwing; every caller checks this and
    // gives up. Callers also reject n <= 0 before asking.
    return std::unique_ptr<DVWPoint[]>(new (std::nothrow) DVWPoint[n]);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

DVShape::DVShape()
{
    ZZconstructed(this);
}

// Filter and the six link pointers keep their null defaults, so the copy belongs to no collection
// or parent until it is inserted.
DVShape::DVShape(const DVShape& other)
    : ShapeAttr(other.ShapeAttr), Selected(other.Selected), Marked(other.Marked), Tag(other.Tag)
{
    ZZconstructed(this);
    ForEachChild(&other, [this](DVShape* child) {
        // A child whose Clone answers null, as the DVShape default does, is left out of the copy
        // rather than failing it.
        if (DVShape* copy = child->Clone())
            AddChild(copy);
    });
}

DVShape::~DVShape()
{
    ZZdestructed(this);
}

// Writes this class's persistence code (54) and answers the object itself.
void* DVShape::GetZZType(int* out)
{
    *out = kClsShape;
    return this;
}

DVShape* DVShape::Clone()
{
    ConsolePrintf("Clone() not implemented\n");
    return nullptr;
}

// Clone brings the whole subtree along, so the destroy functor then runs over the copy's
// descendants, deepest first, each child before its parent; the copy itself is never passed to it.
DVShape* DVShape::CloneShallow()
{
    DVShape* copy = Clone();
    if (copy == nullptr)
        return nullptr;
    DVDestroyShapeFunctor destroy;
    copy->ApplyDescendantsPost(destroy);
    return copy;
}

int DVShape::IsA(int classCode)
{
    return ObjIsKindOf(classCode, kClsShape, this);
}

// ---- gestures -----------------------------------------------------------------------------
//
// The commands and trackers that gestures start come with the shape-editing commands; until a
// class provides them its factories answer null, after doing everything else they do.

DVCommand* DVShape::NewCreateCommand(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point)
{
    // CanCreate answers 1 unless a subclass vetoes the create at this point.
    if (!CanCreate(window, collection, point))
        return nullptr;
    return new DVCreateShapeCommand(this, collection);
}

DVCommand* DVShape::NewShapeCommand(DVWindow* window, DVShapeCollection* collection)
{
    if (!IsCreateSizeValid(window, collection))
        return nullptr;
    return new DVShapeCommand(this, collection);
}

// A null window can never give a valid size.
int DVShape::IsCreateSizeValid(DVWindow* window, DVShapeCollection*)
{
    if (window == nullptr)
        return 0;
    DVWRect b;
    GetBounds(b);
    RCT d = window->GetTransform().WorldToDev(b);
    int w = std::abs(d.right - d.left), h = std::abs(d.bottom - d.top);
    // Sizes are measured in device pixels. For example, 2 by 2 pixels is rejected as a stray
    // click, 0 by 40 is rejected as flat, and 2 by 10 is accepted because one side reaches 3.
    return !(w == 0 || h == 0 || (w < 3 && h < 3));
}

DVCommand* DVShape::NewMoveTracker(DVWindow*, DVShapeCollection* collection, const DVWPoint&, int wasSelected)
{
    return new DVMoveTracker(this, wasSelected, collection);
}

DVCommand* DVShape::NewEdgeEndTracker(DVWindow* window, DVShapeCollection* collection, DVWPoint& point)
{
    // Only shapes that answer an edge can have an end dragged; every other shape gets null.
    DVEdge* edge = AsEdge();
    if (edge == nullptr)
        return nullptr;
    DVWPoint from, to;
    edge->GetEndPoints(window, from, to);
    // The end nearer to the press is dragged; the other stays with its node.
    const bool dragFirst = point.Distance(from) < point.Distance(to);
    DVNode* fixed = dragFirst ? edge->GetTo() : edge->GetFrom();
    // point is an out value: it becomes the fixed node's centre, which the caller uses as the
    // anchor of the drag. It is left unchanged when that end has no node.
    if (fixed != nullptr)
        fixed->GetCenter(point, window);
    return new DVEdgeEndTracker(edge, dragFirst ? 1 : 2, collection);
}

DVCommand* DVShape::NewResizeCommand(DVWindow*, DVShapeCollection* collection, DVWPoint& point, int handle)
{
    // point is overwritten with the corner opposite the handle, which stays put while the shape is
    // resized.
    GetAnchor(point, handle);
    return new DVResizeShapeCommand(this, collection, handle);
}

// ---- drawing ------------------------------------------------------------------------------

void DVShape::Draw(DVWindow* window, const DVWRect* clip)
{
    // Hidden shapes and a missing window draw nothing. A clip that misses the repaint area skips
    // the shape before any tools are touched.
    if (IsHidden() || window == nullptr)
        return;
    if (clip != nullptr && !IntersectsRect(window, *clip))
        return;
    // The tools are not restored: the next shape starts from these, overridden by its own.
    DVDrawTools tools;
    // The window's current tools come first, so anything the shape's GetDrawTools leaves alone is
    // inherited from whatever was drawn before.
    window->GetDrawTools(&tools);
    GetDrawTools(tools);
    window->SetDrawTools(tools);
    DrawShape(window, clip);
}

void DVShape::GetOutlineTools(DVDrawTools& tools)
{
    GetDrawTools(tools);
    tools.pen.color = kColorBlack;
    if (tools.pen.width <= 0)
        tools.pen.width = 1;
    tools.pen.pat = PAT_SOLID;
    tools.pen.style = P_SOLID;
    tools.brush.pat = PAT_HOLLOW;
    tools.fore_color = kColorBlack;
    tools.back_color = kColorWhite;
}

// Unlike Draw, this draws hidden shapes too and does no clip culling.
void DVShape::DrawOutline(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    GetOutlineTools(tools);
    window->SetDrawTools(tools);
    DrawShape(window, clip);
}

void SetHandleTools(DVWindow* window)
{
    CPEN pen{1, PAT_HOLLOW, P_SOLID, kColorBlack};
    CBRUSH brush{PAT_SOLID, kColorBlack};
    xvt_dwin_set_cpen(window->GetWindow(), &pen);
    xvt_dwin_set_cbrush(window->GetWindow(), &brush);
}

RCT HandleRect(DVWindow* window, const DVWPoint& p)
{
    const DVViewportXform& x = window->GetTransform();
    // Both coordinates are converted separately on their own axis. For example, a point at device
    // (100, 50) gives the square from (97, 47) to (103, 53), with each side passed through
    // ClampShort.
    int h = x.WorldToDevH(p.h), v = x.WorldToDevV(p.v);
    RCT r;
    r.left = ClampShort(h - kHandleHalfPx);
    r.top = ClampShort(v - kHandleHalfPx);
    r.right = ClampShort(h + kHandleHalfPx);
    r.bottom = ClampShort(v + kHandleHalfPx);
    return r;
}

void DrawDashablePolygon(DVWindow* window, const DVWPoint* points, int count)
{
    DVDrawTools t;
    window->GetDrawTools(&t);
    // The pen is switched to hollow before the polygon is drawn, so the window fills the figure
    // without outlining it.
    const bool dashed = t.pen.style == 2;
    if (dashed) {
        t.pen.pat = PAT_HOLLOW;
        window->SetPen(t.pen);
    }
    if (points == nullptr)
        return;
    window->DrawPolygon(points, count);
    // The solid dashes need at least two points, so a single point gets no dashes.
    if (dashed && count > 1) {
        t.pen.pat = PAT_SOLID;
        t.pen.style = P_SOLID;
        window->SetPen(t.pen);
        DrawAlternatePieces(window, points, count);
    }
}

void DrawAlternatePieces(DVWindow* window, const DVWPoint* points, int count)
{
    // Points are taken in pairs and an odd last point is dropped. For example, 5 points draw 0-1
    // and 2-3.
    for (int i = 0; i + 1 < count; i += 2) {
        window->MoveTo(points[i]);
        window->LineTo(points[i + 1]);
    }
}

// The draw mode is the caller's: the collection draws handles in XOR mode, so drawing them twice
// erases them.
void DVShape::DrawHandles(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr || window->GetWindow() == nullptr)
        return;
    if (clip != nullptr) {
        DVWRect inv;
        GetInvalidRect(inv, window);
        // The shape's repaint area is culled against the clip, just as Draw does with
        // IntersectsRect.
        if ((inv & *clip).IsZero())
            return;
    }
    if (IsHidden())
        return;
    // Vertex handles of a shape under edit are drawn in addition to the corner squares, not
    // instead of them.
    if (IsInEdit())
        DrawPointHandles(window, clip);
    int n = GetHandleCount();
    if (n <= 0)
        return;
    auto points = PointArray(n);
    if (!points)
        return;
    // GetHandles answers how many it actually wrote, which may be fewer than GetHandleCount; only
    // that many squares are drawn.
    n = GetHandles(window, points.get());
    SetHandleTools(window);
    for (int i = 0; i < n; ++i) {
        RCT r = HandleRect(window, points[i]);
        xvt_dwin_draw_rect(window->GetWindow(), &r);
    }
}

void DVShape::Dump()
{
    ConsolePrintf("Shape(0x%08lX): ShapeAttr=%X Selected=%d Marked=%d Filter=0x%08lX\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), ShapeAttr, Selected, Marked,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Filter)));
}

// ---- bounds -------------------------------------------------------------------------------

void DVShape::GetLocation(DVWPoint& out)
{
    DVWRect b;
    GetBounds(b);
    out = b.TopLeft();
}

void DVShape::GetBounds(DVWRect& out)
{
    // With no geometry of its own the shape has an empty bounding rectangle.
    out = DVWRect();
}

void DVShape::SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight)
{
    SetBounds(DVWRect(topLeft, bottomRight));
}

void DVShape::TransformBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    SetBounds(p1, p2);
}

void DVShape::TransformChildren(const DVWPoint& o1, const DVWPoint& o2, const DVWPoint& n1, const DVWPoint& n2)
{
    // Every descendant, not just the direct children, is mapped from the old corner rectangle onto
    // the new one.
    DVMapRectFunctor map(o1, o2, n1, n2);
    ApplyDescendants(map);
}

void DVShape::GetCorners(DVWPoint& topLeft, DVWPoint& bottomRight)
{
    DVWRect b;
    GetBounds(b);
    topLeft = b.TopLeft();
    bottomRight = b.BottomRight();
}

void DVShape::ConstrainPoint(const DVWPoint& anchor, DVWPoint& point)
{
    point.ConstrainSquareMax(anchor);
}

void DVShape::SetViewBounds(DVWindow*, const DVWRect& r)
{
    SetBounds(r);
}

void DVShape::GetViewBounds(DVWRect& out, DVWindow*)
{
    GetBounds(out);
}

void DVShape::GetInvalidRect(DVWRect& out, DVWindow* window)
{
    GetViewBounds(out, window);
    if (window == nullptr)
        return;
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    // A shape whose GetDrawTools leaves the pen alone still counts a pen 1 wide.
    tools.pen.width = 1;
    GetDrawTools(tools);
    // The pen width is scaled by horizontal magnification and rounded half away from zero. For
    // example, width 3 at 1.5 gives 4.5, which rounds to 5; with the 6-pixel margin the outset is
    // 11 pixels on each side.
    int32_t d = RoundHalfAway(static_cast<float>(tools.pen.width) * window->GetHorzMag());
    window->OutsetByPixels(out, ClampShort(d), ClampShort(d));
    window->OutsetByPixels(out, kRepaintMarginPx, kRepaintMarginPx);
}

void DVShape::GetCenter(DVWPoint& out, DVWindow* window)
{
    DVWRect r;
    GetViewBounds(r, window);
    out = r.Center();
}

void DVShape::MoveBy(const DVWPoint& delta)
{
    DVWRect b;
    GetBounds(b);
    SetBounds(b + delta);
}

void DVShape::DropOff(DVWindow*, DVShapeCollection*)
{
    // Dropping a shape off its target only unlinks it from its parent; the shape stays alive.
    RemoveFromParent();
}

// ---- handles ------------------------------------------------------------------------------

int DVShape::GetHandles(DVWindow* window, DVWPoint* out)
{
    // out must have room for GetHandleCount points, 4 by default.
    if (out == nullptr)
        return 0;
    DVWRect r;
    GetViewBounds(r, window);
    out[0] = r.TopLeft();
    out[1] = r.TopRight();
    out[2] = r.BottomLeft();
    out[3] = r.BottomRight();
    return 4;
}

void DVShape::GetAnchor(DVWPoint& out, int handle)
{
    DVWRect b;
    GetBounds(b);
    switch (handle) {
    // Each anchor is the corner diagonally opposite handle i in GetHandles' order: handle 0 is the
    // top-left, so its anchor is the bottom-right. An unknown handle gives the origin.
    case 0: out = b.BottomRight(); break;
    case 1: out = b.BottomLeft(); break;
    case 2: out = b.TopRight(); break;
    case 3: out = b.TopLeft(); break;
    default: out = DVWPoint(0, 0); break;
    }
}

namespace {

// The lowest index of the n points that lies within the handle tolerance of point, or -1.
int FindNear(DVWindow* window, const DVWPoint& point, const DVWPoint* pts, int n)
{
    // With a window the tolerance is 3 device pixels each way around point. Without one, only the
    // point itself matches.
    DVWRect tol;
    if (window != nullptr)
        window->RectAroundPoint(&tol, point, kHandleHalfPx, kHandleHalfPx);
    else
        tol = DVWRect(point, point);
    // On a small shape the handles overlap, and the lowest index wins.
    for (int i = 0; i < n; ++i)
        if (tol.Contains(pts[i]))
            return i;
    return -1;
}

}  // namespace

int DVShape::FindHandle(DVWindow* window, const DVWPoint& point)
{
    // Only a selected, visible shape offers handles to grab.
    if (!Selected || IsHidden())
        return -1;
    int n = GetHandleCount();
    if (n <= 0)
        return -1;
    auto pts = PointArray(n);
    if (!pts)
        return -1;
    n = GetHandles(window, pts.get());
    return FindNear(window, point, pts.get(), n);
}

int DVShape::FindPoint(DVWindow* window, const DVWPoint& point)
{
    if (IsHidden())
        return -1;
    int n = GetPointCount();
    if (n <= 0)
        return -1;
    auto pts = PointArray(n);
    if (!pts)
        return -1;
    n = GetPoints(window, pts.get());
    return FindNear(window, point, pts.get(), n);
}

// ---- tools, tests, filter -----------------------------------------------------------------

DVDrawTools& DVShape::GetTools(DVDrawTools& tools)
{
    // A label child that cannot be selected on its own lends its tools first. The shape's own
    // GetDrawTools then overrides whatever it sets, and the label's GetTools may in turn consult
    // its own label.
    DVShape* label = FindChild(kShapeTagLabel);
    if (label != nullptr && !label->IsSelectable())
        label->GetTools(tools);
    GetDrawTools(tools);
    return tools;
}

int DVShape::IsInsideRect(DVWindow* window, const DVWRect& r)
{
    DVWRect v;
    GetViewBounds(v, window);
    // The shape is inside only when its whole view rectangle lies within r, not just part of it.
    return r.Contains(v);
}

int DVShape::IntersectsRect(DVWindow* window, const DVWRect& r)
{
    DVWRect inv;
    GetInvalidRect(inv, window);
    return inv.Intersects(r);
}

DVShape* DVShape::HitTest(DVWindow* window, const DVWPoint& point)
{
    if (IsHidden())
        return nullptr;
    DVWRect r;
    GetViewBounds(r, window);
    // The 3-pixel tolerance is converted to world lengths separately per axis, so it stays 3
    // pixels at any zoom.
    if (window != nullptr)
        r.Outset(window->GetTransform().DevToWorldLenH(kHitTolerancePx),
                 window->GetTransform().DevToWorldLenV(kHitTolerancePx));
    return r.Contains(point) ? this : nullptr;
}

void DVShape::ReleaseFilter()
{
    if (Filter == nullptr)
        return;
    // The filter is applied to this shape once and then dropped, so a second call does nothing.
    Filter->Apply(this);
    Filter = nullptr;
}

void DVShape::Inserted()
{
    if (DVShape* parent = GetParent())
        parent->ChildInserted(this);
}

void DVShape::Removed()
{
    if (DVShape* parent = GetParent())
        parent->ChildRemoved(this);
}

// ---- the whole tree -----------------------------------------------------------------------

void DVShape::ResizeTo(const DVWPoint& p1, const DVWPoint& p2)
{
    // The corners are read both before and after SetBounds, so children map from the old rectangle
    // to the one the shape actually accepted. Reading them after SetBounds only would leave the
    // old and new rectangles the same.
    DVWPoint o1, o2, n1, n2;
    GetCorners(o1, o2);
    SetBounds(p1, p2);
    GetCorners(n1, n2);
    TransformChildren(o1, o2, n1, n2);
}

void DVShape::GetChildrenInvalidRect(DVWRect& out, DVWindow* window)
{
    // The union starts empty. The children form takes descendants only, while the tree form below
    // also includes this shape.
    out = DVWRect();
    DVInvalidRectUnionFunctor f(window, &out);
    ApplyDescendants(f);
}

void DVShape::GetTreeInvalidRect(DVWRect& out, DVWindow* window)
{
    out = DVWRect();
    DVInvalidRectUnionFunctor f(window, &out);
    ApplyTree(f);
}

void DVShape::Invalidate(DVWindow* window)
{
    if (window == nullptr)
        return;
    DVWRect r;
    GetInvalidRect(r, window);
    window->Invalidate(&r);
}

void DVShape::InvalidateChildren(DVWindow* window)
{
    if (window == nullptr)
        return;
    DVWRect r;
    GetChildrenInvalidRect(r, window);
    window->Invalidate(&r);
}

void DVShape::InvalidateTree(DVWindow* window)
{
    if (window == nullptr)
        return;
    DVWRect r;
    GetTreeInvalidRect(r, window);
    window->Invalidate(&r);
}

void DVShape::MoveChildrenBy(const DVWPoint& delta)
{
    // A shape with no children skips building the functor.
    if (aZZcDVShpTree == nullptr)
        return;
    DVMoveByFunctor f(delta);
    ApplyDescendants(f);
}

void DVShape::MoveTreeBy(const DVWPoint& delta)
{
    DVMoveByFunctor f(delta);
    ApplyTree(f);
}

void DVShape::MoveTo(const DVWPoint& point)
{
    DVWPoint loc;
    GetLocation(loc);
    // The target is the top-left corner. For example, moving from (100, 200) to (150, 180) moves
    // by (50, -20).
    MoveBy(point - loc);
}

void DVShape::MoveChildrenTo(const DVWPoint& point)
{
    DVWPoint loc;
    GetLocation(loc);
    MoveChildrenBy(point - loc);
}

void DVShape::MoveTreeTo(const DVWPoint& point)
{
    DVWPoint loc;
    GetLocation(loc);
    MoveTreeBy(point - loc);
}

void DVShape::DroppedChildren(DVWindow* window, DVShapeCollection* collection)
{
    DVDroppedFunctor f(window, collection);
    ApplyDescendants(f);
}

void DVShape::DroppedTree(DVWindow* window, DVShapeCollection* collection)
{
    DVDroppedFunctor f(window, collection);
    ApplyTree(f);
}

DVShape* DVShape::GetFirstChild() const
{
    return aZZcDVShpTree != nullptr ? aZZcDVShpTree->aZZsDVShpTree : nullptr;
}

DVShape* DVShape::GetNextChild(const DVShape* child) const
{
    // The last child ends the walk, because its sibling link leads back round the ring to the
    // first child.
    if (child == nullptr || child == aZZcDVShpTree)
        return nullptr;
    return child->aZZsDVShpTree;
}

DVDocument* DVShape::GetDocument() const
{
    // The document is reached only through the owning collection, so a shape not in a collection
    // has none.
    return aZZpDVShapeCollectionOrg != nullptr ? aZZpDVShapeCollectionOrg->GetDocument() : nullptr;
}

DVShape* DVShape::FindChild(int32_t tag) const
{
    // Children are checked in child order, and the first one with a matching tag is returned.
    for (DVShape* c = GetFirstChild(); c != nullptr; c = GetNextChild(c))
        if (c->Tag == tag)
            return c;
    return nullptr;
}

void DVShape::AddChild(DVShape* child)
{
    // After Add, SetLast makes the new child the last one, so children are kept in insertion
    // order. The copy constructor relies on this to keep clones in order.
    DVShpTree.Add(this, child);
    if (child != nullptr && child->aZZpDVShpTree == this)
        DVShpTree.SetLast(this, child);
}

void DVShape::RemoveFromParent()
{
    DVShpTree.Delete(this);
}

void DVShape::ApplyTree(DVShapeFunctor& functor)
{
    // Pre-order: the shape is visited before its subtree. The Post forms below visit every child's
    // subtree before the child itself.
    functor.Apply(this);
    ApplyDescendants(functor);
}

void DVShape::ApplyTreePost(DVShapeFunctor& functor)
{
    ApplyDescendantsPost(functor);
    functor.Apply(this);
}

void DVShape::ApplyDescendants(DVShapeFunctor& functor)
{
    ForEachChild(this, [&](DVShape* c) {
        functor.Apply(c);
        c->ApplyDescendants(functor);
    });
}

void DVShape::ApplyDescendantsPost(DVShapeFunctor& functor)
{
    ForEachChild(this, [&](DVShape* c) {
        c->ApplyDescendantsPost(functor);
        functor.Apply(c);
    });
}

void DVShape::ApplyChildren(DVShapeFunctor& functor)
{
    ForEachChild(this, [&](DVShape* c) { functor.Apply(c); });
}

int DVShape::GetTreeDepth() const
{
    // A shape with no children has depth 1, and a parent whose children are all leaves has depth
    // 2.
    int deepest = 0;
    ForEachChild(this, [&](DVShape* c) {
        int d = c->GetTreeDepth();
        if (d > deepest)
            deepest = d;
    });
    return 1 + deepest;
}

int DVShape::IsAncestorMarked() const
{
    for (DVShape* p = GetParent(); p != nullptr; p = p->GetParent())
        if (p->Marked)
            return 1;
    return 0;
}

// The marks spread from a node to the shapes of its edges and to all children; they do not cross
// an edge to the node at its other end.
void DVShape::MarkConnected()
{
    // The mark is set before spreading, which stops cycles through edges and children. Marks are
    // never cleared here, so the caller must reset them before a new pass.
    if (Marked)
        return;
    Marked = 1;
    if (DVNode* node = AsNode()) {
        // For a node, each of its edges in the graph is visited and the edge's shape is marked.
        DVGraphOrg::Iterator it(DVGraph, node);
        while (DVEdge* e = it.Next())
            if (DVShape* s = e->GetShape())
                s->MarkConnected();
    }
    ForEachChild(this, [](DVShape* c) { c->MarkConnected(); });
}

void DVShape::IncrementDocChangeCount()
{
    DVDocument* doc = GetDocument();
    if (doc == nullptr) {
        ConsolePrintf("IncrementDocChangeCount(): No document attached\n");
        return;
    }
    doc->IncrementChangeCount();
}

// ---- registration -------------------------------------------------------------------------

void RegisterShapeClasses()
{
    // The static flag makes repeated calls do nothing. The framework classes are registered before
    // any shape class.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFrameworkClasses();
    ZZregister<DVShape>();
    ZZregister<DVShapeCollection>();
    ZZregister<DVNode>();
    ZZregister<DVEdge>();
    ZZregister<DVLineShape>();
    RegisterRectShapeClasses();
    RegisterPixShapeClasses();
    RegisterCompoundShapeClasses();
    RegisterPolyPntShapeClasses();
    RegisterFstPgonShapeClasses();
    RegisterTextShapeClasses();
}
