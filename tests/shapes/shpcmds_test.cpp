// Creation, selection, move, edge-end and resize gestures: each posted as the canvas posts it,
// its XOR feedback drawn and erased exactly, its undoable command done, undone, redone and
// committed.
#include "shapes/shpcmds.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "framework/scroller.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/window.h"
#include "shapes/shpfnctr.h"

namespace {

class Gestures : public CommandTest {};

TEST_F(Gestures, CreateByDragInsertsUndoesAndCommits)
{
    Add(new CountedRect(R(10, 10, 40, 40)));
    FullRedraw();
    view->repaint = false;
    auto* shape = new CountedRect(DVWRect());
    DVCommand* create = shape->NewCreateCommand(view, shapes, P(100, 100));
    ASSERT_NE(create, nullptr);
    Drag(P(100, 100), {P(130, 120), P(160, 150), P(150, 140)}, create);

    // The rubber outline is gone and the new shape is drawn and selected: the canvas shows what
    // a full redraw shows.
    const XvtPixels after = Raster();
    EXPECT_EQ(after, FullRedraw());
    ASSERT_EQ(shapes->NumShapes, 2);
    EXPECT_TRUE(shapes->Contains(shape));
    EXPECT_TRUE(shape->Selected);
    DVWRect b;
    shape->GetBounds(b);
    EXPECT_EQ(b, DVWRect(P(100, 100), P(150, 140)));
    EXPECT_EQ(UndoTitle(), "~Undo Shape\tCtrl+Z");

    Undo();
    EXPECT_FALSE(shapes->Contains(shape));
    EXPECT_EQ(UndoTitle(), "~Redo Shape\tCtrl+Z");
    Undo();
    EXPECT_TRUE(shapes->Contains(shape));
    EXPECT_TRUE(shape->Selected);

    EndHistory();   // leaving done keeps the shape
    EXPECT_EQ(CountedRect::live, 2);
    EXPECT_TRUE(shapes->Contains(shape));

    auto* second = new CountedRect(DVWRect());
    Drag(P(200, 200), {P(260, 260)}, second->NewCreateCommand(view, shapes, P(200, 200)));
    Undo();
    EndHistory();   // leaving undone destroys the shape that was never kept
    EXPECT_EQ(CountedRect::live, 2);
    EXPECT_EQ(shapes->NumShapes, 2);
}

TEST_F(Gestures, TooSmallCreationsPostNothing)
{
    struct Case {
        const char* what;
        std::initializer_list<DVWPoint> path;
    };
    const DVWPoint at = P(100, 100);
    const Case cases[] = {
        {"a click", {}},
        {"2x2 pixels", {P(102, 102)}},
        {"no height", {P(140, 100)}},
    };
    for (const Case& c : cases) {
        auto* shape = new CountedRect(DVWRect());
        Drag(at, c.path, shape->NewCreateCommand(view, shapes, at));
        EXPECT_EQ(view->GetTopCommand(), nullptr) << c.what;
        EXPECT_EQ(CountedRect::live, 0) << c.what;
        EXPECT_EQ(shapes->NumShapes, 0) << c.what;
    }
}

TEST_F(Gestures, ShiftOrKeptAspectMakesTheDraggedBoundsSquare)
{
    gEventShift = 1;
    auto* shape = new CountedRect(DVWRect());
    Drag(P(100, 100), {P(160, 130)}, shape->NewCreateCommand(view, shapes, P(100, 100)));
    DVWRect b;
    shape->GetBounds(b);
    EXPECT_EQ(b.right - b.left, b.bottom - b.top);
}

TEST_F(Gestures, AreaSelectionReplacesOrTogglesAndLeavesNoFeedback)
{
    auto* a = Add(new CountedRect(R(10, 10, 40, 40)));
    auto* b = Add(new CountedRect(R(60, 10, 90, 40)));
    auto* c = Add(new CountedRect(R(110, 10, 140, 40)));
    shapes->Select(c, nullptr);
    FullRedraw();

    Drag(P(5, 5), {P(50, 30), P(95, 45)});
    EXPECT_TRUE(a->Selected && b->Selected);
    EXPECT_FALSE(c->Selected);
    EXPECT_EQ(view->GetTopCommand(), nullptr);
    EXPECT_EQ(Raster(), FullRedraw());

    gEventShift = 1;
    Drag(P(55, 5), {P(145, 45)});
    EXPECT_TRUE(a->Selected);
    EXPECT_FALSE(b->Selected);
    EXPECT_TRUE(c->Selected);
    EXPECT_EQ(Raster(), FullRedraw());
}

TEST_F(Gestures, MoveShowsGhostsErasesThemAndMovesWithEdgesFollowing)
{
    auto* n1 = Add(new CmdNode(R(10, 10, 50, 50)));
    auto* n2 = Add(new CmdNode(R(200, 10, 240, 50)));
    auto* other = Add(new CountedRect(R(10, 200, 50, 240)));
    CmdEdge* e = Connect(n1, n2);
    const DVWRect home = R(10, 10, 50, 50);

    for (float zoom : {1.0f, 2.0f}) {
        SetZoom(zoom);
        shapes->DeselectAll(nullptr);
        shapes->Select(n1, nullptr);
        // One node alone: its outline and its edge as a rubber line.
        const XvtPixels before = FullRedraw();
        view->repaint = false;
        DVWPoint from = P(40, 40);
        Press(from);
        MoveTo(P(40, 60));
        EXPECT_NE(Raster(), before) << zoom;   // the ghosts are on screen
        auto* tracker = dynamic_cast<DVMoveTracker*>(view->GetTopCommand());
        ASSERT_NE(tracker, nullptr);
        EXPECT_EQ(tracker->OutlineGhosts->NumShapes, 1);
        ASSERT_NE(tracker->EdgeGhosts, nullptr);
        EXPECT_EQ(tracker->EdgeGhosts->NumShapes, 1);
        MoveTo(P(60, 90));
        Release(P(60, 90));
        EXPECT_EQ(Raster(), before) << zoom;   // the ghosts are gone without a repaint
        Repaint();
        EXPECT_EQ(Raster(), FullRedraw()) << zoom;

        DVWRect b;
        n1->GetBounds(b);
        const DVWPoint delta = P(60, 90) - from;
        EXPECT_EQ(b, home + delta) << zoom;
        DVWPoint centre;
        n1->DVShape::GetCenter(centre, view);
        EXPECT_EQ(e->GetOrigin(), centre) << zoom;   // the edge followed
        EXPECT_EQ(UndoTitle(), "~Undo Move\tCtrl+Z");
        Undo();
        n1->GetBounds(b);
        EXPECT_EQ(b, home) << zoom;
        n1->DVShape::GetCenter(centre, view);
        EXPECT_EQ(e->GetOrigin(), centre);
        EndHistory();
    }
    SetZoom(1.0f);

    // Several selected: the pressed shape's outline and one rectangle round the selection.
    shapes->DeselectAll(nullptr);
    shapes->Select(n2, nullptr);
    shapes->Select(other, nullptr);
    const XvtPixels before = FullRedraw();
    view->repaint = false;
    Press(P(20, 220));
    MoveTo(P(30, 230));
    auto* tracker = dynamic_cast<DVMoveTracker*>(view->GetTopCommand());
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->OutlineGhosts->NumShapes, 2);
    EXPECT_EQ(tracker->EdgeGhosts, nullptr);
    Release(P(70, 240));
    EXPECT_EQ(Raster(), before);
    Repaint();
    EXPECT_EQ(Raster(), FullRedraw());
    DVWRect b;
    other->GetBounds(b);
    EXPECT_EQ(b, R(10, 200, 50, 240) + (P(70, 240) - P(20, 220)));
    n2->GetBounds(b);
    EXPECT_EQ(b, R(200, 10, 240, 50) + (P(70, 240) - P(20, 220)));
}

TEST_F(Gestures, ClicksAndAwayAndBackPostNothing)
{
    auto* a = Add(new CountedRect(R(10, 10, 50, 50)));
    // Unselected: the press selects, nothing else.
    Drag(P(20, 20), {});
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(a->clicks, 0);
    EXPECT_EQ(view->GetTopCommand(), nullptr);
    // Selected and not moved: the shape's click.
    Drag(P(20, 20), {});
    EXPECT_EQ(a->clicks, 1);
    // Away and back: no move, no click.
    Drag(P(20, 20), {P(60, 60), P(20, 20)});
    EXPECT_EQ(a->clicks, 1);
    EXPECT_EQ(view->GetTopCommand(), nullptr);
    DVWRect b;
    a->GetBounds(b);
    EXPECT_EQ(b, R(10, 10, 50, 50));
    // Shift snaps the move to 45 degrees.
    gEventShift = 1;
    Drag(P(20, 20), {P(60, 24)});
    a->GetBounds(b);
    EXPECT_EQ(b.top, R(10, 10, 50, 50).top);
}

TEST_F(Gestures, EdgeEndReconnectsOrIsRefused)
{
    auto* n1 = Add(new CmdNode(R(10, 10, 50, 50)));
    auto* n2 = Add(new CmdNode(R(200, 10, 240, 50)));
    auto* n3 = Add(new CmdNode(R(200, 200, 240, 240)));
    Add(new CountedRect(R(10, 200, 50, 240)));
    CmdEdge* e = Connect(n1, n2);
    shapes->Select(e, nullptr);
    DVWPoint endPoint = e->GetEnd();

    struct Case {
        const char* what;
        DVWPoint drop;
        int accept;
        DVNode* to;   // the second end afterwards
    };
    const Case cases[] = {
        {"empty space", P(120, 150), 1, n2},
        {"not a node", P(30, 220), 1, n2},
        {"the same node", P(220, 30), 1, n2},
        {"refused", P(220, 220), 0, n2},
        {"another node", P(220, 220), 1, n3},
    };
    for (const Case& c : cases) {
        e->accept = c.accept;
        const XvtPixels before = FullRedraw();
        view->repaint = false;
        Drag(endPoint, {P(150, 150), c.drop});
        EXPECT_EQ(Raster(), before) << c.what;   // the rubber line is erased exactly
        EXPECT_EQ(e->GetFrom(), n1) << c.what;
        EXPECT_EQ(e->GetTo(), c.to) << c.what;
        view->repaint = true;
    }
    EXPECT_EQ(UndoTitle(), "~Undo Move\tCtrl+Z");
    DVWPoint centre;
    n3->DVShape::GetCenter(centre, view);
    EXPECT_EQ(e->GetEnd(), centre);
    Undo();
    EXPECT_EQ(e->GetTo(), n2);
    Undo();
    EXPECT_EQ(e->GetTo(), n3);
}

TEST_F(Gestures, ResizeByHandleWithGhostUndoAndNoOps)
{
    auto* a = Add(new CountedRect(R(100, 100, 200, 160)));
    shapes->Select(a, nullptr);
    const XvtPixels before = FullRedraw();
    view->repaint = false;

    // Handle 3, the bottom-right corner, dragged out.
    Drag(P(200, 160), {P(230, 190), P(250, 200)});
    EXPECT_EQ(Raster(), before);   // the ghost is gone; the command only invalidates
    Repaint();
    EXPECT_EQ(Raster(), FullRedraw());
    DVWRect b;
    a->GetBounds(b);
    EXPECT_EQ(b, R(100, 100, 250, 200));
    EXPECT_EQ(UndoTitle(), "~Undo Size Change\tCtrl+Z");
    Undo();
    a->GetBounds(b);
    EXPECT_EQ(b, R(100, 100, 200, 160));
    Undo();
    a->GetBounds(b);
    EXPECT_EQ(b, R(100, 100, 250, 200));
    EndHistory();

    struct Case {
        const char* what;
        std::initializer_list<DVWPoint> path;
    };
    const Case cases[] = {
        {"released where it started", {P(280, 230), P(250, 200)}},
        {"too small", {P(101, 101)}},
    };
    for (const Case& c : cases) {
        Drag(P(250, 200), c.path);
        EXPECT_EQ(view->GetTopCommand(), nullptr) << c.what;
        a->GetBounds(b);
        EXPECT_EQ(b, R(100, 100, 250, 200)) << c.what;
    }
    EXPECT_EQ(CountedRect::live, 1);   // every ghost destroyed
}

}  // namespace

namespace {

// Typing in place, driven through the window as the user does it.
class Typing : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        view->clicks = true;
    }
    static std::string Text(DVTextShape* t)
    {
        std::unique_ptr<char[]> s(t->Txt.GetText('\n'));
        return s ? s.get() : "";
    }
    DVTextShape* Block(const char* text, int x, int y)
    {
        auto* t = new DVTextShape;
        t->SetText(text, '\n');
        t->SetLocation(P(x, y));
        t->UpdateLayout(view);
        return Add(t);
    }
    void Click(int x, int y)
    {
        xvtp_mouse(view->GetWindow(), E_MOUSE_DOWN, x, y);
        xvtp_mouse(view->GetWindow(), E_MOUSE_UP, x, y);
    }
    void Type(const char* s)
    {
        for (; *s != '\0'; ++s)
            xvtp_key(view->GetWindow(), static_cast<unsigned char>(*s));
    }
    template <class C>
    C* Editing()
    {
        auto* c = dynamic_cast<C*>(view->GetTopCommand());
        return c != nullptr && c->TextEdit != -1 ? c : nullptr;
    }
    // Where the open edit of command c lies in the window.
    template <class C>
    static RCT EditRect(C* c)
    {
        RCT r{};
        xvt_tx_get_rect(c->TextEdit, &r);
        return r;
    }
    // Empties the open edit as select-all and delete would.
    template <class C>
    void EmptyEdit()
    {
        C* c = Editing<C>();
        ASSERT_NE(c, nullptr);
        xvt_tx_clear(c->TextEdit);
    }
};

// A compartment: removed when emptied; its parent hears of every text change.
class Compartment : public DVLabel {
public:
    using DVLabel::DVLabel;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    int RemoveWhenEmpty() override { return 1; }
};

class Owner : public CountedRect {
public:
    using CountedRect::CountedRect;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    void ChildTextChanged(DVShape*, DVDocument*) override { ++told; }
    int told = 0;
};

TEST_F(Typing, ClickOnASelectedTextTypesInPlaceAndEscapeKeepsIt)
{
    DVTextShape* t = Block("abc", 100, 100);
    auto* other = Add(new CountedRect(R(10, 300, 60, 350)));
    shapes->Select(t, nullptr);
    // A click on a handle without a drag changes nothing, even though a text's ghost is its
    // framed view box.
    // (the handles sit on the view box, 4 pixels inside the frame).
    xvtp_mouse(view->GetWindow(), E_MOUSE_DOWN, 104, 104);
    EXPECT_NE(dynamic_cast<DVResizeTracker*>(view->GetTopCommand()), nullptr);
    xvtp_mouse(view->GetWindow(), E_MOUSE_UP, 104, 104);
    EXPECT_EQ(view->GetTopCommand(), nullptr);
    EXPECT_TRUE(t->Selected);
    Click(115, 112);
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);
    EXPECT_FALSE(t->Selected);
    Type("de");

    // The font menus keep the edit open; the clipboard commands do nothing to the drawing.
    EXPECT_TRUE(xvtp_choose(top->GetWindow(), 20003));
    for (int tag : {32027, 32028, 32029, 32030})
        xvtp_choose(top->GetWindow(), static_cast<MENU_TAG>(tag));
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);
    EXPECT_EQ(shapes->NumShapes, 2);
    // A click inside keeps editing.
    Click(117, 113);
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);

    xvtp_key(view->GetWindow(), 27);
    EXPECT_EQ(Editing<DVTypingCommand>(), nullptr);
    EXPECT_EQ(Text(t), "abcde");
    EXPECT_TRUE(t->Selected);
    EXPECT_EQ(UndoTitle(), "~Undo Typing\tCtrl+Z");
    Undo();
    EXPECT_EQ(Text(t), "abc");
    EXPECT_EQ(UndoTitle(), "~Redo Typing\tCtrl+Z");
    Undo();
    EXPECT_EQ(Text(t), "abcde");

    // Typing again, then a click elsewhere ends it and acts on the drawing.
    Click(115, 112);
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);
    Type("f");
    Click(20, 320);
    EXPECT_EQ(Text(t), "abcdef");
    EXPECT_TRUE(other->Selected);
    EXPECT_FALSE(t->Selected);
}

TEST_F(Typing, EmptiedTextsComeBackOrGoAtCommit)
{
    auto* owner = Add(new Owner(R(10, 10, 200, 100)));
    auto* label = new DVLabel(R(20, 110, 120, 130), nullptr);
    label->SetText("name", '\n');
    Add(label);
    owner->AddChild(label);
    auto* part = new Compartment(R(20, 140, 120, 160), nullptr);
    part->SetText("field", '\n');
    Add(part);
    owner->AddChild(part);

    // An emptied label gets its text back and offers no undo.
    view->PostCommand(new DVTypingCommand(label, shapes));
    EmptyEdit<DVTypingCommand>();
    xvtp_key(view->GetWindow(), 27);
    EXPECT_EQ(Text(label), "name");
    EXPECT_EQ(UndoTitle(), "<none>");

    // An emptied compartment is undoable and goes when the command leaves the history done.
    view->PostCommand(new DVTypingCommand(part, shapes));
    EmptyEdit<DVTypingCommand>();
    xvtp_key(view->GetWindow(), 27);
    EXPECT_TRUE(part->IsEmpty());
    EXPECT_EQ(owner->told, 1);
    EXPECT_EQ(UndoTitle(), "~Undo Typing\tCtrl+Z");
    Undo();
    EXPECT_EQ(Text(part), "field");
    EXPECT_EQ(owner->told, 2);
    Undo();
    EndHistory();
    EXPECT_EQ(shapes->NumShapes, 2);
    EXPECT_EQ(owner->GetLastChild(), label);

    // Typing into an empty text keeps the text and offers no undo.
    DVTextShape* empty = Block("", 300, 300);
    view->PostCommand(new DVTypingCommand(empty, shapes));
    Type("new");
    xvtp_key(view->GetWindow(), 27);
    EXPECT_EQ(Text(empty), "new");
    EXPECT_EQ(UndoTitle(), "<none>");
}

// A Return in the typing box starts another line of the text: the box grows by a line, about
// Location as the text's own box does, and the line typed before stays in view; taking the line
// back gives the box its height back.
TEST_F(Typing, TheTypingBoxShowsEveryLineTyped)
{
    for (uint32_t justify : {0u, 4u, 8u}) {   // top, centre, bottom
        SCOPED_TRACE(justify);
        DVTextShape* t = Block("Strong", 200, 100 + 100 * int(justify / 4));
        t->SetJustify(justify);
        view->PostCommand(new DVTypingCommand(t, shapes));
        auto* c = Editing<DVTypingCommand>();
        ASSERT_NE(c, nullptr);
        const auto box = [c] { return EditRect(c); };
        const auto firstShown = [c] {
            T_LNUM first = 99;
            xvt_tx_get_origin(c->TextEdit, &first, nullptr);
            return first;
        };
        const RCT one = box();
        const int frame = 2 * DVTextShape::kFramePx;
        xvtp_key(view->GetWindow(), '\r');
        Type("room");
        const RCT two = box();
        EXPECT_EQ(firstShown(), 0);
        EXPECT_EQ((two.bottom - two.top) - (one.bottom - one.top), one.bottom - one.top - frame);
        EXPECT_EQ(two.left, one.left);
        EXPECT_EQ(two.right, one.right);

        for (int k = 0; k < 5; ++k)
            xvtp_key(view->GetWindow(), K_BACKSPACE, false, false);
        const RCT back = box();
        EXPECT_EQ(back.top, one.top);
        EXPECT_EQ(back.bottom, one.bottom);
        xvtp_key(view->GetWindow(), '\r');
        Type("room");
        EXPECT_EQ(firstShown(), 0);

        // Where the text's box lies once the typing is done.
        xvtp_key(view->GetWindow(), 27);
        EXPECT_EQ(Text(t), "Strong\nroom");
        const RCT laid = view->GetTransform().WorldToDevKeepSize(t->MathRect);
        EXPECT_EQ(two.top, laid.top);
        EXPECT_EQ(two.bottom, laid.bottom);
    }
}

// What the typing box shows of its text in the window, and whether its caret shows there.
std::string Shown(DVWindow* view, bool* caret)
{
    std::string lines;
    *caret = false;
    xvtp_tx_in_view(view->GetWindow(), &lines, caret);
    return lines;
}

// A line typed past the box's width widens the box about Location, as the text's own box grows
// (left edge, centre or right edge kept by Justify), and every line shows whole from its start:
// the box never scrolls across, which left the shorter lines blank. Taking the line back gives
// the box its width back; at a zoom the widest line fits as well.
TEST_F(Typing, TheTypingBoxWidensWithItsLongestLine)
{
    const struct {
        uint32_t justify;
        float zoom;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {0, 1.5f}, {1, 0.75f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "justify " << k.justify << " zoom " << k.zoom);
        SetZoom(k.zoom);
        // Room in the window for the line on the side the box grows to.
        DVTextShape* t = Block("Strong", 100 + 200 * int(k.justify), 60);
        t->SetJustify(k.justify);
        view->PostCommand(new DVTypingCommand(t, shapes));
        auto* c = Editing<DVTypingCommand>();
        ASSERT_NE(c, nullptr);
        const auto box = [c] { return EditRect(c); };
        const RCT one = box();
        const std::string tail = " rooms of the Bank";
        Type(tail.c_str());
        xvtp_key(view->GetWindow(), '\r');
        Type("vault");
        const RCT wide = box();
        bool caret = false;
        EXPECT_EQ(Shown(view, &caret), "Strong" + tail + "\nvault\n");
        EXPECT_TRUE(caret);
        int16_t across = -1;
        xvt_tx_get_origin(c->TextEdit, nullptr, &across);
        EXPECT_EQ(across, 0);
        EXPECT_GT(wide.right - wide.left, one.right - one.left);
        switch (k.justify) {
        case 0: EXPECT_EQ(wide.left, one.left); break;
        case 1: EXPECT_NEAR(wide.left + wide.right, one.left + one.right, 2); break;
        default: EXPECT_EQ(wide.right, one.right); break;
        }

        // The long line taken back: the box as it was across.
        xvtp_key(view->GetWindow(), K_UP, false, false);
        xvtp_key(view->GetWindow(), K_LEND, false, false);
        for (size_t i = 0; i < tail.size(); ++i)
            xvtp_key(view->GetWindow(), K_BACKSPACE, false, false);
        EXPECT_EQ(box().left, one.left);
        EXPECT_EQ(box().right, one.right);
        EXPECT_EQ(Shown(view, &caret), "Strong\nvault\n");
        xvtp_key(view->GetWindow(), 27);
        EXPECT_EQ(Text(t), "Strong\nvault");
    }
}

// Typing in the middle of the widest line widens the box as well, though the caret stays where
// the box showed it: the line's end shows.
TEST_F(Typing, TheTypingBoxWidensForALineLengthenedInItsMiddle)
{
    DVTextShape* t = Block("Strongroom", 300, 60);
    view->PostCommand(new DVTypingCommand(t, shapes));
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);
    for (int k = 0; k < 4; ++k)
        xvtp_key(view->GetWindow(), K_LEFT, false, false);
    Type(" of the Bank's ");
    bool caret = false;
    EXPECT_EQ(Shown(view, &caret), "Strong of the Bank's room\n");
    EXPECT_TRUE(caret);
}

// A text typed near the window's lower edge, line after line past it: the window scrolls so that
// the caret shows, the box going with the text, and every line of it shows.
TEST_F(Typing, TheWindowScrollsToTheCaretOfTheTypingBox)
{
    view->SetScroller(new DVScroller(view, 85000, 110000, 1000, 1000));
    DVTextShape* t = Block("Note", 100, 360);
    view->PostCommand(new DVTypingCommand(t, shapes));
    ASSERT_NE(Editing<DVTypingCommand>(), nullptr);
    std::string typed = "Note";
    for (int line = 2; line <= 12; ++line) {
        xvtp_key(view->GetWindow(), '\r');
        const std::string text = "line " + std::to_string(line);
        Type(text.c_str());
        typed += "\n" + text;
        bool caret = false;
        Shown(view, &caret);
        EXPECT_TRUE(caret) << "after line " << line;
    }
    EXPECT_GT(view->GetOrigin().v, 0);
    bool caret = false;
    const std::string shown = Shown(view, &caret);
    EXPECT_EQ(shown, typed + "\n");
    xvtp_key(view->GetWindow(), 27);
    EXPECT_EQ(Text(t), typed);
}

// Text typed near each edge of the sheet (the world that the window scrolls over, here whole in the
// window with room around it), as a user types it: the typing box stays on the sheet, growing
// toward the side with room, and stands where the text is drawn once the typing ends, its lines
// aligned as they are drawn; every character typed shows, with the caret. A line wider than the
// sheet wraps at the sheet's edge in the box as it is drawn, and stays one line of the text.
TEST_F(Typing, TheTypingBoxStaysOnTheSheetWhereTheTextIsDrawn)
{
    const DVWPoint sheet = P(500, 350);
    view->SetScroller(new DVScroller(view, sheet.h, sheet.v, 1000, 1000));
    const std::string wide(120, 'w');
    const struct {
        const char* edge;
        uint32_t justify;
        int x, y;
        std::vector<std::string> lines;   // typed after the first line's "S"
    } cases[] = {
        {"right, the left edge on the anchor", 0, 480, 100, {"trongroom of the Bank", "Vault"}},
        {"left, centred on the anchor", 1, 10, 100, {"trongroom of the Bank", "Vault"}},
        {"left, the right edge on the anchor", 2, 20, 200, {"trongroom", "of the Bank"}},
        {"bottom, the top edge on the anchor", 0, 100, 340, {"trong", "room", "Vault"}},
        {"top, the bottom edge on the anchor", 8, 100, 10, {"trong", "room", "Vault"}},
        {"none: a line wider than the sheet", 0, 300, 200, {wide + " and more"}},
    };
    const auto joined = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        return s;
    };
    const auto within = [](const RCT& in, const RCT& r) {
        return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
    };
    const RCT onSheet = view->GetTransform().WorldToDev(DVWRect(0, 0, sheet.h, sheet.v));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.edge);
        DVTextShape* t = Block("S", k.x, k.y);
        t->SetJustify(k.justify);
        view->PostCommand(new DVTypingCommand(t, shapes));
        auto* c = Editing<DVTypingCommand>();
        ASSERT_NE(c, nullptr);
        std::string typed = "S";
        for (size_t i = 0; i < k.lines.size(); ++i) {
            if (i > 0) {
                xvtp_key(view->GetWindow(), '\r');
                typed += "\n";
            }
            Type(k.lines[i].c_str());
            typed += k.lines[i];
            EXPECT_TRUE(within(onSheet, EditRect(c))) << "after line " << i + 1;
        }
        bool caret = false;
        EXPECT_EQ(joined(Shown(view, &caret)), joined(typed));
        EXPECT_TRUE(caret);
        const RCT box = EditRect(c);
        RCT at{};
        ASSERT_NE(xvtp_tx_get_caret_rect(c->TextEdit, &at), nullptr);

        xvtp_key(view->GetWindow(), 27);
        EXPECT_EQ(Text(t), typed);
        const RCT laid = view->GetTransform().WorldToDevKeepSize(t->MathRect);
        EXPECT_TRUE(within(onSheet, laid));
        EXPECT_NEAR(laid.left, box.left, 1);
        EXPECT_NEAR(laid.right, box.right, 1);
        EXPECT_EQ(laid.top, box.top);
        EXPECT_EQ(laid.bottom, box.bottom);
        // Drawn, the text shows whole on the sheet, its last line ending where the caret stood.
        FullRedraw();
        std::string drawn;
        RCT last{};
        for (const XvtWindow::DrawnText& d : xvtp_win(view->GetWindow())->drawn)
            if (within(laid, d.box)) {
                EXPECT_TRUE(within(onSheet, d.box)) << d.text;
                drawn += d.text;
                last = d.box;
            }
        EXPECT_EQ(drawn, joined(typed));
        EXPECT_NEAR(last.right, at.left, 1);
        EXPECT_EQ(last.top, at.top);
        EndHistory();
        shapes->Remove(t);
        DVDestroyShapeFunctor destroy;
        t->ApplyTreePost(destroy);
    }
}

TEST_F(Typing, ANewTextBlockIsDraggedOutTypedAndUndone)
{
    auto* t = new DVTextShape;
    DVCommand* tracker = t->NewCreateCommand(view, shapes, P(50, 50));
    ASSERT_NE(dynamic_cast<DVCreateTextTracker*>(tracker), nullptr);
    view->repaint = false;
    const XvtPixels before = FullRedraw();
    Drag(P(50, 50), {P(120, 70), P(150, 80)}, tracker);
    auto* text = Editing<DVTextCommand>();
    ASSERT_NE(text, nullptr);
    Type("hello");
    xvtp_key(view->GetWindow(), 27);
    EXPECT_TRUE(shapes->Contains(t));
    EXPECT_TRUE(t->Selected);
    EXPECT_EQ(Text(t), "hello");
    EXPECT_EQ(UndoTitle(), "~Undo Text\tCtrl+Z");
    Undo();
    EXPECT_FALSE(shapes->Contains(t));
    Repaint();
    EXPECT_EQ(Raster(), before);   // the edit and the block are gone from the screen
    Undo();
    EXPECT_TRUE(shapes->Contains(t));

    // A new block left empty disappears without an undo entry.
    EndHistory();
    const int live = shapes->NumShapes;
    auto* blank = new DVTextShape;
    Drag(P(200, 200), {}, blank->NewCreateCommand(view, shapes, P(200, 200)));
    ASSERT_NE(Editing<DVTextCommand>(), nullptr);
    Click(10, 380);   // elsewhere: ends the edit
    EXPECT_EQ(shapes->NumShapes, live);
    EXPECT_EQ(UndoTitle(), "<none>");
}

}  // namespace
