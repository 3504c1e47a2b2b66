/*
 * Implements the picture shape. Whenever LayoutValid is 0 and a window is given, the operations
 * that create, draw, hit-test or report the box first measure the picture and let PlaceBox put a
 * box of that size around Location by Justify. In the other direction, LocationFromBox keeps the
 * box and moves Location onto its justified point, after SetBounds or SetJustify. Both helpers
 * compute in 64 bits and wrap the result back to 32.
 */
#include "shapes/pixshp.h"

#include "framework/window.h"

// Coordinates wrap in 32 bits, as everywhere in world geometry (values read from a file may be
// anything).
namespace {
int32_t Wrap(int64_t x)
{
    return static_cast<int32_t>(x);
}
}  // namespace

DVPixShape::DVPixShape()
{
    ZZconstructed(this);
}

// Location starts at the box's top-left, the justified point for Justify 0, and LayoutValid 1
// keeps the given rectangle until something clears the flag.
DVPixShape::DVPixShape(const DVWRect& r, const DVPixmap* pm) : DVAbsRectShape(r), LayoutValid(1)
{
    Location = MathRect.TopLeft();
    if (pm != nullptr)
        Pixmap = *pm;
    ZZconstructed(this);
}

DVPixShape::DVPixShape(const DVWRect& r, uint32_t id) : DVAbsRectShape(r), Pixmap(id), LayoutValid(1)
{
    Location = MathRect.TopLeft();
    ZZconstructed(this);
}

// The box starts empty at p, and LayoutValid stays 0, so the first use with a window measures the
// picture and places it on p.
DVPixShape::DVPixShape(const DVWPoint& p, const DVPixmap* pm) : DVAbsRectShape(p, p), Location(p)
{
    if (pm != nullptr)
        Pixmap = *pm;
    ZZconstructed(this);
}

DVPixShape::DVPixShape(const DVWPoint& p, uint32_t id) : DVAbsRectShape(p, p), Pixmap(id), Location(p)
{
    ZZconstructed(this);
}

DVPixShape::DVPixShape(const DVPixmap& pm) : Pixmap(pm)
{
    ZZconstructed(this);
}

DVPixShape::DVPixShape(uint32_t id) : Pixmap(id)
{
    ZZconstructed(this);
}

DVPixShape::DVPixShape(const DVPixShape& other)
    : DVAbsRectShape(other), Pixmap(other.Pixmap), Location(other.Location), LayoutValid(other.LayoutValid),
      Justify(other.Justify)
{
    ZZconstructed(this);
}

DVPixShape::~DVPixShape()
{
    ZZdestructed(this);
    Pixmap.Release();
}

DVShape* DVPixShape::Clone()
{
    return new DVPixShape(*this);
}

DVShape* DVPixShape::CloneShallow()
{
    return new DVRectShape(MathRect, nullptr);
}

int DVPixShape::IsCreateSizeValid(DVWindow* window, DVShapeCollection*)
{
    // The shape is laid out before it answers, so a new shape has its measured box; its size
    // always comes from the picture, so it is always valid.
    LayOutIfNeeded(window);
    return 1;
}

void DVPixShape::DrawShape(DVWindow* window, const DVWRect*)
{
    LayOutIfNeeded(window);
    Pixmap.Draw(window, MathRect);
}

void DVPixShape::SetBounds(const DVWRect& r)
{
    DVAbsRectShape::SetBounds(r);
    // Location follows the new box, so a later layout of the same size puts the box back in the
    // same place.
    LocationFromBox();
}

void DVPixShape::UpdateLayout(DVWindow* window)
{
    // The size is the picture's world size for this window; PlaceBox sets LayoutValid.
    PlaceBox(Pixmap.GetWorldSize(window));
}

void DVPixShape::GetViewBounds(DVWRect& out, DVWindow* window)
{
    LayOutIfNeeded(window);
    out = MathRect;
}

void DVPixShape::MoveBy(const DVWPoint& delta)
{
    // Box and anchor move together, so the justified point stays on Location without a new layout.
    MathRect += delta;
    Location += delta;
}

int DVPixShape::Contains(DVWindow* window, const DVWPoint& point)
{
    LayOutIfNeeded(window);
    return DVAbsRectShape::Contains(window, point);
}

int DVPixShape::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    LayOutIfNeeded(window);
    return DVAbsRectShape::GetBorderPoint(window, toward, out);
}

void DVPixShape::SetLocation(const DVWPoint& p)
{
    Location = p;
    // The current size is kept; if LayoutValid is 0, a later layout measures the picture again
    // anyway.
    PlaceBox(MathRect.Size());
}

void DVPixShape::SetJustify(uint32_t j)
{
    Justify = j;
    LocationFromBox();
}

void DVPixShape::LayOutIfNeeded(DVWindow* window)
{
    // Measuring needs the window's resolution; without one the box stays as it is.
    if (LayoutValid == 0 && window != nullptr)
        UpdateLayout(window);
}

// Example: Justify 1 (centre horizontally, top edge), Location.h 1000, size.h 300: left = 850,
// right = 1150. With Justify & 3 == 3 the left edge stays, but right is still set to left +
// size.h.
void DVPixShape::PlaceBox(const DVWPoint& size)
{
    DVWRect& r = MathRect;
    int64_t h = Location.h, v = Location.v;
    switch (Justify & 3) {
    case 0: r.left = Wrap(h); break;
    // Integer division truncates: with a width of 301 the left edge is Location.h - 150.
    case 1: r.left = Wrap(h - size.h / 2); break;
    case 2: r.left = Wrap(h - size.h); break;
    default: break;
    }
    r.right = Wrap(static_cast<int64_t>(r.left) + size.h);
    switch (Justify & 12) {
    case 0: r.top = Wrap(v); break;
    case 4: r.top = Wrap(v - size.v / 2); break;
    case 8: r.top = Wrap(v - size.v); break;
    default: break;
    }
    r.bottom = Wrap(static_cast<int64_t>(r.top) + size.v);
    LayoutValid = 1;
}

void DVPixShape::LocationFromBox()
{
    const DVWRect& r = MathRect;
    switch (Justify & 3) {
    case 0: Location.h = r.left; break;
    // The sum is taken in 64 bits so that two large edges cannot overflow; left 0 and right 201
    // give 100.
    case 1: Location.h = Wrap((static_cast<int64_t>(r.left) + r.right) / 2); break;
    case 2: Location.h = r.right; break;
    default: break;
    }
    switch (Justify & 12) {
    case 0: Location.v = r.top; break;
    case 4: Location.v = Wrap((static_cast<int64_t>(r.top) + r.bottom) / 2); break;
    case 8: Location.v = r.bottom; break;
    default: break;
    }
    // The box taken from SetBounds counts as laid out, so it is not measured again until the flag
    // is cleared.
    LayoutValid = 1;
}

void RegisterPixShapeClasses()
{
    ZZregister<DVPixShape>();
}
