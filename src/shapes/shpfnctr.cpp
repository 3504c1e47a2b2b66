/*
 * Implements the functors that collection walks apply to each shape, or to each edge of a node.
 * The base Apply reports an internal error, and the base ApplyEdge passes an edge's shape to
 * Apply. Filter functors test a shape and pass it on to Inner, so they can be nested around an
 * action. The remaining functors act on each shape (select, hide, move, map, mark, attach
 * attribute changes) or collect a result.
 */
#include "shapes/shpfnctr.h"

#include "foundation/error.h"
#include "framework/pixmap.h"
#include "framework/window.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "shapes/graph.h"
#include "shapes/line.h"
#include "shapes/pixshp.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfltr.h"

// The report location of a functor used without an Apply of its own.
constexpr int kFunctorFile = 16;   // shpfnctr
constexpr int kFunctorLine = 34;

void DVShapeFunctor::Apply(DVShape*)
{
    // The report is made at the functor's fixed location, and then the earlier code is put back,
    // so the caller's error state comes out unchanged.
    const int32_t before = gError.GetCode();
    DVSetCodeAt(kErrInternal, kFunctorLine, __FILE__);
    gError.Report(kPkgShape, kFunctorFile, kFunctorLine, kDebugHigh);
    gError.SetCode(before);
}

void DVShapeFunctor::ApplyEdge(DVEdge* edge, DVNode*)
{
    // A null edge, or an edge without a shape, is passed over.
    if (DVShape* s = edge != nullptr ? edge->GetShape() : nullptr)
        Apply(s);
}

// ---- filters ------------------------------------------------------------------------------

void DVShapeFilterFunctor::Apply(DVShape* shape)
{
    if (Test(shape))
        Inner->Apply(shape);
}

void DVShapeFilterFunctor::ApplyEdge(DVEdge* edge, DVNode* other)
{
    // The edge itself goes to Inner, not its shape, so Inner's ApplyEdge still sees the node at
    // the other end.
    DVShape* s = edge->GetShape();
    if (s != nullptr && Test(s))
        Inner->ApplyEdge(edge, other);
}

bool DVSelectedOnlyFilter::Test(DVShape* s) { return s->Selected != 0; }
bool DVUnselectedOnlyFilter::Test(DVShape* s) { return s->Selected == 0; }
bool DVMarkedOnlyFilter::Test(DVShape* s) { return s->Marked != 0; }
bool DVUnmarkedOnlyFilter::Test(DVShape* s) { return s->Marked == 0; }
bool DVHiddenOnlyFilter::Test(DVShape* s) { return s->IsHidden() != 0; }
bool DVUnselectableOnlyFilter::Test(DVShape* s) { return !s->IsSelectable(); }
bool DVTopLevelOnlyFilter::Test(DVShape* s) { return s->GetParent() == nullptr; }
bool DVEdgesOnlyFilter::Test(DVShape* s) { return s->AsEdge() != nullptr; }
bool DVInsideRectFilter::Test(DVShape* s) { return s->IsInsideRect(Window, Rect) != 0; }

void DVEdgesOnlyFilter::ApplyEdge(DVEdge* edge, DVNode* other)
{
    // Anything given as an edge is an edge, so it passes without a Test.
    Inner->ApplyEdge(edge, other);
}

bool DVSelectedEndEdgesFilter::Test(DVShape* s)
{
    DVEdge* e = s->AsEdge();
    return e != nullptr && e->IsEndSelected();
}

void DVSelectedEndEdgesFilter::ApplyEdge(DVEdge* edge, DVNode* other)
{
    // The edge is tested directly; its shape is not looked at.
    if (edge->IsEndSelected())
        Inner->ApplyEdge(edge, other);
}

void DVTopLevelTreeFilter::Apply(DVShape* shape)
{
    // Shapes with a parent are skipped here because ApplyTree runs Inner over the whole tree of
    // each top-level shape. Children are reached through their root.
    if (shape->GetParent() == nullptr)
        shape->ApplyTree(*Inner);
}

void DVTopLevelTreeFilter::ApplyEdge(DVEdge* edge, DVNode*)
{
    if (DVShape* s = edge->GetShape())
        Apply(s);
}

// ---- functors that act on each shape ------------------------------------------------------

DVCountShapesFunctor::DVCountShapesFunctor(int32_t* count, int32_t* selected) : Count(count), Selected(selected)
{
    *Count = 0;
    *Selected = 0;
}

void DVCountShapesFunctor::Apply(DVShape* shape)
{
    // Both counters were zeroed by the constructor, so after a walk they hold the totals for the
    // shapes it reached.
    ++*Count;
    if (shape->Selected)
        ++*Selected;
}

void DVInsertShapeFunctor::Apply(DVShape* s) { Collection->Add(s); }
void DVRemoveShapeFunctor::Apply(DVShape* s) { Collection->Remove(s); }
void DVSelectMarkedFunctor::Apply(DVShape* s) { Collection->SelectByMark(s); }

void DVDeleteShapeFunctor::Apply(DVShape* s)
{
    Collection->Remove(s);
    delete s;
}

// A shape that is also a member of a collection (a label) leaves it first, so that no collection
// keeps a deleted shape.
void DVDestroyShapeFunctor::Apply(DVShape* s)
{
    if (DVShapeCollection* c = s->GetCollection())
        c->Remove(s);
    s->RemoveFromParent();
    delete s;
}

void DVDisconnectEdgeFunctor::Apply(DVShape* s)
{
    if (DVEdge* e = s->AsEdge())
        e->Disconnect();
}

void DVDetachFromParentFunctor::Apply(DVShape* s) { s->RemoveFromParent(); }
void DVClearModelRefFunctor::Apply(DVShape* s) { s->ClearModelRef(); }
void DVResolveModelRefFunctor::Apply(DVShape* s) { s->ResolveModelRef(); }
void DVRefreshFromModelFunctor::Apply(DVShape* s) { s->RefreshFromModel(); }
void DVRemovedFunctor::Apply(DVShape* s) { s->Removed(); }
void DVReleaseFilterFunctor::Apply(DVShape* s) { s->ReleaseFilter(); }
void DVDumpShapeFunctor::Apply(DVShape* s) { s->Dump(); }
void DVMarkFunctor::Apply(DVShape* s) { s->Marked = 1; }
void DVUnmarkFunctor::Apply(DVShape* s) { s->Marked = 0; }
// The mark is set equal to the selected flag, so an unselected shape loses any mark it had.
void DVMarkSelectedFunctor::Apply(DVShape* s) { s->Marked = s->Selected; }
void DVMarkConnectedFunctor::Apply(DVShape* s) { s->MarkConnected(); }

void DVMarkIfParentMarkedFunctor::Apply(DVShape* s)
{
    // Only the direct parent is looked at. DVMarkIfAncestorMarkedFunctor looks at every ancestor.
    if (s->GetParent() != nullptr && s->GetParent()->Marked)
        s->Marked = 1;
}

void DVMarkIfAncestorMarkedFunctor::Apply(DVShape* s)
{
    if (!s->Marked && s->IsAncestorMarked())
        s->Marked = 1;
}

void DVMoveToCollectionFunctor::Apply(DVShape* s)
{
    // Add appends, so the shape becomes the last one of To, in front of everything already there.
    From->Remove(s);
    To->Add(s);
}

void DVDrawShapeFunctor::Apply(DVShape* s) { s->Draw(Window, Clip); }
void DVDrawOutlineFunctor::Apply(DVShape* s) { s->DrawOutline(Window, Clip); }
void DVDrawHandlesFunctor::Apply(DVShape* s) { s->DrawHandles(Window, Clip); }

// Only pixmap shapes have a picture to load; every other shape is passed over.
void DVLoadPixmapFunctor::Apply(DVShape* s)
{
    if (s->IsA(kClsPixShape))
        static_cast<DVPixShape*>(s)->Pixmap.EnsureLoaded(Window);
}

void DVLayoutFunctor::Apply(DVShape* s) { s->UpdateLayout(Window); }

void DVShowFunctor::Apply(DVShape* s)
{
    if (!s->IsHidden())
        return;
    // Clearing the bit and invalidating the shape's tree makes its area redraw. Shapes that are
    // already shown are left alone.
    s->ShapeAttr &= ~kShapeHidden;
    s->InvalidateTree(Window);
}

void DVHideFunctor::Apply(DVShape* s)
{
    if (s->IsHidden())
        return;
    // The shape is deselected through the collection before it goes out of view, so the
    // collection's selected count drops and no handles are left for it.
    Collection->Deselect(s, Window);
    s->ShapeAttr |= kShapeHidden;
    s->InvalidateTree(Window);
}

void DVSelectFunctor::Apply(DVShape* s) { Collection->Select(s, Window); }
void DVDeselectFunctor::Apply(DVShape* s) { Collection->Deselect(s, Window); }
void DVToggleSelectFunctor::Apply(DVShape* s) { Collection->ToggleSelect(s, Window); }

void DVBoundsUnionFunctor::Apply(DVShape* s)
{
    DVWRect r;
    // The shape's rectangle is merged into *Out, which keeps whatever the caller put there first.
    s->GetBounds(r);
    *Out |= r;
}

void DVViewBoundsUnionFunctor::Apply(DVShape* s)
{
    DVWRect r;
    s->GetViewBounds(r, Window);
    *Out |= r;
}

void DVInvalidRectUnionFunctor::Apply(DVShape* s)
{
    DVWRect r;
    s->GetInvalidRect(r, Window);
    *Out |= r;
}

void DVMoveByFunctor::Apply(DVShape* s) { s->MoveBy(Delta); }

void DVMoveMarkedFunctor::Apply(DVShape* s)
{
    if (s->Marked) {
        if (s->AsEdge() != nullptr)
            return;   // edges follow their nodes, children included
        s->MoveBy(Delta);
    }
    s->ApplyChildren(*this);
}

void DVDroppedFunctor::Apply(DVShape* s) { s->Dropped(Window, Collection); }

DVFitRectFunctor::DVFitRectFunctor(DVWindow* window, const DVWRect& from, const DVWRect& to)
    : Window(window), From(from), To(to)
{
    const float fw = static_cast<float>(From.Width()), fh = static_cast<float>(From.Height());
    // A source under one unit wide keeps a factor of 1, so the division never runs on zero. For
    // example, From 100 wide and To 250 wide give Sh 2.5.
    Sh = fw < 1.0f ? 1.0f : static_cast<float>(To.Width()) / fw;
    Sv = fh < 1.0f ? 1.0f : static_cast<float>(To.Height()) / fh;
}

void DVFitRectFunctor::Apply(DVShape* s)
{
    DVWRect r;
    s->GetViewBounds(r, Window);
    r.Normalize();
    // An empty rectangle, for which IsZero holds, is left where it is.
    if (r.IsZero())
        return;
    const int32_t w = RoundHalfAway(static_cast<float>(r.Width()) * Sh);
    const int32_t h = RoundHalfAway(static_cast<float>(r.Height()) * Sv);
    // Offsets from From's corner are scaled and added to To's corner. For example, with Sh 2.5,
    // From.left 0 and To.left 10, a shape at left 20 and 40 wide becomes left 60 and 100 wide.
    const int32_t left = To.left + RoundHalfAway(static_cast<float>(r.left - From.left) * Sh);
    const int32_t top = To.top + RoundHalfAway(static_cast<float>(r.top - From.top) * Sv);
    s->SetViewBounds(Window, DVWRect(left, top, left + w, top + h));
}

DVMapRectFunctor::DVMapRectFunctor(const DVWPoint& o1, const DVWPoint& o2, const DVWPoint& n1, const DVWPoint& n2)
    : O1(o1), N1(n1)
{
    // An old span of zero keeps a factor of 1. For example, with old h 0 to 100 and new h 50 to
    // 250, Sh is 2, and h 30 maps to 50 + 60 = 110.
    Sh = o2.h == o1.h ? 1.0f : static_cast<float>(n2.h - n1.h) / static_cast<float>(o2.h - o1.h);
    Sv = o2.v == o1.v ? 1.0f : static_cast<float>(n2.v - n1.v) / static_cast<float>(o2.v - o1.v);
}

void DVMapRectFunctor::Apply(DVShape* s)
{
    DVWPoint p, q;
    s->GetCorners(p, q);
    auto map = [this](const DVWPoint& x) {
        return DVWPoint(N1.h + RoundHalfAway(static_cast<float>(x.h - O1.h) * Sh),
                        N1.v + RoundHalfAway(static_cast<float>(x.v - O1.v) * Sv));
    };
    s->TransformBounds(map(p), map(q));
}

DVMatrixTransformFunctor::DVMatrixTransformFunctor(const DVWPoint& a1, const DVWPoint& b1, const DVWPoint& a2,
                                                   const DVWPoint& b2)
{
    AffineFromSegments(Matrix, a1, b1, a2, b2);
}

// A shape is carried with its centre: moved, never turned or stretched.
void DVMatrixTransformFunctor::Apply(DVShape* s)
{
    DVWPoint o1, o2;
    s->GetCorners(o1, o2);
    DVWRect b;
    s->GetBounds(b);
    DVWPoint c = b.Center();
    DVWPoint moved = c;
    AffineTransformPoint(Matrix, moved);
    // The bounds move by as much as their centre moved under the matrix, which keeps their size.
    DVWRect nb = b + (moved - c);
    s->TransformBounds(nb.TopLeft(), nb.BottomRight());
    DVWPoint n1, n2;
    s->GetCorners(n1, n2);
    // The old and new corners are handed on so that children follow their parent's change.
    s->TransformChildren(o1, o2, n1, n2);
}

void DVTakeMarkFunctor::Apply(DVShape* s)
{
    // Flag records that a mark was dropped, and every shape reached ends up unmarked.
    if (s->Marked)
        *Flag = 1;
    s->Marked = 0;
}

void DVMarkTreeFunctor::Apply(DVShape* s)
{
    // Only top-level shapes act, and a tree ends up marked all or nothing. A marked root marks
    // every descendant; an unmarked root unmarks them, raising Flag if any of them was marked.
    if (s->GetParent() != nullptr)
        return;
    if (s->Marked) {
        DVMarkFunctor mark;
        s->ApplyDescendants(mark);
        return;
    }
    DVTakeMarkFunctor take(Flag);
    s->ApplyDescendants(take);
}

void DVMarkCopyableEdgesFunctor::Apply(DVShape* s)
{
    DVEdge* e = s->AsEdge();
    if (e == nullptr)
        return;
    DVShape* from = nullptr;
    DVShape* to = nullptr;
    e->GetEndShapes(from, to);
    const bool fromMarked = from != nullptr && from->Marked;
    const bool toMarked = to != nullptr && to->Marked;
    // An edge stays marked only when both its end shapes are marked. Otherwise it is unmarked, and
    // Flag is raised if it was marked or had one marked end. Shapes that are not edges are left as
    // they are.
    if (fromMarked && toMarked) {
        s->Marked = 1;
        return;
    }
    if (fromMarked || toMarked || s->Marked)
        *Flag = 1;
    s->Marked = 0;
}

void DVSetFilterOnMarkedFunctor::Apply(DVShape* s)
{
    if (!s->Marked)
        return;
    s->SetFilter(Change);
    // Layout is marked invalid so that the next layout uses the tools as the change filters them.
    s->SetLayoutValid(0);
}

void DVApplyAttributeFunctor::Apply(DVShape* s)
{
    s->SetFilter(Change);
    // The change is attached and released at once, with no test of the mark.
    s->ReleaseFilter();
    s->SetLayoutValid(0);
}

void DVRerouteEdgesFunctor::Apply(DVShape* s)
{
    if (!s->Marked)
        return;
    if (DVEdge* e = s->AsEdge())
        e->UpdateGeometry(Window);
}

void DVRerouteEdgesFunctor::ApplyEdge(DVEdge* edge, DVNode*)
{
    DVShape* s = edge->GetShape();
    // Edges reached as a node's edges are rerouted by the same test of the mark.
    if (s != nullptr && s->Marked)
        edge->UpdateGeometry(Window);
}

void DVModelSyncFunctor::Apply(DVShape* s)
{
    DVLclObj* m = s->GetModelObject();
    if (m == nullptr)
        return;
    // An imported model object is shown through its project data by ExpId, and the walk stops
    // there; any other model object shows all its shapes.
    if (m->Access == DVLclObj::kAccessImported) {
        if (DVPrjData* prj = m->GetPrjData())
            prj->ShowExpObj(m->ExpId);
        return;
    }
    m->ShowAllShapes();
}

// ---- functors that find or compute something ---------------------------------------------

void DVFindShapeFunctor::Apply(DVShape* s)
{
    // Each hit overwrites Result. Since the walk runs back to front, the frontmost hit is the one
    // kept.
    if (DVShape* hit = s->HitTest(Window, Point))
        Result = hit;
}

void DVFindDropTargetFunctor::Apply(DVShape* s)
{
    // The excluded shape and every shape inside it are skipped, so a shape is never its own drop
    // target.
    for (DVShape* a = s; a != nullptr; a = a->GetParent())
        if (a == Excluded)
            return;
    DVFindShapeFunctor::Apply(s);
}

void DVFindShapeDeepFunctor::Apply(DVShape* s)
{
    if (DVShape* hit = s->HitTestDeep(Window, Point))
        Result = hit;
}

void DVFindHandleFunctor::Apply(DVShape* s)
{
    int h = s->FindHandle(Window, Point);
    // -1 means no handle. A later hit replaces an earlier one, and Handle is written only if the
    // caller gave it.
    if (h == -1)
        return;
    Result = s;
    if (Handle != nullptr)
        *Handle = h;
}

void DVFindByShpIdFunctor::Apply(DVShape* s)
{
    // The first match is kept, unlike the hit tests.
    if (Result == nullptr && s->GetShpId() == Id)
        Result = s;
}

void DVNthShapeFunctor::Apply(DVShape* s)
{
    // Seen counts every shape, so N is zero-based: N 0 gives the first shape walked.
    if (Seen++ == N)
        Result = s;
}

void DVFirstSelectedFunctor::Apply(DVShape* s)
{
    // The first selected shape in walk order is kept, which is the backmost one.
    if (Result == nullptr && s->Selected)
        Result = s;
}

void DVMaxDepthFunctor::Apply(DVShape* s)
{
    int d = s->GetTreeDepth();
    if (d > Result)
        Result = d;
}

void DVConnectedToFunctor::ApplyEdge(DVEdge*, DVNode* other)
{
    // The flag goes up if any edge reached leads to Node.
    if (other == Node)
        Flag = 1;
}

void DVEdgeEndsFunctor::ApplyEdge(DVEdge* edge, DVNode*)
{
    DVEdgeEnds ends = edge->GetEnds();
    // Direction counts: only an edge from First to Second sets the flag.
    if (ends.from == First && ends.to == Second)
        Flag = 1;
}

void DVEdgeGhostFunctor::ApplyEdge(DVEdge* edge, DVNode* other)
{
    DVEdgeEnds ends = edge->GetEnds();
    // Loops are passed over. For any other edge, a line from the far node's centre to Point goes
    // into Ghosts.
    if (ends.from == ends.to)
        return;
    DVShape* s = other != nullptr ? other->GetShape() : nullptr;
    if (s == nullptr)
        return;
    DVWPoint centre;
    s->GetCenter(centre, Window);
    if (auto* ghost = new DVLineShape(centre, Point, nullptr))
        Ghosts->Add(ghost);
}
