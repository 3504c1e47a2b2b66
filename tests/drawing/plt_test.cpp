#include <gmock/gmock.h>

#include <functional>

#include "plt_fixture.h"

using ::testing::ElementsAre;

namespace {

// The palette of the test window, in its own pixels: the select item at the top, the group item
// below it, the indicator last; each 20 x 16 with gaps of 2. A sub-palette opens at the group
// item's top-right corner, (20, 18).
constexpr PNT kSelectAt{8, 10};
constexpr PNT kGroupAt{26, 10};
constexpr PNT kIndicatorAt{44, 10};
// Sub-item n of the open sub-palette, in the palette's pixels.
PNT SubItem(int n) { return PNT{static_cast<int16_t>(18 + 8 + 18 * n), 30}; }
constexpr PNT kOutside{150, 150};

// A canvas that runs a hook on each command it is sent and notes commands arriving nested.
class HookCanvas : public TestCanvas {
public:
    std::function<void(int16_t)> hook;
    int depth = 0;
    bool nested = false;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override
    {
        nested = nested || depth > 0;
        ++depth;
        long r = TestCanvas::OnCommand(tag, shift, control);
        if (hook)
            hook(tag);
        --depth;
        return r;
    }
};

class HookWindow : public TestDrawWindow {
public:
    DVDrawCanvas* MakeCanvas() override { return new HookCanvas; }
};

class HookDoc : public TestDrawDoc {
public:
    DVTopLevelWindow* MakeWindow() override { return new HookWindow; }
};

}  // namespace

class PaletteTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        doc = new HookDoc;
        app->AddChild(doc);
        doc->InitHeader("Drawing");
        win = Open(doc);
        ASSERT_NE(win, nullptr);
        canvas = static_cast<HookCanvas*>(doc->Canvas());
        palette = win->GetPalette();
        ASSERT_NE(palette, nullptr);
        pw = palette->GetWindow();
        group = static_cast<DVPaletteItem*>(palette->Items->GetNth(1));
        xvtp_run_pending();
    }
    void Down(PNT p, int button = 0) { xvtp_mouse(pw, E_MOUSE_DOWN, p.h, p.v, false, false, button); }
    void Move(PNT p) { xvtp_mouse(pw, E_MOUSE_MOVE, p.h, p.v); }
    void Up(PNT p, int button = 0) { xvtp_mouse(pw, E_MOUSE_UP, p.h, p.v, false, false, button); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            xvtp_clock_advance(100);
    }
    bool SubPaletteOpen() const { return palette->GetActive() != palette; }
    DVPaletteItem* Sub(int n) const { return static_cast<DVPaletteItem*>(group->GetSubItems()->GetNth(n)); }

    HookDoc* doc = nullptr;
    DVDrawWindow* win = nullptr;
    HookCanvas* canvas = nullptr;
    DVTpLvlPaletteWindow* palette = nullptr;
    WINDOW pw = NULL_WIN;
    DVPaletteItem* group = nullptr;
};

TEST_F(PaletteTest, OneSubPaletteWindowPerNestingLevel)
{
    // The group is one level deep: one sub-palette in the pool, titled with k = 1.
    EXPECT_EQ(palette->CountFreePalettes(), 1);
    DVPaletteWindow* sub = palette->TakeFreePalette();
    ASSERT_NE(sub, nullptr);
    char title[128];
    EXPECT_THAT(xvt_vobj_get_title(sub->GetWindow(), title, sizeof title), ::testing::EndsWith(": Palette 1"));
    EXPECT_EQ(palette->TakeFreePalette(), nullptr);
    palette->AddFreePalette(sub);

    // Three levels: two sub-palettes, k = 2 and k = 1; no groups: none.
    auto* items = new DVShapeCollection;
    auto* outer = new DVPaletteItem(kToolImage, 1, 1, 7, nullptr);
    auto* inner = new DVPaletteItem(kToolImage, 2, 2, 15, nullptr);
    inner->AddToGroup(new DVPaletteItem(kToolImage, 3, 3, 9, nullptr));
    outer->AddToGroup(inner);
    items->Add(outer);
    auto* deep = new DVTpLvlPaletteWindow;
    deep->SetTitle("Deep");
    RCT r{-500, -500, -50, -50};
    ASSERT_NE(deep->CreateWin(win->GetWindow(), &r), nullptr);
    deep->SetUp(items, DVWPoint(0, 0), nullptr, nullptr, false);
    EXPECT_EQ(deep->CountFreePalettes(), 2);
    std::vector<std::string> titles;
    while (DVPaletteWindow* p = deep->TakeFreePalette())
        titles.push_back(xvt_vobj_get_title(p->GetWindow(), title, sizeof title));
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre("Deep: Palette 2", "Deep: Palette 1"));

    auto* flat = new DVShapeCollection;
    flat->Add(new DVPaletteItem(kToolImage, 1, 1, 1, nullptr));
    auto* plain = new DVTpLvlPaletteWindow;
    ASSERT_NE(plain->CreateWin(win->GetWindow(), &r), nullptr);
    plain->SetUp(flat, DVWPoint(0, 0), nullptr, nullptr, false);
    EXPECT_EQ(plain->CountFreePalettes(), 0);
}

TEST_F(PaletteTest, AQuickPressOnAGroupPostsItsCommandWithoutOpeningIt)
{
    Down(kGroupAt);
    Ticks(3);
    Up(kGroupAt);
    EXPECT_FALSE(SubPaletteOpen());
    EXPECT_EQ(palette->CountFreePalettes(), 1);
    EXPECT_THAT(canvas->commands, ElementsAre(kToolTag));
    EXPECT_EQ(canvas->GetToolIndex(), 0);
    // The group is now the highlighted item.
    EXPECT_EQ(palette->Items->GetFirstSelected(), group);
    // Back to the selection tool.
    Down(kSelectAt);
    Up(kSelectAt);
    EXPECT_THAT(canvas->commands, ElementsAre(kToolTag, kSelectToolTag));
    EXPECT_EQ(canvas->GetToolIndex(), -1);
    // The indicator is no tool: it posts its command but is never highlighted.
    Down(kIndicatorAt);
    Up(kIndicatorAt);
    EXPECT_EQ(canvas->commands.back(), kIndicatorToolTag);
    EXPECT_NE(palette->Items->GetFirstSelected(), win->IndicatorItem);
}

TEST_F(PaletteTest, AHeldPressOpensTheSubPaletteAndTheChosenToolIsAdopted)
{
    Down(kGroupAt);
    Ticks(4);
    EXPECT_FALSE(SubPaletteOpen());
    Ticks(1);
    ASSERT_TRUE(SubPaletteOpen());
    DVPaletteWindow* sub = palette->GetActive();
    RCT r{0, 0, 0, 0};
    sub->GetOuterRect(&r);
    // At the group item's top-right corner; the pictures stand in the middle of the column.
    RCT column{0, 0, 0, 0};
    palette->GetOuterRect(&column);
    EXPECT_EQ(r.left, kImageW + (column.right - column.left - kImageW) / 2);
    EXPECT_EQ(r.top, kImageH + 2);
    EXPECT_EQ(r.right - r.left, kImageW);
    // The sub-item highlighted when it opened is its initial item.
    EXPECT_EQ(sub->InitItem, Sub(0));

    Move(SubItem(1));
    Move(SubItem(2));
    EXPECT_EQ(sub->CurItem, Sub(2));
    EXPECT_TRUE(Sub(2)->Selected);
    EXPECT_FALSE(Sub(0)->Selected);
    Up(SubItem(2));
    EXPECT_THAT(canvas->commands, ElementsAre(kToolTag + 2));
    EXPECT_FALSE(SubPaletteOpen());
    EXPECT_EQ(palette->CountFreePalettes(), 1);
    EXPECT_EQ(group->CmndId, uint32_t(kToolTag + 2));
    EXPECT_EQ(group->GetPixmapId(), kToolImage + 2);
    // A quick press now chooses the adopted tool.
    Down(kGroupAt);
    Up(kGroupAt);
    EXPECT_EQ(canvas->commands.back(), kToolTag + 2);
}

TEST_F(PaletteTest, ReleasingOutsideReselectsTheInitialItemAndChoosesItOnlyWhenAsked)
{
    struct Case {
        uint32_t groupAttr;
        std::vector<int16_t> posted;
    } cases[] = {{7, {kToolTag}}, {3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupAttr);
        canvas->commands.clear();
        group->Attr = c.groupAttr;
        Down(kGroupAt);
        Ticks(5);
        ASSERT_TRUE(SubPaletteOpen());
        Move(SubItem(1));
        EXPECT_TRUE(Sub(1)->Selected);
        Move(kOutside);
        EXPECT_FALSE(Sub(1)->Selected);
        Up(kOutside);
        EXPECT_FALSE(SubPaletteOpen());
        EXPECT_EQ(canvas->commands, c.posted);
        EXPECT_TRUE(Sub(0)->Selected);
        EXPECT_EQ(group->CmndId, uint32_t(kToolTag));
    }
}

TEST_F(PaletteTest, MovesWithoutAPressAndOtherButtonsAreIgnored)
{
    // A group that opens at once when the pointer reaches it.
    group->Attr = 5;
    Move(kGroupAt);
    EXPECT_FALSE(SubPaletteOpen());
    Down(kGroupAt, 1);
    EXPECT_FALSE(palette->ButtonDown);
    Up(kGroupAt, 1);
    EXPECT_THAT(canvas->commands, ElementsAre());
    // Button 0 opens it at the press; a second press during the gesture changes nothing.
    Down(kGroupAt);
    EXPECT_TRUE(SubPaletteOpen());
    EXPECT_EQ(xvtp_pointer_trap(), pw);
    Down(kSelectAt);
    Move(SubItem(1));
    Move(SubItem(1));
    Up(SubItem(1), 2);
    EXPECT_TRUE(palette->ButtonDown);
    Up(SubItem(1));
    EXPECT_FALSE(palette->ButtonDown);
    EXPECT_EQ(xvtp_pointer_trap(), NULL_WIN);
    EXPECT_THAT(canvas->commands, ElementsAre(kToolTag + 1));
}

TEST_F(PaletteTest, EventsDispatchedWhileACommandRunsAreHandledAfterIt)
{
    bool once = false;
    canvas->hook = [&](int16_t tag) {
        if (tag != kSelectToolTag || once)
            return;
        once = true;
        // The release of a second gesture arrives while the first one's command runs.
        Up(kIndicatorAt);
        EXPECT_EQ(canvas->commands.size(), 1u);
    };
    Down(kSelectAt);
    Up(kSelectAt);
    EXPECT_FALSE(canvas->nested);
    // The queued release was handled after the command returned, on the item under the press.
    EXPECT_THAT(canvas->commands, ElementsAre(kSelectToolTag, kSelectToolTag));
    EXPECT_FALSE(palette->ButtonDown);
    EXPECT_FALSE(palette->Draining);
}

TEST_F(PaletteTest, AdoptionClimbsWhileTheBitAllowsIt)
{
    struct Case {
        uint32_t leafAttr, middleAttr, leafPixmap;
        uint32_t middleCmd, topCmd, middlePixmap, topPixmap;
    } cases[] = {
        {9, 15, 40, 3, 3, 40, 40},   // both adopt
        {9, 7, 40, 3, 1, 40, 10},    // the middle does not pass it on
        {1, 15, 40, 2, 1, 20, 10},   // the leaf is not adopted
        {9, 15, 20, 3, 3, 20, 20},   // same picture as the middle: only its command changes
    };
    for (const Case& c : cases) {
        auto* top = new DVPaletteItem(10, 1, 1, 7, nullptr);
        auto* middle = new DVPaletteItem(20, 2, 2, c.middleAttr, nullptr);
        auto* leaf = new DVPaletteItem(c.leafPixmap, 3, 3, c.leafAttr, nullptr);
        middle->AddToGroup(leaf);
        top->AddToGroup(middle);
        leaf->Adopt(nullptr);
        EXPECT_EQ(middle->CmndId, c.middleCmd);
        EXPECT_EQ(top->CmndId, c.topCmd);
        EXPECT_EQ(middle->GetPixmapId(), c.middlePixmap);
        EXPECT_EQ(top->GetPixmapId(), c.topPixmap);
        // A copy of a group has no group.
        auto* copy = static_cast<DVPaletteItem*>(top->Clone());
        EXPECT_EQ(copy->GetSubItems(), nullptr);
        EXPECT_EQ(copy->GetFirstChild(), nullptr);
        EXPECT_EQ(copy->CmndId, top->CmndId);
        delete copy;
        delete top;   // with its group
    }
    // Without a parent nothing changes.
    DVPaletteItem lone(10, 5, 5, 9, nullptr);
    lone.Adopt(nullptr);
    EXPECT_EQ(lone.CmndId, 5u);
    // A second group is refused; the first stays.
    auto* first = new DVShapeCollection;
    auto* second = new DVShapeCollection;
    DVPaletteItem g(10, 1, 1, 7, first);
    g.AddSubItem(second);
    EXPECT_EQ(g.GetSubItems(), first);
    delete second;
}
