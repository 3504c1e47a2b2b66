#include "diagrams/bchcatdg.h"

#include <string>

#include "diagrams/bchcat.h"
#include "foundation/error.h"
#include "framework/dialog.h"

namespace {

std::string TakeText(char* text)
{
    std::string s = text != nullptr ? text : "";
    delete[] text;
    return s;
}

}  // namespace

DVBchCatSpecDlg::DVBchCatSpecDlg(DVBchCatSpec* spec, bool readOnly, char* changed, int16_t* result)
    : DVBchSpecDlg(8057, readOnly, changed), spec_(spec), result_(result != nullptr ? result : &ownResult_)
{
    *result_ = kCancel;
}

void DVBchCatSpecDlg::Load()
{
    if (ErrorPending() || spec_ == nullptr)
        return;
    SetCtlTitle(kName, TakeText(spec_->GetNameText()).c_str());
    SetCtlTitle(kDef, TakeText(spec_->GetDef('\n')).c_str());
    SetCtlChecksFromBits(spec_->GetGlobal() != 0 ? 1 : 0, kGlobal, kGlobal);
}

void DVBchCatSpecDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    EnableCtls(3, kAttach, editable);
    // Only a category bound to a document group has a diagram to show.
    EnableCtl(kShow, spec_ != nullptr && spec_->ExpId != 0);
}

void DVBchCatSpecDlg::Store()
{
    if (ErrorPending() || spec_ == nullptr)
        return;
    // An empty name field (or one that shows no character) leaves the name, and blank lines around
    // a name are not part of it; an empty definition clears the definition.
    const std::string name = NameAsTyped(GetCtlText(kName).c_str());
    if (!name.empty())
        spec_->SetNameString(name.c_str(), '\n');
    spec_->SetDef(GetCtlText(kDef).c_str(), '\n');
    spec_->SetGlobal(IsCtlChecked(kGlobal) ? 1 : 0);
}

bool DVBchCatSpecDlg::NameFits()
{
    if (IsReadOnly() || !IsChanged() || spec_ == nullptr)
        return true;
    std::string name = GetCtlText(kName);
    // A name stored before is kept as it is; a new one must fit the category's name field.
    if (name.size() <= static_cast<size_t>(kNameLimit) || name == TakeText(spec_->GetNameText()))
        return true;
    xvt_dm_post_note("The name is too long: it has %zu bytes, and a category name holds at most %d.", name.size(),
                     kNameLimit);
    SetCtlTextSel(kName, 0, 32767);
    return false;
}

long DVBchCatSpecDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
    case kShow:
    case kAttach:
        if (!NameFits())
            break;   // stays open on the name
        Ok();
        *result_ = id;
        break;
    case kCancel:
        Cancel();
        *result_ = kCancel;
        break;
    case kName:
    case kDef:
        if (TextChanged(info))
            MarkChanged();
        break;
    case kGlobal:
        ToggleCtlCheck(kGlobal);
        MarkChanged();
        break;
    default:
        break;
    }
    return 0;
}
