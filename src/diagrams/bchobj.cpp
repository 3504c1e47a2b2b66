/*
 * Builds object shapes: cloud outlines holding a name label and a compartment. They can nest
 * inside other objects and can be drawn as a stack for multiple instances. Clicks on the label or
 * the compartment start typing there. A double click opens DVBchObjDlg, which reads and writes the
 * name, Def and MultInst, and repaints the whole tree when something changed. Dropped chooses
 * between leaving the parent and joining an object under the centre. When MultInst is set, drawing
 * and view bounds add two offset copies behind the shape.
 */
#include "diagrams/bchobj.h"

#include <memory>
#include <string>

#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchelem.h"
#include "foundation/error.h"
#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

namespace {

// Half the side of the square a new object is given, making it 10000 by 10000 units.
constexpr int32_t kPrototypeHalfSize = 5000;
// Left edge on the anchor, centred vertically.
constexpr uint32_t kNameJustify = 4;

// The helper tolerates a null window, so callers need not test for one.
void ClearFocusHistory(DVWindow* window)
{
    if (window != nullptr)
        window->ClearFocusHistory();
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

DVBchObjShp::DVBchObjShp()
{
    ZZconstructed(this);
}

DVBchObjShp::DVBchObjShp(const DVWPoint& point)
    : DVFstPgonShape(point - DVWPoint(kPrototypeHalfSize, kPrototypeHalfSize),
                     point + DVWPoint(kPrototypeHalfSize, kPrototypeHalfSize), nullptr)
{
    DVWPoint topLeft = MathRect.TopLeft();
    DVWPoint bottomRight = MathRect.BottomRight();
    // The corners pass through ConstrainPoint before they are stored, so the stored rectangle may
    // differ from the plain square.
    ConstrainPoint(topLeft, bottomRight);
    MathRect.Set(topLeft, bottomRight);
    // The name starts at the box's left edge, halfway down, and grows to the right.
    DVBchAddNameLabel(this, DVWRect(MathRect.left + 1000, MathRect.top + 1500, MathRect.right, MathRect.bottom),
                      kNameJustify);
    // The name label's rectangle starts 1000 units in from the left and 1500 down from the top.
    // For a square from (-5000,-5000) it starts at (-4000,-3500).
    ZZconstructed(this);
}

// The copy keeps the multiple-instance flag along with the node and the outline shape.
DVBchObjShp::DVBchObjShp(const DVBchObjShp& other) : DVNode(other), DVFstPgonShape(other), MultInst(other.MultInst)
{
    ZZconstructed(this);
}

DVBchObjShp::~DVBchObjShp()
{
    ZZdestructed(this);
}

DVShape* DVBchObjShp::Clone()
{
    return new DVBchObjShp(*this);
}

int DVBchObjShp::IsA(int classCode)
{
    // IsKindOf matches this class code and, by its name, the codes this class derives from.
    return IsKindOf(classCode, kClsBchObjShp);
}

DVFstPgonOutline* DVBchObjShp::GetOutline()
{
    // Every object uses the same cloud outline.
    return &DVBchCloudOutline::Get();
}

// ---- gestures -------------------------------------------------------------------------------

DVCommand* DVBchObjShp::ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection)
{
    // Typing never starts in a read-only document, nor without one.
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (doc == nullptr || doc->IsReadOnly())
        return nullptr;
    // Children are tested in order, and the first hit label or compartment decides. A hit on any
    // other child is passed over.
    for (DVShape* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
        if (c->HitTest(window, point) == nullptr)
            continue;
        // A hit on the label goes through this shape's own typing command, which types into the
        // name label.
        if (c->Tag == kShapeTagLabel)
            return NewTypingCommand(window, collection);
        // A hit on the compartment types in the compartment itself, after the window's focus
        // history is cleared.
        if (c->Tag == kShapeTagCompartment) {
            ClearFocusHistory(window);
            return c->NewTypingCommand(window, collection);
        }
    }
    return nullptr;
}

DVCommand* DVBchObjShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    // Unlike a note, an object with no document gives no typing command.
    if (doc == nullptr || doc->IsReadOnly())
        return nullptr;
    return DVBchNewTypingCommand(GetNameLabel(), window, collection);
}

void DVBchObjShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    // Nothing is done without a window, since re-placing the compartment needs one.
    DVShapeCollection* col = GetCollection();
    if (child == nullptr || col == nullptr || col->GetWindow() == nullptr)
        return;
    if (child->Tag != kShapeTagLabel && child->Tag != kShapeTagCompartment)
        return;
    // Only the label's text is taken as the name. The compartment is re-placed below in either
    // case, so it follows text of either kind.
    if (child->Tag == kShapeTagLabel)
        DVBchTakeTypedName(child);
    // The compartment is re-placed only when the child with that tag really is a compartment.
    DVShape* compartment = FindChild(kShapeTagCompartment);
    if (compartment != nullptr && compartment->IsA(kClsBchCompartment))
        static_cast<DVBchCompartment*>(compartment)->Place(col->GetWindow());
}

DVCommand* DVBchObjShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    ClearFocusHistory(window);
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (doc == nullptr)
        return nullptr;
    DVWRect before;
    // The whole tree's area is taken before the dialog, so the stacked copies and children are
    // repainted as they were.
    if (window != nullptr)
        GetTreeInvalidRect(before, window);
    char changed = 0;
    auto* dlg = new DVBchObjDlg(this, doc->IsReadOnly() != 0, &changed);
    if (dlg->Create() == 0) {
        delete dlg;
        return nullptr;
    }
    // Any nonzero flag counts as a change; the document's count rises and the old and new tree
    // areas are repainted.
    if (changed) {
        IncrementDocChangeCount();
        if (window != nullptr) {
            window->Invalidate(&before);
            InvalidateTree(window);
        }
    }
    return nullptr;
}

// ---- geometry -------------------------------------------------------------------------------

void DVBchObjShp::GetLocation(DVWPoint& out)
{
    out = MathRect.Center();
}

DVWPoint DVBchObjShp::GetInstanceOffset() const
{
    // The sizes are taken as doubles, so the difference of two large coordinates cannot overflow.
    const double w = static_cast<double>(MathRect.right) - MathRect.left;
    const double h = static_cast<double>(MathRect.bottom) - MathRect.top;
    // The stack offset is 10% of the width to the right and 10% of the height upwards. A 10000 by
    // 10000 object gives (1000,-1000), truncated toward zero.
    return DVWPoint(static_cast<int32_t>(w * 0.1), -static_cast<int32_t>(h * 0.1));
}

void DVBchObjShp::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // A single object needs only the base bounds.
    DVFstPgonShape::GetViewBounds(out, window);
    if (MultInst == 0)
        return;
    const DVWPoint d = GetInstanceOffset();
    const DVWRect single = out;
    // Both copies are added, one offset once and one twice, so the bounds cover the whole stack.
    out |= single + d;
    out |= single + d + d;
}

// ---- nesting --------------------------------------------------------------------------------

void DVBchObjShp::Dropped(DVWindow* window, DVShapeCollection* collection)
{
    // A nested object can only leave its parent here, and a free one can only join one, so one
    // drop never does both.
    if (GetParent() != nullptr)
        DropOff(window, collection);
    else
        DropOnto(window, collection);
}

void DVBchObjShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // A nested object stays where it is, and with no collection there is nothing to search.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint c;
    DVShape::GetCenter(c, window);
    DVShape* target = collection->FindDropTarget(window, c, this);
    // Only another object can take this one as a child.
    if (target != nullptr && target->IsA(kClsBchObjShp))
        target->AddChild(this);
}

void DVBchObjShp::DropOff(DVWindow* window, DVShapeCollection*)
{
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return;
    DVWPoint c;
    DVShape::GetCenter(c, window);
    // The object leaves its parent only when its centre is no longer on the parent; a move within
    // the parent keeps the nesting.
    if (parent->HitTest(window, c) == nullptr)
        RemoveFromParent();
}

// ---- drawing --------------------------------------------------------------------------------

void DVBchObjShp::DrawOutline(DVWindow* window, const DVWRect*)
{
    // Only the outline polygon is drawn, with none of the shape's extras.
    DrawOutlinePolygon(window);
}

void DVBchObjShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (MultInst != 0) {
        const DVWPoint d = GetInstanceOffset();
        const DVWRect rect = MathRect;
        // The copy offset twice is drawn first and the copy offset once second, so the nearer copy
        // covers the farther one, and the shape itself is drawn last on top.
        for (int times : {2, 1}) {
            // MathRect is shifted for a moment so that GetScaledOutline gives the outline at the
            // copy's place.
            MathRect = rect + DVWPoint(d.h * times, d.v * times);
            int n = 0;
            std::unique_ptr<DVWPoint[]> points(GetScaledOutline(n));
            // The rectangle is restored before the null check, so the early return leaves the
            // shape where it was.
            MathRect = rect;
            if (points == nullptr)
                return;
            // n receives the point count from GetScaledOutline.
            window->DrawPolygon(points.get(), n);
        }
    }
    DVFstPgonShape::DrawShape(window, clip);
}

// ---- DVBchObjDlg ----------------------------------------------------------------------------

DVBchObjDlg::DVBchObjDlg(DVBchObjShp* shape, bool readOnly, char* changed)
    : DVBchSpecDlg(8056, readOnly, changed), shape_(shape)
{
}

void DVBchObjDlg::Load()
{
    // While an error is pending, the controls are not filled.
    if (gError.IsPending())
        return;
    if (DVShape* label = shape_->GetNameLabel()) {
        std::unique_ptr<char[]> name(DVBchGetLabelText(label));
        // A missing label text shows as an empty field.
        SetCtlTitle(kName, name != nullptr ? name.get() : "");
    }
    // Def's lines are joined with '\n' for the text control.
    std::unique_ptr<char[]> def(shape_->Def.GetText('\n'));
    SetCtlTitle(kDef, def != nullptr ? def.get() : "");
    // The multiple-instance box is checked exactly when MultInst is nonzero.
    CheckCtls(shape_->MultInst != 0, kMultInst, kMultInst);
}

void DVBchObjDlg::Enable(bool editable)
{
    // OK follows the editable state, while Cancel stays enabled, so a read-only dialog can still
    // be closed.
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    EnableCtls(3, kMultInst, editable);
}

void DVBchObjDlg::Store()
{
    if (gError.IsPending())
        return;
    DVShape* label = shape_->GetNameLabel();
    // An empty name (or one that shows no character) leaves the label as it was; blank lines around
    // a name are not part of it.
    const std::string name = NameAsTyped(GetCtlText(kName).c_str());
    if (label != nullptr && !name.empty())
        DVBchSetLabelText(label, name.c_str());
    // Def is written only when the dialog has that control.
    if (GetCtl(kDef) != nullptr)
        shape_->Def.SetText(GetCtlText(kDef).c_str(), '\n');
    // MultInst is stored only as 0 or 1.
    shape_->MultInst = IsCtlChecked(kMultInst) ? 1 : 0;
}

long DVBchObjDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        Cancel();
        break;
    case kName:
    case kDef:
        // An edit marks the dialog changed only when TextChanged reports that the text really
        // changed.
        if (TextChanged(info))
            MarkChanged();
        break;
    case kMultInst:
        // The box is toggled by hand and the dialog marked changed each time it is clicked.
        ToggleCtlCheck(kMultInst);
        MarkChanged();
        break;
    default:
        break;
    }
    // Every control gives the result 0, handled or not.
    return 0;
}

void RegisterBchObjShpClasses()
{
    // The static flag makes every call after the first do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchObjShp>();
}
