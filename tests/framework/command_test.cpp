// Commands: undo and redo with the document's change count and the Undo item; mouse tracking with
// rubber-band feedback drawn in XOR over the view and erased exactly.
#include "framework/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/toolkit/draw/drawing.h"

namespace {

// True only when the item exists and is enabled, so a missing item counts as disabled.
bool Enabled(WINDOW w, int tag)
{
    XvtMenuState s;
    return xvtp_menu_item(w, static_cast<MENU_TAG>(tag), &s) && s.enabled;
}
std::string Title(WINDOW w, int tag)
{
    XvtMenuState s;
    return xvtp_menu_item(w, static_cast<MENU_TAG>(tag), &s) ? s.text : "<none>";
}

// A minimal document that always allows closing and keeps its change count in a public field, so
// tests can watch undo and redo move it; tests set readOnly to check the Undo item.
class Doc : public DVEventHandler, public DVDocumentHooks {
public:
    int CanClose() override { return 1; }
    int32_t FreeData() override { return 0; }
    char* GetTitle(char* b, int size) override
    {
        snprintf(b, static_cast<size_t>(size), "Doc");
        return b;
    }
    void IncrementChangeCount() override { ++changes; }
    void DecrementChangeCount() override { --changes; }
    int IsReadOnly() const override { return readOnly; }
    int changes = 0;
    int readOnly = 0;
};

// Logs its steps; *value is the state it changes.
class SetValue : public DVCommand {
public:
    // flags defaults to kUndoable; passing 0 gives a command that is neither undoable nor
    // transient, which the framework finishes at once.
    SetValue(int* value, int to, std::vector<std::string>* log, uint8_t flags = kUndoable)
        : value_(value), to_(to), log_(log)
    {
        CmdFlags = flags;
    }
    // Logging the destructor lets the tests see when the framework deletes a finished command.
    ~SetValue() override { log_->push_back("deleted"); }
    // Posting the command runs DoIt immediately, so its effect is visible without any further
    // event.
    void Start() override { Do(); }
    void DoIt() override
    {
        // The prior value is kept for UndoIt; RedoIt needs only to_, which never changes.
        old_ = *value_;
        *value_ = to_;
        log_->push_back("DoIt");
    }
    void UndoIt() override
    {
        *value_ = old_;
        log_->push_back("UndoIt");
    }
    void RedoIt() override
    {
        *value_ = to_;
        log_->push_back("RedoIt");
    }
    void CommitDone() override { log_->push_back("CommitDone"); }
    void CommitUndone() override { log_->push_back("CommitUndone"); }

private:
    int* value_;
    int to_;
    int old_ = 0;
    std::vector<std::string>* log_;
};

// A view that paints a pattern, so that erasing feedback can be checked pixel for pixel.
class Canvas : public DVWindow {
public:
    // A white background with a cyan oval and text gives pixels of several colours, so XOR
    // feedback and its erasure can be checked over each of them.
    long OnWUpdate(const DVWRect&) override
    {
        Clear(kColorWhite);
        DVDrawTools t;
        InitDefaultDrawTools(t);
        t.brush.color = kColorCyan;
        SetDrawTools(t);
        DrawOval(DVWRect(2000, 2000, 20000, 12000));
        DrawText(3000, 16000, "feedback", -1);
        return 0;
    }
};

// Logs each tracking callback and, in DoIt, copies the final track rectangle into done for
// comparison.
class Tracker : public DVRectTrackCommand {
public:
    explicit Tracker(std::vector<std::string>* log) : log_(log) { CmdFlags = kUndoable; }
    void TrackStart() override { log_->push_back("TrackStart"); }
    void TrackMove() override { log_->push_back("TrackMove"); }
    void TrackEnd() override { log_->push_back("TrackEnd"); }
    void DoIt() override
    {
        GetTrackRect(done);
        log_->push_back("DoIt");
    }
    DVWRect done;

private:
    std::vector<std::string>* log_;
};

// DoIt keeps CurPoint as the line's end, so tests can check where a constrained line ended.
class LineTracker : public DVLineTrackCommand {
public:
    LineTracker() { CmdFlags = kUndoable; }
    void DoIt() override { end = CurPoint; }
    DVWPoint end;
};

}  // namespace

class Commands : public AppTest {
protected:
    // Builds a document with a top-level window and a Canvas child in the rectangle {0,0,200,300},
    // makes the canvas the focus handler so posted commands and mouse events reach it, and runs
    // pending events so it is painted before any test takes its "before" snapshot.
    void SetUp() override
    {
        AppTest::SetUp();
        doc = new Doc;
        top = OpenTopLevel(new DVTopLevelWindow, doc);
        view = new Canvas;
        top->AddChild(view);
        RCT r{0, 0, 200, 300};
        view->CreateWin(top->GetWindow(), &r);
        ASSERT_EQ(top->SetFocusHandler(view), 1);
        xvtp_run_pending();
    }
    // Menu items are looked up on the top-level window.
    WINDOW Menu() { return top->GetWindow(); }

    Doc* doc = nullptr;
    DVTopLevelWindow* top = nullptr;
    Canvas* view = nullptr;
    std::vector<std::string> log;
};

// Trace: posting SetValue(5) runs DoIt and counts one change; the first choice of the item undoes
// it (value 0, count 0) and renames it Redo; the second redoes it (value 5, count 1).
TEST_F(Commands, UndoAndRedoCountChangesAndNameTheCommand)
{
    int value = 0;
    view->PostCommand(new SetValue(&value, 5, &log));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(doc->changes, 1);
    // SetValue gives no name, and the item shows UNKNOWN in its place.
    EXPECT_EQ(Title(Menu(), kUndoItemTag), "~Undo UNKNOWN\tCtrl+Z");
    EXPECT_TRUE(Enabled(Menu(), kUndoItemTag));

    ASSERT_TRUE(xvtp_choose(Menu(), kUndoItemTag));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(doc->changes, 0);
    EXPECT_EQ(Title(Menu(), kUndoItemTag), "~Redo UNKNOWN\tCtrl+Z");
    ASSERT_TRUE(xvtp_choose(Menu(), kUndoItemTag));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(doc->changes, 1);
    EXPECT_EQ(Title(Menu(), kUndoItemTag), "~Undo UNKNOWN\tCtrl+Z");

    // A second undoable command ends the first in the state it is in.
    ASSERT_TRUE(xvtp_choose(Menu(), kUndoItemTag));
    // The log shows the order: the undone first command gets CommitUndone and is deleted before
    // the new one's DoIt, and the count of 1 is the new command's change.
    view->PostCommand(new SetValue(&value, 7, &log));
    EXPECT_EQ(log, (std::vector<std::string>{"DoIt", "UndoIt", "RedoIt", "UndoIt", "CommitUndone",
                                             "deleted", "DoIt"}));
    EXPECT_EQ(doc->changes, 1);
}

TEST_F(Commands, ReadOnlyDocumentShowsButDisablesTheUndoItem)
{
    int value = 0;
    doc->readOnly = 1;
    view->PostCommand(new SetValue(&value, 1, &log));
    EXPECT_EQ(Title(Menu(), kUndoItemTag), "~Undo UNKNOWN\tCtrl+Z");
    EXPECT_FALSE(Enabled(Menu(), kUndoItemTag));
}

TEST_F(Commands, AnUndoableCommandWithoutADocumentCountsNothing)
{
    // A top-level window straight under the application: its parent is no document.
    DVTopLevelWindow* lone = OpenTopLevel(new DVTopLevelWindow);
    int value = 0;
    lone->PostCommand(new SetValue(&value, 3, &log));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(Enabled(lone->GetWindow(), kUndoItemTag));
    ASSERT_TRUE(xvtp_choose(lone->GetWindow(), kUndoItemTag));
    EXPECT_EQ(value, 0);
    // doc is the fixture's only document and nothing was counted into it, since the lone window
    // has none.
    EXPECT_EQ(doc->changes, 0);
}

// With flags 0, DoIt is followed at once by CommitDone and deletion, so no command is left on top
// and no change is counted.
TEST_F(Commands, ACommandThatIsNeitherUndoableNorTransientLeavesAtOnce)
{
    int value = 0;
    view->PostCommand(new SetValue(&value, 2, &log, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"DoIt", "CommitDone", "deleted"}));
    EXPECT_EQ(view->GetTopCommand(), nullptr);
    EXPECT_EQ(doc->changes, 0);
}

TEST_F(Commands, RubberBandIsDrawnInXorAndErasedExactly)
{
    WINDOW w = view->GetWindow();
    // Every later pixel check compares against this snapshot of the painted view.
    XvtPixels before = xvtp_win_pixels(w);
    auto* t = new Tracker(&log);
    view->PostCommand(t);

    // The press makes the view the pointer trap, which the release clears again.
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 20, 30));
    EXPECT_EQ(xvtp_pointer_trap(), w);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 120, 90));
    XvtPixels during = xvtp_win_pixels(w);
    EXPECT_NE(during, before);
    // The band's corners are inverted (black pen in XOR): white shows black, cyan red.
    EXPECT_EQ(during.At(20, 30), before.At(20, 30) ^ 0x00FFFFFFu);
    EXPECT_EQ(during.At(119, 89), before.At(119, 89) ^ 0x00FFFFFFu);
    // (120,90) is just past the band's far corner, so the band runs from the pressed point to one
    // pixel short of the current point.
    EXPECT_EQ(during.At(120, 90), before.At(120, 90));
    EXPECT_EQ(during.At(70, 60), before.At(70, 60)) << "hollow brush: the inside is untouched";

    // After these moves the band spans (20,30) to (60,150), so (119,89) lies outside it and
    // matches the snapshot only if the earlier bands were XORed off.
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 150, 40));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 60, 150));
    XvtPixels moved = xvtp_win_pixels(w);
    EXPECT_EQ(moved.At(119, 89), before.At(119, 89)) << "the old band was erased";

    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 60, 150));
    // Once the release erases the last band, no pixel of the view differs from the snapshot.
    EXPECT_EQ(xvtp_win_pixels(w), before) << "every pixel restored";
    EXPECT_EQ(xvtp_pointer_trap(), NULL_WIN);
    // One TrackMove per move event; the release gives TrackEnd, then DoIt.
    EXPECT_EQ(log, (std::vector<std::string>{"TrackStart", "TrackMove", "TrackMove", "TrackMove",
                                             "TrackEnd", "DoIt"}));
    // PNT takes the vertical coordinate first, so {30,20} is the press at x 20, y 30 and {150,60}
    // the release at x 60, y 150; the expected rectangle is their world conversion.
    DVWRect want(view->GetTransform().DevToWorld(PNT{30, 20}),
                 view->GetTransform().DevToWorld(PNT{150, 60}));
    EXPECT_EQ(t->done, want);
    EXPECT_EQ(t->TrackPhase, 3);
}

// The second press of a double click starts a gesture whose release may never come back (the
// double click opens a dialog): its feedback, a dot where the line starts, goes at the double
// click, and no later move or the release draws any again.
TEST_F(Commands, TheSecondPressOfADoubleClickLeavesNoFeedback)
{
    WINDOW w = view->GetWindow();
    XvtPixels before = xvtp_win_pixels(w);
    auto* t = new LineTracker;
    view->PostCommand(t);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 40, 40));
    ASSERT_NE(xvtp_win_pixels(w), before) << "the press shows the line's start";
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DBL, 40, 40));
    EXPECT_EQ(xvtp_win_pixels(w), before) << "the double click leaves no dot";
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 90, 70));
    EXPECT_EQ(xvtp_win_pixels(w), before) << "a double click drags nothing";
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 40, 40));
    EXPECT_EQ(xvtp_win_pixels(w), before);
    EXPECT_EQ(xvtp_pointer_trap(), NULL_WIN);
    EXPECT_EQ(t->TrackPhase, 3) << "the release ends the gesture";
}

// With default hysteresis a move from (40,40) to (40,40) is no move: no TrackMove and nothing
// drawn. With Hysteresis 0 the same zero-distance move is reported.
TEST_F(Commands, MovesWithinAPixelAreNotMovesUnlessHysteresisIsOff)
{
    WINDOW w = view->GetWindow();
    XvtPixels before = xvtp_win_pixels(w);
    auto* t = new Tracker(&log);
    view->PostCommand(t);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 40, 40));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 40, 40));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 40, 40));
    EXPECT_EQ(log, (std::vector<std::string>{"TrackStart", "TrackEnd", "DoIt"}));
    EXPECT_EQ(xvtp_win_pixels(w), before);

    log.clear();
    auto* u = new Tracker(&log);
    u->Hysteresis = 0;
    view->PostCommand(u);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 40, 40));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 40, 40));
    // Releasing one pixel off the press still leaves every pixel restored.
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 41, 41));
    EXPECT_EQ(log, (std::vector<std::string>{"TrackStart", "TrackMove", "TrackEnd", "DoIt"}));
    EXPECT_EQ(xvtp_win_pixels(w), before);
}

// With shift held and Constrain set, a drag from (100,100) to (60,130) becomes a square that still
// runs left and down from the anchor, and a line to (190,104) keeps the anchor's vertical
// coordinate.
TEST_F(Commands, ShiftMakesSquaresAndSnapsLines)
{
    WINDOW w = view->GetWindow();
    auto* t = new Tracker(&log);
    t->Constrain = 1;
    view->PostCommand(t);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 100, 100, true));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 60, 130, true));
    EXPECT_EQ(t->done.Width(), t->done.Height()) << "a square";
    EXPECT_LT(t->done.right, t->done.left) << "keeps its direction from the anchor";
    EXPECT_GT(t->done.bottom, t->done.top);

    XvtPixels before = xvtp_win_pixels(w);
    auto* l = new LineTracker;
    l->Constrain = 1;
    view->PostCommand(l);
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 100, 100, true));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_MOVE, 190, 104, true));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 190, 104, true));
    EXPECT_EQ(l->end.v, l->Anchor.v) << "snapped horizontal";
    EXPECT_EQ(xvtp_win_pixels(w), before);
}
