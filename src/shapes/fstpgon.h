// Fixed-outline polygons: shapes whose form is defined once per class and stretched into the
// shape's rectangle (clouds, notes, adornment triangles of the diagrams).
//
// DVFstPgonOutline is the per-class outline: on first use it generates its raw points (a closed
// polygon whose last point repeats the first) and builds the final outline from them; the base
// Build smoothes the raw points into a closed curve (about one sample per 5000 raw units plus 2 per
// segment), a subclass may instead override Build and store a straight outline. The first GetBounds
// shifts the built points so that their bounds start at (0, 0); afterwards the outline never
// changes. One outline serves every shape of its class and belongs to the class that supplies it.
//
// DVFstPgonShape draws, hit-tests and finds border points on the outline scaled into MathRect. A
// shape without an outline (DVFstPgonShape itself, as read from a file) is treated like one whose
// outline could not be built: nothing is drawn, it is never hit, it has no border point and
// ConstrainPoint leaves the point alone.
//
// Image layout: DVFstPgonShape (31, 64 bytes) is its DVSldRectShape part (see shapes/absrect.h).
#pragma once

#include <cstdint>

#include "shapes/absrect.h"

class DVFstPgonOutline {
public:
    DVFstPgonOutline() = default;
    DVFstPgonOutline(const DVFstPgonOutline&) = delete;
    DVFstPgonOutline& operator=(const DVFstPgonOutline&) = delete;
    virtual ~DVFstPgonOutline();

    // Fills the raw points (SetRawPoints); the base has none.
    virtual void GeneratePoints() {}
    // Turns the raw points into the built points (SetBuiltPoints); the base smoothes them.
    virtual void Build();

    // The built points (generated and built on first use); owned by the outline.
    const DVWPoint* GetPoints(int& count);
    // The bounds of the built points, which start at (0, 0) from the first call on; null when
    // there are none.
    const DVWRect* GetBounds();

protected:
    void SetRawPoints(const DVWPoint* points, int count);
    void SetBuiltPoints(const DVWPoint* points, int count);
    const DVWPoint* RawPoints() const { return raw_; }
    int RawCount() const { return rawCount_; }

private:
    DVWPoint* raw_ = nullptr;
    int rawCount_ = 0;
    DVWPoint* built_ = nullptr;
    int builtCount_ = 0;
    DVWRect bounds_;
    bool haveBounds_ = false;
};

class DVFstPgonShape : public DVSldRectShape {
public:
    ZZ_PERSISTENT(DVFstPgonShape, 31)
    ZZ_VIRTUAL_TYPE(DVFstPgonShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVFstPgonShape* o) { r.Part<DVSldRectShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVFstPgonShape&) {}
    explicit DVFstPgonShape(ZZregTag t) : DVSldRectShape(t) { ZZrecordLayout(this); }

    DVFstPgonShape() = default;
    DVFstPgonShape(const DVWRect& r, const DVSolidTool* tool) : DVSldRectShape(r, tool) {}
    DVFstPgonShape(const DVWPoint& a, const DVWPoint& b, const DVSolidTool* tool) : DVSldRectShape(a, b, tool) {}
    explicit DVFstPgonShape(const DVSolidTool* tool);
    DVFstPgonShape(const DVFstPgonShape& other) = default;
    ~DVFstPgonShape() override = default;

    DVShape* Clone() override;
    int KeepsAspect() override { return 1; }
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    // Keeps the outline's height-to-width ratio: the vertical coordinate follows from the
    // horizontal one.
    void ConstrainPoint(const DVWPoint& anchor, DVWPoint& point) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    // The class's outline; none here.
    virtual DVFstPgonOutline* GetOutline() { return nullptr; }

    // The outline scaled into MathRect (world units), or into the window's device points; new[]
    // arrays that the caller deletes, null (count 0) when there is no usable outline.
    DVWPoint* GetScaledOutline(int& count);
    PNT* GetDeviceOutline(DVWindow* window, int& count);

protected:
    // The outline alone, in the shape's outline tools over what the window holds: a tracker's
    // exclusive-or mode stays, so that drawing the outline again erases it.
    void DrawOutlinePolygon(DVWindow* window);
};

void RegisterFstPgonShapeClasses();
