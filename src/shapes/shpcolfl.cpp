/*
 * Implements the kinds of pending collection change and the undoable command that carries one.
 * Start marks the selection, lets the change widen those marks in Prepare, measures the area they
 * cover and then does the command. Doing and redoing attach the change as the collection's Filter,
 * so every walk sees the collection as the change will leave it; undoing detaches it. Commit is
 * where a change rewrites the list, and CommitDone hands the filter to the collection's
 * ReleaseFilter.
 */
#include "shapes/shpcolfl.h"

#include "framework/window.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"

// ---- the kinds ------------------------------------------------------------------------------

void DVClearChange::Prepare()
{
    // Start has already marked the selection; widening the marks here makes the shapes joined to
    // it vanish with it.
    Collection->MarkSelectionClosure();
}

void DVClearChange::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    // The cleared shapes stay in the list, which is what lets an undo bring them back, but while
    // the change is attached no walk, draw or search meets them.
    ForEachUnmarked(functor, node);
}

void DVClearChange::Commit()
{
    // Separate passes: every shape hears Removed while its edges and parents are still in place,
    // and nothing is deleted while another shape may still point at it.
    DVRemovedFunctor removed;
    ForEachMarked(removed, nullptr);
    DVDisconnectEdgeFunctor disconnect;
    ForEachMarked(disconnect, nullptr);
    DVDetachFromParentFunctor detach;
    ForEachMarked(detach, nullptr);
    // This is the last pass, so every earlier pass has already seen the shapes intact. The live
    // iterators let the walk go on after the shape it is on is removed and deleted.
    DVDeleteShapeFunctor del(Collection);
    ForEachMarked(del, nullptr);
}

namespace {

// Moves the walked shapes to the end of the collection's list, keeping their order.
template <typename Walk>
void MoveToEnd(DVShapeCollection* collection, Walk walk)
{
    // Each walked shape leaves the list for the temporary collection and is then appended back in
    // the same order. For example, A B C D with B and D walked becomes A C, then A C B D. The
    // temporary is empty again when its destructor runs.
    DVShapeCollection temporary;
    DVMoveToCollectionFunctor out(collection, &temporary);
    walk(out);
    DVMoveToCollectionFunctor back(&temporary, collection);
    temporary.ForEachOwn(back);
}

}  // namespace

void DVBringToFrontChange::Prepare()
{
    Collection->MarkChildrenOfMarked();
}

void DVBringToFrontChange::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    // Marked shapes come last in every walk, so they draw in front and win the last-match
    // searches. For example, A B C with B marked is shown as A C B.
    ForEachUnmarked(functor, node);
    ForEachMarked(functor, node);
}

void DVBringToFrontChange::Commit()
{
    MoveToEnd(Collection, [this](DVShapeFunctor& f) { ForEachMarked(f, nullptr); });
}

void DVSendToBackChange::Prepare()
{
    Collection->MarkChildrenOfMarked();
}

void DVSendToBackChange::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    ForEachMarked(functor, node);
    ForEachUnmarked(functor, node);
}

void DVSendToBackChange::Commit()
{
    // Moving the unmarked shapes to the end leaves the marked ones before them. For example, A B C
    // with B marked becomes B A C.
    MoveToEnd(Collection, [this](DVShapeFunctor& f) { ForEachUnmarked(f, nullptr); });
}

DVPasteChange::DVPasteChange(DVShapeCollection* collection, DVShapeCollection* pasted, DVWindow* window)
    : DVCollectionChange(collection), Pasted(pasted)
{
    // Only the pasted shapes should end up selected.
    if (Collection != nullptr)
        Collection->DeselectAll(window);
    if (Pasted != nullptr) {
        // Not drawn: the pasted shapes are not on screen until the change is attached.
        DVWindow* keep = Pasted->GetWindow();
        Pasted->SetWindow(nullptr);
        Pasted->SelectAll(nullptr);
        Pasted->SetWindow(keep);
        // The marks let marked walks of the collection reach the pasted shapes once the change is
        // attached, for example when the command measures its new area.
        Pasted->MarkAll();
    }
}

DVPasteChange::~DVPasteChange()
{
    if (Pasted == nullptr)
        return;
    // Edges and parent links go first so that no shape is deleted while another still points at
    // it. After Commit, Pasted is empty and nothing is deleted.
    Pasted->DisconnectEdges();
    Pasted->DetachAll();
    delete Pasted;
}

void DVPasteChange::ForEach(DVShapeFunctor& functor, DVNode* node)
{
    // A node's edges are the graph's, wherever their shapes are kept: walked once.
    Collection->ForEachOwn(functor, node);
    if (node == nullptr && Pasted != nullptr)
        Pasted->ForEach(functor);
}

void DVPasteChange::Commit()
{
    if (Pasted == nullptr)
        return;
    // Each shape is appended in walk order, so the pasted shapes end up in front of the existing
    // ones.
    DVMoveToCollectionFunctor move(Pasted, Collection);
    Pasted->ForEach(move);
}

// ---- the command ----------------------------------------------------------------------------

DVCollectionChangeCommand::DVCollectionChangeCommand(DVShapeCollection* collection, DVCollectionChange* change)
    : Collection(collection), Change(change)
{
    CmdFlags |= kUndoable;
}

DVCollectionChangeCommand::~DVCollectionChangeCommand()
{
    delete Change;
}

const char* DVCollectionChangeCommand::GetName()
{
    return Change != nullptr ? Change->GetName() : "Collection Change";
}

void DVCollectionChangeCommand::Start()
{
    if (Collection != nullptr) {
        Collection->MarkSelected();
        if (Change != nullptr)
            Change->Prepare();
        // The area is measured before the filter is attached, so it covers the marked shapes where
        // they are drawn now.
        Collection->GetInvalidRect(OldArea, ViewWindow, kWalkMarked);
    }
    Do();
}

void DVCollectionChangeCommand::DoIt()
{
    if (Change != nullptr)
        ShowChange(Change);
}

void DVCollectionChangeCommand::UndoIt()
{
    // Passing null detaches the change, and the collection shows its own list again.
    ShowChange(nullptr);
}

void DVCollectionChangeCommand::CommitDone()
{
    if (Collection != nullptr)
        Collection->ReleaseFilter();
}

void DVCollectionChangeCommand::ShowChange(DVCollectionChange* value)
{
    if (Collection == nullptr)
        return;
    DVWindow* w = ViewWindow;
    Collection->DrawHandles(w, nullptr);
    Collection->SelectMarked();
    if (w != nullptr)
        w->Invalidate(&OldArea);
    Collection->SetFilter(value);
    // The first call comes from Start's Do, with the change attached. Later undos and redos reuse
    // that area rather than measuring it again.
    if (!NewAreaKnown) {
        Collection->GetInvalidRect(NewArea, w, kWalkMarked);
        NewAreaKnown = 1;
    }
    if (w != nullptr)
        w->Invalidate(&NewArea);
    if (w != nullptr) {
        w->UpdateEditMenu();
        w->UpdateAttrMenus();
    }
}
