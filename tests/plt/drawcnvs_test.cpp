/*
 * Drives the drawing window and its canvas through the platform test layer and checks the results:
 * where the palette, zoom and canvas panes land, the read-only lock icon, which drawing the canvas
 * holds, how mouse clicks and keys act, and which colours reach the screen. The CanvasTest fixture
 * keeps the open document, its window, canvas and drawing. OpenDoc must run first, since Add, Dev,
 * Click and Pixel all go through those pointers. Clicks and pixel reads take world coordinates and
 * turn them into device pixels through the canvas transform. Pending events are run after input
 * and before each read so that repaints have already happened.
 */
#include <gmock/gmock.h>

#include "plt_fixture.h"

using ::testing::ElementsAre;

namespace {

// A prototype whose copies count their destruction and give no command, dragged or placed.
class CountedRect : public DVRectShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    // Shared by every copy, prototypes included; the tests reset it to zero just before the action
    // they count, so a count of 1 means exactly one clone was destroyed.
    static inline int destroyed = 0;
    explicit CountedRect(bool drag) : DVRectShape(DVWRect(0, 0, 100, 100), nullptr), drag_(drag) {}
    // Copies keep the drag flag, so a clone behaves like the prototype it came from.
    CountedRect(const CountedRect& o) : DVRectShape(o), drag_(o.drag_) {}
    ~CountedRect() override { ++destroyed; }
    // Clones stay CountedRect objects, so their destructor, and with it the count, runs when the
    // canvas throws one away.
    DVShape* Clone() override { return new CountedRect(*this); }
    // Tool 3 is made with true and so is drag-created; tool 4 is made with false and so is placed
    // by a click.
    int IsDragCreated() override { return drag_ ? 1 : 0; }
    // It gives no command, dragged or placed.
    DVCommand* NewCreateCommand(DVWindow*, DVShapeCollection*, const DVWPoint&) override { return nullptr; }
    DVCommand* NewShapeCommand(DVWindow*, DVShapeCollection*) override { return nullptr; }

private:
    bool drag_;
};

// Document with five tools whose numbers 3 and 4 are counted rectangles; every other number falls
// back to the base document's prototypes.
class CountingDoc : public TestDrawDoc {
public:
    // The base's constructor cannot reach this class's prototypes: they are made here.
    CountingDoc() : TestDrawDoc(0)
    {
        // The count is set before the prototypes are built.
        tools = 5;
        AddToolPrototypes();
    }
    DVShape* MakeToolPrototype(int32_t n) override
    {
        if (n == 3 || n == 4)
            return new CountedRect(n == 3);
        return TestDrawDoc::MakeToolPrototype(n);
    }
};

// Opaque colours; Pixel and the handle check set the top byte on every read, so comparisons never
// depend on the alpha the window reports.
constexpr uint32_t kGrey = 0xFFCCCCCC;
constexpr uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

class CanvasTest : public DrawTest {
protected:
    // Must run before the other helpers: it opens the window and caches the canvas and drawing
    // they use. Pending events are run so the window is laid out and painted before the test acts.
    // A failing ASSERT here only returns from this helper, not from the test.
    void OpenDoc(TestDrawDoc* d)
    {
        doc = d;
        win = Open(doc);
        ASSERT_NE(win, nullptr);
        canvas = doc->Canvas();
        ASSERT_NE(canvas, nullptr);
        drawing = doc->GetDrawing();
        xvtp_run_pending();
    }
    // A shape of tool n at the world rectangle, added to the drawing.
    DVShape* Add(int32_t tool, const DVWRect& r)
    {
        // The clone comes from tool n's prototype, so with CountingDoc tools 3 and 4 give counted
        // rectangles; bounds are set before the shape joins the drawing.
        DVShape* s = doc->CloneToolPrototype(tool);
        s->SetBounds(r);
        drawing->Add(s);
        return s;
    }
    // Goes through the canvas's current transform, so the result moves when the canvas scrolls.
    PNT Dev(const DVWPoint& p) { return canvas->GetTransform().WorldToDev(p); }
    bool Click(const DVWPoint& p, bool shift = false, bool control = false)
    {
        // Down and up go to the same pixel with the same modifiers; only the down event's result
        // is returned, and pending events are run so the click's effects are visible on return.
        PNT d = Dev(p);
        bool ok = xvtp_mouse(canvas->GetWindow(), E_MOUSE_DOWN, d.h, d.v, shift, control);
        xvtp_mouse(canvas->GetWindow(), E_MOUSE_UP, d.h, d.v, shift, control);
        xvtp_run_pending();
        return ok;
    }
    uint32_t Pixel(const DVWPoint& p)
    {
        // Runs pending events first so invalidated areas are repainted before the pixels are read.
        xvtp_run_pending();
        PNT d = Dev(p);
        XvtPixels px = xvtp_win_pixels(canvas->GetWindow());
        return px.At(d.h, d.v) | 0xFF000000u;
    }

    TestDrawDoc* doc = nullptr;
    DVDrawWindow* win = nullptr;
    TestCanvas* canvas = nullptr;
    DVShapeCollection* drawing = nullptr;
};

TEST_F(CanvasTest, PanesArePlacedByWhatTheWindowClassSupplies)
{
    // Every combination except the one with neither pane; the trace value reads palette as tens
    // and canvas as units, so 10 means palette only and 1 canvas only.
    struct Case {
        bool palette, canvas;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette * 10 + c.canvas);
        auto* d = NewDoc();
        d->windowPalette = c.palette;
        d->windowCanvas = c.canvas;
        DVDrawWindow* w = Open(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetPalette() != nullptr, c.palette);
        EXPECT_EQ(w->GetCanvas() != nullptr, c.canvas);
        char title[128];
        // Kept as a string because the title buffer is reused; each pane's title is this window
        // title plus a suffix.
        const std::string t = xvt_vobj_get_title(w->GetWindow(), title, sizeof title);
        RCT client{0, 0, 0, 0};
        w->GetClientRect(&client);
        RCT zoom{0, 0, 0, 0};
        WINDOW zoomWin = NULL_WIN;
        // The zoom pane is found among the window's children by its title; the assert below shows
        // it exists even when the window has no canvas.
        for (WINDOW k : xvtp_windows())
            if (xvt_vobj_get_parent(k) == w->GetWindow() &&
                std::string(xvt_vobj_get_title(k, title, sizeof title)) == t + ": Zoom")
                zoomWin = k;
        ASSERT_NE(zoomWin, NULL_WIN);
        xvt_vobj_get_outer_rect(zoomWin, &zoom);
        if (c.palette) {
            RCT p{0, 0, 0, 0};
            w->GetPalette()->GetOuterRect(&p);
            EXPECT_EQ(p.left, 0);
            EXPECT_EQ(p.top, 0);
            // The palette is one image wide and sits at the top-left corner.
            EXPECT_EQ(p.right, kImageW);
            EXPECT_EQ(p.bottom, 3 * kImageH + 2 * 2);   // three items, two gaps of 2 pixels
            EXPECT_EQ(std::string(xvt_vobj_get_title(w->GetPalette()->GetWindow(), title, sizeof title)),
                      t + ": Palette");
            EXPECT_EQ(zoom.left, p.left);
            EXPECT_EQ(zoom.right, p.right);
            // The zoom pane sits 2 pixels below the palette, keeps its width and is 90 pixels
            // tall.
            EXPECT_EQ(zoom.top, p.bottom + 2);
            EXPECT_EQ(zoom.bottom, p.bottom + 92);
        } else {
            // Without a palette the zoom pane takes the corner itself, 30 by 90 pixels.
            EXPECT_EQ(zoom.left, 0);
            EXPECT_EQ(zoom.top, 0);
            EXPECT_EQ(zoom.right, 30);
            EXPECT_EQ(zoom.bottom, 90);
        }
        if (c.canvas) {
            RCT r{0, 0, 0, 0};
            w->GetCanvas()->GetOuterRect(&r);
            // The canvas starts right of the palette and ends one pixel past the edge where the
            // scroll bars begin.
            EXPECT_EQ(r.left, c.palette ? kImageW : 0);
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.right, client.right - w->GetCanvas()->VScrollBarWidth() + 1);
            EXPECT_EQ(r.bottom, client.bottom - w->GetCanvas()->HScrollBarHeight() + 1);
            EXPECT_EQ(std::string(xvt_vobj_get_title(w->GetCanvas()->GetWindow(), title, sizeof title)),
                      t + ": Canvas");
            ASSERT_NE(w->GetZoomWindow(), nullptr);
            EXPECT_EQ(w->GetZoomWindow()->GetCanvas(), w->GetCanvas());
            // The canvas keeps its distances to the window's right and bottom edges.
            const int right = client.right - r.right;
            const int bottom = client.bottom - r.bottom;
            // Grows the window by 100 by 50 pixels; after the pending events the canvas's far
            // edges must have moved by the same amounts while the zoom pane's top-left corner
            // stays put.
            xvtp_resize(w->GetWindow(), client.right + 100, client.bottom + 50);
            xvtp_run_pending();
            w->GetClientRect(&client);
            w->GetCanvas()->GetOuterRect(&r);
            EXPECT_EQ(client.right - r.right, right);
            EXPECT_EQ(client.bottom - r.bottom, bottom);
            RCT z2{0, 0, 0, 0};
            xvt_vobj_get_outer_rect(zoomWin, &z2);
            EXPECT_EQ(z2.top, zoom.top);
            EXPECT_EQ(z2.left, zoom.left);
        } else {
            // Without a canvas the window keeps no zoom window object, though the zoom pane found
            // by title is still there.
            EXPECT_EQ(w->GetZoomWindow(), nullptr);
        }
        // Closing and running pending events removes this window before the next case opens its
        // own.
        ASSERT_TRUE(xvtp_close(w->GetWindow()));
        xvtp_run_pending();
    }
}

TEST_F(CanvasTest, TheLockIndicatorFollowsReadOnly)
{
    OpenDoc(NewDoc());
    ASSERT_NE(win->IndicatorItem, nullptr);
    EXPECT_EQ(win->IndicatorItem->GetPixmapId(), kWritableImage);
    // Each change of the read-only flag swaps the indicator's pixmap at once, without running
    // pending events.
    doc->SetReadOnly(1);
    EXPECT_EQ(win->IndicatorItem->GetPixmapId(), kReadOnlyImage);
    doc->SetReadOnly(0);
    EXPECT_EQ(win->IndicatorItem->GetPixmapId(), kWritableImage);
    // Without an indicator nothing happens.
    win->IndicatorItem = nullptr;
    win->SetLockIndicator(1);
}

TEST_F(CanvasTest, TheCanvasBindsTheDrawingAndLetsItGoWithTheWindow)
{
    OpenDoc(NewDoc());
    // Opening binds both ways: the canvas holds the drawing, the drawing knows the canvas as its
    // window, and the canvas takes keyboard focus.
    EXPECT_EQ(canvas->GetDrawing(), drawing);
    EXPECT_EQ(drawing->GetWindow(), canvas);
    EXPECT_EQ(win->FocusHandler, canvas);
    // The scroller's world is as wide as the drawing.
    EXPECT_EQ(canvas->GetScroller()->WorldWidth(), doc->GetDrawingWidth());
    // A new drawing goes to the canvas too.
    auto* other = new DVShapeCollection;
    // The original is kept so it can be put back.
    DVShapeCollection* old = drawing;
    doc->SetDrawing(other);
    EXPECT_EQ(canvas->GetDrawing(), other);
    EXPECT_EQ(other->GetWindow(), canvas);
    EXPECT_EQ(other->GetDocument(), doc);
    // The original is put back before the replacement is deleted, so neither the document nor the
    // canvas is left holding the deleted one.
    doc->SetDrawing(old);
    delete other;
    ASSERT_TRUE(xvtp_close(win->GetWindow()));
    xvtp_run_pending();
}

TEST_F(CanvasTest, MouseDownSelectsCreatesOrRefuses)
{
    // Built by hand rather than through NewDoc so the document is the counting subclass; it is
    // added to the application and given a header and file before opening.
    auto* d = new CountingDoc;
    app->AddChild(d);
    d->InitHeader("Drawing");
    SetFile(d, "m.drw");
    OpenDoc(d);
    // a is tool 0 and b tool 2, side by side with a gap between them.
    DVShape* a = Add(0, DVWRect(10000, 10000, 20000, 20000));
    DVShape* b = Add(2, DVWRect(30000, 10000, 40000, 20000));

    // Selection tool: a click selects, shift toggles, a click beside deselects.
    ASSERT_EQ(canvas->GetToolIndex(), -1);
    // Both points used below are shape centres in world units.
    Click(DVWPoint(15000, 15000));
    EXPECT_TRUE(a->Selected);
    // Shift adds b without dropping a; the second shift-click on b removes it again.
    Click(DVWPoint(35000, 15000), true);
    EXPECT_TRUE(a->Selected && b->Selected);
    Click(DVWPoint(35000, 15000), true);
    EXPECT_FALSE(b->Selected);

    // A creation tool: a control-click selects instead of creating.
    canvas->Command(kToolTag + 3, 0, 0);
    // Command picks tool n by its offset from kToolTag and switches to the cross cursor.
    EXPECT_EQ(canvas->GetToolIndex(), 3);
    EXPECT_EQ(xvt_win_get_cursor(canvas->GetWindow()), CURSOR_CROSS);
    drawing->DeselectAll(nullptr);
    // Control with a creation tool selects b and adds nothing, as the count of 2 shows.
    Click(DVWPoint(35000, 15000), false, true);
    EXPECT_TRUE(b->Selected);
    EXPECT_EQ(drawing->NumShapes, 2);

    // Clones that give no command leave nothing behind, dragged or placed.
    for (int16_t tool : {kToolTag + 3, kToolTag + 4}) {
        // Tool 3 is dragged and tool 4 placed. The empty point makes the canvas clone the
        // prototype; with no command the clone is destroyed at once, so there is exactly one
        // destruction and still two shapes.
        canvas->Command(tool, 0, 0);
        CountedRect::destroyed = 0;
        Click(DVWPoint(60000, 60000));
        EXPECT_EQ(CountedRect::destroyed, 1) << tool;
        EXPECT_EQ(drawing->NumShapes, 2);
    }

    // In a read-only drawing a creation tool beeps and clones nothing; selecting still works.
    doc->SetReadOnly(1);
    CountedRect::destroyed = 0;
    const int beeps = xvtp_beep_count();
    // The tool is still 4 from the loop; the refused click beeps once and the counter stays at 0.
    Click(DVWPoint(60000, 60000));
    EXPECT_EQ(xvtp_beep_count(), beeps + 1);
    EXPECT_EQ(CountedRect::destroyed, 0);
    // Going back to selection restores the arrow cursor, and selecting works while read-only.
    canvas->Command(kSelectToolTag, 0, 0);
    EXPECT_EQ(xvt_win_get_cursor(canvas->GetWindow()), CURSOR_ARROW);
    drawing->DeselectAll(nullptr);
    Click(DVWPoint(15000, 15000));
    EXPECT_TRUE(a->Selected);

    // The plain canvas has no tool at all: only a control-click selects.
    doc->SetReadOnly(0);
    // Set directly on the field rather than by command; with 1, a plain click leaves a unselected.
    canvas->CurrentTool = 1;
    drawing->DeselectAll(nullptr);
    Click(DVWPoint(15000, 15000));
    EXPECT_FALSE(a->Selected);
    Click(DVWPoint(15000, 15000), false, true);
    EXPECT_TRUE(a->Selected);
}

TEST_F(CanvasTest, KeysScrollClearOrBeep)
{
    OpenDoc(NewDoc());
    DVShape* a = Add(0, DVWRect(10000, 10000, 20000, 20000));
    Add(1, DVWRect(30000, 10000, 40000, 20000));
    WINDOW cw = canvas->GetWindow();
    WINDOW top = win->GetWindow();

    // Page down and up scroll the canvas by a page.
    EXPECT_EQ(canvas->GetOriginY(), 0);
    // Keys are sent to the top-level window and still reach the canvas.
    xvtp_key(top, kKeyPageDown);
    // One page down moves the origin by some positive amount, kept to compare with the read-only
    // case.
    const int32_t down = canvas->GetOriginY();
    EXPECT_GT(down, 0);
    xvtp_key(top, kKeyPageUp);
    EXPECT_EQ(canvas->GetOriginY(), 0);

    // Delete keys ask for Clear only with a selection; other keys with two selected do nothing.
    for (int16_t key : {kKeyBackspace, kKeyDelete, kKeyDel}) {
        // The command log is cleared and the selection emptied each round, so the first press must
        // record nothing and the second, with a selected, exactly one Clear.
        canvas->commands.clear();
        drawing->DeselectAll(nullptr);
        xvtp_key(top, key);
        EXPECT_THAT(canvas->commands, ElementsAre()) << key;
        drawing->Select(a, nullptr);
        xvtp_key(top, key);
        EXPECT_THAT(canvas->commands, ElementsAre(kClearTag)) << key;
    }
    // Even with both shapes selected, a key that is not a delete key sends no command.
    drawing->SelectAll(nullptr);
    canvas->commands.clear();
    xvtp_key(top, 'x');
    EXPECT_THAT(canvas->commands, ElementsAre());

    // Read-only: every key but paging beeps.
    doc->SetReadOnly(1);
    // Delete and x beep once each, 2 in all; page down adds none and scrolls from 0 to the same
    // origin as before.
    const int beeps = xvtp_beep_count();
    xvtp_key(top, kKeyDelete);
    xvtp_key(top, 'x');
    EXPECT_EQ(xvtp_beep_count(), beeps + 2);
    xvtp_key(top, kKeyPageDown);
    EXPECT_EQ(xvtp_beep_count(), beeps + 2);
    EXPECT_EQ(canvas->GetOriginY(), down);
    (void)cw;
}

TEST_F(CanvasTest, TheSheetItsGreySurroundAndPageBreaksByPixel)
{
    OpenDoc(NewDoc());
    // Page size is given in page units; the asserts show 10000 world units per unit, so 2.0 by 1.5
    // gives a 20000 by 15000 sheet once UpdateExtent reads it.
    doc->DrawingSpec->PgWidth = 2.0;
    doc->DrawingSpec->PgHeight = 1.5;
    canvas->UpdateExtent();
    const int32_t W = doc->GetDrawingWidth();
    const int32_t H = doc->GetDrawingHeight();
    ASSERT_EQ(W, 20000);
    ASSERT_EQ(H, 15000);
    // One page: white sheet, grey right of it and below it, no break lines even when shown.
    doc->Command(kShowPageBreaksTag, 0, 0);
    // The command above shows page breaks; the same command below toggles them off again.
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H / 2)), kWhite);
    // Points 1000 units past either edge are off the sheet and so grey.
    EXPECT_EQ(Pixel(DVWPoint(W + 1000, H / 2)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H + 1000)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W + 1000, H + 1000)), kGrey);

    // Two pages across, two down: one vertical and one horizontal grey line through the sheet.
    doc->DrawingSpec->nPgHorz = 2;
    // W and H stay one page's size: the sheet grows to 2W by 2H, the break lines run at x = W and
    // y = H, and 2W + 1000 lies past the sheet.
    doc->DrawingSpec->nPgVert = 2;
    canvas->UpdateExtent();
    EXPECT_EQ(Pixel(DVWPoint(W, H / 2)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H / 2)), kWhite);
    EXPECT_EQ(Pixel(DVWPoint(W + W / 2, H + H / 2)), kWhite);
    EXPECT_EQ(Pixel(DVWPoint(2 * W + 1000, H)), kGrey);
    // Breaks hidden: the sheet is white where the lines were.
    doc->Command(kShowPageBreaksTag, 0, 0);
    EXPECT_EQ(Pixel(DVWPoint(W, H / 2)), kWhite);

    // A shape is drawn over the sheet, and its handles once selected.
    DVShape* s = Add(0, DVWRect(5000, 5000, 12000, 9000));
    // The outline's left edge at x = 5000 is black; the whole canvas is invalidated so the shape
    // is painted before the read.
    canvas->Invalidate(nullptr);
    EXPECT_EQ(Pixel(DVWPoint(5000, 7000)), 0xFF000000u);
    // Handles are 7 x 7 pixels around the corners.
    auto beside = [&] {
        // Samples 2 pixels right of and below the bottom-right corner in device pixels: outside
        // the shape, but inside a 7 by 7 handle centred on the corner.
        xvtp_run_pending();
        PNT d = Dev(DVWPoint(12000, 9000));
        return xvtp_win_pixels(canvas->GetWindow()).At(d.h + 2, d.v + 2) | 0xFF000000u;
    };
    EXPECT_EQ(beside(), kWhite);
    drawing->Select(s, nullptr);
    canvas->Invalidate(nullptr);
    EXPECT_EQ(beside(), 0xFF000000u);

    // Scrolled past the sheet: only grey.
    canvas->SetOrigin(DVWPoint(3 * W, 0));
    // An origin at 3W is past the 2W sheet, so every sampled pixel, one in 23 across and one in 17
    // down, must be grey.
    canvas->Invalidate(nullptr);
    xvtp_run_pending();
    XvtPixels px = xvtp_win_pixels(canvas->GetWindow());
    for (int y = 0; y < px.height; y += 17)
        for (int x = 0; x < px.width; x += 23)
            ASSERT_EQ(px.At(x, y) | 0xFF000000u, kGrey) << x << "," << y;
}
