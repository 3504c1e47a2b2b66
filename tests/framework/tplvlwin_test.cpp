#include "framework/tplvlwin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace {

std::string Title(WINDOW w, int tag)
{
    XvtMenuState s;
    return xvtp_menu_item(w, static_cast<MENU_TAG>(tag), &s) ? s.text : "<none>";
}
bool Checked(WINDOW w, int tag)
{
    XvtMenuState s;
    return xvtp_menu_item(w, static_cast<MENU_TAG>(tag), &s) && s.checked;
}
bool Enabled(WINDOW w, int tag)
{
    XvtMenuState s;
    return xvtp_menu_item(w, static_cast<MENU_TAG>(tag), &s) && s.enabled;
}
std::vector<int> CheckedIn(WINDOW w, int first, int last)
{
    std::vector<int> r;
    for (int t = first; t <= last; ++t)
        if (Checked(w, t))
            r.push_back(t);
    return r;
}

// A view that takes attribute changes as a selection would and shows them again.
class View : public DVWindow {
public:
    long OnPenChange(DVPen pen, uint8_t part) override
    {
        lastPen = pen;
        lastPart = part;
        return 0;
    }
    long OnFontChange(DVFont font, uint8_t part) override
    {
        lastFont = font;
        lastPart = part;
        TopLevelWindow->ShowFont(font);   // the selection shows its new attributes
        return 0;
    }
    long OnTextColorChange(COLOR c) override
    {
        lastColor = c;
        return 0;
    }
    int CanReleaseFocus() override { return release; }
    long OnFocus(int16_t active) override
    {
        gained += active != 0 ? 1 : 0;
        return 0;
    }
    DVPen lastPen{};
    DVFont lastFont{};
    COLOR lastColor = 0;
    int lastPart = -1;
    int release = 1;
    int gained = 0;   // how often it heard that it gained the focus
};

class UndoableCommand : public DVCommand {
public:
    explicit UndoableCommand(std::string name) : name_(std::move(name)) { CmdFlags = kUndoable; }
    const char* GetName() override { return name_.c_str(); }

private:
    std::string name_;
};

struct Menus : AppTest {
    DVTopLevelWindow* top = nullptr;
    View* view = nullptr;
    WINDOW w = NULL_WIN;
    void SetUp() override
    {
        AppTest::SetUp();
        top = OpenTopLevel(new DVTopLevelWindow);
        w = top->GetWindow();
        view = new View;
        RCT r{0, 0, 100, 100};
        view->CreateWin(w, &r);
        ASSERT_EQ(top->SetFocusHandler(view), 1);
    }
};

TEST_F(Menus, TheUndoItemFollowsTheCommandHistory)
{
    EXPECT_EQ(Title(w, kUndoItemTag), "~Undo\tCtrl+Z");
    EXPECT_FALSE(Enabled(w, kUndoItemTag));

    auto* c = new UndoableCommand("Pen Width Change");
    view->PostCommand(c);
    c->Do();
    EXPECT_EQ(Title(w, kUndoItemTag), "~Undo Pen Width Change\tCtrl+Z");
    EXPECT_TRUE(Enabled(w, kUndoItemTag));
    ASSERT_TRUE(xvtp_choose(w, kUndoItemTag));   // the command takes the Undo item itself
    EXPECT_EQ(c->CmdState, DVCommand::kUndone);
    EXPECT_EQ(Title(w, kUndoItemTag), "~Redo Pen Width Change\tCtrl+Z");

    view->DeleteAllCommands();
    EXPECT_EQ(Title(w, kUndoItemTag), "~Undo\tCtrl+Z");
    EXPECT_FALSE(Enabled(w, kUndoItemTag));
}

TEST_F(Menus, AnUndoTitleIsBoundedWhateverTheCommandName)
{
    std::string name(1000, 'n');
    auto* c = new UndoableCommand(name);
    view->PostCommand(c);
    c->Do();
    std::string t = Title(w, kUndoItemTag);
    EXPECT_EQ(t.size(), 255u);   // 256-byte buffer: 6 + 242 + 7 characters
    EXPECT_EQ(t.substr(0, 6), "~Undo ");
    EXPECT_EQ(t.substr(t.size() - 7), "\tCtrl+Z");

    char small[10];
    FormatUndoItemTitle(small, sizeof small, true, "anything");
    EXPECT_STREQ(small, "~Redo \tCt");   // cut, never past the buffer, always terminated
    FormatUndoItemTitle(small, sizeof small, false, nullptr);
    EXPECT_STREQ(small, "~Undo \tCt");
}

TEST_F(Menus, CheckMarksShowTheSelectionsAttributes)
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    t.pen.width = 3;
    t.pen.style = P_DASH;
    t.pen.color = kColorBlue;
    t.brush.pat = PAT_CROSS;
    t.brush.color = 0x00FFFF00;   // plain yellow RGB: found by its colour
    t.font = DVFont{2, 1 | 8, 14};
    t.opaque_text = 1;
    top->ShowAttributes(t);
    using ::testing::ElementsAre;
    EXPECT_THAT(CheckedIn(w, 20035, 20044), ElementsAre(20037));
    EXPECT_THAT(CheckedIn(w, 20049, 20051), ElementsAre(20051));
    EXPECT_THAT(CheckedIn(w, 20053, 20063), ElementsAre(20055));
    EXPECT_THAT(CheckedIn(w, 20065, 20072), ElementsAre(20071));
    EXPECT_THAT(CheckedIn(w, 20074, 20084), ElementsAre(20079));
    EXPECT_THAT(CheckedIn(w, 20002, 20005), ElementsAre(20004));
    EXPECT_THAT(CheckedIn(w, 20007, 20013), ElementsAre(20009, 20013));
    EXPECT_THAT(CheckedIn(w, 20015, 20029), ElementsAre(20020));
    EXPECT_THAT(CheckedIn(w, 20103, 20104), ElementsAre(20104));

    // A mixed selection: -1 disables the submenus that have one, checks nothing, stores nothing.
    DVDrawTools mixed = t;
    InitUnsetDrawTools(mixed);
    top->ShowAttributes(mixed);
    EXPECT_FALSE(Enabled(w, kPenWidthMenuTag));
    EXPECT_FALSE(Enabled(w, kPenColorMenuTag));
    EXPECT_TRUE(CheckedIn(w, 20035, 20044).empty());
    EXPECT_TRUE(CheckedIn(w, 20007, 20013).empty());
    EXPECT_EQ(top->CurAttrs.pen.width, 3);
    EXPECT_EQ(top->CurAttrs.font.FontSize, 14);

    // A colour outside the table disables the whole submenu; a width out of range enables it.
    top->ShowPenColor(0x00123456);
    EXPECT_FALSE(Enabled(w, kPenColorMenuTag));
    top->ShowPenWidth(12);
    EXPECT_TRUE(Enabled(w, kPenWidthMenuTag));
    EXPECT_TRUE(CheckedIn(w, 20035, 20044).empty());

    top->ShowAttributes(t);
    top->ClearAttributes();
    EXPECT_TRUE(CheckedIn(w, 20002, 20116).empty());
}

TEST_F(Menus, AttributeChoicesGoToTheFocusedViewAsChanges)
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    t.pen.pat = PAT_SOLID;
    t.pen.style = P_DOT;
    t.pen.color = kColorRed;
    top->ShowAttributes(t);

    ASSERT_TRUE(xvtp_choose(w, 20044));   // Pen Width "10"
    EXPECT_EQ(view->lastPen.width, 10);
    EXPECT_EQ(view->lastPen.style, P_DOT);
    EXPECT_EQ(view->lastPen.color, kColorRed);
    EXPECT_EQ(view->lastPart, 0);
    EXPECT_EQ(top->CurAttrs.pen.width, 1);   // unchanged until the view shows its new pen

    ASSERT_TRUE(xvtp_choose(w, 20009));   // Bold on
    EXPECT_EQ(view->lastFont.FontStyle & 1, 1);
    ASSERT_TRUE(xvtp_choose(w, 20009));   // and off again
    EXPECT_EQ(view->lastFont.FontStyle & 1, 0);
    EXPECT_EQ(view->lastPart, 1);
    ASSERT_TRUE(xvtp_choose(w, 20106 + 2));   // Text Color "Blue"
    EXPECT_EQ(view->lastColor, kColorBlue);
}

TEST_F(Menus, AFocusHandlerThatRefusesKeepsTheFocus)
{
    view->release = 0;
    DVWindow other;
    EXPECT_EQ(top->SetFocusHandler(&other), 0);
    EXPECT_EQ(top->FocusHandler, view);
    view->release = 1;
}

// The user comes back to a window, from another window or from another program: the pane that
// holds the window's focus hears that it has the focus again.
TEST_F(Menus, TheFocusHandlerGainsTheFocusWithItsWindow)
{
    view->gained = 0;
    ASSERT_EQ(xvtp_front_window(), w);
    ASSERT_TRUE(xvtp_activate(w));
    EXPECT_EQ(view->gained, 1);
    EXPECT_EQ(top->FocusHandler, view);

    auto* other = OpenTopLevel(new DVTopLevelWindow);
    ASSERT_EQ(xvtp_front_window(), other->GetWindow());
    ASSERT_TRUE(xvtp_activate(w));
    EXPECT_EQ(xvtp_front_window(), w);
    EXPECT_EQ(view->gained, 2);
    EXPECT_FALSE(xvtp_activate(view->GetWindow())) << "a pane is no top-level window";
}

TEST_F(Menus, NewWindowsCascadeInTheClientArea)
{
    DVTopLevelWindow::ResetCascade();
    DVTopLevelWindow probe;
    RCT r{0, 0, 800, 1000};   // top, left, bottom, right: 1000 x 800
    std::vector<std::pair<int, int>> corners;
    for (int i = 0; i < 14; ++i) {
        RCT p = r;
        probe.GetCreateRect(p);
        EXPECT_EQ(p.right - p.left, 600);
        EXPECT_EQ(p.bottom - p.top, 480);
        corners.emplace_back(p.left, p.top);
    }
    EXPECT_EQ(corners[0], std::make_pair(50, 50));
    EXPECT_EQ(corners[1], std::make_pair(70, 70));
    // (50 + 20k + 600, 50 + 20k + 480) leaves 1000 x 800 at k = 14: placement restarts.
    EXPECT_EQ(corners[13], std::make_pair(310, 310));
    RCT p = r;
    probe.GetCreateRect(p);
    EXPECT_EQ(p.left, 50);

    RCT tiny{0, 0, 200, 300};
    probe.GetCreateRect(tiny);
    EXPECT_EQ(tiny.right - tiny.left, 200);
    EXPECT_EQ(tiny.bottom - tiny.top, 150);
}

}  // namespace

namespace {

// A view whose selection is one shape with a solid tool and a text tool: attribute choices change
// the tools, and the menus show what the tools hold.
class ToolView : public DVWindow {
public:
    void ShowSelection()
    {
        DVDrawTools t;
        InitUnsetDrawTools(t);
        solid.GetDrawTools(t);
        text.GetDrawTools(t);
        TopLevelWindow->ShowAttributes(t);
    }
    long OnPenChange(DVPen pen, uint8_t) override
    {
        solid.SetPen(pen);
        ShowSelection();
        return 0;
    }
    long OnBrushChange(DVBrush brush, uint8_t) override
    {
        solid.SetBrush(brush);
        ShowSelection();
        return 0;
    }
    long OnFontChange(DVFont font, uint8_t) override
    {
        text.SetFont(font);
        ShowSelection();
        return 0;
    }
    DVSolidTool solid;
    DVTextTool text;
};

TEST_F(AppTest, CheckMarksFollowTheSelectionsTools)
{
    auto* top = OpenTopLevel(new DVTopLevelWindow);
    WINDOW w = top->GetWindow();
    auto* view = new ToolView;
    RCT r{0, 0, 50, 50};
    view->CreateWin(w, &r);
    top->SetFocusHandler(view);
    DVSolidTool shared(view->solid);   // another shape shares the tool data
    view->ShowSelection();
    using ::testing::ElementsAre;
    EXPECT_THAT(CheckedIn(w, 20035, 20044), ElementsAre(20035));   // width 1
    EXPECT_THAT(CheckedIn(w, 20065, 20072), ElementsAre(20066));   // solid fill
    EXPECT_THAT(CheckedIn(w, 20015, 20029), ElementsAre(20019));   // 12 point

    ASSERT_TRUE(xvtp_choose(w, 20038));   // Pen Width "4"
    ASSERT_TRUE(xvtp_choose(w, 20068));   // Fill Pattern "Vertical"
    ASSERT_TRUE(xvtp_choose(w, 20027));   // "54 Point"
    EXPECT_THAT(CheckedIn(w, 20035, 20044), ElementsAre(20038));
    EXPECT_THAT(CheckedIn(w, 20065, 20072), ElementsAre(20068));
    EXPECT_THAT(CheckedIn(w, 20015, 20029), ElementsAre(20027));
    EXPECT_EQ(view->solid.GetPen().width, 4);
    EXPECT_EQ(shared.GetPen().width, 1);   // the other shape's tool was not written
    EXPECT_EQ(shared.GetRefCnt(), 1);
}

}  // namespace
