/*
 * Implements the specification dialogs of class diagrams. DVBchSpecDlg is the shared base:
 * OnCreate loads the controls, enables them and selects the first text field, and Ok stores only
 * when there is a change and CanStore agrees, while the changed flag it shares with the caller
 * tells the caller the outcome. DVBchChoiceDlg handles one radio group plus one check box.
 * DVBchClsSpecDlg edits a class: Load takes working copies of its attributes and operations,
 * sub-dialogs edit those copies, and Store writes them back with every field.
 */
#include "diagrams/bchspcdg.h"

#include <cstring>
#include <utility>

#include "diagrams/bchclsdl.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchorddg.h"
#include "diagrams/bchreldg.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "framework/dialog.h"
#include "platform/os/utf8.h"

// ---------------------------------------------------------------------------------------------
// DVBchSpecDlg

DVBchSpecDlg::DVBchSpecDlg(int32_t resourceId, bool readOnly, char* changed)
    : readOnly_(readOnly ? 1 : 0), changed_(changed != nullptr ? changed : &ownChanged_)
{
    // changed_ points either at the caller's flag or at the dialog's own, so it can always be
    // written; clearing it makes the caller's flag start at no change.
    SetResourceId(resourceId);
    *changed_ = 0;
}

long DVBchSpecDlg::OnCreate()
{
    // Load comes before Enable because Enable may read loaded controls, such as the Abstract check
    // that governs Cardinality.
    Load();
    Enable(!IsReadOnly());
    if (win_ != nullptr)
        xvt_vobj_set_visible(win_, TRUE);
    // Selecting 0 to 32767 selects the whole text of the first field.
    if (!IsReadOnly() && FirstTextField() != 0)
        SetCtlTextSel(FirstTextField(), 0, 32767);
    return 0;
}

long DVBchSpecDlg::OnClose()
{
    Cancel();
    return 0;
}

void DVBchSpecDlg::Ok()
{
    // A read-only dialog reports no change, and an unchanged dialog closes without storing.
    if (IsReadOnly()) {
        ClearChanged();
    } else if (IsChanged()) {
        // A refusal by CanStore leaves the dialog open with its edits.
        if (!CanStore())
            return;
        Store();
    }
    SetClosePending(1);
}

void DVBchSpecDlg::Cancel()
{
    ClearChanged();
    SetClosePending(1);
}

std::string DVBchSpecDlg::GetCtlText(int id)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr)
        return std::string();
    // The toolkit copies at most len - 1 bytes: grow until the text fits with room to spare.
    std::string buf(256, '\0');
    // For example, a 300-byte title does not fit in 256 (255 bytes copied, 255 + 1 is not below
    // 256), so the buffer grows to 512 and the next try fits.
    for (;;) {
        if (xvt_vobj_get_title(c, buf.data(), static_cast<int>(buf.size())) == nullptr)
            return std::string();
        size_t n = std::strlen(buf.c_str());
        if (n + 1 < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.assign(buf.size() * 2, '\0');
    }
}

void DVBchSpecDlg::AskAndClose(const char* question)
{
    // With nothing to save, or when read-only, closing does not ask.
    if (!IsChanged() || IsReadOnly()) {
        Cancel();
        return;
    }
    switch (xvt_dm_post_ask("Save", "Cancel", "Discard", "%s", question)) {
    // The first button (Save) stores unless CanStore refuses, and in that case the dialog stays
    // open.
    case RESP_DEFAULT:
        if (!CanStore())
            break;
        Store();
        SetClosePending(1);
        break;
    // The third button (Discard) closes and reports no change.
    case RESP_3:
        ClearChanged();
        SetClosePending(1);
        break;
    default:
        break;   // stays open with every edit
    }
}

// ---------------------------------------------------------------------------------------------
// DVBchChoiceDlg

void DVBchChoiceDlg::EnableControls(bool editable)
{
    // Cancel stays enabled even when read-only, so the dialog can always be left; the group runs
    // from kGroup to check_.
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    EnableCtls(kGroup, check_, editable);
}

long DVBchChoiceDlg::OnControl(int16_t id, CONTROL_INFO)
{
    // Ids from kFirstChoice up to check_ - 1 are the radios; check_ itself is the check box.
    if (id >= kFirstChoice && id < check_) {
        CheckRadioCtl(id, kFirstChoice, check_ - 1);
        MarkChanged();
    } else if (id == check_) {
        ToggleCtlCheck(check_);
        MarkChanged();
    } else if (id == kOK) {
        Ok();
    } else if (id == kCancel) {
        Cancel();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// DVBchClsSpecDlg

namespace {

// Indexed by the class's kind, 0 to 6.
const char* const kKindNames[] = {
    "Class", "Parameterized class", "Metaclass", "Instantiated class",
    "Class utility", "Parameterized class utility", "Instantiated class utility",
};

// Takes ownership of a new[]-allocated text and deletes it; null gives an empty string.
std::string LineText(char* text)
{
    std::string s = text != nullptr ? text : "";
    delete[] text;
    return s;
}

}  // namespace

DVBchClsSpecDlg::DVBchClsSpecDlg(DVBchClsSpec* spec, bool readOnly, char* changed)
    : DVBchSpecDlg(8051, readOnly, changed), spec_(spec)
{
}

DVBchClsSpecDlg::~DVBchClsSpecDlg()
{
    delete attrs_;
    delete ops_;
}

const char* DVBchClsSpecDlg::KindName(uint8_t kind)
{
    // A kind outside the table gets an empty name.
    return kind < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[kind] : "";
}

void DVBchClsSpecDlg::SetKindLabel()
{
    std::string label = "Kind: ";
    label += KindName(spec_->GetKind());
    SetCtlTitle(kKind, label.c_str());
}

void DVBchClsSpecDlg::FillAttrList(int id)
{
    // Without a working copy or a list, the control keeps its contents; the SLIST is destroyed
    // here once it has been set.
    SLIST lines = attrs_ != nullptr ? attrs_->MakeSList(spec_, "") : nullptr;
    if (lines == nullptr)
        return;
    ListSetContents(id, lines);
    xvt_slist_destroy(lines);
}

void DVBchClsSpecDlg::FillOpList(int id)
{
    SLIST lines = ops_ != nullptr ? ops_->MakeSList(spec_, "") : nullptr;
    if (lines == nullptr)
        return;
    ListSetContents(id, lines);
    xvt_slist_destroy(lines);
}

void DVBchClsSpecDlg::Load()
{
    // With an error pending or no class, the controls keep what the resource gives them.
    if (ErrorPending() || spec_ == nullptr)
        return;
    SetKindLabel();
    SetCtlTitle(kName, LineText(spec_->GetNameText()).c_str());
    SetCtlTitle(kResp, spec_->GetResp('\n').CStr());
    SetCtlTitle(kCard, spec_->GetCard());
    SetCtlTitle(kParam, spec_->GetParam());
    SetCtlTitle(kCons, spec_->GetCons());
    SetCtlTitle(kSpace, spec_->GetSpCmpl());
    SetCtlTitle(kHdrFile, spec_->GetHdrFile());
    SetCtlTitle(kBodyFile, spec_->GetBodyFile());
    // A value outside a group checks none of its radios (an imported class has Access 2).
    if (spec_->Access <= 1)
        CheckRadioCtl(kImplementation + spec_->Access, kImplementation, kPublic);
    if (spec_->GetPersistence() <= 1)
        CheckRadioCtl(kTransient + spec_->GetPersistence(), kTransient, kPersistent);
    if (spec_->GetConcurrency() <= 3)
        CheckRadioCtl(kSequential + spec_->GetConcurrency(), kSequential, kActive);
    // Reloading replaces the working copies, which stay separate from the class until Store.
    delete attrs_;
    delete ops_;
    attrs_ = new DVBchClsAttrCol(spec_->GetAttributes());
    ops_ = new DVBchClsOpCol(spec_->GetOperations());
    FillAttrList(kAttrList);
    FillOpList(kOpList);
    // Bit 0 of SpAttr drives the Abstract check box.
    SetCtlChecksFromBits(spec_->GetSpAttr() & 1, kAbstract, kAbstract);
}

void DVBchClsSpecDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    // Controls 3 to 46 follow editable; a read-only dialog still allows browsing the lists and the
    // inherited views.
    EnableCtls(3, 46, editable);
    EnableCtl(kCancel, 1);
    if (!editable) {
        EnableCtl(kAttrInherited, 1);
        EnableCtl(kOpInherited, 1);
        EnableCtl(kAttrList, 1);
        EnableCtl(kOpList, 1);
    }
    EnableCardinality(editable);
    uint8_t kind = spec_ != nullptr ? spec_->GetKind() : 0;
    // Kinds 0, 2 and 4 (Class, Metaclass, Class utility in kKindNames) have no parameters to edit.
    if (kind == 0 || kind == 2 || kind == 4)
        EnableCtls(kParamLabel, kParam, 0);
    // The export group is always disabled here.
    EnableCtls(kExportGroup, kPublic, 0);
}

void DVBchClsSpecDlg::EnableCardinality(bool editable)
{
    // Cardinality can be edited only while Abstract is clear.
    EnableCtl(kCard, editable && !IsCtlChecked(kAbstract));
}

void DVBchClsSpecDlg::CheckName()
{
    // What the rule of names leaves out is told here, once, and the field shows the name as it
    // will be stored, so that OK has nothing more to tell.
    bool told = false;
    std::string name = NameAsTyped(GetCtlText(kName).c_str(), &told);
    // A name with no character puts back the stored name.
    if (name.empty()) {
        name = LineText(spec_->GetNameText());
        SetCtlTitle(kName, name.c_str());
    } else if (told) {
        SetCtlTitle(kName, name.c_str());
    }
    FillOpList(kOpList);
    // Empty file names take the name as the class's code has it (its lines joined, its blanks '_').
    if (GetCtlText(kHdrFile).empty() && GetCtlText(kBodyFile).empty()) {
        const DVString file = MakeCppName(name.c_str());
        SetCtlTitle(kHdrFile, file.CStr() != nullptr ? file.CStr() : "");
        SetCtlTitle(kBodyFile, file.CStr() != nullptr ? file.CStr() : "");
    }
}

bool DVBchClsSpecDlg::CanStore()
{
    // Every file name refused is told in the one box, each in a sentence of its own, as Generate
    // Code tells them; the first one named takes the focus, selected for the user to mend.
    std::string why;
    int first = 0;
    // For example, when both names are refused, why holds the header sentence, ".\n", then the
    // body sentence, and first is the header field.
    for (const auto& [id, field] : {std::pair<int, const char*>{kHdrFile, "Header File"}, {kBodyFile, "Body"}}) {
        const std::string sentence = ControlCharRefusal(field, GetCtlText(id).c_str());
        if (sentence.empty())
            continue;
        why += (why.empty() ? "" : ".\n") + sentence;
        if (first == 0)
            first = id;
    }
    if (first == 0)
        return true;
    // The class as the box names it: the name in its field, its lines on one line.
    std::string name = NameAsGiven(GetCtlText(kName).c_str());
    if (name.empty())
        name = LineText(spec_->GetNameText());
    xvt_dm_post_error("Class %s cannot be stored with these file names.\n%s.", QuotedName(name).c_str(), why.c_str());
    if (WINDOW field = GetCtl(first))
        xvt_scr_set_focus_vobj(field);
    SetCtlTextSel(first, 0, 32767);
    return false;
}

void DVBchClsSpecDlg::Store()
{
    if (ErrorPending() || spec_ == nullptr)
        return;
    // No radio checked (the class was neither local nor exported): the access stays.
    int access = GetCheckedRadio(kImplementation, kPublic);
    bool accessChanged = access >= 0 && access != spec_->Access;
    if (access >= 0)
        spec_->SetAccess(static_cast<uint8_t>(access));
    // A name that shows no character leaves the class's name; blank lines around it are not part
    // of it.
    const std::string name = NameAsTyped(GetCtlText(kName).c_str());
    if (!name.empty())
        spec_->SetNameString(name.c_str(), '\n');
    spec_->SetResp(GetCtlText(kResp).c_str(), '\n');
    spec_->SetCard(GetCtlText(kCard).c_str());
    spec_->SetParam(GetCtlText(kParam).c_str());
    spec_->SetCons(GetCtlText(kCons).c_str());
    spec_->SetSpCmpl(GetCtlText(kSpace).c_str());
    spec_->SetHdrFile(GetCtlText(kHdrFile).c_str());
    spec_->SetBodyFile(GetCtlText(kBodyFile).c_str());
    int persistence = GetCheckedRadio(kTransient, kPersistent);
    if (persistence >= 0)
        spec_->SetPersistence(static_cast<uint8_t>(persistence));
    int concurrency = GetCheckedRadio(kSequential, kActive);
    if (concurrency >= 0)
        spec_->SetConcurrency(static_cast<uint8_t>(concurrency));
    // The working copies are written back; the class now holds the edited collections.
    spec_->SetAttributes(*attrs_);
    spec_->SetOperations(*ops_);
    // Only bit 0 is replaced; the other SpAttr bits are kept.
    spec_->SetSpAttr((spec_->GetSpAttr() & ~1u) | GetCtlChecksAsBits(kAbstract, kAbstract));
    // Export follows every field, so the exported class carries the new values; an unchanged
    // access updates the export only after an edit.
    if (accessChanged) {
        if (spec_->Access == DVLclObj::kAccessExported)
            spec_->Export();
        else
            spec_->Unexport();
    } else if (spec_->Access == DVLclObj::kAccessExported && IsChanged()) {
        spec_->UpdateExport();
    }
}

long DVBchClsSpecDlg::OnClose()
{
    AskAndClose("Save changes to class specification before closing?");
    return 0;
}

long DVBchClsSpecDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        // Cancel goes through OnClose, so unsaved edits prompt the question.
        OnClose();
        break;
    case kName:
        if (TextChanged(info)) {
            nameEdited_ = 1;
            MarkChanged();
        } else if (!info.v.edit.active && nameEdited_) {
            CheckName();
            nameEdited_ = 0;
        }
        break;
    case kResp: case kCard: case kParam: case kCons: case kSpace: case kHdrFile: case kBodyFile:
        if (TextChanged(info))
            MarkChanged();
        break;
    case kImplementation: case kPublic:
        CheckRadioCtl(id, kImplementation, kPublic);
        MarkChanged();
        break;
    case kTransient: case kPersistent:
        CheckRadioCtl(id, kTransient, kPersistent);
        MarkChanged();
        break;
    // These ids are the concurrency radios, checked within kSequential to kActive.
    case 31: case 32: case 33: case 34:
        CheckRadioCtl(id, kSequential, kActive);
        MarkChanged();
        break;
    case kAbstract:
        ToggleCtlCheck(kAbstract);
        EnableCardinality(true);
        MarkChanged();
        break;
    case kAttrAdd: AddAttr(); break;
    case kAttrDel: DelAttr(); break;
    case kAttrOrder: OrderAttrs(); break;
    case kAttrInherited: ShowInhAttrs(); break;
    case kOpAdd: AddOp(); break;
    case kOpDel: DelOp(); break;
    case kOpOrder: OrderOps(); break;
    case kOpInherited: ShowInhOps(); break;
    case kAttrList:
        if (info.v.lbox.dbl_click)
            EditAttr();
        break;
    case kOpList:
        if (info.v.lbox.dbl_click)
            EditOp();
        break;
    default:
        break;
    }
    return 0;
}

// ---- attribute and operation lists ----------------------------------------------------------

void DVBchClsSpecDlg::AddAttr()
{
    // The new attribute is deleted unless its dialog reports a change and StampAttr accepts it; a
    // stamping error is cleared, not reported.
    auto* attr = new DVBchClsAttr;
    char changed = 0;
    auto* d = new DVBchClsAttrDlg(attr, IsReadOnly(), &changed);
    if (d->Create() == 0) {
        delete d;
        changed = 0;
    }
    if (!changed) {
        delete attr;
        return;
    }
    if (!spec_->StampAttr(attr)) {
        gError.Clear();
        delete attr;
        return;
    }
    attrs_->Append(attr);
    DVString line;
    attr->GetText(line, "");
    ListAdd(kAttrList, line.CStr(), -1);
    // The appended line is selected at the end of the list.
    ListSetSel(kAttrList, ListCount(kAttrList) - 1, 1);
    MarkChanged();
}

void DVBchClsSpecDlg::EditAttr()
{
    int index = ListGetSelIndex(kAttrList);
    DVBchClsAttr* attr = index >= 0 ? attrs_->GetAt(index) : nullptr;
    if (attr == nullptr)
        return;
    char changed = 0;
    if (attr->IsFromRelation()) {
        // Shown, never changed, in its relation's own dialog.
        auto* rel = dynamic_cast<DVBchClsRelSpec*>(spec_->FindRelation(attr->GetSessionId(), attr->GetLclId()));
        if (rel == nullptr)
            return;
        auto* d = new DVBchClsRelDlg(rel, true, &changed);
        if (d->Create() == 0)
            delete d;
        return;
    }
    auto* d = new DVBchClsAttrDlg(attr, IsReadOnly(), &changed);
    if (d->Create() == 0) {
        delete d;
        return;
    }
    if (changed) {
        DVString line;
        attr->GetText(line, "");
        ListReplaceSel(kAttrList, line.CStr());
        MarkChanged();
    }
}

void DVBchClsSpecDlg::OrderAttrs()
{
    char changed = 0;
    // The order dialog works on attrs_ itself, and the list is rebuilt from it when it reports a
    // change.
    auto* d = new DVBchClsAttrOrderDlg(attrs_, spec_, &changed);
    if (d->Create() == 0) {
        delete d;
        return;
    }
    if (changed) {
        FillAttrList(kAttrList);
        MarkChanged();
    }
}
void DVBchClsSpecDlg::AddOp()
{
    auto* op = new DVBchClsOp;
    char changed = 0;
    auto* d = new DVBchClsOpDlg(op, spec_, IsReadOnly(), &changed);
    if (d->Create() == 0) {
        delete d;
        changed = 0;
    }
    if (!changed) {
        delete op;
        return;
    }
    if (!spec_->StampOp(op)) {
        gError.Clear();
        delete op;
        return;
    }
    ops_->Append(op);
    DVString line;
    op->GetText(line, spec_, "");
    ListAdd(kOpList, line.CStr(), -1);
    ListSetSel(kOpList, ListCount(kOpList) - 1, 1);
    MarkChanged();
}

void DVBchClsSpecDlg::EditOp()
{
    int index = ListGetSelIndex(kOpList);
    DVBchClsOp* op = index >= 0 ? ops_->GetAt(index) : nullptr;
    if (op == nullptr)
        return;
    char changed = 0;
    // The operation is edited in place inside ops_; only its list line is replaced.
    auto* d = new DVBchClsOpDlg(op, spec_, IsReadOnly(), &changed);
    if (d->Create() == 0) {
        delete d;
        return;
    }
    if (changed) {
        DVString line;
        op->GetText(line, spec_, "");
        ListReplaceSel(kOpList, line.CStr());
        MarkChanged();
    }
}

void DVBchClsSpecDlg::OrderOps()
{
    char changed = 0;
    auto* d = new DVBchClsOpOrderDlg(ops_, spec_, &changed);
    if (d->Create() == 0) {
        delete d;
        return;
    }
    if (changed) {
        FillOpList(kOpList);
        MarkChanged();
    }
}

void DVBchClsSpecDlg::DelAttr()
{
    int index = ListGetSelIndex(kAttrList);
    DVBchClsAttr* attr = index >= 0 ? attrs_->GetAt(index) : nullptr;
    if (attr == nullptr)
        return;
    if (attr->IsFromRelation()) {
        // Attributes that come from a relation cannot be deleted here.
        xvt_dm_post_note("To delete this Has relation, delete it from the diagram.");
        return;
    }
    attrs_->Remove(attr);
    ListRemoveSel(kAttrList);
    MarkChanged();
}

void DVBchClsSpecDlg::DelOp()
{
    int index = ListGetSelIndex(kOpList);
    DVBchClsOp* op = index >= 0 ? ops_->GetAt(index) : nullptr;
    if (op == nullptr)
        return;
    ops_->Remove(op);
    ListRemoveSel(kOpList);
    MarkChanged();
}

void DVBchClsSpecDlg::ShowInhAttrs()
{
    // The inherited attributes are collected into a local collection that lasts for this call
    // only.
    DVBchClsAttrCol inherited;
    SLIST lines = spec_->GetInheritedAttributes(inherited);
    if (lines != nullptr && xvt_slist_count(lines) > 0) {
        auto* d = new DVBchInhAttrDlg(&inherited, lines);
        if (d->Create() == 0)
            delete d;
    } else {
        xvt_dm_post_note("No inherited attributes.");
    }
    if (lines != nullptr)
        xvt_slist_destroy(lines);
}

void DVBchClsSpecDlg::ShowInhOps()
{
    DVBchClsOpCol inherited;
    SLIST lines = spec_->GetInheritedOperations(inherited);
    if (lines != nullptr && xvt_slist_count(lines) > 0) {
        auto* target = new DVBchClsOp;
        char changed = 0;
        auto* d = new DVBchInhOpDlg(&inherited, lines, IsReadOnly(), target, &changed);
        if (d->Create() == 0) {
            delete d;
            changed = 0;
        }
        // The chosen inherited operation is kept only when the dialog reports a change and StampOp
        // accepts it; otherwise target is deleted.
        if (changed && !spec_->StampOp(target)) {
            gError.Clear();
            changed = 0;
        }
        if (changed) {
            ops_->Append(target);
            DVString line;
            target->GetText(line, spec_, "");
            ListAdd(kOpList, line.CStr(), -1);
            ListSetSel(kOpList, ListCount(kOpList) - 1, 1);
            MarkChanged();
        } else {
            delete target;
        }
    } else {
        xvt_dm_post_note("No inherited operations.");
    }
    if (lines != nullptr)
        xvt_slist_destroy(lines);
}
