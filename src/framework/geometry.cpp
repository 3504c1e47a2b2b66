/*
 * Implements the point and rectangle arithmetic of DVWPoint and DVWRect in 32-bit coordinates,
 * plus a few helpers for the toolkit's 16-bit RCT. Coordinate sums and differences go through the
 * wrapping helpers in the anonymous namespace, so an overflow wraps instead of being undefined.
 * The constraint methods measure a point's offset from an anchor and rewrite that offset, so a
 * drag stays square or on a 45-degree line. ToString and RctToString return a static buffer that
 * the next call overwrites.
 */
#include "framework/geometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Wrapping 32-bit arithmetic: the stored values are 32-bit and overflow must not be undefined.
inline int32_t Add32(int32_t a, int32_t b)
{
    // Adding as unsigned wraps modulo 2^32, so INT32_MAX + 1 comes back as INT32_MIN instead of
    // being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Abs32(int32_t a)
{
    // Negation goes through Sub32, so INT32_MIN, whose negation wraps to itself, comes back
    // unchanged.
    return a < 0 ? Sub32(0, a) : a;
}
// m with the sign of s; a zero s counts as the sign given by zeroNegative.
inline int32_t WithSign(int32_t m, int32_t s, bool zeroNegative)
{
    // The square constraints pass true, so a zero component takes the negative sign; Constrain45
    // passes false and keeps it positive.
    bool negative = s < 0 || (s == 0 && zeroNegative);
    return negative ? Sub32(0, m) : m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVWPoint

DVWPoint DVWPoint::operator+(const DVWPoint& p) const
{
    return DVWPoint(Add32(h, p.h), Add32(v, p.v));
}

DVWPoint DVWPoint::operator-(const DVWPoint& p) const
{
    return DVWPoint(Sub32(h, p.h), Sub32(v, p.v));
}

DVWPoint DVWPoint::operator-() const
{
    return DVWPoint(Sub32(0, h), Sub32(0, v));
}

DVWPoint& DVWPoint::operator+=(const DVWPoint& p)
{
    h = Add32(h, p.h);
    v = Add32(v, p.v);
    return *this;
}

DVWPoint& DVWPoint::operator-=(const DVWPoint& p)
{
    h = Sub32(h, p.h);
    v = Sub32(v, p.v);
    return *this;
}

double DVWPoint::Distance(const DVWPoint& p) const
{
    // The differences are taken in double, so even INT32_MAX minus INT32_MIN cannot overflow.
    double dh = std::fabs(static_cast<double>(h) - p.h);
    double dv = std::fabs(static_cast<double>(v) - p.v);
    return std::sqrt(dh * dh + dv * dv);
}

DVWPoint& DVWPoint::Transpose()
{
    int32_t t = v;
    v = h;
    h = t;
    return *this;
}

DVWPoint& DVWPoint::ConstrainSquareMax(const DVWPoint& anchor)
{
    DVWPoint d = *this - anchor;
    // The longer side wins: anchor (0,0) and point (5,-2) give ah 5 > av 2, so v becomes -5 and
    // the point becomes (5,-5); a zero side turns negative, so (5,0) becomes (5,-5).
    int32_t ah = Abs32(d.h), av = Abs32(d.v);
    if (ah > av)
        d.v = WithSign(ah, d.v, true);
    else
        d.h = WithSign(av, d.h, true);
    *this = anchor + d;
    return *this;
}

DVWPoint& DVWPoint::ConstrainSquareMin(const DVWPoint& anchor)
{
    DVWPoint d = *this - anchor;
    int32_t ah = Abs32(d.h), av = Abs32(d.v);
    // The shorter side wins: (5,-2) has av 2, not above ah 5, so h becomes 2 and the point becomes
    // (2,-2); on a tie h is rewritten with the same magnitude.
    if (av > ah)
        d.v = WithSign(ah, d.v, true);
    else
        d.h = WithSign(av, d.h, true);
    *this = anchor + d;
    return *this;
}

DVWPoint& DVWPoint::Constrain45(const DVWPoint& anchor)
{
    DVWPoint d = *this - anchor;
    int32_t ah = Abs32(d.h), av = Abs32(d.v);
    // A component below half the larger magnitude drops to 0, and the other takes the larger
    // magnitude: (10,3) has half 5 and becomes (10,0), while (10,6) becomes (10,10).
    int32_t m = av > ah ? av : ah;
    int32_t half = m / 2;
    d.h = ah < half ? 0 : WithSign(m, d.h, false);
    d.v = av < half ? 0 : WithSign(m, d.v, false);
    *this = anchor + d;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// DVWRect

DVWRect& DVWRect::Set(int32_t l, int32_t t, int32_t r, int32_t b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
}

DVWRect& DVWRect::Set(const DVWPoint& topLeft, const DVWPoint& bottomRight)
{
    return Set(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
}

DVWRect DVWRect::operator+(const DVWPoint& d) const
{
    DVWRect r(*this);
    r += d;
    return r;
}

DVWRect& DVWRect::operator+=(const DVWPoint& d)
{
    top = Add32(top, d.v);
    bottom = Add32(bottom, d.v);
    left = Add32(left, d.h);
    right = Add32(right, d.h);
    return *this;
}

DVWRect& DVWRect::operator-=(const DVWPoint& d)
{
    top = Sub32(top, d.v);
    bottom = Sub32(bottom, d.v);
    left = Sub32(left, d.h);
    right = Sub32(right, d.h);
    return *this;
}

DVWRect& DVWRect::MoveTo(const DVWPoint& topLeft)
{
    // The rectangle shifts by the offset between the new and old top-left corners, so its width
    // and height are kept.
    return *this += topLeft - TopLeft();
}

DVWRect& DVWRect::CenterAt(const DVWPoint& p)
{
    int32_t w = Sub32(right, left);
    int32_t t = Sub32(bottom, top);
    // w / 2 truncates, so width 5 centred at h = 10 gives left 8 and right 13.
    left = Sub32(p.h, w / 2);
    right = Add32(left, w);
    top = Sub32(p.v, t / 2);
    bottom = Add32(top, t);
    return *this;
}

DVWRect DVWRect::operator&(const DVWRect& r) const
{
    DVWRect x(MaxLong(left, r.left), MaxLong(top, r.top), MinLong(right, r.right),
              MinLong(bottom, r.bottom));
    // Disjoint rectangles give a default-constructed rectangle instead of one with inverted edges.
    if (!x.IsNormal())
        return DVWRect();
    return x;
}

DVWRect DVWRect::operator|(const DVWRect& r) const
{
    return DVWRect(MinLong(left, r.left), MinLong(top, r.top), MaxLong(right, r.right),
                   MaxLong(bottom, r.bottom));
}

DVWRect& DVWRect::operator|=(const DVWRect& r)
{
    // Unlike operator|, a zero rectangle counts as empty here, so it does not stretch the union
    // out to it.
    if (r.IsZero())
        return *this;
    if (IsZero()) {
        *this = r;
        return *this;
    }
    *this = *this | r;
    return *this;
}

DVWPoint DVWRect::Center() const
{
    // The half sums are kept in single precision, as stored values expect; beyond 2^24 they lose
    // precision.
    float ch = static_cast<float>((static_cast<double>(left) + right) / 2.0);
    float cv = static_cast<float>((static_cast<double>(top) + bottom) / 2.0);
    return DVWPoint(RoundFloat(ch), RoundFloat(cv));
}

int32_t DVWRect::Width() const
{
    // The absolute value gives a positive width even when left > right.
    return Abs32(Sub32(right, left));
}

int32_t DVWRect::Height() const
{
    return Abs32(Sub32(bottom, top));
}

DVWRect& DVWRect::Inset(int32_t dh, int32_t dv)
{
    // Positive amounts shrink each side inward; negative amounts grow it, the same as Outset with
    // the signs reversed.
    top = Add32(top, dv);
    left = Add32(left, dh);
    bottom = Sub32(bottom, dv);
    right = Sub32(right, dh);
    return *this;
}

DVWRect& DVWRect::Outset(int32_t dh, int32_t dv)
{
    top = Sub32(top, dv);
    left = Sub32(left, dh);
    bottom = Add32(bottom, dv);
    right = Add32(right, dh);
    return *this;
}

DVWRect& DVWRect::Enclose(const DVWPoint& p)
{
    top = MinLong(top, p.v);
    left = MinLong(left, p.h);
    bottom = MaxLong(bottom, p.v);
    right = MaxLong(right, p.h);
    return *this;
}

DVWRect& DVWRect::Enclose(const DVWPoint* points, int n)
{
    for (int i = 0; i < n; ++i)
        Enclose(points[i]);
    return *this;
}

DVWRect& DVWRect::Normalize()
{
    if (top > bottom) {
        int32_t t = top;
        top = bottom;
        bottom = t;
    }
    if (left > right) {
        int32_t t = left;
        left = right;
        right = t;
    }
    return *this;
}

bool DVWRect::Contains(const DVWPoint& p) const
{
    // Edges are inclusive, and the test assumes the rectangle is normalized.
    return top <= p.v && p.v <= bottom && left <= p.h && p.h <= right;
}

bool DVWRect::Contains(const DVWRect& r) const
{
    return Contains(r.TopLeft()) && Contains(r.BottomRight());
}

bool DVWRect::Intersects(const DVWRect& r) const
{
    // Rectangles that only share an edge count as intersecting.
    return !(r.right < left || right < r.left || r.bottom < top || bottom < r.top);
}

int DVWRect::OutCode(const DVWPoint& p) const
{
    // The bits are 1 right, 2 left, 4 above and 8 below; a point inside the rectangle or on its
    // edge gives 0, as in Cohen–Sutherland clipping.
    int code = 0;
    if (p.h < left)
        code |= 2;
    else if (p.h > right)
        code |= 1;
    if (p.v < top)
        code |= 4;
    else if (p.v > bottom)
        code |= 8;
    return code;
}

const char* DVWRect::ToString() const
{
    // The static buffer is shared by every call, so the text is valid only until the next call.
    static char buffer[64];
    snprintf(buffer, sizeof buffer, "DVWRect(%ld,%ld,%ld,%ld)", static_cast<long>(left),
             static_cast<long>(top), static_cast<long>(right), static_cast<long>(bottom));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// RCT helpers

const char* RctToString(const RCT& rct)
{
    static char buffer[48];
    snprintf(buffer, sizeof buffer, "RCT(%hd,%hd,%hd,%hd)", rct.left, rct.top, rct.right,
             rct.bottom);
    return buffer;
}

RCT& NormalizeRct(RCT& rct)
{
    if (rct.top > rct.bottom) {
        int16_t t = rct.top;
        rct.top = rct.bottom;
        rct.bottom = t;
    }
    if (rct.left > rct.right) {
        int16_t t = rct.left;
        rct.left = rct.right;
        rct.right = t;
    }
    return rct;
}

RCT& InsetRct(RCT& rct, int16_t dh, int16_t dv)
{
    // The sums are computed as int and cast back to int16_t.
    rct.top = static_cast<int16_t>(rct.top + dv);
    rct.left = static_cast<int16_t>(rct.left + dh);
    rct.bottom = static_cast<int16_t>(rct.bottom - dv);
    rct.right = static_cast<int16_t>(rct.right - dh);
    return rct;
}

int EqualRct(const RCT& a, const RCT& b)
{
    // The comparison is made on the raw bytes of the two records.
    return std::memcmp(&a, &b, sizeof(RCT)) == 0;
}

int32_t RoundFloat(double x)
{
    // Halves round away from zero: 2.5 gives 3, and -2.5 gives -3.
    return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5);
}
