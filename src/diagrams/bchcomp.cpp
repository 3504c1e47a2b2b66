/*
 * Creates a compartment text box onto an owner shape and keeps it centred under that owner's name
 * label. Creation runs CanCreate, then IsCreateSizeValid, which calls DropOnto to attach the box
 * to the shape under its top-left corner. Every later relayout goes through UpdateLayout, which
 * ends in PlaceIn. Owner transforms reach Place through TransformBounds, and Place repaints around
 * that relayout.
 */
#include "diagrams/bchcomp.h"

#include "framework/window.h"
#include "shapes/shpcol.h"

namespace {

// Class indexes of the owners a compartment accepts, asked in this order.
constexpr int kOwnerClasses[] = {74, 70, 69};
constexpr uint32_t kTopLine = 4;
constexpr int32_t kFontSize = 9;

}  // namespace

DVBchCompartment::DVBchCompartment() : DVLabel(DVTextTool())
{
    // The compartment tag is what CanOwn looks for with FindChild, so an owner that already holds
    // one is refused a second.
    Tag = kShapeTagCompartment;
    ShpAttributes = kTopLine;
    SetOpaqueText(0);
    SetFontSize(kFontSize);
}

DVShape* DVBchCompartment::Clone()
{
    return new DVBchCompartment(*this);
}

int DVBchCompartment::CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point)
{
    // A refusal by the label base returns before the focus history is touched; a null window skips
    // only the clearing.
    if (!DVLabel::CanCreate(window, collection, point))
        return 0;
    if (window != nullptr)
        window->ClearFocusHistory();
    return 1;
}

int DVBchCompartment::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    // Validity rests only on whether DropOnto found an owner: a box dropped on empty canvas, or on
    // an owner that already has a compartment, is rejected.
    DVTextShape::IsCreateSizeValid(window, collection);
    DropOnto(window, collection);
    return GetParent() != nullptr ? 1 : 0;
}

int DVBchCompartment::CanOwn(DVShape* shape)
{
    // Null answers 0, as does a shape already holding a compartment; otherwise the first matching
    // class in kOwnerClasses (class, category, object shapes by the header's enum) answers 1.
    if (shape == nullptr || shape->FindChild(kShapeTagCompartment) != nullptr)
        return 0;
    for (int cls : kOwnerClasses)
        if (shape->IsA(cls))
            return 1;
    return 0;
}

void DVBchCompartment::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // An attached compartment is only placed again, never moved to another owner.
    if (GetParent() != nullptr) {
        Place(window);
        return;
    }
    if (collection == nullptr)
        return;
    DVShape* target = collection->FindDropTarget(window, MathRect.TopLeft(), this);
    if (!CanOwn(target))
        return;
    // The compartment must be a child before PlaceIn, which finds the name label through
    // GetParent.
    target->AddChild(this);
    PlaceIn(window);
}

void DVBchCompartment::UpdateLayout(DVWindow* window)
{
    DVTextShape::UpdateLayout(window);
    PlaceIn(window);
}

void DVBchCompartment::TransformBounds(const DVWPoint&, const DVWPoint&)
{
    DVShape* owner = GetParent();
    // The window comes from the owner's collection, so a compartment without an owner, collection
    // or window stays where it is.
    DVShapeCollection* c = owner != nullptr ? owner->GetCollection() : nullptr;
    if (c != nullptr && c->GetWindow() != nullptr)
        Place(c->GetWindow());
}

void DVBchCompartment::Place(DVWindow* window)
{
    if (window == nullptr)
        return;
    // Invalidating before the move covers the area left behind; clearing the layout flag makes
    // UpdateLayout recompute, and the second Invalidate covers the new area.
    Invalidate(window);
    SetLayoutValid(0);
    UpdateLayout(window);
    Invalidate(window);
}

void DVBchCompartment::PlaceIn(DVWindow* window)
{
    DVShape* owner = GetParent();
    // With no owner, no name label or no window, the compartment is not moved.
    DVShape* label = owner != nullptr ? owner->FindChild(kShapeTagLabel) : nullptr;
    if (label == nullptr || window == nullptr)
        return;
    // The label is laid out first so the bounds measured next match its current text.
    label->UpdateLayout(window);
    DVWRect lb;
    label->GetBounds(lb);
    const int32_t width = MathRect.right - MathRect.left;
    // Example: label left 100, right 300, bottom 50 and compartment width 80 give at = (100 + (200
    // - 80) / 2, 50) = (160, 50).
    const DVWPoint at(lb.left + (lb.right - lb.left - width) / 2, lb.bottom);
    DVTextShape::MoveBy(DVWPoint(at.h - MathRect.left, at.v - MathRect.top));
}

void RegisterBchCompartmentClasses()
{
    // The static flag makes repeated calls no-ops; base shape classes are registered before this
    // one.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchCompartment>();
}
