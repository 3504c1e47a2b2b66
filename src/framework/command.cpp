/*
 * Implements the command life cycle and drag tracking. Post moves a new command to started and
 * runs Begin then Start. Do and UndoRedo move it between done and undone, and for an undoable
 * command they adjust its document's change count and refresh the Undo item. Restart and Finish
 * commit the current outcome, and Destroy unlinks the command from its owner's history or its
 * parent before deleting it. Mouse and update events arrive in device coordinates and are passed
 * on in the view window's world coordinates. DVTrackCommand runs a drag: the press starts XOR
 * feedback, moves past the hysteresis redraw it, and the release erases it and calls Do.
 */
#include "framework/command.h"

#include <cstdlib>

#include "framework/tplvlwin.h"
#include "framework/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 5

namespace {

// The document whose changes an undoable command counts: the parent of its top-level window. A
// command without one (a window under the application, a dialog) counts nothing.
DVDocumentHooks* DocumentOf(DVCommand* c)
{
    // dynamic_cast answers null both when there is no document and when the document is not a
    // DVDocumentHooks, so every caller must check for null.
    return dynamic_cast<DVDocumentHooks*>(c->GetDocument());
}

void CountChange(DVCommand* c, int delta)
{
    DVDocumentHooks* doc = DocumentOf(c);
    if (doc == nullptr)
        return;
    // Only the sign matters: a positive delta increments the count, and zero or any negative value
    // decrements it.
    if (delta > 0)
        doc->IncrementChangeCount();
    else
        doc->DecrementChangeCount();
}

}  // namespace

DVCommand::DVCommand() : OwnerHandler(nullptr), ViewWindow(nullptr), CmdState(kNew), CmdFlags(0) {}

long DVCommand::Post()
{
    // TopLevelWindow is filled in even for a command that was already posted, but a second Post
    // answers 1 and does not run Begin or Start again.
    if (TopLevelWindow == nullptr && OwnerHandler != nullptr)
        TopLevelWindow = OwnerHandler->TopLevelWindow;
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
    // CmdState is already kDone while DoIt runs, so a DoIt that reads the state sees the command
    // as done.
    CmdState = kDone;
    DoIt();
    if (IsUndoable()) {
        CountChange(this, +1);
        if (TopLevelWindow != nullptr)
            TopLevelWindow->RefreshUndoItem();
    }
    // A command that is neither undoable nor transient leaves its owner's history as soon as it is
    // done. An undoable or transient command stays there for UndoRedo or Restart.
    if (!IsUndoable() && !IsTransient() && OwnerHandler != nullptr)
        OwnerHandler->DeleteTopCommand();   // nothing may touch this command afterwards
    return 0;
}

long DVCommand::UndoRedo()
{
    int delta;
    // Done goes to undone with a count of -1, and undone goes to done with +1. New, started or
    // finished answers 1 and counts nothing.
    if (CmdState == kDone) {
        CmdState = kUndone;
        UndoIt();
        delta = -1;
    } else if (CmdState == kUndone) {
        CmdState = kDone;
        RedoIt();
        delta = +1;
    } else {
        return 1;
    }
    if (IsUndoable()) {
        CountChange(this, delta);
        if (TopLevelWindow != nullptr)
            TopLevelWindow->RefreshUndoItem();
    }
    return 0;
}

long DVCommand::Restart()
{
    if (CmdState != kDone && CmdState != kUndone)
        return 1;
    // A done or undone command that is not transient answers 0 but keeps its state, and nothing is
    // committed.
    if (!IsTransient())
        return 0;
    // A transient command commits its current outcome, returns to kStarted and runs Start again,
    // so it can be done once more without a new Post.
    bool done = CmdState == kDone;
    CmdState = kStarted;
    if (done)
        CommitDone();
    else
        CommitUndone();
    Start();
    return 0;
}

long DVCommand::Finish()
{
    // Only done and undone commit anything. Because finished goes to finished, a second Finish
    // commits nothing. A state outside 0 to 4 answers 1.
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

DVViewportXform& DVCommand::GetTransform()
{
    // A single default-constructed transform is shared by every command that has no view window.
    static DVViewportXform identity;
    return ViewWindow != nullptr ? ViewWindow->GetTransform() : identity;
}

long DVCommand::Update(RCT rct)
{
    if (DVEventHandler* p = GetParent())
        p->Update(rct);
    return OnUpdate(rct);
}

long DVCommand::WUpdate(const DVWRect& r)
{
    if (DVEventHandler* p = GetParent())
        p->WUpdate(r);
    return OnWUpdate(r);
}

long DVCommand::OnUpdate(RCT rct)
{
    // Without a view window, device and world coordinates are taken as equal, and the rectangle is
    // copied field by field.
    if (ViewWindow == nullptr)
        return OnWUpdate(DVWRect(rct.left, rct.top, rct.right, rct.bottom));
    // The view's draw tools are saved before OnWUpdate and restored after it, so the pen, brush or
    // XOR mode set for feedback does not stay on the view.
    DVDrawTools saved;
    ViewWindow->GetDrawTools(&saved);
    long r = OnWUpdate(ViewWindow->GetTransform().DevToWorld(rct));
    ViewWindow->SetDrawTools(saved);
    return r;
}

long DVCommand::Destroy()
{
    // The parent is read before Finish and OnDestroy because it is still needed after both.
    DVEventHandler* parent = GetParent();
    Finish();
    // DVCommand::OnDestroy answers 1. That value also destroys the parent: it then gets no
    // HistoryChanged, and its Destroy result becomes the answer.
    long r = OnDestroy();
    if (parent != nullptr)
        parent->CommandFinished(this);
    // A command at the top of its owner's history is popped from it; any other command is removed
    // from its parent's children.
    if (OwnerHandler != nullptr && OwnerHandler->TopCommand == this)
        OwnerHandler->PopCommand();
    else if (parent != nullptr)
        parent->RemoveChild(this);
    // A parent that is destroyed next is not told: a command that drives a gesture would take
    // the end of its tracker for the end of the gesture, post its result into the history being
    // torn down and delete itself before its own destruction.
    if (parent != nullptr && r != 1)
        parent->HistoryChanged();
    if (r == 1 && parent != nullptr)
        r = parent->Destroy();
    // The command is deleted last, and the answer is returned from a local.
    delete this;
    return r;
}

long DVCommand::OnCommand(int16_t tag, int16_t, int16_t)
{
    if (tag == kUndoItemTag && IsUndoable()) {
        UndoRedo();
        return 0;
    }
    return 1;
}

long DVCommand::OnUpdateMenus(DVTopLevelWindow*, int16_t, int16_t* undoHandled)
{
    if (IsUndoable() && undoHandled != nullptr && *undoHandled == 0 && OnUpdateUndoItem() == 0)
        *undoHandled = 1;
    return 1;
}

long DVCommand::OnUpdateUndoItem()
{
    if (!IsUndoable() || (CmdState != kDone && CmdState != kUndone) || TopLevelWindow == nullptr)
        return 1;
    TopLevelWindow->SetUndoItemTitle(CmdState == kUndone, GetName());
    DVDocumentHooks* doc = DocumentOf(this);
    TopLevelWindow->EnableMenuItem(kUndoItemTag, doc == nullptr || !doc->IsReadOnly());
    return 0;
}

namespace {

DVWPoint ToWorld(DVWindow* view, PNT where)
{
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

// ---- tracking -------------------------------------------------------------------------------

DVTrackCommand::DVTrackCommand() : TrackPhase(0), Constrain(0), Hysteresis(1)
{
    // Feedback uses a 1-pixel solid black pen and a hollow brush, so only outlines are drawn.
    InitPen(FeedbackPen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    InitBrush(FeedbackBrush, PAT_HOLLOW, kColorWhite);
}

DVWRect& DVTrackCommand::GetTrackRect(DVWRect& out) const
{
    out.Set(Anchor, CurPoint);
    return out;
}

long DVTrackCommand::OnWMouseDown(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    // A press is taken only by a started command that is idle; a press during a drag answers 1 and
    // passes on.
    if (CmdState != kStarted || TrackPhase != 0)
        return 1;
    // The pointer stays trapped to the view window until OnWMouseUp releases it, so the moves and
    // the release come here even outside the window.
    if (ViewWindow != nullptr && ViewWindow->GetWindow() != nullptr)
        xvt_win_trap_pointer(ViewWindow->GetWindow());
    // All four points start at the press point, so FeedbackStart draws at Anchor to Anchor and the
    // first move erases exactly that.
    Anchor = PrevPoint = RawPoint = CurPoint = p;
    TrackPhase = 1;
    FeedbackStart();
    TrackStart();
    return 0;
}

// A press that is the second of a double click starts no drag: its feedback leaves the screen
// before the double click goes on to the window, which may open a dialog that the release never
// gets past, so that nothing of it stays drawn there. The release still ends the gesture.
long DVTrackCommand::OnWMouseDbl(const DVWPoint&, int16_t, int16_t, int16_t)
{
    // Only phase 1 qualifies. A double click that comes after a move (phase 2) answers 1 and
    // leaves the drag running.
    if (CmdState != kStarted || TrackPhase != 1)
        return 1;
    // The same tools and XOR mode that FeedbackStart used are set again, so FeedbackEnd's redraw
    // erases the figure.
    if (ViewWindow != nullptr) {
        ViewWindow->SetPen(FeedbackPen);
        ViewWindow->SetBrush(&FeedbackBrush);
        ViewWindow->SetDrawMode(M_XOR);
    }
    FeedbackEnd();
    TrackPhase = kTrackDoubleClick;
    // Answering 1 lets the double click go on to the window.
    return 1;
}

long DVTrackCommand::OnWMouseMove(const DVWPoint& p)
{
    if (CmdState != kStarted)
        return 1;
    if (TrackPhase == kTrackDoubleClick)
        return 0;
    if (TrackPhase == 1)
        TrackPhase = 2;
    else if (TrackPhase != 2)
        return 1;
    // Distances are measured in device pixels from RawPoint, the last accepted unconstrained
    // point. A move is ignored only if both axes stay under the limit. With Hysteresis 3, a move
    // of (2,1) is ignored and a move of (3,0) is accepted; with 1, any change of a pixel counts.
    if (Hysteresis > 0) {
        PNT a = GetTransform().WorldToDev(p);
        PNT b = GetTransform().WorldToDev(RawPoint);
        if (std::abs(a.v - b.v) < Hysteresis && std::abs(a.h - b.h) < Hysteresis)
            return 0;
    }
    CurPoint = p;
    if (Constrain)
        ConstrainPoint();
    FeedbackMove();
    TrackMove();
    // PrevPoint keeps the constrained point, the one the feedback drew. RawPoint keeps the
    // unconstrained one for the next hysteresis test.
    PrevPoint = CurPoint;
    RawPoint = p;
    return 0;
}

long DVTrackCommand::OnWMouseUp(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    if (CmdState != kStarted || (TrackPhase != 1 && TrackPhase != 2 && TrackPhase != kTrackDoubleClick))
        return 1;
    // After a double click the feedback is already erased, and a second XOR draw would put it back
    // on the screen.
    const bool feedbackShown = TrackPhase != kTrackDoubleClick;
    TrackPhase = 3;
    // The release point is taken even if it lies within the hysteresis, so TrackEnd and Do see
    // where the button went up. FeedbackEnd erases at PrevPoint, where the figure was drawn.
    CurPoint = p;
    if (Constrain)
        ConstrainPoint();
    if (feedbackShown)
        FeedbackEnd();
    TrackEnd();
    xvt_win_release_pointer();
    Do();   // may delete this command: nothing may follow
    return 0;
}

void DVTrackCommand::FeedbackStart()
{
    if (ViewWindow == nullptr)
        return;
    ViewWindow->SetPen(FeedbackPen);
    ViewWindow->SetBrush(&FeedbackBrush);
    ViewWindow->SetDrawMode(M_XOR);
    DrawFeedback(DVWRect(Anchor, CurPoint));
}

void DVTrackCommand::FeedbackMove()
{
    // When constraining maps a move onto the point already drawn, the figure is neither erased nor
    // redrawn and the view does not auto-scroll.
    if (PrevPoint == CurPoint)
        return;
    // The old figure is erased before the view scrolls and repaints, and the new one is drawn
    // after that, so no XOR figure is in the pixels that scrolling moves.
    DrawFeedback(DVWRect(Anchor, PrevPoint));
    if (ViewWindow != nullptr) {
        ViewWindow->AutoScroll(CurPoint);
        ViewWindow->Update();
    }
    DrawFeedback(DVWRect(Anchor, CurPoint));
}

void DVTrackCommand::FeedbackEnd()
{
    DrawFeedback(DVWRect(Anchor, PrevPoint));
}

void DVTrackCommand::ConstrainPoint()
{
    // gEventShift equal to 1 means Shift was held at the current event; the point is then
    // constrained relative to Anchor.
    if (gEventShift == 1)
        CurPoint.ConstrainSquareMax(Anchor);
}

void DVRectTrackCommand::DrawFeedback(const DVWRect& r)
{
    if (ViewWindow != nullptr)
        ViewWindow->DrawRect(r);
}

void DVLineTrackCommand::DrawFeedback(const DVWRect& r)
{
    if (ViewWindow == nullptr)
        return;
    ViewWindow->MoveTo(r.TopLeft());
    ViewWindow->LineTo(DVWPoint(r.right, r.bottom));
}

void DVLineTrackCommand::ConstrainPoint()
{
    if (gEventShift == 1)
        CurPoint.Constrain45(Anchor);
}
