/*
 * Keeps a window's scroll bars, origin and toolkit world record in step with a world of worldW_ x
 * worldH_. SetWorldSize derives the bar units and calls Update. Update reads the visible size from
 * the window, computes the largest origin on each axis (the limit), sets both bars and tells the
 * toolkit where the world lies. NewPosition turns scroll-bar events into new origins. SetX, SetY,
 * SetOrigin and ShowPoint move the origin, scroll or repaint the window, then refresh the bars and
 * the world record.
 */
#include "framework/scroller.h"

#include <algorithm>

#include "framework/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 14

namespace {

// World units per bar unit. A world size of 0 (or less) would make the unit 0 and every later
// division by it fail: such a world is treated as one unit wide.
int32_t BarUnit(int32_t size)
{
    if (size <= 0)
        return 1;
    // Rounded-up division keeps world size / unit within 32767: 70000 gives 2 with remainder 4466,
    // so 3, and bar positions then run 0..23333.
    return size / 32767 + (size % 32767 != 0 ? 1 : 0);
}

}  // namespace

DVScroller::DVScroller(DVWindow* window, int32_t worldWidth, int32_t worldHeight,
                       int32_t hLineStep, int32_t vLineStep)
    : window_(window), worldW_(0), worldH_(0), hLine_(hLineStep), vLine_(vLineStep)
{
    // Which bars exist is read once, from the window's flags. SetBar skips an axis without a bar,
    // but that axis still keeps its unit and limit.
    int32_t flags = window != nullptr ? window->GetWinFlags() : 0;
    hasH_ = (flags & WSF_HSCROLL) ? 1 : 0;
    hasV_ = (flags & WSF_VSCROLL) ? 1 : 0;
    SetWorldSize(worldWidth, worldHeight);
}

void DVScroller::SetWorldSize(int32_t width, int32_t height)
{
    worldW_ = width;
    worldH_ = height;
    hUnit_ = BarUnit(width);
    vUnit_ = BarUnit(height);
    Update();
}

void DVScroller::Update()
{
    if (window_ == nullptr)
        return;
    DVWRect v = window_->GetWorldRect();
    visW_ = v.Width();
    visH_ = v.Height();
    // The largest origin that still fills the view: a world 1000 wide shown 400 wide gives 600,
    // and a world narrower than the view gives 0.
    hLimit_ = std::max<int32_t>(0, worldW_ - visW_);
    vLimit_ = std::max<int32_t>(0, worldH_ - visH_);
    SetBar(true);
    SetBar(false);
    TellWorld();
}

void DVScroller::TellWorld()
{
    if (window_ == nullptr || window_->GetWindow() == nullptr)
        return;
    const RCT r = window_->GetTransform().WorldToDev(DVWRect(0, 0, worldW_, worldH_));
    xvtp_win_set_world(window_->GetWindow(), &r);
}

void DVScroller::SetBar(bool horizontal)
{
    if ((horizontal ? hasH_ : hasV_) == 0 || window_ == nullptr)
        return;
    const DVWRect v = window_->GetWorldRect();
    const int32_t unit = horizontal ? hUnit_ : vUnit_;
    const int32_t L = (horizontal ? v.left : v.top) / unit;
    const int32_t R = (horizontal ? v.right : v.bottom) / unit;
    const int32_t M = (horizontal ? worldW_ : worldH_) / unit;
    // In bar units, L and R are the view's edges and M is the world's end. The thumb T is the
    // view's width unless the view runs past the world's end: unit 1, world 1000 and view 0..400
    // give T = 400, while view 800..1200 gives T = 200.
    const int32_t T = R > M ? std::max<int32_t>(0, M - L) : std::min<int32_t>(R - L, M);
    WINDOW win = window_->GetWindow();
    const SCROLL_TYPE bar = horizontal ? HSCROLL : VSCROLL;
    // Without a toolkit window the bars are left alone, but M - T is still stored as the last
    // position that NewPosition compares with.
    if (win != nullptr) {
        xvt_sbar_set_range(win, bar, 0, M);
        xvt_sbar_set_proportion(win, bar, T);
        xvt_sbar_set_pos(win, bar, L);
    }
    (horizontal ? hLast_ : vLast_) = M - T;
}

int32_t DVScroller::NewPosition(const Axis& a, int32_t x, float mag, int what, int16_t pos) const
{
    switch (what) {
    case SC_LINE_UP: {
        // A step given at 100% is divided by the magnification, so at 2.0 a step of 20 moves 10
        // world units; a magnification of 0 or less uses the step unchanged.
        int32_t s = mag > 0.0f ? static_cast<int32_t>(static_cast<float>(a.lineStep) / mag) : a.lineStep;
        return x - s < 0 ? 0 : x - s;
    }
    case SC_LINE_DOWN: {
        int32_t s = mag > 0.0f ? static_cast<int32_t>(static_cast<float>(a.lineStep) / mag) : a.lineStep;
        return x < a.limit ? std::min<int32_t>(a.limit, x + s) : x;
    }
    case SC_PAGE_UP:
        return std::max<int32_t>(0, x - a.visible);
    case SC_PAGE_DOWN:
        return std::min<int32_t>(a.limit, x + a.visible);
    case SC_THUMBTRACK:
        // With live tracking off, only SC_THUMB moves the origin.
        if (!liveTracking_)
            return x;
        [[fallthrough]];
    case SC_THUMB:
        if (pos == a.last && x <= a.limit)
            return a.limit;   // the end of the world is reachable although rarely a unit multiple
        return static_cast<int32_t>(pos) * a.unit;
    default:
        return x;
    }
}

void DVScroller::HScroll(int what, int16_t pos)
{
    if (window_ == nullptr)
        return;
    Axis a{worldW_, hLine_, hUnit_, hLast_, hLimit_, visW_, hasH_};
    SetX(NewPosition(a, window_->GetOriginX(), window_->GetHorzMag(), what, pos));
}

void DVScroller::VScroll(int what, int16_t pos)
{
    if (window_ == nullptr)
        return;
    Axis a{worldH_, vLine_, vUnit_, vLast_, vLimit_, visH_, hasV_};
    SetY(NewPosition(a, window_->GetOriginY(), window_->GetVertMag(), what, pos));
}

void DVScroller::SetAxis(bool horizontal, int32_t x)
{
    const int32_t old = horizontal ? window_->GetOriginX() : window_->GetOriginY();
    if (x == old)
        return;
    const int32_t limit = horizontal ? hLimit_ : vLimit_;
    if (horizontal)
        window_->SetOriginX(x);
    else
        window_->SetOriginY(x);
    // Strictly inside (0, limit), the window is updated and then scrolled by old - x, so going
    // from 100 to 140 scrolls by -40. At 0, at the limit or beyond it, the whole window is
    // repainted instead.
    if (0 < x && x < limit) {
        window_->Update();
        if (horizontal)
            window_->ScrollH(old - x);
        else
            window_->ScrollV(old - x);
    } else {
        window_->Invalidate(nullptr);
    }
    SetBar(horizontal);
    TellWorld();
}

void DVScroller::SetX(int32_t x)
{
    if (window_ != nullptr)
        SetAxis(true, x);
}

void DVScroller::SetY(int32_t y)
{
    if (window_ != nullptr)
        SetAxis(false, y);
}

void DVScroller::SetOrigin(const DVWPoint& p)
{
    if (window_ == nullptr)
        return;
    const DVWPoint old = window_->GetOrigin();
    if (p == old)
        return;
    window_->SetOrigin(p);
    // An axis counts as inside when it is unchanged or lies strictly between 0 and its limit. The
    // window scrolls only when both axes are inside; otherwise it is repainted whole.
    const bool hInside = p.h == old.h || (0 < p.h && p.h < hLimit_);
    const bool vInside = p.v == old.v || (0 < p.v && p.v < vLimit_);
    if (hInside && vInside) {
        window_->Update();
        window_->ScrollBy(old - p);
    } else {
        window_->Invalidate(nullptr);
    }
    SetBar(true);
    SetBar(false);
    TellWorld();
}

void DVScroller::ShowPoint(const DVWPoint& p)
{
    if (!autoScroll_ || window_ == nullptr)
        return;
    const DVWRect V = window_->GetWorldRect();
    DVWPoint O = window_->GetOrigin();
    // A point past an edge moves the origin just far enough to put the point on that edge, capped
    // at the limit or at 0: origin 100, view 100..500 and p.h 520 give 520 + 100 - 500 = 120.
    if (p.h > V.right && V.left < hLimit_)
        O.h = std::min<int32_t>(hLimit_, p.h + O.h - V.right);
    else if (p.h < V.left && V.left > 0)
        O.h = std::max<int32_t>(0, p.h + O.h - V.left);
    if (p.v > V.bottom && V.top < vLimit_)
        O.v = std::min<int32_t>(vLimit_, p.v + O.v - V.bottom);
    else if (p.v < V.top && V.top > 0)
        O.v = std::max<int32_t>(0, p.v + O.v - V.top);
    SetOrigin(O);
}
