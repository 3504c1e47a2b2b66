/*
 * Holds shapes in an organisation whose membership is matched by the counts NumShapes and
 * NumSelected, and runs nearly every operation as a shape functor passed to ForEach. ForEach goes
 * through the installed DVCollectionChange when there is one, and over the collection's own shapes
 * otherwise. ForEachKind and the ForEachSelected family narrow a walk by wrapping the functor in a
 * filter. Selection changes flip each shape's Selected flag, keep NumSelected in step and draw
 * handles in XOR, so drawing a shape's handles a second time erases them. NewSelectCommand turns a
 * mouse press into the command that handles it, and DVMarkSaver puts marks back once a scope that
 * changed them ends.
 */
#include "shapes/shpcol.h"

#include "foundation/console.h"
#include "framework/document.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "shapes/graph.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcolfl.h"
#include "shapes/shpfnctr.h"

// ---- construction -------------------------------------------------------------------------

DVShapeCollection::DVShapeCollection()
{
    ZZconstructed(this);
}

DVShapeCollection::~DVShapeCollection()
{
    // The filter is dropped first so that DeleteAll walks only the collection's own shapes, not
    // whatever a pending change would show.
    Filter = nullptr;
    DeleteAll();
    ZZdestructed(this);
}

// ---- membership ---------------------------------------------------------------------------

// A shape that is already in a collection (this one or another) is refused by the organisation
// with its message, and is not counted.
void DVShapeCollection::InsertFirst(DVShape* shape)
{
    if (shape == nullptr)
        return;
    // Free is read before Add, because a successful Add sets the organisation pointer. Only a
    // shape that was free and then landed in this collection changes the counts.
    const bool free = shape->aZZfDVShapeCollectionOrg == nullptr;
    DVShapeCollectionOrg.Add(this, shape);
    if (!free || shape->GetCollection() != this)
        return;
    ++NumShapes;
    // A shape inserted already selected also counts as a selection, so NumSelected stays equal to
    // the number of flagged members.
    if (shape->Selected)
        ++NumSelected;
}

void DVShapeCollection::Add(DVShape* shape)
{
    if (shape == nullptr)
        return;
    // A newly inserted shape goes in at the front and is then moved to the end. A shape that was
    // already a member is neither moved nor counted a second time.
    const bool free = shape->aZZfDVShapeCollectionOrg == nullptr;
    InsertFirst(shape);
    if (free && shape->GetCollection() == this)
        DVShapeCollectionOrgType::SetLast(this, shape);
}

// A shape of another collection, or of none, is left alone.
void DVShapeCollection::Remove(DVShape* shape)
{
    if (shape == nullptr || shape->GetCollection() != this)
        return;
    // Removing from the organisation before reading Selected is harmless, because the flag stays
    // on the shape. The counts lose the shape together with its selection.
    DVShapeCollectionOrg.Delete(this, shape);
    --NumShapes;
    if (shape->Selected)
        --NumSelected;
}

DVShape* DVShapeCollection::GetFirst() const
{
    return DVShapeCollectionOrgType::First(this);
}

DVShape* DVShapeCollection::RemoveFirst()
{
    // Remove ignores a null shape, so an empty collection gives back whatever GetFirst returns.
    // DestroyAll's loop ends when that is null.
    DVShape* s = GetFirst();
    Remove(s);
    return s;
}

DVShape* DVShapeCollection::RemoveLast()
{
    DVShape* s = GetLast();
    Remove(s);
    return s;
}

void DVShapeCollection::DeleteAll()
{
    DVDeleteShapeFunctor f(this);
    ForEach(f);
}

void DVShapeCollection::DestroyAll()
{
    DVDestroyShapeFunctor destroy;
    // Each top-level shape is taken out of the collection, and the counts with it, before its tree
    // is destroyed. The loop never walks a list that is being destroyed under it.
    while (DVShape* s = RemoveFirst())
        s->ApplyTreePost(destroy);
}

void DVShapeCollection::DisconnectEdges()
{
    DVDisconnectEdgeFunctor f;
    ForEach(f);
}

void DVShapeCollection::DetachAll()
{
    DVDetachFromParentFunctor f;
    ForEach(f);
}

// ---- drawing, rectangles, moving ------------------------------------------------------------

void DVShapeCollection::Draw(DVWindow* window, const DVWRect* clip, int kind)
{
    DVDrawShapeFunctor f(WindowOr(window), clip);
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::DrawOutlines(DVWindow* window, const DVWRect* clip, int kind)
{
    DVDrawOutlineFunctor f(WindowOr(window), clip);
    ForEachKind(f, nullptr, kind);
}

// The draw mode is left in XOR: handles drawn twice are erased.
void DVShapeCollection::DrawHandles(DVWindow* window, const DVWRect* clip)
{
    DVWindow* w = WindowOr(window);
    if (w == nullptr)
        return;
    // The mode is set before the walk so that every handle is XOR-drawn. A matching call with the
    // same selection therefore erases exactly what this one drew.
    w->SetDrawMode(M_XOR);
    DVDrawHandlesFunctor f(w, clip);
    ForEachSelected(f);
}

void DVShapeCollection::GetBounds(DVWRect& out, int kind)
{
    // The union starts from an empty rectangle, so an empty collection, or a kind that matches
    // nothing, leaves a zero rectangle.
    out = DVWRect();
    DVBoundsUnionFunctor f(&out);
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::GetViewBounds(DVWRect& out, DVWindow* window, int kind)
{
    out = DVWRect();
    DVViewBoundsUnionFunctor f(WindowOr(window), &out);
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::GetInvalidRect(DVWRect& out, DVWindow* window, int kind)
{
    DVWindow* w = WindowOr(window);
    out = DVWRect();
    DVInvalidRectUnionFunctor f(w, &out);
    ForEachKind(f, nullptr, kind);
    // The pixel margin is added only to a found area, which lets callers keep testing IsZero for
    // "nothing to repaint".
    if (!out.IsZero() && w != nullptr)
        w->OutsetByPixels(out, kRepaintMarginPx, kRepaintMarginPx);
}

void DVShapeCollection::MapToRect(DVWindow* window, const DVWRect& target)
{
    if (target.IsZero())
        return;
    DVWRect to = target;
    // Both rectangles are normalised so that a target dragged in any direction compares equal to
    // the same bounds and fits the same way.
    to.Normalize();
    DVWRect from;
    GetViewBounds(from, window, kWalkAll);
    from.Normalize();
    // There is nothing to map when the shapes have no extent or already fill the target. The fit
    // then applies to every shape, whatever kind it is.
    if (from.IsZero() || from == to)
        return;
    DVFitRectFunctor f(WindowOr(window), from, to);
    ForEach(f);
}

void DVShapeCollection::MoveBy(const DVWPoint& delta, int kind)
{
    DVMoveByFunctor f(delta);
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::UpdateLayout(DVWindow* window, int kind)
{
    DVLayoutFunctor f(WindowOr(window));
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::ClearModelRefs(int kind)
{
    DVClearModelRefFunctor f;
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::ResolveModelRefs(int kind)
{
    DVResolveModelRefFunctor f;
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::RefreshFromModel(int kind)
{
    DVRefreshFromModelFunctor f;
    ForEachKind(f, nullptr, kind);
}

void DVShapeCollection::Dump(int kind)
{
    ConsolePrintf("ShpCol(0x%08lX): NumShapes=%d NumSelected=%d Filter=0x%08lX\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), NumShapes, NumSelected,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Filter)));
    DVDumpShapeFunctor f;
    ForEachKind(f, nullptr, kind);
}

// ---- finding shapes -------------------------------------------------------------------------

DVShape* DVShapeCollection::FindShape(DVWindow* window, const DVWPoint& point)
{
    DVFindShapeFunctor f(WindowOr(window), point);
    ForEach(f);
    // The result is whatever the functor last kept: null when no shape lies under the point.
    return f.Result;
}

DVShape* DVShapeCollection::FindDropTarget(DVWindow* window, const DVWPoint& point, DVShape* shape)
{
    DVFindDropTargetFunctor f(WindowOr(window), point, shape);
    ForEach(f);
    return f.Result;
}

DVShape* DVShapeCollection::FindShapeDeep(DVWindow* window, const DVWPoint& point)
{
    DVFindShapeDeepFunctor f(WindowOr(window), point);
    ForEach(f);
    return f.Result;
}

DVShape* DVShapeCollection::FindHandle(DVWindow* window, const DVWPoint& point, int* handle)
{
    // Handles are shown only on selected shapes, so with no selection the walk could not find one.
    if (NumSelected <= 0)
        return nullptr;
    DVFindHandleFunctor f(WindowOr(window), point, handle);
    ForEach(f);
    return f.Result;
}

DVShape* DVShapeCollection::GetNth(int32_t n)
{
    DVNthShapeFunctor f(n);
    ForEach(f);
    return f.Result;
}

DVShape* DVShapeCollection::GetFirstSelected()
{
    DVFirstSelectedFunctor f;
    ForEach(f);
    return f.Result;
}

int DVShapeCollection::GetMaxDepth()
{
    DVMaxDepthFunctor f;
    // Only top-level shapes are passed to the depth functor. Its Result is read from the inner
    // functor, not from the filter.
    DVTopLevelOnlyFilter top(f);
    ForEach(top);
    return f.Result;
}

// ---- selection ----------------------------------------------------------------------------

void DVShapeCollection::DrawHandlesOf(DVShape* shape, DVWindow* window)
{
    DVWindow* w = WindowOr(window);
    if (w == nullptr)
        return;
    w->SetDrawMode(M_XOR);
    shape->DrawHandles(w, nullptr);
}

void DVShapeCollection::Select(DVShape* shape, DVWindow* window)
{
    if (shape == nullptr)
        return;
    if (!shape->IsSelectable()) {
        // A shape that cannot be selected must not stay selected. Its flag and the count are
        // cleared without drawing, because no handles were shown for it.
        if (shape->Selected) {
            shape->Selected = 0;
            --NumSelected;
        }
        return;
    }
    // Drawing again for a shape already selected would XOR away its handles, so the call returns
    // first.
    if (shape->Selected)
        return;
    shape->Selected = 1;
    ++NumSelected;
    DrawHandlesOf(shape, window);
}

void DVShapeCollection::Deselect(DVShape* shape, DVWindow* window)
{
    if (shape == nullptr || !shape->Selected)
        return;
    shape->Selected = 0;
    --NumSelected;
    // The XOR draw erases the handles drawn when the shape was selected. An unselectable shape had
    // none to erase.
    if (shape->IsSelectable())
        DrawHandlesOf(shape, window);
}

void DVShapeCollection::ToggleSelect(DVShape* shape, DVWindow* window)
{
    if (shape == nullptr)
        return;
    if (!shape->IsSelectable()) {
        if (shape->Selected) {
            shape->Selected = 0;
            --NumSelected;
        }
        return;
    }
    // For example, a selected shape goes to 0, NumSelected drops by one, and drawing its handles
    // again erases them; the reverse adds one and draws them.
    shape->Selected = shape->Selected ? 0 : 1;
    NumSelected += shape->Selected ? 1 : -1;
    DrawHandlesOf(shape, window);
}

void DVShapeCollection::SelectByMark(DVShape* shape)
{
    if (shape == nullptr)
        return;
    if (!shape->IsSelectable()) {
        if (shape->Selected) {
            shape->Selected = 0;
            --NumSelected;
        }
        return;
    }
    // The flag is copied from the mark only where the two differ, with no drawing. The caller
    // repaints.
    if ((shape->Selected != 0) == (shape->Marked != 0))
        return;
    shape->Selected = shape->Marked ? 1 : 0;
    NumSelected += shape->Selected ? 1 : -1;
}

void DVShapeCollection::SelectAll(DVWindow* window)
{
    // With everything already selected, the walk is skipped.
    if (NumSelected == NumShapes)
        return;
    DVSelectFunctor f(this, window);
    ForEach(f);
}

void DVShapeCollection::DeselectAll(DVWindow* window)
{
    if (NumSelected <= 0)
        return;
    DVDeselectFunctor f(this, window);
    ForEach(f);
}

void DVShapeCollection::SelectInRect(const DVWRect& r, DVWindow* window)
{
    DVSelectFunctor f(this, window);
    DVInsideRectFilter in(WindowOr(window), r, f);
    ForEach(in);
}

void DVShapeCollection::DeselectInRect(const DVWRect& r, DVWindow* window)
{
    DVDeselectFunctor f(this, window);
    DVInsideRectFilter in(WindowOr(window), r, f);
    ForEach(in);
}

void DVShapeCollection::ToggleInRect(const DVWRect& r, DVWindow* window)
{
    DVToggleSelectFunctor f(this, window);
    DVInsideRectFilter in(WindowOr(window), r, f);
    ForEach(in);
}

void DVShapeCollection::SelectAt(const DVWPoint& p, DVWindow* window)
{
    if (DVShape* s = FindShape(window, p))
        Select(s, window);
}

void DVShapeCollection::DeselectAt(const DVWPoint& p, DVWindow* window)
{
    if (DVShape* s = FindShape(window, p))
        Deselect(s, window);
}

void DVShapeCollection::ToggleAt(const DVWPoint& p, DVWindow* window)
{
    if (DVShape* s = FindShape(window, p))
        ToggleSelect(s, window);
}

void DVShapeCollection::HideSelected(DVWindow* window)
{
    DVHideFunctor f(this, WindowOr(window));
    ForEachSelected(f);
}

void DVShapeCollection::ShowHidden(DVWindow* window)
{
    DVShowFunctor f(WindowOr(window));
    ForEach(f);
}

void DVShapeCollection::DeleteHidden()
{
    DVDeleteShapeFunctor f(this);
    DVHiddenOnlyFilter hidden(f);
    ForEach(hidden);
}

DVCommand* DVShapeCollection::NewSelectCommand(DVWindow* window, DVWPoint& point)
{
    DVWindow* w = WindowOr(window);
    auto* doc = w != nullptr ? dynamic_cast<DVDocumentHooks*>(w->GetDocument()) : nullptr;
    const bool readOnly = doc != nullptr && doc->IsReadOnly();

    // Handles are tried before shape bodies, so a press on a handle of a selected shape resizes or
    // reconnects instead of moving.
    int handle = -1;
    if (DVShape* s = FindHandle(w, point, &handle)) {
        if (readOnly)
            return nullptr;
        DVCommand* c = nullptr;
        // An edge first offers to drag its end. When it declines, the handle resizes the shape
        // like any other.
        if (s->AsEdge() != nullptr)
            c = s->NewEdgeEndTracker(w, this, point);
        if (c == nullptr)
            c = s->NewResizeCommand(w, this, point, handle);
        return c;
    }

    DVShape* s = FindShape(w, point);
    // A press that hits neither a handle nor a shape starts the rubber-band selection, even in a
    // read-only document.
    if (s == nullptr)
        return new DVAreaSelectCommand(this);
    // The state before the press is kept for the move tracker, which acts on it when the mouse is
    // released without moving.
    const int wasSelected = s->Selected;
    // Shift toggles the pressed shape. Without shift, a press on an unselected shape replaces the
    // selection, and a press on a selected one keeps the whole selection so that it all moves.
    if (gEventShift & 1)
        ToggleSelect(s, w);
    else if (!s->Selected) {
        DeselectAll(w);
        Select(s, w);
    }
    if (w != nullptr) {
        w->UpdateEditMenu();
        w->UpdateAttrMenus();
    }
    // A shape toggled off, or any press in a read-only document, changes only the selection and
    // posts no tracker.
    if (!s->Selected || readOnly)
        return nullptr;
    DVCommand* c = nullptr;
    // An edge's end is dragged from its body only when the edge is the sole selection. Otherwise
    // the press moves the selection.
    if (NumSelected == 1 && s->AsEdge() != nullptr)
        c = s->NewEdgeEndTracker(w, this, point);
    if (c == nullptr)
        c = s->NewMoveTracker(w, this, point, wasSelected);
    return c;
}

DVCommand* DVShapeCollection::DoubleClick(DVWindow* window, const DVWPoint& point)
{
    DVShape* s = FindShape(window, point);
    return s != nullptr ? s->DoubleClick(WindowOr(window), point, this) : nullptr;
}

// ---- marks --------------------------------------------------------------------------------

void DVShapeCollection::MarkAll()
{
    DVMarkFunctor f;
    ForEach(f);
}

void DVShapeCollection::UnmarkAll()
{
    DVUnmarkFunctor f;
    ForEach(f);
}

void DVShapeCollection::MarkSelected()
{
    DVMarkSelectedFunctor f;
    ForEach(f);
}

void DVShapeCollection::SelectMarked()
{
    DVSelectMarkedFunctor f(this);
    ForEach(f);
}

void DVShapeCollection::MarkEdgesOfSelected()
{
    DVMarkFunctor f;
    DVSelectedEndEdgesFilter edges(f);
    ForEach(edges);
}

void DVShapeCollection::MarkChildrenOfMarked()
{
    DVMarkIfParentMarkedFunctor f;
    DVTopLevelTreeFilter tree(f);
    ForEach(tree);
}

void DVShapeCollection::MarkSelectionClosure()
{
    // Marks are cleared first so that afterwards they show exactly what the walk from the selected
    // shapes reached.
    UnmarkAll();
    DVMarkConnectedFunctor f;
    ForEachSelected(f);
}

// ---- filter -------------------------------------------------------------------------------

void DVShapeCollection::SetFilter(DVCollectionChange* change)
{
    Filter = change;
    // The counts are rebuilt through the new filter, so NumShapes and NumSelected describe what
    // the change shows. With null, they describe the collection's own shapes again.
    DVCountShapesFunctor count(&NumShapes, &NumSelected);
    ForEach(count);
}

void DVShapeCollection::ReleaseFilter()
{
    if (Filter == nullptr)
        return;
    // The change is committed before it is uninstalled, and the recount that follows sees the
    // committed membership.
    Filter->Commit();
    SetFilter(nullptr);
}

void DVShapeCollection::SetShapeFilterOnMarked(DVShapeAttribute* attribute)
{
    DVSetFilterOnMarkedFunctor f(attribute);
    ForEach(f);
}

// ---- walks --------------------------------------------------------------------------------

void DVShapeCollection::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    if (Filter != nullptr)
        Filter->ForEach(functor, node);
    else
        ForEachOwn(functor, node);
}

void DVShapeCollection::ForEachOwn(DVShapeFunctor& functor, DVNode* node)
{
    // Given a node, the walk goes over that node's graph edges instead of the shape list, handing
    // each edge to ApplyEdge with the other end it connects.
    if (node != nullptr) {
        DVGraphOrg::Iterator it(DVGraph, node);
        while (DVEdge* e = it.Next())
            functor.ApplyEdge(e, it.Other());
        return;
    }
    DVShapeCollectionOrgType::Iterator it(DVShapeCollectionOrg, this);
    while (DVShape* s = it.Next())
        functor.Apply(s);
}

void DVShapeCollection::ForEachKind(DVShapeFunctor& functor, DVNode* node, int kind)
{
    switch (kind) {
    case kWalkAll: ForEach(functor, node); break;
    case kWalkSelected: ForEachSelected(functor, node); break;
    case kWalkUnselected: ForEachUnselected(functor, node); break;
    case kWalkMarked: ForEachMarked(functor, node); break;
    case kWalkUnmarked: ForEachUnmarked(functor, node); break;
    case kWalkEdges: ForEachEdge(functor, node); break;
    // An unknown kind walks nothing.
    default: break;
    }
}

void DVShapeCollection::ForEachSelected(DVShapeFunctor& functor, DVNode* node)
{
    // The count check spares a walk over every shape when nothing is selected.
    if (NumSelected <= 0)
        return;
    DVSelectedOnlyFilter f(functor);
    ForEach(f, node);
}

void DVShapeCollection::ForEachUnselected(DVShapeFunctor& functor, DVNode* node)
{
    DVUnselectedOnlyFilter f(functor);
    ForEach(f, node);
}

void DVShapeCollection::ForEachMarked(DVShapeFunctor& functor, DVNode* node)
{
    DVMarkedOnlyFilter f(functor);
    ForEach(f, node);
}

void DVShapeCollection::ForEachUnmarked(DVShapeFunctor& functor, DVNode* node)
{
    DVUnmarkedOnlyFilter f(functor);
    ForEach(f, node);
}

void DVShapeCollection::ForEachEdge(DVShapeFunctor& functor, DVNode* node)
{
    DVEdgesOnlyFilter f(functor);
    ForEach(f, node);
}

// ---- the base collection change -----------------------------------------------------------

void DVCollectionChange::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    // The base change shows the collection's own shapes unchanged.
    Collection->ForEachOwn(functor, node);
}

void DVCollectionChange::ForEachMarked(DVShapeFunctor& functor, DVNode* node)
{
    DVMarkedOnlyFilter f(functor);
    Collection->ForEachOwn(f, node);
}

void DVCollectionChange::ForEachUnmarked(DVShapeFunctor& functor, DVNode* node)
{
    DVUnmarkedOnlyFilter f(functor);
    Collection->ForEachOwn(f, node);
}

// ---- DVMarkSaver ----------------------------------------------------------------------------

DVMarkSaver::DVMarkSaver(DVShapeCollection* collection) : Collection(collection)
{
    if (Collection == nullptr)
        return;
    struct Keep : DVShapeFunctor {
        explicit Keep(std::vector<std::pair<DVShape*, uint8_t>>& m) : marks(m) {}
        void Apply(DVShape* s) override { marks.emplace_back(s, s->Marked); }
        std::vector<std::pair<DVShape*, uint8_t>>& marks;
    } keep(Marks);
    // Every own shape's mark is recorded, with a filtered collection also recording the shapes
    // seen through the change. The destructor writes the marks back in the order they were
    // recorded.
    Collection->ForEachOwn(keep);
    if (Collection->HasFilter())
        Collection->ForEach(keep);   // a paste shows shapes of its own collection
}

DVMarkSaver::~DVMarkSaver()
{
    for (auto& [shape, mark] : Marks)
        shape->Marked = mark;
}
