// DVLineShape: the two-point line, drawn with its own pen, with an optional adornment at each end.
//
// Adornment bytes: low 7 bits the kind (0 none, 1 barbed arrow, 2 triangle, 3 half barbed,
// 4 half triangle, 5 circle, 6 square; other values draw nothing), bit 7 set = filled with the pen
// colour, clear = filled white. The owners (the diagram connectors) set the bytes directly.
//
// Adornment geometry is read through the size operations (GetArrowLength and the others), which
// subclasses override, and the unit direction of Origin->End that ComputeDirection stores in the
// line: the adornment operations read the stored direction, so a caller computes it first
// (DrawShape and GetViewBounds do). The geometry is returned by value.
//
// Image layout (32-bit; class 39, 68 bytes): the DVShape part (0-43), LnTl 44 (its data's file
// address), Origin 48 (v, h), End 56 (v, h), AdornOrg 64, AdornEnd 65, two zero bytes.
#pragma once

#include <cstdint>

#include "framework/shptool.h"
#include "shapes/shape.h"

enum : uint8_t {
    kAdornNone = 0,
    kAdornBarbed = 1,
    kAdornTriangle = 2,
    kAdornHalfBarbed = 3,
    kAdornHalfTriangle = 4,
    kAdornCircle = 5,
    kAdornSquare = 6,
    kAdornKindMask = 0x7F,
    kAdornFilled = 0x80,
};

// Segment intersection codes (DVLineShape::Intersect).
enum : uint8_t {
    kCrossNone = 0,        // parallel or degenerate
    kCrossOutside = 1,     // the lines cross outside this segment
    kCrossThis = 3,        // within this segment, outside the other
    kCrossBoth = 7,        // the segments cross
    kCrossCollinear = 6,   // collinear; the point is this segment's midpoint
};

// An arrow head: up to five points, the last repeating the first.
struct DVAdornPolygon {
    int32_t Count = 0;
    DVWPoint Points[5];
};

class DVLineShape : public DVShape {
public:
    ZZ_PERSISTENT(DVLineShape, 39)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVLineShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->LnTl);
        r.Part(&o->Origin);
        r.Part(&o->End);
    }
    static void ZZfields(ZZfieldVisitor& v, DVLineShape& o)
    {
        ZZfieldOf(v, "AdornOrg", 64, ZZfmt::LU, o.AdornOrg);
        ZZfieldOf(v, "AdornEnd", 65, ZZfmt::LU, o.AdornEnd);
    }
    explicit DVLineShape(ZZregTag t) : DVShape(t), LnTl(t), Origin(t), End(t) { ZZrecordLayout(this); }

    DVLineTool LnTl;
    DVWPoint Origin;
    DVWPoint End;
    uint8_t AdornOrg = 0;
    uint8_t AdornEnd = 0;

    // ---- construction ----------------------------------------------------------------------
    DVLineShape();
    // A null tool keeps the default pen; otherwise the line shares the tool's data.
    DVLineShape(const DVWPoint& origin, const DVWPoint& end, const DVLineTool* tool);
    explicit DVLineShape(const DVLineTool& tool);
    DVLineShape(const DVLineShape& other);
    ~DVLineShape() override;

    // ---- DVShape overrides -------------------------------------------------------------------
    void* GetZZType(int* out) override;
    DVShape* Clone() override;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    void DrawOutline(DVWindow* window, const DVWRect* clip) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void Dump() override;
    void SetBounds(const DVWRect& r) override;
    void GetBounds(DVWRect& out) override;
    void SetBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    void TransformChildren(const DVWPoint& p1, const DVWPoint& p2, const DVWPoint& p3,
                           const DVWPoint& p4) override;
    void GetCorners(DVWPoint& out1, DVWPoint& out2) override;
    void ConstrainPoint(const DVWPoint& anchor, DVWPoint& point) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    int GetHandleCount() override { return 2; }
    int GetHandles(DVWindow* window, DVWPoint* out) override;
    void GetAnchor(DVWPoint& out, int handle) override;
    void ResizeByHandle(DVWindow* window, int& handle, const DVWPoint& point) override;
    void SetPen(const DVPen& pen) override { LnTl.SetPen(pen); }
    void SetPenWidth(int16_t width) override { LnTl.SetPenWidth(width); }
    void SetPenPattern(int32_t pat) override { LnTl.SetPenPat(pat); }
    void SetPenStyle(int32_t style) override { LnTl.SetPenStyle(style); }
    void SetPenColor(COLOR color) override { LnTl.SetPenColor(color); }
    void SetBackColor(COLOR color) override { LnTl.SetBgClr(color); }
    void GetDrawTools(DVDrawTools& out) override;
    void SetDrawTools(const DVDrawTools& tools) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    // The midpoint of the segment, whatever the other point.
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    // ---- added virtual operations, in table order ----------------------------------------------
    virtual uint8_t Intersect(DVLineShape* other, DVWPoint* outPoint, float* outT, float* outU);
    virtual int32_t DistanceTo(const DVWPoint& point);
    virtual DVWPoint GetOrigin() { return Origin; }
    virtual void SetOrigin(const DVWPoint& p) { Origin = p; }
    virtual DVWPoint GetEnd() { return End; }
    virtual void SetEnd(const DVWPoint& p) { End = p; }
    virtual double GetLength() { return Origin.Distance(End); }
    virtual int32_t GetArrowLength() { return 1250; }
    virtual int32_t GetArrowHalfWidth() { return 400; }
    virtual int32_t GetArrowInset() { return 400; }
    virtual DVAdornPolygon GetOriginArrow();
    virtual DVAdornPolygon GetEndArrow();
    virtual int32_t GetCircleRadius() { return 500; }
    virtual DVWRect GetOriginCircle();
    virtual DVWRect GetEndCircle();
    virtual DVWPoint GetSquareSize() { return DVWPoint(1000, 1000); }
    virtual DVWRect GetOriginSquare();
    virtual DVWRect GetEndSquare();

    // ---- direction helpers (also for the diagram connectors) --------------------------------
    // Stores the unit direction of Origin->End; a line shorter than 1 has direction (0, 0).
    void ComputeDirection();
    // length x the stored direction, each component rounded half away from zero.
    void ScaleDirection(DVWPoint& out, int32_t length) const;
    float GetDirectionH() const { return dirH_; }
    float GetDirectionV() const { return dirV_; }

private:
    DVAdornPolygon ArrowAt(uint8_t kind, bool atOrigin);
    DVWRect CircleAt(bool atOrigin);
    DVWRect SquareAt(bool atOrigin);
    void DrawAdornment(DVWindow* window, uint8_t adorn, bool atOrigin);

    float dirH_ = 0.0f;
    float dirV_ = 0.0f;
};

// The crossing of the ray from centre through toward with the outline points[0..n-1] that lies
// farthest along the ray; answers 0 and leaves out unchanged when the ray meets no segment.
int DVFarthestCrossing(const DVWPoint* points, int n, const DVWPoint& centre, const DVWPoint& toward,
                       DVWPoint& out);
