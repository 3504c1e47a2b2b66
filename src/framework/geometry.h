// World geometry: points and rectangles in world coordinates, and helpers for the toolkit's 16-bit
// rectangles.
//
// World coordinates are signed 32-bit integers in units of 1/10000 inch; v grows downwards.
// Points are stored v first and rectangles top, left, bottom, right, but every constructor and
// setter takes the horizontal coordinate first: DVWPoint(h, v), DVWRect(left, top, right, bottom).
// Rectangles are not normalised unless an operation says so; the zero rectangle (all four
// coordinates 0) stands for "no rectangle" in union and intersection; containment and
// intersection include the border. Arithmetic wraps in 32 bits (16 bits in the RCT helpers).
#pragma once

#include <cstdint>
#include <cstdio>

#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "platform/toolkit/toolkit.h"

class DVStream;

// Points and rectangles are persistent classes without pointers. They are value types used in
// every conversion, so their destructors are trivial: the runtime's release check has nothing to
// check for a class without pointer members.

class DVWPoint {
public:
    ZZ_PERSISTENT(DVWPoint, 28)
    ZZ_STATIC_TYPE(DVWPoint)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVWPoint*) {}
    static void ZZfields(ZZfieldVisitor& vis, DVWPoint& o)
    {
        ZZfieldOf(vis, "v", 0, ZZfmt::LD, o.v);
        ZZfieldOf(vis, "h", 4, ZZfmt::LD, o.h);
    }
    explicit DVWPoint(ZZregTag) { ZZrecordLayout(this); }

    int32_t v;
    int32_t h;

    // construction
    DVWPoint() : v(0), h(0) { ZZconstructed(this); }
    DVWPoint(int32_t hh, int32_t vv) : v(vv), h(hh) { ZZconstructed(this); }
    DVWPoint(const DVWPoint& p) : v(p.v), h(p.h) { ZZconstructed(this); }
    DVWPoint& operator=(const DVWPoint&) = default;
    DVWPoint& Set(int32_t hh, int32_t vv)
    {
        h = hh;
        v = vv;
        return *this;
    }

    // arithmetic (component-wise, wrapping)
    DVWPoint operator+(const DVWPoint& p) const;
    DVWPoint operator-(const DVWPoint& p) const;
    DVWPoint operator-() const;
    DVWPoint& operator+=(const DVWPoint& p);
    DVWPoint& operator-=(const DVWPoint& p);
    bool operator==(const DVWPoint& p) const { return v == p.v && h == p.h; }
    bool operator!=(const DVWPoint& p) const { return !(*this == p); }
    // 1 when neither coordinate is smaller than p's.
    int operator>=(const DVWPoint& p) const { return v >= p.v && h >= p.h; }

    double Distance(const DVWPoint& p) const;
    DVWPoint& Transpose();
    // Constrain the point relative to an anchor (squares, circles, 45-degree lines).
    DVWPoint& ConstrainSquareMax(const DVWPoint& anchor);
    DVWPoint& ConstrainSquareMin(const DVWPoint& anchor);
    DVWPoint& Constrain45(const DVWPoint& anchor);
};

class DVWRect {
public:
    ZZ_PERSISTENT(DVWRect, 27)
    ZZ_STATIC_TYPE(DVWRect)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVWRect*) {}
    static void ZZfields(ZZfieldVisitor& vis, DVWRect& o)
    {
        ZZfieldOf(vis, "top", 0, ZZfmt::LD, o.top);
        ZZfieldOf(vis, "left", 4, ZZfmt::LD, o.left);
        ZZfieldOf(vis, "bottom", 8, ZZfmt::LD, o.bottom);
        ZZfieldOf(vis, "right", 12, ZZfmt::LD, o.right);
    }
    explicit DVWRect(ZZregTag) { ZZrecordLayout(this); }

    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;

    // construction
    DVWRect() : top(0), left(0), bottom(0), right(0) { ZZconstructed(this); }
    DVWRect(int32_t l, int32_t t, int32_t r, int32_t b) : top(t), left(l), bottom(b), right(r)
    {
        ZZconstructed(this);
    }
    DVWRect(const DVWPoint& topLeft, const DVWPoint& bottomRight)
        : top(topLeft.v), left(topLeft.h), bottom(bottomRight.v), right(bottomRight.h)
    {
        ZZconstructed(this);
    }
    DVWRect(const DVWRect& r) : top(r.top), left(r.left), bottom(r.bottom), right(r.right)
    {
        ZZconstructed(this);
    }
    DVWRect& operator=(const DVWRect&) = default;
    DVWRect& Set(int32_t l, int32_t t, int32_t r, int32_t b);
    DVWRect& Set(const DVWPoint& topLeft, const DVWPoint& bottomRight);

    // moving
    DVWRect operator+(const DVWPoint& d) const;
    DVWRect& operator+=(const DVWPoint& d);
    DVWRect& operator-=(const DVWPoint& d);
    DVWRect& MoveTo(const DVWPoint& topLeft);
    DVWRect& CenterAt(const DVWPoint& p);

    // comparison and set operations
    bool operator==(const DVWRect& r) const
    {
        return top == r.top && left == r.left && bottom == r.bottom && right == r.right;
    }
    bool operator!=(const DVWRect& r) const { return !(*this == r); }
    DVWRect operator&(const DVWRect& r) const;
    DVWRect operator|(const DVWRect& r) const;
    DVWRect& operator|=(const DVWRect& r);
    bool IsZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }

    // corners and size
    DVWPoint TopLeft() const { return DVWPoint(left, top); }
    DVWPoint TopRight() const { return DVWPoint(right, top); }
    DVWPoint BottomLeft() const { return DVWPoint(left, bottom); }
    DVWPoint BottomRight() const { return DVWPoint(right, bottom); }
    DVWPoint Center() const;
    int32_t Width() const;
    int32_t Height() const;
    DVWPoint Size() const { return DVWPoint(Width(), Height()); }

    // growing and shrinking
    DVWRect& Inset(int32_t dh, int32_t dv);
    DVWRect& Inset(const DVWPoint& d) { return Inset(d.h, d.v); }
    DVWRect& Outset(int32_t dh, int32_t dv);
    DVWRect& Outset(const DVWPoint& d) { return Outset(d.h, d.v); }
    DVWRect& Enclose(const DVWPoint& p);
    DVWRect& Enclose(const DVWPoint* points, int n);
    bool IsNormal() const { return left <= right && top <= bottom; }
    DVWRect& Normalize();

    // tests
    bool Contains(const DVWPoint& p) const;
    bool Contains(const DVWRect& r) const;
    bool Intersects(const DVWRect& r) const;
    int OutCode(const DVWPoint& p) const;

    // "DVWRect(%ld,%ld,%ld,%ld)" with left, top, right, bottom, in one static buffer shared by all
    // calls: valid until the next call.
    const char* ToString() const;
};

// Helpers for the toolkit's 16-bit rectangle.
const char* RctToString(const RCT& rct);   // static buffer, as DVWRect::ToString
RCT& NormalizeRct(RCT& rct);
RCT& InsetRct(RCT& rct, int16_t dh, int16_t dv);
int EqualRct(const RCT& a, const RCT& b);
inline int32_t MaxLong(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t MinLong(int32_t a, int32_t b) { return a < b ? a : b; }
// Halves go away from zero: the integer part of x + 0.5 (x >= 0) or of x - 0.5.
int32_t RoundFloat(double x);
