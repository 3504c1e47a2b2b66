/*
 * Implements the grouped shape by forwarding drawing, bounds, moves, hit tests and filters to its
 * own collection ShpCol. Copying walks the other compound's collection with a local functor that
 * clones each member into the new one. DrawRect and InvalidateRect are filled on first request
 * while zero, and ClearCaches empties them after MoveBy and SetViewBounds.
 */
#include "shapes/cmpshp.h"

#include "shapes/shpfnctr.h"

namespace {

// Appends a clone of each visited shape to Target; a shape whose Clone returns null is skipped, so
// the copy can hold fewer members.
class CloneIntoFunctor : public DVShapeFunctor {
public:
    explicit CloneIntoFunctor(DVCompoundShape* target) : Target(target) {}
    void Apply(DVShape* shape) override
    {
        DVShape* copy = shape->Clone();
        if (copy != nullptr)
            Target->AddShape(copy);
    }

private:
    DVCompoundShape* Target;
};

class SetFilterFunctor : public DVShapeFunctor {
public:
    explicit SetFilterFunctor(DVShapeAttribute* filter) : Filter(filter) {}
    void Apply(DVShape* shape) override { shape->SetFilter(Filter); }

private:
    DVShapeAttribute* Filter;
};

}  // namespace

DVCompoundShape::DVCompoundShape()
{
    ZZconstructed(this);
}

DVCompoundShape::DVCompoundShape(const DVCompoundShape& other) : DVShape()
{
    ZZconstructed(this);
    CloneIntoFunctor clone(this);
    // ForEach takes a non-const collection, so the cast is needed to walk the other's members.
    const_cast<DVShapeCollection&>(other.ShpCol).ForEach(clone);
}

DVCompoundShape::~DVCompoundShape()
{
    ZZdestructed(this);
}

DVShape* DVCompoundShape::Clone()
{
    return new DVCompoundShape(*this);
}

void DVCompoundShape::Draw(DVWindow* window, const DVWRect* clip)
{
    // A hidden compound, or one whose view misses the clip, draws nothing; with a null clip the
    // intersection test is skipped.
    if (IsHidden() || (clip != nullptr && !IntersectsRect(window, *clip)))
        return;
    ShpCol.Draw(window, clip);
}

void DVCompoundShape::DrawOutline(DVWindow* window, const DVWRect* clip)
{
    if (IsHidden() || (clip != nullptr && !IntersectsRect(window, *clip)))
        return;
    ShpCol.DrawOutlines(window, clip);
}

void DVCompoundShape::GetBounds(DVWRect& out)
{
    ShpCol.GetBounds(out);
}

void DVCompoundShape::SetViewBounds(DVWindow* window, const DVWRect& r)
{
    ShpCol.MapToRect(window, r);
    ClearCaches();
}

void DVCompoundShape::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // Once filled, the cached rectangle is reused until ClearCaches, even when a different window
    // is passed.
    if (DrawRect.IsZero())
        ShpCol.GetViewBounds(DrawRect, window);
    out = DrawRect;
}

void DVCompoundShape::GetInvalidRect(DVWRect& out, DVWindow* window)
{
    if (InvalidateRect.IsZero()) {
        // The members' invalid area comes first, then the functor unites each child's area into
        // it.
        ShpCol.GetInvalidRect(InvalidateRect, window);
        DVInvalidRectUnionFunctor children(window, &InvalidateRect);
        ApplyChildren(children);
    }
    out = InvalidateRect;
}

void DVCompoundShape::MoveBy(const DVWPoint& delta)
{
    ShpCol.MoveBy(delta);
    ClearCaches();
}

int DVCompoundShape::Contains(DVWindow* window, const DVWPoint& point)
{
    DVWRect r;
    GetViewBounds(r, window);
    // The test uses the cached view bounds rather than the members' outlines, so gaps between
    // members count as inside.
    return r.Contains(point);
}

DVShape* DVCompoundShape::HitTest(DVWindow* window, const DVWPoint& point)
{
    if (IsHidden())
        return nullptr;
    // A hit on any member answers the compound itself, while HitTestDeep answers the member found.
    return ShpCol.FindShape(window, point) != nullptr ? this : nullptr;
}

DVShape* DVCompoundShape::HitTestDeep(DVWindow* window, const DVWPoint& point)
{
    if (IsHidden())
        return nullptr;
    return ShpCol.FindShapeDeep(window, point);
}

void DVCompoundShape::SetFilter(DVShapeAttribute* filter)
{
    SetFilterFunctor set(filter);
    ShpCol.ForEach(set);
    Filter = filter;
}

void DVCompoundShape::ReleaseFilter()
{
    // With no filter recorded, the members are left untouched.
    if (Filter == nullptr)
        return;
    DVReleaseFilterFunctor release;
    ShpCol.ForEach(release);
    Filter = nullptr;
}

void DVCompoundShape::RemoveShape(DVShape* shape)
{
    if (shape != nullptr)
        ShpCol.Remove(shape);
}

void DVCompoundShape::InsertFirstShape(DVShape* shape)
{
    if (shape != nullptr)
        ShpCol.InsertFirst(shape);
}

void DVCompoundShape::AppendShape(DVShape* shape)
{
    if (shape != nullptr)
        ShpCol.Add(shape);
}

void DVCompoundShape::ClearCaches()
{
    DrawRect = DVWRect();
    InvalidateRect = DVWRect();
}

void RegisterCompoundShapeClasses()
{
    ZZregister<DVCompoundShape>();
}
