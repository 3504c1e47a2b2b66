/*
 * Provides the dialogs that edit one class attribute or operation, the additional specifications
 * of either, the file-name extensions of generated code, and the choice of class for a class
 * shape. The attribute and operation dialogs share DVBchClsEntryDlg. It loads the description,
 * Access and the override flag and implementation text into working copies. "More..." opens
 * DVBchAddSpecDlg on those copies through pointers, and StoreEntry writes them back into the
 * entry. The extension dialog validates all eight fields before writing any key. The attach dialog
 * keeps one backing collection per list mode, and Finish maps the selected row back to a class,
 * importing a copy when needed.
 */
#include "diagrams/bchclsdl.h"

#include <algorithm>

#include "foundation/config.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "framework/dialog.h"
#include "project/bchcls.h"
#include "project/bchmodel.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 16

namespace {

constexpr int kAccessCount = 4;

// An empty or null text empties the line rather than storing an empty string, so ImplText later
// answers "".
void SetImpl(DVTextLine& line, const char* text)
{
    if (text != nullptr && text[0] != '\0')
        line.SetText(text);
    else
        line.ClearText();
}

// Answers "" for an empty line, so callers always get a usable C string.
const char* ImplText(const DVTextLine& line) { return line.GetText() != nullptr ? line.GetText() : ""; }

}  // namespace

void DVBchFillAccessList(WINDOW list)
{
    if (list == NULL_WIN)
        return;
    // Suspending around the clear and add avoids a redraw per row. Row index equals export-control
    // value, which LoadEntry and StoreEntry use as the selection index directly.
    xvt_list_suspend(list);
    xvt_list_clear(list);
    for (const char* name : {"public", "protected", "private", "implementation"})
        xvt_list_add(list, -1, name);
    xvt_list_resume(list);
}

// ---------------------------------------------------------------------------------------------
// DVBchClsEntryDlg

long DVBchClsEntryDlg::OnCreate()
{
    // Fills the Access list before the base OnCreate, which is expected to call Load, so the
    // selection set there has rows to select.
    DVBchFillAccessList(GetCtl(kAccess));
    return DVBchSpecDlg::OnCreate();
}

template <class E> void DVBchClsEntryDlg::LoadEntry(const E& entry, uint32_t userImplBit)
{
    SetCtlTitle(kDef, entry.GetDef('\n').CStr());
    // A value beyond the list (a damaged store) shows as implementation, as its line does.
    ListSetSel(kAccess, std::min<int>(entry.GetExpCtrl(), kAccessCount - 1), 1);
    // The override checkbox state lives in override_, not in a control, because this dialog has no
    // such box; DVBchAddSpecDlg shows and edits it through a pointer.
    override_ = (entry.GetSpAttr() & userImplBit) != 0 ? 1 : 0;
    SetImpl(impl_, entry.GetUserImplementation());
}

template <class E> void DVBchClsEntryDlg::StoreEntry(E& entry, uint32_t userImplBit)
{
    entry.SetDef(GetCtlText(kDef).c_str(), '\n');
    // A negative index means nothing is selected, and the stored export control is then left as it
    // was.
    int access = ListGetSelIndex(kAccess);
    if (access >= 0)
        entry.SetExpCtrl(static_cast<uint8_t>(access));
    // Only userImplBit is replaced; every other bit of SpAttr is kept. Example: SpAttr 0x05, bit
    // 0x04, override_ 0 gives 0x01.
    entry.SetSpAttr((entry.GetSpAttr() & ~userImplBit) | (override_ != 0 ? userImplBit : 0u));
    entry.SetUserImplementation(ImplText(impl_));
}

void DVBchClsEntryDlg::MoreSpecs()
{
    char changed = 0;
    // The sub-dialog writes straight into override_ and impl_ and raises changed, so its edits
    // reach the entry only when this dialog stores.
    auto* d = new DVBchAddSpecDlg(&override_, &impl_, IsReadOnly(), &changed);
    // The dialog is deleted here only when Create fails.
    if (d->Create() == 0) {
        delete d;
        return;
    }
    // Marks this dialog changed so its own OK stores the edited working copies.
    if (changed)
        MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// DVBchClsAttrDlg

DVBchClsAttrDlg::DVBchClsAttrDlg(DVBchClsAttr* attr, bool readOnly, char* changed)
    : DVBchClsEntryDlg(8062, readOnly, changed), attr_(attr)
{
}

void DVBchClsAttrDlg::Load()
{
    // An unset attribute or a pending error leaves the controls as they are.
    if (ErrorPending() || attr_ == nullptr)
        return;
    SetCtlTitle(kName, attr_->GetName().c_str());
    SetCtlTitle(kClass, attr_->GetClass());
    SetCtlTitle(kDefault, attr_->GetDefExpr());
    // Each checkbox from kConst to kStatic is set from a bit of the qualifier.
    SetCtlChecksFromBits(attr_->GetQual(), kConst, kStatic);
    LoadEntry(*attr_, kAttrUserImpl);
}

void DVBchClsAttrDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    // Enables every control id from 3 to kStatic, while OK follows editable and Cancel always
    // stays enabled.
    EnableCtls(3, kStatic, editable);
}

void DVBchClsAttrDlg::Store()
{
    if (ErrorPending() || attr_ == nullptr)
        return;
    // The name by the rule of every name field: one that shows no character is empty.
    attr_->SetName(NameAsTyped(GetCtlText(kName).c_str()).c_str());
    attr_->SetClass(GetCtlText(kClass).c_str());
    attr_->SetDefExpr(GetCtlText(kDefault).c_str());
    attr_->SetQual(GetCtlChecksAsBits(kConst, kStatic));
    StoreEntry(*attr_, kAttrUserImpl);
}

long DVBchClsAttrDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        Cancel();
        break;
    // Text controls mark the dialog changed only when TextChanged says the text changed, not on
    // mere focus notifications.
    case kName: case kClass: case kDefault: case kDef:
        if (TextChanged(info))
            MarkChanged();
        break;
    case kAccess:
        MarkChanged();
        break;
    case kConst: case kStatic:
        ToggleCtlCheck(id);
        MarkChanged();
        break;
    case kMore:
        MoreSpecs();
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// DVBchClsOpDlg

DVBchClsOpDlg::DVBchClsOpDlg(DVBchClsOp* op, DVBchClsSpec* cls, bool readOnly, char* changed)
    : DVBchClsEntryDlg(8063, readOnly, changed), op_(op), cls_(cls)
{
}

int DVBchClsOpDlg::FirstTextField() const
{
    // const_cast is needed because IsCtlChecked is not const.
    auto* self = const_cast<DVBchClsOpDlg*>(this);
    // With Constructor or Destructor checked the name field is disabled, so focus goes to the
    // return class instead.
    return self->IsCtlChecked(kConstructor) || self->IsCtlChecked(kDestructor) ? int(kRetClass) : int(kName);
}

void DVBchClsOpDlg::Load()
{
    if (ErrorPending() || op_ == nullptr)
        return;
    SetCtlTitle(kName, op_->GetName().c_str());
    SetCtlTitle(kRetClass, op_->GetRetClass());
    SetCtlTitle(kArgs, op_->GetArgs());
    // The range kStatic to kDestructor covers Static, Virtual, Pure Virtual, Inline, Const,
    // Constructor and Destructor.
    SetCtlChecksFromBits(op_->GetQual(), kStatic, kDestructor);
    LoadEntry(*op_, kOpUserImpl);
}

void DVBchClsOpDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    // Enables every control from 3 to kDestructor first, then UpdateCtorDtor disables what the
    // constructor or destructor state forbids.
    EnableCtls(3, kDestructor, editable);
    UpdateCtorDtor(editable);
}

void DVBchClsOpDlg::UpdateCtorDtor(bool editable)
{
    // A constructor takes the class's C++ name, and Static, Virtual and Pure Virtual are cleared
    // and locked because that range spans all three.
    if (IsCtlChecked(kConstructor)) {
        SetCtlTitle(kName, cls_ != nullptr ? cls_->GetCppName().CStr() : "");
        CheckCtls(0, kStatic, kPureVirtual);
        EnableCtl(kName, 0);
        EnableCtls(kStatic, kPureVirtual, 0);
    } else if (IsCtlChecked(kDestructor)) {
        // A destructor clears only Static and Pure Virtual and keeps Virtual editable, since a C++
        // destructor may be virtual.
        SetCtlTitle(kName, cls_ != nullptr ? cls_->GetDtorName().CStr() : "~");
        CheckCtls(0, kStatic, kStatic);
        CheckCtls(0, kPureVirtual, kPureVirtual);
        EnableCtl(kName, 0);
        EnableCtl(kStatic, 0);
        EnableCtl(kPureVirtual, 0);
        EnableCtl(kVirtual, editable);
    } else {
        // Back to an ordinary operation the field shows the stored name again, discarding the name
        // the class supplied.
        SetCtlTitle(kName, op_ != nullptr ? op_->GetName().c_str() : "");
        EnableCtl(kName, editable);
        EnableCtls(kStatic, kPureVirtual, editable);
    }
}

void DVBchClsOpDlg::Store()
{
    if (ErrorPending() || op_ == nullptr)
        return;
    uint32_t flags = GetCtlChecksAsBits(kStatic, kDestructor);
    // A constructor or destructor takes its name from the class.
    if ((flags & (kOpConstructor | kOpDestructor)) != 0)
        op_->SetName("");
    else
        op_->SetName(NameAsTyped(GetCtlText(kName).c_str()).c_str());
    op_->SetRetClass(GetCtlText(kRetClass).c_str());
    op_->SetArgs(GetCtlText(kArgs).c_str());
    op_->SetQual(flags);
    StoreEntry(*op_, kOpUserImpl);
}

long DVBchClsOpDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    // Static, Virtual and Pure Virtual exclude one another, and Static excludes Const: C++ has no
    // static member function that is virtual or const.
    auto excludes = [](int a, int b) {
        // Trace: (kStatic, kConst) gives true, while (kVirtual, kConst) and (kPureVirtual, kConst)
        // give false, so Const combines with Virtual and Pure Virtual but not with Static.
        return a != b && (a == kStatic || b == kStatic || (a != kConst && b != kConst));
    };
    auto exclusive = [this, excludes](int id) {
        ToggleCtlCheck(id);
        // Others are cleared only when the box becomes checked; unchecking leaves the rest alone.
        if (IsCtlChecked(id))
            for (int other : {kStatic, kVirtual, kPureVirtual, kConst})
                if (excludes(id, other))
                    CheckCtls(0, other, other);
        MarkChanged();
    };
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        Cancel();
        break;
    case kName: case kRetClass: case kArgs: case kDef:
        if (TextChanged(info))
            MarkChanged();
        break;
    case kAccess:
        MarkChanged();
        break;
    case kStatic: case kVirtual: case kPureVirtual: case kConst:
        exclusive(id);
        break;
    case kInline:
        ToggleCtlCheck(id);
        MarkChanged();
        break;
    case kConstructor: case kDestructor:
        ToggleCtlCheck(id);
        // Checking one of Constructor and Destructor unchecks the other, so at most one is ever
        // set.
        if (IsCtlChecked(id))
            CheckCtls(0, id == kConstructor ? kDestructor : kConstructor, -1);
        // Refreshes the name and the qualifier boxes at once, so the dialog reflects the new state
        // before any store.
        UpdateCtorDtor(true);
        MarkChanged();
        break;
    case kMore:
        MoreSpecs();
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// DVBchAddSpecDlg

DVBchAddSpecDlg::DVBchAddSpecDlg(uint8_t* overrideFlag, DVTextLine* impl, bool readOnly, char* changed)
    : DVBchSpecDlg(8064, readOnly, changed), override_(overrideFlag), impl_(impl)
{
}

void DVBchAddSpecDlg::Load()
{
    if (ErrorPending())
        return;
    // A null text pointer shows an empty field and a null flag pointer an unchecked box.
    SetCtlTitle(kImpl, impl_ != nullptr ? ImplText(*impl_) : "");
    CheckCtls(override_ != nullptr && *override_ != 0, kOverride, kOverride);
}

void DVBchAddSpecDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    EnableCtls(kOverride, kImpl, editable);
}

void DVBchAddSpecDlg::Store()
{
    if (ErrorPending())
        return;
    // Writes through to the opener's working copies; the entry itself changes only when the opener
    // stores.
    if (impl_ != nullptr)
        SetImpl(*impl_, GetCtlText(kImpl).c_str());
    if (override_ != nullptr)
        *override_ = IsCtlChecked(kOverride) ? 1 : 0;
}

long DVBchAddSpecDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Ok();
        break;
    case kCancel:
        Cancel();
        break;
    case kOverride:
        ToggleCtlCheck(kOverride);
        MarkChanged();
        break;
    case kImpl:
        if (TextChanged(info))
            MarkChanged();
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// DVBchSrcExtDlg

namespace {

// Fields 9 to 16: Normal, Backup, Clean and Temp, header then body.
const char* const kExtKeys[] = {
    "HeaderFileExtension",      "BodyFileExtension",      "HeaderBackFileExtension",
    "BodyBackFileExtension",    "HeaderCleanFileExtension", "BodyCleanFileExtension",
    "HeaderTempFileExtension",  "BodyTempFileExtension",
};

// Extensions are read through buffers of this size.
constexpr int kExtBuffer = 32;

}  // namespace

DVBchSrcExtDlg::DVBchSrcExtDlg() { SetResourceId(8067); }

const char* DVBchSrcExtDlg::KeyOf(int id)
{
    // Maps field ids 9 to 16 onto kExtKeys indices 0 to 7; for example id 11 gives
    // "HeaderBackFileExtension". Any other id answers null.
    return id >= kFirstField && id <= kLastField ? kExtKeys[id - kFirstField] : nullptr;
}

bool DVBchSrcExtDlg::IsValidExt(const std::string& ext) { return IsValidFileExtension(ext); }

long DVBchSrcExtDlg::OnCreate()
{
    // This dialog does not use the specification-dialog protocol, so it loads, enables and shows
    // itself here, then selects the first field's whole text.
    Load();
    Enable(true);
    xvt_vobj_set_visible(win_, TRUE);
    SetCtlTextSel(kFirstField, 0, 32767);
    return 0;
}

void DVBchSrcExtDlg::Load()
{
    for (int id = kFirstField; id <= kLastField; ++id)
        SetCtlTitle(id, GetCodeGenString(KeyOf(id)).CStr());
}

void DVBchSrcExtDlg::Enable(bool editable)
{
    EnableCtl(kOK, editable);
    EnableCtl(kCancel, 1);
    EnableCtls(3, kLastField, editable);
}

std::string DVBchSrcExtDlg::GetExt(int id)
{
    char buf[kExtBuffer] = "";
    // A failed read answers "", which IsValidExt then refuses.
    return GetCtlTitle(id, buf, sizeof buf) != nullptr ? buf : "";
}

void DVBchSrcExtDlg::SetKeys(int id, const std::string& ext)
{
    // A write failure is reported at debug level and cleared, so the remaining keys are still
    // written.
    if (gUserConfig.SetString("CodeGen", KeyOf(id), ext.c_str()) != 0) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
}

bool DVBchSrcExtDlg::HasDuplicates()
{
    // Compares each of the 28 pairs of the eight fields; any two equal extensions refuse the whole
    // store.
    for (int a = kFirstField; a <= kLastField; ++a)
        for (int b = a + 1; b <= kLastField; ++b)
            if (GetExt(a) == GetExt(b))
                return true;
    return false;
}

int32_t DVBchSrcExtDlg::Store()
{
    if (ErrorPending())
        return gError.GetCode();
    // Every field is validated before anything is written, so a refusal leaves all eight keys
    // unchanged. The first invalid field beeps and gets its text selected.
    for (int id = kFirstField; id <= kLastField; ++id) {
        if (!IsValidExt(GetExt(id))) {
            DV_FAIL(kErrIO);
            xvt_scr_beep();
            SetCtlTextSel(id, 0, 32767);
            return gError.GetCode();
        }
    }
    if (HasDuplicates()) {
        xvt_scr_beep();
        xvt_dm_post_error("Duplicate extensions not allowed.");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Reached only when every field is valid and no two are equal.
    for (int id = kFirstField; id <= kLastField; ++id)
        SetKeys(id, GetExt(id));
    return 0;
}

long DVBchSrcExtDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        // OK stores only when a field was edited; an unchanged dialog just closes.
        if (changed_ != 0 && Store() != 0) {
            gError.Clear();   // stays open on the refused field
            break;
        }
        SetClosePending(1);
        break;
    case kCancel:
        SetClosePending(1);
        break;
    default:
        // Focus changes also notify, and only a real edit sets changed_.
        if (id >= kFirstField && id <= kLastField && !info.v.edit.focus_change)
            changed_ = 1;
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// DVBchAttachClsDlg

namespace {

std::string NameOf(const DVLclObj* obj)
{
    // GetNameText hands over an array that this function owns and frees with delete[], after
    // copying it into the string.
    char* t = obj->GetNameText();
    std::string s = t != nullptr ? t : "";
    delete[] t;
    return s;
}

}  // namespace

DVBchAttachClsDlg::DVBchAttachClsDlg(DVBchClsSpec** result, const RefCntObj& lclDB, const RefCntObj& prjData)
    : result_(result), lclDB_(lclDB), prjData_(prjData)
{
    SetResourceId(8052);
    // Nulls the result up front, so closing without a confirmed choice leaves null.
    if (result_ != nullptr)
        *result_ = nullptr;
}

DVBchAttachClsDlg::~DVBchAttachClsDlg()
{
    // Releases the exported records and both store references when the dialog goes away.
    exported_.Clear();
    lclDB_ = RefCntObj();
    prjData_ = RefCntObj();
}

DVLclDBData* DVBchAttachClsDlg::LclDB() const { return dynamic_cast<DVLclDBData*>(lclDB_.Get()); }
DVPrjData* DVBchAttachClsDlg::PrjData() const { return dynamic_cast<DVPrjData*>(prjData_.Get()); }

long DVBchAttachClsDlg::OnCreate()
{
    list_ = GetCtl(kList);
    // The dialog always opens in Local Class mode.
    CheckRadioCtl(kLocal, kLocal, kExported);
    mode_ = kLocal;
    FillLocal();
    return 0;
}

void DVBchAttachClsDlg::FillLocal()
{
    DVLclDBData* db = LclDB();
    if (db == nullptr)
        return;
    // A store without a manager is reported as an internal error and cleared, leaving the list
    // unfilled.
    if (db->GetMngr() == nullptr) {
        DV_FAIL(kErrInternal);
        DV_REPORT(kDebugHigh);
        gError.Clear();
        return;
    }
    // Named classes of the category; imported copies stand for other categories' classes.
    struct Collect : DVLclObjFunctor {
        std::vector<std::pair<std::string, DVBchClsSpec*>> found;
        bool Apply(DVLclObj* obj) override
        {
            // Skips non-classes and imported copies, and keeps going by returning true.
            if (obj->GetType() != kKindClass || obj->Access == DVLclObj::kAccessImported)
                return true;
            std::string name = NameOf(obj);
            if (!name.empty())
                found.emplace_back(name, static_cast<DVBchClsSpec*>(obj));
            return true;
        }
    } collect;
    db->ForEach(collect);
    // stable_sort keeps store order among names that differ only in case.
    std::stable_sort(collect.found.begin(), collect.found.end(), [](const auto& a, const auto& b) {
        return xvt_str_compare_ignoring_case(a.first.c_str(), b.first.c_str()) < 0;
    });
    local_.clear();
    xvt_list_suspend(list_);
    xvt_list_clear(list_);
    // local_ is filled in row order, so row i of the list stands for local_[i] in Finish.
    for (const auto& [name, cls] : collect.found) {
        local_.push_back(cls);
        xvt_list_add(list_, -1, QuotedName(name, kWholeName).c_str());
    }
    xvt_list_resume(list_);
    xvt_list_set_sel(list_, 0, TRUE);
}

void DVBchAttachClsDlg::FillExported()
{
    DVLclDBData* db = LclDB();
    DVPrjData* prj = PrjData();
    if (db == nullptr || prj == nullptr)
        return;
    exported_.Clear();
    // End runs even when Begin or the query fails, and the index is built only on success.
    if (prj->Begin() == 0 && prj->GetExpObjsOfType(exported_, kExpTypeClass, db->GetGroupId()) == 0)
        exported_.BuildIndex();
    prj->End();
    // Any error is reported, cleared and the records dropped, so the list just shows empty.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        exported_.Clear();
    }
    xvt_list_suspend(list_);
    xvt_list_clear(list_);
    for (int i = 0; i < exported_.Count(); ++i)
        if (DVExpObjRecData* r = exported_.At(i))
            xvt_list_add(list_, -1, QuotedName(r->ExpName.CStr(), kWholeName).c_str());
    xvt_list_resume(list_);
    xvt_list_set_sel(list_, 0, TRUE);
}

void DVBchAttachClsDlg::Finish()
{
    int index = xvt_list_get_sel_index(list_);
    if (index < 0 || result_ == nullptr)
        return;
    // In Local mode an index beyond local_ leaves the result null.
    if (mode_ == kLocal) {
        if (index < static_cast<int>(local_.size()))
            *result_ = local_[static_cast<size_t>(index)];
        return;
    }
    DVExpObjRecData* r = index < exported_.Count() ? exported_.At(index) : nullptr;
    DVLclDBData* db = LclDB();
    if (r == nullptr || db == nullptr || db->GetMngr() == nullptr)
        return;
    // Imported before: the copy is reused.
    if (auto* copy = dynamic_cast<DVBchClsSpec*>(db->GetMngr()->FindByExpId(r->GetObjId()))) {
        *result_ = copy;
        return;
    }
    // No imported copy exists yet, so one is made with the exporter's object id, name and kind.
    auto* cls = new DVBchClsSpec;
    cls->Access = DVLclObj::kAccessImported;
    cls->ExpId = r->GetObjId();
    cls->SetNameString(r->ExpName.CStr() != nullptr ? r->ExpName.CStr() : "", '\n');
    cls->Kind = static_cast<uint8_t>(r->Attr0);
    db->GetMngr()->Add(cls);
    // A copy the manager did not take is freed, and the result stays null.
    if (cls->GetMngr() == nullptr) {
        delete cls;
        return;
    }
    // Marks the store changed because a new imported class was added to it.
    db->GetMngr()->MarkChanged();
    *result_ = cls;
}

long DVBchAttachClsDlg::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case kOK:
        Finish();
        SetClosePending(1);
        break;
    case kCancel:
        SetClosePending(1);
        break;
    case kList:
        // Double-clicking a row acts like OK, but a single click only changes the selection.
        if (info.v.lbox.dbl_click) {
            Finish();
            SetClosePending(1);
        }
        break;
    case kLocal:
        CheckRadioCtl(kLocal, kLocal, kExported);
        mode_ = kLocal;
        // Switching modes drops the other mode's backing data, so Finish always indexes the
        // collection that matches the rows shown.
        exported_.Clear();
        FillLocal();
        break;
    case kExported:
        CheckRadioCtl(kExported, kLocal, kExported);
        mode_ = kExported;
        local_.clear();
        FillExported();
        break;
    default:
        break;
    }
    return 0;
}
