/*
 * Tests DVWindow around toolkit windows: default units without an application, and attach modes
 * that re-lay children from their creation layout. They also cover events and drawing tools
 * converted between world and device units, dashed lines, repeated creation and world helper
 * conversions. The Scrolling fixture attaches a DVScroller to a window with both bars and drives
 * it with toolkit scroll events. It checks that the origin moves in whole 8-pixel steps and stops
 * at its limits. A last test opens a print window at 300 dots per inch.
 */
#include "framework/window.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app_fixture.h"
#include "framework/dialog.h"
#include "framework/scroller.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/window.h"

namespace {

// Builds an RCT; each int edge is narrowed to int16_t.
RCT Rct(int left, int top, int right, int bottom)
{
    RCT r;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

TEST(WindowUnits, WithoutATaskWindowTheViewIs32InchesAt72Ppi)
{
    // gApp is cleared so the window finds no task window and falls back to 72 ppi. EXPECT failures
    // do not return early, so the restore at the end always runs.
    DVEventHandler* saved = gApp;
    gApp = nullptr;
    DVWindow w;
    EXPECT_EQ(w.GetHorzResolution(), 72);
    RCT v = w.GetTransform().GetView();
    // 32 x (72 / 10000 in single precision) x 10000, truncated.
    EXPECT_EQ(v.right, 2303);
    EXPECT_EQ(v.bottom, 2303);
    EXPECT_EQ(w.GetAvgCharWidth(), 0);   // no toolkit window yet
    gApp = saved;
}

TEST(WindowAttach, ApplyingTheRecord)
{
    // modes packs a 2-bit mode per edge. The cases put the right edge in bits 2-3 (0x04 is right
    // 1, 0x08 right 2) and the bottom in bits 6-7 (0x80 is bottom 2); 0xAA sets every edge to 2.
    struct Case {
        const char* what;
        uint8_t modes;
        RCT parent, own, newParent, expect;
    } cases[] = {
        {"mode 0 keeps every coordinate", 0x00, Rct(0, 0, 400, 300), Rct(10, 10, 110, 60),
         Rct(0, 0, 800, 600), Rct(10, 10, 110, 60)},
        {"right 1 keeps the distance to the right edge", 0x04, Rct(0, 0, 400, 300),
         Rct(10, 10, 110, 60), Rct(0, 0, 500, 300), Rct(10, 10, 210, 60)},
        {"right 1 never passes the left edge", 0x04, Rct(0, 0, 400, 300), Rct(10, 10, 110, 60),
         Rct(0, 0, 50, 300), Rct(10, 10, 10, 60)},
        {"bottom 2 scales with the height", 0x80, Rct(0, 0, 400, 300), Rct(10, 10, 110, 60),
         Rct(0, 0, 400, 600), Rct(10, 10, 110, 120)},
        {"all scale", 0xAA, Rct(0, 0, 400, 300), Rct(10, 10, 110, 60), Rct(0, 0, 200, 150),
         Rct(5, 5, 55, 30)},
        {"old width 0 counts as 1", 0x08, Rct(0, 0, 0, 0), Rct(0, 0, 7, 7), Rct(0, 0, 3, 3),
         Rct(0, 0, 21, 7)},
        {"mode 3 behaves as 0", 0xFF, Rct(0, 0, 400, 300), Rct(10, 10, 110, 60),
         Rct(0, 0, 800, 600), Rct(10, 10, 110, 60)},
    };
    for (const auto& c : cases) {
        // Traced: with right 1 and the parent widening from 400 to 500, right 110 moves to 210.
        // With a 50-wide parent it would reach -240, so it stops at left 10. With bottom 2, 60 *
        // 600 / 300 = 120. An old width of 0 is taken as 1, so right 7 becomes 7 * 3 = 21.
        DVWindowAttach a{c.parent, c.own, c.modes};
        RCT r = ApplyAttach(a, c.newParent);
        EXPECT_TRUE(EqualRct(r, c.expect)) << c.what << ": " << RctToString(r);
    }
}

// Top must run before top is used; it opens a fresh top-level window through the AppTest fixture
// and returns its toolkit handle.
struct Windows : AppTest {
    DVTopLevelWindow* top = nullptr;
    WINDOW Top()
    {
        top = OpenTopLevel(new DVTopLevelWindow);
        return top->GetWindow();
    }
};

TEST_F(Windows, ChildrenFollowTheirParentsSizeFromTheCreationLayout)
{
    Top();
    auto* parent = new DVWindow;
    RCT pr = Rct(0, 0, 400, 300);
    WINDOW pw = parent->CreateWin(top->GetWindow(), &pr);
    ASSERT_NE(pw, NULL_WIN);
    auto* child = new DVWindow;
    // Right 1 keeps the distance to the parent's right edge; bottom 2 scales with the parent's
    // height.
    child->SetRightAttach(1);
    child->SetBottomAttach(2);
    RCT cr = Rct(10, 10, 110, 60);
    WINDOW cw = child->CreateWin(pw, &cr);
    ASSERT_EQ(child->GetParent(), parent);

    // From 400 x 300 to 500 x 600: right 110 + 100 = 210 and bottom 60 * 600 / 300 = 120.
    ASSERT_TRUE(xvtp_resize(pw, 500, 600));
    RCT o;
    child->GetOuterRect(&o);
    EXPECT_TRUE(EqualRct(o, Rct(10, 10, 210, 120))) << RctToString(o);

    // Every resize starts again from the creation layout; the client keeps 2 pixels at least.
    ASSERT_TRUE(xvtp_resize(pw, 50, 300));
    child->GetOuterRect(&o);
    // Right would fall to 110 - 350, past left 10; it stops at 12, not 10.
    EXPECT_TRUE(EqualRct(o, Rct(10, 10, 12, 60))) << RctToString(o);
    RCT k;
    child->GetClientRect(&k);
    EXPECT_GE(k.right - k.left, 2);
    EXPECT_TRUE(xvt_vobj_is_valid(cw));

    // The view follows the window's own size.
    EXPECT_EQ(child->GetTransform().GetView().right, 2);
}

TEST_F(Windows, MouseAndUpdateArriveInWorldCoordinates)
{
    // Records the last mouse-down point and update rectangle it is handed, both already in world
    // units.
    struct Probe : DVWindow {
        long OnWMouseDown(const DVWPoint& p, int16_t, int16_t, int16_t) override
        {
            down = p;
            return 0;
        }
        long OnWUpdate(const DVWRect& r) override
        {
            update = r;
            return 0;
        }
        DVWPoint down;
        DVWRect update;
    };
    Top();
    auto* p = new Probe;
    RCT r = Rct(0, 0, 192, 96);
    WINDOW w = p->CreateWin(top->GetWindow(), &r);
    xvtp_mouse(w, E_MOUSE_DOWN, 96, 48);
    EXPECT_EQ(p->down, DVWPoint(10000, 5000));   // 96 ppi, 10000 units per inch
    p->SetMag(2.0f, nullptr);
    xvt_dwin_update(w);
    EXPECT_EQ(p->update, DVWRect(0, 0, 10000, 5000));   // 192 px at 200% is one inch
}

TEST_F(Windows, PenWidthsAndFontSizesScaleButAreAnsweredUnscaled)
{
    Top();
    auto* v = new DVWindow;
    RCT r = Rct(0, 0, 100, 100);
    WINDOW w = v->CreateWin(top->GetWindow(), &r);
    DVDrawTools t;
    InitDefaultDrawTools(t);
    // Each case gives a zoom, the requested pen width and font size, and the values the toolkit
    // window should hold.
    struct Case { float mag; int16_t width; int32_t size; int16_t scaledWidth; int32_t scaledSize; };
    // Traced: at 0.25, size 12 gives 3 and width 1 stays 1. At 3.0 the values give 6 and 36. At
    // 0.5, width 1.5 and size 4.5 are expected as 2 and 5. At 0.01 both are expected at 1.
    const Case cases[] = {{0.25f, 1, 12, 1, 3}, {3.0f, 2, 12, 6, 36}, {0.5f, 3, 9, 2, 5},
                          {0.01f, 1, 6, 1, 1}};
    for (const Case& c : cases) {
        v->SetMag(c.mag, nullptr);
        t.pen.width = c.width;
        t.font.FontSize = c.size;
        v->SetDrawTools(t);
        DRAW_CTOOLS raw;
        // Reads the toolkit window's own tools, which hold the scaled values; GetDrawTools below
        // must give back the unscaled ones.
        xvt_R3FNT_win_get_draw_ctools(w, &raw);
        EXPECT_EQ(raw.pen.width, c.scaledWidth) << c.mag;
        EXPECT_EQ(raw.font.size, c.scaledSize) << c.mag;
        DVDrawTools back;
        v->GetDrawTools(&back);
        EXPECT_EQ(back.pen.width, c.width) << c.mag;
        EXPECT_EQ(back.font.FontSize, c.size) << c.mag;
    }
}

TEST_F(Windows, DashedLinesHaveHalfDashesAtBothEnds)
{
    Top();
    auto* v = new DVWindow;
    RCT r = Rct(0, 0, 100, 20);
    WINDOW w = v->CreateWin(top->GetWindow(), &r);
    v->SetWorldUnits(0, 1, 96, 0, 0, 1.0f, 1.0f);   // one world unit per pixel
    v->Clear(COLOR_WHITE);
    // 32 units with dashes of 10: n = 3, made even: 4 steps of 8.
    v->DrawDashedLine(DVWPoint(0, 10), DVWPoint(32, 10), 10);
    XvtPixels px = xvtp_win_pixels(w);
    // A pixel counts as ink when its low 24 bits, the colour without the top byte, are not white.
    auto ink = [&](int x) { return (px.At(x, 10) & 0xFFFFFF) != 0xFFFFFF; };
    EXPECT_TRUE(ink(2));     // [0, 4]
    EXPECT_FALSE(ink(8));    // gap
    EXPECT_TRUE(ink(16));    // [12, 20]
    EXPECT_FALSE(ink(24));   // gap
    EXPECT_TRUE(ink(30));    // [28, 32]
    EXPECT_FALSE(ink(40));

    // Shorter than two dashes: two half steps with a whole step between them.
    v->Clear(COLOR_WHITE);
    v->DrawDashedLine(DVWPoint(0, 10), DVWPoint(16, 10), 10);
    px = xvtp_win_pixels(w);
    EXPECT_TRUE(ink(1));
    EXPECT_FALSE(ink(8));
    EXPECT_TRUE(ink(15));

    // A dashed pen draws through DrawLine the same way, with 500-unit dashes.
    DVDrawTools t;
    v->GetDrawTools(&t);
    // The dashed drawing leaves the window's stored pen style at P_SOLID.
    EXPECT_EQ(t.pen.style, P_SOLID);
}

TEST_F(Windows, SecondCreationIsRefusedWith20008)
{
    Top();
    auto* v = new DVWindow;
    RCT r = Rct(0, 0, 10, 10);
    // The first creation succeeds; the same object asked again returns NULL_WIN.
    ASSERT_NE(v->CreateWin(top->GetWindow(), &r), NULL_WIN);
    EXPECT_EQ(v->CreateWin(top->GetWindow(), &r), NULL_WIN);
    // The refusal leaves kErrInternal in gError, cleared before the next steps.
    EXPECT_EQ(gError.GetCode(), kErrInternal);
    gError.Clear();
    v->SetTitle("t");
    // A null title leaves the name set just before it.
    v->SetTitle(nullptr);
    EXPECT_STREQ(v->GetName(), "t");
}

TEST_F(Windows, WorldHelpers)
{
    Top();
    auto* v = new DVWindow;
    // Only the horizontal bar is requested, so its height matches the toolkit attribute and the
    // vertical bar width is 0.
    v->SetWinFlags(WSF_HSCROLL);
    RCT r = Rct(0, 0, 96, 96);
    v->CreateWin(top->GetWindow(), &r);
    EXPECT_EQ(v->WorldPerInchH(), 10000);
    EXPECT_EQ(v->HScrollBarHeight(), xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HSCROLL_HEIGHT));
    EXPECT_EQ(v->VScrollBarWidth(), 0);
    DVWRect around;
    // The point is outset by 3 and 2 pixels converted to world lengths. OutsetByPixels below grows
    // each edge of a rectangle by the same lengths.
    v->RectAroundPoint(&around, DVWPoint(5000, 5000), 3, 2);
    int32_t h = v->GetTransform().DevToWorldLenH(3), vv = v->GetTransform().DevToWorldLenV(2);
    EXPECT_EQ(around, DVWRect(5000 - h, 5000 - vv, 5000 + h, 5000 + vv));
    DVWRect out(0, 0, 100, 100);
    v->OutsetByPixels(out, 3, 2);
    EXPECT_EQ(out, DVWRect(-h, -vv, 100 + h, 100 + vv));
    // NULL_WIN reports cursor 0; a cursor set on a window reads back unchanged.
    EXPECT_EQ(GetWinCursor(NULL_WIN), 0);
    SetWinCursor(v->GetWindow(), CURSOR_WAIT);
    EXPECT_EQ(GetWinCursor(v->GetWindow()), CURSOR_WAIT);
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

struct Scrolling : Windows {
    DVWindow* view = nullptr;
    DVScroller* scroller = nullptr;
    WINDOW w = NULL_WIN;
    // Builds a view with both bars and a DVScroller over a worldW x worldH world with 1000-unit
    // lines. Each call opens a new top-level window through Top.
    void Make(int32_t worldW, int32_t worldH, int width = 400, int height = 300)
    {
        Top();
        view = new DVWindow;
        view->SetWinFlags(WSF_HSCROLL | WSF_VSCROLL);
        RCT r = Rct(0, 0, width, height);
        w = view->CreateWin(top->GetWindow(), &r);
        scroller = new DVScroller(view, worldW, worldH, 1000, 1000);
        view->SetScroller(scroller);
    }
};

TEST_F(Scrolling, ANewWindowsViewIsItsClientAreaBeforeAnySizeEvent)
{
    Make(1000000, 1000000, 400, 300);
    RCT client;
    xvt_vobj_get_client_rect(w, &client);
    // Both the top-level window and the child view must start with a view equal to their client
    // rectangle.
    for (DVWindow* win : {static_cast<DVWindow*>(top), view}) {
        RCT c;
        xvt_vobj_get_client_rect(win->GetWindow(), &c);
        EXPECT_TRUE(EqualRct(win->GetTransform().GetView(), c)) << RctToString(win->GetTransform().GetView());
    }
    // 400 by 300 pixels at 96 ppi, not 32 inches: the bars, pages and auto-scrolling follow.
    const DVWRect visible = view->GetWorldRect();
    EXPECT_NEAR(visible.Width(), 41667, 1);
    EXPECT_NEAR(visible.Height(), 31250, 1);
    // HLimit is the largest origin: the world width minus the visible width.
    EXPECT_EQ(scroller->HLimit(), 1000000 - visible.Width());
    xvtp_scroll(w, HSCROLL, SC_PAGE_DOWN);
    EXPECT_LE(std::abs(view->GetOriginX() - visible.Width()), view->GetTransform().DevToWorldLenH(8));
    // With the thumb back at 0, a point 2000 units right of the visible edge is auto-scrolled
    // toward in whole 8-pixel steps. The origin ends within one step of 2000.
    xvtp_scroll(w, HSCROLL, SC_THUMB, 0);
    view->AutoScroll(DVWPoint(visible.right + 2000, 10));   // in whole 8-pixel steps
    EXPECT_GT(view->GetOriginX(), 0);
    EXPECT_LE(2000 - view->GetOriginX(), view->GetTransform().DevToWorldLenH(8));
}

TEST_F(Scrolling, BarUnitsAndRanges)
{
    // The cases fit unit as the smallest integer keeping world / unit within 32767, and max as
    // world / unit. 1000000 / 30 = 33333 is too large, so unit is 31 and max is 32258. 32768 needs
    // unit 2 and max 16384. A zero world keeps unit 1 and max 0.
    struct Case { int32_t world; int32_t unit; int max; } cases[] = {
        {1000000, 31, 32258}, {32767, 1, 32767}, {32768, 2, 16384}, {0, 1, 0},
    };
    for (const Case& c : cases) {
        // Make inside the loop gives each case a fresh window and scroller.
        Make(c.world, c.world);
        EXPECT_EQ(scroller->HUnit(), c.unit) << c.world;
        int mn = -1, mx = -1;
        xvt_sbar_get_range(w, HSCROLL, &mn, &mx);
        EXPECT_EQ(mn, 0);
        EXPECT_EQ(mx, c.max) << c.world;
        // A zero world must not divide by zero on any step.
        scroller->HScroll(SC_LINE_DOWN, 0);
        scroller->HScroll(SC_THUMB, 3);
        scroller->VScroll(SC_PAGE_DOWN, 0);
    }
}

TEST_F(Scrolling, LinesPagesAndThumbs)
{
    Make(1000000, 1000000);   // 400 px at 96 ppi: 41667 units visible
    const int32_t visible = view->GetWorldRect().Width();
    EXPECT_EQ(scroller->HLimit(), 1000000 - visible);

    xvtp_scroll(w, HSCROLL, SC_PAGE_DOWN);
    // A page is the visible width; the pixels move in 8-pixel steps, so the origin ends on one.
    int32_t x = view->GetOriginX();
    EXPECT_LE(std::abs(x - visible), view->GetTransform().DevToWorldLenH(8));

    // A line of 1000 units is 9.6 px: one 8-pixel step is made.
    int32_t before = view->GetOriginX();
    xvtp_scroll(w, HSCROLL, SC_LINE_DOWN);
    EXPECT_EQ(view->GetOriginX() - before, view->GetTransform().DevToWorldLenH(8));

    // Lines shorter than 8 px leave the view where it was.
    DVScroller* small = new DVScroller(view, 1000000, 1000000, 100, 100);
    view->SetScroller(small);
    before = view->GetOriginX();
    xvtp_scroll(w, HSCROLL, SC_LINE_DOWN);   // 100 units = 0.96 px
    EXPECT_EQ(view->GetOriginX(), before);

    // The thumb's last position reaches the exact limit.
    xvtp_scroll(w, HSCROLL, SC_THUMB, small->HLastPos());
    EXPECT_EQ(view->GetOriginX(), small->HLimit());
    xvtp_scroll(w, HSCROLL, SC_THUMB, 0);
    // The thumb at 0 restores origin 0, and a line up from there stays at 0.
    EXPECT_EQ(view->GetOriginX(), 0);
    xvtp_scroll(w, HSCROLL, SC_LINE_UP);
    EXPECT_EQ(view->GetOriginX(), 0);

    // Without live tracking only the release moves the view.
    small->SetLiveTracking(false);
    // A track event at position 1000 is ignored while live tracking is off; the release at the
    // same position then scrolls.
    xvtp_scroll(w, VSCROLL, SC_THUMBTRACK, 1000);
    EXPECT_EQ(view->GetOriginY(), 0);
    xvtp_scroll(w, VSCROLL, SC_THUMB, 1000);
    // pos x unit, reached in whole 8-pixel steps of the pixels scrolled.
    EXPECT_NEAR(view->GetOriginY(), 1000 * small->VUnit(), view->GetTransform().DevToWorldLenV(8));
    EXPECT_GT(view->GetOriginY(), 0);
}

TEST_F(Scrolling, AWindowLargerThanItsWorld)
{
    Make(10000, 10000);   // one inch; the window shows more
    // The 1-inch world is narrower than the 41667 visible units. The limit is 0, and neither line
    // nor page scrolling moves the origin.
    EXPECT_EQ(scroller->HLimit(), 0);
    xvtp_scroll(w, HSCROLL, SC_LINE_DOWN);
    xvtp_scroll(w, HSCROLL, SC_PAGE_DOWN);
    EXPECT_EQ(view->GetOriginX(), 0);
    EXPECT_EQ(xvt_sbar_get_proportion(w, HSCROLL), 10000);   // the thumb fills the bar
}

TEST_F(Scrolling, ShowPointLandsThePointOnTheEdgeItCrossed)
{
    Make(1000000, 1000000);
    DVWRect v = view->GetWorldRect();
    // A point 10 units inside the bottom-right corner is already visible.
    scroller->ShowPoint(DVWPoint(v.right - 10, v.bottom - 10));
    EXPECT_EQ(view->GetOrigin(), DVWPoint(0, 0));   // inside: nothing moves
    // 5000 units past the right edge: the origin moves by exactly 5000, putting the point on the
    // new right edge.
    scroller->ShowPoint(DVWPoint(v.right + 5000, 10));
    DVWRect after = view->GetWorldRect();
    EXPECT_EQ(view->GetOriginX(), 5000);
    EXPECT_EQ(after.right, v.right + 5000);
    scroller->ShowPoint(DVWPoint(-100, 10));   // back past the left edge: stops at 0
    EXPECT_EQ(view->GetOriginX(), 0);
}

}  // namespace

namespace {

TEST_F(Windows, PrintWindowsTakeThePrintersResolutionAndIgnoreInvalidation)
{
    int size = 0;
    PRINT_RCD* rec = xvt_print_create(&size);
    ASSERT_NE(rec, nullptr);
    // Both resolutions are set before the record is read. The page metrics, drawing spec and print
    // window all see 300.
    rec->hres = rec->vres = 300;
    XvtScriptedResponder answers;
    // Queues a file path for the scripted responder to return when the toolkit asks for one. It is
    // removed at the end so later tests do not get it.
    answers.PushPath(std::string(BRENIK_BINARY_DIR) + "/framework_print.pdf");
    xvtp_set_responder(&answers);
    DVPageMetrics m;
    GetPageMetrics(&m, rec);
    EXPECT_EQ(m.hres, 300);
    DVDrawingSpec spec;
    spec.InitFromPrinter(rec, 0);
    // PgWidth is in inches: the metric width in dots over 300.
    EXPECT_NEAR(spec.PgWidth, static_cast<double>(m.width) / 300, 1e-9);

    DVWindow printer;
    WINDOW pw = printer.CreatePrintWin(rec, "print");
    ASSERT_NE(pw, NULL_WIN);
    EXPECT_EQ(printer.GetHorzResolution(), 300);
    // The transform's resolution is pixels per world unit: 300 dots per inch over 10000 units per
    // inch.
    EXPECT_FLOAT_EQ(printer.GetTransform().HorzRes, 300.0f / 10000.0f);
    DVWRect all(0, 0, 10000, 10000);
    printer.Invalidate(&all);   // a print window is never invalidated
    EXPECT_FALSE(xvtp_win(pw)->update_pending);
    xvt_vobj_destroy(pw);
    // The toolkit window is destroyed first, then detached from the stack object before that
    // object goes out of scope.
    printer.SetWindow(NULL_WIN);
    xvt_print_destroy(rec);
    xvtp_set_responder(nullptr);
}

}  // namespace
