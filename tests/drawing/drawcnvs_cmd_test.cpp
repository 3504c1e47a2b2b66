// The draw canvas's Edit and Arrange commands, its menus and attribute choices, driven as a user
// drives them: through the window's menu items.
#include <cstdlib>
#include <string>

#include "plt_fixture.h"
#include "drawing/drawcnvs_edit.h"
#include "shapes/shpfltr.h"
#include "shapes/shpfnctr.h"

namespace {

// The order in which the drawing shows its shapes, each named by its left edge in thousands.
class OrderFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* s) override
    {
        DVWRect b;
        s->GetBounds(b);
        order += std::to_string(b.left / 1000) + (s->Selected ? "*" : "") + " ";
    }
    std::string order;
};

DVDrawTools ToolsOf(DVShape* s)
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    InitUnsetDrawTools(t);
    s->GetTools(t);
    return t;
}

}  // namespace

class EditCanvasTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        xvtp_set_responder(&answers);
        DVSetCopyWarning(true);
        doc = NewDoc();
        win = Open(doc);
        ASSERT_NE(win, nullptr);
        canvas = doc->Canvas();
        ASSERT_NE(canvas, nullptr);
        drawing = doc->GetDrawing();
        top = win->GetWindow();
        EmptyClipboard();
        xvtp_run_pending();
    }
    void TearDown() override
    {
        xvtp_set_responder(nullptr);
        DVSetCopyWarning(true);
        DrawTest::TearDown();
    }
    static void EmptyClipboard()
    {
        ASSERT_TRUE(xvt_cb_open(TRUE));
        char* m = xvt_cb_alloc(1);
        xvt_cb_put_data(CB_TEXT, nullptr, 1, nullptr);
        xvt_cb_free(m);
        xvt_cb_close();
    }
    // A rectangle at left edge l thousand, 10000 wide and high.
    DVShape* Add(int32_t l, int32_t tool = 0)
    {
        DVShape* s = doc->CloneToolPrototype(tool);
        s->SetBounds(DVWRect(l * 1000, 10000, l * 1000 + 10000, 20000));
        drawing->Add(s);
        return s;
    }
    std::string Order()
    {
        OrderFunctor f;
        drawing->ForEach(f);
        return f.order;
    }
    XvtMenuState Item(int tag)
    {
        XvtMenuState st;
        EXPECT_TRUE(xvtp_menu_item(top, static_cast<MENU_TAG>(tag), &st)) << tag;
        return st;
    }
    bool Enabled(int tag) { return Item(tag).enabled; }
    bool Checked(int tag) { return Item(tag).checked; }
    std::string UndoTitle() { return Item(kUndoItemTag).text; }
    std::string TopCommandName()
    {
        DVCommand* c = canvas->GetTopCommand();
        return c != nullptr ? c->GetName() : "";
    }
    bool Choose(int tag)
    {
        bool ok = xvtp_choose(top, static_cast<MENU_TAG>(tag));
        xvtp_run_pending();
        return ok;
    }
    void Select(std::initializer_list<DVShape*> shapes)
    {
        drawing->DeselectAll(canvas);
        for (DVShape* s : shapes)
            drawing->Select(s, canvas);
        win->UpdateMenusFor(true);
    }

    XvtScriptedResponder answers;
    TestDrawDoc* doc = nullptr;
    DVDrawWindow* win = nullptr;
    TestCanvas* canvas = nullptr;
    DVShapeCollection* drawing = nullptr;
    WINDOW top = nullptr;
};

// Cut, Copy, Clear and the arrange items follow the selection and the read-only state; Paste
// follows the clipboard and the read-only state; Select All stays enabled; the Object, Font and
// Style menus are enabled exactly in a writable document.
TEST_F(EditCanvasTest, EditMenusFollowSelectionClipboardAndReadOnly)
{
    DVShape* a = Add(10);
    DVShape* b = Add(30);
    for (bool readOnly : {false, true}) {
        doc->SetReadOnly(readOnly ? 1 : 0);
        for (int n : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(n) + (readOnly ? " read-only" : " writable"));
            if (n == 0)
                Select({});
            else if (n == 1)
                Select({a});
            else
                Select({a, b});
            for (int tag : {kCutTag, kClearTag, kBringToFrontTag, kSendToBackTag})
                EXPECT_EQ(Enabled(tag), n > 0 && !readOnly) << tag;
            EXPECT_EQ(Enabled(kCopyTag), n > 0);
            EXPECT_TRUE(Enabled(kSelectAllTag));
        }
        for (int menu : {kObjectMenuTag, kFontMenuTag, kStyleMenuTag})
            EXPECT_EQ(Enabled(menu), !readOnly) << menu;

        EmptyClipboard();
        win->UpdateMenusFor(true);
        EXPECT_FALSE(Enabled(kPasteTag));
        Select({a});
        ASSERT_TRUE(Choose(kCopyTag));
        EXPECT_EQ(Enabled(kPasteTag), !readOnly);
        // Another program takes the clipboard: the canvas sees it when it gains the focus.
        EmptyClipboard();
        canvas->Focus(1);
        EXPECT_FALSE(Enabled(kPasteTag));
    }
    // Read-only: the items that change the drawing cannot be chosen.
    Select({a});
    EXPECT_FALSE(Choose(kClearTag));
    EXPECT_EQ(drawing->NumShapes, 2);
}

// Each change is named in the Undo item; Undo restores the order and the selection exactly and
// takes back the counted change; Redo does it again; Select All selects every shape.
TEST_F(EditCanvasTest, ArrangeAndClearUndoAndRedoExactly)
{
    DVShape* a = Add(10);
    DVShape* b = Add(20);
    Add(30);
    DVShape* d = Add(40);
    struct Case {
        int tag;
        const char* name;
        const char* after;
    } cases[] = {
        {kBringToFrontTag, "Bring to Front", "10 30 20* 40* "},
        {kSendToBackTag, "Send to Back", "20* 40* 10 30 "},
        {kClearTag, "Clear", "10 30 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({b, d});
        const int32_t changes = doc->ChangeCount;
        ASSERT_TRUE(Choose(c.tag));
        EXPECT_EQ(Order(), c.after);
        EXPECT_EQ(UndoTitle(), std::string("~Undo ") + c.name + "\tCtrl+Z");
        EXPECT_EQ(doc->ChangeCount, changes + 1);
        ASSERT_TRUE(Choose(kUndoItemTag));
        EXPECT_EQ(Order(), "10 20* 30 40* ");
        EXPECT_EQ(UndoTitle(), std::string("~Redo ") + c.name + "\tCtrl+Z");
        EXPECT_EQ(doc->ChangeCount, changes);
        ASSERT_TRUE(Choose(kUndoItemTag));
        EXPECT_EQ(Order(), c.after);
        ASSERT_TRUE(Choose(kUndoItemTag));
        // Leaving the history undone commits nothing.
        canvas->ClearHistory();
        EXPECT_EQ(Order(), "10 20* 30 40* ");
        EXPECT_EQ(drawing->NumShapes, 4);
    }
    Select({a});
    EXPECT_FALSE(Enabled(kSendToBackTag) && !Enabled(kCutTag));
    ASSERT_TRUE(Choose(kSelectAllTag));
    EXPECT_EQ(Order(), "10* 20* 30* 40* ");
    EXPECT_EQ(drawing->NumSelected, 4);
    EXPECT_TRUE(Enabled(kCutTag));
}

// Copy then Paste twice: each pasted group is centred in the visible area and selected alone,
// and its Undo removes exactly that group. Cut takes the shapes away; its Undo brings them back
// and what it put on the clipboard pastes.
TEST_F(EditCanvasTest, CutCopyAndPasteThroughTheMenus)
{
    Add(10);
    DVShape* b = Add(30);
    DVShape* c = Add(50);
    c->SetBounds(DVWRect(50000, 30000, 55000, 40000));
    Select({b, c});
    ASSERT_TRUE(Choose(kCopyTag));
    EXPECT_EQ(drawing->NumSelected, 2) << "the copy leaves the selection as it was";
    ASSERT_TRUE(Enabled(kPasteTag));
    const DVWRect v = canvas->GetWorldRect();
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Choose(kPasteTag));
        EXPECT_EQ(UndoTitle(), "~Undo Paste\tCtrl+Z");
        EXPECT_EQ(drawing->NumSelected, 2);
        DVWRect pb;
        drawing->GetViewBounds(pb, canvas, kWalkSelected);
        EXPECT_LE(std::abs((pb.left + pb.right) - (v.left + v.right)), 1);
        EXPECT_LE(std::abs((pb.top + pb.bottom) - (v.top + v.bottom)), 1);
        EXPECT_EQ(pb.right - pb.left, 25000);
        EXPECT_EQ(pb.bottom - pb.top, 30000);
    }
    canvas->ClearHistory();
    EXPECT_EQ(drawing->NumShapes, 7);
    EXPECT_FALSE(b->Selected);
    ASSERT_TRUE(Choose(kPasteTag));
    ASSERT_TRUE(Choose(kUndoItemTag));
    canvas->ClearHistory();
    EXPECT_EQ(drawing->NumShapes, 7) << "an undone paste leaves nothing behind";

    // Cut: the shapes go, Undo brings them back, the clipboard holds them.
    Select({b, c});
    const std::string before = Order();
    ASSERT_TRUE(Choose(kCutTag));
    EXPECT_EQ(drawing->NumSelected, 0);
    EXPECT_EQ(UndoTitle(), "~Undo Clear\tCtrl+Z");
    ASSERT_TRUE(Choose(kUndoItemTag));
    EXPECT_EQ(Order(), before);
    EmptyClipboard();
    ASSERT_TRUE(Choose(kCutTag));
    canvas->ClearHistory();
    EXPECT_EQ(drawing->NumShapes, 5);
    ASSERT_TRUE(Choose(kPasteTag));
    EXPECT_EQ(drawing->NumSelected, 2);
}

// Paste refuses data it cannot trust: nothing is pasted, no change is posted, the failure is
// reported and cleared, and the user is told.
TEST_F(EditCanvasTest, PasteOfDamagedDataPastesNothing)
{
    Select({Add(10)});
    ASSERT_TRUE(Choose(kCopyTag));
    ASSERT_TRUE(xvt_cb_open(FALSE));
    long size = 0;
    const char* got = xvt_cb_get_data(CB_APPL, kDrawClipFormat, &size);
    ASSERT_NE(got, nullptr);
    const std::vector<char> good(got, got + size);
    xvt_cb_close();
    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"cut short", std::vector<char>(good.begin(), good.end() - 5)},
        {"damaged magic", good},
        {"one byte", {2}},
    };
    cases[1].bytes[4] ^= 0x21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xvt_cb_open(TRUE));
        char* m = xvt_cb_alloc(static_cast<long>(c.bytes.size()));
        std::copy(c.bytes.begin(), c.bytes.end(), m);
        ASSERT_TRUE(xvt_cb_put_data(CB_APPL, kDrawClipFormat, static_cast<long>(c.bytes.size()), nullptr));
        xvt_cb_free(m);
        xvt_cb_close();
        canvas->ClearHistory();
        xvtp_clear_questions();
        ASSERT_TRUE(Choose(kPasteTag));
        EXPECT_EQ(drawing->NumShapes, 1);
        EXPECT_EQ(canvas->GetTopCommand(), nullptr);
        EXPECT_FALSE(ErrorPending());
        ASSERT_EQ(xvtp_questions().size(), 1u);
        EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::Error);
        EXPECT_EQ(xvtp_questions()[0].text, "The clipboard's contents could not be read: nothing was pasted.");
    }
}

// The copy warning during Cut: Cancel keeps the shapes and the clipboard; OK with nothing left
// to copy still cuts; after Don't Warn there is no question.
TEST_F(EditCanvasTest, CutAfterEachAnswerOfTheCopyWarning)
{
    Add(10);
    DVShape* parent = Add(30);
    DVShape* child = doc->CloneToolPrototype(2);
    child->SetBounds(DVWRect(32000, 12000, 35000, 15000));
    drawing->Add(child);
    parent->AddChild(child);
    struct Case {
        ASK_RESPONSE answer;
        bool cut;
    } cases[] = {{kCopyWarnCancel, false}, {kCopyWarnOK, true}, {kCopyWarnDontWarn, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        Select({child});
        ASSERT_EQ(drawing->NumSelected, 1);
        answers.PushButton(k.answer);
        xvtp_clear_questions();
        ASSERT_TRUE(Choose(kCutTag));
        ASSERT_EQ(xvtp_questions().size(), 1u);
        EXPECT_EQ(xvtp_questions()[0].text, "Some items can not be pasted in this case.");
        EXPECT_EQ(xvtp_questions()[0].buttons[2], "Don't Warn");
        EXPECT_EQ(drawing->NumSelected, k.cut ? 0 : 1);
        EXPECT_EQ(TopCommandName(), k.cut ? "Clear" : "");
        EXPECT_FALSE(xvt_cb_has_format(CB_APPL, kDrawClipFormat));
        if (k.cut) {
            ASSERT_TRUE(Choose(kUndoItemTag));
        }
        canvas->ClearHistory();
    }
    Select({child});
    xvtp_clear_questions();
    ASSERT_TRUE(Choose(kCopyTag));
    EXPECT_TRUE(xvtp_questions().empty());
    EXPECT_EQ(drawing->NumShapes, 3);
}

// Attribute check marks show the current tool's prototype with nothing selected, the shape with
// one selected and nothing with several; a choice with nothing selected restyles the prototype
// without counting a change, so that the next shape of the tool takes it.
TEST_F(EditCanvasTest, AttributeMenusAndThePrototype)
{
    DVShape* a = Add(10);
    DVShape* b = Add(30);
    a->SetPenWidth(3);
    b->SetPenWidth(7);
    canvas->CurrentTool = kToolTag;   // the rectangle tool
    doc->GetToolPrototype(0)->SetPenWidth(2);

    Select({});
    EXPECT_TRUE(Checked(20036));
    Select({a});
    EXPECT_TRUE(Checked(20037));
    EXPECT_FALSE(Checked(20036));
    Select({a, b});
    for (int tag : {20035, 20036, 20037, 20041, 20053, 20066})
        EXPECT_FALSE(Checked(tag)) << tag;
    // Several selected after a state that disabled the submenus (the selection tool, nothing
    // selected): they are enabled again, so that the selection can be restyled.
    canvas->CurrentTool = kSelectToolTag;
    Select({});
    EXPECT_FALSE(Enabled(kPenWidthMenuTag));
    Select({a, b});
    for (int menu : {kPenWidthMenuTag, kPenColorMenuTag, kFillPatternMenuTag, kTextColorMenuTag})
        EXPECT_TRUE(Enabled(menu)) << menu;
    canvas->CurrentTool = kToolTag;

    Select({});
    const int32_t changes = doc->ChangeCount;
    ASSERT_TRUE(Choose(20039));
    EXPECT_EQ(ToolsOf(doc->GetToolPrototype(0)).pen.width, 5);
    EXPECT_EQ(doc->ChangeCount, changes);
    EXPECT_EQ(canvas->GetTopCommand(), nullptr);
    EXPECT_TRUE(Checked(20039));
    EXPECT_FALSE(Checked(20036));
    DVShape* made = doc->CloneToolPrototype(0);
    EXPECT_EQ(ToolsOf(made).pen.width, 5);
    DVDestroyShapeFunctor destroy;
    made->ApplyTreePost(destroy);

    // The selection tool has no prototype: nothing to restyle.
    canvas->CurrentTool = kSelectToolTag;
    ASSERT_TRUE(Choose(20035));
    EXPECT_EQ(ToolsOf(doc->GetToolPrototype(0)).pen.width, 5);
    EXPECT_EQ(doc->ChangeCount, changes);
}

// Every attribute item becomes the change of its part for the selected shapes, named in the
// Undo item; Undo gives every shape back exactly its own value.
TEST_F(EditCanvasTest, AttributeChoicesChangeTheSelectionUndoably)
{
    DVShape* r1 = Add(10);
    DVShape* r2 = Add(30);
    r2->SetPenColor(kColorBlue);
    r2->SetBrushPattern(5);
    auto* t1 = new DVTextShape(DVWRect(50000, 10000, 60000, 20000), nullptr);
    auto* t2 = new DVTextShape(DVWRect(70000, 10000, 80000, 20000), nullptr);
    drawing->Add(t1);
    drawing->Add(t2);
    t2->SetFontSize(24);
    t2->SetOpaqueText(1);

    using Field = int64_t (*)(const DVDrawTools&);
    struct Case {
        int tag;
        bool text;
        const char* name;
        Field field;
        int64_t value;
    } cases[] = {
        {20039, false, "Pen Width Change", [](const DVDrawTools& t) -> int64_t { return t.pen.width; }, 5},
        {20046, false, "Pen Pattern Change", [](const DVDrawTools& t) -> int64_t { return t.pen.pat; }, 1},
        {20051, false, "Pen Style Change", [](const DVDrawTools& t) -> int64_t { return t.pen.style; }, 2},
        {20053, false, "Pen Color Change", [](const DVDrawTools& t) -> int64_t { return t.pen.color; }, kColorRed},
        {20071, false, "Brush Pattern Change", [](const DVDrawTools& t) -> int64_t { return t.brush.pat; }, 7},
        {20075, false, "Brush Color Change", [](const DVDrawTools& t) -> int64_t { return t.brush.color; }, kColorGreen},
        {20004, true, "Font Family Change", [](const DVDrawTools& t) -> int64_t { return t.font.FontFamily; }, 2},
        {20010, true, "Font Style Change", [](const DVDrawTools& t) -> int64_t { return t.font.FontStyle & 2; }, 2},
        {20019, true, "Font Size Change", [](const DVDrawTools& t) -> int64_t { return t.font.FontSize; }, 12},
        {20108, true, "Foreground Color Change", [](const DVDrawTools& t) -> int64_t { return t.fore_color; }, kColorBlue},
        {20087, true, "Background Color Change", [](const DVDrawTools& t) -> int64_t { return t.back_color; }, kColorGreen},
        {20104, true, "Opaque Text Change", [](const DVDrawTools& t) -> int64_t { return t.opaque_text; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVShape* first = c.text ? static_cast<DVShape*>(t1) : r1;
        DVShape* second = c.text ? static_cast<DVShape*>(t2) : r2;
        const int64_t old1 = c.field(ToolsOf(first));
        const int64_t old2 = c.field(ToolsOf(second));
        Select({first, second});
        ASSERT_TRUE(Choose(c.tag));
        EXPECT_EQ(UndoTitle(), std::string("~Undo ") + c.name + "\tCtrl+Z");
        EXPECT_EQ(c.field(ToolsOf(first)), c.value);
        EXPECT_EQ(c.field(ToolsOf(second)), c.value);
        ASSERT_TRUE(Choose(kUndoItemTag));
        EXPECT_EQ(c.field(ToolsOf(first)), old1);
        EXPECT_EQ(c.field(ToolsOf(second)), old2);
        ASSERT_TRUE(Choose(kUndoItemTag));
        canvas->ClearHistory();
        EXPECT_EQ(c.field(ToolsOf(first)), c.value);
        EXPECT_EQ(c.field(ToolsOf(second)), c.value);
    }
}
