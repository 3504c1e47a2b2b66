// DVWindow: the framework's window. One toolkit window, created from parameters or a window
// resource, linked into the event-handler tree, following its parent's size changes through edge
// attachments, converting mouse and update events to world coordinates, zooming, scrolling and
// drawing in world coordinates with pen widths and font sizes that keep their look at every zoom.
//
// Pen widths are pixels and font sizes points at 100%; what the toolkit draws with is scaled by
// the magnification (rounded half away from zero, at least 1). GetDrawTools answers the unscaled
// values, so a record got and set again does not grow with the zoom.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/shptool.h"
#include "framework/viewxfrm.h"
#include "platform/toolkit/toolkit.h"

class DVScroller;

// Edge attachments: two bits per edge (left 0-1, right 2-3, top 4-5, bottom 6-7).
//   mode 0 keep the coordinate; 1 (right, bottom) keep the distance to the parent's edge;
//   2 scale with the parent; 3 as 0.
// The rectangles describe the layout at creation (or the last MoveWorld): every resize is computed
// from that reference, never from the previous resize.
struct DVWindowAttach {
    RCT parent;   // the parent's client rectangle at the last layout
    RCT own;      // the window's outer rectangle at the last layout, in the parent's client coords
    uint8_t modes;
};
// The rectangle that the attachments give for the new parent client rectangle.
RCT ApplyAttach(const DVWindowAttach& a, const RCT& newParent);

class DVWindow : public DVEventHandler {
public:
    DVWindow();
    ~DVWindow() override;

    // identity
    void SetWindow(WINDOW win) override;
    WINDOW GetWindow() override { return win_; }
    void SetClosePending(int flag) override { closePending_ = flag ? 1 : 0; }
    int IsClosePending() override { return closePending_; }
    const char* GetName() override { return title_; }
    int WantsFocus() override { return wantsFocus_; }
    DVWindow* GetViewWindow() override { return this; }

    // events
    long Create() override;
    long HScroll(int32_t what, int16_t pos) override;
    long VScroll(int32_t what, int16_t pos) override;
    long Size(int16_t height, int16_t width) override;
    long ParentSize() override;
    long OnMouseDbl(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnMouseMove(PNT where) override;
    long OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnUpdate(RCT rct) override;

    virtual int GetResourceId() { return 0; }
    virtual void GetCreateRect(RCT&) {}
    virtual void Created() {}
    virtual void UpdateEditMenu() {}
    virtual void UpdatePasteMenu() {}
    virtual void UpdateAttrMenus() {}

    // creation parameters (until the window exists)
    void SetWinType(WIN_TYPE type) { winType_ = type; }
    WIN_TYPE GetWinType() const { return winType_; }
    void SetMenuBar(int32_t rid) { menuBar_ = rid; }
    int32_t GetMenuBar() const { return menuBar_; }
    void SetWinFlags(int32_t flags) { winFlags_ = flags; }
    int32_t GetWinFlags() const { return winFlags_; }
    void SetEventMask(int32_t mask) { eventMask_ = mask; }
    void SetWantsFocus(bool on) { wantsFocus_ = on ? 1 : 0; }
    void SetTitle(const char* text);
    const char* GetTitle() const { return title_; }

    // creation
    WINDOW CreateWin(WINDOW parent, RCT* rect);
    WINDOW CreateFromResource(WINDOW parent, int resourceId);
    WINDOW CreateInParent(WINDOW parent);
    WINDOW CreatePrintWin(PRINT_RCD* record, const char* title);
    void Raise();

    // attachments
    void SetRightAttach(int mode);
    void SetBottomAttach(int mode);
    const DVWindowAttach& GetAttach() const { return attach_; }

    // coordinates and view
    DVViewportXform& GetTransform() { return xform_; }
    const DVViewportXform& GetTransform() const { return xform_; }
    int32_t GetOriginX() const { return xform_.WrldWin.left; }
    int32_t GetOriginY() const { return xform_.WrldWin.top; }
    DVWPoint GetOrigin() const { return xform_.GetOrigin(); }
    void SetOriginX(int32_t x) { xform_.SetLeft(x); }
    void SetOriginY(int32_t y) { xform_.SetTop(y); }
    void SetOrigin(const DVWPoint& p) { xform_.SetOrigin(p); }
    DVWRect GetWorldRect() const { return xform_.GetWrldWin(); }
    DVWPoint GetVisibleCenter() const { return GetWorldRect().Center(); }
    void CenterOn(const DVWPoint& p, bool clamp);
    void SetView(RCT view) { xform_.SetView(view); }
    void SetMag(float m, const DVWPoint* centre);
    float GetHorzMag() const { return xform_.HorzMag; }
    float GetVertMag() const { return xform_.VertMag; }
    RCT* GetClientRect(RCT* r);
    DVWRect* GetClientWorldRect(DVWRect* r);
    RCT* GetOuterRect(RCT* r);
    void MoveWorld(const DVWRect& r);
    DVWRect* RectAroundPoint(DVWRect* out, const DVWPoint& p, int16_t dh, int16_t dv);
    DVWRect& OutsetByPixels(DVWRect& r, int16_t dh, int16_t dv);
    int32_t WorldPerInchH();
    int HScrollBarHeight();
    int VScrollBarWidth();
    int32_t GetHorzResolution() const { return hppi_; }
    int32_t GetVertResolution() const { return vppi_; }

    // scrolling: the pixels move by whole steps of kScrollStepPx, the origin with them
    static constexpr int kScrollStepPx = 8;
    void SetScroller(DVScroller* scroller);   // the window owns it from then on
    DVScroller* GetScroller() const { return scroller_; }
    // The sheet that the window shows (a drawing's, from (0, 0)), on which every text it draws
    // stands whole: the world its scroller scrolls over, or, for a window without one (a print
    // window), the size given; false when there is neither.
    void SetSheet(const DVWPoint& size) { sheet_ = size; }
    bool GetSheet(DVWPoint* size) const;
    void ScrollH(int32_t dx);
    void ScrollV(int32_t dy);
    void ScrollBy(const DVWPoint& d);
    void AutoScroll(const DVWPoint& p);

    // units
    void SetWorldUnits(int kind, int32_t inchesOrCm, int32_t worldUnits, int32_t originH,
                       int32_t originV, float hmag, float vmag);
    void SetUnitsFromPrinter(int kind, int32_t inchesOrCm, int32_t worldUnits, PRINT_RCD* record);

    // draw tools
    void SetDrawTools(const DVDrawTools& tools);
    void GetDrawTools(DVDrawTools* tools);
    void SetPen(const CPEN& pen);
    void SetBrush(const CBRUSH* brush);
    void SetFont(int32_t family, int32_t style, int32_t size);
    void SetDrawMode(int mode);
    int16_t ScaledPenWidth() const;
    FONT ScaledFont() const;

    // drawing in world coordinates
    void MoveTo(const DVWPoint& p);
    void LineTo(const DVWPoint& p);
    void DrawLine(const DVWPoint& a, const DVWPoint& b);
    void DrawDashedLine(const DVWPoint& a, const DVWPoint& b, int32_t dash);
    void DrawRect(const DVWRect& r);
    void DrawOval(const DVWRect& r);
    void DrawArc(const DVWRect& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawPie(const DVWRect& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawRoundRect(const DVWRect& r, int32_t cornerW, int32_t cornerH);
    void DrawPolygon(const DVWPoint* pts, int n);
    void DrawPolyline(const DVWPoint* pts, int n);
    void DrawText(int32_t x, int32_t y, const char* text, int len);
    void Clear(COLOR color);
    PICTURE ClosePicture();

    // invalidation and update
    void Invalidate(const DVWRect* r);
    using DVEventHandler::Update;
    void Update();

    // text metrics (world lengths)
    void GetFontMetrics(int32_t* leading, int32_t* ascent, int32_t* descent);
    int32_t GetLineHeight();
    int32_t GetTextWidth(const char* text, int len);
    int GetAvgCharWidth();   // device pixels
    // Where the lines of text[0..len) begin (byte offsets, the first 0) when a text edit of this
    // window in its present font wraps it at width (a world length): the toolkit's rule
    // (xvtp_tx_wrap) at the zoom's width in pixels, so that a text drawn so breaks where a text edit
    // given that width as its margin (WrapMargin) breaks it.
    std::vector<int> WrapText(const char* text, int len, int32_t width);
    int WrapMargin(int32_t width) const { return xform_.WorldToDevLenH(width); }

    // text edits inside the window; the font is scaled by the vertical magnification only
    TXEDIT CreateTextEdit(const DVWRect& r, unsigned long attributes, const DVFont& font,
                          int margin = 0, int limit = 0);
    void MoveTextEdit(TXEDIT tx, const DVWRect& r);
    void SetTextEditFont(TXEDIT tx, const DVFont& font);

    // clipping
    RCT* GetClip(RCT* r);
    void SetClip(RCT* r);
    void SetClipWorld(const DVWRect& r);

protected:
    DVWindowAttach attach_;
    WINDOW win_ = nullptr;
    WIN_TYPE winType_ = W_PLAIN;
    char* title_ = nullptr;
    int32_t menuBar_ = 0;
    int32_t winFlags_ = 0;
    int32_t eventMask_ = -1;
    DVScroller* scroller_ = nullptr;
    DVWPoint sheet_;   // (0, 0): none given
    int32_t hppi_ = 72;
    int32_t vppi_ = 72;
    DVViewportXform xform_;
    uint8_t wantsFocus_ = 0;
    uint8_t closePending_ = 0;
    int32_t fontFamily_ = 8;
    int32_t fontStyle_ = 8;
    int32_t fontSize_ = 12;
    int16_t penWidth_ = 1;

private:
    bool RefuseSecondCreation();
    void AfterCreation();
    RCT DevRectNormalised(const DVWRect& r) const;
};

// Cursor helpers.
CURSOR GetWinCursor(WINDOW win);
void SetWinCursor(WINDOW win, CURSOR cursor);
