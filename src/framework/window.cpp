/*
 * Implements a window whose drawing, mouse input and update areas are in world coordinates,
 * converted through the window's viewport transform to the toolkit's device coordinates. The
 * toolkit creates the window with DispatchEvent and this object as callback data. Create then
 * registers the window with its parent handler, installs draw tools, records the attachment
 * baseline and sets the view to the client area. Size and scroll events update the transform's
 * view and the optional scroller, which the window owns. Pen width and font size are stored
 * unscaled and scaled by the magnification whenever they reach the toolkit.
 */
#include "framework/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "framework/dialog.h"
#include "framework/scroller.h"
#include "framework/tplvlwin.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 7

namespace {

int32_t AtLeastOne(int32_t v)
{
    return v < 1 ? 1 : v;
}

// Truncation toward zero of a float product, clamped to the 16-bit device range.
int16_t TruncToShort(float x)
{
    // Out-of-range values clamp; values inside truncate toward zero, so 37.9 gives 37 and -2.5
    // gives -2.
    if (x < -32768.0f)
        return -32768;
    if (x > 32767.0f)
        return 32767;
    return static_cast<int16_t>(x);
}

}  // namespace

// Recomputes a child's outer rect for the new parent client rect np. It scales from the baseline
// in a, where parent is the parent's client rect and own the child's outer rect when the baseline
// was taken.
RCT ApplyAttach(const DVWindowAttach& a, const RCT& np)
{
    const RCT& P = a.parent;
    const RCT& S = a.own;
    int32_t W = P.right - P.left, H = P.bottom - P.top;
    int32_t W2 = np.right - np.left, H2 = np.bottom - np.top;
    // Empty or reversed sizes count as 1, so the ratios below are always finite.
    W = AtLeastOne(W);
    W2 = AtLeastOne(W2);
    H = AtLeastOne(H);
    H2 = AtLeastOne(H2);
    const float sx = static_cast<float>(W2) / static_cast<float>(W);
    const float sy = static_cast<float>(H2) / static_cast<float>(H);
    // Each edge has a two-bit mode: bits 0-1 left, 2-3 right, 4-5 top, 6-7 bottom.
    const int left = a.modes & 3, right = (a.modes >> 2) & 3, top = (a.modes >> 4) & 3,
              bottom = (a.modes >> 6) & 3;
    RCT r = S;
    // Mode 2 scales the edge coordinate by the parent's size ratio. Left and top act on no other
    // mode, so any other value keeps the baseline edge. Example: a parent width growing from 200
    // to 300 gives sx 1.5, and a left of 50 becomes 75.
    if (left == 2)
        r.left = TruncToShort(static_cast<float>(S.left) * sx);
    if (top == 2)
        r.top = TruncToShort(static_cast<float>(S.top) * sy);
    // Mode 1 keeps the edge's distance from the parent's right edge, and mode 2 scales it; either
    // way the right edge never passes the left. Example: with the parent going from 0..200 to
    // 0..300 and own right 150, mode 1 gives 300 + 150 - 200 = 250 and mode 2 gives 225.
    if (right == 1)
        r.right = static_cast<int16_t>(std::max<int32_t>(r.left, np.right + S.right - P.right));
    else if (right == 2)
        r.right = std::max<int16_t>(r.left, TruncToShort(static_cast<float>(S.right) * sx));
    // Bottom follows the same rules as right, measured against the parent's bottom edge and the
    // vertical ratio.
    if (bottom == 1)
        r.bottom = static_cast<int16_t>(std::max<int32_t>(r.top, np.bottom + S.bottom - P.bottom));
    else if (bottom == 2)
        r.bottom = std::max<int16_t>(r.top, TruncToShort(static_cast<float>(S.bottom) * sy));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Construction

DVWindow::DVWindow()
{
    // Zeroing the attachment data puts every edge in mode 0, so the window keeps its place when
    // its parent resizes.
    std::memset(&attach_, 0, sizeof attach_);
    // a = 1, b = 10000 per inch gives 10000 world units per inch, a resolution of 0.0072 pixels
    // per unit at 72 ppi.
    SetWorldUnits(0, 1, 10000, 0, 0, 1.0f, 1.0f);
}

DVWindow::~DVWindow()
{
    // A view that goes away while it is its top-level window's focus handler hands the focus back
    // to that window, so that menus and keys never reach a deleted handler. Windows are deleted
    // after their E_DESTROY, which reaches them before their top-level window's.
    if (TopLevelWindow != nullptr && TopLevelWindow != this &&
        TopLevelWindow->FocusHandler == this)
        TopLevelWindow->FocusHandler = TopLevelWindow;
    // The title was made by strdup, hence free; the scroller belongs to the window.
    std::free(title_);
    delete scroller_;
}

void DVWindow::SetWindow(WINDOW win)
{
    win_ = win;
}

void DVWindow::SetTitle(const char* text)
{
    if (text == nullptr)
        return;
    std::free(title_);
    title_ = strdup(text);   // a failed copy leaves no title
}

void DVWindow::SetScroller(DVScroller* scroller)
{
    // Setting the same scroller again must not delete it. Otherwise the previous scroller is
    // deleted and the window owns the new one, which may be null.
    if (scroller_ == scroller)
        return;
    delete scroller_;
    scroller_ = scroller;
}

// ---------------------------------------------------------------------------------------------
// Creation

bool DVWindow::RefuseSecondCreation()
{
    // An object that already has a handle refuses a second creation, leaving kErrInternal in
    // gError.
    if (win_ == nullptr)
        return false;
    gError.SetCode(kErrInternal);   // set, not reported
    return true;
}

void DVWindow::AfterCreation()
{
}

WINDOW DVWindow::CreateWin(WINDOW parent, RCT* rect)
{
    if (RefuseSecondCreation())
        return nullptr;
    // Toolkit events reach this object through DispatchEvent; a null title is passed as an empty
    // string.
    WINDOW w = xvt_win_create(winType_, rect, title_ != nullptr ? title_ : "", menuBar_, parent,
                              winFlags_, eventMask_, DispatchEvent, this);
    // win_ was null before the call, so it equals w only if it was set while the toolkit created
    // the window; only then is Created called.
    if (w != nullptr && win_ == w)
        Created();
    return w;
}

WINDOW DVWindow::CreateFromResource(WINDOW parent, int resourceId)
{
    if (RefuseSecondCreation())
        return nullptr;
    WINDOW w = xvt_win_create_res(resourceId, parent, eventMask_, DispatchEvent, this);
    if (w != nullptr && win_ == w)
        Created();
    return w;
}

WINDOW DVWindow::CreateInParent(WINDOW parent)
{
    RCT r{0, 0, 0, 0};
    xvt_vobj_get_client_rect(parent, &r);
    // GetCreateRect may adjust the parent's client rect into the rect the window is created with.
    GetCreateRect(r);
    return CreateWin(parent, &r);
}

WINDOW DVWindow::CreatePrintWin(PRINT_RCD* record, const char* title)
{
    if (RefuseSecondCreation())
        return nullptr;
    // A print window gets no event handler. Its handle is stored directly, and its units are reset
    // from the printer record to 10000 per inch.
    WINDOW w = xvt_print_create_win(record, title);
    if (w == nullptr)
        return nullptr;
    win_ = w;
    winType_ = W_PRINT;
    SetUnitsFromPrinter(0, 1, 10000, record);
    return w;
}

void DVWindow::Raise()
{
    if (win_ == nullptr)
        return;
    xvt_R3FNT_set_front_window(win_);
    // A pane of a window takes the keyboard focus inside it.
    if (TopLevelWindow != nullptr && TopLevelWindow != this)
        xvt_scr_set_focus_vobj(win_);
}

long DVWindow::Create()
{
    // The task window gets neither a parent registration nor draw tools.
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    bool isTask = win_ != nullptr && win_ == task;
    if (GetParent() == nullptr && !isTask) {
        // The parent's handler is read from the parent window's data, and a window is never added
        // as its own child.
        auto* parent = static_cast<DVEventHandler*>(xvt_vobj_get_data(xvt_vobj_get_parent(win_)));
        if (parent != nullptr && parent != this)
            parent->AddChild(this);
    }
    if (!isTask) {
        DRAW_CTOOLS normal;
        xvt_R3FNT_get_normal_ctools(&normal);
        // The tools start from the toolkit's normal tools, with this window's stored pen width and
        // font; SetDrawTools scales those by the magnification.
        DVDrawTools t = FromCtools(normal);
        t.pen.width = penWidth_;
        t.font = DVFont{fontFamily_, fontStyle_, fontSize_};
        SetDrawTools(t);
    }
    WINDOW parentWin = xvt_vobj_get_parent(win_);
    // The parent's client rect and this window's outer rect form the baseline that ApplyAttach
    // scales from on later parent resizes.
    if (parentWin != nullptr)
        xvt_vobj_get_client_rect(parentWin, &attach_.parent);
    xvt_vobj_get_outer_rect(win_, &attach_.own);
    // The view follows the client area from the start: until the first size event the world
    // area, the scroll bars and auto-scrolling must not be computed for the 32-inch view of a
    // window that does not exist yet.
    RCT client{0, 0, 0, 0};
    xvt_vobj_get_client_rect(win_, &client);
    // RCT is top, left, bottom, right, so this view runs from 0,0 over the client height and
    // width. The scroller then recomputes from it.
    xform_.SetView(RCT{0, 0, client.bottom, client.right});
    if (scroller_ != nullptr)
        scroller_->Update();
    return DVEventHandler::Create();
}

// ---------------------------------------------------------------------------------------------
// Attachments and size

void DVWindow::SetRightAttach(int mode)
{
    // The right-edge mode lives in bits 2-3, and only the low two bits of mode are kept.
    attach_.modes = static_cast<uint8_t>((attach_.modes & ~0x0C) | ((mode & 3) << 2));
}

void DVWindow::SetBottomAttach(int mode)
{
    // The bottom-edge mode lives in bits 6-7.
    attach_.modes = static_cast<uint8_t>((attach_.modes & ~0xC0) | ((mode & 3) << 6));
}

long DVWindow::ParentSize()
{
    if (win_ == nullptr)
        return 0;
    WINDOW parent = xvt_vobj_get_parent(win_);
    RCT np{0, 0, 0, 0}, O{0, 0, 0, 0}, K{0, 0, 0, 0};
    xvt_vobj_get_client_rect(parent, &np);
    xvt_vobj_get_outer_rect(win_, &O);
    // The target comes from the baseline taken in Create or MoveWorld, not from the current rect,
    // so repeated resizes do not pile up truncation.
    RCT R = ApplyAttach(attach_, np);
    if (EqualRct(R, O))
        return 0;
    xvt_vobj_get_client_rect(win_, &K);
    // The client rect is translated into parent coordinates; each PNT is initialised vertical
    // first, as it is read back below.
    PNT pts[2] = {{K.top, K.left}, {K.bottom, K.right}};
    xvt_vobj_translate_points(win_, parent, pts, 2);
    K.top = pts[0].v;
    K.left = pts[0].h;
    K.bottom = pts[1].v;
    K.right = pts[1].h;
    // The move takes the client area, so each outer target edge is shifted by the gap between the
    // client and outer edges. The client area keeps at least 2 pixels each way.
    R.left = static_cast<int16_t>(R.left + K.left - O.left);
    R.top = static_cast<int16_t>(R.top + K.top - O.top);
    R.right = static_cast<int16_t>(std::max(R.left + 2, R.right + K.right - O.right));
    R.bottom = static_cast<int16_t>(std::max(R.top + 2, R.bottom + K.bottom - O.bottom));
    xvt_vobj_move(win_, &R);
    return 0;
}

long DVWindow::Size(int16_t height, int16_t width)
{
    RCT view{0, 0, height, width};
    // The view follows the new client size before the scroller recomputes from it.
    xform_.SetView(view);
    if (scroller_ != nullptr)
        scroller_->Update();
    return DVEventHandler::Size(height, width);
}

long DVWindow::HScroll(int32_t what, int16_t pos)
{
    // The scroller handles the event before the base handler sees it.
    if (scroller_ != nullptr)
        scroller_->HScroll(what, pos);
    return DVEventHandler::HScroll(what, pos);
}

long DVWindow::VScroll(int32_t what, int16_t pos)
{
    if (scroller_ != nullptr)
        scroller_->VScroll(what, pos);
    return DVEventHandler::VScroll(what, pos);
}

// ---------------------------------------------------------------------------------------------
// Mouse and update in world coordinates

long DVWindow::OnMouseDbl(PNT where, int16_t shift, int16_t control, int16_t button)
{
    // Device points become world points by truncation toward zero, through DevToWorld.
    return OnWMouseDbl(xform_.DevToWorld(where), shift, control, button);
}

long DVWindow::OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button)
{
    return OnWMouseDown(xform_.DevToWorld(where), shift, control, button);
}

long DVWindow::OnMouseMove(PNT where)
{
    return OnWMouseMove(xform_.DevToWorld(where));
}

long DVWindow::OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button)
{
    return OnWMouseUp(xform_.DevToWorld(where), shift, control, button);
}

long DVWindow::OnUpdate(RCT rct)
{
    // The tools are saved around OnWUpdate so that changes a handler makes while drawing do not
    // outlast the update. The saved values are unscaled, so restoring does not scale them twice.
    DVDrawTools saved;
    GetDrawTools(&saved);
    long r = OnWUpdate(xform_.DevToWorld(rct));
    SetDrawTools(saved);
    return r;
}

// ---------------------------------------------------------------------------------------------
// View

void DVWindow::CenterOn(const DVWPoint& p, bool clamp)
{
    DVWRect v = GetWorldRect();
    // Shifts the current world rect so that its centre lands on p.
    v += p - v.Center();
    if (clamp) {
        // Clamping keeps the rect within 0 and the scroller's world size, and a view larger than
        // the world stays at 0. Example: world width 1000, view width 400 and centre 900 give left
        // 700, limited to 600.
        int32_t left = std::max<int32_t>(v.left, 0);
        int32_t top = std::max<int32_t>(v.top, 0);
        if (scroller_ != nullptr) {
            left = std::min<int32_t>(left, std::max<int32_t>(0, scroller_->WorldWidth() - v.Width()));
            top = std::min<int32_t>(top, std::max<int32_t>(0, scroller_->WorldHeight() - v.Height()));
        }
        v.MoveTo(DVWPoint(left, top));
    }
    SetOrigin(v.TopLeft());
}

void DVWindow::SetMag(float m, const DVWPoint* centre)
{
    // The magnification is set before centring, and the scroller update and full invalidation
    // follow both.
    xform_.SetMag(m);
    if (centre != nullptr)
        CenterOn(*centre, true);
    if (scroller_ != nullptr)
        scroller_->Update();
    Invalidate(nullptr);
}

RCT* DVWindow::GetClientRect(RCT* r)
{
    return xvt_vobj_get_client_rect(win_, r);
}

DVWRect* DVWindow::GetClientWorldRect(DVWRect* r)
{
    RCT c{0, 0, 0, 0};
    xvt_vobj_get_client_rect(win_, &c);
    *r = xform_.DevToWorld(c);
    return r;
}

RCT* DVWindow::GetOuterRect(RCT* r)
{
    return xvt_vobj_get_outer_rect(win_, r);
}

void DVWindow::MoveWorld(const DVWRect& r)
{
    if (win_ == nullptr)
        return;
    RCT d = xform_.WorldToDev(r);
    xvt_vobj_move(win_, &d);
    // The new outer rect replaces the attachment baseline, so later parent resizes scale from
    // here; the parent baseline stays as it was.
    xvt_vobj_get_outer_rect(win_, &attach_.own);
}

DVWRect* DVWindow::RectAroundPoint(DVWRect* out, const DVWPoint& p, int16_t dh, int16_t dv)
{
    // Pixel half-sizes become truncated world lengths, and the rect spans twice each around p.
    int32_t H = xform_.DevToWorldLenH(dh), V = xform_.DevToWorldLenV(dv);
    out->Set(p.h - H, p.v - V, p.h + H, p.v + V);
    return out;
}

DVWRect& DVWindow::OutsetByPixels(DVWRect& r, int16_t dh, int16_t dv)
{
    return r.Outset(xform_.DevToWorldLenH(dh), xform_.DevToWorldLenV(dv));
}

int32_t DVWindow::WorldPerInchH()
{
    long ppi = xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_HORZ);
    // Pixels per inch over pixels per world unit: 72 over 0.0072 gives 10000.
    return RoundFloat(static_cast<float>(ppi) / xform_.HorzRes);
}

int DVWindow::HScrollBarHeight()
{
    return (winFlags_ & WSF_HSCROLL) ? static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HSCROLL_HEIGHT))
                                     : 0;
}

int DVWindow::VScrollBarWidth()
{
    return (winFlags_ & WSF_VSCROLL) ? static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH))
                                     : 0;
}

// ---------------------------------------------------------------------------------------------
// Scrolling the pixels: whole 8-pixel steps only, so the origin always ends on the old origin
// moved by those steps.

void DVWindow::ScrollH(int32_t dx)
{
    // The pixel distance is cut toward zero to whole steps: 21 pixels with a step of 8 give 16,
    // and -21 give -16.
    int16_t n = static_cast<int16_t>(xform_.WorldToDevLenH(dx) / kScrollStepPx * kScrollStepPx);
    xform_.ScrollH(dx - xform_.DevToWorldLenH(n));
    // Pixels are moved only when a window exists and the step count is non-zero; the transform
    // changes either way.
    if (win_ != nullptr && n != 0) {
        RCT view = xform_.GetView();
        xvt_dwin_scroll_rect(win_, &view, n, 0);
    }
}

void DVWindow::ScrollV(int32_t dy)
{
    int16_t n = static_cast<int16_t>(xform_.WorldToDevLenV(dy) / kScrollStepPx * kScrollStepPx);
    xform_.ScrollV(dy - xform_.DevToWorldLenV(n));
    if (win_ != nullptr && n != 0) {
        RCT view = xform_.GetView();
        xvt_dwin_scroll_rect(win_, &view, 0, n);
    }
}

void DVWindow::ScrollBy(const DVWPoint& d)
{
    // Both axes are cut to whole steps as in ScrollH, and one blit moves both.
    int16_t nh = static_cast<int16_t>(xform_.WorldToDevLenH(d.h) / kScrollStepPx * kScrollStepPx);
    int16_t nv = static_cast<int16_t>(xform_.WorldToDevLenV(d.v) / kScrollStepPx * kScrollStepPx);
    xform_.Scroll(DVWPoint(d.h - xform_.DevToWorldLenH(nh), d.v - xform_.DevToWorldLenV(nv)));
    if (win_ != nullptr && (nh != 0 || nv != 0)) {
        RCT view = xform_.GetView();
        xvt_dwin_scroll_rect(win_, &view, nh, nv);
    }
}

bool DVWindow::GetSheet(DVWPoint* size) const
{
    if (scroller_ != nullptr)
        *size = DVWPoint(scroller_->WorldWidth(), scroller_->WorldHeight());
    else
        *size = sheet_;
    // The scroller's size takes precedence over sheet_; the result is true only when both sizes
    // are positive.
    return size->h > 0 && size->v > 0;
}

void DVWindow::AutoScroll(const DVWPoint& p)
{
    if (scroller_ != nullptr)
        scroller_->ShowPoint(p);
}

// ---------------------------------------------------------------------------------------------
// Units

void DVWindow::SetWorldUnits(int kind, int32_t a, int32_t b, int32_t originH, int32_t originV,
                             float hmag, float vmag)
{
    // A zero numerator or denominator becomes 1.
    if (a == 0)
        a = 1;
    if (b == 0)
        b = 1;
    hppi_ = 72;
    vppi_ = 72;
    // Until the application has a window, the screen is taken as 72 ppi.
    if (gApp != nullptr && gApp->GetWindow() != nullptr) {
        hppi_ = static_cast<int32_t>(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_HORZ));
        vppi_ = static_cast<int32_t>(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_VERT));
    }
    float hp = static_cast<float>(hppi_), vp = static_cast<float>(vppi_);
    // Kind 1 measures per centimetre instead of per inch.
    if (kind == 1) {
        hp = hp / 2.54f;
        vp = vp / 2.54f;
    }
    // The resolution is a * ppi / b pixels per unit, so b / a world units span one inch or
    // centimetre.
    float hres = static_cast<float>(a) * hp / static_cast<float>(b);
    float vres = static_cast<float>(a) * vp / static_cast<float>(b);
    RCT view{0, 0, 0, 0};
    if (win_ != nullptr) {
        xvt_vobj_get_client_rect(win_, &view);
    } else {
        // The single-precision resolutions times the size in double precision: 32 inches at 72 ppi
        // give 2303 pixels (0.0072f is slightly below 0.0072), as stored layouts expect.
        double s = kind == 1 ? 64.0 : 32.0;
        // Multiplying back by b / a gives s inches, or s centimetres for kind 1, in pixels, capped
        // at 32767.
        double w = s * static_cast<double>(hres) * b / a;
        double h = s * static_cast<double>(vres) * b / a;
        view.right = static_cast<int16_t>(w > 32767.0 ? 32767 : static_cast<int32_t>(w));
        view.bottom = static_cast<int16_t>(h > 32767.0 ? 32767 : static_cast<int32_t>(h));
    }
    // Set replaces origin, view, resolutions and magnifications at once, so any earlier scroll or
    // zoom is replaced.
    xform_.Set(DVWPoint(originH, originV), view, hres, vres, hmag, vmag);
}

void DVWindow::SetUnitsFromPrinter(int kind, int32_t a, int32_t b, PRINT_RCD* record)
{
    if (a == 0)
        a = 1;
    if (b == 0)
        b = 1;
    DVPageMetrics m;
    // The printer's page resolution replaces the screen's; only the resolutions change, and
    // origin, view and magnifications stay.
    GetPageMetrics(&m, record);
    hppi_ = m.hres;
    vppi_ = m.vres;
    float hp = static_cast<float>(hppi_), vp = static_cast<float>(vppi_);
    if (kind == 1) {
        hp = hp / 2.54f;
        vp = vp / 2.54f;
    }
    xform_.SetRes(static_cast<float>(a) * hp / static_cast<float>(b),
                  static_cast<float>(a) * vp / static_cast<float>(b));
}

// ---------------------------------------------------------------------------------------------
// Draw tools

int16_t DVWindow::ScaledPenWidth() const
{
    // The width scales by the horizontal magnification only and is capped at 32767 and kept at
    // least 1: width 3 at 25% gives 0.75 and ends as 1.
    int32_t w = RoundFloat(static_cast<float>(penWidth_) * xform_.HorzMag);
    return static_cast<int16_t>(AtLeastOne(std::min<int32_t>(w, 32767)));
}

FONT DVWindow::ScaledFont() const
{
    // The size scales by the vertical magnification and is kept at least 1.
    int32_t size = RoundFloat(static_cast<float>(fontSize_) * xform_.VertMag);
    return xvt_R3FNT_select_font(fontFamily_, static_cast<uint32_t>(fontStyle_), AtLeastOne(size));
}

void DVWindow::SetDrawTools(const DVDrawTools& tools)
{
    // The unscaled values are stored even without a window, so GetDrawTools returns what was set
    // and a later SetDrawTools does not scale twice.
    penWidth_ = tools.pen.width;
    fontFamily_ = tools.font.FontFamily;
    fontStyle_ = tools.font.FontStyle;
    fontSize_ = tools.font.FontSize;
    if (win_ == nullptr)
        return;
    DRAW_CTOOLS c = ToCtools(tools);
    c.pen.width = ScaledPenWidth();
    c.font = ScaledFont();
    xvt_R3FNT_win_set_draw_ctools(win_, &c);
}

void DVWindow::GetDrawTools(DVDrawTools* tools)
{
    DRAW_CTOOLS c;
    // Without a window, the toolkit's normal tools fill in the fields that are not stored here.
    if (win_ != nullptr)
        xvt_R3FNT_win_get_draw_ctools(win_, &c);
    else
        xvt_R3FNT_get_normal_ctools(&c);
    *tools = FromCtools(c);
    tools->pen.width = penWidth_;
    tools->font = DVFont{fontFamily_, fontStyle_, fontSize_};
}

void DVWindow::SetPen(const CPEN& pen)
{
    // The pen width is stored unscaled, and only the scaled copy goes to the toolkit.
    penWidth_ = pen.width;
    CPEN p = pen;
    p.width = ScaledPenWidth();
    if (win_ != nullptr)
        xvt_dwin_set_cpen(win_, &p);
}

void DVWindow::SetBrush(const CBRUSH* brush)
{
    if (win_ != nullptr)
        xvt_dwin_set_cbrush(win_, const_cast<CBRUSH*>(brush));
}

void DVWindow::SetFont(int32_t family, int32_t style, int32_t size)
{
    fontFamily_ = family;
    fontStyle_ = style;
    fontSize_ = size;
    if (win_ == nullptr)
        return;
    FONT f = ScaledFont();
    xvt_R3FNT_win_set_font(win_, &f, 0);
}

void DVWindow::SetDrawMode(int mode)
{
    if (win_ != nullptr)
        xvt_dwin_set_draw_mode(win_, mode);
}

// ---------------------------------------------------------------------------------------------
// Drawing

RCT DVWindow::DevRectNormalised(const DVWRect& r) const
{
    RCT d = xform_.WorldToDev(r);
    return NormalizeRct(d);
}

void DVWindow::MoveTo(const DVWPoint& p)
{
    xvt_dwin_draw_set_pos(win_, xform_.WorldToDev(p));
}

void DVWindow::LineTo(const DVWPoint& p)
{
    xvt_dwin_draw_line(win_, xform_.WorldToDev(p));
}

void DVWindow::DrawLine(const DVWPoint& a, const DVWPoint& b)
{
    DRAW_CTOOLS c;
    xvt_R3FNT_win_get_draw_ctools(win_, &c);
    // A dashed pen is drawn as solid dashes 500 world units long, so the pattern scales with zoom;
    // the original pen is restored afterwards.
    if (c.pen.style == P_DASH) {
        CPEN solid = c.pen;
        solid.style = P_SOLID;
        xvt_dwin_set_cpen(win_, &solid);
        DrawDashedLine(a, b, 500);
        xvt_dwin_set_cpen(win_, &c.pen);
        return;
    }
    MoveTo(a);
    LineTo(b);
}

void DVWindow::DrawDashedLine(const DVWPoint& a, const DVWPoint& b, int32_t dash)
{
    if (dash <= 0) {   // no dash length: a solid line rather than a division by zero
        MoveTo(a);
        LineTo(b);
        return;
    }
    // The segment count is rounded up to even and is at least 2. Example: 0 to 4000 with dash 1000
    // gives n = 4 and step 1000, so 0..500, 1500..2500 and 3500..4000 are drawn.
    int32_t n = static_cast<int32_t>(a.Distance(b) / dash);
    if (n % 2 != 0)
        ++n;
    if (n < 2)
        n = 2;
    // The differences are taken in int64 so that far-apart points do not overflow.
    const float sh = static_cast<float>(static_cast<int64_t>(b.h) - a.h) / static_cast<float>(n);
    const float sv = static_cast<float>(static_cast<int64_t>(b.v) - a.v) / static_cast<float>(n);
    MoveTo(a);
    LineTo(a + DVWPoint(NearF(sh / 2.0f), NearF(sv / 2.0f)));
    // The positions accumulate in float and are rounded only where they are drawn.
    float ph = static_cast<float>(a.h) + 1.5f * sh;
    float pv = static_cast<float>(a.v) + 1.5f * sv;
    const DVWPoint d(NearF(sh), NearF(sv));
    for (int32_t i = 2; i < n; i += 2) {
        DVWPoint p(NearF(ph), NearF(pv));
        MoveTo(p);
        LineTo(p + d);
        ph += 2.0f * sh;
        pv += 2.0f * sv;
    }
    MoveTo(DVWPoint(NearF(ph), NearF(pv)));
    LineTo(b);
}

void DVWindow::DrawRect(const DVWRect& r)
{
    RCT d = DevRectNormalised(r);
    xvt_dwin_draw_rect(win_, &d);
}

void DVWindow::DrawOval(const DVWRect& r)
{
    RCT d = DevRectNormalised(r);
    xvt_dwin_draw_oval(win_, &d);
}

void DVWindow::DrawArc(const DVWRect& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    RCT d = DevRectNormalised(r);
    xvt_dwin_draw_arc(win_, &d, xform_.WorldToDevH(x1), xform_.WorldToDevV(y1),
                      xform_.WorldToDevH(x2), xform_.WorldToDevV(y2));
}

void DVWindow::DrawPie(const DVWRect& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    RCT d = DevRectNormalised(r);
    xvt_dwin_draw_pie(win_, &d, xform_.WorldToDevH(x1), xform_.WorldToDevV(y1),
                      xform_.WorldToDevH(x2), xform_.WorldToDevV(y2));
}

void DVWindow::DrawRoundRect(const DVWRect& r, int32_t cornerW, int32_t cornerH)
{
    RCT d = DevRectNormalised(r);
    int w = AtLeastOne(xform_.WorldToDevLenH(cornerW));
    int h = AtLeastOne(xform_.WorldToDevLenH(cornerH));
    xvt_dwin_draw_roundrect(win_, &d, w, h);
}

void DVWindow::DrawPolygon(const DVWPoint* pts, int n)
{
    if (pts == nullptr || n <= 0)
        return;
    // If the allocation fails, nothing is drawn.
    PNT* d = new (std::nothrow) PNT[n];
    if (d == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        d[i] = xform_.WorldToDev(pts[i]);
    xvt_dwin_draw_polygon(win_, d, n);
    delete[] d;
}

void DVWindow::DrawPolyline(const DVWPoint* pts, int n)
{
    if (pts == nullptr || n <= 0)
        return;
    PNT* d = new (std::nothrow) PNT[n];
    if (d == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        d[i] = xform_.WorldToDev(pts[i]);
    xvt_dwin_draw_polyline(win_, d, n);
    delete[] d;
}

void DVWindow::DrawText(int32_t x, int32_t y, const char* text, int len)
{
    if (text == nullptr)
        return;
    xvt_dwin_draw_text(win_, xform_.WorldToDevH(x), xform_.WorldToDevV(y), text, len);
}

void DVWindow::Clear(COLOR color)
{
    xvt_dwin_clear(win_, color);
}

PICTURE DVWindow::ClosePicture()
{
    return xvt_dwin_close_pict(win_);
}

void DVWindow::Invalidate(const DVWRect* r)
{
    // Print windows and windows without a handle ignore invalidation; a null rect invalidates the
    // whole window.
    if (winType_ == W_PRINT || win_ == nullptr)
        return;
    if (r == nullptr) {
        xvt_dwin_invalidate_rect(win_, nullptr);
        return;
    }
    RCT d = DevRectNormalised(*r);
    xvt_dwin_invalidate_rect(win_, &d);
}

void DVWindow::Update()
{
    if (win_ != nullptr)
        xvt_dwin_update(win_);
}

// ---------------------------------------------------------------------------------------------
// Text metrics

void DVWindow::GetFontMetrics(int32_t* leading, int32_t* ascent, int32_t* descent)
{
    int l = 0, a = 0, d = 0;
    if (win_ != nullptr)
        xvt_dwin_get_font_metrics(win_, &l, &a, &d);
    // Without a window the metrics are 0; each pixel metric becomes a truncated world length.
    if (leading != nullptr)
        *leading = xform_.DevToWorldLenV(static_cast<int16_t>(l));
    if (ascent != nullptr)
        *ascent = xform_.DevToWorldLenV(static_cast<int16_t>(a));
    if (descent != nullptr)
        *descent = xform_.DevToWorldLenV(static_cast<int16_t>(d));
}

int32_t DVWindow::GetLineHeight()
{
    int l = 0, a = 0, d = 0;
    if (win_ != nullptr)
        xvt_dwin_get_font_metrics(win_, &l, &a, &d);
    return xform_.DevToWorldLenV(static_cast<int16_t>(l + a + d));
}

int32_t DVWindow::GetTextWidth(const char* text, int len)
{
    if (win_ == nullptr || text == nullptr)
        return 0;
    return xform_.DevToWorldLenH(static_cast<int16_t>(xvt_dwin_get_text_width(win_, text, len)));
}

int DVWindow::GetAvgCharWidth()
{
    if (win_ == nullptr)
        return 0;
    char text[256];
    // The result is the pixel width of a resource string divided by its byte length, in integer
    // division; a missing or empty string gives 0. The last byte is forced to a terminator in case
    // the string fills the buffer.
    if (xvt_res_get_str(21101, text, sizeof text) == nullptr)
        return 0;
    text[sizeof text - 1] = '\0';
    int len = static_cast<int>(std::strlen(text));
    if (len == 0)
        return 0;
    return xvt_dwin_get_text_width(win_, text, -1) / len;
}

// ---------------------------------------------------------------------------------------------
// Text edits

namespace {

// A text edit's font follows the zoom like the window's text, but without the lower limit of one
// point that the window's own font has.
FONT TextEditFont(const DVFont& font, float vmag)
{
    int32_t size = RoundFloat(static_cast<float>(font.FontSize) * vmag);
    return xvt_R3FNT_select_font(font.FontFamily, static_cast<uint32_t>(font.FontStyle), size);
}

}  // namespace

TXEDIT DVWindow::CreateTextEdit(const DVWRect& r, unsigned long attributes, const DVFont& font,
                                int margin, int limit)
{
    if (win_ == nullptr)
        return BAD_TXEDIT;
    // The edit's pixel size comes from the rect's world size, not from its two edges; MoveTextEdit
    // converts the edges one by one, so the two sizes can differ by a pixel.
    RCT d = xform_.WorldToDevKeepSize(r);
    FONT f = TextEditFont(font, xform_.VertMag);
    return xvt_R3FNT_tx_create(win_, &d, attributes, &f, margin, limit);
}

void DVWindow::MoveTextEdit(TXEDIT tx, const DVWRect& r)
{
    RCT d = xform_.WorldToDev(r);
    xvt_tx_move(tx, &d);
}

void DVWindow::SetTextEditFont(TXEDIT tx, const DVFont& font)
{
    FONT f = TextEditFont(font, xform_.VertMag);
    xvt_R3FNT_tx_set_font(tx, &f);
}

std::vector<int> DVWindow::WrapText(const char* text, int len, int32_t width)
{
    // Wrapping measures with the window's stored font scaled as for text edits, not with the font
    // selected in the window.
    const FONT f = TextEditFont(DVFont{fontFamily_, fontStyle_, fontSize_}, xform_.VertMag);
    return xvtp_tx_wrap(win_, &f, text, len, WrapMargin(width));
}

// ---------------------------------------------------------------------------------------------
// Clipping

RCT* DVWindow::GetClip(RCT* r)
{
    return xvt_dwin_get_clip(win_, r);
}

void DVWindow::SetClip(RCT* r)
{
    xvt_dwin_set_clip(win_, r);
}

void DVWindow::SetClipWorld(const DVWRect& r)
{
    // The world rect is converted and normalised before it becomes the clip.
    RCT d = DevRectNormalised(r);
    xvt_dwin_set_clip(win_, &d);
}

// ---------------------------------------------------------------------------------------------
// Cursor helpers

CURSOR GetWinCursor(WINDOW win)
{
    // A null window gives cursor 0, and setting a cursor on one does nothing.
    return win == nullptr ? 0 : xvt_win_get_cursor(win);
}

void SetWinCursor(WINDOW win, CURSOR cursor)
{
    if (win != nullptr)
        xvt_win_set_cursor(win, cursor);
}
