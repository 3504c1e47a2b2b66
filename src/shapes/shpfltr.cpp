/*
 * Gives each attribute-change kind its body and implements the undoable command that carries one.
 * While the change is attached to shapes as their filter, FilterTools overwrites one field of the
 * drawing tools a shape asks for; Apply passes the value to the shape's setter. The command's
 * Start marks the selection and the unselectable shapes below it. Each do or undo goes through
 * ShowChange, which attaches the change to those marked shapes or attaches null. CommitDone asks
 * every shape to release its filter, and CommitUndone removes the change from any shape that still
 * holds it.
 */
#include "shapes/shpfltr.h"

#include "framework/window.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"

// Each kind touches one field only. For example, DVPenColorChange sets tools.pen.color and leaves
// the pen width as the shape's own tools have it. Apply ignores a null shape.
#define DV_ATTRIBUTE_BODIES(Name, Title, Field, Setter)                       \
    const char* Name::GetName() { return Title; }                            \
    void Name::FilterTools(DVDrawTools& tools) { tools.Field = Value; }      \
    void Name::Apply(DVShape* shape)                                         \
    {                                                                        \
        if (shape != nullptr)                                                \
            shape->Setter(Value);                                            \
    }
DV_ATTRIBUTE_BODIES(DVPenWidthChange, "Pen Width Change", pen.width, SetPenWidth)
DV_ATTRIBUTE_BODIES(DVPenPatternChange, "Pen Pattern Change", pen.pat, SetPenPattern)
DV_ATTRIBUTE_BODIES(DVPenStyleChange, "Pen Style Change", pen.style, SetPenStyle)
DV_ATTRIBUTE_BODIES(DVPenColorChange, "Pen Color Change", pen.color, SetPenColor)
DV_ATTRIBUTE_BODIES(DVBrushPatternChange, "Brush Pattern Change", brush.pat, SetBrushPattern)
DV_ATTRIBUTE_BODIES(DVBrushColorChange, "Brush Color Change", brush.color, SetBrushColor)
DV_ATTRIBUTE_BODIES(DVFontFamilyChange, "Font Family Change", font.FontFamily, SetFontFamily)
DV_ATTRIBUTE_BODIES(DVFontStyleChange, "Font Style Change", font.FontStyle, SetFontStyle)
DV_ATTRIBUTE_BODIES(DVFontSizeChange, "Font Size Change", font.FontSize, SetFontSize)
DV_ATTRIBUTE_BODIES(DVForegroundColorChange, "Foreground Color Change", fore_color, SetForeColor)
DV_ATTRIBUTE_BODIES(DVBackgroundColorChange, "Background Color Change", back_color, SetBackColor)
DV_ATTRIBUTE_BODIES(DVOpaqueTextChange, "Opaque Text Change", opaque_text, SetOpaqueText)
#undef DV_ATTRIBUTE_BODIES

void DVSmoothnessChange::Apply(DVShape* shape)
{
    // There is no FilterTools override, so the drawing tools stay as they are; the value is made
    // permanent through SetSmoothness.
    if (shape != nullptr)
        shape->SetSmoothness(Value);
}

namespace {

// Detaches the change from every shape that still shows it: an undone change leaving the history
// must leave no Filter behind, whatever happened to the marks meanwhile.
class DetachFunctor : public DVShapeFunctor {
public:
    explicit DetachFunctor(DVShapeAttribute* change) : Change(change) {}
    void Apply(DVShape* s) override
    {
        // The test compares pointers, so a shape that holds some other pending change keeps it.
        if (s->Filter == Change)
            s->SetFilter(nullptr);
    }
    DVShapeAttribute* Change;
};

void RefreshMenus(DVWindow* w)
{
    if (w == nullptr)
        return;
    w->UpdateEditMenu();
    w->UpdateAttrMenus();
}

}  // namespace

DVAttributeChangeCommand::DVAttributeChangeCommand(DVShapeCollection* collection, DVShapeAttribute* change)
    : Collection(collection), Change(change)
{
    CmdFlags |= kUndoable;
}

DVAttributeChangeCommand::~DVAttributeChangeCommand()
{
    delete Change;
}

const char* DVAttributeChangeCommand::GetName()
{
    return Change != nullptr ? Change->GetName() : "Shape Attribute";
}

void DVAttributeChangeCommand::Start()
{
    if (Collection != nullptr) {
        Collection->MarkSelected();
        DVMarkIfAncestorMarkedFunctor mark;
        // Only unselectable shapes reach the marker, and of those, a shape with a marked ancestor
        // gets marked. A label under a selected shape therefore changes along with it.
        DVUnselectableOnlyFilter labels(mark);
        Collection->ForEach(labels);
        // The area is measured once the marks are complete but before the change is attached, so
        // it is where the shapes are drawn now.
        Collection->GetInvalidRect(OldArea, ViewWindow, kWalkMarked);
    }
    Do();
}

void DVAttributeChangeCommand::DoIt()
{
    if (Change != nullptr)
        ShowChange(Change);
}

void DVAttributeChangeCommand::UndoIt()
{
    ShowChange(nullptr);
}

void DVAttributeChangeCommand::CommitDone()
{
    if (Change == nullptr || Collection == nullptr)
        return;
    DVReleaseFilterFunctor release;
    // The walk covers every shape of the collection, not just the marked ones.
    Collection->ForEach(release);
}

void DVAttributeChangeCommand::CommitUndone()
{
    if (Change == nullptr || Collection == nullptr)
        return;
    DetachFunctor detach(Change);
    // The walk covers every shape rather than the marked ones, so a shape still holding the change
    // is found wherever the marks now are.
    Collection->ForEach(detach);
}

void DVAttributeChangeCommand::ShowChange(DVShapeAttribute* value)
{
    if (Collection == nullptr)
        return;
    DVWindow* w = ViewWindow;
    Collection->DrawHandles(w, nullptr);
    Collection->SelectMarked();
    if (w != nullptr)
        w->Invalidate(&OldArea);
    // Unlike a collection change, the value is attached to each marked shape, not to the
    // collection. Null detaches it from them.
    Collection->SetShapeFilterOnMarked(value);
    if (!NewAreaKnown) {
        Collection->GetInvalidRect(NewArea, w, kWalkMarked);
        NewAreaKnown = 1;
    }
    if (w != nullptr)
        w->Invalidate(&NewArea);
    RefreshMenus(w);
}
