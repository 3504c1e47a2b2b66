/*
 * Implements the project data: record handles kept in a cache, transactions over the project
 * database, and the dialogs for adding, deleting, renaming and checking groups in or out. Errors
 * travel through the global gError; most methods return the pending code and do nothing while one
 * is pending. Public operations wrap their work in Begin and End. Begin opens the files when the
 * nesting depth reaches one. End commits or rolls back, then reports and clears every error, so
 * callers keep a local failed flag and raise kErrIO again after End. A DVPrjClient attaches itself
 * as the single client that gets the tree and list refreshes.
 */
#include "app/prjdb.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/appl.h"
#include "app/appldoc.h"
#include "app/dbmngr.h"
#include "app/document.h"
#include "app/lcldb.h"
#include "gnrl/console.h"
#include "gnrl/error.h"
#include "platform/os/dossleep.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 21

namespace {

// Does nothing when no error is pending. Otherwise it reports the error, then clears it so that
// later steps start with no code pending.
void ReportAndClear()
{
    if (!ErrorPending())
        return;
    DV_REPORT(kDebugHigh);
    gError.Clear();
}

// Gives "" when there is no application or no user name, so the strcmp calls in CheckOut and
// CheckIn never get a null pointer.
const char* UserName()
{
    DVApp* app = GetDVApp();
    const char* user = app != nullptr ? app->GetUserName() : nullptr;
    return user != nullptr ? user : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVPrjClient

DVPrjClient::DVPrjClient(const RefCntObj& prjData) : prjData_(prjData) {}

// Detaches only if this object is still the project's client, so a client attached later stays
// attached.
DVPrjClient::~DVPrjClient()
{
    DVPrjData* prj = GetPrjData();
    if (prj != nullptr && prj->GetClient() == this)
        prj->SetClient(nullptr);
}

void DVPrjClient::Refresh()
{
    RefreshTree();
    RefreshList();
}

void DVPrjClient::Attach()
{
    if (DVPrjData* prj = GetPrjData())
        prj->SetClient(this);
}

void DVPrjClient::Detach()
{
    if (DVPrjData* prj = GetPrjData())
        prj->SetClient(nullptr);
}

// Null when the held object is not a DVPrjData, so Attach and Detach do nothing then.
DVPrjData* DVPrjClient::GetPrjData() const { return dynamic_cast<DVPrjData*>(prjData_.Get()); }

// ---------------------------------------------------------------------------------------------
// DVObjStore

DVObjStore::DVObjStore() : cache_(new DVRsrcMngr) {}

DVObjStore::~DVObjStore() { delete cache_; }

// ---------------------------------------------------------------------------------------------
// Construction and identity

DVPrjData::DVPrjData(DVDataSource* dataSource, const RefCntObj& project) : project_(project)
{
    // With no data source, the name and the project directory keep their defaults.
    if (dataSource == nullptr)
        return;
    dataSourceName_ = dataSource->GetName();
    const DIRECTORY* dir = dataSource->GetPrjDir();
    if (dir != nullptr)
        prjDir_ = *dir;
}

DVPrjData::~DVPrjData()
{
    // Destroying the data while a client is still attached or a transaction is open is flagged as
    // an internal error; destruction still goes on.
    if (client_ != nullptr || depth_ != 0) {
        DV_FAIL(kErrInternal);
    }
    project_ = nullptr;
    cache_->RemoveAll();
}

// A match needs data source names that are exactly equal and two non-null projects with the same
// ObjId; a null project never matches.
bool DVPrjData::IsSamePrj(const DVString& dataSourceName, const RefCntObj& project)
{
    if (strcmp(dataSourceName_.CStr(), dataSourceName.CStr()) != 0)
        return false;
    DVRefCntData* mine = project_.Get();
    DVRefCntData* theirs = project.Get();
    return mine != nullptr && theirs != nullptr && mine->ObjId() == theirs->ObjId();
}

void DVPrjData::ShowPrjMgr()
{
    // An existing client window is raised instead of opening the project a second time.
    if (client_ != nullptr) {
        client_->RaiseClient();
        return;
    }
    if (DVApp* app = GetDVApp())
        app->OpenProject(dataSourceName_, project_);
}

void DVPrjData::RefreshClientTree()
{
    if (client_ != nullptr)
        client_->RefreshTree();
}

void DVPrjData::RefreshClientList()
{
    if (client_ != nullptr)
        client_->RefreshList();
}

// ---------------------------------------------------------------------------------------------
// Records and names

int32_t DVPrjData::CreateRecord(RefCntObj& result, int16_t objType)
{
    // Result is cleared first, so every failure leaves it null. An unknown type fails as an
    // internal error.
    result = nullptr;
    DVObjRecData* r = nullptr;
    switch (objType) {
    case kObjTypeDoc: r = new DVDocRecData; break;
    case kObjTypeExpObj: r = new DVExpObjRecData; break;
    case kObjTypePrjEntry: r = new DVPrjEntryData; break;
    case kObjTypeDocGrp: r = new DVDocGrpRecData; break;
    case kObjTypePrj: r = new DVPrjRecData; break;
    default:
        DV_FAIL(kErrInternal);
        return gError.GetCode();
    }
    if (r == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    result = r;
    return gError.GetCode();
}

void DVPrjData::GetObjectName(DVString& result, const RefCntObj& record)
{
    // Records without a name field here, project entries among them, leave the name empty and
    // print a console message.
    result = DVString("");
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr)
        return;
    switch (r->GetObjType()) {
    case kObjTypeDoc: result = static_cast<DVDocRecData*>(r)->DocName; break;
    case kObjTypeExpObj: result = static_cast<DVExpObjRecData*>(r)->ExpName; break;
    case kObjTypePrj: result = static_cast<DVPrjRecData*>(r)->PrjName; break;
    case kObjTypeDocGrp: result = static_cast<DVDocGrpRecData*>(r)->GrpName; break;
    default: ConsolePrintf("GetObjectName(): Unknown type %ld\n", static_cast<long>(r->GetObjType()));
    }
}

void DVPrjData::SetObjectName(const RefCntObj& record, const char* name)
{
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr)
        return;
    // A null name is stored as the empty string. Group and document names also refresh the tree or
    // list view that shows them.
    DVString text(name != nullptr ? name : "");
    switch (r->GetObjType()) {
    case kObjTypePrj: static_cast<DVPrjRecData*>(r)->PrjName = text; break;
    case kObjTypeDocGrp:
        static_cast<DVDocGrpRecData*>(r)->GrpName = text;
        RefreshClientTree();
        break;
    case kObjTypeDoc:
        static_cast<DVDocRecData*>(r)->DocName = text;
        RefreshClientList();
        break;
    case kObjTypeExpObj: static_cast<DVExpObjRecData*>(r)->ExpName = text; break;
    default: ConsolePrintf("DVPrjData::CreateObj(%ld): Unknown type\n", static_cast<long>(r->GetObjType()));
    }
}

void DVPrjData::ShowParent(int32_t) {}

DVDocument* DVPrjData::FindOpenDoc(int32_t) { return nullptr; }

int32_t DVPrjData::FindLclDB(RefCntObj& result, const RefCntObj&)
{
    // Finds nothing: result stays null and the code already pending is returned unchanged.
    result = nullptr;
    return gError.GetCode();
}

int32_t DVPrjData::RemoveDocFromLclDB(const RefCntObj&) { return gError.GetCode(); }

int32_t DVPrjData::CreateDocFile(const RefCntObj&) { return gError.GetCode(); }

// ---------------------------------------------------------------------------------------------
// Transactions

int32_t DVPrjData::OpenDB()
{
    // The entry code is saved and cleared, so a failure of OpenFiles can be told apart from it.
    // The files open only on the step from depth 0 to 1. Depth is raised even when OpenFiles
    // fails, so the CloseDB in End stays balanced. A code that was pending on entry is put back
    // over any new one after that one is reported.
    const int32_t entry = gError.GetCode();
    gError.Clear();
    ++depth_;
    if (depth_ == 1)
        OpenFiles();
    if (depth_ < 0)
        DV_FAIL(kErrInternal);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
    if (entry != 0)
        gError.SetCode(entry);
    return gError.GetCode();
}

int32_t DVPrjData::CloseDB()
{
    // Begin skips OpenDB while an error is pending, yet End still calls CloseDB; at depth 0 this
    // guard keeps the count from going negative.
    if (depth_ == 0)
        return gError.GetCode();
    const int32_t entry = gError.GetCode();
    gError.Clear();
    --depth_;
    // Only the outermost close, from depth 1 to 0, closes the files.
    if (depth_ == 0)
        CloseFiles();
    if (depth_ < 0)
        DV_FAIL(kErrInternal);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
    if (entry != 0)
        gError.SetCode(entry);
    return gError.GetCode();
}

int32_t DVPrjData::Begin()
{
    // Refuses without changing the depth, so a pending error stops the whole transaction.
    if (ErrorPending())
        return gError.GetCode();
    return OpenDB();
}

void DVPrjData::End()
{
    // A pending error is reported and cleared before Rollback, so the rollback runs with no code
    // pending. Without an error the work is committed.
    if (depth_ > 0) {
        if (ErrorPending()) {
            ReportAndClear();
            Rollback();
        } else {
            Commit();
        }
    }
    // Every step's error is cleared, so End always returns with no code pending.
    ReportAndClear();
    CloseDB();
    ReportAndClear();
}

// ---------------------------------------------------------------------------------------------
// Finding, adding, reading and writing records

int32_t DVPrjData::FindObj(RefCntObj& result, int32_t objId, int16_t objType)
{
    result = nullptr;
    if (ErrorPending())
        return gError.GetCode();
    // A cached record is returned without reading it again. A new one is put into the cache before
    // it is read.
    RefCntObj r = cache_->Find(objId);
    if (r.Get() == nullptr) {
        CreateRecord(r, objType);
        if (r.Get() == nullptr) {
            ReportAndClear();
            return gError.GetCode();
        }
        AsRecord(r)->SetObjId(objId);
        cache_->Add(r);
        ReadRecord(r);
        // The failure is reported and cleared, so the return value is 0 even then; callers test
        // result for null instead.
        if (ErrorPending()) {
            ReportAndClear();
            return gError.GetCode();
        }
    }
    result = r;
    return gError.GetCode();
}

int32_t DVPrjData::FetchObj(RefCntObj& result, int32_t objId, int16_t objType)
{
    result = nullptr;
    if (ErrorPending())
        return gError.GetCode();
    RefCntObj r = cache_->Find(objId);
    if (r.Get() == nullptr) {
        CreateRecord(r, objType);
        if (r.Get() == nullptr) {
            ReportAndClear();
            return gError.GetCode();
        }
        AsRecord(r)->SetObjId(objId);
        cache_->Add(r);
    }
    // Unlike FindObj, a record is read again even when it is cached, so the copy gets what other
    // sessions have written.
    ReadRecord(r);
    if (ErrorPending()) {
        ReportAndClear();
        return gError.GetCode();
    }
    result = r;
    return gError.GetCode();
}

RefCntObj DVPrjData::GetObj(int32_t objId, int16_t objType)
{
    RefCntObj result;
    // Null when Begin fails or the record cannot be found or read; no error is pending afterwards.
    if (Begin() == 0)
        FindObj(result, objId, objType);
    End();
    return result;
}

RefCntObj DVPrjData::ReloadObj(int32_t objId, int16_t objType)
{
    RefCntObj result;
    if (Begin() == 0)
        FetchObj(result, objId, objType);
    End();
    return result;
}

int32_t DVPrjData::StoreObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // A failed insert puts ObjId back to 0, marking the record as not stored. A record that
    // already has a cache is not added again.
    if (InsertObj(record) != 0) {
        r->SetObjId(0);
        return gError.GetCode();
    }
    if (r->GetCache() == nullptr)
        cache_->Add(record);
    return gError.GetCode();
}

int32_t DVPrjData::AddObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    // Starts as true, so a refused Begin or a null record also ends in kErrIO.
    bool failed = true;
    DVObjRecData* r = AsRecord(record);
    if (Begin() == 0 && r != nullptr) {
        // A record that already has an id is stored under that id; otherwise it takes the next id
        // from the counter.
        if (r->GetObjId() != 0) {
            failed = StoreObj(record) != 0;
        } else {
            int32_t id = 0;
            if (NextIds(id, 1) == 0) {
                r->SetObjId(id);
                // The id handout is committed on its own before the insert. A failed insert then
                // rolls back only the insert, and the id stays handed out.
                Commit();
                failed = StoreObj(record) != 0;
            }
        }
    }
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::AddWithNewId(const RefCntObj& record, WINDOW win, bool docFile)
{
    if (ErrorPending())
        return gError.GetCode();
    // The window's cursor is saved, shown as the wait cursor meanwhile, and put back after End.
    CURSOR cursor = win != NULL_WIN ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, CURSOR_WAIT);
    bool failed = true;
    DVObjRecData* r = AsRecord(record);
    if (Begin() == 0 && r != nullptr) {
        int32_t id = 0;
        // Always takes a new id, even when the record already has one.
        if (NextIds(id, 1) == 0) {
            r->SetObjId(id);
            Commit();
            StoreObj(record);
            // A document file is created only when the record was stored without error.
            if (!ErrorPending() && docFile)
                CreateDocFile(record);
            failed = ErrorPending();
            if (failed)
                DV_REPORT(kDebugHigh);
        }
    }
    End();
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, cursor);
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::AddPrjRec(WINDOW win) { return AddWithNewId(project_, win, false); }

int32_t DVPrjData::AddNewObj(const RefCntObj& record, WINDOW win) { return AddWithNewId(record, win, false); }

int32_t DVPrjData::AddNewDoc(const RefCntObj& docRecord, WINDOW win) { return AddWithNewId(docRecord, win, true); }

int32_t DVPrjData::ReadObj(const RefCntObj& record)
{
    bool failed = true;
    // Begin refuses while an error is pending, so failed stays true and kErrIO is raised.
    if (Begin() == 0)
        failed = ReadRecord(record) != 0;
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::WriteObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    bool failed = true;
    if (Begin() == 0)
        failed = WriteRecord(record) != 0;
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::NewIds(int32_t& first, int32_t n)
{
    if (ErrorPending())
        return gError.GetCode();
    bool failed = true;
    // Hands out n consecutive ids; first receives the lowest one.
    if (Begin() == 0)
        failed = NextIds(first, n) != 0;
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// Retries only a reservation that another session holds: a failure of the files or a lock
// time-out ends the wait at once with its code pending, instead of being cleared and retried for
// as long as the tries last.
bool DVPrjData::Reserve(const RefCntObj& record, int tries)
{
    // With tries 3, LockObj runs up to three times with two 1-second sleeps between the runs, and
    // there is no sleep after the last try. With tries 0 or less it returns false at once.
    for (int i = 0; i < tries; ++i) {
        if (ErrorPending())
            return false;
        if (LockObj(record) == 0)
            return true;
        if (!LockRefused())
            return false;
        // Clears the refusal so that the next try starts with no error pending.
        gError.Clear();
        if (i + 1 < tries)
            DosSleep(1000);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Deleting

int32_t DVPrjData::DeleteRecordNow(const RefCntObj& record)
{
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // A document's open window is closed and its local database entry removed before the record is
    // deleted. DeleteObj is skipped when either step leaves an error.
    if (r->GetObjType() == kObjTypeDoc) {
        if (DVDocument* doc = FindOpenDoc(r->GetObjId()))
            doc->CloseWindow();
        RemoveDocFromLclDB(record);
    }
    if (!ErrorPending())
        DeleteObj(record);
    return gError.GetCode();
}

int32_t DVPrjData::DeleteObj(int32_t objId, int16_t objType)
{
    if (ErrorPending())
        return gError.GetCode();
    bool failed = true;
    if (Begin() == 0) {
        RefCntObj r;
        FindObj(r, objId, objType);
        // A record that cannot be found leaves failed true, so the result is kErrIO.
        if (r.Get() != nullptr)
            failed = DeleteRecordNow(r) != 0;
    }
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::DeleteWithConfirm(const RefCntObj& record, int ask, WINDOW win)
{
    if (ErrorPending())
        return gError.GetCode();
    bool failed = true;
    bool cancelled = false;
    DVString name;
    CURSOR cursor = win != NULL_WIN ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    // The record is read first, so the question shows the name as it is stored now.
    if (ReadObj(record) == 0) {
        GetObjectName(name, record);
        // RESP_DEFAULT is the first button, "Cancel". A cancel leaves failed true, so kErrIO is
        // pending afterwards, but no error dialog is shown.
        if (ask && xvt_dm_post_ask("Cancel", "Delete", nullptr, "Delete \"%s\"?          ", name.CStr()) == RESP_DEFAULT) {
            cancelled = true;
        } else {
            if (win != NULL_WIN)
                xvt_win_set_cursor(win, CURSOR_WAIT);
            if (Begin() == 0)
                failed = DeleteRecordNow(record) != 0;
        }
    }
    End();
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, cursor);
    if (failed) {
        DV_FAIL(kErrIO);
        if (ask && !cancelled)
            xvt_dm_post_error("Error deleting \"%s\"", name.CStr());
    }
    return gError.GetCode();
}

int32_t DVPrjData::DeletePrj(int ask)
{
    if (client_ != nullptr) {
        if (DVDocument* doc = client_->GetClientDoc())
            doc->CloseWindow();
    }
    RefCntObj project = project_;
    DeleteWithConfirm(project, ask, NULL_WIN);
    // The code is kept and then cleared, so the caller sees the result while nothing stays
    // pending.
    const int32_t code = gError.GetCode();
    ReportAndClear();
    return code;
}

// ---------------------------------------------------------------------------------------------
// Renaming

int32_t DVPrjData::Rename(const RefCntObj& record, const char* newName)
{
    DVString seen;
    DVString name;
    if (newName == nullptr) {
        if (ReadObj(record) != 0)
            return gError.GetCode();
        GetObjectName(seen, record);
        // The prompt edits at most 255 characters. A cancelled prompt or an empty name leaves the
        // record as it is.
        char buffer[256];
        snprintf(buffer, sizeof buffer, "%s", seen.CStr());
        if (xvt_dm_post_string_prompt("New name:", buffer, static_cast<int>(sizeof buffer)) == nullptr)
            return gError.GetCode();
        buffer[sizeof buffer - 1] = '\0';
        if (buffer[0] == '\0')
            return gError.GetCode();
        name = DVString(buffer);
    } else {
        GetObjectName(seen, record);
        name = DVString(newName);
    }
    if (Begin() == 0) {
        // A lock failure is cleared and only shown in a dialog, so Rename returns with no code
        // pending.
        if (LockObj(record) != 0) {
            gError.Clear();
            xvt_dm_post_error("Reserve failed, Try Again");
        } else {
            DVString stored;
            GetObjectName(stored, record);
            // The name seen before the prompt must still be the stored one. Otherwise another
            // session renamed the record meanwhile, and this rename is refused. With newName
            // given, seen is the in-memory name, which is not read again.
            if (strcmp(stored.CStr(), seen.CStr()) != 0) {
                End();
                xvt_dm_post_error("Can't rename, Try Again.");
                return gError.GetCode();
            }
            SetObjectName(record, name.CStr());
            WriteRecord(record);
        }
    }
    End();
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Check-out and check-in

void DVPrjData::SetGroupAccess(const RefCntObj& group, bool revert)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    if (g == nullptr)
        return;
    // Read-only unless the current user holds the check-out. When revert is set, the local
    // database throws away its group changes before the access is set. The visitor then applies
    // the same access to every open document of the group.
    const int readOnly = g->IsCheckedOutByMe() ? 0 : 1;
    RefCntObj lcl;
    FindLclDB(lcl, group);
    auto* db = dynamic_cast<DVLclDBData*>(lcl.Get());
    if (db == nullptr)
        return;
    if (revert)
        db->RevertGroup();
    db->SetReadOnly(readOnly);
    DVSetReadOnlyVisitor visitor(dataSourceName_, project_, g->GetObjId(), readOnly);
    if (DVApp* app = GetDVApp())
        app->ForEachDocument(visitor);
}

int32_t DVPrjData::CheckOut(int32_t groupId)
{
    RefCntObj group;
    if (Begin() == 0) {
        FindObj(group, groupId, kObjTypeDocGrp);
        // The group is written only while it is reserved through LockObj.
        if (group.Get() != nullptr && LockObj(group) == 0) {
            auto* g = static_cast<DVDocGrpRecData*>(group.Get());
            if (g->IsCheckedOut()) {
                xvt_dm_post_error("%s already checked out by %s.", g->GrpName.CStr(), g->Owner.CStr());
                // When the current user already holds it, group is cleared so the access below
                // stays as it is. When another user holds it, group stays set, and the group is
                // reverted and made read-only.
                if (strcmp(g->Owner.CStr(), UserName()) == 0)
                    group = nullptr;
            } else {
                g->Owner = DVString(UserName());
                WriteRecord(group);
            }
        }
    }
    End();
    if (group.Get() != nullptr)
        SetGroupAccess(group, true);
    RefreshClientTree();
    return gError.GetCode();
}

int DVPrjData::SaveGroup(int32_t groupId)
{
    int result = 0;
    RefCntObj group = GetObj(groupId, kObjTypeDocGrp);
    if (group.Get() != nullptr) {
        RefCntObj lcl;
        FindLclDB(lcl, group);
        if (auto* db = dynamic_cast<DVLclDBData*>(lcl.Get()))
            result = db->SaveGroup();
    }
    End();
    return result;
}

// A check-in stops, with Owner unchanged, when the group's open documents could not be saved:
// making them read-only then would lose the edits.
int32_t DVPrjData::CheckIn(int32_t groupId)
{
    if (!ErrorPending() && SaveGroup(groupId) != 0) {
        // Clearing the error returns 0 to the caller, with Owner unchanged.
        gError.Clear();
        return gError.GetCode();
    }
    RefCntObj group;
    if (Begin() == 0) {
        FindObj(group, groupId, kObjTypeDocGrp);
        if (group.Get() != nullptr && LockObj(group) != 0)
            group = nullptr;   // not reserved: Owner and access stay as they are
        if (group.Get() != nullptr) {
            auto* g = static_cast<DVDocGrpRecData*>(group.Get());
            // Only the user named as Owner can check the group in. Owner is then cleared, and the
            // access set below becomes read-only without a revert.
            if (!g->IsCheckedOut()) {
                xvt_dm_post_error("%s is not checked out.", g->GrpName.CStr());
            } else if (strcmp(g->Owner.CStr(), UserName()) != 0) {
                xvt_dm_post_error("%s already checked out by %s.", g->GrpName.CStr(), g->Owner.CStr());
            } else {
                g->Owner = DVString("");
                WriteRecord(group);
            }
        }
    }
    End();
    if (group.Get() != nullptr)
        SetGroupAccess(group, false);
    RefreshClientTree();
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Cache and maintenance

void DVPrjData::RefreshCache()
{
    // Uses OpenDB and CloseDB directly: the cached records are read again and committed only when
    // the files opened.
    if (OpenDB() == 0) {
        cache_->ReadAll(*this);
        Commit();
    }
    ReportAndClear();
    CloseDB();
    ReportAndClear();
}

int32_t DVPrjData::DumpBTrees()
{
    if (ErrorPending())
        return gError.GetCode();
    // DumpIndexes runs only inside a transaction that opened; End then clears whatever it left
    // pending.
    if (Begin() == 0)
        DumpIndexes();
    End();
    return gError.GetCode();
}

int32_t DVPrjData::FixRecordCount()
{
    if (ErrorPending())
        return gError.GetCode();
    bool failed = true;
    // RepairIndexes failing, or Begin refusing, ends in kErrIO after End.
    if (Begin() == 0)
        failed = RepairIndexes() != 0;
    End();
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}
