/*
 * Tests the zoom pane that sets a drawing canvas's magnification from a table of 38 values running
 * from 5% to 1000%, indexed by a level that is clamped at both ends, with a scroll bar and a
 * percentage text that follow the level. The fixture sets the drawing spec's nPgHorz and nPgVert
 * to 4, opens the drawing, fetches its canvas, zoom window and scroll bar, and runs pending work
 * so the pane is set up before any test acts. The tests move the level through the zoom window's
 * own calls, the canvas's View commands, scroll events and mouse clicks. They then check the
 * canvas magnification, the visible centre, the doubling and halving of an unlinked canvas, the
 * rules for linking, and the pixels of the drawn text.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "plt_fixture.h"

class ZoomTest : public DrawTest {
protected:
    // Each ASSERT_NE stops SetUp at the first missing object, so no later step uses a null
    // pointer, and running pending work at the end lets the bar and text settle before a test
    // reads them.
    void SetUp() override
    {
        DrawTest::SetUp();
        doc = NewDoc();
        doc->DrawingSpec->nPgHorz = 4;
        doc->DrawingSpec->nPgVert = 4;
        win = Open(doc);
        ASSERT_NE(win, nullptr);
        canvas = doc->Canvas();
        zoom = win->GetZoomWindow();
        ASSERT_NE(zoom, nullptr);
        bar = zoom->GetScrollBar();
        ASSERT_NE(bar, NULL_WIN);
        xvtp_run_pending();
    }
    // The visible centre in world coordinates, which the zoom tests compare before and after a
    // level change.
    DVWPoint Centre() const { return canvas->GetVisibleCenter(); }

    TestDrawDoc* doc = nullptr;
    DVDrawWindow* win = nullptr;
    TestCanvas* canvas = nullptr;
    DVZoomWindow* zoom = nullptr;
    WINDOW bar = NULL_WIN;
};

TEST_F(ZoomTest, ThirtyEightLevelsClampedAtBothEnds)
{
    // NewZoomTable returns a new[] array that the caller frees with delete[]; entry 19 is 1.0, so
    // level 19 is actual size, and the single step above it is 1.5.
    float* t = NewZoomTable();
    EXPECT_FLOAT_EQ(t[0], 0.05f);
    EXPECT_FLOAT_EQ(t[18], 0.95f);
    EXPECT_FLOAT_EQ(t[19], 1.0f);
    EXPECT_FLOAT_EQ(t[20], 1.5f);
    EXPECT_FLOAT_EQ(t[37], 10.0f);
    delete[] t;

    EXPECT_EQ(zoom->GetLevelCount(), 38);
    EXPECT_EQ(zoom->GetLevel(), 19);
    EXPECT_EQ(zoom->GetDisplayText(), "100%");
    // SetLevel clamps a request that is out of range and returns the level it actually set: 99
    // becomes 37, the last index of 38 entries, and the canvas takes t[37] = 10.
    EXPECT_EQ(zoom->SetLevel(99), 37);
    EXPECT_FLOAT_EQ(canvas->GetHorzMag(), 10.0f);
    EXPECT_EQ(zoom->GetDisplayText(), "1000%");
    // At either end ZoomIn or ZoomOut returns false and leaves the level as it was; one step up
    // from level 0 reaches level 1, shown as "10%".
    EXPECT_FALSE(zoom->ZoomIn());
    EXPECT_EQ(zoom->GetLevel(), 37);
    EXPECT_EQ(zoom->SetLevel(-5), 0);
    EXPECT_EQ(zoom->GetDisplayText(), "5%");
    EXPECT_FLOAT_EQ(canvas->GetHorzMag(), 0.05f);
    EXPECT_FALSE(zoom->ZoomOut());
    EXPECT_TRUE(zoom->ZoomIn());
    EXPECT_EQ(zoom->GetDisplayText(), "10%");
    // The View commands of the canvas go through the zoom window.
    canvas->Command(kActualSizeTag, 0, 0);
    EXPECT_EQ(zoom->GetLevel(), 19);
    canvas->Command(kZoomInTag, 0, 0);
    EXPECT_EQ(zoom->GetLevel(), 20);
    EXPECT_EQ(zoom->GetDisplayText(), "150%");
    EXPECT_FLOAT_EQ(canvas->GetVertMag(), 1.5f);
    canvas->Command(kZoomOutTag, 0, 0);
    canvas->Command(kZoomOutTag, 0, 0);
    EXPECT_EQ(zoom->GetLevel(), 18);
    EXPECT_EQ(zoom->GetDisplayText(), "95%");
}

TEST_F(ZoomTest, EveryScrollKindMovesTheLevelAndTheBarFollows)
{
    int lo = -1, hi = -1;
    // A range of 0 to 44 with a thumb proportion of 7 leaves thumb positions 0 to 37, since 44 − 7
    // = 37: one position per level, so the bar position and the level can be compared directly.
    xvt_sbar_get_range(bar, HVSCROLL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 44);
    EXPECT_EQ(xvt_sbar_get_proportion(bar, HVSCROLL), 7);
    EXPECT_EQ(xvt_sbar_get_pos(bar, HVSCROLL), 19);
    // The cases run in order, each starting from the level the one before it left: line up takes
    // 19 to 18, line down returns to 19, page up takes 19 to 15, page down returns to 19, and a
    // thumb at 44 is clamped to 37.
    struct Case {
        SCROLL_CONTROL what;
        int pos;
        int32_t level;
    } cases[] = {
        {SC_LINE_UP, 0, 18},   {SC_LINE_DOWN, 0, 19}, {SC_PAGE_UP, 0, 15},     {SC_PAGE_DOWN, 0, 19},
        {SC_THUMB, 30, 30},    {SC_THUMBTRACK, 25, 25}, {SC_THUMB, 44, 37},   // past the last level
        {SC_LINE_DOWN, 0, 37}, {SC_THUMB, 0, 0},      {SC_LINE_UP, 0, 0},     {SC_PAGE_UP, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace labels a failing case as its scroll kind times 100 plus its position.
        SCOPED_TRACE(static_cast<int>(c.what) * 100 + c.pos);
        ASSERT_TRUE(xvtp_scroll(bar, HVSCROLL, c.what, c.pos));
        EXPECT_EQ(zoom->GetLevel(), c.level);
        EXPECT_EQ(xvt_sbar_get_pos(bar, HVSCROLL), c.level);
        // After every event the canvas magnification must be the zoom window's table entry for the
        // new level.
        EXPECT_FLOAT_EQ(canvas->GetHorzMag(), zoom->GetMagnification());
    }
    // A click in the pane outside the bar returns to 100%.
    ASSERT_TRUE(xvtp_mouse(zoom->GetWindow(), E_MOUSE_DOWN, 3, 3));
    xvtp_mouse(zoom->GetWindow(), E_MOUSE_UP, 3, 3);
    EXPECT_EQ(zoom->GetLevel(), 19);
    EXPECT_EQ(zoom->GetDisplayText(), "100%");
    EXPECT_EQ(xvt_sbar_get_pos(bar, HVSCROLL), 19);
}

TEST_F(ZoomTest, ZoomKeepsTheSelectionOrTheVisibleCentreInTheMiddle)
{
    // No selection: the visible centre stays where it was.
    canvas->SetOrigin(DVWPoint(50000, 60000));
    const DVWPoint before = Centre();
    zoom->SetLevel(23);   // 300%
    EXPECT_NEAR(Centre().h, before.h, 200);
    EXPECT_NEAR(Centre().v, before.v, 200);
    // With a selection: its centre comes to the middle.
    DVShape* s = doc->CloneToolPrototype(0);
    // Bounds of 100000 to 140000 across and 120000 to 160000 down put the shape's centre at
    // (120000, 140000), the point the checks below expect in the middle of the view.
    s->SetBounds(DVWRect(100000, 120000, 140000, 160000));
    doc->GetDrawing()->Add(s);
    doc->GetDrawing()->Select(s, nullptr);
    zoom->SetLevel(27);   // 500%
    EXPECT_NEAR(Centre().h, 120000, 200);
    EXPECT_NEAR(Centre().v, 140000, 200);
    // A click back to 100% centres on the selection too.
    xvtp_mouse(zoom->GetWindow(), E_MOUSE_DOWN, 2, 2);
    xvtp_mouse(zoom->GetWindow(), E_MOUSE_UP, 2, 2);
    EXPECT_FLOAT_EQ(canvas->GetHorzMag(), 1.0f);
    EXPECT_NEAR(Centre().h, 120000, 200);
    EXPECT_NEAR(Centre().v, 140000, 200);
}

TEST_F(ZoomTest, AnUnlinkedCanvasDoublesAndHalvesWithinTheTableRange)
{
    // With the link broken the canvas has no zoom window, so its View commands double or halve the
    // magnification and hold it between the table's ends. The cases add up from 1.0: 2, then 8,
    // then 16 held at 10; after actual size, four halvings give 0.0625, and one more would give
    // 0.03125, which is held at 0.05.
    DVZoomLink.Unlink(zoom);
    EXPECT_EQ(canvas->GetZoomWindow(), nullptr);
    struct Case {
        int16_t command;
        int times;
        float mag;
    } cases[] = {
        {kZoomInTag, 1, 2.0f}, {kZoomInTag, 2, 8.0f}, {kZoomInTag, 1, 10.0f}, {kZoomInTag, 3, 10.0f},
        {kActualSizeTag, 1, 1.0f}, {kZoomOutTag, 4, 0.0625f}, {kZoomOutTag, 1, 0.05f}, {kZoomOutTag, 5, 0.05f},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.times; ++i)
            canvas->Command(c.command, 0, 0);
        EXPECT_FLOAT_EQ(canvas->GetHorzMag(), c.mag) << c.command;
    }
    // The zoom window keeps its table level.
    EXPECT_EQ(zoom->GetLevel(), 19);
    // A second link is refused while one side is linked.
    DVZoomLink.Link(zoom, canvas);
    // The second window is refused because the canvas is already linked, so its canvas stays null
    // while the canvas keeps the first window. ZZstatus is set to zero before and after the check,
    // so no other test sees the value it leaves.
    auto* other = new DVZoomWindow(NewZoomTable(), kZoomLevels, 0, 19, 4);
    ZZstatus = 0;
    DVZoomLink.Link(other, canvas);
    EXPECT_NE(ZZstatus & 8, 0);
    ZZstatus = 0;
    EXPECT_EQ(canvas->GetZoomWindow(), zoom);
    EXPECT_EQ(other->GetCanvas(), nullptr);
    delete other;
}

TEST_F(ZoomTest, ThePercentageIsATextShapeCentredInItsBandAndRepaintedWithTheLevel)
{
    int k = -1;
    zoom->GetZZType(&k);
    EXPECT_EQ(k, 56);
    EXPECT_EQ(zoom->Display.TxtTl.GetFont().FontFamily, 8);
    EXPECT_EQ(zoom->Display.TxtTl.GetFont().FontSize, 6);

    // The text sits in the band over the image and scroll bar, centred across the pane.
    RCT client{0, 0, 0, 0};
    zoom->GetClientRect(&client);
    RCT barRect{0, 0, 0, 0};
    xvt_vobj_get_outer_rect(bar, &barRect);
    // MathRect is the text's world rectangle; mapped to pixels, it must sit in the band above the
    // bar's top, and its left and right margins must be within one pixel of each other.
    const RCT box = zoom->GetTransform().WorldToDev(zoom->Display.MathRect);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.bottom, barRect.top);
    EXPECT_LE(std::abs(box.left - (client.right - box.right)), 1);

    // It is drawn dark inside its box and nowhere else in the band; a new level redraws it.
    auto inkInBand = [&](int* outside) {
        xvtp_run_pending();
        XvtPixels px = xvtp_win_pixels(zoom->GetWindow());
        int ink = 0;
        *outside = 0;
        for (int y = 0; y < barRect.top; ++y)
            for (int x = 0; x < client.right; ++x)
                if ((px.At(x, y) & 0x808080) == 0) {   // dark: the edges of glyphs are grey
                    const RCT b = zoom->GetTransform().WorldToDev(zoom->Display.MathRect);
                    (x >= b.left && x < b.right && y >= b.top && y < b.bottom ? ink : *outside) += 1;
                }
        return ink;
    };
    int outside = 0;
    const int at100 = inkInBand(&outside);
    EXPECT_GT(at100, 0);
    EXPECT_EQ(outside, 0);
    zoom->SetLevel(0);   // "5%": fewer characters, less ink
    const int at5 = inkInBand(&outside);
    EXPECT_GT(at5, 0);
    EXPECT_LT(at5, at100);
    EXPECT_EQ(outside, 0);
}
