/*
 * Draws notes: folded-corner boxes with a text label, attached to the shape they were created over
 * by a dashed line. The shared outline is built once and stretched into each note's rectangle. On
 * creation or drop, DropOnto makes the note a child of the shape under its centre. PlaceAttachLine
 * then sets Origin and End from both borders, and it runs again after every resize and drop.
 * MoveBy only shifts the stored ends with the note. GetInvalidRect and DrawShape include the line
 * only while the note has a parent.
 */
#include "diagrams/bchnote.h"

#include "framework/document.h"
#include "framework/window.h"
#include "framework/viewxfrm.h"
#include "shapes/shputil.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

// ---- DVBchNoteOutline -------------------------------------------------------------------------

DVBchNoteOutline& DVBchNoteOutline::Get()
{
    // A function-local static gives the single outline instance that every note uses.
    static DVBchNoteOutline outline;
    return outline;
}

void DVBchNoteOutline::GeneratePoints()
{
    // The rectangle with its lower-left corner cut off, then the fold drawn inside it.
    static const DVWPoint points[] = {
        DVWPoint(1000, 5000), DVWPoint(1000, 4000), DVWPoint(0, 4000),     DVWPoint(0, 0),
        DVWPoint(10000, 0),   DVWPoint(10000, 5000), DVWPoint(1000, 5000), DVWPoint(1000, 4000),
        DVWPoint(0, 4000),    DVWPoint(1000, 5000),
    };
    // The count is taken from the array's size, so adding points needs no other change.
    SetRawPoints(points, static_cast<int>(sizeof points / sizeof points[0]));
}

void DVBchNoteOutline::Build()
{
    // The raw points become the built outline unchanged.
    SetBuiltPoints(RawPoints(), RawCount());
}

// ---- DVBchNoteShp -----------------------------------------------------------------------------

DVBchNoteShp::DVBchNoteShp(const DVWPoint& center)
    : DVFstPgonShape(DVWPoint(center.h - kWidth / 2, center.v - kHeight / 2),
                     DVWPoint(center.h + kWidth / 2, center.v + kHeight / 2), nullptr)
{
    // The label begins kFold units in from the left edge, so text starts clear of the folded
    // corner, and it spans the note's full height.
    auto* label = new DVLabel(DVWPoint(MathRect.left + kFold, MathRect.top),
                              DVWPoint(MathRect.right, MathRect.bottom), nullptr);
    label->Tag = kShapeTagLabel;
    label->SetOpaqueText(0);
    label->SetFontSize(9);
    label->SetJustify(0);
    AddChild(label);
}

DVBchNoteShp::DVBchNoteShp(const DVBchNoteShp& other) : DVFstPgonShape(other)
{
    // The copy has no owner yet, so it keeps no line ends until PlaceAttachLine runs for it.
    Origin = DVWPoint();
    End = DVWPoint();
}

DVShape* DVBchNoteShp::Clone()
{
    return new DVBchNoteShp(*this);
}

void DVBchNoteShp::GetLocation(DVWPoint& out)
{
    out = MathRect.Center();
}

int DVBchNoteShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    // The base test of DVShape is used, and only a valid size leads to attaching.
    const int valid = DVShape::IsCreateSizeValid(window, collection);
    if (valid) {
        DropOnto(window, collection);
        // The line shows at once rather than after the next move.
        PlaceAttachLine();
    }
    return valid;
}

void DVBchNoteShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // A note that already has an owner keeps it, so a moved note is never passed to another shape.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint center;
    GetLocation(center);
    // Unlike messages and objects, any shape found under the centre can own a note.
    if (DVShape* target = collection->FindDropTarget(window, center, this))
        target->AddChild(this);
}

void DVBchNoteShp::SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight)
{
    // The line is recomputed after every bounds change, so it follows a resized note.
    DVFstPgonShape::SetBounds(topLeft, bottomRight);
    PlaceAttachLine();
}

void DVBchNoteShp::MoveBy(const DVWPoint& delta)
{
    DVFstPgonShape::MoveBy(delta);
    // During a move, both ends shift by the same delta, End included. For example, a delta of
    // (200,-100) moves each end 200 right and 100 up. The true end on the owner is set again when
    // the note is dropped.
    Origin = DVWPoint(Origin.h + delta.h, Origin.v + delta.v);
    End = DVWPoint(End.h + delta.h, End.v + delta.v);
}

void DVBchNoteShp::PlaceAttachLine()
{
    DVShape* owner = GetParent();
    DVShapeCollection* c = GetCollection();
    DVWindow* window = c != nullptr ? c->GetWindow() : nullptr;
    // Without an owner or a window the old ends are kept.
    if (owner == nullptr || window == nullptr)
        return;
    DVWPoint ownerCenter, center;
    owner->GetCenter(ownerCenter, window);
    GetCenter(center, window);
    // A border that cannot be crossed leaves the end on the centre.
    Origin = center;
    // Origin starts at the note's centre and is moved to the note's border on the side facing the
    // owner's centre.
    GetBorderPoint(window, ownerCenter, Origin);
    End = ownerCenter;
    // End starts at the owner's centre and is moved to the owner's border on the side facing the
    // note.
    owner->GetBorderPoint(window, center, End);
}

void DVBchNoteShp::GetInvalidRect(DVWRect& out, DVWindow* window)
{
    GetViewBounds(out, window);
    // The ends are added only while the note has an owner, matching when DrawShape draws the line.
    if (GetParent() != nullptr) {
        out |= DVWRect(Origin, Origin);
        out |= DVWRect(End, End);
    }
    if (window == nullptr)
        return;
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    tools.pen.width = 1;
    // The width of 1 stays unless this shape's own tools replace it.
    GetDrawTools(tools);
    // The pen width is turned into pixels at the window's magnification: width 1 at magnification
    // 1.5 rounds to 2.
    const int32_t d = RoundHalfAway(static_cast<float>(tools.pen.width) * window->GetHorzMag());
    window->OutsetByPixels(out, ClampShort(d), ClampShort(d));
    // A fixed margin goes around the pen outset, so the line's edges are repainted too.
    window->OutsetByPixels(out, kRepaintMarginPx, kRepaintMarginPx);
}

void DVBchNoteShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    DVFstPgonShape::DrawShape(window, clip);
    // The dashed line is drawn only while the note has an owner.
    if (GetParent() != nullptr)
        window->DrawDashedLine(Origin, End, kDash);
}

DVCommand* DVBchNoteShp::ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection)
{
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    // A missing document blocks typing here, and so does a read-only one.
    if (doc == nullptr || doc->IsReadOnly())
        return nullptr;
    // Typing starts only when the click falls on the label; a click elsewhere on the note returns
    // no command.
    DVShape* label = FindChild(kShapeTagLabel);
    if (label == nullptr || label->HitTest(window, point) == nullptr)
        return nullptr;
    return NewTypingCommand(window, collection);
}

DVCommand* DVBchNoteShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    // Only a read-only document blocks typing here; with no document found, typing still goes
    // ahead.
    if (doc != nullptr && doc->IsReadOnly())
        return nullptr;
    // Typing is passed to the label, and a note without its label gives no command.
    DVShape* label = FindChild(kShapeTagLabel);
    return label != nullptr ? label->NewTypingCommand(window, collection) : nullptr;
}

void RegisterBchNoteClasses()
{
    // The static flag makes every call after the first do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchNoteShp>();
}
