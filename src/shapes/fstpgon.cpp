/*
 * Holds one polygon outline per shape class and stretches it into each shape's rectangle for
 * drawing, hit-testing, aspect keeping and border points. DVFstPgonOutline owns two arrays: raw
 * points that a subclass fills in GeneratePoints, and built points that Build derives from them.
 * GetPoints runs both steps the first time it finds no built points, and the first GetBounds then
 * shifts the built points to start at (0, 0) and caches their extent. DVFstPgonShape gets that
 * outline from GetOutline and scales it into MathRect through GetScaledOutline; drawing,
 * hit-testing and border lookup all work on that new[] copy and delete it when done.
 */
#include "shapes/fstpgon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "framework/window.h"
#include "shapes/line.h"
#include "shapes/shputil.h"

// ---- DVFstPgonOutline -----------------------------------------------------------------------

DVFstPgonOutline::~DVFstPgonOutline()
{
    delete[] raw_;
    delete[] built_;
}

void DVFstPgonOutline::SetRawPoints(const DVWPoint* points, int count)
{
    // The old array is released and the count zeroed before the input is checked, so a null, empty
    // or unallocatable input leaves no raw points rather than stale ones.
    delete[] raw_;
    raw_ = nullptr;
    rawCount_ = 0;
    if (points == nullptr || count <= 0)
        return;
    raw_ = new (std::nothrow) DVWPoint[count];
    if (raw_ == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        raw_[i] = points[i];
    rawCount_ = count;
}

void DVFstPgonOutline::SetBuiltPoints(const DVWPoint* points, int count)
{
    // Any failure below leaves no built points, and GetPoints then generates and builds again on
    // its next call.
    delete[] built_;
    built_ = nullptr;
    builtCount_ = 0;
    if (points == nullptr || count <= 0)
        return;
    built_ = new (std::nothrow) DVWPoint[count];
    if (built_ == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        built_[i] = points[i];
    builtCount_ = count;
}

void DVFstPgonOutline::Build()
{
    // A segment needs two raw points; with fewer, the built points are left as they are.
    if (raw_ == nullptr || rawCount_ < 2)
        return;
    int* counts = new (std::nothrow) int[rawCount_];
    if (counts == nullptr)
        return;
    int64_t capacity = 0;
    for (int i = 0; i + 1 < rawCount_; ++i) {
        float dh = static_cast<float>(raw_[i + 1].h) - static_cast<float>(raw_[i].h);
        float dv = static_cast<float>(raw_[i + 1].v) - static_cast<float>(raw_[i].v);
        // Samples per segment are the segment length divided by 5000, plus 2; a segment from (0,0)
        // to (30000,40000) is 50000 long and gets 12.
        counts[i] = TruncToLong(std::sqrt(dh * dh + dv * dv)) / 5000 + 2;
        // Each segment reserves its sample count plus 2 in the output, and the allocation adds 8
        // more on top of the sum.
        capacity += counts[i] + 2;
    }
    // A failed allocation leaves no built points: the next GetPoints tries again.
    DVWPoint* out = capacity < (1 << 26) ? new (std::nothrow) DVWPoint[capacity + 8] : nullptr;
    // A capacity of 1<<26 points or more is never allocated; then, as when allocation fails, the
    // previous built array stays in place.
    if (out != nullptr) {
        delete[] built_;
        built_ = out;
        // The built count is whatever FitCurve returns, not the capacity that was reserved.
        builtCount_ = FitCurve(rawCount_, raw_, counts, out, 1);
    }
    // The per-segment counts are only needed during the fit and are freed on every path that
    // allocated them.
    delete[] counts;
}

const DVWPoint* DVFstPgonOutline::GetPoints(int& count)
{
    // A subclass Build may store a straight outline through SetBuiltPoints instead of the base
    // curve fit.
    if (built_ == nullptr) {
        GeneratePoints();
        Build();
    }
    count = builtCount_;
    return built_;
}

const DVWRect* DVFstPgonOutline::GetBounds()
{
    // Once computed, the cached rectangle is returned without scanning the points again.
    if (haveBounds_)
        return &bounds_;
    int n = 0;
    GetPoints(n);
    if (built_ == nullptr || n <= 0)
        return nullptr;
    int32_t minH = built_[0].h, maxH = minH, minV = built_[0].v, maxV = minV;
    for (int i = 1; i < n; ++i) {
        minH = std::min(minH, built_[i].h);
        maxH = std::max(maxH, built_[i].h);
        minV = std::min(minV, built_[i].v);
        maxV = std::max(maxV, built_[i].v);
    }
    // The rectangle is relative to the minimum corner: points spanning h 100..300 and v 50..150
    // give (0, 0, 200, 100).
    bounds_ = DVWRect(0, 0, maxH - minH, maxV - minV);
    haveBounds_ = true;
    // Shifting every point by the minimum makes the points match that rectangle; the shift happens
    // only once because haveBounds_ is already set.
    for (int i = 0; i < n; ++i) {
        built_[i].h -= minH;
        built_[i].v -= minV;
    }
    return &bounds_;
}

// ---- DVFstPgonShape -------------------------------------------------------------------------

DVFstPgonShape::DVFstPgonShape(const DVSolidTool* tool)
{
    // Without a tool, SldTl keeps its default value.
    if (tool != nullptr)
        SldTl = *tool;
}

DVShape* DVFstPgonShape::Clone()
{
    return new DVFstPgonShape(*this);
}

DVWPoint* DVFstPgonShape::GetScaledOutline(int& count)
{
    count = 0;
    DVFstPgonOutline* outline = GetOutline();
    if (outline == nullptr)
        return nullptr;
    int n = 0;
    const DVWPoint* points = outline->GetPoints(n);
    const DVWRect* b = outline->GetBounds();
    // A zero-width or zero-height outline would divide by zero in the scale factors below, so it
    // yields no scaled points.
    if (points == nullptr || n <= 0 || b == nullptr || b->right == b->left || b->bottom == b->top)
        return nullptr;
    DVWPoint* out = new (std::nothrow) DVWPoint[n];
    if (out == nullptr)
        return nullptr;
    const DVWRect& r = MathRect;
    // The factors map outline units onto MathRect: an outline 200 wide in a rectangle 400 wide
    // gives sx = 2, so outline h 50 lands at r.left + 100.
    float sx = static_cast<float>(r.right - r.left) / static_cast<float>(b->right - b->left);
    float sy = static_cast<float>(r.bottom - r.top) / static_cast<float>(b->bottom - b->top);
    for (int i = 0; i < n; ++i)
        out[i] = DVWPoint(RoundHalfAway(sx * static_cast<float>(points[i].h)) + r.left,
                          RoundHalfAway(sy * static_cast<float>(points[i].v)) + r.top);
    count = n;
    return out;
}

PNT* DVFstPgonShape::GetDeviceOutline(DVWindow* window, int& count)
{
    int n = 0;
    DVWPoint* world = GetScaledOutline(n);
    count = 0;
    if (world == nullptr)
        return nullptr;
    // The world array is deleted whether or not this allocation succeeds; on failure the result is
    // null with count 0.
    PNT* out = new (std::nothrow) PNT[n];
    if (out != nullptr) {
        const DVViewportXform& xf = window->GetTransform();
        for (int i = 0; i < n; ++i)
            out[i] = PNT{xf.WorldToDevV(world[i].v), xf.WorldToDevH(world[i].h)};
        count = n;
    }
    delete[] world;
    return out;
}

void DVFstPgonShape::DrawShape(DVWindow* window, const DVWRect*)
{
    int n = 0;
    // The unique_ptr frees the scaled array; with no usable outline, DrawDashablePolygon receives
    // null and a count of 0.
    std::unique_ptr<DVWPoint[]> points(GetScaledOutline(n));
    DrawDashablePolygon(window, points.get(), n);
}

void DVFstPgonShape::DrawOutlinePolygon(DVWindow* window)
{
    DVDrawTools t;
    window->GetDrawTools(&t);
    // The window's current tools are read first and only then passed through GetOutlineTools.
    GetOutlineTools(t);
    window->SetDrawTools(t);
    int n = 0;
    PNT* points = GetDeviceOutline(window, n);
    if (points == nullptr)
        return;
    xvt_dwin_draw_polygon(window->GetWindow(), points, n);
    delete[] points;
}

void DVFstPgonShape::ConstrainPoint(const DVWPoint& anchor, DVWPoint& point)
{
    DVFstPgonOutline* outline = GetOutline();
    const DVWRect* b = outline != nullptr ? outline->GetBounds() : nullptr;
    if (b == nullptr || b->right == b->left)
        return;
    // r is the outline's height over width: bounds 200 wide and 100 high give r = 0.5, so a point
    // 80 to the side of the anchor moves 40 above or below it, staying on the side it was on.
    float r = static_cast<float>(b->bottom - b->top) / static_cast<float>(b->right - b->left);
    int32_t d = RoundHalfAway(std::fabs(static_cast<float>(point.h) - static_cast<float>(anchor.h)) * r);
    point.v = point.v < anchor.v ? anchor.v - d : anchor.v + d;
}

DVShape* DVFstPgonShape::HitTest(DVWindow* window, const DVWPoint& point)
{
    // Only points that pass the base shape's test are checked against the outline.
    if (DVShape::HitTest(window, point) == nullptr)
        return nullptr;
    int n = 0;
    DVWPoint* points = GetScaledOutline(n);
    if (points == nullptr)
        return nullptr;
    DVDrawTools t;
    InitDefaultDrawTools(t);
    // The brush pattern is preset to 1; the inside test below runs only when GetDrawTools changes
    // it to something else.
    t.brush.pat = 1;
    GetDrawTools(t);
    DVLineShape a;
    a.SetPen(t.pen);
    bool hit = false;
    if (t.brush.pat != 1) {
        // Inside: an odd number of crossings on the way to a point outside the bounds.
        DVLineShape b(point, MathRect.TopLeft() - DVWPoint(1, 1), nullptr);
        int crossings = 0;
        for (int i = 0; i + 1 < n; ++i) {
            a.SetOrigin(points[i]);
            a.SetEnd(points[i + 1]);
            if (a.Intersect(&b, nullptr, nullptr, nullptr) == 7)
                ++crossings;
        }
        hit = crossings % 2 == 1;
    }
    // Whether or not the inside test ran, the point also hits when DVLineShape::HitTest, using the
    // shape's pen width, finds it near any outline segment.
    for (int i = 0; i + 1 < n && !hit; ++i) {
        a.SetOrigin(points[i]);
        a.SetEnd(points[i + 1]);
        hit = a.HitTest(window, point) != nullptr;
    }
    delete[] points;
    return hit ? this : nullptr;
}

int DVFstPgonShape::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    int n = 0;
    DVWPoint* points = GetScaledOutline(n);
    if (points == nullptr)
        return 0;
    DVWPoint c;
    GetCenter(c, window);
    // The crossing chosen is the one farthest along the line from the shape's centre toward the
    // given point; 0 means no segment was crossed and out is unchanged.
    int found = DVFarthestCrossing(points, n, c, toward, out);
    delete[] points;
    return found;
}

void RegisterFstPgonShapeClasses()
{
    ZZregister<DVFstPgonShape>();
}
