// Point-list shapes: shapes drawn through an ordered list of vertices.
//
//   DVShape -> DVPolyPntShape -> DVPolyLineShape (a pen: an open polyline)
//                             -> DVPolygonShape  (pen and brush: a closed, filled polygon)
//
// The vertices are DVWPointOnList nodes on the organisation DVPolyPntList: a circular singly linked
// list whose head (aZZcDVPolyPntList) is the last vertex; the first vertex is the one after it.
// Every insertion appends. A shape drawn smooth replaces its vertices by the interpolating curve of
// FitCurve; a dashed pen draws every other piece of the line subdivided into pieces of about an
// eighth of an inch.
//
// DrawRect caches the bounds of the drawn points (the zero rectangle: not computed). Invariant:
// every change of the vertices, the smoothness or the attached Filter resets it.
//
// Arrays of points that the operations here hand out are new[] arrays that the caller deletes.
//
// Image layouts (32-bit; the DVShape part first, see shapes/shape.h):
//   DVWPointOnList (38, 12 bytes, no vtable word): 0 v, 4 h, 8 aZZsDVPolyPntList (next vertex)
//   DVPolyPntShape (37, 68 bytes): 44 aZZcDVPolyPntList (last vertex), 48 bIsSmooth, 49 bInEdit,
//                                  52 DrawRect
//   DVPolyLineShape (36, 72 bytes): 68 LnTl;  DVPolygonShape (35, 72 bytes): 68 SldTl
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "framework/shptool.h"
#include "persistence/zzorg.h"
#include "shapes/shape.h"

class DVWPointOnList : public DVWPoint {
public:
    ZZ_PERSISTENT(DVWPointOnList, 38)
    ZZ_STATIC_TYPE(DVWPointOnList)
    static void ZZparts(ZZpartRecorder& r, const DVWPointOnList* o) { r.Part<DVWPoint>(o); }
    static void ZZfields(ZZfieldVisitor&, DVWPointOnList&) {}
    explicit DVWPointOnList(ZZregTag t) : DVWPoint(t) { ZZrecordLayout(this); }

    DVWPointOnList* aZZsDVPolyPntList = nullptr;   // the next vertex
    static constexpr auto ZZfirstPtr = &DVWPointOnList::aZZsDVPolyPntList;

    DVWPointOnList() { ZZconstructed(this); }
    explicit DVWPointOnList(const DVWPoint& p) : DVWPoint(p) { ZZconstructed(this); }
    DVWPointOnList(const DVWPointOnList&) = delete;
    DVWPointOnList& operator=(const DVWPointOnList&) = delete;
    ~DVWPointOnList() { ZZdestructed(this); }
};

class DVPolyPntShape : public DVShape {
public:
    ZZ_PERSISTENT(DVPolyPntShape, 37)
    ZZ_VIRTUAL_TYPE(DVPolyPntShape)
    static void ZZparts(ZZpartRecorder& r, const DVPolyPntShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->DrawRect);
    }
    static void ZZfields(ZZfieldVisitor& v, DVPolyPntShape& o)
    {
        ZZfieldOf(v, "bIsSmooth", 48, ZZfmt::D, o.bIsSmooth);
        ZZfieldOf(v, "bInEdit", 49, ZZfmt::D, o.bInEdit);
    }
    explicit DVPolyPntShape(ZZregTag t) : DVShape(t), DrawRect(t) { ZZrecordLayout(this); }

    DVWPointOnList* aZZcDVPolyPntList = nullptr;   // the last vertex; null without vertices
    static constexpr auto ZZfirstPtr = &DVPolyPntShape::aZZcDVPolyPntList;
    uint8_t bIsSmooth = 0;
    uint8_t bInEdit = 0;
    DVWRect DrawRect;

    DVPolyPntShape();
    // A new shape (none of the other's attributes, tag or children) with copies of its vertices,
    // flags and DrawRect.
    DVPolyPntShape(const DVPolyPntShape& other);
    ~DVPolyPntShape() override;

    DVShape* Clone() override;
    void DrawPointHandles(DVWindow* window, const DVWRect* clip) override;
    // A small cross at every point: the base class has no pen of its own.
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    using DVShape::SetBounds;
    void SetBounds(const DVWRect& r) override;
    void GetBounds(DVWRect& out) override;
    void SetViewBounds(DVWindow* window, const DVWRect& r) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    // The mean of the vertices (sums in single precision, truncated); (0, 0) without vertices.
    void GetCenter(DVWPoint& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    DVWPointOnList* AddPoint(const DVWPoint& point) override;
    // Appends the node (which the shape then owns); a node already in a list is refused.
    DVWPointOnList* AppendPointNode(DVWPointOnList* node) override;
    // Unlinks the node and hands it back to the caller.
    DVWPointOnList* RemovePointNode(DVWPointOnList* node) override;
    DVWPointOnList* GetLastPointNode() override { return aZZcDVPolyPntList; }
    int GetPointCount() override;
    int GetPoints(DVWindow* window, DVWPoint* out) override;
    int SetPoints(int count, const DVWPoint* points) override;
    void SetSmoothness(int flag) override;
    int IsSmooth() override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    // The crossing of the line from the centre towards the point with the outline that lies
    // farthest along that line.
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;
    void SetFilter(DVShapeAttribute* filter) override;
    int IsInEdit() override { return bInEdit; }
    void SetInEdit(int flag) override { bInEdit = flag ? 1 : 0; }

    // Maps every vertex from the old rectangle into the new one (widths are absolute: a mirrored
    // target scales but never mirrors); nothing when either is the zero rectangle or the old one
    // is degenerate.
    virtual void Rescale(const DVWRect& oldRect, const DVWRect& newRect);
    // The points to draw (null and count 0 when there are none): the vertices, closed for a
    // closed shape of more than two vertices, smoothed when smooth (more than two vertices and a
    // window), else subdivided when asked.
    virtual DVWPoint* GetDrawnPoints(DVWindow* window, int& count, int subdivide);
    // counts[i] evenly spaced points on segment i (truncated), then the last point.
    virtual int SubdividePoints(int n, const DVWPoint* points, const int* counts, DVWPoint* out);
    // The normalised rectangle of the drawn points (not subdivided); zero when there are none.
    virtual DVWRect ComputeBounds(DVWindow* window);
    virtual int IsClosed() { return 0; }
    virtual int IsDashed();

    void RemoveAllPoints();

protected:
    // The shape's draw tools over the defaults with a hollow brush (a polyline has none).
    DVDrawTools ShapeTools();
};

class DVPolyLineShape : public DVPolyPntShape {
public:
    ZZ_PERSISTENT(DVPolyLineShape, 36)
    ZZ_VIRTUAL_TYPE(DVPolyLineShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVPolyLineShape* o)
    {
        r.Part<DVPolyPntShape>(o);
        r.Part(&o->LnTl);
    }
    static void ZZfields(ZZfieldVisitor&, DVPolyLineShape&) {}
    explicit DVPolyLineShape(ZZregTag t) : DVPolyPntShape(t), LnTl(t) { ZZrecordLayout(this); }

    DVLineTool LnTl;

    explicit DVPolyLineShape(const DVLineTool* tool = nullptr);
    DVPolyLineShape(const DVPolyLineShape& other) = default;
    explicit DVPolyLineShape(const DVPolyPntShape& other);
    ~DVPolyLineShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void Dump() override;
    void SetPen(const DVPen& pen) override { LnTl.SetPen(pen); }
    void SetPenWidth(int16_t width) override { LnTl.SetPenWidth(width); }
    void SetPenPattern(int32_t pattern) override { LnTl.SetPenPat(pattern); }
    void SetPenStyle(int32_t style) override { LnTl.SetPenStyle(style); }
    void SetPenColor(COLOR color) override { LnTl.SetPenColor(color); }
    void SetBackColor(COLOR color) override { LnTl.SetBgClr(color); }
    void GetDrawTools(DVDrawTools& tools) override;
    void SetDrawTools(const DVDrawTools& tools) override { LnTl.SetDrawTools(tools); }
};

class DVPolygonShape : public DVPolyPntShape {
public:
    ZZ_PERSISTENT(DVPolygonShape, 35)
    ZZ_VIRTUAL_TYPE(DVPolygonShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVPolygonShape* o)
    {
        r.Part<DVPolyPntShape>(o);
        r.Part(&o->SldTl);
    }
    static void ZZfields(ZZfieldVisitor&, DVPolygonShape&) {}
    explicit DVPolygonShape(ZZregTag t) : DVPolyPntShape(t), SldTl(t) { ZZrecordLayout(this); }

    DVSolidTool SldTl;

    explicit DVPolygonShape(const DVSolidTool* tool = nullptr);
    DVPolygonShape(const DVPolygonShape& other) = default;
    // The other's vertices; with takeLook its draw tools (a polyline's pen) over a default tool.
    DVPolygonShape(const DVPolyPntShape& other, bool takeLook);
    ~DVPolygonShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void Dump() override;
    void SetPen(const DVPen& pen) override { SldTl.SetPen(pen); }
    void SetPenWidth(int16_t width) override { SldTl.SetPenWidth(width); }
    void SetPenPattern(int32_t pattern) override { SldTl.SetPenPat(pattern); }
    void SetPenStyle(int32_t style) override { SldTl.SetPenStyle(style); }
    void SetPenColor(COLOR color) override { SldTl.SetPenColor(color); }
    void SetBrush(const DVBrush& brush) override { SldTl.SetBrush(brush); }
    void SetBrushPattern(int32_t pattern) override { SldTl.SetBrushPat(pattern); }
    void SetBrushColor(COLOR color) override { SldTl.SetBrushColor(color); }
    void SetBackColor(COLOR color) override { SldTl.SetBgClr(color); }
    void GetDrawTools(DVDrawTools& tools) override;
    void SetDrawTools(const DVDrawTools& tools) override { SldTl.SetDrawTools(tools); }
    int Contains(DVWindow* window, const DVWPoint& point) override;
    int IsClosed() override { return 1; }
};

// The vertex list of a point-list shape (head = last vertex).
inline ZZcollection<DVPolyPntShape, DVWPointOnList, &DVPolyPntShape::aZZcDVPolyPntList,
                    &DVWPointOnList::aZZsDVPolyPntList>
    DVPolyPntList{"DVPolyPntList"};

void RegisterPolyPntShapeClasses();
