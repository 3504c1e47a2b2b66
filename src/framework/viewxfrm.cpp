/*
 * Maps between 32-bit world coordinates and 16-bit device coordinates for one view. Every setter
 * stores its inputs and then runs Recalc. Recalc derives the world window's right and bottom edges
 * from the view size divided by resolution times magnification, and from those edges the two
 * cached scales that every conversion reads. Code that writes the public fields directly must call
 * Recalc itself before converting. World-to-device results round and clamp; device-to-world
 * results truncate.
 */
#include "framework/viewxfrm.h"

namespace {

// Truncation toward zero of a float, clamped to the 32-bit range (the plain conversion is
// undefined outside it).
int32_t TruncF(float x)
{
    // The negated test also catches NaN, which compares false with everything: NaN gives 0, and
    // anything at or below -2^31 gives INT32_MIN.
    if (!(x > -2147483648.0f))
        return x != x ? 0 : INT32_MIN;
    // 2^31 itself does not fit in int32, so this test includes equality.
    if (x >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}

// Callers widen to int64 before adding, so a sum is clamped here instead of wrapping first.
int32_t Sat32(int64_t x)
{
    if (x < INT32_MIN)
        return INT32_MIN;
    if (x > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}

}  // namespace

int32_t NearF(float x)
{
    // Example: 2.5 becomes 3.0 and gives 3, -2.5 gives -3, and 2.4 becomes 2.9 and gives 2.
    float y = x >= 0.0f ? x + 0.5f : x - 0.5f;
    return TruncF(y);
}

int16_t ClampShort(int32_t x)
{
    if (x < -32768)
        return -32768;
    if (x > 32767)
        return 32767;
    return static_cast<int16_t>(x);
}

DVViewportXform::DVViewportXform()
    : WrldWin{0, 0, 0, 0}, View{0, 0, 100, 100}, HorzRes(100.0f), VertRes(100.0f), HorzMag(1.0f),
      VertMag(1.0f), hscale_(1.0f), vscale_(1.0f)
{
    // The defaults are a 100-pixel view at 100 pixels per unit, so Recalc yields a 1-by-1 world
    // window and scales of 100.
    Recalc();
}

void DVViewportXform::Recalc()
{
    float vw = static_cast<float>(View.right - View.left);
    float vh = static_cast<float>(View.bottom - View.top);
    // The world width is the view width in world units, rounded: a 100-pixel view at resolution 3
    // and magnification 1 gives 33.3, so right = left + 33. A zero divisor makes the quotient
    // infinite, which saturates, or NaN for an empty view, which becomes 0.
    WrldWin.right = Sat32(static_cast<int64_t>(WrldWin.left) + NearF(vw / (HorzRes * HorzMag)));
    WrldWin.bottom = Sat32(static_cast<int64_t>(WrldWin.top) + NearF(vh / (VertRes * VertMag)));
    // Keeping the window at least one unit wide and high means the scale divisions below never
    // divide by zero.
    if (WrldWin.right <= WrldWin.left)
        WrldWin.right = WrldWin.left + 1;
    if (WrldWin.bottom <= WrldWin.top)
        WrldWin.bottom = WrldWin.top + 1;
    // The scale comes from the rounded window, so in the example above it is 100/33, about 3.03,
    // not 3. The int64 difference avoids overflow when the edges are far apart.
    hscale_ = vw / static_cast<float>(static_cast<int64_t>(WrldWin.right) - WrldWin.left);
    vscale_ = vh / static_cast<float>(static_cast<int64_t>(WrldWin.bottom) - WrldWin.top);
}

void DVViewportXform::Set(const DVWPoint& origin, RCT view, float hres, float vres, float hmag,
                          float vmag)
{
    WrldWin.left = origin.h;
    WrldWin.top = origin.v;
    View.left = view.left;
    View.top = view.top;
    View.right = view.right;
    View.bottom = view.bottom;
    HorzRes = hres;
    VertRes = vres;
    HorzMag = hmag;
    VertMag = vmag;
    Recalc();
}

void DVViewportXform::SetLeft(int32_t x)
{
    WrldWin.left = x;
    Recalc();
}

void DVViewportXform::SetTop(int32_t y)
{
    WrldWin.top = y;
    Recalc();
}

void DVViewportXform::ScrollH(int32_t d)
{
    SetLeft(Sat32(static_cast<int64_t>(WrldWin.left) + d));
}

void DVViewportXform::ScrollV(int32_t d)
{
    SetTop(Sat32(static_cast<int64_t>(WrldWin.top) + d));
}

void DVViewportXform::SetOrigin(const DVWPoint& p)
{
    WrldWin.left = p.h;
    WrldWin.top = p.v;
    Recalc();
}

void DVViewportXform::Scroll(const DVWPoint& d)
{
    WrldWin.left = Sat32(static_cast<int64_t>(WrldWin.left) + d.h);
    WrldWin.top = Sat32(static_cast<int64_t>(WrldWin.top) + d.v);
    Recalc();
}

void DVViewportXform::SetView(RCT view)
{
    // Only an exactly empty side is widened by one pixel; reversed views are kept as given.
    if (view.right == view.left)
        view.right = static_cast<int16_t>(view.right + 1);
    if (view.bottom == view.top)
        view.bottom = static_cast<int16_t>(view.bottom + 1);
    View.left = view.left;
    View.top = view.top;
    View.right = view.right;
    View.bottom = view.bottom;
    Recalc();
}

void DVViewportXform::SetRes(float h, float v)
{
    HorzRes = h;
    VertRes = v;
    Recalc();
}

void DVViewportXform::SetHorzMag(float m)
{
    HorzMag = m;
    Recalc();
}

void DVViewportXform::SetVertMag(float m)
{
    VertMag = m;
    Recalc();
}

void DVViewportXform::SetMag(float m)
{
    HorzMag = m;
    VertMag = m;
    Recalc();
}

DVWRect DVViewportXform::GetWrldWin() const
{
    return DVWRect(WrldWin.left, WrldWin.top, WrldWin.right, WrldWin.bottom);
}

RCT DVViewportXform::GetView() const
{
    RCT r;
    r.top = View.top;
    r.left = View.left;
    r.bottom = View.bottom;
    r.right = View.right;
    return r;
}

int16_t DVViewportXform::WorldToDevH(int32_t x) const
{
    // The offset from the window's left edge is scaled, rounded, shifted by View.left and clamped.
    // Example: scale 2, window left 10 and x = 13 give 6 plus View.left.
    float d = static_cast<float>(static_cast<int64_t>(x) - WrldWin.left) * hscale_;
    return ClampShort(Sat32(static_cast<int64_t>(NearF(d)) + View.left));
}

int16_t DVViewportXform::WorldToDevV(int32_t y) const
{
    float d = static_cast<float>(static_cast<int64_t>(y) - WrldWin.top) * vscale_;
    return ClampShort(Sat32(static_cast<int64_t>(NearF(d)) + View.top));
}

int32_t DVViewportXform::DevToWorldH(int16_t x) const
{
    // The origin is added before truncating, so the final world value truncates toward zero: at
    // scale 2 with both origins 0, x = -3 gives -1.5 and then -1.
    return TruncF(static_cast<float>(x - View.left) / hscale_ + static_cast<float>(WrldWin.left));
}

int32_t DVViewportXform::DevToWorldV(int16_t y) const
{
    return TruncF(static_cast<float>(y - View.top) / vscale_ + static_cast<float>(WrldWin.top));
}

int16_t DVViewportXform::WorldToDevLenH(int32_t len) const
{
    // Lengths ignore both origins and round like positions.
    return static_cast<int16_t>(NearF(static_cast<float>(len) * hscale_));
}

int16_t DVViewportXform::WorldToDevLenV(int32_t len) const
{
    return static_cast<int16_t>(NearF(static_cast<float>(len) * vscale_));
}

int32_t DVViewportXform::DevToWorldLenH(int16_t len) const
{
    // Truncates toward zero: a one-pixel length at scale 2 gives 0 world units.
    return TruncF(static_cast<float>(len) / hscale_);
}

int32_t DVViewportXform::DevToWorldLenV(int16_t len) const
{
    return TruncF(static_cast<float>(len) / vscale_);
}

PNT DVViewportXform::WorldToDev(const DVWPoint& p) const
{
    PNT d;
    d.v = WorldToDevV(p.v);
    d.h = WorldToDevH(p.h);
    return d;
}

DVWPoint DVViewportXform::DevToWorld(const PNT& p) const
{
    return DVWPoint(DevToWorldH(p.h), DevToWorldV(p.v));
}

RCT DVViewportXform::WorldToDev(const DVWRect& r) const
{
    RCT d;
    d.top = WorldToDevV(r.top);
    d.left = WorldToDevH(r.left);
    d.bottom = WorldToDevV(r.bottom);
    d.right = WorldToDevH(r.right);
    return d;
}

DVWRect DVViewportXform::DevToWorld(const RCT& r) const
{
    return DVWRect(DevToWorldH(r.left), DevToWorldV(r.top), DevToWorldH(r.right),
                   DevToWorldV(r.bottom));
}

DVWPoint DVViewportXform::DevToWorldSize(const PNT& size) const
{
    return DVWPoint(DevToWorldLenH(size.h), DevToWorldLenV(size.v));
}

RCT DVViewportXform::WorldToDevKeepSize(const DVWRect& r) const
{
    RCT d;
    d.left = WorldToDevH(r.left);
    d.top = WorldToDevV(r.top);
    // The world width is subtracted in unsigned arithmetic, which wraps instead of overflowing. It
    // becomes one rounded pixel length added to the left edge, so the pixel size does not depend
    // on position: at scale 1.5, world 1..2 maps edge by edge to 2..3, but here to 2..4.
    d.right = static_cast<int16_t>(d.left + WorldToDevLenH(static_cast<int32_t>(static_cast<uint32_t>(r.right) - static_cast<uint32_t>(r.left))));
    d.bottom = static_cast<int16_t>(d.top + WorldToDevLenV(static_cast<int32_t>(static_cast<uint32_t>(r.bottom) - static_cast<uint32_t>(r.top))));
    return d;
}
