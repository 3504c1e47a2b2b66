#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "plt_fixture.h"

using ::testing::ElementsAre;

namespace {

// A prototype whose copies count their destruction and give no command, dragged or placed.
class CountedRect : public DVRectShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    static inline int destroyed = 0;
    explicit CountedRect(bool drag) : DVRectShape(DVWRect(0, 0, 100, 100), nullptr), drag_(drag) {}
    CountedRect(const CountedRect& o) : DVRectShape(o), drag_(o.drag_) {}
    ~CountedRect() override { ++destroyed; }
    DVShape* Clone() override { return new CountedRect(*this); }
    int IsDragCreated() override { return drag_ ? 1 : 0; }
    // It gives no command, dragged or placed.
    DVCommand* NewCreateCommand(DVWindow*, DVShapeCollection*, const DVWPoint&) override { return nullptr; }
    DVCommand* NewShapeCommand(DVWindow*, DVShapeCollection*) override { return nullptr; }

private:
    bool drag_;
};

class CountingDoc : public TestDrawDoc {
public:
    // The base's constructor cannot reach this class's prototypes: they are made here.
    CountingDoc() : TestDrawDoc(0)
    {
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

constexpr uint32_t kGrey = 0xFFCCCCCC;
constexpr uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

class CanvasTest : public DrawTest {
protected:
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
        DVShape* s = doc->CloneToolPrototype(tool);
        s->SetBounds(r);
        drawing->Add(s);
        return s;
    }
    PNT Dev(const DVWPoint& p) { return canvas->GetTransform().WorldToDev(p); }
    bool Click(const DVWPoint& p, bool shift = false, bool control = false)
    {
        PNT d = Dev(p);
        bool ok = xvtp_mouse(canvas->GetWindow(), E_MOUSE_DOWN, d.h, d.v, shift, control);
        xvtp_mouse(canvas->GetWindow(), E_MOUSE_UP, d.h, d.v, shift, control);
        xvtp_run_pending();
        return ok;
    }
    uint32_t Pixel(const DVWPoint& p)
    {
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
        const std::string t = xvt_vobj_get_title(w->GetWindow(), title, sizeof title);
        RCT client{0, 0, 0, 0};
        w->GetClientRect(&client);
        RCT zoom{0, 0, 0, 0};
        WINDOW zoomWin = NULL_WIN;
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
            // As wide as the widest picture or, when wider, what the zoom window needs.
            EXPECT_EQ(p.right, std::max(kImageW, DVZoomWindow::ColumnWidth(w->GetPalette())));
            EXPECT_EQ(p.bottom, 3 * kImageH + 2 * 2);   // three items, two gaps of 2 pixels
            EXPECT_EQ(std::string(xvt_vobj_get_title(w->GetPalette()->GetWindow(), title, sizeof title)),
                      t + ": Palette");
            EXPECT_EQ(zoom.left, p.left);
            EXPECT_EQ(zoom.right, p.right);
            EXPECT_EQ(zoom.top, p.bottom + 2);
            EXPECT_EQ(zoom.bottom, p.bottom + 92);
        } else {
            EXPECT_EQ(zoom.left, 0);
            EXPECT_EQ(zoom.top, 0);
            EXPECT_EQ(zoom.right, 30);
            EXPECT_EQ(zoom.bottom, 90);
        }
        if (c.canvas) {
            RCT r{0, 0, 0, 0};
            w->GetCanvas()->GetOuterRect(&r);
            EXPECT_EQ(r.left, c.palette ? std::max(kImageW, DVZoomWindow::ColumnWidth(w->GetPalette())) : 0);
            EXPECT_EQ(r.top, 0);
            // Its client area ends a bar short of the window's edges (plus 1); its outer rectangle
            // holds the bars along them.
            RCT k{0, 0, 0, 0};
            w->GetCanvas()->GetClientRect(&k);
            EXPECT_EQ(r.left + k.right, client.right - w->GetCanvas()->VScrollBarWidth() + 1);
            EXPECT_EQ(r.top + k.bottom, client.bottom - w->GetCanvas()->HScrollBarHeight() + 1);
            EXPECT_EQ(r.right, r.left + k.right + w->GetCanvas()->VScrollBarWidth());
            EXPECT_EQ(r.bottom, r.top + k.bottom + w->GetCanvas()->HScrollBarHeight());
            EXPECT_EQ(std::string(xvt_vobj_get_title(w->GetCanvas()->GetWindow(), title, sizeof title)),
                      t + ": Canvas");
            ASSERT_NE(w->GetZoomWindow(), nullptr);
            EXPECT_EQ(w->GetZoomWindow()->GetCanvas(), w->GetCanvas());
            // The canvas keeps its distances to the window's right and bottom edges.
            const int right = client.right - r.right;
            const int bottom = client.bottom - r.bottom;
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
            EXPECT_EQ(w->GetZoomWindow(), nullptr);
        }
        ASSERT_TRUE(xvtp_close(w->GetWindow()));
        xvtp_run_pending();
    }
}

TEST_F(CanvasTest, TheLockIndicatorFollowsReadOnly)
{
    OpenDoc(NewDoc());
    ASSERT_NE(win->IndicatorItem, nullptr);
    EXPECT_EQ(win->IndicatorItem->GetPixmapId(), kWritableImage);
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
    EXPECT_EQ(canvas->GetDrawing(), drawing);
    EXPECT_EQ(drawing->GetWindow(), canvas);
    EXPECT_EQ(win->FocusHandler, canvas);
    EXPECT_EQ(canvas->GetScroller()->WorldWidth(), doc->GetDrawingWidth());
    // A new drawing goes to the canvas too.
    auto* other = new DVShapeCollection;
    DVShapeCollection* old = drawing;
    doc->SetDrawing(other);
    EXPECT_EQ(canvas->GetDrawing(), other);
    EXPECT_EQ(other->GetWindow(), canvas);
    EXPECT_EQ(other->GetDocument(), doc);
    doc->SetDrawing(old);
    delete other;
    ASSERT_TRUE(xvtp_close(win->GetWindow()));
    xvtp_run_pending();
}

TEST_F(CanvasTest, MouseDownSelectsCreatesOrRefuses)
{
    auto* d = new CountingDoc;
    app->AddChild(d);
    d->InitHeader("Drawing");
    SetFile(d, "m.drw");
    OpenDoc(d);
    DVShape* a = Add(0, DVWRect(10000, 10000, 20000, 20000));
    DVShape* b = Add(2, DVWRect(30000, 10000, 40000, 20000));

    // Selection tool: a click selects, shift toggles, a click beside deselects.
    ASSERT_EQ(canvas->GetToolIndex(), -1);
    Click(DVWPoint(15000, 15000));
    EXPECT_TRUE(a->Selected);
    Click(DVWPoint(35000, 15000), true);
    EXPECT_TRUE(a->Selected && b->Selected);
    Click(DVWPoint(35000, 15000), true);
    EXPECT_FALSE(b->Selected);

    // A creation tool: a control-click selects instead of creating.
    canvas->Command(kToolTag + 3, 0, 0);
    EXPECT_EQ(canvas->GetToolIndex(), 3);
    EXPECT_EQ(xvt_win_get_cursor(canvas->GetWindow()), CURSOR_CROSS);
    drawing->DeselectAll(nullptr);
    Click(DVWPoint(35000, 15000), false, true);
    EXPECT_TRUE(b->Selected);
    EXPECT_EQ(drawing->NumShapes, 2);

    // Clones that give no command leave nothing behind, dragged or placed.
    for (int16_t tool : {kToolTag + 3, kToolTag + 4}) {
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
    Click(DVWPoint(60000, 60000));
    EXPECT_EQ(xvtp_beep_count(), beeps + 1);
    EXPECT_EQ(CountedRect::destroyed, 0);
    canvas->Command(kSelectToolTag, 0, 0);
    EXPECT_EQ(xvt_win_get_cursor(canvas->GetWindow()), CURSOR_ARROW);
    drawing->DeselectAll(nullptr);
    Click(DVWPoint(15000, 15000));
    EXPECT_TRUE(a->Selected);

    // The plain canvas has no tool at all: only a control-click selects.
    doc->SetReadOnly(0);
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
    xvtp_key(top, kKeyPageDown);
    const int32_t down = canvas->GetOriginY();
    EXPECT_GT(down, 0);
    xvtp_key(top, kKeyPageUp);
    EXPECT_EQ(canvas->GetOriginY(), 0);

    // Delete keys ask for Clear only with a selection; other keys with two selected do nothing.
    for (int16_t key : {kKeyBackspace, kKeyDelete, kKeyDel}) {
        canvas->commands.clear();
        drawing->DeselectAll(nullptr);
        xvtp_key(top, key);
        EXPECT_THAT(canvas->commands, ElementsAre()) << key;
        drawing->Select(a, nullptr);
        xvtp_key(top, key);
        EXPECT_THAT(canvas->commands, ElementsAre(kClearTag)) << key;
        EXPECT_TRUE(xvtp_choose(top, kUndoItemTag)) << key;
    }
    drawing->SelectAll(nullptr);
    canvas->commands.clear();
    xvtp_key(top, 'x');
    EXPECT_THAT(canvas->commands, ElementsAre());

    // Read-only: every key but paging beeps.
    doc->SetReadOnly(1);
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
    doc->DrawingSpec->PgWidth = 2.0;
    doc->DrawingSpec->PgHeight = 1.5;
    canvas->UpdateExtent();
    const int32_t W = doc->GetDrawingWidth();
    const int32_t H = doc->GetDrawingHeight();
    ASSERT_EQ(W, 20000);
    ASSERT_EQ(H, 15000);
    // One page: white sheet, grey right of it and below it, no break lines even when shown.
    doc->Command(kShowPageBreaksTag, 0, 0);
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H / 2)), kWhite);
    EXPECT_EQ(Pixel(DVWPoint(W + 1000, H / 2)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W / 2, H + 1000)), kGrey);
    EXPECT_EQ(Pixel(DVWPoint(W + 1000, H + 1000)), kGrey);

    // Two pages across, two down: one vertical and one horizontal grey line through the sheet.
    doc->DrawingSpec->nPgHorz = 2;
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
    canvas->Invalidate(nullptr);
    EXPECT_EQ(Pixel(DVWPoint(5000, 7000)), 0xFF000000u);
    // Handles are 7 x 7 pixels around the corners.
    auto beside = [&] {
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
    canvas->Invalidate(nullptr);
    xvtp_run_pending();
    XvtPixels px = xvtp_win_pixels(canvas->GetWindow());
    for (int y = 0; y < px.height; y += 17)
        for (int x = 0; x < px.width; x += 23)
            ASSERT_EQ(px.At(x, y) | 0xFF000000u, kGrey) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// Gestures on the canvas, driven as the user makes them, through the shape commands

namespace {

constexpr int32_t kTextTool = 3;

// Rectangles and texts that count their live instances.
class LiveRect : public DVRectShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    static inline int live = 0;
    LiveRect() : DVRectShape(DVWRect(0, 0, 0, 0), nullptr) { ++live; }
    LiveRect(const LiveRect& o) : DVRectShape(o) { ++live; }
    ~LiveRect() override { --live; }
    DVShape* Clone() override { return new LiveRect(*this); }
};

class LiveText : public DVTextShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    static inline int live = 0;
    LiveText() : DVTextShape(DVWRect(0, 0, 0, 0), nullptr) { ++live; }
    LiveText(const LiveText& o) : DVTextShape(o) { ++live; }
    ~LiveText() override { --live; }
    DVShape* Clone() override { return new LiveText(*this); }
};

// The test type's tools, with a counted rectangle, and a counted text tool.
class GestureDoc : public TestDrawDoc {
public:
    GestureDoc() : TestDrawDoc(0)
    {
        tools = 4;
        AddToolPrototypes();
    }
    DVShape* MakeToolPrototype(int32_t n) override
    {
        if (n == 0)
            return new LiveRect;
        if (n == kTextTool)
            return new LiveText;
        return TestDrawDoc::MakeToolPrototype(n);
    }
};

std::string TextOf(DVTextShape* t)
{
    std::unique_ptr<char[]> s(t->Txt.GetText('\n'));
    return s ? s.get() : "";
}

}  // namespace

// Points are given in canvas pixels, so that what the mouse reaches is exact.
class GestureTest : public CanvasTest {
public:
    void SetUp() override
    {
        CanvasTest::SetUp();
        OpenGestureDoc();
    }
    void OpenGestureDoc()
    {
        auto* d = new GestureDoc;
        app->AddChild(d);
        d->InitHeader("Drawing");
        SetFile(d, "g.drw");
        OpenDoc(d);
    }
    void Tool(int32_t n)
    {
        canvas->Command(n < 0 ? int16_t{kSelectToolTag} : static_cast<int16_t>(kToolTag + n), 0, 0);
    }
    DVWPoint W(int x, int y)
    {
        return canvas->GetTransform().DevToWorld(PNT{static_cast<int16_t>(y), static_cast<int16_t>(x)});
    }
    DVWRect WR(int l, int t, int r, int b)
    {
        const DVWPoint a = W(l, t), c = W(r, b);
        return DVWRect(a.h, a.v, c.h, c.v);
    }
    void Mouse(EVENT_TYPE type, int x, int y, bool shift = false)
    {
        xvtp_mouse(canvas->GetWindow(), type, x, y, shift);
    }
    // Press at (x1, y1), two moves on the way, release at (x2, y2).
    void Drag(int x1, int y1, int x2, int y2, bool shift = false)
    {
        Mouse(E_MOUSE_DOWN, x1, y1, shift);
        Mouse(E_MOUSE_MOVE, (x1 + x2) / 2, (y1 + y2) / 2, shift);
        Mouse(E_MOUSE_MOVE, x2, y2, shift);
        Mouse(E_MOUSE_UP, x2, y2, shift);
        xvtp_run_pending();
    }
    void Click(int x, int y, bool shift = false) { Drag(x, y, x, y, shift); }
    void Type(const char* s)
    {
        for (; *s != '\0'; ++s)
            xvtp_key(win->GetWindow(), static_cast<unsigned char>(*s));
        xvtp_run_pending();
    }
    bool Undo() { return xvtp_choose(win->GetWindow(), kUndoItemTag); }
    static DVWRect Bounds(DVShape* s)
    {
        DVWRect b;
        s->GetBounds(b);
        return b;
    }
    std::vector<DVShape*> Selected()
    {
        std::vector<DVShape*> r;
        for (int32_t i = 0; i < drawing->NumShapes; ++i)
            if (drawing->GetNth(i)->Selected)
                r.push_back(drawing->GetNth(i));
        return r;
    }
};

TEST_F(GestureTest, DraggingWithACreationToolMakesTheShapeUndoablyAndATinyDragMakesNone)
{
    struct Case {
        int32_t tool;
        const char* kind;
    } cases[] = {{0, "rect"}, {1, "line"}, {2, "oval"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int32_t before = drawing->NumShapes;
        const int32_t changes = doc->ChangeCount;
        Tool(c.tool);
        Drag(40, 30, 120, 90);
        ASSERT_EQ(drawing->NumShapes, before + 1);
        DVShape* s = drawing->GetNth(before);
        EXPECT_EQ(Kinds(drawing).back(), c.kind);
        DVWPoint o, e;
        s->GetCorners(o, e);
        EXPECT_EQ(o, W(40, 30));
        EXPECT_EQ(e, W(120, 90));
        EXPECT_THAT(Selected(), ElementsAre(s));
        EXPECT_EQ(doc->ChangeCount, changes + 1);
        EXPECT_EQ(xvtp_pointer_trap(), NULL_WIN);   // the drag let the pointer go

        ASSERT_TRUE(Undo());
        EXPECT_EQ(drawing->NumShapes, before);
        EXPECT_EQ(doc->ChangeCount, changes);
        ASSERT_TRUE(Undo());   // redo
        ASSERT_EQ(drawing->NumShapes, before + 1);
        EXPECT_EQ(drawing->GetNth(before), s);
    }
    // A drag of a pixel is a click: nothing is made.
    Tool(0);
    const int32_t before = drawing->NumShapes;
    Drag(300, 300, 301, 301);
    EXPECT_EQ(drawing->NumShapes, before);
}

TEST_F(GestureTest, TheSelectionToolSelectsMovesAndResizes)
{
    DVShape* a = Add(0, WR(40, 40, 80, 80));
    DVShape* b = Add(2, WR(120, 40, 160, 80));
    DVShape* far = Add(0, WR(240, 240, 280, 280));
    Tool(-1);

    // Click selects one, shift-click adds and takes away, a click beside deselects all.
    Click(60, 60);
    EXPECT_THAT(Selected(), ElementsAre(a));
    Click(140, 60, true);
    EXPECT_THAT(Selected(), ElementsAre(a, b));
    Click(60, 60, true);
    EXPECT_THAT(Selected(), ElementsAre(b));
    Click(200, 160);
    EXPECT_THAT(Selected(), ElementsAre());

    // A rubber band from an empty spot selects what it holds whole; with shift it toggles.
    Drag(20, 20, 180, 100);
    EXPECT_THAT(Selected(), ElementsAre(a, b));
    Drag(100, 20, 180, 100, true);
    EXPECT_THAT(Selected(), ElementsAre(a));

    // Dragging a selected shape moves the whole selection; undo puts it back.
    drawing->Select(b, nullptr);
    const int32_t changes = doc->ChangeCount;
    const DVWRect a0 = Bounds(a), b0 = Bounds(b);
    const DVWPoint by = W(80, 100) - W(60, 60);
    Drag(60, 60, 80, 100);
    EXPECT_EQ(Bounds(a), a0 + by);
    EXPECT_EQ(Bounds(b), b0 + by);
    EXPECT_EQ(Bounds(far), WR(240, 240, 280, 280));
    EXPECT_EQ(doc->ChangeCount, changes + 1);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Bounds(a), a0);
    EXPECT_EQ(Bounds(b), b0);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Bounds(a), a0 + by);

    // The bottom-right handle of a lone selected shape resizes it; undo restores the size.
    Click(260, 260);
    EXPECT_THAT(Selected(), ElementsAre(far));
    Drag(280, 280, 320, 300);
    EXPECT_EQ(Bounds(far), WR(240, 240, 320, 300));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Bounds(far), WR(240, 240, 280, 280));

    // In a read-only drawing a click still selects, but a drag moves nothing.
    doc->SetReadOnly(1);
    Drag(80, 100, 140, 160);
    EXPECT_THAT(Selected(), ElementsAre(a));
    EXPECT_EQ(Bounds(a), a0 + by);
}

namespace {

// A shape whose double click gives a command that counts its starts.
class OpenedRect : public DVRectShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    struct Open : DVCommand {
        void Start() override { ++opened; }
    };
    static inline int opened = 0;
    explicit OpenedRect(const DVWRect& r) : DVRectShape(r, nullptr) {}
    DVCommand* DoubleClick(DVWindow*, const DVWPoint&, DVShapeCollection*) override { return new Open; }
};

}  // namespace

TEST_F(GestureTest, ADoubleClickWithTheSelectionToolPostsTheShapesCommand)
{
    drawing->Add(new OpenedRect(WR(40, 40, 80, 80)));
    auto dbl = [&](int x, int y) {
        xvtp_mouse(canvas->GetWindow(), E_MOUSE_DBL, x, y);
        xvtp_mouse(canvas->GetWindow(), E_MOUSE_UP, x, y);
        xvtp_run_pending();
    };
    OpenedRect::opened = 0;
    Tool(-1);
    dbl(60, 60);
    EXPECT_EQ(OpenedRect::opened, 1);
    dbl(200, 200);   // beside every shape
    EXPECT_EQ(OpenedRect::opened, 1);
    Tool(0);   // another tool: no command
    dbl(60, 60);
    EXPECT_EQ(OpenedRect::opened, 1);
}

TEST_F(GestureTest, TextIsTypedIntoANewBlockAndIntoASelectedOne)
{
    // The text tool: a drag opens an edit over the box; what is typed becomes the new shape.
    Tool(kTextTool);
    Drag(40, 40, 160, 70);
    EXPECT_EQ(drawing->NumShapes, 0);
    Type("Hello");
    xvtp_key(win->GetWindow(), 27);   // escape ends the edit
    ASSERT_EQ(drawing->NumShapes, 1);
    auto* t = dynamic_cast<DVTextShape*>(drawing->GetNth(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TextOf(t), "Hello");
    ASSERT_TRUE(Undo());
    EXPECT_EQ(drawing->NumShapes, 0);
    ASSERT_TRUE(Undo());
    ASSERT_EQ(drawing->NumShapes, 1);

    // A key with that one text selected types into it in place; escape ends the typing.
    Tool(-1);
    drawing->DeselectAll(nullptr);
    drawing->Select(t, nullptr);
    Type(", world");
    xvtp_key(win->GetWindow(), 27);
    EXPECT_EQ(TextOf(t), "Hello, world");
    EXPECT_TRUE(t->Selected);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(TextOf(t), "Hello");
    ASSERT_TRUE(Undo());
    EXPECT_EQ(TextOf(t), "Hello, world");
}

TEST_F(GestureTest, ClosingTheWindowWhileTypingKeepsTheTextAndAsksToSaveIt)
{
    Tool(kTextTool);
    Drag(40, 40, 160, 70);
    Type("kept");
    ASSERT_EQ(doc->ChangeCount, 0);
    responder.PushButton(RESP_2);   // Cancel: the window stays
    const size_t asked = xvtp_questions().size();
    ASSERT_TRUE(xvtp_close(win->GetWindow()));
    xvtp_run_pending();
    ASSERT_EQ(xvtp_questions().size(), asked + 1);
    ASSERT_EQ(drawing->NumShapes, 1);
    EXPECT_EQ(TextOf(static_cast<DVTextShape*>(drawing->GetNth(0))), "kept");
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_EQ(doc->GetDrawWindow(), win);
}

TEST_F(GestureTest, ClosingTheWindowInTheMiddleOfAnyGestureLeavesNothingBehind)
{
    // Each gesture is left where it stands (the button still down, or the edit still open) and the
    // window is destroyed, as at shutdown; the sanitizer build sees any shape left unowned.
    struct Case {
        const char* name;
        std::function<void(GestureTest&)> start;
    } cases[] = {
        {"creation drag",
         [](GestureTest& t) {
             t.Tool(0);
             t.Mouse(E_MOUSE_DOWN, 40, 40);
             t.Mouse(E_MOUSE_MOVE, 80, 80);
         }},
        {"text box drag",
         [](GestureTest& t) {
             t.Tool(kTextTool);
             t.Mouse(E_MOUSE_DOWN, 40, 40);
             t.Mouse(E_MOUSE_MOVE, 80, 80);
         }},
        {"new text being typed",
         [](GestureTest& t) {
             t.Tool(kTextTool);
             t.Drag(40, 40, 160, 70);
             t.Type("abc");
         }},
        {"rubber band",
         [](GestureTest& t) {
             t.Tool(-1);
             t.Mouse(E_MOUSE_DOWN, 200, 200);
             t.Mouse(E_MOUSE_MOVE, 220, 220);
         }},
        {"resize of a shape just made",
         [](GestureTest& t) {
             t.Tool(0);
             t.Drag(40, 40, 80, 80);
             t.Tool(-1);
             t.Mouse(E_MOUSE_DOWN, 80, 80);
             t.Mouse(E_MOUSE_MOVE, 120, 120);
         }},
        {"move",
         [](GestureTest& t) {
             t.Tool(0);
             t.Drag(40, 40, 80, 80);
             t.Tool(-1);
             t.Mouse(E_MOUSE_DOWN, 60, 60);
             t.Mouse(E_MOUSE_MOVE, 120, 120);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start(*this);
        ASSERT_NE(canvas->GetTopCommand(), nullptr);
        // The window goes, and the document with its last window.
        xvt_vobj_destroy(win->GetWindow());
        xvtp_run_pending();
        EXPECT_EQ(app->CountChildren(), 0);
        EXPECT_EQ(xvtp_pointer_trap(), NULL_WIN);
        EXPECT_EQ(LiveRect::live, 0);
        EXPECT_EQ(LiveText::live, 0);
        OpenGestureDoc();
    }
}
