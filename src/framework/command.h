// Commands: event handlers that make one change, sit in the history of the handler that posted
// them and can be undone (one level). The history itself belongs to DVEventHandler.
//
// State machine of CmdState:
//   0 new --Post--> 1 started --Do--> 2 done <--UndoRedo--> 3 undone
//   2 done / 3 undone --Finish--> 4 finished (CommitDone / CommitUndone run)
//   0, 1, 4 --Finish--> 4 (nothing else runs)
// Any other combination changes nothing and answers 1.
//
// An undoable command counts its Do and Redo as changes of its document (the parent of its
// top-level window) and its Undo as one change less; a command without a document counts nothing
// and keeps its Undo item enabled.
#pragma once

#include <cstdint>

#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/shptool.h"

class DVViewportXform;
class DVWindow;

class DVCommand : public DVEventHandler {
public:
    DVEventHandler* OwnerHandler;   // whose history holds the command
    DVWindow* ViewWindow;           // the owner's view window at push time
    uint8_t CmdState;
    uint8_t CmdFlags;               // bit 0 undoable, bit 1 transient

    enum : uint8_t { kUndoable = 1, kTransient = 2 };
    enum : uint8_t { kNew = 0, kStarted = 1, kDone = 2, kUndone = 3, kFinished = 4 };

    DVCommand();

    int IsUndoable() const { return (CmdFlags & kUndoable) != 0; }
    int IsTransient() const { return (CmdFlags & kTransient) != 0; }
    DVViewportXform& GetTransform();

    virtual long Post();
    virtual long Do();
    virtual long UndoRedo();
    virtual long Restart();
    virtual long Finish();
    virtual void Begin() {}
    virtual void Start() {}
    virtual void DoIt() {}
    virtual void UndoIt() {}
    virtual void RedoIt() { DoIt(); }
    virtual void CommitDone() {}
    virtual void CommitUndone() {}

    WINDOW GetWindow() override;
    long Destroy() override;
    // Feedback is drawn over the view: the handler below repaints first.
    long Update(RCT rct) override;
    long WUpdate(const DVWRect& r) override;
    long OnUpdate(RCT rct) override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    long OnUpdateUndoItem() override;

    // A command passes on what it does not use, so events reach the previous command or the
    // handler.
    long OnClose() override { return 1; }
    long OnControl(int16_t, CONTROL_INFO) override { return 1; }
    long OnCreate() override { return 1; }
    long OnDestroy() override { return 1; }
    long OnFocus(int16_t) override { return 1; }
    long OnFont(FONT, int32_t) override { return 1; }
    long OnHScroll(int32_t, int16_t) override { return 1; }
    long OnQuit(int16_t) override { return 1; }
    long OnSize(int16_t, int16_t) override { return 1; }
    long OnTimer(int32_t) override { return 1; }
    long OnUser(int32_t, void*) override { return 1; }
    long OnVScroll(int32_t, int16_t) override { return 1; }
    long OnWMouseDbl(const DVWPoint&, int16_t, int16_t, int16_t) override { return 1; }
    long OnWMouseDown(const DVWPoint&, int16_t, int16_t, int16_t) override { return 1; }
    long OnWMouseMove(const DVWPoint&) override { return 1; }
    long OnWMouseUp(const DVWPoint&, int16_t, int16_t, int16_t) override { return 1; }
    long OnWUpdate(const DVWRect&) override { return 1; }
    // Mouse events in world coordinates of the view window.
    long OnMouseDbl(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnMouseMove(PNT where) override;
    long OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button) override;
};

// A command made by dragging the mouse: it follows the button from down to up with rubber-band
// feedback drawn in XOR on the view window (drawing the same figure twice restores the view), and
// runs Do when the button goes up.
//
// TrackPhase: 0 idle, 1 button down, 2 moving, 3 button up (once per posted command);
// kTrackDoubleClick: the press was the second of a double click, its feedback is off the screen and
// the release only ends the gesture.
constexpr uint8_t kTrackDoubleClick = 4;
class DVTrackCommand : public DVCommand {
public:
    DVWPoint Anchor;      // where the button went down
    DVWPoint PrevPoint;   // where the feedback now on screen ends
    DVWPoint RawPoint;    // unconstrained point of the last accepted move (hysteresis reference)
    DVWPoint CurPoint;    // current point, constrained when Constrain is set
    uint8_t TrackPhase;
    uint8_t Constrain;
    int32_t Hysteresis;   // device pixels a move must reach; 0 or less: every move counts
    DVPen FeedbackPen;
    DVBrush FeedbackBrush;

    DVTrackCommand();

    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnWMouseMove(const DVWPoint& p) override;
    long OnWMouseUp(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnWMouseDbl(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;

    virtual void TrackStart() {}
    virtual void TrackMove() {}
    virtual void TrackEnd() {}
    virtual void FeedbackStart();
    virtual void FeedbackMove();
    virtual void FeedbackEnd();
    virtual void DrawFeedback(const DVWRect&) {}
    virtual void ConstrainPoint();

    // The rectangle from Anchor to CurPoint, not normalised.
    DVWRect& GetTrackRect(DVWRect& out) const;
};

// Rubber rectangle; Shift makes it square.
class DVRectTrackCommand : public DVTrackCommand {
public:
    void DrawFeedback(const DVWRect& r) override;
};

// Rubber line; Shift snaps it to horizontal, vertical or diagonal.
class DVLineTrackCommand : public DVTrackCommand {
public:
    void DrawFeedback(const DVWRect& r) override;
    void ConstrainPoint() override;
};
