// Rectangle-bounded shapes: the figures whose geometry is one axis-parallel rectangle, MathRect.
//
//   DVShape -> DVAbsRectShape -> DVSldRectShape -> DVRectShape -> DVSquareShape
//                                               -> DVOvalShape -> DVCircleShape
//                                                              -> DVPieShape -> DVArcShape
//                                               -> DVRoundRectShape
//
// DVAbsRectShape owns the bounds (normal after every change: top <= bottom, left <= right), the
// four corner handles, moving, the point-in-bounds test and the border point where a connecting
// line meets the outline. DVSldRectShape adds the pen, brush and back colour of a filled figure
// (SldTl, shared copy-on-write tool data); the others draw and hit-test their figure.
//
// Angles of pies and arcs: a stored angle t stands for the point (a cos t, b sin t) from the centre
// of the bounds, a and b the half width and height. World v grows downwards, so a growing stored
// angle turns clockwise on the screen; the angles callers give (constructors, SetStartAngle,
// SetStopAngle) are counter-clockwise and are stored negated, folded into -pi..pi with the
// constants 3.141592654 and 6.283185307 as written. The window sweeps a pie counter-clockwise on
// the screen from the ray through the start point to the ray through the stop point; ContainsAngle
// answers for that same sweep.
//
// Image layouts (32-bit, little-endian; the DVShape part first, see shapes/shape.h):
//   DVAbsRectShape (51, 60 bytes):    44 MathRect (top, left, bottom, right)
//   DVSldRectShape (50, 64 bytes):    60 SldTl (file address of its tool data)
//   DVRectShape (49), DVSquareShape (48), DVOvalShape (46), DVCircleShape (45): 64 bytes, no data
//   DVRoundRectShape (47, 72 bytes):  64 OvalHPercent, 68 OvalVPercent
//   DVPieShape (44), DVArcShape (43), 80 bytes: 64 StartAngle, 72 StopAngle (doubles)
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "framework/shptool.h"
#include "shapes/shape.h"

class DVLineShape;

// ---- DVAbsRectShape -----------------------------------------------------------------------------

class DVAbsRectShape : public DVShape {
public:
    ZZ_PERSISTENT(DVAbsRectShape, 51)
    ZZ_VIRTUAL_TYPE(DVAbsRectShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVAbsRectShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->MathRect);
    }
    static void ZZfields(ZZfieldVisitor&, DVAbsRectShape&) {}
    explicit DVAbsRectShape(ZZregTag t) : DVShape(t), MathRect(t) { ZZrecordLayout(this); }

    DVWRect MathRect;

    DVAbsRectShape();
    explicit DVAbsRectShape(const DVWRect& r);
    DVAbsRectShape(const DVWPoint& a, const DVWPoint& b);
    DVAbsRectShape(const DVAbsRectShape& other);
    ~DVAbsRectShape() override;

    using DVShape::SetBounds;
    void SetBounds(const DVWRect& r) override;
    void GetBounds(DVWRect& out) override;
    void ResizeByHandle(DVWindow* window, int& handle, const DVWPoint& point) override;
    void MoveBy(const DVWPoint& delta) override;
    int Contains(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;
};

// ---- DVSldRectShape -----------------------------------------------------------------------------

class DVSldRectShape : public DVAbsRectShape {
public:
    ZZ_PERSISTENT(DVSldRectShape, 50)
    ZZ_VIRTUAL_TYPE(DVSldRectShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVSldRectShape* o)
    {
        r.Part<DVAbsRectShape>(o);
        r.Part(&o->SldTl);
    }
    static void ZZfields(ZZfieldVisitor&, DVSldRectShape&) {}
    explicit DVSldRectShape(ZZregTag t) : DVAbsRectShape(t), SldTl(t) { ZZrecordLayout(this); }

    DVSolidTool SldTl;

    DVSldRectShape();
    DVSldRectShape(const DVWRect& r, const DVSolidTool* tool);
    DVSldRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool);
    explicit DVSldRectShape(const DVSolidTool& tool);
    DVSldRectShape(const DVSldRectShape& other);
    ~DVSldRectShape() override;

    void Dump() override;
    void SetPen(const DVPen& pen) override;
    void SetPenWidth(int16_t width) override;
    void SetPenPattern(int32_t pattern) override;
    void SetPenStyle(int32_t style) override;
    void SetPenColor(COLOR color) override;
    void SetBrush(const DVBrush& brush) override;
    void SetBrushPattern(int32_t pattern) override;
    void SetBrushColor(COLOR color) override;
    void SetBackColor(COLOR color) override;
    void GetDrawTools(DVDrawTools& tools) override;
    void SetDrawTools(const DVDrawTools& tools) override;

protected:
    // The shape's draw tools over the defaults: what the hit tests read.
    DVDrawTools ShapeTools();
};

// ---- DVRectShape, DVSquareShape -------------------------------------------------------------

class DVRectShape : public DVSldRectShape {
public:
    ZZ_PERSISTENT(DVRectShape, 49)
    ZZ_VIRTUAL_TYPE(DVRectShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVRectShape* o) { r.Part<DVSldRectShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVRectShape&) {}
    explicit DVRectShape(ZZregTag t) : DVSldRectShape(t) { ZZrecordLayout(this); }

    DVRectShape(const DVWRect& r, const DVSolidTool* tool);
    DVRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool);
    explicit DVRectShape(const DVSolidTool& tool);
    DVRectShape(const DVRectShape& other) = default;
    ~DVRectShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    // The world length of one dash of a dashed outline.
    virtual int32_t GetDashLength() { return 625; }
};

class DVSquareShape : public DVRectShape {
public:
    ZZ_PERSISTENT(DVSquareShape, 48)
    ZZ_VIRTUAL_TYPE(DVSquareShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVSquareShape* o) { r.Part<DVRectShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVSquareShape&) {}
    explicit DVSquareShape(ZZregTag t) : DVRectShape(t) { ZZrecordLayout(this); }

    DVSquareShape(const DVWRect& r, const DVSolidTool* tool);
    DVSquareShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool);
    explicit DVSquareShape(const DVSolidTool& tool);
    DVSquareShape(const DVSquareShape& other) = default;
    ~DVSquareShape() override = default;

    DVShape* Clone() override;
    int KeepsAspect() override { return 1; }
    using DVShape::SetBounds;
    // The shorter extent is lengthened to the longer, measured from the top-left corner.
    void SetBounds(const DVWRect& r) override;
};

// ---- DVOvalShape, DVCircleShape -------------------------------------------------------------

class DVOvalShape : public DVSldRectShape {
public:
    ZZ_PERSISTENT(DVOvalShape, 46)
    ZZ_VIRTUAL_TYPE(DVOvalShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVOvalShape* o) { r.Part<DVSldRectShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVOvalShape&) {}
    explicit DVOvalShape(ZZregTag t) : DVSldRectShape(t) { ZZrecordLayout(this); }

    DVOvalShape() = default;
    DVOvalShape(const DVWRect& r, const DVSolidTool* tool);
    DVOvalShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool);
    explicit DVOvalShape(const DVSolidTool& tool);
    DVOvalShape(const DVOvalShape& other) = default;
    ~DVOvalShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    // On the outline within 3 device pixels scaled by the zoom, or inside when filled.
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    // Where the line from the centre towards the point leaves the ellipse.
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;
    // The points (0, 1 or 2, written to out when not null) where the infinite line through the
    // line's Origin and End meets the ellipse inscribed in MathRect. For a line starting at the
    // centre the first point lies on the ray towards End.
    virtual int IntersectLine(DVLineShape& line, DVWPoint* out);
};

class DVCircleShape : public DVOvalShape {
public:
    ZZ_PERSISTENT(DVCircleShape, 45)
    ZZ_VIRTUAL_TYPE(DVCircleShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVCircleShape* o) { r.Part<DVOvalShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVCircleShape&) {}
    explicit DVCircleShape(ZZregTag t) : DVOvalShape(t) { ZZrecordLayout(this); }

    DVCircleShape(const DVWRect& r, const DVSolidTool* tool);
    DVCircleShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool);
    explicit DVCircleShape(const DVSolidTool& tool);
    DVCircleShape(const DVCircleShape& other) = default;
    ~DVCircleShape() override = default;

    DVShape* Clone() override;
    int KeepsAspect() override { return 1; }
    using DVShape::SetBounds;
    void SetBounds(const DVWRect& r) override;
};

// ---- DVPieShape, DVArcShape -----------------------------------------------------------------

class DVPieShape : public DVOvalShape {
public:
    ZZ_PERSISTENT(DVPieShape, 44)
    ZZ_VIRTUAL_TYPE(DVPieShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVPieShape* o) { r.Part<DVOvalShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVPieShape& o)
    {
        ZZfieldOf(v, "StartAngle", 64, ZZfmt::LF, o.StartAngle);
        ZZfieldOf(v, "StopAngle", 72, ZZfmt::LF, o.StopAngle);
    }
    explicit DVPieShape(ZZregTag t) : DVOvalShape(t) { ZZrecordLayout(this); }

    double StartAngle = 0.0;   // radians, stored orientation (clockwise on the screen)
    double StopAngle = 0.0;

    DVPieShape() = default;
    DVPieShape(const DVWPoint& a, const DVWPoint& b, double start, double stop, const DVSolidTool* tool);
    DVPieShape(const DVWRect& r, double start, double stop, const DVSolidTool* tool);
    // The angles start at 0.0, as in the default constructor.
    explicit DVPieShape(const DVSolidTool& tool);
    DVPieShape(const DVPieShape& other) = default;
    ~DVPieShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    // x is a direction from the centre, counter-clockwise on the screen, in -pi..pi: true when it
    // lies in the sector that DrawShape shows (the window's sweep from the ray through the start
    // point to the ray through the stop point, both rays included); false for equal rays.
    virtual int ContainsAngle(double x);
    virtual double NormalizeAngle(double x);
    virtual double GetStartAngle() { return StartAngle; }
    virtual void SetStartAngle(double x);
    virtual double GetStopAngle() { return StopAngle; }
    virtual void SetStopAngle(double x);
    virtual void GetStartPoint(DVWPoint& out);
    // The start direction becomes the direction from the centre to p (nothing for the centre).
    virtual void SetStartPoint(const DVWPoint& p);
    virtual void GetStopPoint(DVWPoint& out);
    virtual void SetStopPoint(const DVWPoint& p);

private:
    DVWPoint PointAt(double angle);
    double AngleToward(const DVWPoint& p, bool& none);
};

class DVArcShape : public DVPieShape {
public:
    ZZ_PERSISTENT(DVArcShape, 43)
    ZZ_VIRTUAL_TYPE(DVArcShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVArcShape* o) { r.Part<DVPieShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVArcShape&) {}
    explicit DVArcShape(ZZregTag t) : DVPieShape(t) { ZZrecordLayout(this); }

    DVArcShape();
    DVArcShape(const DVWPoint& a, const DVWPoint& b, double start, double stop, const DVSolidTool* tool);
    DVArcShape(const DVWRect& r, double start, double stop, const DVSolidTool* tool);
    // The brush stays the tool's.
    explicit DVArcShape(const DVSolidTool& tool);
    DVArcShape(const DVArcShape& other) = default;
    ~DVArcShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
};

// ---- DVRoundRectShape -----------------------------------------------------------------------

// Corners are quarter circles of diameter c = min(Width x OvalHPercent / 100, Height x
// OvalVPercent / 100) (products in 64 bits); the straight bands are inset by k = half of that size
// computed in single precision. The percentages are not range-checked.
class DVRoundRectShape : public DVSldRectShape {
public:
    ZZ_PERSISTENT(DVRoundRectShape, 47)
    ZZ_VIRTUAL_TYPE(DVRoundRectShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVRoundRectShape* o) { r.Part<DVSldRectShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVRoundRectShape& o)
    {
        ZZfieldOf(v, "OvalHPercent", 64, ZZfmt::LD, o.OvalHPercent);
        ZZfieldOf(v, "OvalVPercent", 68, ZZfmt::LD, o.OvalVPercent);
    }
    explicit DVRoundRectShape(ZZregTag t) : DVSldRectShape(t) { ZZrecordLayout(this); }

    int32_t OvalHPercent = 50;
    int32_t OvalVPercent = 50;

    DVRoundRectShape() = default;
    DVRoundRectShape(const DVWRect& r, const DVSolidTool* tool, int32_t hPercent, int32_t vPercent);
    DVRoundRectShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool, int32_t hPercent,
                     int32_t vPercent);
    // The percentages start at 50 and 50, as in the default constructor.
    explicit DVRoundRectShape(const DVSolidTool& tool);
    DVRoundRectShape(const DVRoundRectShape& other) = default;
    ~DVRoundRectShape() override = default;

    DVShape* Clone() override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    virtual void SetOvalHPercent(int32_t percent) { OvalHPercent = percent; }
    virtual void SetOvalVPercent(int32_t percent) { OvalVPercent = percent; }
    virtual int32_t GetOvalHPercent() { return OvalHPercent; }
    virtual int32_t GetOvalVPercent() { return OvalVPercent; }
    virtual void GetHorzBand(DVWRect& out);
    virtual void GetVertBand(DVWRect& out);
    virtual void GetTopLeftCorner(DVWRect& out);
    virtual void GetTopRightCorner(DVWRect& out);
    virtual void GetBottomLeftCorner(DVWRect& out);
    virtual void GetBottomRightCorner(DVWRect& out);

    // The corner size c and the band inset k.
    int32_t CornerSize() const;
    int32_t BandInset() const;
};

// The dashes of one side of a dashed rectangle, from `from` to `to` with dashes of `dash` world
// units: up to max pieces {start, end} into pieces; answers how many were written.
constexpr int kMaxDashPieces = 4096;
int RectDashPieces(int32_t from, int32_t to, int32_t dash, int32_t (*pieces)[2], int max);

// Registers the classes above with the persistence runtime.
void RegisterRectShapeClasses();
