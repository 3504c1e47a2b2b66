/*
 * Implements the shapes bounded by a rectangle: plain and square rectangles, ovals and circles,
 * pie sectors, arcs and rounded rectangles. DVAbsRectShape keeps the rectangle in MathRect,
 * normalised by its constructors and SetBounds, and derives bounds, moves, handle resizing,
 * containment and border points from it. DVSldRectShape adds the pen and brush tool SldTl and lets
 * a pending Filter edit the tools whenever they are read. Each concrete class draws by passing
 * MathRect, or points and corner sizes derived from it, to the window. Hit tests first require the
 * base test, then check fill or outline with float geometry turned into device lengths.
 */
#include "shapes/absrect.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "foundation/console.h"
#include "framework/window.h"
#include "shapes/line.h"
#include "shapes/shpfltr.h"
#include "shapes/shputil.h"

namespace {

// NormalizeAngle folds angles with kPi and kTwoPi. ContainsAngle measures sweeps with kFullTurn.
constexpr double kPi = 3.141592654;      // the angle constants as stored drawings know them
constexpr double kTwoPi = 6.283185307;
constexpr double kFullTurn = 6.283185307179586;   // geometry of the window's sweep

// Returns a normalised copy. The constructors and SetBounds pass each rectangle through it before
// storing it.
DVWRect NormalRect(DVWRect r)
{
    r.Normalize();
    return r;
}

// Do the segments a-b and c-d cross (Intersect of the first with the second answers 7)? The
// crossing, computed along a-b, goes to out.
bool Crosses(const DVWPoint& a, const DVWPoint& b, const DVWPoint& c, const DVWPoint& d, DVWPoint& out)
{
    // Both lines are temporaries without a tool; only their geometry is used.
    DVLineShape first(a, b, nullptr);
    DVLineShape second(c, d, nullptr);
    DVWPoint at;
    if (first.Intersect(&second, &at, nullptr, nullptr) != 7)
        return false;
    out = at;
    return true;
}

// A temporary line carrying the pen, laid from a to b: does it take the point?
bool NearSegment(DVWindow* window, const DVPen& pen, const DVWPoint& a, const DVWPoint& b, const DVWPoint& p)
{
    // The line's own HitTest decides, so the tolerance around the side is whatever it grants a
    // line with this pen.
    DVLineShape side(a, b, nullptr);
    side.SetPen(pen);
    return side.HitTest(window, p) != nullptr;
}

int32_t Clamp32(int64_t x)
{
    // Saturates instead of wrapping. For example, 3,000,000,000 becomes INT32_MAX and
    // -3,000,000,000 becomes INT32_MIN.
    if (x > INT32_MAX)
        return INT32_MAX;
    if (x < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

}  // namespace

// ---- DVAbsRectShape -------------------------------------------------------------------------

DVAbsRectShape::DVAbsRectShape()
{
    ZZconstructed(this);
}

DVAbsRectShape::DVAbsRectShape(const DVWRect& r) : MathRect(NormalRect(r))
{
    ZZconstructed(this);
}

DVAbsRectShape::DVAbsRectShape(const DVWPoint& a, const DVWPoint& b) : MathRect(NormalRect(DVWRect(a, b)))
{
    ZZconstructed(this);
}

DVAbsRectShape::DVAbsRectShape(const DVAbsRectShape& other) : DVShape(other), MathRect(other.MathRect) {}

DVAbsRectShape::~DVAbsRectShape()
{
    ZZdestructed(this);
}

void DVAbsRectShape::SetBounds(const DVWRect& r)
{
    MathRect = NormalRect(r);
}

void DVAbsRectShape::GetBounds(DVWRect& out)
{
    out = MathRect;
}

// Handles 0 to 3 are the top-left, top-right, bottom-left and bottom-right corners; any other
// value leaves the rectangle unchanged. Example: on 0,0..10,10, dragging handle 3 to (-5,-5) gives
// left 0, top 0, right -5, bottom -5, which normalises to -5,-5..0,0. p is then the top-left
// corner, so handle becomes 0.
void DVAbsRectShape::ResizeByHandle(DVWindow*, int& handle, const DVWPoint& p)
{
    DVWRect r = MathRect;
    switch (handle) {
    case 0: r.top = p.v; r.left = p.h; break;
    case 1: r.top = p.v; r.right = p.h; break;
    case 2: r.bottom = p.v; r.left = p.h; break;
    case 3: r.bottom = p.v; r.right = p.h; break;
    default: break;
    }
    SetBounds(r);
    // The handle follows the requested rectangle, not what SetBounds made of it: a handle dragged
    // across the opposite edge continues as the handle now under the pointer.
    r.Normalize();
    if (p == r.TopLeft())
        handle = 0;
    else if (p == r.TopRight())
        handle = 1;
    else if (p == r.BottomLeft())
        handle = 2;
    else if (p == r.BottomRight())
        handle = 3;
}

void DVAbsRectShape::MoveBy(const DVWPoint& delta)
{
    MathRect += delta;
}

int DVAbsRectShape::Contains(DVWindow*, const DVWPoint& p)
{
    // Edges count as inside. The test depends on MathRect being normalised, since a rectangle
    // whose top lies below its bottom would contain no point.
    return MathRect.top <= p.v && p.v <= MathRect.bottom && MathRect.left <= p.h && p.h <= MathRect.right;
}

// Returns 1 with the point where the segment from the centre to toward crosses a side. Returns 0
// when that segment crosses no side, as when toward lies inside the rectangle.
int DVAbsRectShape::GetBorderPoint(DVWindow*, const DVWPoint& toward, DVWPoint& out)
{
    const DVWRect& r = MathRect;
    DVWPoint c = r.Center();
    // Top, right, bottom, left; Intersect counts the end points, so a line through a corner meets
    // the first side that has it.
    const DVWPoint sides[4][2] = {
        {r.TopLeft(), r.TopRight()},
        {r.BottomRight(), r.TopRight()},
        {r.BottomRight(), r.BottomLeft()},
        {r.TopLeft(), r.BottomLeft()},
    };
    for (const auto& s : sides)
        if (Crosses(c, toward, s[0], s[1], out))
            return 1;
    return 0;
}

// ---- DVSldRectShape -------------------------------------------------------------------------

DVSldRectShape::DVSldRectShape()
{
    ZZconstructed(this);
}

DVSldRectShape::DVSldRectShape(const DVWRect& r, const DVSolidTool* tool) : DVAbsRectShape(r)
{
    // Without a tool, SldTl keeps its default-constructed value.
    if (tool != nullptr)
        SldTl = *tool;
    ZZconstructed(this);
}

DVSldRectShape::DVSldRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool)
    : DVAbsRectShape(a, b)
{
    if (tool != nullptr)
        SldTl = *tool;
    ZZconstructed(this);
}

DVSldRectShape::DVSldRectShape(const DVSolidTool& tool) : SldTl(tool)
{
    ZZconstructed(this);
}

DVSldRectShape::DVSldRectShape(const DVSldRectShape& other) : DVAbsRectShape(other), SldTl(other.SldTl) {}

DVSldRectShape::~DVSldRectShape()
{
    ZZdestructed(this);
}

void DVSldRectShape::Dump()
{
    DVShape::Dump();
    ConsolePrintf("  DVSldRectShape: ");
    SldTl.Dump();
}

// The setters change SldTl directly; a pending Filter acts only when the tools are read.
void DVSldRectShape::SetPen(const DVPen& pen) { SldTl.SetPen(pen); }
void DVSldRectShape::SetPenWidth(int16_t width) { SldTl.SetPenWidth(width); }
void DVSldRectShape::SetPenPattern(int32_t pattern) { SldTl.SetPenPat(pattern); }
void DVSldRectShape::SetPenStyle(int32_t style) { SldTl.SetPenStyle(style); }
void DVSldRectShape::SetPenColor(COLOR color) { SldTl.SetPenColor(color); }
void DVSldRectShape::SetBrush(const DVBrush& brush) { SldTl.SetBrush(brush); }
void DVSldRectShape::SetBrushPattern(int32_t pattern) { SldTl.SetBrushPat(pattern); }
void DVSldRectShape::SetBrushColor(COLOR color) { SldTl.SetBrushColor(color); }
void DVSldRectShape::SetBackColor(COLOR color) { SldTl.SetBgClr(color); }

void DVSldRectShape::GetDrawTools(DVDrawTools& tools)
{
    // Order matters: the Filter edits the tools after SldTl has filled them. In the other order,
    // SldTl would overwrite the pending change.
    SldTl.GetDrawTools(tools);
    if (Filter != nullptr)
        Filter->FilterTools(tools);
}

void DVSldRectShape::SetDrawTools(const DVDrawTools& tools)
{
    // Sets SldTl only; a pending Filter still applies on the next GetDrawTools.
    SldTl.SetDrawTools(tools);
}

DVDrawTools DVSldRectShape::ShapeTools()
{
    // Starts from the defaults so that fields SldTl leaves alone have defined values. The result
    // includes the Filter, which is why the hit tests read the brush here rather than from SldTl.
    DVDrawTools t;
    InitDefaultDrawTools(t);
    GetDrawTools(t);
    return t;
}

// Example: from 0 to 100 with dash 10 makes 10 parts of 10.0, giving pieces 0-5, 15-25, 35-45,
// 55-65, 75-85 and 95-100, so n is 6. With dash 30, the 3 parts round up to 4 of 25.0, giving
// 0-12, 37-62 and 87-100. Pieces advance from from, so from must not exceed to. Pieces beyond max
// are counted but not written, and the return is capped at max.
int RectDashPieces(int32_t from, int32_t to, int32_t dash, int32_t (*pieces)[2], int max)
{
    // The side is cut into an even number (at least 2) of equal parts; dashes and gaps alternate,
    // starting and ending with half a dash, so every corner shows an unbroken L. Positions are
    // single precision, truncated toward zero.
    int64_t length = static_cast<int64_t>(to) - from;
    if (length < 0)
        length = -length;
    // A dash of zero or less leaves parts at 0, which is then raised to the minimum of 2.
    int64_t parts = dash > 0 ? length / dash : 0;
    if (parts % 2 != 0)
        ++parts;
    if (parts < 2)
        parts = 2;
    float f = static_cast<float>(length) / static_cast<float>(parts);
    int n = 0;
    auto piece = [&](int32_t a, int32_t b) {
        if (n < max) {
            pieces[n][0] = a;
            pieces[n][1] = b;
        }
        ++n;
    };
    piece(from, from + TruncToLong(f / 2.0f));
    float x = static_cast<float>(from) + 1.5f * f;
    for (int64_t k = 2; k < parts; k += 2) {
        int32_t s = TruncToLong(x);
        piece(s, s + TruncToLong(f));
        x += 2.0f * f;
    }
    piece(TruncToLong(x), to);
    return n < max ? n : max;
}

// ---- DVRectShape ----------------------------------------------------------------------------

DVRectShape::DVRectShape(const DVWRect& r, const DVSolidTool* tool) : DVSldRectShape(r, tool) {}

DVRectShape::DVRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool)
    : DVSldRectShape(a, b, tool)
{
}

DVRectShape::DVRectShape(const DVSolidTool& tool) : DVSldRectShape(tool) {}

DVShape* DVRectShape::Clone()
{
    return new DVRectShape(*this);
}

void DVRectShape::DrawShape(DVWindow* window, const DVWRect*)
{
    DVDrawTools t;
    window->GetDrawTools(&t);
    int32_t pattern = t.pen.pat;
    bool dashed = t.pen.style == 2;
    if (dashed) {
        // The window fills without outlining; the dashes are drawn below as solid pieces.
        t.pen.pat = 1;
        window->SetPen(t.pen);
    }
    window->DrawRect(MathRect);
    // Restoring the pattern with style 0 makes the pieces draw as plain lines in the pen's own
    // pattern.
    t.pen.pat = pattern;
    if (!dashed)
        return;
    t.pen.style = 0;
    window->SetPen(t.pen);

    const DVWRect& r = MathRect;
    const DVViewportXform& xf = window->GetTransform();
    int32_t pieces[kMaxDashPieces][2];
    int n = RectDashPieces(r.left, r.right, GetDashLength(), pieces, kMaxDashPieces);
    // The bottom and right runs sit one device pixel's world length inside the edge. Only the
    // first kMaxDashPieces pieces of a side are drawn.
    for (int32_t v : {r.top, r.bottom - xf.DevToWorldLenV(1)})
        for (int i = 0; i < n; ++i)
            window->DrawLine(DVWPoint(pieces[i][0], v), DVWPoint(pieces[i][1], v));
    n = RectDashPieces(r.top, r.bottom, GetDashLength(), pieces, kMaxDashPieces);
    for (int32_t h : {r.left, r.right - xf.DevToWorldLenH(1)})
        for (int i = 0; i < n; ++i)
            window->DrawLine(DVWPoint(h, pieces[i][0]), DVWPoint(h, pieces[i][1]));
}

DVShape* DVRectShape::HitTest(DVWindow* window, const DVWPoint& p)
{
    if (DVShape::HitTest(window, p) == nullptr)
        return nullptr;
    // ShapeTools includes a pending Filter, so a brush change that is under way already decides
    // between the filled test and the outline test.
    if (ShapeTools().brush.pat != 1)
        return this;
    // Hollow: only the outline counts.
    const DVWRect& r = MathRect;
    const DVPen& pen = SldTl.GetPen();
    if (NearSegment(window, pen, r.TopLeft(), r.TopRight(), p) ||
        NearSegment(window, pen, r.TopRight(), r.BottomRight(), p) ||
        NearSegment(window, pen, r.BottomLeft(), r.BottomRight(), p) ||
        NearSegment(window, pen, r.TopLeft(), r.BottomLeft(), p))
        return this;
    return nullptr;
}

// ---- DVSquareShape --------------------------------------------------------------------------

DVSquareShape::DVSquareShape(const DVWRect& r, const DVSolidTool* tool) : DVRectShape(r, tool)
{
    // In this body the object is already a DVSquareShape, so SetBounds resolves to the square's
    // own version and squares the rectangle.
    SetBounds(r);
}

DVSquareShape::DVSquareShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool)
    : DVRectShape(a, b, tool)
{
    // b is constrained toward a square relative to a. MathRect is then set directly rather than
    // through SetBounds.
    DVWPoint c = b;
    c.ConstrainSquareMin(a);
    MathRect = NormalRect(DVWRect(a, c));
}

DVSquareShape::DVSquareShape(const DVSolidTool& tool) : DVRectShape(tool) {}

DVShape* DVSquareShape::Clone()
{
    return new DVSquareShape(*this);
}

void DVSquareShape::SetBounds(const DVWRect& r)
{
    DVWPoint t = r.TopLeft();
    DVWPoint c = r.BottomRight();
    c.ConstrainSquareMax(t);
    MathRect = NormalRect(DVWRect(t, c));
}

// ---- DVOvalShape ----------------------------------------------------------------------------

DVOvalShape::DVOvalShape(const DVWRect& r, const DVSolidTool* tool) : DVSldRectShape(r, tool) {}

DVOvalShape::DVOvalShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool)
    : DVSldRectShape(a, b, tool)
{
}

DVOvalShape::DVOvalShape(const DVSolidTool& tool) : DVSldRectShape(tool) {}

DVShape* DVOvalShape::Clone()
{
    return new DVOvalShape(*this);
}

void DVOvalShape::DrawShape(DVWindow* window, const DVWRect*)
{
    window->DrawOval(MathRect);
}

DVShape* DVOvalShape::HitTest(DVWindow* window, const DVWPoint& p)
{
    if (DVShape::HitTest(window, p) == nullptr)
        return nullptr;
    // The tolerance in device pixels grows with the zoom.
    int16_t tol = static_cast<int16_t>(3.0f * window->GetHorzMag());
    DVWRect r;
    GetBounds(r);
    DVWPoint c;
    GetCenter(c, window);
    DVWPoint q = p - c;
    const DVViewportXform& xf = window->GetTransform();
    // a and b are the half-axes. A point lies on the ellipse when its distances to the two foci
    // sum to the major axis; the difference, in device pixels, is compared with tol. Example: a 5
    // and b 3 give e 0.8, foci at ±4 and a major axis of 10. The point (5,0) from the centre is 9
    // and 1 from the foci, summing to 10, so it lies on the outline.
    float a = static_cast<float>(r.Width()) / 2.0f;
    float b = static_cast<float>(r.Height()) / 2.0f;
    auto dist = [&q](int32_t fh, int32_t fv) {
        float dh = static_cast<float>(q.h) - static_cast<float>(fh);
        float dv = static_cast<float>(q.v) - static_cast<float>(fv);
        return TruncToLong(std::sqrt(dh * dh + dv * dv) + 0.5f);
    };
    if (a == 0.0f && b == 0.0f) {
        // No ellipse to measure against (its foci would come from 0/0): only the centre itself,
        // within the tolerance, is taken.
        return xf.WorldToDevLenH(dist(0, 0)) < tol ? this : nullptr;
    }
    int32_t f, major, d1, d2;
    // The foci lie on the longer axis. If one half-axis is zero, the foci sit at the ends of the
    // other, and the test becomes nearness to that segment.
    if (a >= b) {
        float e = std::sqrt(1.0f - (b * b) / (a * a));
        f = TruncToLong(e * a + 0.5f);
        major = TruncToLong(2.0f * a + 0.5f);
        d1 = dist(-f, 0);
        d2 = dist(f, 0);
    } else {
        float e = std::sqrt(1.0f - (a * a) / (b * b));
        f = TruncToLong(e * b + 0.5f);
        major = TruncToLong(2.0f * b + 0.5f);
        d1 = dist(0, f);
        d2 = dist(0, -f);
    }
    int64_t s = static_cast<int64_t>(d1) + d2;
    if (xf.WorldToDevLenH(Clamp32(major > s ? major - s : s - major)) < tol)
        return this;
    // A sum below the major axis means the point is inside; the interior counts only for a brush
    // other than the hollow pattern 1. The centre in the example sums to 8.
    if (major > s && ShapeTools().brush.pat != 1)
        return this;
    return nullptr;
}

int DVOvalShape::GetBorderPoint(DVWindow*, const DVWPoint& toward, DVWPoint& out)
{
    // Takes the first solution IntersectLine reports. Returns 0 only when there is none, for
    // instance when toward is the centre itself.
    DVLineShape line(MathRect.Center(), toward, nullptr);
    DVWPoint pts[2];
    if (IntersectLine(line, pts) == 0)
        return 0;
    out = pts[0];
    return 1;
}

// Treats the line as unbounded and works relative to the ellipse centre. Returns the count of
// crossing points: 0 for a zero-length line, a vanishing R or a line that misses. out may be null
// to count only; otherwise it needs room for two points.
int DVOvalShape::IntersectLine(DVLineShape& line, DVWPoint* out)
{
    DVWPoint c = MathRect.Center();
    DVWPoint o = line.GetOrigin() - c;
    DVWPoint e = line.GetEnd() - c;
    if (o == e)
        return 0;
    float dh = static_cast<float>(e.h) - static_cast<float>(o.h);
    float dv = static_cast<float>(e.v) - static_cast<float>(o.v);
    float a = static_cast<float>(MathRect.Width()) / 2.0f;
    float b = static_cast<float>(MathRect.Height()) / 2.0f;
    // The ellipse point (a cos t, b sin t) lies on the line where u cos t - w sin t = m.
    float u = a * dv;
    float w = b * dh;
    float m = static_cast<float>(o.h) * dv - static_cast<float>(o.v) * dh;
    float R = std::sqrt(u * u + w * w);
    if (std::fabs(R) < 0.0001f)
        return 0;
    // Since u cos t - w sin t equals R cos(t + phi) with phi = atan2(w, u), the crossings are t =
    // ±acos(m/R) - phi. Example: a circle of radius 10 and the line (-20,0)-(20,0) give u 0, w
    // 400, m 0 and k 0. Then phi is π/2 and t0 is π/2, so the points are (10,0) and (-10,0).
    float k = m / R;
    if (std::fabs(k) > 1.0f)
        return 0;
    // A |k| of 0.9999 or more counts as a tangent and gives a single point.
    int n = std::fabs(k) < 0.9999f ? 2 : 1;
    if (out != nullptr) {
        float phi = std::atan2(w, u);
        float t0 = std::acos(k);
        for (int i = 0; i < n; ++i) {
            float t = (i == 0 ? t0 : -t0) - phi;
            out[i] = DVWPoint(c.h + RoundHalfAway(a * std::cos(t)), c.v + RoundHalfAway(b * std::sin(t)));
        }
    }
    return n;
}

// ---- DVCircleShape --------------------------------------------------------------------------

DVCircleShape::DVCircleShape(const DVWRect& r, const DVSolidTool* tool) : DVOvalShape(r, tool)
{
    // As for the square, this body's SetBounds is the circle's own version, which squares the
    // bounds.
    SetBounds(r);
}

DVCircleShape::DVCircleShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool)
    : DVOvalShape(a, b, tool)
{
    DVWPoint c = b;
    c.ConstrainSquareMin(a);
    MathRect = NormalRect(DVWRect(a, c));
}

DVCircleShape::DVCircleShape(const DVSolidTool& tool) : DVOvalShape(tool) {}

DVShape* DVCircleShape::Clone()
{
    return new DVCircleShape(*this);
}

void DVCircleShape::SetBounds(const DVWRect& r)
{
    DVWPoint t = r.TopLeft();
    DVWPoint c = r.BottomRight();
    c.ConstrainSquareMax(t);
    MathRect = NormalRect(DVWRect(t, c));
}

// ---- DVPieShape -----------------------------------------------------------------------------

DVPieShape::DVPieShape(const DVWPoint& a, const DVWPoint& b, double start, double stop, const DVSolidTool* tool)
    : DVOvalShape(a, b, tool)
{
    // Angles passed in are negated, then folded. SetStartAngle and SetStopAngle do the same, while
    // SetStartPoint and SetStopPoint store their computed angle without negating it.
    StartAngle = NormalizeAngle(-start);
    StopAngle = NormalizeAngle(-stop);
}

DVPieShape::DVPieShape(const DVWRect& r, double start, double stop, const DVSolidTool* tool)
    : DVOvalShape(r, tool)
{
    StartAngle = NormalizeAngle(-start);
    StopAngle = NormalizeAngle(-stop);
}

DVPieShape::DVPieShape(const DVSolidTool& tool) : DVOvalShape(tool) {}

DVShape* DVPieShape::Clone()
{
    return new DVPieShape(*this);
}

// Folds any angle into -π..π using the stored constants. For example, 4.0 becomes about -2.283,
// -4.0 becomes about 2.283, 7.0 becomes about 0.717, and 0 stays 0.
double DVPieShape::NormalizeAngle(double x)
{
    if (x > 0.0) {
        while (x >= kTwoPi)
            x -= kTwoPi;
        if (x > kPi)
            x -= kTwoPi;
    } else if (x < 0.0) {
        while (x <= -kTwoPi)
            x += kTwoPi;
        if (x < -kPi)
            x += kTwoPi;
    }
    return x;
}

void DVPieShape::SetStartAngle(double x)
{
    StartAngle = NormalizeAngle(-x);
}

void DVPieShape::SetStopAngle(double x)
{
    StopAngle = NormalizeAngle(-x);
}

DVWPoint DVPieShape::PointAt(double angle)
{
    // Returns the parametric point (a cos angle, b sin angle) about the centre, rounded half away
    // from zero. Off the axes, it lies on the ray at that angle only when a equals b.
    DVWPoint c = MathRect.Center();
    float a = static_cast<float>(MathRect.Width()) / 2.0f;
    float b = static_cast<float>(MathRect.Height()) / 2.0f;
    return DVWPoint(c.h + RoundHalfAway(static_cast<float>(a * std::cos(angle))),
                    c.v + RoundHalfAway(static_cast<float>(b * std::sin(angle))));
}

void DVPieShape::GetStartPoint(DVWPoint& out)
{
    out = PointAt(StartAngle);
}

void DVPieShape::GetStopPoint(DVWPoint& out)
{
    out = PointAt(StopAngle);
}

// The stored angle whose ellipse point lies in the direction of p from the centre: with
// (a cos t, b sin t) parallel to d, tan t = (d.v a) / (d.h b).
double DVPieShape::AngleToward(const DVWPoint& p, bool& none)
{
    DVWPoint c = MathRect.Center();
    DVWPoint d = p - c;
    none = d.h == 0 && d.v == 0;
    if (none)
        return 0.0;
    // Example: a 10, b 5 and p at (10,5) from the centre give atan2(50, 50) = π/4. PointAt(π/4) is
    // about (7.07, 3.54) before rounding, which points the same way as (10,5). A zero half-axis
    // falls back to the plain direction angle. When p is the centre, none is set and the setters
    // keep their angle.
    double a = MathRect.Width() / 2.0, b = MathRect.Height() / 2.0;
    if (a > 0.0 && b > 0.0)
        return std::atan2(d.v * a, d.h * b);
    return std::atan2(static_cast<double>(d.v), static_cast<double>(d.h));
}

void DVPieShape::SetStartPoint(const DVWPoint& p)
{
    bool none;
    double t = AngleToward(p, none);
    if (!none)
        StartAngle = NormalizeAngle(t);
}

void DVPieShape::SetStopPoint(const DVWPoint& p)
{
    bool none;
    double t = AngleToward(p, none);
    if (!none)
        StopAngle = NormalizeAngle(t);
}

int DVPieShape::ContainsAngle(double x)
{
    // The rays of the drawn sector, counter-clockwise on the screen, taken from the same start
    // and stop points that DrawShape gives the window; a figure too small to place the points
    // apart from the centre falls back to the stored angles.
    DVWPoint c = MathRect.Center();
    DVWPoint s, e;
    GetStartPoint(s);
    GetStopPoint(e);
    auto screenAngle = [&c](const DVWPoint& p, double stored) {
        if (p == c)
            return -stored;
        return -std::atan2(static_cast<double>(p.v - c.v), static_cast<double>(p.h - c.h));
    };
    double from = screenAngle(s, StartAngle);
    double to = screenAngle(e, StopAngle);
    auto turn = [](double y) {
        y = std::fmod(y, kFullTurn);
        return y < 0.0 ? y + kFullTurn : y;
    };
    // turn maps any angle into [0, 2π). Example: from 0 and to π/2 give a sweep of π/2; x = π/4
    // turns to π/4 and is inside, while x = -π/4 turns to 7π/4 and is outside. Equal rays give a
    // sweep of 0, which contains nothing.
    double sweep = turn(to - from);
    if (sweep == 0.0)
        return 0;
    return turn(x - from) <= sweep;
}

void DVPieShape::DrawShape(DVWindow* window, const DVWRect*)
{
    DVWPoint s, e;
    GetStartPoint(s);
    GetStopPoint(e);
    window->DrawPie(MathRect, s.h, s.v, e.h, e.v);
}

DVShape* DVPieShape::HitTest(DVWindow* window, const DVWPoint& p)
{
    // The oval's test runs first, so a hollow pie is hit only near its ellipse and a filled one
    // anywhere inside it. The centre is then always taken. Any other point counts only if its
    // screen angle, negated like ContainsAngle's rays, falls within the sweep.
    if (DVOvalShape::HitTest(window, p) == nullptr)
        return nullptr;
    DVWPoint d = p - MathRect.Center();
    if (d.h == 0 && d.v == 0)
        return this;
    return ContainsAngle(-std::atan2(static_cast<double>(d.v), static_cast<double>(d.h))) ? this : nullptr;
}

int DVPieShape::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    // A border point counts only when the direction of toward from the centre lies within the
    // sector. A toward at the centre gives 0.
    if (!DVOvalShape::GetBorderPoint(window, toward, out))
        return 0;
    DVWPoint d = toward - MathRect.Center();
    if (d.h == 0 && d.v == 0)
        return 0;
    return ContainsAngle(-std::atan2(static_cast<double>(d.v), static_cast<double>(d.h)));
}

// ---- DVArcShape -----------------------------------------------------------------------------

DVArcShape::DVArcShape()
{
    // Brush pattern 1 is what the hit tests treat as hollow, so an arc from this constructor, or
    // from the next two, is hit only near its curve and within its sweep.
    SetBrushPattern(1);
}

DVArcShape::DVArcShape(const DVWPoint& a, const DVWPoint& b, double start, double stop, const DVSolidTool* tool)
    : DVPieShape(a, b, start, stop, tool)
{
    SetBrushPattern(1);
}

DVArcShape::DVArcShape(const DVWRect& r, double start, double stop, const DVSolidTool* tool)
    : DVPieShape(r, start, stop, tool)
{
    SetBrushPattern(1);
}

DVArcShape::DVArcShape(const DVSolidTool& tool) : DVPieShape(tool) {}

DVShape* DVArcShape::Clone()
{
    return new DVArcShape(*this);
}

void DVArcShape::DrawShape(DVWindow* window, const DVWRect*)
{
    DVWPoint s, e;
    GetStartPoint(s);
    GetStopPoint(e);
    // Uses the same start and stop points as the pie, drawn as an open curve.
    window->DrawArc(MathRect, s.h, s.v, e.h, e.v);
}

// ---- DVRoundRectShape -----------------------------------------------------------------------

DVRoundRectShape::DVRoundRectShape(const DVWRect& r, const DVSolidTool* tool, int32_t hPercent, int32_t vPercent)
    : DVSldRectShape(r, tool), OvalHPercent(hPercent), OvalVPercent(vPercent)
{
}

DVRoundRectShape::DVRoundRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool,
                                   int32_t hPercent, int32_t vPercent)
    : DVSldRectShape(a, b, tool), OvalHPercent(hPercent), OvalVPercent(vPercent)
{
}

DVRoundRectShape::DVRoundRectShape(const DVSolidTool& tool) : DVSldRectShape(tool) {}

DVShape* DVRoundRectShape::Clone()
{
    return new DVRoundRectShape(*this);
}

int32_t DVRoundRectShape::CornerSize() const
{
    // In 64 bits: width times a percentage read from a file can pass 2^31.
    int64_t h = static_cast<int64_t>(MathRect.Width()) * OvalHPercent / 100;
    int64_t v = static_cast<int64_t>(MathRect.Height()) * OvalVPercent / 100;
    return Clamp32(h < v ? h : v);
}

int32_t DVRoundRectShape::BandInset() const
{
    // Half of that smaller size, computed in float and rounded half away from zero; 10 in the
    // example above. This inset is about the radius of a corner ellipse, so the two bands and the
    // four corner ovals together cover the shape.
    float h = static_cast<float>(static_cast<int64_t>(MathRect.Width()) * OvalHPercent) / 100.0f;
    float v = static_cast<float>(static_cast<int64_t>(MathRect.Height()) * OvalVPercent) / 100.0f;
    float m = h < v ? h : v;
    return RoundHalfAway(m / 2.0f);
}

void DVRoundRectShape::GetHorzBand(DVWRect& out)
{
    // The horizontal band is the full-height strip between the left and right corner ovals.
    // GetVertBand trims the top and bottom the same way.
    GetBounds(out);
    int32_t k = BandInset();
    out.left += k;
    out.right -= k;
}

void DVRoundRectShape::GetVertBand(DVWRect& out)
{
    GetBounds(out);
    int32_t k = BandInset();
    out.top += k;
    out.bottom -= k;
}

void DVRoundRectShape::GetTopLeftCorner(DVWRect& out)
{
    int32_t c = CornerSize();
    DVWPoint p = MathRect.TopLeft();
    // Each corner box is c by c, reaching inward from the rectangle's corner, and is normalised so
    // it stays a proper rectangle whichever direction it grows.
    out = NormalRect(DVWRect(p, p + DVWPoint(c, c)));
}

void DVRoundRectShape::GetTopRightCorner(DVWRect& out)
{
    int32_t c = CornerSize();
    DVWPoint p = MathRect.TopRight();
    out = NormalRect(DVWRect(p, p + DVWPoint(-c, c)));
}

void DVRoundRectShape::GetBottomLeftCorner(DVWRect& out)
{
    int32_t c = CornerSize();
    DVWPoint p = MathRect.BottomLeft();
    out = NormalRect(DVWRect(p, p + DVWPoint(c, -c)));
}

void DVRoundRectShape::GetBottomRightCorner(DVWRect& out)
{
    int32_t c = CornerSize();
    DVWPoint p = MathRect.BottomRight();
    out = NormalRect(DVWRect(p, p + DVWPoint(-c, -c)));
}

void DVRoundRectShape::DrawShape(DVWindow* window, const DVWRect*)
{
    // The corner ellipse uses CornerSize for both its width and its height.
    int32_t c = CornerSize();
    window->DrawRoundRect(MathRect, c, c);
}

DVShape* DVRoundRectShape::HitTest(DVWindow* window, const DVWPoint& p)
{
    if (DVShape::HitTest(window, p) == nullptr)
        return nullptr;
    DVWRect hb, vb, tl, tr, br, bl;
    GetHorzBand(hb);
    GetVertBand(vb);
    GetTopLeftCorner(tl);
    GetTopRightCorner(tr);
    GetBottomRightCorner(br);
    GetBottomLeftCorner(bl);
    DVRectShape horz(hb, &SldTl), vert(vb, &SldTl);
    DVOvalShape corners[4] = {DVOvalShape(tl, &SldTl), DVOvalShape(tr, &SldTl), DVOvalShape(br, &SldTl),
                              DVOvalShape(bl, &SldTl)};
    if (ShapeTools().brush.pat != 1) {
        if (horz.HitTest(window, p) || vert.HitTest(window, p))
            return this;
        for (auto& corner : corners)
            if (corner.HitTest(window, p))
                return this;
        return nullptr;
    }
    const DVPen& pen = SldTl.GetPen();
    // For a hollow shape, the straight runs of the outline are the long edges of the bands, tested
    // with the shape's pen.
    if (NearSegment(window, pen, hb.TopLeft(), hb.TopRight(), p) ||
        NearSegment(window, pen, hb.BottomLeft(), hb.BottomRight(), p) ||
        NearSegment(window, pen, vb.TopLeft(), vb.BottomLeft(), p) ||
        NearSegment(window, pen, vb.TopRight(), vb.BottomRight(), p))
        return this;
    // The corner whose outer quadrant holds the point decides (strictly outside its centre lines).
    const int sh[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    // sh and sv give each corner's outward direction, in the order of corners: top-left,
    // top-right, bottom-right, bottom-left.
    for (int i = 0; i < 4; ++i) {
        DVWPoint o;
        corners[i].GetCenter(o, window);
        bool inQuadrant = (sh[i] < 0 ? p.h < o.h : p.h > o.h) && (sv[i] < 0 ? p.v < o.v : p.v > o.v);
        if (inQuadrant)
            return corners[i].HitTest(window, p) ? this : nullptr;
    }
    return nullptr;
}

int DVRoundRectShape::GetBorderPoint(DVWindow*, const DVWPoint& toward, DVWPoint& out)
{
    // Chooses the side by where toward lies relative to the centre. It tries that side's edge of
    // the vertical band first, then the top or bottom edge of the horizontal band, and only then
    // the corner ellipse of that quadrant. The band edge is passed to Crosses first, so the point
    // is computed along the edge.
    DVWPoint c = MathRect.Center();
    DVWRect hb, vb, corner;
    GetHorzBand(hb);
    GetVertBand(vb);
    bool right = c.h < toward.h, below = c.v < toward.v;
    DVWPoint at;
    // One straight edge of each band, then the corner ellipse between them.
    bool found = right ? Crosses(vb.TopRight(), vb.BottomRight(), c, toward, at)
                       : Crosses(vb.TopLeft(), vb.BottomLeft(), c, toward, at);
    if (!found)
        found = below ? Crosses(hb.BottomLeft(), hb.BottomRight(), c, toward, at)
                      : Crosses(hb.TopLeft(), hb.TopRight(), c, toward, at);
    if (!found) {
        if (right)
            below ? GetBottomRightCorner(corner) : GetTopRightCorner(corner);
        else
            below ? GetBottomLeftCorner(corner) : GetTopLeftCorner(corner);
        DVOvalShape oval;
        // The qualified call stores the corner box as it is, without going through any override.
        oval.DVAbsRectShape::SetBounds(corner);
        DVLineShape line(c, toward, nullptr);
        DVWPoint pts[2];
        // IntersectLine treats the line as unbounded, and the first of its solutions is taken.
        found = oval.IntersectLine(line, pts) > 0;
        if (found)
            at = pts[0];
    }
    if (found)
        out = at;
    return found;
}

// ---- registration ---------------------------------------------------------------------------

void RegisterRectShapeClasses()
{
    // Registers the nine classes, each base class before the classes derived from it.
    ZZregister<DVAbsRectShape>();
    ZZregister<DVSldRectShape>();
    ZZregister<DVRectShape>();
    ZZregister<DVSquareShape>();
    ZZregister<DVOvalShape>();
    ZZregister<DVCircleShape>();
    ZZregister<DVPieShape>();
    ZZregister<DVArcShape>();
    ZZregister<DVRoundRectShape>();
}
