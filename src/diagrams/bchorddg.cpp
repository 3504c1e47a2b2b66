/*
 * Implements the two dialogs that list what a class inherits, both on resource 8001 and both
 * filled from lines the caller prepares. Pressing Spec... or double-clicking a line opens the
 * read-only specification dialog of the entry at the same index in the inherited collection, so
 * the lines must follow the collection's order. The operations dialog can also copy the selected
 * operation over a target and close with the changed flag set.
 */
#include "diagrams/bchorddg.h"

#include <string>

#include "diagrams/bchclsdl.h"

// ---------------------------------------------------------------------------------------------
// DVBchInhAttrDlg

DVBchInhAttrDlg::DVBchInhAttrDlg(DVBchClsAttrCol* inherited, SLIST lines)
    : inherited_(inherited), lines_(lines)
{
    SetResourceId(8001);
}

long DVBchInhAttrDlg::OnCreate()
{
    xvt_vobj_set_title(win_, "Inherited Attributes");
    SetTitleText("Inherited Attributes");
    ListSetContents(kList, lines_);
    // The first line starts selected, so Spec... works without a click.
    ListSetSel(kList, 0, 1);
    // The attributes dialog offers no action buttons: controls 4 to 6 are hidden.
    ShowCtls(kAction1, kAction3, 0);
    SetCtlTitle(kSpec, "Spec...");
    xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVBchInhAttrDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kSpec:
        ShowSpec();
        break;
    case kCancel:
        SetClosePending(1);
        break;
    case kList:
        if (info.v.lbox.dbl_click)
            ShowSpec();
        break;
    default:
        break;
    }
    return 0;
}

void DVBchInhAttrDlg::ShowSpec()
{
    int index = ListGetSelIndex(kList);
    // A negative index (nothing selected), a null collection or an index with no entry ends here
    // without a dialog.
    DVBchClsAttr* attr = index >= 0 && inherited_ != nullptr ? inherited_->GetAt(index) : nullptr;
    if (attr == nullptr)
        return;
    // An attribute that comes from a relation gets a note instead of the spec dialog.
    if (attr->IsFromRelation()) {
        xvt_dm_post_note("A has relation");
        return;
    }
    char changed = 0;
    auto* d = new DVBchClsAttrDlg(attr, true, &changed);
    // The dialog is deleted here only when Create returns 0; changed is not read afterwards, since
    // the spec is shown read-only.
    if (d->Create() == 0)
        delete d;
}

// ---------------------------------------------------------------------------------------------
// DVBchInhOpDlg

DVBchInhOpDlg::DVBchInhOpDlg(DVBchClsOpCol* inherited, SLIST lines, bool readOnly, DVBchClsOp* target,
                             char* changed)
    : inherited_(inherited), lines_(lines), readOnly_(readOnly ? 1 : 0), target_(target),
      changed_(changed != nullptr ? changed : &ownChanged_)
{
    // changed_ points to the caller's flag, or to ownChanged_ when none is given, and it starts at
    // 0 in both cases.
    SetResourceId(8001);
    *changed_ = 0;
}

long DVBchInhOpDlg::OnCreate()
{
    xvt_vobj_set_title(win_, "Inherited Operations");
    SetTitleText("Inherited Operations");
    ListSetContents(kList, lines_);
    ListSetSel(kList, 0, 1);
    SetCtlTitle(kOverride, "Override");
    // Override is shown only when editable; the action controls after it, up to 6, stay hidden.
    ShowCtl(kOverride, !readOnly_);
    ShowCtls(kOverride + 1, kAction3, 0);
    SetCtlTitle(kSpec, "Spec...");
    xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVBchInhOpDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kSpec:
        ShowSpec();
        break;
    case kCancel:
        SetClosePending(1);
        break;
    case kOverride: {
        int index = ListGetSelIndex(kList);
        DVBchClsOp* op = index >= 0 && inherited_ != nullptr ? inherited_->GetAt(index) : nullptr;
        // Without both a selected operation and a target, nothing happens; otherwise the target is
        // overwritten, the flag is set and the dialog closes.
        if (op == nullptr || target_ == nullptr)
            break;
        *target_ = *op;
        *changed_ = 1;
        SetClosePending(1);
        break;
    }
    case kList:
        if (info.v.lbox.dbl_click)
            ShowSpec();
        break;
    default:
        break;
    }
    return 0;
}

void DVBchInhOpDlg::ShowSpec()
{
    int index = ListGetSelIndex(kList);
    DVBchClsOp* op = index >= 0 && inherited_ != nullptr ? inherited_->GetAt(index) : nullptr;
    if (op == nullptr)
        return;
    // The superclass's name: the line up to its first ':', without the export-control mark.
    char buf[1024] = "";
    // For a line "| Shape: Draw", the part before ':' is "| Shape", and skipping '|' and spaces
    // leaves "Shape"; a line made only of those characters gives an empty name.
    std::string line = ListGetElt(kList, index, buf, sizeof buf) != nullptr ? buf : "";
    line = line.substr(0, line.find(':'));
    size_t start = line.find_first_not_of("| ");
    // The name is kept in the member superclass_, whose address the spec dialog receives.
    superclass_.SetNameString(start == std::string::npos ? "" : line.c_str() + start, '\n');
    char changed = 0;
    auto* d = new DVBchClsOpDlg(op, &superclass_, true, &changed);
    if (d->Create() == 0)
        delete d;
}
