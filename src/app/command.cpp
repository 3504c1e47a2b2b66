/*
 * DVCommand moves each command through the states kNew, kStarted, kDone, kUndone and kFinished.
 * Post calls Begin and Start, Do calls DoIt, UndoRedo switches between UndoIt and RedoIt, and
 * Finish commits whichever of done or undone was reached. Each step answers 1 when called from the
 * wrong state and 0 otherwise. After each change, an undoable command refreshes the top-level
 * window's undo item, and a command that is neither undoable nor transient is deleted by its owner
 * right after Do. Mouse events come in device coordinates and go on to the OnW handlers in the
 * view window's world coordinates.
 */
#include "app/command.h"

#include "app/tplvlwin.h"
#include "app/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 5

DVCommand::DVCommand() : OwnerHandler(nullptr), ViewWindow(nullptr), CmdState(kNew), CmdFlags(0) {}

long DVCommand::Post()
{
    // The window is copied from the owner before the state test, so even a refused second Post
    // fills it.
    if (TopLevelWindow == nullptr && OwnerHandler != nullptr)
        TopLevelWindow = OwnerHandler->TopLevelWindow;
    // Only the first Post runs Begin and Start; any later call answers 1 and changes nothing.
    if (CmdState != kNew)
        return 1;
    CmdState = kStarted;
    Begin();
    Start();
    return 0;
}

long DVCommand::Do()
{
    if (CmdState != kStarted)
        return 1;
    // The state is set before DoIt runs, so the undo-item refresh below sees kDone, which
    // OnUpdateUndoItem requires.
    CmdState = kDone;
    DoIt();
    if (IsUndoable() && TopLevelWindow != nullptr)
        TopLevelWindow->RefreshUndoItem();
    if (!IsUndoable() && !IsTransient() && OwnerHandler != nullptr)
        OwnerHandler->DeleteTopCommand();   // nothing may touch this command afterwards
    return 0;
}

long DVCommand::UndoRedo()
{
    // The state is switched before UndoIt or RedoIt runs. From kNew, kStarted or kFinished nothing
    // runs and the answer is 1.
    if (CmdState == kDone) {
        CmdState = kUndone;
        UndoIt();
    } else if (CmdState == kUndone) {
        CmdState = kDone;
        RedoIt();
    } else {
        return 1;
    }
    if (IsUndoable() && TopLevelWindow != nullptr)
        TopLevelWindow->RefreshUndoItem();
    return 0;
}

long DVCommand::Restart()
{
    if (CmdState != kDone && CmdState != kUndone)
        return 1;
    // A done or undone command that is not transient answers 0 and keeps its state.
    if (!IsTransient())
        return 0;
    // The state is saved before it is overwritten, so the matching commit can still be chosen.
    bool done = CmdState == kDone;
    CmdState = kStarted;
    if (done)
        CommitDone();
    else
        CommitUndone();
    // Back in kStarted, the next Do runs DoIt again on the committed state.
    Start();
    return 0;
}

long DVCommand::Finish()
{
    switch (CmdState) {
    case kDone:
        CmdState = kFinished;
        CommitDone();
        return 0;
    case kUndone:
        CmdState = kFinished;
        CommitUndone();
        return 0;
    case kNew:
    case kStarted:
    case kFinished:
        // These states have nothing to commit. A second Finish therefore answers 0 and commits
        // nothing again.
        CmdState = kFinished;
        return 0;
    default:
        return 1;
    }
}

WINDOW DVCommand::GetWindow()
{
    return ViewWindow != nullptr ? ViewWindow->GetWindow() : nullptr;
}

long DVCommand::Destroy()
{
    // The parent is read before any teardown. It is notified, unlinked from and possibly destroyed
    // after OnDestroy.
    DVEventHandler* parent = GetParent();
    Finish();
    long r = OnDestroy();
    if (parent != nullptr)
        parent->CommandFinished(this);
    // The command is popped when it is the owner's top command; otherwise it is removed from the
    // parent's children.
    if (OwnerHandler != nullptr && OwnerHandler->TopCommand == this)
        OwnerHandler->PopCommand();
    else if (parent != nullptr)
        parent->RemoveChild(this);
    if (parent != nullptr)
        parent->HistoryChanged();
    // When OnDestroy answers 1, the parent is destroyed as well, and its result becomes this
    // call's result.
    if (r == 1 && parent != nullptr)
        r = parent->Destroy();
    // Deletion comes last, so the caller must not use the command after Destroy returns.
    delete this;
    return r;
}

long DVCommand::OnCommand(int16_t tag, int16_t, int16_t)
{
    // Only the undo item is handled here. Any other tag answers 1, so it goes on to other
    // handlers.
    if (tag == kUndoItemTag && IsUndoable()) {
        UndoRedo();
        return 0;
    }
    return 1;
}

long DVCommand::OnUpdateMenus(DVTopLevelWindow*, int16_t, int16_t* undoHandled)
{
    // Only the first undoable command that updates the item successfully sets *undoHandled. The
    // answer is always 1.
    if (IsUndoable() && undoHandled != nullptr && *undoHandled == 0 && OnUpdateUndoItem() == 0)
        *undoHandled = 1;
    return 1;
}

long DVCommand::OnUpdateUndoItem()
{
    if (!IsUndoable() || (CmdState != kDone && CmdState != kUndone) || TopLevelWindow == nullptr)
        return 1;
    // The first argument is true when the command is undone, so the title can offer redo.
    TopLevelWindow->SetUndoItemTitle(CmdState == kUndone, GetName());
    TopLevelWindow->EnableMenuItem(kUndoItemTag, true);
    return 0;
}

namespace {

DVWPoint ToWorld(DVWindow* view, PNT where)
{
    // Without a view, the device point is copied unchanged into a world point.
    return view != nullptr ? view->GetTransform().DevToWorld(where) : DVWPoint(where.h, where.v);
}

}  // namespace

long DVCommand::OnMouseDbl(PNT where, int16_t shift, int16_t control, int16_t button)
{
    return OnWMouseDbl(ToWorld(ViewWindow, where), shift, control, button);
}

long DVCommand::OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button)
{
    return OnWMouseDown(ToWorld(ViewWindow, where), shift, control, button);
}

long DVCommand::OnMouseMove(PNT where)
{
    return OnWMouseMove(ToWorld(ViewWindow, where));
}

long DVCommand::OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button)
{
    return OnWMouseUp(ToWorld(ViewWindow, where), shift, control, button);
}
