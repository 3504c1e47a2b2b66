// DVPixShape: a picture (a pixmap named by its Id, loaded on demand) shown at its own size in world
// units. The box (MathRect) is not chosen by the user but measured from the picture; Location is
// the anchor, and Justify says which point of the box sits on it:
//   bits 0-1 (Justify & 3):  0 left edge on Location.h, 1 centre, 2 right edge, 3 leave the axis;
//   bits 2-3 (Justify & 12): 0 top edge on Location.v,  4 centre, 8 bottom edge, 12 leave the axis.
// Invariant after a layout: MathRect has the picture's world size (at 100 %, so it does not change
// with the zoom) and its justified point lies on Location. LayoutValid 0 means the box is measured
// again before it is drawn, hit or reported; that needs a window, so without one the box is left
// as it is.
//
// Image layout (32-bit; class 40, 84 bytes; the DVAbsRectShape part first, see shapes/absrect.h):
//   offset size meaning
//       60    8 Pixmap (Id, then the run-time data pointer, zero in files)
//       68    8 Location (v, h)
//       76    1 LayoutValid (run-time, zero in files: a loaded shape measures itself on first use)
//       80    4 Justify
#pragma once

#include <cstdint>

#include "framework/pixmap.h"
#include "shapes/absrect.h"

class DVPixShape : public DVAbsRectShape {
public:
    ZZ_PERSISTENT(DVPixShape, 40)
    ZZ_VIRTUAL_TYPE(DVPixShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVPixShape* o)
    {
        r.Part<DVAbsRectShape>(o);
        r.Part(&o->Pixmap);
        r.Part(&o->Location);
    }
    static void ZZfields(ZZfieldVisitor& v, DVPixShape& o) { ZZfieldOf(v, "Justify", 80, ZZfmt::U, o.Justify); }
    explicit DVPixShape(ZZregTag t) : DVAbsRectShape(t), Pixmap(t), Location(t) { ZZrecordLayout(this); }

    DVPixmap Pixmap;
    DVWPoint Location;
    uint8_t LayoutValid = 0;
    uint32_t Justify = 0;

    DVPixShape();
    DVPixShape(const DVWRect& r, const DVPixmap* pm);
    DVPixShape(const DVWRect& r, uint32_t id);
    DVPixShape(const DVWPoint& p, const DVPixmap* pm);
    DVPixShape(const DVWPoint& p, uint32_t id);
    explicit DVPixShape(const DVPixmap& pm);
    explicit DVPixShape(uint32_t id);
    DVPixShape(const DVPixShape& other);
    ~DVPixShape() override;

    DVShape* Clone() override;
    // The plain box that stands for the picture in outlines: a rectangle shape with a default tool.
    DVShape* CloneShallow() override;
    // Forgets the (stale) picture data without releasing it; the Id fetches it again.
    void ClearModelRef() override { Pixmap.Data = nullptr; }
    int IsDragCreated() override { return 0; }
    DVCommand* NewCreateCommand(DVWindow*, DVShapeCollection*, const DVWPoint&) override { return nullptr; }
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    DVCommand* NewResizeCommand(DVWindow*, DVShapeCollection*, DVWPoint&, int) override { return nullptr; }
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetLocation(DVWPoint& out) override { out = Location; }
    using DVShape::SetBounds;
    void SetBounds(const DVWRect& r) override;
    void SetLayoutValid(int flag) override { LayoutValid = flag ? 1 : 0; }
    void UpdateLayout(DVWindow* window) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    int Contains(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    // The anchor moves to p; the box keeps its size and is placed around it by Justify.
    void SetLocation(const DVWPoint& p);
    // The box stays; the anchor moves to the newly chosen point of it.
    void SetJustify(uint32_t j);
    uint32_t GetJustify() const { return Justify; }

private:
    void LayOutIfNeeded(DVWindow* window);
    void PlaceBox(const DVWPoint& size);
    void LocationFromBox();
};

void RegisterPixShapeClasses();
