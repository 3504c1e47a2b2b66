/*
 * Implements the class-diagram adornment: a fixed square drawn as a triangle that holds its one
 * letter, attached as the child of the class or class relation under its centre. Creation is valid
 * only when that attachment succeeds, so an adornment can't be left on empty canvas or on an owner
 * that refuses its letter. Resizing only recentres it. GetOutline returns the one shared triangle
 * outline for every adornment.
 */
#include "diagrams/bchprop.h"

#include <cstring>

#include "diagrams/bchrelsh.h"
#include "framework/window.h"
#include "shapes/shpcol.h"

namespace {

// Half the side of the square made at creation.
constexpr int32_t kHalfSize = 1000;
constexpr int kClassShape = 74;
constexpr int kRelationShape = 72;

}  // namespace

void DVBchTriangleOutline::GeneratePoints()
{
    // An equilateral triangle, top edge horizontal, apex below; 866 = trunc(sqrt(3) * 1000 / 2).
    const DVWPoint points[] = {DVWPoint(0, 0), DVWPoint(1000, 0), DVWPoint(500, 866), DVWPoint(0, 0)};
    // The first point is repeated at the end to close the outline, hence four points for three
    // corners.
    SetRawPoints(points, 4);
}

void DVBchTriangleOutline::Build() { SetBuiltPoints(RawPoints(), RawCount()); }

DVBchTriangleOutline& DVBchTriangleOutline::Get()
{
    // A function-local instance, made on the first call and shared by every adornment.
    static DVBchTriangleOutline outline;
    return outline;
}

DVBchPropShp::DVBchPropShp() { ZZconstructed(this); }

DVBchPropShp::DVBchPropShp(const DVWPoint& point, char letter)
    : DVFstPgonShape(DVWRect(point.h - kHalfSize, point.v - kHalfSize, point.h + kHalfSize, point.v + kHalfSize),
                     nullptr),
      Property(letter)
{
    ZZconstructed(this);
}

DVBchPropShp::DVBchPropShp(const DVBchPropShp& other) : DVFstPgonShape(other), Property(other.Property)
{
    ZZconstructed(this);
}

DVBchPropShp::~DVBchPropShp() { ZZdestructed(this); }

DVShape* DVBchPropShp::Clone() { return new DVBchPropShp(*this); }

void DVBchPropShp::GetLocation(DVWPoint& out)
{
    // Integer halving truncates: a rectangle from 0 to 3 has its centre at 1.
    out = DVWPoint((MathRect.left + MathRect.right) / 2, (MathRect.top + MathRect.bottom) / 2);
}

void DVBchPropShp::SetBounds(const DVWRect& r)
{
    // Width and height come from the current rectangle, so only r's centre counts: a 2000-wide
    // shape with r from 0 to 500 recentres on 250, giving left -750 and right 1250; adding w to
    // the left edge keeps an odd width exact.
    const int32_t w = MathRect.right - MathRect.left, h = MathRect.bottom - MathRect.top;
    const int32_t ch = (r.left + r.right) / 2, cv = (r.top + r.bottom) / 2;
    MathRect = DVWRect(ch - w / 2, cv - h / 2, ch - w / 2 + w, cv - h / 2 + h);
}

bool DVBchPropShp::Accepts(char letter, DVShape* target)
{
    if (target == nullptr)
        return false;
    // 'A' hangs only on a class; 'F', 'S' and 'V' hang only on a class relation, by its drawing
    // kind: F on kinds 0 to 3, S on 0 to 2, V only on 3. Any other letter is refused.
    if (letter == 'A')
        return target->IsA(kClassShape) != 0;
    if (!target->IsA(kRelationShape))
        return false;
    // The cast rests on the IsA check just above.
    const uint8_t kind = static_cast<DVBchClsRelShp*>(target)->GetDrawKind();
    switch (letter) {
    case 'F': return kind <= 3;
    case 'S': return kind <= 2;
    case 'V': return kind == 3;
    default: return false;
    }
}

void DVBchPropShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // An adornment that is already attached, or one dropped without a collection, stays where it
    // is.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint centre;
    GetLocation(centre);
    DVShape* target = collection->FindDropTarget(window, centre, this);
    // A missing or refusing target leaves the adornment without a parent.
    if (Accepts(Property, target))
        target->AddChild(this);
}

int DVBchPropShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    if (!DVFstPgonShape::IsCreateSizeValid(window, collection))
        return 0;
    // The drop decides validity: a shape that found no owner reports 0.
    DropOnto(window, collection);
    return GetParent() != nullptr;
}

void DVBchPropShp::DrawOutline(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    // The outline tools are applied first, so the base DrawShape draws the polygon with them.
    GetOutlineTools(tools);
    window->SetDrawTools(tools);
    DVFstPgonShape::DrawShape(window, clip);
}

void DVBchPropShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    DVFstPgonShape::DrawShape(window, clip);
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    // The letter takes the pen's colour and is drawn without an opaque background.
    tools.fore_color = tools.pen.color;
    tools.back_color = 0x0BFFFFFF;
    tools.opaque_text = 0;
    tools.font = DVFont{8, 8, 9};
    window->SetDrawTools(tools);
    int32_t leading = 0, ascent = 0, descent = 0;
    window->GetFontMetrics(&leading, &ascent, &descent);
    const char text[2] = {Property, 0};
    const int32_t w = window->GetTextWidth(text, 1);
    // The letter is centred across the rectangle, with its baseline leading plus ascent below the
    // top edge.
    window->DrawText((MathRect.left + MathRect.right - w) / 2, MathRect.top + leading + ascent, text, 1);
}

void RegisterBchPropClasses()
{
    // The static flag makes repeated calls register the class only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVBchPropShp>();
}
