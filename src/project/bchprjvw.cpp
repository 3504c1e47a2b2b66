#include "project/bchprjvw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "foundation/stream.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/window.h"
#include "platform/os/utf8.h"
#include "project/bchmodel.h"
#include "repository/dbmngr.h"
#include "resources/icons.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 3

namespace {

constexpr int kBchprjvw = 3;   // this file's index in the package's file list
constexpr int kWaitCursor = 4;
constexpr int32_t kDropDeletedEvent = 0x44726F70;   // the manager's own E_USER: drop deleted rows

DVPrjData* PrjOf(const RefCntObj& handle) { return dynamic_cast<DVPrjData*>(handle.Get()); }

DVDocGrpRecData* GroupOf(const RefCntObj& handle) { return dynamic_cast<DVDocGrpRecData*>(handle.Get()); }

// The titles of the Project menu's Check Out and Check In, as the menu bar's resource gives them.
const std::string kCheckOutTitle = "Check ~Out";
const std::string kCheckInTitle = "Check ~In";

// What a greyed Check Out or Check In adds to its title: who has the category checked out. A name
// that the record holds otherwise than a user name is made (a restored or crafted one) is shown
// cut as a message quotes it, without the marks that a menu title reads as its own (a mnemonic, an
// accelerator).
std::string HolderInTitle(const char* owner)
{
    std::string shown = QuotedText(owner, kQuotedTextLeast);
    for (char& c : shown)
        if (c == '~' || c == '\t')
            c = ' ';
    return " (checked out by " + shown + ")";
}

// The record handle that a row's data holds.
RefCntObj* HandleOf(void* data) { return static_cast<RefCntObj*>(data); }

DVObjRecData* RecordOf(void* data)
{
    RefCntObj* h = HandleOf(data);
    return h != nullptr ? AsRecord(*h) : nullptr;
}

// Keeps a window's cursor and shows the wait cursor until the end of the scope.
class BusyCursor {
public:
    explicit BusyCursor(WINDOW win) : win_(win), old_(win != nullptr ? GetWinCursor(win) : 0)
    {
        if (win_ != nullptr)
            SetWinCursor(win_, kWaitCursor);
    }
    ~BusyCursor()
    {
        if (win_ != nullptr)
            SetWinCursor(win_, old_);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    WINDOW win_;
    CURSOR old_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The document

DVBchPrjMgrDoc::DVBchPrjMgrDoc(const RefCntObj& prjData) : prjData_(prjData) {}

DVBchPrjMgrDoc::~DVBchPrjMgrDoc() { prjData_ = RefCntObj(); }

DVTopLevelWindow* DVBchPrjMgrDoc::MakeWindow() { return new DVBchPrjMgrWin(prjData_); }

char* DVBchPrjMgrDoc::GetTitle(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return buffer;
    std::string name;
    DVPrjData* prj = PrjOf(prjData_);
    if (prj != nullptr)
        if (auto* rec = dynamic_cast<DVPrjRecData*>(prj->GetProject().Get()))
            name = rec->ShownName().CStr();
    Utf8CopyBounded(buffer, static_cast<size_t>(size), "Project Manager: " + name);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// The lists

DVBchPrjTreeListBox::DVBchPrjTreeListBox(const RefCntObj& prjData) : prjData_(prjData)
{
    SetWinFlags(WSF_HSCROLL | WSF_VSCROLL);
    SetWantsFocus(true);
    DVWindow::SetFont(fontFamily_, fontStyle_, 9);
    SetFlags(GetFlags() | kTreeLines);
}

DVBchPrjTreeListBox::~DVBchPrjTreeListBox()
{
    // The rows own their record handles: they go with the rows, before the project handle.
    if (Count() > 0)
        DVIndexedCol::Clear();
    prjData_ = RefCntObj();
}

DVPrjData* DVBchPrjTreeListBox::GetPrj() const { return PrjOf(prjData_); }

DVObjRecData* DVBchPrjTreeListBox::RecordAt(int row) const
{
    DVItemOnCol* item = ItemAt(row);
    return item != nullptr ? RecordOf(item->Data) : nullptr;
}

RefCntObj DVBchPrjTreeListBox::HandleAt(int row) const
{
    DVItemOnCol* item = ItemAt(row);
    return item != nullptr && item->Data != nullptr ? *HandleOf(item->Data) : RefCntObj();
}

int16_t DVBchPrjTreeListBox::TypeOf(DVObjRecData* record) const
{
    if (auto* g = dynamic_cast<DVDocGrpRecData*>(record))
        return g->GrpType;
    if (auto* d = dynamic_cast<DVDocRecData*>(record))
        return d->DocType;
    return 0;
}

int32_t DVBchPrjTreeListBox::GetItemIcon(int16_t type)
{
    switch (type) {
    case kGrpTypeCategory:
        return kIconCategory;
    case kDocTypeClassDiagram:
        return kIconClassDiagram;
    case kDocTypeObjectDiagram:
        return kIconObjectDiagram;
    default:
        return kIconDocument;
    }
}

int32_t DVBchPrjTreeListBox::GetOpenIcon(int16_t type)
{
    return type == kGrpTypeCategory ? kIconCategoryOpen : kIconDocument;
}

DVHierListItem* DVBchPrjTreeListBox::AppendRow(const RefCntObj& record, int32_t depth, DVHierListItem* parent,
                                               int32_t flags)
{
    return InsertRowAfter(record, nullptr, depth, parent, flags);
}

DVHierListItem* DVBchPrjTreeListBox::InsertRowAfter(const RefCntObj& record, DVHierListItem* after, int32_t depth,
                                                    DVHierListItem* parent, int32_t flags)
{
    auto* handle = new RefCntObj(record);
    if (handle == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return nullptr;
    }
    DVPixmap icon(static_cast<uint32_t>(GetItemIcon(TypeOf(AsRecord(record)))));
    auto* item = new DVHierListItem(depth, icon, handle, parent, flags);
    if (item == nullptr) {
        delete handle;
        DV_FAIL(kErrOutOfMemory);
        return nullptr;
    }
    if (after != nullptr)
        InsertAfter(item, after);
    else
        Append(item);
    return item;
}

void DVBchPrjTreeListBox::Relayout()
{
    BuildIndex();
    MeasureRows();
    UpdateScrollBars();
    Invalidate(nullptr);
}

void DVBchPrjTreeListBox::DeleteData(void* data)
{
    delete HandleOf(data);
}

DVString DVBchPrjTreeListBox::GetItemText(void* data)
{
    DVObjRecData* record = RecordOf(data);
    if (record == nullptr)
        return DVString();
    if (auto* g = dynamic_cast<DVDocGrpRecData*>(record)) {
        DVString text = g->ShownName();
        if (g->IsCheckedOut()) {
            text.Append(" <");
            text.Append(g->Owner);
            text.Append(">");
        }
        return text;
    }
    if (auto* d = dynamic_cast<DVDocRecData*>(record))
        return d->ShownName();
    char text[64];
    snprintf(text, sizeof text, "Unknown Object record type %d", static_cast<int>(record->GetObjType()));
    return DVString(text);
}

namespace {

// A list of the manager that cannot show what a category holds (its "categories", its
// "documents") because the data source cannot be read says why (the reading cleared the file at
// fault first): a failure must not look like a category that holds nothing.
// A wait for another program that the user cancelled on the way is why, told as that the list was
// not shown.
void TellUnreadable(const char* what, const DVString& category)
{
    const std::string notShown = std::string("The ") + what + " in \"" + QuotedName(category.CStr()) + "\" were not shown";
    if (TellIfLockWaitCancelled(notShown) || TellIfWaitRanOut(notShown))
        return;
    xvt_dm_post_error("Cannot show the %s in \"%s\": %s.", what, QuotedName(category.CStr()).c_str(),
                      DataSourceFaultReason().c_str());
}

}  // namespace

// The sub-categories of a category from the data source. A data source that cannot be read (one
// that this account may no longer open for writing, say) is said in a box, once for a whole Expand
// Branch.
bool DVBchPrjTreeListBox::ReadSubGroups(const DVDocGrpRecData& group, DVDocGrpRecCol& subs)
{
    DVPrjData* prj = GetPrj();
    bool ok = false;
    ClearFileFault();
    if (prj->Begin() == 0)
        ok = prj->GetSubGroups(subs, group.GetObjId()) == 0;
    if (prj->End() != 0)
        ok = false;
    gError.Clear();
    if (!ok && !failureTold_) {
        TellUnreadable("categories", group.GrpName);
        failureTold_ = inBranch_;
    }
    return ok;
}

int DVBchPrjTreeListBox::Expand(int row)
{
    DVHierListItem* item = RowItem(row);
    DVObjRecData* record = item != nullptr ? RecordOf(item->Data) : nullptr;
    auto* group = dynamic_cast<DVDocGrpRecData*>(record);
    DVPrjData* prj = GetPrj();
    if (group == nullptr)
        return 0;
    if (prj == nullptr)
        return 1;
    DVDocGrpRecCol subs;
    if (!ReadSubGroups(*group, subs)) {
        subs.Clear();
        return 0;   // the row stays closed, as it was
    }
    subs.BuildIndex();
    DVHierListItem* after = item;
    for (int k = 0; k < subs.Count(); ++k) {
        DVHierListItem* child =
            InsertRowAfter(subs.RefAt(k), after, item->Depth + 1, item, DVHierListItem::kHasChildren);
        if (child == nullptr)
            break;
        after = child;
    }
    item->Icon.Reset(static_cast<uint32_t>(GetOpenIcon(group->GrpType)), this);
    if (after != item)
        after->Flags |= DVHierListItem::kLastChild;
    gError.Clear();
    subs.Clear();
    return 1;
}

// Expand Branch closes an open row before it reads it anew: the row's category is read first, so
// that a data source that cannot be read now leaves the branch shown as it was.
void DVBchPrjTreeListBox::ExpandBranch(int row)
{
    DVHierListItem* item = RowItem(row);
    auto* group = dynamic_cast<DVDocGrpRecData*>(item != nullptr ? RecordOf(item->Data) : nullptr);
    inBranch_ = true;
    failureTold_ = false;
    bool readable = true;
    if (group != nullptr && GetPrj() != nullptr && (item->Flags & DVHierListItem::kExpanded)) {
        DVDocGrpRecCol subs;
        readable = ReadSubGroups(*group, subs);
        subs.Clear();
    }
    if (readable)
        DVHierListBox::ExpandBranch(row);
    inBranch_ = false;
    failureTold_ = false;
}

int DVBchPrjTreeListBox::Collapse(int row)
{
    DVHierListItem* item = RowItem(row);
    auto* group = dynamic_cast<DVDocGrpRecData*>(item != nullptr ? RecordOf(item->Data) : nullptr);
    if (group == nullptr)
        return 0;
    item->Icon.Reset(static_cast<uint32_t>(GetItemIcon(group->GrpType)), this);
    return 1;
}

int DVBchPrjTreeListBox::ActivateItem(int row)
{
    DVObjRecData* record = RecordAt(row);
    DVPrjData* prj = GetPrj();
    if (record == nullptr || record->GetObjType() != kObjTypeDoc || prj == nullptr)
        return 0;
    prj->OpenDoc(record->GetObjId());
    return 1;
}

void DVBchPrjTreeListBox::Selected(int pos)
{
    DVListBox::Selected(pos);
    auto* group = dynamic_cast<DVDocGrpRecData*>(RecordAt(pos));
    DVPrjData* prj = GetPrj();
    if (group == nullptr || prj == nullptr)
        return;
    RefCntObj handle = HandleAt(pos);
    DVString name(group->GrpName.CStr());
    DVString owner(group->Owner.CStr());
    ClearFileFault();
    if (prj->ReadObj(handle) != 0) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
    if (name.Compare(group->GrpName) != 0 || owner.Compare(group->Owner) != 0)
        InvalidateRow(pos);

    auto* win = dynamic_cast<DVBchPrjMgrWin*>(GetParent());
    DVBchDocListBox* docs = win != nullptr ? win->GetDocList() : nullptr;
    DVDocRecCol col(1);
    bool ok = false;
    // A wait that the user cancelled while the category's record was read gives the click up: its
    // documents are not listed, and the box says so.
    const bool cancelled = LockWaitCancelled();
    if (!cancelled) {
        ClearFileFault();
        if (prj->Begin() == 0)
            ok = prj->GetDocs(col, group->GetObjId()) == 0;
        if (prj->End() != 0)
            ok = false;
    }
    gError.Clear();
    if (!ok && LockWaitCancelled() && (docs == nullptr || docs->ShownGroup() == group->GetObjId())) {
        col.Clear();
        TellUnreadable("documents", group->GrpName);
        return;
    }
    if (docs == nullptr) {
        col.Clear();
        return;
    }
    // The list shows the documents of the category selected, or none when they cannot be read:
    // never those of the category selected before. When those of the category that it shows
    // already (clicked again) cannot be read again, they stay as they are: they are not gone, and
    // no box stands in the way of the command the user goes on to, which tells what fails.
    if (!ok && docs->ShownGroup() == group->GetObjId()) {
        col.Clear();
        return;
    }
    if (docs->Count() > 0)
        docs->DVIndexedCol::Clear();
    docs->SetShownGroup(ok ? group->GetObjId() : 0);
    if (ok) {
        col.BuildIndex();
        for (int k = 0; k < col.Count(); ++k)
            if (docs->AppendRow(col.RefAt(k), 0, nullptr,
                                DVHierListItem::kHasChildren | DVHierListItem::kActivates) == nullptr)
                break;
        gError.Clear();
    }
    col.Clear();
    docs->Relayout();
    if (!ok) {
        docs->DVWindow::Update();   // shown empty behind the box
        TellUnreadable("documents", group->GrpName);
    } else if (docs->Count() > 0) {
        docs->ClickRow(0);
    }
}

void DVBchPrjTreeListBox::SelectAll()
{
    if (!(GetFlags() & kMultipleSelection) || Count() == 0)
        return;
    if (!HasIndex())
        BuildIndex();
    Select(0, Count());
}

long DVBchPrjTreeListBox::OnCommand(int16_t tag, int16_t, int16_t)
{
    if (tag != kSelectAllItemTag)
        return 1;
    SelectAll();
    return 0;
}

long DVBchPrjTreeListBox::OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t*)
{
    if (win != nullptr)
        win->EnableMenuItem(kSelectAllItemTag, enable != 0 && (GetFlags() & kMultipleSelection) != 0);
    return 1;
}

DVBchGroupListBox::DVBchGroupListBox(const RefCntObj& prjData) : DVBchPrjTreeListBox(prjData)
{
    SetFlags(kShowPartialRow | kTreeLines);
}

DVBchDocListBox::DVBchDocListBox(const RefCntObj& prjData) : DVBchPrjTreeListBox(prjData)
{
    SetFlags(kShowPartialRow | kMultipleSelection);
}

// ---------------------------------------------------------------------------------------------
// The window

DVBchPrjMgrWin::DVBchPrjMgrWin(const RefCntObj& prjData) : DVPrjClient(prjData)
{
    SetMenuBar(20301);
    fontSize_ = 9;
}

DVBchPrjMgrWin::~DVBchPrjMgrWin()
{
    if (docCol_.Count() > 0)
        docCol_.Clear();
}

void DVBchPrjMgrWin::CreateTreeBox()
{
    auto* tree = new DVBchGroupListBox(GetPrjDataHandle());
    if (tree == nullptr)
        return;
    char title[512];
    snprintf(title, sizeof title, "%s: TreeWin", GetTitle() != nullptr ? GetTitle() : "");
    tree->SetTitle(title);
    RCT client;
    GetClientRect(&client);
    RCT r{0, 0, static_cast<int16_t>(client.bottom - tree->HScrollBarHeight() + 1),
          static_cast<int16_t>(32 * GetAvgCharWidth() + tree->VScrollBarWidth())};
    tree->SetBottomAttach(1);
    if (tree->CreateWin(win_, &r) == nullptr) {
        delete tree;
        return;
    }
    tree_ = tree;
}

void DVBchPrjMgrWin::CreateLeafBox()
{
    auto* docs = new DVBchDocListBox(GetPrjDataHandle());
    if (docs == nullptr)
        return;
    char title[512];
    snprintf(title, sizeof title, "%s: LeafWin", GetTitle() != nullptr ? GetTitle() : "");
    docs->SetTitle(title);
    RCT client;
    GetClientRect(&client);
    RCT outer{0, 0, 0, 0};
    if (tree_ != nullptr)
        tree_->GetOuterRect(&outer);
    RCT r{0, outer.right, static_cast<int16_t>(client.bottom - docs->HScrollBarHeight() + 1),
          static_cast<int16_t>(client.right - docs->VScrollBarWidth() + 1)};
    docs->SetRightAttach(1);
    docs->SetBottomAttach(1);
    if (docs->CreateWin(win_, &r) == nullptr) {
        delete docs;
        return;
    }
    docs_ = docs;
}

long DVBchPrjMgrWin::OnCreate()
{
    CreateTreeBox();
    CreateLeafBox();
    Attach();
    FillTree();
    ShowFont(DVFont{fontFamily_, fontStyle_, fontSize_});
    SetMenuItemTitle(kPrintItemTag, "Print...");
    return 0;
}

void DVBchPrjMgrWin::Created()
{
    if (tree_ != nullptr)
        tree_->Raise();
}

long DVBchPrjMgrWin::OnDestroy()
{
    Detach();
    if (docCol_.Count() > 0)
        docCol_.Clear();
    return 0;
}

long DVBchPrjMgrWin::OnChar(int16_t ch, int16_t, int16_t)
{
    if (ch == '\t') {
        if (tree_ != nullptr && tree_->HasFocus) {
            if (docs_ != nullptr)
                docs_->Raise();
        } else if (tree_ != nullptr) {
            tree_->Raise();
        }
    }
    return 0;
}

long DVBchPrjMgrWin::OnUpdate(RCT)
{
    Clear(COLOR_WHITE);
    return 0;
}

long DVBchPrjMgrWin::OnFontChange(DVFont font, uint8_t)
{
    fontFamily_ = font.FontFamily;
    fontStyle_ = font.FontStyle;
    fontSize_ = font.FontSize;
    if (tree_ != nullptr)
        tree_->SetFont(font.FontFamily, font.FontStyle, font.FontSize);
    if (docs_ != nullptr)
        docs_->SetFont(font.FontFamily, font.FontStyle, font.FontSize);
    ShowFont(font);
    return 0;
}

long DVBchPrjMgrWin::OnUpdateMenus(DVTopLevelWindow*, int16_t enable, int16_t*)
{
    if (tree_ == nullptr || docs_ == nullptr)
        return 1;
    RefCntObj category = SelectedCategory();
    DVDocGrpRecData* group = GroupOf(category);
    bool on = enable != 0 && group != nullptr;
    // A category whose save a program cut short (or is in the middle of) offers Check Out all the
    // same: as every opening of the category, it takes the category over from a program that is
    // gone and completes the save, and then says who has it checked out.
    DVPrjData* prj = GetPrjData();
    const bool checkOut = on && (!group->IsCheckedOut() || (prj != nullptr && prj->SaveWaits(group->GetObjId())));
    EnableMenuItem(kCheckOutItemTag, checkOut);
    EnableMenuItem(kCheckInItemTag, on && group->IsCheckedOutByMe());
    // A Check Out or Check In greyed because the category is checked out says by whom.
    const std::string holder = on && group->IsCheckedOut() ? HolderInTitle(group->Owner.CStr()) : std::string();
    SetMenuItemTitle(kCheckOutItemTag, (kCheckOutTitle + (checkOut ? "" : holder)).c_str());
    SetMenuItemTitle(kCheckInItemTag, (kCheckInTitle + (on && group->IsCheckedOutByMe() ? "" : holder)).c_str());
    EnableMenuItem(kOpenDocItemTag, on && docs_->SelectedCount() > 0);
    EnableMenuItem(kNewMenuTag, on);
    EnableMenuItem(kNewClassDiagramItemTag, on);
    EnableMenuItem(kNewObjectDiagramItemTag, on);
    EnableMenuItem(kNewCategoryItemTag, on);
    EnableMenuItem(kDeleteItemTag, on);
    EnableMenuItem(kRenameItemTag, on);
    return 1;
}

int32_t DVBchPrjMgrWin::FillTree()
{
    BusyCursor busy(win_);
    if (ErrorPending())
        return gError.GetCode();
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr) {
        DV_FAIL(kErrInternal);
        return gError.GetCode();
    }
    if (tree_ == nullptr)
        return gError.GetCode();
    if (tree_->Count() > 0)
        tree_->DVIndexedCol::Clear();
    DVPrjEntryCol entries;
    int32_t found = 0;
    auto* project = AsRecord(prj->GetProject());
    bool listed = false;
    ClearFileFault();
    if (prj->Begin() == 0 && project != nullptr && prj->GetPrjEntries(entries, project->GetObjId()) == 0) {
        listed = true;
        entries.BuildIndex();
        found = entries.Count();
        for (int k = 0; k < entries.Count(); ++k) {
            DVPrjEntryData* entry = GetPrjEntryAt(entries, k);
            RefCntObj group;
            if (entry == nullptr || prj->FindObj(group, entry->GrpId, kObjTypeDocGrp) != 0 || group.Get() == nullptr)
                break;
            if (tree_->AppendRow(group, 0, nullptr, DVHierListItem::kHasChildren) == nullptr)
                break;
        }
    }
    if (prj->End() != 0)
        listed = false;
    entries.Clear();
    gError.Clear();
    if (tree_->Count() > 0)
        static_cast<DVHierListItem*>(tree_->aZZcDVIndexedCollect)->Flags |= DVHierListItem::kLastChild;
    tree_->Relayout();
    if (!listed && project != nullptr) {
        DVString name;
        prj->GetObjectName(name, prj->GetProject());
        TellUnreadable("categories", name);
    }
    if (found > 0 && tree_->Count() > 0)
        tree_->ClickRow(0);
    return gError.GetCode();
}

void DVBchPrjMgrWin::RefreshTree()
{
    if (tree_ != nullptr)
        tree_->Invalidate(nullptr);
    UpdateMenusFor(true);
}

void DVBchPrjMgrWin::RefreshList()
{
    if (docs_ != nullptr)
        docs_->Invalidate(nullptr);
    UpdateMenusFor(true);
}

void DVBchPrjMgrWin::RaiseClient() { Raise(); }

DVDocument* DVBchPrjMgrWin::GetClientDoc() { return dynamic_cast<DVDocument*>(GetDocument()); }

RefCntObj DVBchPrjMgrWin::SelectedCategory(int* row)
{
    if (row != nullptr)
        *row = -1;
    if (tree_ == nullptr)
        return RefCntObj();
    int pos = -1;
    if (tree_->FirstSelected(&pos) == nullptr)
        return RefCntObj();
    if (row != nullptr)
        *row = pos;
    RefCntObj handle = tree_->HandleAt(pos);
    return GroupOf(handle) != nullptr ? handle : RefCntObj();
}

RefCntObj DVBchPrjMgrWin::EntireModel()
{
    if (tree_ == nullptr)
        return RefCntObj();
    RefCntObj handle = tree_->HandleAt(0);
    return GroupOf(handle) != nullptr ? handle : RefCntObj();
}

long DVBchPrjMgrWin::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr)
        return 1;
    switch (tag) {
    case kCheckOutItemTag:
    case kCheckInItemTag: {
        RefCntObj category = SelectedCategory();
        if (category.Get() == nullptr)
            return 0;
        int32_t id = category.Get()->ObjId();
        if (tag == kCheckOutItemTag)
            prj->CheckOut(id);
        else
            prj->CheckIn(id);
        gError.Clear();
        return 0;
    }
    case kNewClassDiagramItemTag:
        NewDocument(kDocTypeClassDiagram);
        return 0;
    case kNewObjectDiagramItemTag:
        NewDocument(kDocTypeObjectDiagram);
        return 0;
    case kNewCategoryItemTag:
        NewCategory(kGrpTypeCategory);
        return 0;
    case kOpenDocItemTag:
        OpenDocs();
        return 0;
    case kDeleteItemTag:
        Delete();
        return 0;
    case kRenameItemTag:
        Rename();
        return 0;
    case kPrintItemTag:
        Print();
        return 0;
    case kGenerateCodeItemTag:
        GenerateCode();
        return 0;
    case kGenerateSpecsItemTag:
        GenerateSpecs();
        return 0;
    case kExpandBranchItemTag:
        if (shift && control)
            Reindex();
        else
            ExpandBranch();
        return 0;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

bool DVBchPrjMgrWin::CheckCheckedOut(const RefCntObj& category, const std::string& notDone)
{
    DVPrjData* prj = GetPrjData();
    DVDocGrpRecData* group = GroupOf(category);
    if (prj == nullptr || group == nullptr)
        return false;
    DVString name(group->GrpName.CStr());
    ClearFileFault();
    if (prj->ReadObj(category) != 0) {
        gError.Report(kPkgBch, kBchprjvw, 1125, kDebugHigh);
        gError.Clear();
        // The user cancelled a wait for another program: nothing is done, and a run stops.
        if (LockWaitCancelled()) {
            DVBchGenRun::Fail(LockWaitGaveUpLine(notDone), /*stops=*/true);
            return false;
        }
        // Whether the category is checked out cannot be known: nothing is done, and the user is
        // told why rather than asked to check out what may well be checked out. In a run of
        // Generate Code the run's box says it.
        const std::string reason =
            FileFaultReason()[0] != '\0' ? FileFaultReason() : "its record could not be read from the data source";
        DVBchGenRun::Fail(
            "Cannot check whether category \"" + QuotedName(name.CStr()) + "\" is checked out: " + reason + ".",
            false);
        return false;
    }
    name = DVString(group->GrpName.CStr());
    const bool mine = group->IsCheckedOutByMe();
    if (!mine) {
        if (DVApp* app = GetDVApp())
            app->ShowConsole();
        ConsolePrintf("Please check out category \"%s\" before this operation.\n", QuotedName(name.CStr()).c_str());
    }
    return mine;
}

namespace {

// The "Name:" question; false on cancel or an empty answer.
bool AskName(char (&buffer)[256], const char* nameFor)
{
    buffer[0] = '\0';
    return AskPrjName("Name:", buffer, nameFor) && buffer[0] != '\0';
}

// What a name is for, as the refusal of a name too long says it.
constexpr const char* kCategoryNameFor = "a category name";

const char* DocumentNameFor(int16_t docType)
{
    switch (docType) {
    case kDocTypeClassDiagram: return "a class diagram name";
    case kDocTypeObjectDiagram: return "an object diagram name";
    default: return "a document name";
    }
}

}  // namespace

DVPrjData* DVBchPrjMgrWin::AskNewEntry(RefCntObj& category, int& row, char (&name)[256], const char* nameFor,
                                       const char* command)
{
    DVPrjData* prj = GetPrjData();
    category = SelectedCategory(&row);
    if (tree_ == nullptr || prj == nullptr || GroupOf(category) == nullptr ||
        !CheckCheckedOut(category, std::string(command) + " in category \"" +
                                       QuotedName(GroupOf(category)->GrpName.CStr()) + "\" was not done"))
        return nullptr;
    if (!AskName(name, nameFor))
        return nullptr;
    return prj;
}

void DVBchPrjMgrWin::NewDocument(int16_t docType)
{
    int row = -1;
    RefCntObj category;
    char name[256];
    DVPrjData* prj = AskNewEntry(category, row, name, DocumentNameFor(docType),
                                 docType == kDocTypeObjectDiagram ? "New Object Diagram" : "New Class Diagram");
    if (prj == nullptr)
        return;
    auto* doc = new DVDocRecData;
    if (doc == nullptr)
        return;
    RefCntObj record(doc);
    doc->DocName = DVString(name);
    doc->DocType = docType;
    doc->GrpId = category.Get()->ObjId();
    // Given up at a wait that the user cancelled: nothing was added, and nothing is read again.
    const bool cancelled = prj->AddNewDoc(record, win_) == kErrStreamLockBytesWait;
    gError.Clear();
    if (cancelled)
        return;
    tree_->Selected(row);
    if (docs_ != nullptr)
        docs_->Invalidate(nullptr);
}

void DVBchPrjMgrWin::NewCategory(int16_t grpType)
{
    int row = -1;
    RefCntObj category;
    char name[256];
    DVPrjData* prj = AskNewEntry(category, row, name, kCategoryNameFor, "New Category");
    if (prj == nullptr)
        return;
    auto* group = new DVDocGrpRecData;
    if (group == nullptr)
        return;
    RefCntObj record(group);
    group->GrpName = DVString(name);
    group->GrpType = grpType;
    group->ParId = category.Get()->ObjId();
    const bool cancelled = prj->AddNewObj(record, win_) == kErrStreamLockBytesWait;
    gError.Clear();
    if (cancelled)
        return;
    DVHierListItem* item = tree_->RowItem(row);
    if (item != nullptr && (item->Flags & DVHierListItem::kExpanded))
        tree_->ToggleRow(row);
    tree_->ToggleRow(row);
}

void DVBchPrjMgrWin::OpenDocs()
{
    DVPrjData* prj = GetPrjData();
    if (docs_ == nullptr || prj == nullptr)
        return;
    DVBchOpenItemFunctor open(prj);
    docs_->ForEachSelected(open);
}

void DVBchPrjMgrWin::Delete()
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr || tree_ == nullptr || docs_ == nullptr)
        return;
    int row = -1;
    RefCntObj category = SelectedCategory(&row);
    if (category.Get() == nullptr)
        return;
    if (docs_->HasFocus) {
        if (!CheckCheckedOut(category, SelectedDocsNotDone("deleted")))
            return;
        DVBchDeleteItemFunctor del(prj, win_);
        docs_->ForEachSelected(del);
        if (del.Cancelled())
            return;   // nothing changed, and nothing is read again
        // What was deleted stands: the documents shown again do not ask.
        DVChangeStands showing(DataSourceWaitedFor(prj->GetDataSourceName()));
        int selected = -1;
        if (tree_->FirstSelected(&selected) != nullptr)
            tree_->Selected(selected);
        return;
    }
    if (!tree_->HasFocus ||
        !CheckCheckedOut(category, "The category \"" + QuotedName(GroupOf(category)->GrpName.CStr()) + "\" was not deleted"))
        return;
    DVHierListItem* item = tree_->RowItem(row);
    if (item == nullptr)
        return;
    if (item->Parent == nullptr) {
        xvt_dm_post_error("Deletion of top level item not allowed.");
        return;
    }
    bool deleted = true;
    if (const int32_t failed = prj->DeleteWithConfirm(category, 1, win_); failed != 0) {
        gError.Report(kPkgBch, kBchprjvw, 305, kDebugHigh);
        gError.Clear();
        // Given up at a wait that the user cancelled: nothing changed, and nothing is read again.
        if (failed == kErrStreamLockBytesWait)
            return;
        deleted = false;
    }
    // Whether the delete stands or failed, what stands is shown again without asking: a Cancel
    // could not undo a delete made, and a failure was told.
    DVChangeStands showing(DataSourceWaitedFor(prj->GetDataSourceName()));
    if (item->Flags & DVHierListItem::kExpanded)
        tree_->ToggleRow(row);
    if (!deleted) {
        tree_->ExpandBranch(row);
        return;
    }
    if (item->Flags & DVHierListItem::kLastChild) {
        for (int r = row - 1; r >= 1; --r) {
            DVHierListItem* above = tree_->RowItem(r);
            if (above == nullptr || above->Depth < item->Depth)
                break;
            if (above->Depth == item->Depth) {
                above->Flags |= DVHierListItem::kLastChild;
                break;
            }
        }
    }
    tree_->Remove(item);
    tree_->Relayout();
    if (row > 0)
        tree_->ClickRow(row - 1);
}

void DVBchPrjMgrWin::RecordDeleted(int32_t objId, int16_t objType)
{
    if (objType != kObjTypeDoc)
        return;
    deletedDocs_.push_back(objId);
    if (dropPosted_ || win_ == NULL_WIN)
        return;
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = kDropDeletedEvent;
    xvt_win_post_event(win_, &ev);
    dropPosted_ = true;
}

long DVBchPrjMgrWin::OnUser(int32_t id, void* ptr)
{
    if (id != kDropDeletedEvent)
        return DVTopLevelWindow::OnUser(id, ptr);
    dropPosted_ = false;
    DropDeletedRows();
    return 0;
}

// A deleted document's rows leave the document list; the category's row stays selected.
void DVBchPrjMgrWin::DropDeletedRows()
{
    std::vector<int32_t> gone;
    gone.swap(deletedDocs_);
    if (docs_ == nullptr)
        return;
    bool changed = false;
    for (int k = docs_->Count() - 1; k >= 0; --k) {
        DVObjRecData* r = docs_->RecordAt(k);
        if (r != nullptr && r->GetObjType() == kObjTypeDoc &&
            std::find(gone.begin(), gone.end(), r->GetObjId()) != gone.end()) {
            docs_->Remove(docs_->RowItem(k));
            changed = true;
        }
    }
    if (!changed)
        return;
    docs_->Relayout();
    RefreshList();
}

void DVBchPrjMgrWin::Rename()
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr || tree_ == nullptr || docs_ == nullptr)
        return;
    RefCntObj category = SelectedCategory();
    if (category.Get() == nullptr)
        return;
    if (docs_->HasFocus) {
        if (!CheckCheckedOut(category, SelectedDocsNotDone("renamed")))
            return;
        DVBchRenameItemFunctor rename(prj);
        docs_->ForEachSelected(rename);
        return;
    }
    if (!tree_->HasFocus ||
        !CheckCheckedOut(category, "The category \"" + QuotedName(GroupOf(category)->GrpName.CStr()) + "\" was not renamed"))
        return;
    prj->Rename(category, nullptr, kCategoryNameFor);
    gError.Clear();
}

std::string DVBchPrjMgrWin::SelectedDocsNotDone(const char* done)
{
    struct Names : DVItemFunctor {
        std::vector<std::string> names;
        uint8_t Apply(DVItemOnCol* item) override
        {
            if (auto* d = dynamic_cast<DVDocRecData*>(item != nullptr ? RecordOf(item->Data) : nullptr))
                names.push_back("\"" + QuotedName(d->DocName.CStr()) + "\"");
            return 1;
        }
    } selected;
    if (docs_ != nullptr)
        docs_->ForEachSelected(selected);
    std::string names;
    for (const std::string& n : selected.names)
        names += (names.empty() ? "" : ", ") + n;
    const bool several = selected.names.size() > 1;
    names = (several ? "The diagrams " : "The diagram ") + names;
    return names + (several ? " were not " : " was not ") + done;
}

void DVBchPrjMgrWin::ExpandBranch()
{
    if (tree_ == nullptr)
        return;
    int row = -1;
    if (tree_->FirstSelected(&row) == nullptr)
        return;
    tree_->ExpandBranch(row);
}

void DVBchPrjMgrWin::Reindex()
{
    if (xvt_dm_post_ask("Cancel", "Reindex", nullptr, "Are you sure you want to reindex the data source?") ==
        RESP_DEFAULT)
        return;
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr)
        return;
    ConsolePrintf("Btrees before reindexing...\n");
    prj->DumpBTrees();
    gError.Clear();
    ConsolePrintf("Now reindexing the database...\n");
    const int32_t failed = prj->FixRecordCount();
    gError.Clear();
    if (failed != 0)
        return;   // refused or cut short: the console says why, and there is no "after" to show
    ConsolePrintf("Btrees after reindexing...\n");
    prj->DumpBTrees();
    gError.Clear();
}

// ---------------------------------------------------------------------------------------------
// Item functors

uint8_t DVBchOpenItemFunctor::Apply(DVItemOnCol* item)
{
    DVObjRecData* record = item != nullptr ? RecordOf(item->Data) : nullptr;
    if (record == nullptr || prj_ == nullptr)
        return 0;
    prj_->OpenDoc(record->GetObjId());
    return 1;
}

uint8_t DVBchDeleteItemFunctor::Apply(DVItemOnCol* item)
{
    if (item == nullptr || item->Data == nullptr || RecordOf(item->Data) == nullptr || prj_ == nullptr)
        return 0;
    RefCntObj record = *HandleOf(item->Data);
    if (const int32_t failed = prj_->DeleteWithConfirm(record, 1, win_); failed != 0) {
        cancelled_ = failed == kErrStreamLockBytesWait;
        gError.Report(kPkgBch, kBchprjvw, 87, kDebugHigh);
        gError.Clear();
        return 0;
    }
    return 1;
}

uint8_t DVBchRenameItemFunctor::Apply(DVItemOnCol* item)
{
    if (item == nullptr || item->Data == nullptr || RecordOf(item->Data) == nullptr || prj_ == nullptr)
        return 0;
    RefCntObj record = *HandleOf(item->Data);
    auto* doc = dynamic_cast<DVDocRecData*>(RecordOf(item->Data));
    prj_->Rename(record, nullptr, doc != nullptr ? DocumentNameFor(doc->DocType) : nullptr);
    gError.Clear();
    return 1;
}

uint8_t DVBchPrintItemFunctor::Apply(DVItemOnCol* item)
{
    DVObjRecData* record = item != nullptr ? RecordOf(item->Data) : nullptr;
    if (record == nullptr || prj_ == nullptr)
        return 0;
    return prj_->PrintDoc(record->GetObjId()) ? 1 : 0;
}
