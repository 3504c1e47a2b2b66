// The commands of shape editing: creating shapes by click or drag, area selection, moving the
// selection, dragging an edge's end to another node, resizing by a handle, creating a text block
// and typing into a text shape in place.
//
// Every gesture runs in one pattern on the single-level history: a driver command posts a mouse
// tracker (or the tracker is the first command posted); the tracker follows the button from down
// to up with XOR feedback, drawn and erased exactly; when it has finished, the driver (in
// HistoryChanged) or the tracker (in its own Do) takes itself off the history, posts the undoable
// command that carries the result and deletes itself. Undoable commands measure the area they
// change once, on their first DoIt, and invalidate the old and the new area on every do and undo.
//
// The window is the command's view window, the owner is the handler whose history holds the
// command, and the shift flag is the framework's gEventShift of the last mouse or key event.
#pragma once

#include <cstdint>

#include "framework/command.h"
#include "framework/geometry.h"
#include "shapes/graph.h"
#include "platform/toolkit/toolkit.h"

class DVShape;
class DVShapeCollection;
class DVTextShape;

// ---- creation ---------------------------------------------------------------------------------

// The undoable insertion of a new shape with its descendants. An edge shape is kept disconnected
// from construction until DoIt connects it to the ends it had.
class DVShapeCommand : public DVCommand {
public:
    DVShapeCommand(DVShape* shape, DVShapeCollection* collection);

    const char* GetName() override { return "Shape"; }
    void Start() override;
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;
    void CommitUndone() override;
    long OnUpdateUndoItem() override;

    DVShape* Shape;
    DVEdge* Edge;
    DVEdgeEnds Ends;
    DVShapeCollection* Collection;
};

// Drives the creation of a shape by dragging out its bounds.
class DVCreateShapeCommand : public DVCommand {
public:
    DVCreateShapeCommand(DVShape* shape, DVShapeCollection* collection) : Shape(shape), Collection(collection) {}
    // A drag that never ended (its window went first) leaves the new shape here: it is destroyed.
    ~DVCreateShapeCommand() override;
    void Start() override;
    void HistoryChanged() override;

    DVShape* Shape;
    DVShapeCollection* Collection;
};

class DVCreateShapeTracker : public DVTrackCommand {
public:
    explicit DVCreateShapeTracker(DVShape* shape) : Shape(shape) {}
    void FeedbackStart() override;
    void FeedbackMove() override;
    void FeedbackEnd() override;
    void ConstrainPoint() override;

    DVShape* Shape;
};

// ---- selection and moving -----------------------------------------------------------------------

// A press on an empty spot: the rubber-band rectangle selects (with shift: toggles) what it holds.
class DVAreaSelectCommand : public DVCommand {
public:
    explicit DVAreaSelectCommand(DVShapeCollection* collection) : Collection(collection) {}
    const char* GetName() override { return "Area Select"; }
    void Start() override;
    void CommandFinished(DVCommand* command) override;
    void HistoryChanged() override;

    DVShapeCollection* Collection;
};

// A press on a shape: ghosts of the pressed shape, of the whole selection and of a single node's
// edges follow the mouse; the release posts the move, or the shape's click command.
class DVMoveTracker : public DVTrackCommand {
public:
    DVMoveTracker(DVShape* shape, int wasSelected, DVShapeCollection* collection);
    ~DVMoveTracker() override;

    long Do() override;
    void FeedbackStart() override;
    void FeedbackMove() override;
    void FeedbackEnd() override;
    void ConstrainPoint() override;

    DVShapeCollection* OutlineGhosts = nullptr;
    DVShapeCollection* EdgeGhosts = nullptr;
    DVShapeCollection* Collection;
    DVShape* Shape;
    uint8_t WasSelected;
    uint8_t Moved = 0;

private:
    void BuildGhosts();
    void DrawGhosts();
};

class DVMoveCommand : public DVCommand {
public:
    DVMoveCommand(const DVWPoint& delta, DVShapeCollection* collection);
    const char* GetName() override { return "Move"; }
    void Start() override;
    void DoIt() override;
    void UndoIt() override;

    DVWPoint Delta;
    DVWRect OldArea;
    DVWRect NewArea;
    DVShapeCollection* Collection;

private:
    void MoveMarked(const DVWPoint& delta);
};

// ---- edges ----------------------------------------------------------------------------------------

// Drags one end of an edge (End 1: its first end, 2: its second) to another node.
class DVEdgeEndTracker : public DVLineTrackCommand {
public:
    DVEdgeEndTracker(DVEdge* edge, int end, DVShapeCollection* collection);
    long Do() override;

    DVEdge* Edge;
    int End;
    DVShapeCollection* Collection;
};

class DVMoveEdgeEndCommand : public DVCommand {
public:
    DVMoveEdgeEndCommand(DVEdge* edge, const DVEdgeEnds& oldEnds, const DVEdgeEnds& newEnds,
                         DVShapeCollection* collection);
    const char* GetName() override { return "Move"; }
    void Start() override;
    void DoIt() override;
    void UndoIt() override;

    DVEdge* Edge;
    DVEdgeEnds OldEnds;
    DVEdgeEnds NewEnds;
    DVWRect OldArea;
    DVWRect NewArea;
    uint8_t NewAreaKnown = 0;
    DVShapeCollection* Collection;

private:
    void Reconnect(const DVEdgeEnds& ends);
};

// ---- resizing ---------------------------------------------------------------------------------------

// Drives a resize by one handle: a shallow clone of the shape (the ghost) is resized under the
// mouse; a changed, valid size is posted as a DVSizeChangeCommand.
class DVResizeShapeCommand : public DVCommand {
public:
    DVResizeShapeCommand(DVShape* shape, DVShapeCollection* collection, int handle);
    ~DVResizeShapeCommand() override;
    void Start() override;
    void HistoryChanged() override;

    DVShape* Shape;
    DVShape* Ghost;
    DVShapeCollection* Collection;
    int Handle;

private:
    // The ghost's corners before the drag: a ghost that was not resized posts nothing.
    DVWPoint GhostCorner1, GhostCorner2;
};

class DVResizeTracker : public DVTrackCommand {
public:
    DVResizeTracker(DVShape* ghost, int handle) : Ghost(ghost), Handle(handle) {}
    void FeedbackStart() override;
    void FeedbackMove() override;
    void FeedbackEnd() override;
    void ConstrainPoint() override;

    DVShape* Ghost;
    int Handle;
    uint8_t Drawn = 0;
};

class DVSizeChangeCommand : public DVCommand {
public:
    DVSizeChangeCommand(DVShape* shape, DVShapeCollection* collection, const DVWPoint& old1, const DVWPoint& old2,
                        const DVWPoint& new1, const DVWPoint& new2);
    const char* GetName() override { return "Size Change"; }
    void Start() override;
    void DoIt() override;
    void UndoIt() override;

    DVShape* Shape;
    DVShapeCollection* Collection;
    DVWPoint OldCorner1, OldCorner2, NewCorner1, NewCorner2;
    DVWRect OldArea;
    DVWRect NewArea;
    uint8_t NewAreaKnown = 0;

private:
    void Resize(const DVWPoint& to1, const DVWPoint& to2, DVWPoint& read1, DVWPoint& read2,
                const DVWPoint& from1, const DVWPoint& from2);
};

// ---- text -----------------------------------------------------------------------------------------

// Drags out the box of a new text block; the release posts its DVTextCommand.
class DVCreateTextTracker : public DVRectTrackCommand {
public:
    DVCreateTextTracker(DVTextShape* shape, DVShapeCollection* collection) : TextShape(shape), Collection(collection) {}
    ~DVCreateTextTracker() override;
    void Start() override;
    long Do() override;

    DVTextShape* TextShape;
    DVShapeCollection* Collection;
};

// Typing a new text block: the command stays posted while the toolkit's text edit is open over the
// box, takes the view's key, command, scroll, close and mouse events first, and is done (inserting
// the shape) once the editing has ended. A block left empty is destroyed and leaves no undo.
class DVTextCommand : public DVShapeCommand {
public:
    DVTextCommand(DVTextShape* shape, DVShapeCollection* collection);
    ~DVTextCommand() override;
    // A block still being typed when the command ends (its window went first) was never inserted:
    // it is destroyed.
    long Finish() override;

    const char* GetName() override { return "Text"; }
    void Start() override;
    long OnChar(int16_t ch, int16_t shift, int16_t control) override;
    long OnClose() override;
    long OnHScroll(int32_t what, int16_t pos) override;
    long OnVScroll(int32_t what, int16_t pos) override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    virtual long SetEditFont(DVFont font, int which);

    void EndEdit();
    // Ends the editing and runs Do.
    void EndAndDo();

    int16_t TextEdit = -1;
};

// Typing into an existing text shape or label in place. Saved holds the other of the two texts:
// do and undo exchange it with the shape's.
class DVTypingCommand : public DVCommand {
public:
    DVTypingCommand(DVTextShape* shape, DVShapeCollection* collection);
    ~DVTypingCommand() override;

    const char* GetName() override { return "Typing"; }
    void Start() override;
    void DoIt() override;
    void UndoIt() override;
    void CommitDone() override;
    long OnUpdateUndoItem() override;
    long OnChar(int16_t ch, int16_t shift, int16_t control) override;
    long OnClose() override;
    long OnHScroll(int32_t what, int16_t pos) override;
    long OnVScroll(int32_t what, int16_t pos) override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnWMouseDbl(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    virtual long SetEditFont(DVFont font, int which);
    virtual void EndTyping();
    // Whether the text that the typing left in the shape counts as none, as an emptied text does:
    // the shape then gets its former text back (or goes, when it goes when empty). A plain text is
    // none only when empty; a name's typing judges it by the rule of names.
    virtual bool TypedNone() { return false; }

    // Ends the editing and runs Do.
    void EndAndDo();

    DVTextShape* Shape;
    DVShapeCollection* Collection;
    DVTextShape* Saved;
    DVWRect Area;
    int16_t TextEdit = -1;

private:
    void Toggle();
};
