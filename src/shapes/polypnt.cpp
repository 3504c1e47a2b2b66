/*
 * Implements the point-list shapes. The vertices hang on a circular list reached through its last
 * node, and every walk starts at last->next (the first vertex) and stops after visiting last.
 * Drawing, hit testing, bounds and border points all go through GetDrawnPoints. It copies the
 * vertices, closes them for a closed shape and, when smoothing or dashing, cuts each segment into
 * pieces of about an eighth of an inch before fitting or subdividing. Each operation here that
 * changes the vertices, the smoothness or the filter clears DrawRect, so that GetViewBounds
 * computes it again.
 */
#include "shapes/polypnt.h"

#include <cmath>
#include <memory>
#include <new>

#include "foundation/console.h"
#include "framework/window.h"
#include "shapes/line.h"
#include "shapes/shpfltr.h"
#include "shapes/shputil.h"

namespace {

// The length of the segment a-b as a float, truncated toward zero.
int32_t SegmentLength(const DVWPoint& a, const DVWPoint& b)
{
    // The differences are taken in float so that they cannot overflow 32 bits; a = (0, 0) and b =
    // (3, 4) give 5.
    float dh = static_cast<float>(b.h) - static_cast<float>(a.h);
    float dv = static_cast<float>(b.v) - static_cast<float>(a.v);
    return TruncToLong(std::sqrt(dh * dh + dv * dv));
}

}  // namespace

// ---- DVPolyPntShape -------------------------------------------------------------------------

DVPolyPntShape::DVPolyPntShape()
{
    ZZconstructed(this);
}

DVPolyPntShape::DVPolyPntShape(const DVPolyPntShape& other)
    : DVShape(), bIsSmooth(other.bIsSmooth), bInEdit(other.bInEdit), DrawRect(other.DrawRect)
{
    ZZconstructed(this);
    // The walk starts at the other's first vertex and appends new copies, so the order is kept and
    // no node is shared.
    DVWPointOnList* last = other.aZZcDVPolyPntList;
    if (last == nullptr)
        return;
    for (DVWPointOnList* n = last->aZZsDVPolyPntList;; n = n->aZZsDVPolyPntList) {
        AddPoint(*n);
        if (n == last)
            break;
    }
}

DVPolyPntShape::~DVPolyPntShape()
{
    RemoveAllPoints();
    ZZdestructed(this);
}

DVShape* DVPolyPntShape::Clone()
{
    return new DVPolyPntShape(*this);
}

void DVPolyPntShape::RemoveAllPoints()
{
    // First vertex first: its predecessor is the head, so each unlink is one step.
    while (DVWPointOnList* last = aZZcDVPolyPntList) {
        DVWPointOnList* first = last->aZZsDVPolyPntList;
        DVPolyPntList.Delete(this, first);
        if (first == nullptr || first->aZZsDVPolyPntList != nullptr)
            break;   // a broken list (reported by the organisation): leave it rather than loop
        delete first;
    }
    DrawRect = DVWRect();
}

DVWPointOnList* DVPolyPntShape::AddPoint(const DVWPoint& point)
{
    DVWPointOnList* node = new DVWPointOnList(point);
    if (node == nullptr)
        return nullptr;
    return AppendPointNode(node);
}

DVWPointOnList* DVPolyPntShape::AppendPointNode(DVWPointOnList* node)
{
    if (node == nullptr)
        return nullptr;
    // Only a node whose next pointer is null counts as free; SetLast makes it the new head, that
    // is the last vertex, so later appends go after it.
    bool free = node->aZZsDVPolyPntList == nullptr;
    DVPolyPntList.Add(this, node);   // a linked node is refused (and reported) here
    if (free)
        DVPolyPntList.SetLast(this, node);
    DrawRect = DVWRect();
    return node;
}

DVWPointOnList* DVPolyPntShape::RemovePointNode(DVWPointOnList* node)
{
    DVPolyPntList.Delete(this, node);
    DrawRect = DVWRect();
    // The node is no longer owned by the shape; the caller deletes or re-appends it.
    return node;
}

int DVPolyPntShape::GetPointCount()
{
    DVWPointOnList* last = aZZcDVPolyPntList;
    if (last == nullptr)
        return 0;
    int n = 0;
    for (DVWPointOnList* p = last->aZZsDVPolyPntList;; p = p->aZZsDVPolyPntList) {
        ++n;
        if (p == last)
            break;
    }
    return n;
}

int DVPolyPntShape::GetPoints(DVWindow*, DVWPoint* out)
{
    DVWPointOnList* last = aZZcDVPolyPntList;
    if (out == nullptr || last == nullptr)
        return 0;
    int n = 0;
    for (DVWPointOnList* p = last->aZZsDVPolyPntList;; p = p->aZZsDVPolyPntList) {
        // out must hold GetPointCount() entries; the window is not used.
        out[n++] = *p;
        if (p == last)
            break;
    }
    return n;
}

int DVPolyPntShape::SetPoints(int count, const DVWPoint* points)
{
    if (points == nullptr)
        return 0;
    // The old vertices go even for a count of zero or less, which leaves the shape empty; the
    // answer is the count asked for.
    RemoveAllPoints();
    for (int i = 0; i < count; ++i)
        AddPoint(points[i]);
    return count;
}

void DVPolyPntShape::SetSmoothness(int flag)
{
    bIsSmooth = flag ? 1 : 0;
    DrawRect = DVWRect();
}

int DVPolyPntShape::IsSmooth()
{
    // An attached filter has the last word on smoothness without changing the stored flag.
    if (Filter != nullptr)
        return Filter->FilterSmoothness(bIsSmooth);
    return bIsSmooth;
}

void DVPolyPntShape::SetFilter(DVShapeAttribute* filter)
{
    Filter = filter;
    DrawRect = DVWRect();
}

DVDrawTools DVPolyPntShape::ShapeTools()
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    // A hollow brush (pattern 1) is set before the shape's own tools are read, so it stays unless
    // those tools bring a brush of their own.
    t.brush.pat = 1;
    GetDrawTools(t);
    return t;
}

int DVPolyPntShape::IsDashed()
{
    // Style 2 is the pen style that the DrawShape methods here treat as dashed.
    return ShapeTools().pen.style == 2;
}

void DVPolyPntShape::MoveBy(const DVWPoint& delta)
{
    DVWPointOnList* last = aZZcDVPolyPntList;
    if (last != nullptr)
        for (DVWPointOnList* p = last->aZZsDVPolyPntList;; p = p->aZZsDVPolyPntList) {
            *static_cast<DVWPoint*>(p) += delta;
            if (p == last)
                break;
        }
    DrawRect = DVWRect();
}

void DVPolyPntShape::GetCenter(DVWPoint& out, DVWindow*)
{
    DVWPointOnList* last = aZZcDVPolyPntList;
    out = DVWPoint();
    if (last == nullptr)
        return;
    float sh = 0.0f, sv = 0.0f;
    int n = 0;
    for (DVWPointOnList* p = last->aZZsDVPolyPntList;; p = p->aZZsDVPolyPntList) {
        sh += static_cast<float>(p->h);
        sv += static_cast<float>(p->v);
        ++n;
        if (p == last)
            break;
    }
    // Example: vertices (0, 0), (10, 0) and (5, 9) give (15 / 3, 9 / 3) = (5, 3).
    out = DVWPoint(TruncToLong(sh / static_cast<float>(n)), TruncToLong(sv / static_cast<float>(n)));
}

DVWPoint* DVPolyPntShape::GetDrawnPoints(DVWindow* window, int& count, int subdivide)
{
    count = 0;
    int n = GetPointCount();
    if (n < 1)
        return nullptr;
    // Smoothing needs more than two vertices and a window; without a window the vertices are used
    // as they are.
    bool smooth = n > 2 && IsSmooth() && window != nullptr;
    bool closed = IsClosed() && n > 2;
    // One eighth of an inch (1250 world units at the usual resolution).
    int32_t unit = window != nullptr ? window->WorldPerInchH() / 8 : 1250;
    if (unit <= 0)
        unit = 1;
    bool cut = smooth || subdivide;
    int* counts = nullptr;
    if (cut) {
        counts = new (std::nothrow) int[n];
        if (counts == nullptr)
            return nullptr;
    }
    // The extra slot takes the copy of the first vertex that closes the outline.
    DVWPoint* points = new (std::nothrow) DVWPoint[n + 1];
    if (points == nullptr) {
        delete[] counts;
        return nullptr;
    }
    GetPoints(window, points);
    if (closed)
        points[n++] = points[0];
    if (!cut) {
        count = n;
        return points;
    }
    int64_t capacity = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // Each segment gets its length in units plus 2 pieces: a length of 3000 with a unit of
        // 1250 gives 2 + 2 = 4 pieces. The capacity adds 2 more per segment.
        counts[i] = SegmentLength(points[i], points[i + 1]) / unit + 2;
        capacity += counts[i] + 2;
    }
    // Totals of 2^26 points or more are refused; out is then null, count stays 0 and the caller
    // gets null.
    DVWPoint* out = capacity < (1 << 26) ? new (std::nothrow) DVWPoint[capacity + 8] : nullptr;
    if (out != nullptr)
        count = smooth ? FitCurve(n, points, counts, out, closed ? 1 : 0) : SubdividePoints(n, points, counts, out);
    delete[] points;
    delete[] counts;
    return out;
}

int DVPolyPntShape::SubdividePoints(int n, const DVWPoint* points, const int* counts, DVWPoint* out)
{
    int k = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const DVWPoint& p = points[i];
        float dh = static_cast<float>(points[i + 1].h) - static_cast<float>(p.h);
        float dv = static_cast<float>(points[i + 1].v) - static_cast<float>(p.v);
        // Each segment emits its start but not its end, which is the next segment's start. Counts
        // of 4 on (0, 0)-(100, 0) give h = 0, 25, 50 and 75.
        for (int j = 0; j < counts[i]; ++j) {
            float t = static_cast<float>(j) / static_cast<float>(counts[i]);
            out[k++] = DVWPoint(TruncToLong(static_cast<float>(p.h) + dh * t),
                                TruncToLong(static_cast<float>(p.v) + dv * t));
        }
    }
    // The final vertex is added once, after the last segment.
    out[k++] = points[n - 1];
    return k;
}

DVWRect DVPolyPntShape::ComputeBounds(DVWindow* window)
{
    int n = 0;
    // GetBounds passes no window, so its bounds are never smoothed, while GetViewBounds passes
    // one; for a smooth shape the two can differ.
    DVWPoint* points = GetDrawnPoints(window, n, 0);
    DVWRect r;
    if (points != nullptr && n > 0) {
        r = DVWRect(points[0], points[0]);
        r.Enclose(points, n);
        r.Normalize();
    }
    delete[] points;
    return r;
}

void DVPolyPntShape::GetBounds(DVWRect& out)
{
    out = ComputeBounds(nullptr);
}

void DVPolyPntShape::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // The zero rectangle means "not computed", so a shape whose bounds really are zero computes
    // them again on every call.
    if (DrawRect.IsZero())
        DrawRect = ComputeBounds(window);
    out = DrawRect;
}

void DVPolyPntShape::SetBounds(const DVWRect& r)
{
    DVWRect old;
    GetBounds(old);
    Rescale(old, r);
}

void DVPolyPntShape::SetViewBounds(DVWindow* window, const DVWRect& r)
{
    DVWRect old;
    GetViewBounds(old, window);
    Rescale(old, r);
}

void DVPolyPntShape::Rescale(const DVWRect& oldRect, const DVWRect& newRect)
{
    if (oldRect.IsZero() || newRect.IsZero())
        return;
    float ow = static_cast<float>(oldRect.Width()), oh = static_cast<float>(oldRect.Height());
    float nw = static_cast<float>(newRect.Width()), nh = static_cast<float>(newRect.Height());
    if (std::fabs(ow) < 0.0001f || std::fabs(oh) < 0.0001f)
        return;
    float sx = nw / ow, sy = nh / oh;
    // The vertices are first moved so that the old top-left lands on the new one, then scaled
    // about the new top-left. Example: old (0, 0)-(100, 50) and new (10, 10)-(210, 110) give sx =
    // sy = 2, and the vertex (100, 50) moves to (110, 60), then to (210, 110).
    MoveBy(newRect.TopLeft() - oldRect.TopLeft());
    DVWPointOnList* last = aZZcDVPolyPntList;
    if (last != nullptr)
        for (DVWPointOnList* p = last->aZZsDVPolyPntList;; p = p->aZZsDVPolyPntList) {
            p->h = RoundHalfAway((static_cast<float>(p->h) - static_cast<float>(newRect.left)) * sx) + newRect.left;
            p->v = RoundHalfAway((static_cast<float>(p->v) - static_cast<float>(newRect.top)) * sy) + newRect.top;
            if (p == last)
                break;
        }
    DrawRect = DVWRect();
}

void DVPolyPntShape::DrawPointHandles(DVWindow* window, const DVWRect*)
{
    if (IsHidden())
        return;
    int n = GetPointCount();
    if (n <= 0)
        return;
    DVWPoint* points = new (std::nothrow) DVWPoint[n];
    if (points == nullptr)
        return;
    GetPoints(window, points);
    // One handle per stored vertex, not per drawn point, so smooth curves show their control
    // vertices.
    SetHandleTools(window);
    for (int i = 0; i < n; ++i) {
        RCT r = HandleRect(window, points[i]);
        xvt_dwin_draw_rect(window->GetWindow(), &r);
    }
    delete[] points;
}

void DVPolyPntShape::DrawShape(DVWindow* window, const DVWRect*)
{
    int n = 0;
    DVWPoint* points = GetDrawnPoints(window, n, 0);
    if (points == nullptr)
        return;
    SetHandleTools(window);
    const DVViewportXform& xf = window->GetTransform();
    WINDOW win = window->GetWindow();
    for (int i = 0; i < n; ++i) {
        int h = xf.WorldToDevH(points[i].h), v = xf.WorldToDevV(points[i].v);
        // PNT takes v before h; each coordinate is clamped to 16 bits. Each cross runs from -3 to
        // +4 pixels around the point on both diagonals.
        auto at = [](int x, int y) { return PNT{ClampShort(y), ClampShort(x)}; };
        xvt_dwin_draw_set_pos(win, at(h - 3, v - 3));
        xvt_dwin_draw_line(win, at(h + 4, v + 4));
        xvt_dwin_draw_set_pos(win, at(h - 3, v + 4));
        xvt_dwin_draw_line(win, at(h + 4, v - 3));
    }
    delete[] points;
}

DVShape* DVPolyPntShape::HitTest(DVWindow* window, const DVWPoint& point)
{
    // The drawn points are examined only when the base test accepts the point.
    if (DVShape::HitTest(window, point) == nullptr)
        return nullptr;
    int n = 0;
    DVWPoint* points = GetDrawnPoints(window, n, 0);
    if (points == nullptr)
        return nullptr;
    DVDrawTools t = ShapeTools();
    // A single line shape with this shape's pen is reused for every segment, so each segment is
    // hit as a line drawn with that pen would be.
    DVLineShape a;
    a.SetPen(t.pen);
    bool hit = false;
    for (int i = 0; i + 1 < n && !hit; ++i) {
        a.SetOrigin(points[i]);
        a.SetEnd(points[i + 1]);
        hit = a.HitTest(window, point) != nullptr;
    }
    // The inside counts only for a closed shape whose brush is not hollow.
    if (!hit && IsClosed() && t.brush.pat != 1) {
        // Inside a filled outline: an odd number of crossings on the way to a point outside.
        DVWRect bounds;
        GetViewBounds(bounds, window);
        // The ray ends one unit beyond the top-left of the view bounds, outside the shape. Code 7
        // means the two segments cross, so a point inside a square crosses one edge: 1 is odd,
        // which is a hit.
        DVLineShape b(point, bounds.TopLeft() - DVWPoint(1, 1), nullptr);
        int crossings = 0;
        for (int i = 0; i + 1 < n; ++i) {
            a.SetOrigin(points[i]);
            a.SetEnd(points[i + 1]);
            if (a.Intersect(&b, nullptr, nullptr, nullptr) == 7)
                ++crossings;
        }
        hit = crossings % 2 == 1;
    }
    delete[] points;
    return hit ? this : nullptr;
}

int DVPolyPntShape::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    int n = 0;
    DVWPoint* points = GetDrawnPoints(window, n, 0);
    if (points == nullptr)
        return 0;
    DVWPoint c;
    GetCenter(c, window);
    // When the ray meets no segment, the answer is 0 and out is unchanged.
    int found = DVFarthestCrossing(points, n, c, toward, out);
    delete[] points;
    return found;
}

// ---- DVPolyLineShape ------------------------------------------------------------------------

DVPolyLineShape::DVPolyLineShape(const DVLineTool* tool)
{
    if (tool != nullptr)
        LnTl = *tool;
}

// Only the vertices and flags are taken; the pen stays the default.
DVPolyLineShape::DVPolyLineShape(const DVPolyPntShape& other) : DVPolyPntShape(other) {}

DVShape* DVPolyLineShape::Clone()
{
    return new DVPolyLineShape(*this);
}

void DVPolyLineShape::Dump()
{
    DVShape::Dump();
    ConsolePrintf("  DVPolyLineShape: ");
    LnTl.Dump();
}

void DVPolyLineShape::GetDrawTools(DVDrawTools& tools)
{
    LnTl.GetDrawTools(tools);
    if (Filter != nullptr)
        Filter->FilterTools(tools);
}

void DVPolyLineShape::DrawShape(DVWindow* window, const DVWRect*)
{
    DVDrawTools t;
    window->GetDrawTools(&t);
    bool dashed = t.pen.style == 2;
    if (dashed) {
        // A dashed pen is switched to solid, and the dashes come from drawing every other piece of
        // the subdivided line.
        t.pen.style = 0;
        window->SetPen(t.pen);
    }
    int n = 0;
    DVWPoint* points = GetDrawnPoints(window, n, dashed);
    if (points == nullptr)
        return;
    if (dashed && n >= 2)
        DrawAlternatePieces(window, points, n);
    else
        window->DrawPolyline(points, n);
    delete[] points;
}

// ---- DVPolygonShape -------------------------------------------------------------------------

DVPolygonShape::DVPolygonShape(const DVSolidTool* tool)
{
    if (tool != nullptr)
        SldTl = *tool;
}

DVPolygonShape::DVPolygonShape(const DVPolyPntShape& other, bool takeLook) : DVPolyPntShape(other)
{
    if (!takeLook)
        return;
    DVDrawTools t;
    InitDefaultDrawTools(t);
    SldTl.GetDrawTools(t);
    // Layers: the defaults, then this shape's tool, then the other shape's tools over them; the
    // result becomes the tool.
    const_cast<DVPolyPntShape&>(other).GetDrawTools(t);
    SldTl.SetDrawTools(t);
}

DVShape* DVPolygonShape::Clone()
{
    return new DVPolygonShape(*this);
}

void DVPolygonShape::Dump()
{
    DVShape::Dump();
    ConsolePrintf("  DVPolygonShape: ");
    SldTl.Dump();
}

void DVPolygonShape::GetDrawTools(DVDrawTools& tools)
{
    SldTl.GetDrawTools(tools);
    if (Filter != nullptr)
        Filter->FilterTools(tools);
}

int DVPolygonShape::Contains(DVWindow* window, const DVWPoint& point)
{
    // Only the bounding rectangle of the drawn points is tested, not the outline itself.
    return ComputeBounds(window).Contains(point);
}

void DVPolygonShape::DrawShape(DVWindow* window, const DVWRect*)
{
    DVDrawTools t;
    window->GetDrawTools(&t);
    int n = 0;
    // The array is freed when the call returns; with no points DrawDashablePolygon gets null and
    // 0.
    std::unique_ptr<DVWPoint[]> points(GetDrawnPoints(window, n, t.pen.style == 2));
    DrawDashablePolygon(window, points.get(), n);
}

void RegisterPolyPntShapeClasses()
{
    ZZregister<DVWPointOnList>();
    ZZregister<DVPolyPntShape>();
    ZZregister<DVPolyLineShape>();
    ZZregister<DVPolygonShape>();
}
