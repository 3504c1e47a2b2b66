/*
 * Commands for editing shapes in a collection shown in a window: creating by dragging, area
 * selection, moving, reconnecting edge ends, resizing, and editing text. The create and resize
 * commands post a tracker and act in HistoryChanged once the tracker has gone and they are on top
 * again; they then remove themselves, post an undoable command built from the result, and delete
 * themselves. The move, edge-end and text trackers do the same from their own Do. During a drag,
 * trackers draw outlines in XOR mode, so drawing the same outline a second time erases it.
 * Undoable commands record the old area at Start and the new area on doing, and invalidate both on
 * do and undo; the text and typing commands hold an open text edit (-1 when there is none) whose
 * events end the edit and run Do.
 */
#include "shapes/shpcmds.h"

#include "framework/document.h"
#include "framework/window.h"
#include "shapes/absrect.h"
#include "shapes/line.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"
#include "shapes/txtshp.h"

namespace {

// Accepts a null window, so callers can pass ViewWindow unchecked; refreshes the edit and
// attribute menus after the selection or the contents change.
void RefreshMenus(DVWindow* w)
{
    if (w == nullptr)
        return;
    w->UpdateEditMenu();
    w->UpdateAttrMenus();
}

// Destroys the shape's whole tree through ApplyTreePost with a destroy functor; null does nothing,
// so owners can call it on a field they have already handed on and cleared.
void DestroyTree(DVShape* shape)
{
    if (shape == nullptr)
        return;
    DVDestroyShapeFunctor destroy;
    shape->ApplyTreePost(destroy);
}

// The union of the invalid areas of the collection's marked shapes.
DVWRect MarkedArea(DVShapeCollection* c, DVWindow* w)
{
    DVWRect area;
    // The functor adds each marked shape's invalid rectangle to area; with nothing marked, the
    // default-constructed rect is returned.
    DVInvalidRectUnionFunctor f(w, &area);
    c->ForEachMarked(f);
    return area;
}

// Do and undo pass the same two areas, so both the place the shapes left and the place they went
// are redrawn either way.
void InvalidateBoth(DVWindow* w, const DVWRect& a, const DVWRect& b)
{
    if (w == nullptr)
        return;
    w->Invalidate(&a);
    w->Invalidate(&b);
}

bool IsShift()
{
    // Only bit 0 of the global shift state counts as Shift.
    return (gEventShift & 1) != 0;
}

// A driver acts on HistoryChanged only once its tracker has gone and it is the newest command.
bool TrackerGone(DVCommand* c)
{
    // A started command that is again its handler's TopCommand has had the tracker above it
    // removed; a command without an owner never counts as ready.
    return c->CmdState == DVCommand::kStarted && c->OwnerHandler != nullptr && c->OwnerHandler->TopCommand == c;
}

}  // namespace

// ---- DVShapeCommand ---------------------------------------------------------------------------

DVShapeCommand::DVShapeCommand(DVShape* shape, DVShapeCollection* collection)
    : Shape(shape), Edge(shape != nullptr ? shape->AsEdge() : nullptr), Ends{nullptr, nullptr}, Collection(collection)
{
    CmdFlags |= kUndoable;
    // An edge is detached at construction and its ends kept, so it stays unconnected until RedoIt
    // reconnects it to Ends; UndoIt detaches it again.
    if (Edge != nullptr) {
        Ends = Edge->GetEnds();
        Edge->Disconnect();
    }
}

void DVShapeCommand::Start()
{
    // Runs Do at once: a plain shape command needs no tracking.
    Do();
}

void DVShapeCommand::DoIt()
{
    // The shared insert, draw and select steps run first; DropOnto and Inserted run only on the
    // first do, never on redo.
    RedoIt();
    if (Shape == nullptr)
        return;
    Shape->DropOnto(ViewWindow, Collection);
    Shape->Inserted();
}

void DVShapeCommand::RedoIt()
{
    if (Shape == nullptr || Collection == nullptr)
        return;
    DVWindow* w = ViewWindow;
    // Clearing the selection first leaves the inserted shape as the only selected one.
    Collection->DeselectAll(w);
    if (Edge != nullptr)
        Edge->Connect(Ends);
    DVInsertShapeFunctor insert(Collection);
    Shape->ApplyTree(insert);
    if (w != nullptr) {
        // The new shape is painted in copy mode, not the XOR mode the trackers use for outlines.
        w->SetDrawMode(M_COPY);
        DVDrawShapeFunctor draw(w, nullptr);
        Shape->ApplyTree(draw);
    }
    Collection->Select(Shape, w);
    RefreshMenus(w);
}

void DVShapeCommand::UndoIt()
{
    if (Shape == nullptr || Collection == nullptr)
        return;
    DVWindow* w = ViewWindow;
    // The shape is deselected before its tree leaves the collection, and its area is invalidated
    // so the window repaints without it.
    Collection->Deselect(Shape, w);
    DVRemoveShapeFunctor remove(Collection);
    Shape->ApplyTree(remove);
    if (w != nullptr)
        Shape->InvalidateTree(w);
    if (Edge != nullptr)
        Edge->Disconnect();
    RefreshMenus(w);
}

void DVShapeCommand::CommitUndone()
{
    // Runs when an undone creation can no longer be redone: the shape is told it was removed and
    // destroyed, and both fields are cleared so later calls do nothing.
    if (Shape == nullptr)
        return;
    Shape->Removed();
    DestroyTree(Shape);
    Shape = nullptr;
    Edge = nullptr;
}

long DVShapeCommand::OnUpdateUndoItem()
{
    // With the shape destroyed there is nothing left to undo, so this answers 1 instead of asking
    // the base.
    if (Shape == nullptr)
        return 1;
    return DVCommand::OnUpdateUndoItem();
}

// ---- creation by dragging ---------------------------------------------------------------------

DVCreateShapeCommand::~DVCreateShapeCommand()
{
    // Shape is null here once HistoryChanged has handed it on, so only a shape that was never
    // handed on is destroyed.
    DestroyTree(Shape);
}

void DVCreateShapeCommand::Start()
{
    if (Collection != nullptr)
        Collection->DeselectAll(ViewWindow);
    RefreshMenus(ViewWindow);
    auto* tracker = new DVCreateShapeTracker(Shape);
    tracker->Constrain = 1;
    // Without an owner the tracker would never be run or freed, so it is deleted at once.
    if (OwnerHandler != nullptr)
        OwnerHandler->PostCommand(tracker);
    else
        delete tracker;
}

void DVCreateShapeCommand::HistoryChanged()
{
    if (!TrackerGone(this))
        return;
    // Owner and window are read into locals first, because the command removes itself from the
    // owner and deletes itself before it returns.
    DVEventHandler* owner = OwnerHandler;
    DVWindow* w = ViewWindow;
    owner->RemoveTopCommand();
    DVShape* shape = Shape;
    Shape = nullptr;   // handed on, or destroyed here
    // The shape picks its own creating command; if it gives none, its tree is destroyed so nothing
    // leaks.
    DVCommand* c = shape != nullptr ? shape->NewShapeCommand(w, Collection) : nullptr;
    if (c != nullptr)
        owner->PostCommand(c);
    else
        DestroyTree(shape);
    delete this;
}

void DVCreateShapeTracker::FeedbackStart()
{
    if (ViewWindow == nullptr || Shape == nullptr)
        return;
    ViewWindow->SetDrawMode(M_XOR);
    // The shape's bounds span from the anchor to the current point before the first outline is
    // drawn.
    Shape->SetBounds(Anchor, CurPoint);
    Shape->DrawOutline(ViewWindow, nullptr);
}

void DVCreateShapeTracker::FeedbackMove()
{
    if (CurPoint == PrevPoint || ViewWindow == nullptr || Shape == nullptr)
        return;
    DVWindow* w = ViewWindow;
    w->SetDrawMode(M_XOR);
    // Drawing the old outline again in XOR erases it before the window scrolls, so scrolling and
    // the following Update happen with no outline on screen.
    Shape->DrawOutline(w, nullptr);
    w->AutoScroll(CurPoint);
    w->Update();
    Shape->SetBounds(Anchor, CurPoint);
    // XOR mode is set again after Update, before the outline is drawn at the new bounds.
    w->SetDrawMode(M_XOR);
    Shape->DrawOutline(w, nullptr);
}

void DVCreateShapeTracker::FeedbackEnd()
{
    if (ViewWindow == nullptr || Shape == nullptr)
        return;
    ViewWindow->SetDrawMode(M_XOR);
    // A final XOR draw erases the last outline, leaving the window as it was before the drag.
    Shape->DrawOutline(ViewWindow, nullptr);
}

void DVCreateShapeTracker::ConstrainPoint()
{
    // Shift, or a shape that keeps its aspect ratio, makes the shape adjust the current point
    // against the anchor.
    if (Shape != nullptr && (IsShift() || Shape->KeepsAspect()))
        Shape->ConstrainPoint(Anchor, CurPoint);
}

// ---- area selection -----------------------------------------------------------------------------

void DVAreaSelectCommand::Start()
{
    auto* tracker = new DVRectTrackCommand;
    if (OwnerHandler != nullptr)
        OwnerHandler->PostCommand(tracker);
    else
        delete tracker;
    // Without Shift the rectangle replaces the selection, so it is cleared now; with Shift the
    // rectangle later toggles what it covers.
    if (!IsShift() && Collection != nullptr)
        Collection->DeselectAll(ViewWindow);
}

void DVAreaSelectCommand::CommandFinished(DVCommand* command)
{
    auto* tracker = dynamic_cast<DVTrackCommand*>(command);
    // Only a tracker finishing while this command is still started is used.
    if (CmdState != kStarted || Collection == nullptr || tracker == nullptr)
        return;
    DVWRect r;
    tracker->GetTrackRect(r);
    // The rectangle is normalized so that a drag upward or to the left still gives a usable
    // rectangle.
    r.Normalize();
    if (IsShift())
        Collection->ToggleInRect(r, ViewWindow);
    else
        Collection->SelectInRect(r, ViewWindow);
    RefreshMenus(ViewWindow);
}

void DVAreaSelectCommand::HistoryChanged()
{
    if (TrackerGone(this))
        Do();   // neither undoable nor transient: leaves the history and is deleted
}

// ---- moving ---------------------------------------------------------------------------------------

DVMoveTracker::DVMoveTracker(DVShape* shape, int wasSelected, DVShapeCollection* collection)
    : Collection(collection), Shape(shape), WasSelected(wasSelected != 0 ? 1 : 0)
{
    Constrain = 1;
}

DVMoveTracker::~DVMoveTracker()
{
    // The tracker owns both ghost collections; either may still be null if the pointer never
    // moved.
    delete OutlineGhosts;
    delete EdgeGhosts;
}

void DVMoveTracker::FeedbackStart()
{
    if (ViewWindow != nullptr)
        ViewWindow->SetDrawMode(M_XOR);
}

void DVMoveTracker::DrawGhosts()
{
    DVWindow* w = ViewWindow;
    if (w == nullptr)
        return;
    // Each call toggles the ghosts on screen: the first draws them, the next erases them.
    w->SetDrawMode(M_XOR);
    if (OutlineGhosts != nullptr)
        OutlineGhosts->DrawOutlines(w, nullptr);
    if (EdgeGhosts != nullptr)
        EdgeGhosts->DrawOutlines(w, nullptr);
}

void DVMoveTracker::BuildGhosts()
{
    // Ghosts are built on the first move only; without a collection or shape none are built, and
    // FeedbackMove then draws nothing.
    if (Collection == nullptr || Shape == nullptr)
        return;
    DVWindow* w = ViewWindow;
    OutlineGhosts = new DVShapeCollection;
    // A node or other non-edge shape gets a shallow clone as its ghost; a dragged edge gets no
    // clone of its own.
    if (Shape->AsEdge() == nullptr) {
        if (DVShape* ghost = Shape->CloneShallow()) {
            ghost->SetFilter(Shape->Filter);   // a previewed attribute change shows in the ghost
            OutlineGhosts->Add(ghost);
        }
    }
    // For a single selected node, the edge-ghost functor, given the node and its centre, fills
    // EdgeGhosts; FeedbackMove later shifts only each of these lines' ends.
    if (DVNode* node = Shape->AsNode(); node != nullptr && Collection->NumSelected == 1) {
        EdgeGhosts = new DVShapeCollection;
        DVWPoint centre;
        Shape->GetCenter(centre, w);
        DVEdgeGhostFunctor ghosts(w, EdgeGhosts, centre);
        Collection->ForEach(ghosts, node);
    }
    // With several shapes selected, a rectangle around their view bounds is added, grown by one
    // device pixel in world units on each side. If one pixel is 3 world units, bounds of
    // (10,10)-(40,30) become (7,7)-(43,33).
    if (Collection->NumSelected > 1) {
        DVWRect r;
        Collection->GetViewBounds(r, w, kWalkSelected);
        if (w != nullptr) {
            const int32_t h = w->GetTransform().DevToWorldLenH(1);
            const int32_t v = w->GetTransform().DevToWorldLenV(1);
            r.left -= h;
            r.right += h;
            r.top -= v;
            r.bottom += v;
        }
        OutlineGhosts->Add(new DVRectShape(r, nullptr));
    }
}

void DVMoveTracker::FeedbackMove()
{
    if (CurPoint == PrevPoint)
        return;
    // Moved records any real motion, so a drag that comes back to the anchor is not taken as a
    // click.
    Moved = 1;
    // On the first move there is nothing to erase yet, so the ghosts are built instead of being
    // drawn a second time.
    if (OutlineGhosts != nullptr)
        DrawGhosts();   // erases them where they were
    else
        BuildGhosts();
    if (ViewWindow != nullptr) {
        ViewWindow->AutoScroll(CurPoint);
        ViewWindow->Update();
    }
    if (OutlineGhosts == nullptr)
        return;
    // The step since the previous point is used, because the ghosts already carry all earlier
    // steps.
    const DVWPoint delta = CurPoint - PrevPoint;
    OutlineGhosts->MoveBy(delta);
    if (EdgeGhosts != nullptr) {
        DVShape* s = EdgeGhosts->GetFirst();
        // Walks EdgeGhosts from GetFirst along aZZfDVShapeCollectionOrg, taking at most NumShapes
        // steps.
        for (int32_t i = 0; i < EdgeGhosts->NumShapes && s != nullptr; ++i, s = s->aZZfDVShapeCollectionOrg) {
            auto* line = static_cast<DVLineShape*>(s);
            line->SetEnd(line->GetEnd() + delta);
        }
    }
    DrawGhosts();
}

void DVMoveTracker::FeedbackEnd()
{
    DrawGhosts();
}

void DVMoveTracker::ConstrainPoint()
{
    // Shift limits the move to 45-degree directions from the anchor.
    if (IsShift())
        CurPoint.Constrain45(Anchor);
}

long DVMoveTracker::Do()
{
    // Only a started tracker finishes; any later call returns 1 and changes nothing.
    if (CmdState != kStarted)
        return 1;
    CmdState = kDone;
    DVEventHandler* owner = OwnerHandler;
    DVWindow* w = ViewWindow;
    if (owner != nullptr) {
        owner->RemoveTopCommand();
        DVCommand* c = nullptr;
        // Releasing at the anchor counts as a click: an already selected shape that never moved
        // may return a command of its own from ClickSelected.
        if (CurPoint == Anchor) {
            if (WasSelected && !Moved && Shape != nullptr)
                c = Shape->ClickSelected(w, Anchor, Collection);
        } else {
            // The whole drag becomes one move: an anchor of (100,100) and a release at (130,90)
            // give a delta of (30,-10).
            c = new DVMoveCommand(CurPoint - Anchor, Collection);
        }
        if (c != nullptr)
            owner->PostCommand(c);
    }
    // Owner and window were copied into locals before this point, because nothing on the tracker
    // may be used after the delete.
    delete this;
    return 0;
}

DVMoveCommand::DVMoveCommand(const DVWPoint& delta, DVShapeCollection* collection)
    : Delta(delta), Collection(collection)
{
    CmdFlags |= kUndoable;
}

void DVMoveCommand::Start()
{
    if (Collection == nullptr)
        return;
    // The selection and the shapes that must move with it are marked, and their area is taken
    // before Do moves them.
    Collection->MarkSelectionClosure();
    OldArea = MarkedArea(Collection, ViewWindow);
    Do();
}

void DVMoveCommand::MoveMarked(const DVWPoint& delta)
{
    DVWindow* w = ViewWindow;
    DVMoveMarkedFunctor move(delta);
    // The move functor reaches only top-level shapes through the filter; after that, every edge in
    // the collection is rerouted and each marked shape is told it was dropped.
    DVTopLevelOnlyFilter top(move);
    Collection->ForEach(top);
    DVRerouteEdgesFunctor reroute(w);
    Collection->ForEach(reroute);
    DVDroppedFunctor dropped(w, Collection);
    Collection->ForEachMarked(dropped);
}

void DVMoveCommand::DoIt()
{
    if (Collection == nullptr)
        return;
    MoveMarked(Delta);
    // NewArea is measured again on each do, after the shapes have moved.
    NewArea = MarkedArea(Collection, ViewWindow);
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

void DVMoveCommand::UndoIt()
{
    if (Collection == nullptr)
        return;
    // Undo moves by the opposite delta and repaints the same two areas that the last do measured.
    MoveMarked(-Delta);
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

// ---- edge ends ------------------------------------------------------------------------------------

DVEdgeEndTracker::DVEdgeEndTracker(DVEdge* edge, int end, DVShapeCollection* collection)
    : Edge(edge), End(end), Collection(collection)
{
    Constrain = 1;
}

long DVEdgeEndTracker::Do()
{
    if (CmdState != kStarted)
        return 1;
    CmdState = kDone;
    DVEventHandler* owner = OwnerHandler;
    DVWindow* w = ViewWindow;
    if (owner != nullptr)
        owner->RemoveTopCommand();
    // The shape under the release point decides the new end; releasing over empty space or over a
    // shape that is not a node posts nothing.
    DVShape* s = Collection != nullptr ? Collection->FindShape(w, CurPoint) : nullptr;
    DVNode* node = s != nullptr ? s->AsNode() : nullptr;
    if (node != nullptr && Edge != nullptr && owner != nullptr) {
        const DVEdgeEnds old = Edge->GetEnds();
        DVEdgeEnds now = old;
        // End 1 replaces the from node; any other value replaces the to node.
        if (End == 1)
            now.from = node;
        else
            now.to = node;
        if (now.from != old.from || now.to != old.to) {
            // The edge is detached before CanConnect is asked. If the connection is refused, the
            // old ends are restored with their notifications and nothing is posted.
            Edge->Disconnect();
            Edge->Disconnected();
            if (!Edge->CanConnect(now.from, now.to, Collection)) {
                Edge->Connect(old);
                Edge->Connected();
            } else {
                // The edge stays detached until the posted command's DoIt reconnects it to the new
                // ends.
                owner->PostCommand(new DVMoveEdgeEndCommand(Edge, old, now, Collection));
            }
        }
    }
    delete this;
    return 0;
}

DVMoveEdgeEndCommand::DVMoveEdgeEndCommand(DVEdge* edge, const DVEdgeEnds& oldEnds, const DVEdgeEnds& newEnds,
                                           DVShapeCollection* collection)
    : Edge(edge), OldEnds(oldEnds), NewEnds(newEnds), Collection(collection)
{
    CmdFlags |= kUndoable;
}

namespace {

DVWRect EdgeArea(DVEdge* edge, DVWindow* w)
{
    DVWRect r;
    // The edge's tree area is used; with no edge or no shape, the default-constructed rect is
    // returned.
    if (DVShape* s = edge != nullptr ? edge->GetShape() : nullptr)
        s->GetTreeInvalidRect(r, w);
    return r;
}

}  // namespace

void DVMoveEdgeEndCommand::Start()
{
    // The old area is taken before Do reconnects the edge.
    OldArea = EdgeArea(Edge, ViewWindow);
    Do();
}

void DVMoveEdgeEndCommand::Reconnect(const DVEdgeEnds& ends)
{
    // Callers have already checked that Edge is not null. A full detach and reattach, each
    // followed by its notification, runs before the geometry is updated to the new nodes.
    Edge->Disconnect();
    Edge->Disconnected();
    Edge->Connect(ends);
    Edge->Connected();
    Edge->UpdateGeometry(ViewWindow);
}

void DVMoveEdgeEndCommand::DoIt()
{
    if (Edge == nullptr)
        return;
    Reconnect(NewEnds);
    // The new area is measured on the first do only; later redos reuse it.
    if (!NewAreaKnown) {
        NewArea = EdgeArea(Edge, ViewWindow);
        NewAreaKnown = 1;
    }
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

void DVMoveEdgeEndCommand::UndoIt()
{
    if (Edge == nullptr)
        return;
    Reconnect(OldEnds);
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

// ---- resizing ---------------------------------------------------------------------------------------

DVResizeShapeCommand::DVResizeShapeCommand(DVShape* shape, DVShapeCollection* collection, int handle)
    : Shape(shape), Ghost(shape != nullptr ? shape->CloneShallow() : nullptr), Collection(collection), Handle(handle)
{
    // A shallow-clone ghost is resized in place of the shape; its starting corners are kept so
    // HistoryChanged can tell whether the drag changed it.
    if (Ghost == nullptr)
        return;
    Ghost->GetCorners(GhostCorner1, GhostCorner2);
    // The ghost is made a child of the shape's parent.
    if (Shape->GetParent() != nullptr)
        Shape->GetParent()->AddChild(Ghost);
}

DVResizeShapeCommand::~DVResizeShapeCommand()
{
    // The command owns the ghost and destroys its tree when it is deleted.
    DestroyTree(Ghost);
}

void DVResizeShapeCommand::Start()
{
    // With no ghost or no owner, no tracker is posted and the command waits with nothing to do.
    if (Ghost == nullptr || OwnerHandler == nullptr)
        return;
    auto* tracker = new DVResizeTracker(Ghost, Handle);
    tracker->Constrain = 1;
    OwnerHandler->PostCommand(tracker);
}

void DVResizeShapeCommand::HistoryChanged()
{
    if (!TrackerGone(this))
        return;
    DVEventHandler* owner = OwnerHandler;
    // Owner and window are copied first, because the command deletes itself at the end.
    DVWindow* w = ViewWindow;
    owner->RemoveTopCommand();
    if (Shape != nullptr && Ghost != nullptr) {
        DVWPoint o1, o2, n1, n2;
        Shape->GetCorners(o1, o2);
        Ghost->GetCorners(n1, n2);
        // A ghost need not have the shape's corners (a text's is its view box): only a ghost
        // that the drag resized counts.
        const bool resized = n1 != GhostCorner1 || n2 != GhostCorner2;
        // For example, a shape at (0,0)-(40,20) whose ghost was dragged to (0,0)-(60,30)
        // qualifies; a ghost left at its starting corners is ignored.
        if (resized && (o1 != n1 || o2 != n2)) {
            // The size is tried on the shape itself, read back as the shape normalised it, and
            // undone again: the size change command applies it.
            Shape->SetBounds(n1, n2);
            const int valid = Shape->IsCreateSizeValid(w, Collection);
            Shape->GetCorners(n1, n2);
            Shape->SetBounds(o1, o2);
            // The shape keeps its old bounds either way; only a valid size becomes an undoable
            // change, using the corners as the shape normalised them.
            if (valid)
                owner->PostCommand(new DVSizeChangeCommand(Shape, Collection, o1, o2, n1, n2));
        }
    }
    delete this;
}

void DVResizeTracker::FeedbackStart()
{
    if (ViewWindow != nullptr)
        ViewWindow->SetDrawMode(M_XOR);
}

void DVResizeTracker::FeedbackMove()
{
    DVWindow* w = ViewWindow;
    if (CurPoint == PrevPoint || w == nullptr || Ghost == nullptr)
        return;
    w->SetDrawMode(M_XOR);
    // The first move only draws, because nothing is on screen yet; later moves erase the previous
    // outline first.
    if (Drawn)
        Ghost->DrawOutline(w, nullptr);
    else
        Drawn = 1;
    w->AutoScroll(CurPoint);
    w->Update();
    // The ghost moves the given handle to the current point.
    Ghost->ResizeByHandle(w, Handle, CurPoint);
    w->SetDrawMode(M_XOR);
    Ghost->DrawOutline(w, nullptr);
}

void DVResizeTracker::FeedbackEnd()
{
    // If the pointer never moved, nothing was drawn, so there is nothing to erase.
    if (!Drawn || ViewWindow == nullptr || Ghost == nullptr)
        return;
    ViewWindow->SetDrawMode(M_XOR);
    Ghost->DrawOutline(ViewWindow, nullptr);
}

void DVResizeTracker::ConstrainPoint()
{
    if (Ghost != nullptr && (IsShift() || Ghost->KeepsAspect()))
        Ghost->ConstrainPoint(Anchor, CurPoint);
}

DVSizeChangeCommand::DVSizeChangeCommand(DVShape* shape, DVShapeCollection* collection, const DVWPoint& old1,
                                         const DVWPoint& old2, const DVWPoint& new1, const DVWPoint& new2)
    : Shape(shape), Collection(collection), OldCorner1(old1), OldCorner2(old2), NewCorner1(new1), NewCorner2(new2)
{
    CmdFlags |= kUndoable;
}

void DVSizeChangeCommand::Start()
{
    if (Collection != nullptr) {
        // Only the shape and the shapes connected to it end up marked, so OldArea covers
        // everything the resize can redraw.
        Collection->UnmarkAll();
        if (Shape != nullptr)
            Shape->MarkConnected();
        OldArea = MarkedArea(Collection, ViewWindow);
    }
    Do();
}

void DVSizeChangeCommand::Resize(const DVWPoint& to1, const DVWPoint& to2, DVWPoint& read1, DVWPoint& read2,
                                 const DVWPoint& from1, const DVWPoint& from2)
{
    if (Shape != nullptr) {
        // Bounds are set, then read back as the shape normalised them into the stored corners, and
        // the children are mapped from the from-box to that box before every edge is rerouted.
        Shape->SetBounds(to1, to2);
        Shape->GetCorners(read1, read2);
        Shape->TransformChildren(from1, from2, read1, read2);
    }
    if (Collection == nullptr)
        return;
    DVRerouteEdgesFunctor reroute(ViewWindow);
    Collection->ForEach(reroute);
}

void DVSizeChangeCommand::DoIt()
{
    // The corners are copied first, because Resize writes the stored corners through its read
    // references while it still needs the target values.
    const DVWPoint n1 = NewCorner1, n2 = NewCorner2;
    Resize(n1, n2, NewCorner1, NewCorner2, OldCorner1, OldCorner2);
    if (!NewAreaKnown && Collection != nullptr) {
        NewArea = MarkedArea(Collection, ViewWindow);
        NewAreaKnown = 1;
    }
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

void DVSizeChangeCommand::UndoIt()
{
    const DVWPoint o1 = OldCorner1, o2 = OldCorner2;
    // Undo writes the normalised old corners back and maps the children from the new box to the
    // old one.
    Resize(o1, o2, OldCorner1, OldCorner2, NewCorner1, NewCorner2);
    InvalidateBoth(ViewWindow, OldArea, NewArea);
}

// ---- text -----------------------------------------------------------------------------------------

DVCreateTextTracker::~DVCreateTextTracker()
{
    // Destroys a text shape that Do never handed on.
    DestroyTree(TextShape);
}

void DVCreateTextTracker::Start()
{
    if (Collection != nullptr)
        Collection->DeselectAll(ViewWindow);
    RefreshMenus(ViewWindow);
}

long DVCreateTextTracker::Do()
{
    if (CmdState != kStarted)
        return 1;
    CmdState = kDone;
    DVEventHandler* owner = OwnerHandler;
    DVWindow* w = ViewWindow;
    if (owner != nullptr)
        owner->RemoveTopCommand();
    DVTextShape* text = TextShape;
    TextShape = nullptr;   // handed on, or destroyed here
    if (text != nullptr) {
        DVWRect r;
        GetTrackRect(r);
        // The dragged rectangle is normalized and becomes the text's box.
        r.Normalize();
        text->SetBounds(r);
        // Without an owner, or when the size is not valid for creation, the text is destroyed
        // instead of being posted.
        if (owner != nullptr && text->IsCreateSizeValid(w, Collection))
            owner->PostCommand(new DVTextCommand(text, Collection));
        else
            DestroyTree(text);
    }
    delete this;
    return 0;
}

namespace {

// The events of an open text edit, shared by the text and the typing command: `end` ends the
// editing and runs Do.
enum : int16_t { kKeyTab = 9, kKeyEscape = 27, kKeyPageUp = 305, kKeyPageDown = 306 };
enum : int16_t { kFirstClipboardTag = 32027, kLastClipboardTag = 32030, kFirstFontTag = 20001, kLastFontTag = 20029 };

template <class C>
long EditChar(C* c, int16_t ch)
{
    // Without an open edit the character is left for other handling and 1 is returned.
    if (c->TextEdit == -1)
        return 1;
    // Tab moves on, as it does from a dialog's field: it ends the editing like Escape, and never
    // goes into a name or label as a character of its own.
    if (ch == kKeyEscape || ch == kKeyTab) {
        c->EndAndDo();
        return 0;
    }
    // Page keys that arrive as virtual keys are swallowed while the edit is open.
    if (gEventVirtualKey != 0 && (ch == kKeyPageUp || ch == kKeyPageDown))
        return 0;
    return 1;
}

// The open edit of a text or typing command shows every line typed: told of each change of what
// it holds and shows, it takes the size that the shape's box would take for its lines, and the
// window scrolls to its caret.
DVTextShape* EditedShape(DVTextCommand* c) { return static_cast<DVTextShape*>(c->Shape); }
DVTextShape* EditedShape(DVTypingCommand* c) { return c->Shape; }

template <class C>
void FitOpenEdit(TXEDIT tx)
{
    // The command pointer stored in the edit is read back, and the fit is done only if that edit
    // is still the command's open one.
    auto* c = static_cast<C*>(xvt_tx_get_data(tx));
    if (c != nullptr && c->TextEdit == tx && EditedShape(c) != nullptr)
        EditedShape(c)->FitTextEdit(c->ViewWindow, tx);
}

template <class C>
void OpenEdit(C* c)
{
    DVTextShape* shape = EditedShape(c);
    if (shape == nullptr)
        return;
    // OpenTextEdit gives -1 when no edit opens; the command then has no edit, and Start ends with
    // nothing open.
    c->TextEdit = shape->OpenTextEdit(c->ViewWindow, -1);
    if (c->TextEdit == -1)
        return;
    // The command is stored as the edit's data so that the change callback can find it; one fit
    // runs at once so the first frame matches.
    xvt_tx_set_data(c->TextEdit, c);
    xvtp_tx_set_change_callback(c->TextEdit, FitOpenEdit<C>);
    FitOpenEdit<C>(c->TextEdit);
}

template <class C>
long EditEnds(C* c, bool update)
{
    if (c->TextEdit == -1)
        return 1;
    DVWindow* w = c->ViewWindow;
    // Closing or scrolling ends the edit and runs Do. After a scroll the window is updated; 1 is
    // returned either way.
    c->EndAndDo();
    if (update && w != nullptr)
        w->Update();
    return 1;
}

// The Undo item stays the base's even when no edit is open: a done text or typing command must
// still be undone.
template <class C>
long EditCommand(C* c, int16_t tag, int16_t shift, int16_t control)
{
    if (c->TextEdit == -1)
        return c->DVCommand::OnCommand(tag, shift, control);
    // Clipboard tags are swallowed while the edit is open.
    if (tag >= kFirstClipboardTag && tag <= kLastClipboardTag)
        return 0;
    // Font tags leave the edit open; every other tag ends the editing before the base handles it.
    if (tag < kFirstFontTag || tag > kLastFontTag)
        c->EndAndDo();
    return c->DVCommand::OnCommand(tag, shift, control);
}

template <class C>
long EditMouse(C* c, DVShape* shape, const DVWPoint& p)
{
    if (c->TextEdit == -1 || shape == nullptr)
        return 1;
    // A click outside the shape ends the edit and returns 1, so the click still goes on to other
    // handling.
    if (shape->HitTest(c->ViewWindow, p) != nullptr)
        return 0;   // the click belongs to the edit
    c->EndAndDo();
    return 1;
}

}  // namespace

DVTextCommand::DVTextCommand(DVTextShape* shape, DVShapeCollection* collection) : DVShapeCommand(shape, collection) {}

DVTextCommand::~DVTextCommand()
{
    // Destroys an edit that is still open.
    if (TextEdit != -1)
        xvt_tx_destroy(TextEdit);
}

long DVTextCommand::Finish()
{
    // A text command finished before it was done destroys its edit and its shape, since the shape
    // never entered the collection.
    if (CmdState == kNew || CmdState == kStarted) {
        if (TextEdit != -1) {
            xvt_tx_destroy(TextEdit);
            TextEdit = -1;
        }
        DestroyTree(Shape);
        Shape = nullptr;
    }
    return DVShapeCommand::Finish();
}

void DVTextCommand::Start()
{
    // Unlike the base Start, Do does not run here; it runs only when EndAndDo ends the edit.
    OpenEdit(this);
}

void DVTextCommand::EndEdit()
{
    if (TextEdit == -1 || Shape == nullptr)
        return;
    auto* text = static_cast<DVTextShape*>(Shape);
    DVWindow* w = ViewWindow;
    // The typed text is read into the shape before the edit is destroyed.
    text->ReadTextEdit(w, TextEdit);
    xvt_tx_destroy(TextEdit);
    TextEdit = -1;
    RefreshMenus(w);
    if (w != nullptr)
        w->UpdatePasteMenu();
    // A text left empty is destroyed and Shape cleared, so the following Do inserts nothing.
    if (!text->HasText()) {
        Shape->Removed();
        DestroyTree(Shape);
        Shape = nullptr;
    }
}

void DVTextCommand::EndAndDo()
{
    EndEdit();
    Do();
}

long DVTextCommand::OnChar(int16_t ch, int16_t, int16_t)
{
    return EditChar(this, ch);
}

long DVTextCommand::OnClose()
{
    return EditEnds(this, false);
}

long DVTextCommand::OnHScroll(int32_t, int16_t)
{
    return EditEnds(this, true);
}

long DVTextCommand::OnVScroll(int32_t, int16_t)
{
    return EditEnds(this, true);
}

long DVTextCommand::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    return EditCommand(this, tag, shift, control);
}

long DVTextCommand::OnWMouseDown(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    return EditMouse(this, Shape, p);
}

long DVTextCommand::SetEditFont(DVFont font, int)
{
    // Without an open edit the font is not applied and 1 is returned; otherwise both the shape and
    // the open edit get the font.
    if (TextEdit == -1 || Shape == nullptr)
        return 1;
    Shape->SetFont(font);
    if (ViewWindow != nullptr)
        ViewWindow->SetTextEditFont(TextEdit, font);
    return 0;
}

// ---- typing -----------------------------------------------------------------------------------------

DVTypingCommand::DVTypingCommand(DVTextShape* shape, DVShapeCollection* collection)
    : Shape(shape), Collection(collection), Saved(nullptr)
{
    CmdFlags |= kUndoable;
    if (Shape != nullptr) {
        // Saved holds a clone of the text as it was before typing, and Area starts as its bounds.
        Saved = static_cast<DVTextShape*>(Shape->Clone());
        Shape->GetBounds(Area);
    }
}

DVTypingCommand::~DVTypingCommand()
{
    if (TextEdit != -1)
        xvt_tx_destroy(TextEdit);
    // Destroys any open edit and the saved state.
    DestroyTree(Saved);
}

void DVTypingCommand::Start()
{
    DVWindow* w = ViewWindow;
    if (Collection != nullptr) {
        Collection->DeselectAll(w);
        RefreshMenus(w);
    }
    OpenEdit(this);
    if (TextEdit == -1)
        return;
    // The caret goes to the end of the text.
    const int n = xvt_tx_get_num_pars(TextEdit);
    if (n < 1)
        return;
    const int l = xvt_tx_get_num_par_lines(TextEdit, n - 1);
    if (l < 1)
        return;
    const int c = xvt_tx_get_num_chars(TextEdit, n - 1, l - 1);
    xvt_tx_set_sel(TextEdit, n - 1, l - 1, c, n - 1, l - 1, c);
}

void DVTypingCommand::EndTyping()
{
    if (TextEdit == -1 || Shape == nullptr || Saved == nullptr)
        return;
    DVWindow* w = ViewWindow;
    // After this read the shape holds the typed state and Saved the earlier one.
    Shape->ReadTextEdit(w, TextEdit);
    xvt_tx_destroy(TextEdit);
    TextEdit = -1;
    RefreshMenus(w);
    if (w != nullptr)
        w->UpdatePasteMenu();
    if (!Shape->IsEmpty() && TypedNone())
        Shape->Txt.Clear();
    DVWRect now;
    Shape->GetBounds(now);
    // Area grows to cover the text both before and after, so each toggle repaints both.
    Area |= now;
    if (Shape->RemoveWhenEmpty() && Shape->IsEmpty()) {
        // The shape is put back to the old state and Saved keeps the emptied one; Do's Toggle
        // swaps them again.
        Shape->SwapState(Saved);   // the emptied state goes at commit; until then undoable
        return;
    }
    if (!Shape->HasText()) {
        // An emptied text gets its former text back; nothing changes.
        Shape->SwapState(Saved);
        DestroyTree(Saved);
        Saved = nullptr;
        if (w != nullptr)
            w->Invalidate(&Area);
        // Shape is cleared, so Do and any later undo do nothing.
        Shape = nullptr;
        return;
    }
    if (!Saved->HasText()) {
        DestroyTree(Saved);   // typed into an empty text: kept, without an undo
        Saved = nullptr;
        return;
    }
    // The shape shows the old text again, so the Toggle run by Do swaps in the typed text.
    Shape->SwapState(Saved);
}

void DVTypingCommand::EndAndDo()
{
    EndTyping();
    Do();
}

void DVTypingCommand::Toggle()
{
    if (Shape == nullptr)
        return;
    DVWindow* w = ViewWindow;
    // Deselecting before the swap and selecting after it redraws the selection for the swapped
    // state; the parent is told the child's text changed.
    if (Collection != nullptr)
        Collection->Deselect(Shape, w);
    Shape->SwapState(Saved);
    if (w != nullptr) {
        w->Invalidate(&Area);
        w->Update();
    }
    if (Collection != nullptr)
        Collection->Select(Shape, w);
    if (DVShape* parent = Shape->GetParent())
        parent->ChildTextChanged(Shape, dynamic_cast<DVDocument*>(GetDocument()));
    RefreshMenus(w);
}

void DVTypingCommand::DoIt()
{
    Toggle();
}

void DVTypingCommand::UndoIt()
{
    Toggle();
}

void DVTypingCommand::CommitDone()
{
    // Once the typing can no longer be undone, only a shape left without text is removed.
    if (Shape == nullptr || Shape->HasText())
        return;
    Shape->Removed();
    // An emptied child leaves its parent first, which is laid out again without it.
    if (DVShape* parent = Shape->GetParent()) {
        DVWindow* w = ViewWindow;
        Shape->RemoveFromParent();
        if (w != nullptr) {
            // The parent is invalidated before and after its layout, so both its old and its new
            // extent are redrawn.
            parent->Invalidate(w);
            parent->SetLayoutValid(0);
            parent->UpdateLayout(w);
            parent->Invalidate(w);
            w->Invalidate(&Area);
        }
    }
    if (Collection != nullptr) {
        // The shape's tree is taken out of the collection before it is destroyed.
        DVRemoveShapeFunctor remove(Collection);
        Shape->ApplyTree(remove);
    }
    DestroyTree(Shape);
    Shape = nullptr;
}

long DVTypingCommand::OnUpdateUndoItem()
{
    // Typing into an empty text keeps no saved state, so this answers 1 instead of asking the
    // base.
    if (Saved == nullptr)
        return 1;
    return DVCommand::OnUpdateUndoItem();
}

long DVTypingCommand::OnChar(int16_t ch, int16_t, int16_t)
{
    return EditChar(this, ch);
}

long DVTypingCommand::OnClose()
{
    return EditEnds(this, false);
}

long DVTypingCommand::OnHScroll(int32_t, int16_t)
{
    return EditEnds(this, true);
}

long DVTypingCommand::OnVScroll(int32_t, int16_t)
{
    return EditEnds(this, true);
}

long DVTypingCommand::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    return EditCommand(this, tag, shift, control);
}

long DVTypingCommand::OnWMouseDbl(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    // A double-click is treated like a single click: inside the shape it stays with the edit,
    // outside it ends the edit.
    return EditMouse(this, Shape, p);
}

long DVTypingCommand::OnWMouseDown(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    return EditMouse(this, Shape, p);
}

long DVTypingCommand::SetEditFont(DVFont font, int)
{
    // Like the text command, this applies the font to the shape and the open edit, and returns 1
    // when no edit is open.
    if (TextEdit == -1 || Shape == nullptr)
        return 1;
    Shape->SetFont(font);
    if (ViewWindow != nullptr)
        ViewWindow->SetTextEditFont(TextEdit, font);
    return 0;
}
