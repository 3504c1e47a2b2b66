/*
 * Implements the class relation specification dialog, with its resource chosen by the relation's
 * kind. Load copies the name, definition, has-by choice, the eight end texts, both access choices,
 * the check boxes and the user implementation into the controls. Store writes them back, skipping
 * any field the resource lacks and any list left unselected. The override flag and the
 * implementation text live in working copies that the More dialog edits and that only Store passes
 * to the relation. Edits mark the dialog changed, and closing asks whether to save.
 */
#include "diagrams/bchreldg.h"

#include <string>

#include "diagrams/bchclsdl.h"
#include "diagrams/bchclsrl.h"
#include "foundation/error.h"
#include "framework/dialog.h"
#include "project/bchmodel.h"

namespace {

// Frees text with delete[] after copying it, so text must come from new[]; null gives an empty
// string.
std::string TakeText(char* text)
{
    std::string s = text != nullptr ? text : "";
    delete[] text;
    return s;
}

// A null control is skipped; items are appended in order, so their indices are the values Load
// selects and Store writes.
void FillList(WINDOW list, std::initializer_list<const char*> items)
{
    if (list == nullptr)
        return;
    xvt_list_suspend(list);
    for (const char* item : items)
        xvt_list_add(list, -1, item);
    xvt_list_resume(list);
}

// The eight end texts: the field and the relation's getter and setter.
struct EndText {
    int id;
    DVString (DVBchClsRelSpec::*get)() const;
    void (DVBchClsRelSpec::*set)(const char*);
};

// Load and Store walk this table in the same order, one control per end text.
const EndText kEndTexts[] = {
    {DVBchClsRelDlg::kSrcCard, &DVBchClsRelSpec::GetSrcCard, &DVBchClsRelSpec::SetSrcCard},
    {DVBchClsRelDlg::kTrgCard, &DVBchClsRelSpec::GetTrgCard, &DVBchClsRelSpec::SetTrgCard},
    {DVBchClsRelDlg::kSrcRoles, &DVBchClsRelSpec::GetSrcRoles, &DVBchClsRelSpec::SetSrcRoles},
    {DVBchClsRelDlg::kTrgRoles, &DVBchClsRelSpec::GetTrgRoles, &DVBchClsRelSpec::SetTrgRoles},
    {DVBchClsRelDlg::kSrcKey, &DVBchClsRelSpec::GetSrcKey, &DVBchClsRelSpec::SetSrcKey},
    {DVBchClsRelDlg::kTrgKey, &DVBchClsRelSpec::GetTrgKey, &DVBchClsRelSpec::SetTrgKey},
    {DVBchClsRelDlg::kSrcCons, &DVBchClsRelSpec::GetSrcCons, &DVBchClsRelSpec::SetSrcCons},
    {DVBchClsRelDlg::kTrgCons, &DVBchClsRelSpec::GetTrgCons, &DVBchClsRelSpec::SetTrgCons},
};

}  // namespace

// Kinds outside these four give resource 0, and so does a null relation in the constructor.
int32_t DVBchClsRelDlg::ResourceFor(uint8_t kind)
{
    switch (kind) {
    case kRelAssociation: return 8058;
    case kRelUsing: return 8059;
    case kRelHas: return 8060;
    case kRelInheritance: return 8061;
    default: return 0;
    }
}

DVBchClsRelDlg::DVBchClsRelDlg(DVBchClsRelSpec* relation, bool readOnly, char* changed)
    : DVBchSpecDlg(relation != nullptr ? ResourceFor(relation->GetKind()) : 0, readOnly, changed),
      relation_(relation), implementation_(new DVTextLine)
{
}

// implementation_ belongs to the dialog: it is made in the constructor and deleted here.
DVBchClsRelDlg::~DVBchClsRelDlg() { delete implementation_; }

void DVBchClsRelDlg::FillAccessLists(int id)
{
    // The list index is the stored access value: 0 is public and 3 is implementation.
    FillList(GetCtl(id), {"public", "protected", "private", "implementation"});
}

// Index 0 is reference and 1 is value; selecting value hides the pointer control.
void DVBchClsRelDlg::FillHasByList(int id) { FillList(GetCtl(id), {"reference", "value"}); }

long DVBchClsRelDlg::OnCreate()
{
    FillAccessLists(kSrcAccess);
    FillAccessLists(kTrgAccess);
    FillHasByList(kHasBy);
    return DVBchSpecDlg::OnCreate();
}

void DVBchClsRelDlg::Load()
{
    // Nothing is loaded while an error is pending or when there is no relation.
    if (ErrorPending() || relation_ == nullptr)
        return;
    // The buffers returned here are handed to TakeText, which frees them.
    SetCtlTitle(kName, TakeText(relation_->GetNameText()).c_str());
    SetCtlTitle(kDef, TakeText(relation_->GetDef('\n')).c_str());
    ListSetSel(kHasBy, relation_->GetHasBy(), 1);
    for (const EndText& t : kEndTexts)
        SetCtlTitle(t.id, (relation_->*t.get)().CStr());
    ListSetSel(kSrcAccess, relation_->GetSrcAccess(), 1);
    ListSetSel(kTrgAccess, relation_->GetTrgAccess(), 1);
    SetCtlChecksFromBits(relation_->GetSpAttr(), kFirstCheck, kLastCheck);
    // The override bit is kept apart in override_ for the More dialog, not on a check box.
    override_ = (relation_->GetSpAttr() & kOverrideBit) != 0 ? 1 : 0;
    implementation_->SetText(relation_->GetUserImplementation().CStr());
}

void DVBchClsRelDlg::Store()
{
    if (ErrorPending() || relation_ == nullptr)
        return;
    // Texts are read whole; a field the resource lacks is left as it is. An empty name is stored,
    // as is one that shows no character: the relation then has none. Blank lines around a name
    // are not part of it.
    if (GetCtl(kName) != nullptr)
        relation_->SetNameString(NameAsTyped(GetCtlText(kName).c_str()).c_str(), '\n');
    if (GetCtl(kDef) != nullptr)
        relation_->SetDef(GetCtlText(kDef).c_str(), '\n');
    // A list with no selection (index -1) leaves the stored value as it is.
    int hasBy = ListGetSelIndex(kHasBy);
    if (hasBy >= 0)
        relation_->SetHasBy(static_cast<uint8_t>(hasBy));
    for (const EndText& t : kEndTexts)
        if (GetCtl(t.id) != nullptr)
            (relation_->*t.set)(GetCtlText(t.id).c_str());
    int access = ListGetSelIndex(kSrcAccess);
    if (access >= 0)
        relation_->SetSrcAccess(static_cast<uint8_t>(access));
    access = ListGetSelIndex(kTrgAccess);
    if (access >= 0)
        relation_->SetTrgAccess(static_cast<uint8_t>(access));
    // The whole attribute word is replaced: the check boxes' bits, plus the override bit when
    // override_ is set.
    uint32_t bits = GetCtlChecksAsBits(kFirstCheck, kLastCheck);
    if (override_)
        bits |= kOverrideBit;
    relation_->SetSpAttr(bits);
    // A null implementation text is stored as empty.
    relation_->SetUserImplementation(implementation_->GetText() != nullptr ? implementation_->GetText() : "");
}

void DVBchClsRelDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    // Controls 3 to kLastCheck follow editability, while Cancel stays enabled even when read-only.
    EnableCtls(3, kLastCheck, editable);
    EnableCtl(kCancel, 1);
    ApplyPointerRule(true);
}

void DVBchClsRelDlg::ApplyPointerRule(bool show)
{
    // The pointer control is hidden only when value (index 1) is selected; with no selection it
    // still shows.
    ShowCtl(kPointer, show && ListGetSelIndex(kHasBy) != 1);
}

void DVBchClsRelDlg::MoreSpecs()
{
    // The working copies reach the relation only when this dialog stores.
    char changed = 0;
    // The More dialog edits override_ and implementation_ directly; its changed flag only marks
    // this dialog changed.
    auto* d = new DVBchAddSpecDlg(&override_, implementation_, IsReadOnly(), &changed);
    // A dialog that fails to create is deleted here and nothing is marked.
    if (d->Create() == 0) {
        delete d;
        return;
    }
    if (changed)
        MarkChanged();
}

long DVBchClsRelDlg::OnClose()
{
    // Closing goes through the save question instead of closing at once.
    AskAndClose("Save changes to relation specification before closing?");
    return 0;
}

long DVBchClsRelDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        Cancel();
        break;
    case kName: case kDef:
    case kSrcCard: case kTrgCard: case kSrcRoles: case kTrgRoles:
    case kSrcKey: case kTrgKey: case kSrcCons: case kTrgCons:
        // A text field marks a change only when TextChanged counts the edit as one.
        if (TextChanged(info))
            MarkChanged();
        break;
    case kSrcAccess:
    case kTrgAccess:
        MarkChanged();
        break;
    case kHasBy:
        MarkChanged();
        // A has-by change re-applies the pointer rule at once.
        ApplyPointerRule(true);
        break;
    case kMore:
        MoreSpecs();
        break;
    default:
        // Check boxes are toggled here by code before the change is marked.
        if (id >= kFirstCheck && id <= kLastCheck) {
            ToggleCtlCheck(id);
            MarkChanged();
        }
        break;
    }
    return 0;
}
