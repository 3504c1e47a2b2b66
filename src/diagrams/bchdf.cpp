/*
 * Builds the data-flow arrow shape and its specification dialog. Both constructors that create a
 * new arrow set the end adornments from ReverseDirection, which defaults to 1. A double click
 * opens the dialog with a flag it may set. When that flag comes back as 1, the document is marked
 * changed and the adornments are rebuilt between two repaints. Typing on the arrow goes through a
 * label-typing command that creates the name label when first needed.
 */
#include "diagrams/bchdf.h"

#include "framework/document.h"
#include "framework/window.h"
#include "foundation/error.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "shapes/shpcol.h"

DVBchDataFlowShp::DVBchDataFlowShp()
{
    ZZconstructed(this);
    SetAdornments();
}

DVBchDataFlowShp::DVBchDataFlowShp(const DVWPoint& c)
    : DVBchOnLinkShp(DVWPoint(c.h - kHalfLength, c.v), DVWPoint(c.h + kHalfLength, c.v), nullptr)
{
    ZZconstructed(this);
    SetAdornments();
}

DVBchDataFlowShp::DVBchDataFlowShp(const DVBchDataFlowShp& other)
    : DVBchOnLinkShp(other), ReverseDirection(other.ReverseDirection)
{
    ZZconstructed(this);
}

DVBchDataFlowShp::~DVBchDataFlowShp() { ZZdestructed(this); }

DVShape* DVBchDataFlowShp::Clone() { return new DVBchDataFlowShp(*this); }

void DVBchDataFlowShp::SetAdornments()
{
    const uint8_t head = kAdornTriangle | kAdornFilled;
    const uint8_t circle = kAdornCircle;
    // With the default ReverseDirection of 1 the filled head is at the origin and the circle at
    // the end; 0 swaps them.
    AdornOrg = ReverseDirection ? head : circle;
    AdornEnd = ReverseDirection ? circle : head;
}

DVCommand* DVBchDataFlowShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    if (window != nullptr)
        window->ClearFocusHistory();
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    // The document supplies the read-only flag that the dialog is opened with.
    if (doc == nullptr)
        return nullptr;
    char changed = 0;
    auto* dlg = new DVBchDataFlowDlg(this, doc->IsReadOnly() != 0, &changed);
    if (dlg == nullptr)
        return nullptr;
    if (dlg->Create() == 0) {
        delete dlg;
        return nullptr;
    }
    // Only a value of 1 written through changed counts; the first Invalidate covers the old
    // adornments and the second the new ones.
    if (changed == 1) {
        IncrementDocChangeCount();
        Invalidate(window);
        SetAdornments();
        Invalidate(window);
    }
    // Answers null in every case, so the edit is applied directly rather than returned as a
    // command.
    return nullptr;
}

DVShape* DVBchDataFlowShp::CreateNameLabel()
{
    DVWRect b;
    GetBounds(b);
    // The label is placed at the centre of the arrow's bounds.
    return DVBchNewToolLabel(this, 9, b.Center());
}

DVCommand* DVBchDataFlowShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    return DVBchLabelTypingCommand(
        this, window, collection, [](DVShape* s) { return static_cast<DVBchDataFlowShp*>(s)->CreateNameLabel(); });
}

// ---- DVBchDataFlowDlg ---------------------------------------------------------------------------

DVBchDataFlowDlg::DVBchDataFlowDlg(DVBchDataFlowShp* flow, bool readOnly, char* changed)
    : DVBchChoiceDlg(8054, readOnly, changed, kReverse), flow_(flow)
{
}

int32_t DVBchDataFlowDlg::LoadControls()
{
    // A pending error is answered as its code before any control is read or written.
    if (ErrorPending())
        return gError.GetCode();
    if (flow_ != nullptr)
        CheckCtls(flow_->ReverseDirection != 0, kReverse, kReverse);
    return 0;
}

int32_t DVBchDataFlowDlg::StoreControls()
{
    if (ErrorPending())
        return gError.GetCode();
    if (flow_ != nullptr)
        flow_->ReverseDirection = IsCtlChecked(kReverse) ? 1 : 0;
    return 0;
}

void RegisterBchDataFlowClasses()
{
    // The static flag makes repeated calls no-ops; base shape classes are registered first.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchDataFlowShp>();
}
