/*
 * Implements a straight line shape from Origin to End with optional adornments at each end: four
 * arrowhead kinds, circles and squares. ComputeDirection stores the unit direction in dirH_ and
 * dirV_; ScaleDirection, and through it the arrow and circle geometry, read those fields, so
 * DrawShape and GetViewBounds call ComputeDirection before using any adornment. The class also
 * serves as a plain segment: DistanceTo and Intersect work on the two end points, and
 * DVFarthestCrossing walks a polygon with two temporary lines to find where a ray from a centre
 * leaves it.
 */
#include "shapes/line.h"

#include <cmath>

#include "foundation/console.h"
#include "framework/window.h"
#include "shapes/shpfltr.h"
#include "shapes/shpfnctr.h"
#include "shapes/shputil.h"

// ---- construction -------------------------------------------------------------------------

DVLineShape::DVLineShape()
{
    ZZconstructed(this);
}

DVLineShape::DVLineShape(const DVWPoint& origin, const DVWPoint& end, const DVLineTool* tool)
    : Origin(origin), End(end)
{
    ZZconstructed(this);
    if (tool != nullptr)
        LnTl = *tool;
}

DVLineShape::DVLineShape(const DVLineTool& tool) : LnTl(tool)
{
    ZZconstructed(this);
}

DVLineShape::DVLineShape(const DVLineShape& other)
    : DVShape(other), LnTl(other.LnTl), AdornOrg(other.AdornOrg), AdornEnd(other.AdornEnd)
{
    ZZconstructed(this);
    auto& o = const_cast<DVLineShape&>(other);
    // The ends are set through SetOrigin and SetEnd in the body instead of being copied in the
    // initializer list.
    SetOrigin(o.GetOrigin());
    SetEnd(o.GetEnd());
}

DVLineShape::~DVLineShape()
{
    ZZdestructed(this);
}

void* DVLineShape::GetZZType(int* out)
{
    *out = kClsLineShape;
    return this;
}

DVShape* DVLineShape::Clone()
{
    return new DVLineShape(*this);
}

int DVLineShape::IsCreateSizeValid(DVWindow*, DVShapeCollection*)
{
    // A line whose ends coincide has no valid size when it is created.
    return Origin != End;
}

// ---- direction and adornment geometry -------------------------------------------------------

void DVLineShape::ComputeDirection()
{
    // Differences are taken in 64 bits so far-apart int32 coordinates do not overflow before
    // conversion.
    float dh = static_cast<float>(static_cast<int64_t>(End.h) - Origin.h);
    float dv = static_cast<float>(static_cast<int64_t>(End.v) - Origin.v);
    float len = std::sqrt(dh * dh + dv * dv);
    // Lengths below 1 are treated as 1, so coincident ends give direction (0, 0) instead of
    // dividing by zero.
    if (len < 1.0f)
        len = 1.0f;
    dirH_ = dh / len;
    dirV_ = dv / len;
}

void DVLineShape::ScaleDirection(DVWPoint& out, int32_t length) const
{
    const float l = static_cast<float>(length);
    // A direction of (0.6, 0.8) scaled to length 10 gives (6, 8).
    out = DVWPoint(RoundHalfAway(l * dirH_), RoundHalfAway(l * dirV_));
}

DVAdornPolygon DVLineShape::ArrowAt(uint8_t kind, bool atOrigin)
{
    const int32_t L = GetArrowLength(), W = GetArrowHalfWidth(), I = GetArrowInset();
    DVWPoint S, toBase, toNotch;
    ScaleDirection(S, W);
    // P is S turned a quarter turn, a perpendicular as long as the half width: S = (6, 8) gives P
    // = (-8, 6).
    const DVWPoint P(-S.v, S.h);
    ScaleDirection(toBase, L);
    ScaleDirection(toNotch, L - I);
    const DVWPoint E = atOrigin ? Origin : End;
    const DVWPoint B = atOrigin ? E + toBase : E - toBase;
    const DVWPoint N = atOrigin ? E + toNotch : E - toNotch;
    DVAdornPolygon a;
    auto put = [&a](const DVWPoint& p) { a.Points[a.Count++] = p; };
    // Each kind starts and ends on the tip E, so the polygon closes; barbed uses both barbs and
    // the notch, triangle the two points beside the notch, and the half kinds only one side.
    switch (kind & kAdornKindMask) {
    case kAdornTriangle:
        put(E), put(N - P), put(N + P), put(E);
        break;
    case kAdornHalfBarbed:
        put(E), put(B - P), put(N), put(E);
        break;
    case kAdornHalfTriangle:
        put(E), put(N - P), put(N), put(E);
        break;
    default:   // barbed, and any value the callers do not ask for
        put(E), put(B - P), put(N), put(B + P), put(E);
        break;
    }
    return a;
}

DVAdornPolygon DVLineShape::GetOriginArrow()
{
    return ArrowAt(AdornOrg, true);
}

DVAdornPolygon DVLineShape::GetEndArrow()
{
    return ArrowAt(AdornEnd, false);
}

// The circle lies on the line and touches the end point.
DVWRect DVLineShape::CircleAt(bool atOrigin)
{
    const int32_t R = GetCircleRadius();
    DVWPoint d;
    ScaleDirection(d, R);
    // With radius 5, direction (1, 0) and origin (0, 0), the centre is (5, 0) and the rectangle
    // (0, -5, 10, 5) touches the origin.
    const DVWPoint M = atOrigin ? Origin + d : End - d;
    return DVWRect(M.h - R, M.v - R, M.h + R, M.v + R);
}

DVWRect DVLineShape::GetOriginCircle()
{
    return CircleAt(true);
}

DVWRect DVLineShape::GetEndCircle()
{
    return CircleAt(false);
}

DVWRect DVLineShape::SquareAt(bool atOrigin)
{
    const DVWPoint size = GetSquareSize();
    DVWRect r(0, 0, size.h, size.v);
    // The square is centred on the end point rather than set back along the line.
    r.CenterAt(atOrigin ? Origin : End);
    return r;
}

DVWRect DVLineShape::GetOriginSquare()
{
    return SquareAt(true);
}

DVWRect DVLineShape::GetEndSquare()
{
    return SquareAt(false);
}

// ---- drawing ------------------------------------------------------------------------------

void DVLineShape::DrawOutline(DVWindow* window, const DVWRect*)
{
    if (window == nullptr)
        return;
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    GetOutlineTools(tools);
    window->SetDrawTools(tools);
    window->DrawLine(Origin, End);
}

void DVLineShape::DrawAdornment(DVWindow* window, uint8_t adorn, bool atOrigin)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.pen.pat = PAT_SOLID;
    tools.pen.style = P_SOLID;
    tools.brush.pat = PAT_SOLID;
    // A filled adornment takes the pen colour as its brush; otherwise it is filled white.
    tools.brush.color = (adorn & kAdornFilled) ? tools.pen.color : kColorWhite;
    window->SetDrawTools(tools);
    switch (adorn & kAdornKindMask) {
    case kAdornBarbed:
    case kAdornTriangle:
    case kAdornHalfBarbed:
    case kAdornHalfTriangle: {
        DVAdornPolygon a = atOrigin ? GetOriginArrow() : GetEndArrow();
        window->DrawPolygon(a.Points, a.Count);
        break;
    }
    case kAdornCircle:
        window->DrawOval(atOrigin ? GetOriginCircle() : GetEndCircle());
        break;
    case kAdornSquare:
        window->DrawRect(atOrigin ? GetOriginSquare() : GetEndSquare());
        break;
    default:
        break;
    }
}

void DVLineShape::DrawShape(DVWindow* window, const DVWRect*)
{
    if (window == nullptr)
        return;
    // Only the kind bits decide here; the filled flag matters only inside DrawAdornment.
    const uint8_t a = AdornOrg & kAdornKindMask, b = AdornEnd & kAdornKindMask;
    if (a == 0 && b == 0) {
        window->DrawLine(Origin, End);
        return;
    }
    ComputeDirection();
    DVWPoint p0 = Origin, p1 = End, d;
    // At a circle end the line stops at the circle's centre; the circle, drawn afterwards with a
    // solid brush, covers that part.
    if (a == kAdornCircle) {
        ScaleDirection(d, GetCircleRadius());
        p0 += d;
    }
    if (b == kAdornCircle) {
        ScaleDirection(d, GetCircleRadius());
        p1 -= d;
    }
    // A dashed pen starts its dashes at the first point: at the plain end when only the origin is
    // adorned.
    if (a != 0 && b == 0)
        window->DrawLine(p1, p0);
    else
        window->DrawLine(p0, p1);
    // Adornments are drawn after the line so they lie over its ends.
    DrawAdornment(window, AdornOrg, true);
    DrawAdornment(window, AdornEnd, false);
}

void DVLineShape::Dump()
{
    DVShape::Dump();
    ConsolePrintf("  DVLineShape: ");
    LnTl.Dump();
}

// ---- bounds -------------------------------------------------------------------------------

// The line keeps its diagonal and direction: Origin goes to the corner of r that corresponds to
// the corner it held in the old bounds.
void DVLineShape::SetBounds(const DVWRect& r)
{
    DVWRect old;
    GetBounds(old);
    if (Origin == old.TopLeft()) {
        SetOrigin(r.TopLeft());
        SetEnd(r.BottomRight());
    } else if (Origin == old.TopRight()) {
        SetOrigin(r.TopRight());
        SetEnd(r.BottomLeft());
    } else if (Origin == old.BottomRight()) {
        SetOrigin(r.BottomRight());
        SetEnd(r.TopLeft());
    } else {
        SetOrigin(r.BottomLeft());
        SetEnd(r.TopRight());
    }
}

void DVLineShape::GetBounds(DVWRect& out)
{
    out = DVWRect(Origin, End);
    // Normalize orders the corners, so the result is the same whichever end is top-left.
    out.Normalize();
}

void DVLineShape::SetBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    SetOrigin(p1);
    SetEnd(p2);
}

void DVLineShape::TransformChildren(const DVWPoint& p1, const DVWPoint& p2, const DVWPoint& p3, const DVWPoint& p4)
{
    DVMatrixTransformFunctor f(p1, p2, p3, p4);
    ApplyChildren(f);
}

void DVLineShape::GetCorners(DVWPoint& out1, DVWPoint& out2)
{
    out1 = Origin;
    out2 = End;
}

void DVLineShape::ConstrainPoint(const DVWPoint& anchor, DVWPoint& point)
{
    point.Constrain45(anchor);
}

void DVLineShape::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // The direction is needed only when an end has an adornment whose geometry reads it.
    if ((AdornOrg & kAdornKindMask) != 0 || (AdornEnd & kAdornKindMask) != 0)
        ComputeDirection();
    DVShape::GetViewBounds(out, window);
    for (int end = 0; end < 2; ++end) {
        const bool atOrigin = end == 0;
        switch ((atOrigin ? AdornOrg : AdornEnd) & kAdornKindMask) {
        case kAdornBarbed:
        case kAdornTriangle:
        case kAdornHalfBarbed:
        case kAdornHalfTriangle: {
            DVAdornPolygon a = atOrigin ? GetOriginArrow() : GetEndArrow();
            // Count - 1 leaves out the closing repeat of the tip, which is already the first
            // point.
            out.Enclose(a.Points, a.Count - 1);
            break;
        }
        case kAdornCircle:
            out |= atOrigin ? GetOriginCircle() : GetEndCircle();
            break;
        case kAdornSquare:
            out |= atOrigin ? GetOriginSquare() : GetEndSquare();
            break;
        default:
            break;
        }
    }
}

void DVLineShape::MoveBy(const DVWPoint& delta)
{
    SetOrigin(Origin + delta);
    SetEnd(End + delta);
}

// ---- handles ------------------------------------------------------------------------------

int DVLineShape::GetHandles(DVWindow*, DVWPoint* out)
{
    if (out == nullptr)
        return 0;
    out[0] = Origin;
    out[1] = End;
    return 2;
}

void DVLineShape::GetAnchor(DVWPoint& out, int handle)
{
    // The anchor is the opposite end: dragging handle 0 (Origin) keeps End fixed, and any other
    // handle keeps Origin fixed.
    out = handle == 0 ? End : Origin;
}

void DVLineShape::ResizeByHandle(DVWindow*, int& handle, const DVWPoint& point)
{
    // Handle numbers other than 0 and 1 change nothing.
    if (handle == 0)
        Origin = point;
    else if (handle == 1)
        End = point;
}

// ---- tools --------------------------------------------------------------------------------

void DVLineShape::GetDrawTools(DVDrawTools& out)
{
    LnTl.GetDrawTools(out);
    // The filter, when present, may adjust the tools after the line tool has filled them.
    if (Filter != nullptr)
        Filter->FilterTools(out);
}

void DVLineShape::SetDrawTools(const DVDrawTools& tools)
{
    LnTl.SetDrawTools(tools);
}

// ---- hit testing and geometry --------------------------------------------------------------

DVShape* DVLineShape::HitTest(DVWindow* window, const DVWPoint& point)
{
    if (DVShape::HitTest(window, point) == nullptr)
        return nullptr;
    // Without a window only points whose distance rounds to 0 hit.
    if (window == nullptr)
        return DistanceTo(point) == 0 ? this : nullptr;
    const DVViewportXform& x = window->GetTransform();
    const int32_t d = x.WorldToDevLenH(DistanceTo(point));
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    GetDrawTools(tools);
    // The tolerance is half the pen width in device units plus kHitTolerancePx: HorzMag 2 with pen
    // width 3 gives 3.
    const auto half = static_cast<int16_t>(static_cast<double>(x.HorzMag) / 2.0 * tools.pen.width);
    return d <= half + kHitTolerancePx ? this : nullptr;
}

int DVLineShape::GetBorderPoint(DVWindow*, const DVWPoint&, DVWPoint& out)
{
    // Midpoint of the two ends, summed in double so large coordinates do not overflow; the toward
    // point is not used.
    out.h = RoundHalfAway(static_cast<float>((static_cast<double>(Origin.h) + End.h) / 2.0));
    out.v = RoundHalfAway(static_cast<float>((static_cast<double>(Origin.v) + End.v) / 2.0));
    return 1;
}

int32_t DVLineShape::DistanceTo(const DVWPoint& point)
{
    const float a = static_cast<float>(static_cast<int64_t>(Origin.v) - End.v);
    const float b = static_cast<float>(static_cast<int64_t>(End.h) - Origin.h);
    float value;
    if (a != 0.0f || b != 0.0f) {
        const float ph = static_cast<float>(point.h), pv = static_cast<float>(point.v);
        const float oh = static_cast<float>(Origin.h), ov = static_cast<float>(Origin.v);
        // (a, b) is the normal of the line, so this is the distance to the infinite line through
        // both ends, not clipped to the segment: for (0,0)-(10,0), a = 0, b = 10, and point (3, 4)
        // gives 40 / 10 = 4.
        value = std::fabs(a * ph + b * pv - (a * oh + b * ov)) / std::sqrt(a * a + b * b);
    } else {
        // Coincident ends fall back to the distance from the point to Origin.
        value = static_cast<float>(point.Distance(Origin));
    }
    // Adding 0.5 before truncating rounds the non-negative distance to the nearest unit.
    return TruncToLong(value + 0.5f);
}

uint8_t DVLineShape::Intersect(DVLineShape* other, DVWPoint* outPoint, float* outT, float* outU)
{
    if (other == nullptr)
        return kCrossNone;
    const DVWPoint o1 = GetOrigin(), e1 = GetEnd(), o2 = other->GetOrigin(), e2 = other->GetEnd();
    // A zero-length segment on either side has no direction and cannot cross.
    if (o1 == e1 || o2 == e2)
        return kCrossNone;
    auto f = [](int32_t a, int32_t b) { return static_cast<float>(static_cast<int64_t>(a) - b); };
    const float d1h = f(e1.h, o1.h), d1v = f(e1.v, o1.v);
    const float d2h = f(e2.h, o2.h), d2v = f(e2.v, o2.v);
    const float eh = f(o1.h, o2.h), ev = f(o1.v, o2.v);
    const float den = d1h * d2v - d2h * d1v;
    const float numT = d2h * ev - d2v * eh;
    const float numU = eh * d1v - ev * d1h;
    uint8_t code = kCrossNone;
    float t = 0.0f, u = 0.0f;
    // A near-zero cross product means parallel lines; they count as collinear only when the offset
    // between them is also near zero, reported with t = u = 0.5 whether or not the segments
    // overlap.
    if (std::fabs(den) < 0.0001f) {
        if (std::fabs(numT) < 0.0001f) {
            code = kCrossCollinear;
            t = u = 0.5f;
        }
    } else {
        code = kCrossOutside;
        // t runs along this line and u along the other: this (0,0)-(10,0) with other (5,-5)-(5,5)
        // gives den 100, numT 50, numU -50, so t = u = 0.5.
        t = numT / den;
        u = numU / -den;
        if (t >= 0.0f && t <= 1.0f) {
            code = kCrossThis;
            if (u >= 0.0f && u <= 1.0f)
                code = kCrossBoth;
        }
    }
    if (code == kCrossNone)
        return code;
    if (outPoint != nullptr)
        *outPoint = DVWPoint(RoundHalfAway(d1h * t) + o1.h, RoundHalfAway(d1v * t) + o1.v);
    if (outT != nullptr)
        *outT = t;
    if (outU != nullptr)
        *outU = u;
    return code;
}

int DVFarthestCrossing(const DVWPoint* points, int n, const DVWPoint& centre, const DVWPoint& toward,
                       DVWPoint& out)
{
    DVLineShape b(centre, toward, nullptr);
    DVLineShape a;
    // best starts far below any value u can take, so the first qualifying crossing is always
    // taken.
    float best = -1.0e10f;
    bool found = false;
    DVWPoint at;
    for (int i = 0; i + 1 < n; ++i) {
        a.SetOrigin(points[i]);
        a.SetEnd(points[i + 1]);
        DVWPoint p;
        float u = 0.0f;
        // The largest u is the crossing farthest along the ray from the centre toward the given
        // point.
        if (a.Intersect(&b, &p, nullptr, &u) >= 3 && u > best) {
            at = p;
            best = u;
            found = true;
        }
    }
    // When nothing qualifies, out keeps its value and the result is 0.
    if (found)
        out = at;
    return found;
}
