// The project manager's scoped commands: printing, code generation and specification reports over
// the selected category, the selected category with its sub-categories, or the entire model (the
// first top-level category with all of its sub-categories), and the two scope dialogs.
//
// Walk order: a category first, then each of its sub-categories in name order (case ignored),
// depth first.
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "framework/window.h"
#include "project/bchcls.h"
#include "project/bchfile.h"
#include "project/bchmodel.h"
#include "project/bchprj.h"
#include "project/bchprjvw.h"
#include "repository/lcldb.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 3

namespace {

constexpr int kWaitCursor = 4;
constexpr uint8_t kCancelled = 255;

DVDocGrpRecData* GroupOf(const RefCntObj& handle) { return dynamic_cast<DVDocGrpRecData*>(handle.Get()); }

// A class specification that the drivers work on, or null.
DVBchClsSpec* ClassOf(DVLclObj* obj)
{
    if (obj == nullptr || obj->GetType() != kKindClass)
        return nullptr;
    return dynamic_cast<DVBchClsSpec*>(obj);
}

class DVBchBackupClsFunctor : public DVLclObjFunctor {
public:
    bool Apply(DVLclObj* obj) override
    {
        DVBchClsSpec* cls = ClassOf(obj);
        if (cls != nullptr && cls->Access != DVLclObj::kAccessImported && cls->GetCppName().Length() > 0)
            cls->MakeBackups();
        return !DVBchGenRun::Stopped();
    }
};

class DVBchGenCodeClsFunctor : public DVLclObjFunctor {
public:
    bool Apply(DVLclObj* obj) override
    {
        if (DVBchClsSpec* cls = ClassOf(obj)) {
            cls->GenerateCode();
            // A class that failed reported itself to the run; the pass goes on with the next one
            // unless the failure stopped the run.
            gError.Clear();
        }
        return !DVBchGenRun::Stopped();
    }
};

class DVBchCollectClsFunctor : public DVLclObjFunctor {
public:
    explicit DVBchCollectClsFunctor(DVBchClsSortedCol* col) : col_(col) {}
    bool Apply(DVLclObj* obj) override
    {
        if (DVBchClsSpec* cls = ClassOf(obj))
            col_->Add(cls);
        return true;
    }

private:
    DVBchClsSortedCol* col_;
};

// Keeps the window's cursor; Busy shows the wait cursor until the end of the scope.
class CursorKeeper {
public:
    explicit CursorKeeper(WINDOW win) : win_(win), old_(win != nullptr ? GetWinCursor(win) : 0) {}
    ~CursorKeeper()
    {
        if (win_ != nullptr)
            SetWinCursor(win_, old_);
    }
    void Busy()
    {
        if (win_ != nullptr)
            SetWinCursor(win_, kWaitCursor);
    }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

private:
    WINDOW win_;
    CURSOR old_;
};

// Shows a modal scope dialog; 255 when it could not be made or was cancelled.
template <class Dlg, class... Args> uint8_t AskScope(Args... args)
{
    uint8_t result = kCancelled;
    auto* dlg = new Dlg(args..., &result);
    if (dlg == nullptr)
        return kCancelled;
    if (dlg->Create() == 0) {
        delete dlg;
        gError.Clear();
        return kCancelled;
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scope dialogs

DVBchPrintScopeDlg::DVBchPrintScopeDlg(uint8_t* result) : result_(result)
{
    SetResourceId(8065);
    if (result_ != nullptr)
        *result_ = kCancelled;
}

long DVBchPrintScopeDlg::OnCreate()
{
    CheckRadioCtl(4, 4, 7);
    if (win_ != nullptr)
        xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVBchPrintScopeDlg::OnControl(int16_t id, CONTROL_INFO)
{
    if (id == 1) {
        if (result_ != nullptr)
            *result_ = static_cast<uint8_t>(GetCheckedRadio(4, 7));
        SetClosePending(1);
    } else if (id == 2) {
        SetClosePending(1);
    } else if (id >= 4 && id <= 7) {
        CheckRadioCtl(id, 4, 7);
    }
    return 0;
}

DVBchGenScopeDlg::DVBchGenScopeDlg(const char* title, uint8_t* result)
    : title_(title != nullptr ? title : ""), result_(result)
{
    SetResourceId(8066);
    if (result_ != nullptr)
        *result_ = kCancelled;
}

long DVBchGenScopeDlg::OnCreate()
{
    if (title_.Length() > 0 && win_ != nullptr)
        xvt_vobj_set_title(win_, title_.CStr());
    CheckRadioCtl(4, 4, 6);
    if (win_ != nullptr)
        xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVBchGenScopeDlg::OnControl(int16_t id, CONTROL_INFO)
{
    if (id == 1) {
        if (result_ != nullptr)
            *result_ = static_cast<uint8_t>(GetCheckedRadio(4, 6));
        SetClosePending(1);
    } else if (id == 2) {
        SetClosePending(1);
    } else if (id >= 4 && id <= 6) {
        CheckRadioCtl(id, 4, 6);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Walking a category tree

void DVBchPrjMgrWin::SubCategories(const RefCntObj& category, DVDocGrpRecCol& into)
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr || category.Get() == nullptr)
        return;
    bool ok = false;
    if (prj->Begin() == 0)
        ok = prj->GetSubGroups(into, category.Get()->ObjId()) == 0;
    if (prj->End() != 0)
        ok = false;
    gError.Clear();
    if (ok)
        into.BuildIndex();
    else if (into.Count() > 0)
        into.Clear();
}

template <class F> bool DVBchPrjMgrWin::WalkTree(const RefCntObj& category, F each)
{
    if (!each(category) || LockWaitCancelled())
        return false;
    if (GroupOf(category) == nullptr || GetPrjData() == nullptr)
        return true;
    DVDocGrpRecCol subs;
    SubCategories(category, subs);
    bool goesOn = !LockWaitCancelled();
    for (int k = 0; k < subs.Count() && goesOn; ++k)
        goesOn = WalkTree(subs.RefAt(k), each);
    if (subs.Count() > 0)
        subs.Clear();
    return goesOn;
}

// ---------------------------------------------------------------------------------------------
// Print

// The diagrams of every category in the scope are listed before any is printed: a wait cancelled
// on the way prints nothing and says that Print was not done. A diagram given up at a cancelled
// wait says itself that it was not printed, and ends the command.
void DVBchPrjMgrWin::Print()
{
    std::vector<int32_t> docs;
    const auto each = [this, &docs](const RefCntObj& c) { return ListDiagrams(c, docs); };
    uint8_t scope = AskScope<DVBchPrintScopeDlg>();
    switch (scope) {
    case 0:
        PrintSelectedDocs();
        break;
    case 1:
        ListDiagrams(SelectedCategory(), docs);
        break;
    case 2:
        WalkTree(SelectedCategory(), each);
        break;
    case 3:
        WalkTree(EntireModel(), each);
        break;
    default:
        return;
    }
    if (TellIfLockWaitCancelled("Print was not done"))
        return;
    DVPrjData* prj = GetPrjData();
    for (size_t k = 0; k < docs.size() && prj != nullptr; ++k) {
        const bool goesOn = prj->PrintDoc(docs[k]);
        gError.Clear();
        if (!goesOn)
            break;
    }
}

void DVBchPrjMgrWin::PrintSelectedDocs()
{
    DVPrjData* prj = GetPrjData();
    RefCntObj category = SelectedCategory();
    if (prj == nullptr || docs_ == nullptr || category.Get() == nullptr)
        return;
    RefCntObj store;
    if (prj->Begin() == 0)
        prj->OpenLclDB(store, category);
    prj->End();
    gError.Clear();
    if (LockWaitCancelled())
        return;   // said by Print
    DVBchPrintItemFunctor print(prj);
    docs_->ForEachSelected(print);
    gError.Clear();
}

bool DVBchPrjMgrWin::ListDiagrams(const RefCntObj& category, std::vector<int32_t>& docs)
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr || GroupOf(category) == nullptr)
        return true;
    // Only read: each diagram's printing opens what it needs (its category's store among them).
    DVDocRecCol col(1);
    if (prj->Begin() == 0)
        prj->GetDocs(col, category.Get()->ObjId());
    prj->End();
    gError.Clear();
    col.BuildIndex();
    for (int k = 0; k < col.Count(); ++k)
        if (DVDocRecData* doc = col.At(k))
            docs.push_back(doc->GetObjId());
    if (col.Count() > 0)
        col.Clear();
    return !LockWaitCancelled();
}

// ---------------------------------------------------------------------------------------------
// Generate Code

void DVBchPrjMgrWin::GenerateCode()
{
    CursorKeeper cursor(win_);
    uint8_t scope = AskScope<DVBchGenScopeDlg>("Generate Code");
    if (scope == kCancelled)
        return;
    cursor.Busy();
    // The run's failures are shown when it ends, in one box.
    DVBchGenRun run;
    if (scope == 0)
        GenerateCategory(SelectedCategory());
    else if (scope == 1)
        GenerateCategoryTree(SelectedCategory());
    else if (scope == 2)
        GenerateCategoryTree(EntireModel());
    // A wait cancelled between the categories (their sub-categories listed) ends the run as well.
    if (LockWaitCancelled())
        DVBchGenRun::Fail(LockWaitGaveUpLine("Generate Code was not done"), /*stops=*/true);
}

void DVBchPrjMgrWin::GenerateCategory(const RefCntObj& category)
{
    auto* prj = dynamic_cast<DVBchPrj*>(GetPrjData());
    if (DVBchGenRun::Stopped() || prj == nullptr || GroupOf(category) == nullptr ||
        !CheckCheckedOut(category, "Generate Code of category \"" + QuotedName(GroupOf(category)->GrpName.CStr()) +
                                       "\" was not done"))
        return;
    int32_t id = category.Get()->ObjId();
    if (prj->GetSrcDir(id).Length() == 0) {
        DVString asked;
        prj->SetSrcDir(id, asked);
        gError.Clear();
        if (prj->GetSrcDir(id).Length() == 0)
            return;
    }
    RefCntObj store;
    if (docCol_.Count() > 0)
        docCol_.Clear();
    if (prj->Begin() == 0 && prj->OpenLclDB(store, category) == 0 && store.Get() != nullptr)
        prj->GetDocs(docCol_, id);
    prj->End();
    gError.Clear();
    auto* lcl = dynamic_cast<DVLclDBData*>(store.Get());
    // A wait for another program that the user cancelled ends the run: nothing more is written.
    if (LockWaitCancelled()) {
        DVBchGenRun::Fail(LockWaitGaveUpLine("Generate Code of category \"" +
                                             QuotedName(GroupOf(category)->GrpName.CStr()) + "\" was not done"),
                          /*stops=*/true);
        return;
    }
    if (lcl == nullptr)
        return;
    if (GetCodeGenFlag("MakeBackups")) {
        DVBchBackupClsFunctor backup;
        lcl->ForEach(backup);
        gError.Clear();
    }
    DVBchGenCodeClsFunctor generate;
    lcl->ForEach(generate);
    gError.Clear();
}

void DVBchPrjMgrWin::GenerateCategoryTree(const RefCntObj& category)
{
    WalkTree(category, [this](const RefCntObj& c) {
        GenerateCategory(c);
        return !DVBchGenRun::Stopped();
    });
}

// ---------------------------------------------------------------------------------------------
// Generate Specifications

void DVBchPrjMgrWin::GenerateSpecs()
{
    CursorKeeper cursor(win_);
    uint8_t scope = AskScope<DVBchGenScopeDlg>("Generate Specifications");
    if (scope == kCancelled)
        return;
    char* path = nullptr;
    DVBchOutFile* file = BchOpenSpecReport(path);
    if (file == nullptr)
        return;
    cursor.Busy();
    // The categories of the scope are listed before any is read for its classes.
    std::vector<RefCntObj> categories;
    const auto each = [&categories](const RefCntObj& c) {
        categories.push_back(c);
        return true;
    };
    if (scope == 0)
        categories.push_back(SelectedCategory());
    else if (scope == 1)
        WalkTree(SelectedCategory(), each);
    else if (scope == 2)
        WalkTree(EntireModel(), each);
    bool goesOn = !LockWaitCancelled();
    for (size_t k = 0; k < categories.size() && goesOn; ++k)
        goesOn = WriteCategorySpecs(categories[k], file);
    gError.Clear();
    // A wait for another program that the user cancelled gives the report up: nothing is written.
    if (TellIfLockWaitCancelled("Generate Specifications was not done")) {
        delete file;
        delete[] path;
        return;
    }
    BchCloseSpecReport(file, path);
}

bool DVBchPrjMgrWin::WriteCategorySpecs(const RefCntObj& category, DVBchOutFile* file)
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr || GroupOf(category) == nullptr || file == nullptr)
        return true;
    RefCntObj store;
    if (docCol_.Count() > 0)
        docCol_.Clear();
    if (prj->Begin() == 0 && prj->OpenLclDB(store, category) == 0 && store.Get() != nullptr)
        prj->GetDocs(docCol_, category.Get()->ObjId());
    prj->End();
    gError.Clear();
    auto* lcl = dynamic_cast<DVLclDBData*>(store.Get());
    if (LockWaitCancelled())
        return false;
    if (lcl == nullptr)
        return true;
    DVBchClsSortedCol classes;
    DVBchCollectClsFunctor collect(&classes);
    lcl->ForEach(collect);
    classes.Sort();
    for (DVLclObjPtr* e = classes.First(); e != nullptr; e = classes.Next(e))
        if (auto* cls = dynamic_cast<DVBchClsSpec*>(e->Obj))
            cls->WriteSpecification(file);
    gError.Clear();
    return true;
}
