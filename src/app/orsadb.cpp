/*
 * Gives access to a file database of three files in a configured directory: an index file, a data
 * file and a B-tree file. DVORSADataSource reads the configuration, checks that the database
 * opens, and lists project records. DVORSAConnection opens the same files for a session. It also
 * owns one DVDiskTree per named index, a locked query file for the session, and an id counter.
 * Records are read and written through DVDbase, while ChangeEntries keeps their primary and
 * secondary index entries, and queries run prefix searches on the secondary trees. Errors travel
 * in the global gError. Most methods return early when a code is pending and answer gError's code.
 * The three database files are closed after each setup step, and cleanup keeps the caller's error
 * code.
 */
#include "app/orsadb.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/appl.h"
#include "app/dvdir.h"
#include "dbm/memstrm.h"
#include "gnrl/config.h"
#include "gnrl/console.h"
#include "gnrl/dvarray.h"
#include "gnrl/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

namespace {

// The largest int32_t, passed as the result limit so that Find returns every match.
constexpr int32_t kAllResults = 0x7FFFFFFF;

void ReportAndClear()
{
    // Does nothing when no code is pending. Otherwise the code is reported at debug-high level and
    // then cleared.
    if (!ErrorPending())
        return;
    DV_REPORT(kDebugHigh);
    gError.Clear();
}

// Names a file stream after a file of the directory.
void NameIn(DVFile& file, DIRECTORY* dir, const char* name)
{
    // The path buffer is freed with delete[] after it is used. On failure, out-of-memory is left
    // pending and the stream's name is not set.
    char* path = DirFilePath(dir, name);
    if (path == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    file.SetName(path);
    delete[] path;
}

// Closes a file, reporting and dropping what closing raised.
void CloseKeeping(DVFile& file)
{
    if (!file.IsOpen())
        return;
    // The caller's code is saved and cleared so that Close can run. Any error from closing is
    // reported and dropped, and the caller's code is then restored.
    const int32_t entry = gError.GetCode();
    gError.Clear();
    file.Close();
    ReportAndClear();
    gError.SetCode(entry);
}

const char* UserName()
{
    DVApp* app = GetDVApp();
    const char* user = app != nullptr ? app->GetUserName() : nullptr;
    // Gives the empty string when there is no application or it has no user name.
    return user != nullptr ? user : "";
}

// Decodes only the leading ObjType of a stored record: whether an entry holds an active record,
// and of which type.
class DVRecTypeProbe : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        // Only the first long of the record is read. The type stays 0 when the read fails or an
        // error is pending.
        long v = 0;
        if (s.Read(v) > 0 && !ErrorPending())
            type = static_cast<int16_t>(v);
    }
    void WriteFields(DVStream&) override {}
    int16_t type = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVORSADataSource

DVORSADataSource::DVORSADataSource(const DVString& name) : DVDataSource(name) {}

DVORSADataSource::~DVORSADataSource()
{
    // The caller's error code survives destruction. The files are reopened only when there is a
    // base or tree to delete, so those destructors run with the files open.
    const int32_t entry = gError.GetCode();
    gError.Clear();
    if (base_ != nullptr || prjTree_ != nullptr) {
        OpenFiles();
        gError.Clear();
        delete base_;
        delete prjTree_;
        gError.Clear();
        CloseFiles();
    }
    gError.SetCode(entry);
}

int DVORSADataSource::Connect(const DVString&, const DVString&) { return 0; }

// Each file is the database name plus a suffix; "proj" becomes "proj.ix".
DVString DVORSADataSource::GetIndexFileName() const { return dbName_.Concat(".ix"); }
DVString DVORSADataSource::GetDataFileName() const { return dbName_.Concat(".db"); }
DVString DVORSADataSource::GetBTreeFileName() const { return dbName_.Concat(".bt"); }

int32_t DVORSADataSource::OpenFiles()
{
    // Nothing opens while a code is pending. The loop stops at the first failure and leaves
    // earlier files open; CloseFiles closes only open files.
    if (ErrorPending())
        return gError.GetCode();
    if (!DirExists(&dbDir_)) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        f->Open(kFileReadWrite);
        if (ErrorPending())
            break;
    }
    return gError.GetCode();
}

int32_t DVORSADataSource::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    // CloseKeeping restores each entry code, so the answer is whatever was pending before the
    // call.
    return gError.GetCode();
}

int32_t DVORSADataSource::GetBTreeNumber(const char* section, const char* treeName)
{
    // The section's BTreeList value names a list in the section "BTreeLists". The tree number is
    // the result of Find for treeName in that list. A missing entry or list gives -1.
    const char* listName = nullptr;
    if (!ConfigGetString(section, "BTreeList", listName) || listName == nullptr)
        return -1;
    DVStringArray* names = nullptr;
    if (!ConfigGetStringList("BTreeLists", listName, names) || names == nullptr)
        return -1;
    return names->Find(treeName);
}

DVDiskTree* DVORSADataSource::OpenBTree(const char* section, const char* treeName, DVStream* stream)
{
    int32_t n = GetBTreeNumber(section, treeName);
    // Gives null when the tree has no number or the allocation fails.
    if (n < 0)
        return nullptr;
    return new (std::nothrow) DVDiskTree(stream, n, 1);
}

int DVORSADataSource::Open()
{
    // open_ is cleared first, so every failed path leaves the source closed. Each failure posts
    // its own message and answers 0.
    open_ = 0;
    if (!CheckPrjDir())
        return 0;
    const char* dir = nullptr;
    if (!ConfigGetString(name_.CStr(), "DatabaseDir", dir) || dir == nullptr) {
        xvt_dm_post_error("Database directory not specified");
        return 0;
    }
    if (!xvt_fsys_convert_str_to_dir(dir, &dbDir_) || !DirExists(&dbDir_)) {
        xvt_dm_post_error("Database directory not valid");
        return 0;
    }
    if (!OpenDatabase()) {
        xvt_dm_post_error("Database validation failed");
        return 0;
    }
    open_ = 1;
    return open_;
}

int DVORSADataSource::OpenDatabase()
{
    const char* name = nullptr;
    // A missing or empty name counts as unspecified.
    if (!ConfigGetString(name_.CStr(), "DatabaseName", name) || name == nullptr || name[0] == '\0') {
        xvt_dm_post_error("Database name not specified");
        return 0;
    }
    dbName_ = DVString(name);
    // A second Open lets go of what the first one made.
    delete base_;
    base_ = nullptr;
    delete prjTree_;
    prjTree_ = nullptr;
    // Clearing here means a stale code cannot make the naming or opening below look failed.
    gError.Clear();
    NameIn(ix_, &dbDir_, GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, GetBTreeFileName().CStr());
    // Files that opened before a failure are closed, and the error is cleared before the message
    // is posted.
    if (ErrorPending() || OpenFiles() != 0) {
        ReportAndClear();
        CloseFiles();
        gError.Clear();
        xvt_dm_post_error("Database does not exist");
        return 0;
    }
    base_ = new (std::nothrow) DVDbase(&ix_, &db_);
    if (base_ == nullptr)
        DV_FAIL(kErrOutOfMemory);
    else
        base_->Open();
    if (!ErrorPending()) {
        // The project index is found by the name "Prj" in this data source's section.
        int32_t n = GetBTreeNumber(name_.CStr(), "Prj");
        if (n < 0)
            DV_FAIL(kErrInternal);
        else if ((prjTree_ = new (std::nothrow) DVDiskTree(&bt_, n, 1)) == nullptr)
            DV_FAIL(kErrOutOfMemory);
    }
    // The files are closed on success too; later work opens them again through OpenFiles.
    CloseFiles();
    if (ErrorPending()) {
        ReportAndClear();
        return 0;
    }
    return 1;
}

int DVORSADataSource::GetPrjList(DVPrjRecCol& list)
{
    // With a code pending, the list is left as it was.
    if (ErrorPending())
        return gError.GetCode();
    // The list is cleared first. On failure it keeps the projects read so far, and its index is
    // still built.
    list.Clear();
    bool done = false;
    if (open_ && prjTree_ != nullptr && base_ != nullptr && OpenFiles() == 0) {
        // An empty key with kFindAll on both bounds matches every project entry.
        int32_t count = prjTree_->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kAllResults);
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            auto* prj = new DVPrjRecData;
            if (prj == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj handle(prj);
            // Each project record is found by the record number that the index gives next.
            prj->SetRecNum(prjTree_->NextResult());
            if (!base_->ReadRecord(*prj)) {
                DV_FAIL(kErrIO);
                break;
            }
            list.AppendRecord(handle);
        }
        done = !ErrorPending();
        ReportAndClear();
        CloseFiles();
    }
    list.BuildIndex();
    // Any failure, including a closed source, ends with kErrIO pending, because ReportAndClear has
    // already dropped the specific code.
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// DVORSAConnection: life and files

const char* const DVORSAConnection::kTreeNames[kTreeCount] = {
    "Prj", "PrjEnt", "PrjEntPrjIdObjId", "PrjEntGrpIdObjId", "DocGrp", "DocGrpParIdObjId", "Doc",
    "DocGrpIdObjId", "ExpObj", "ExpObjExpTypeObjId", "ExpObjGrpIdObjId",
};

bool DVORSAConnection::Failed(int line)
{
    // Any pending code is replaced by kErrIO, tagged with this file and the given line. The answer
    // is false when nothing was pending. Callers that pair it with DV_FAIL always leave kErrIO
    // pending.
    if (!ErrorPending())
        return false;
    gError.Clear();
    DVSetError(kErrIO, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
    return true;
}

DVORSAConnection::DVORSAConnection(DVORSADataSource& ds)
{
    // Each setup step runs only when no error is pending. A connection built while a code was
    // pending opens nothing.
    if (ErrorPending())
        return;
    dbDir_ = *ds.GetDatabaseDir();
    NameIn(ix_, &dbDir_, ds.GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, ds.GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, ds.GetBTreeFileName().CStr());
    if (!ErrorPending())
        OpenFiles();
    if (!ErrorPending()) {
        base_ = new (std::nothrow) DVDbase(&ix_, &db_);
        if (base_ == nullptr)
            DV_FAIL(kErrOutOfMemory);
        else
            base_->Open();
    }
    if (!ErrorPending()) {
        char name[32];
        // The query file is named after the session id of the base, and NameIn places it in the
        // database directory.
        MakeHexFileName("qry", static_cast<uint32_t>(base_->GetSessionId()), name);
        NameIn(qry_, &dbDir_, name);
        qry_.Create();
        qry_.Open(kFileReadWrite);
        // The lock on byte 0 marks the session as alive; OtherConnectionAlive tests this lock in
        // other sessions' files.
        if (!ErrorPending())
            qry_.LockBytes(0, 1);
        // qryExists_ becomes true only once the file is locked. The destructor removes the file
        // only in that case.
        if (!ErrorPending())
            qryExists_ = true;
    }
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        // trees_[i] holds the tree named kTreeNames[i], with its number looked up in the data
        // source's section.
        int32_t n = DVORSADataSource::GetBTreeNumber(ds.GetName().CStr(), kTreeNames[i]);
        if (n < 0) {
            DV_FAIL(kErrIO);
            break;
        }
        trees_[i] = new (std::nothrow) DVDiskTree(&bt_, n, 1);
        if (trees_[i] == nullptr)
            DV_FAIL(kErrOutOfMemory);
    }
    if (!ErrorPending()) {
        FILE_SPEC spec{};
        spec.dir = dbDir_;
        // The counter file is "<database name>.ctr" in the database directory.
        snprintf(spec.name, sizeof spec.name, "%s.ctr", ds.GetDatabaseName().CStr());
        counter_.Init(&spec);
    }
    // Any setup error becomes kErrIO. The three database files are then closed, while the query
    // file stays open.
    Failed(__LINE__);
    CloseFiles();
}

DVORSAConnection::~DVORSAConnection()
{
    // Works like the data source's destructor. The files are reopened so the base and trees can be
    // deleted, and the query file is closed and removed only if this connection created it.
    const int32_t entry = gError.GetCode();
    gError.Clear();
    OpenFiles();
    gError.Clear();
    delete base_;
    for (DVDiskTree*& t : trees_) {
        delete t;
        t = nullptr;
    }
    gError.Clear();
    CloseFiles();
    if (qryExists_) {
        CloseKeeping(qry_);
        qry_.Remove();
        ReportAndClear();
    }
    gError.SetCode(entry);
}

// The query file stays open (and locked) for the connection's life: only the three database
// files follow the transactions.
int32_t DVORSAConnection::OpenFiles()
{
    if (ErrorPending())
        return gError.GetCode();
    if (!DirExists(&dbDir_)) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        // Files that are already open are left alone, so nested calls do not reopen them.
        if (!f->IsOpen())
            f->Open(kFileReadWrite);
        if (ErrorPending())
            break;
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    return gError.GetCode();
}

// The indexes are committed only after the records: when the records' commit fails, the
// caller's rollback takes the session's index insertions back as well.
int DVORSAConnection::Commit()
{
    // The base commits first. The first failure stops the commit and leaves the later trees
    // uncommitted, with an answer of 0.
    if (base_ != nullptr && (!base_->Commit() || ErrorPending()))
        return 0;
    for (DVDiskTree* t : trees_)
        if (t != nullptr && (!t->Commit() || ErrorPending()))
            return 0;
    return 1;
}

int DVORSAConnection::Rollback()
{
    // Everything is rolled back without checking results; the answer is always 1.
    if (base_ != nullptr)
        base_->Rollback();
    for (DVDiskTree* t : trees_)
        if (t != nullptr)
            t->Rollback();
    return 1;
}

int32_t DVORSAConnection::NextIds(int32_t& first, int32_t n)
{
    // first is 0 on any failure. Otherwise it receives the id that counter_.Next returned for a
    // request of n ids.
    first = 0;
    if (ErrorPending())
        return gError.GetCode();
    int32_t id = 0;
    if (counter_.Next(id, n) != 0) {
        Failed(__LINE__);
        return gError.GetCode();
    }
    first = id;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Records

DVDiskTree* DVORSAConnection::PrimaryTree(int16_t objType)
{
    // Gives the tree keyed by object id alone for each record type, or null for any other type.
    switch (objType) {
    case kObjTypePrj: return trees_[kPrj];
    case kObjTypePrjEntry: return trees_[kPrjEnt];
    case kObjTypeDocGrp: return trees_[kDocGrp];
    case kObjTypeDoc: return trees_[kDoc];
    case kObjTypeExpObj: return trees_[kExpObj];
    default: return nullptr;
    }
}

int32_t DVORSAConnection::GetRecNum(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // A record number that is already set is kept, and no lookup is made.
    if (r->GetRecNum() != 0)
        return 0;
    DVDiskTree* tree = PrimaryTree(r->GetObjType());
    if (tree == nullptr) {
        ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Exactly one match of the formatted object id is required. A miss or a record number of 0 or
    // less leaves kErrIO pending.
    if (tree->Find(DVDiskTree::FormatKey(r->GetObjId()), DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1) {
        int32_t n = tree->NextResult();
        if (n > 0) {
            r->SetRecNum(n);
            return gError.GetCode();
        }
    }
    if (!Failed(__LINE__))
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

int32_t DVORSAConnection::ChangeEntries(DVObjRecData& r, bool insert, const char* what)
{
    struct Entry {
        int tree;
        const char* key;
    };
    char k[5][20];
    Entry entries[3];
    int n = 0;
    // Each key is copied into its own buffer in k, so every entry points at storage that lasts
    // through the loop below.
    auto key1 = [&](int tree, int32_t id) {
        snprintf(k[n], sizeof k[n], "%s", DVDiskTree::FormatKey(id));
        entries[n] = {tree, k[n]};
        ++n;
    };
    auto key2 = [&](int tree, int32_t ref, int32_t id) {
        snprintf(k[n], sizeof k[n], "%s", DVDiskTree::FormatKey2(ref, id));
        entries[n] = {tree, k[n]};
        ++n;
    };
    const int32_t id = r.GetObjId();
    // Each type gets one primary key by object id and up to two secondary keys of (reference id,
    // object id). A Doc, for example, gets kDoc and kDocGrpIdObjId. The static_casts rely on the
    // object type matching the record's class.
    switch (r.GetObjType()) {
    case kObjTypeDoc:
        key1(kDoc, id);
        key2(kDocGrpIdObjId, static_cast<DVDocRecData&>(r).GrpId, id);
        break;
    case kObjTypeExpObj: {
        auto& e = static_cast<DVExpObjRecData&>(r);
        key1(kExpObj, id);
        key2(kExpObjGrpIdObjId, e.GrpId, id);
        key2(kExpObjExpTypeObjId, static_cast<int32_t>(e.ExpType), id);
        break;
    }
    case kObjTypePrjEntry: {
        auto& e = static_cast<DVPrjEntryData&>(r);
        key1(kPrjEnt, id);
        key2(kPrjEntPrjIdObjId, e.PrjId, id);
        key2(kPrjEntGrpIdObjId, e.GrpId, id);
        break;
    }
    case kObjTypeDocGrp:
        key1(kDocGrp, id);
        key2(kDocGrpParIdObjId, static_cast<DVDocGrpRecData&>(r).ParId, id);
        break;
    case kObjTypePrj: key1(kPrj, id); break;
    // An unknown type prints a message and returns without setting an error.
    default: ConsolePrintf("DVORSAConnection::%s bad record type\n", what); return gError.GetCode();
    }
    // The first failure stops the loop. Trees changed before it keep their changes until the
    // caller rolls back.
    for (int i = 0; i < n; ++i) {
        DVDiskTree* t = trees_[entries[i].tree];
        int ok = t != nullptr && (insert ? t->Insert(entries[i].key, r.GetRecNum()) : t->Remove(entries[i].key, r.GetRecNum()));
        if (!ok) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            break;
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::AddObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Changes only the index entries; the record itself is not touched.
    return ChangeEntries(*r, true, "AddObj");
}

int32_t DVORSAConnection::DeleteFromBTrees(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return ChangeEntries(*r, false, "DeleteFromBTrees");
}

int32_t DVORSAConnection::InsertObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    // The record is added to the base first; its index entries follow only when the add succeeded.
    if (r == nullptr || base_ == nullptr || !base_->AddRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return AddObj(record);
}

int32_t DVORSAConnection::ReadObj(const RefCntObj& record)
{
    // The record number is resolved through the primary index before the read.
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    if (base_ == nullptr || !base_->ReadRecord(*AsRecord(record))) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// The key fields of stored records (Doc GrpId, ExpObj GrpId and ExpType, PrjEnt PrjId and GrpId,
// DocGrp ParId) never change once a record is stored: the read after the write gives the version
// just written, so no index entry moves.
int32_t DVORSAConnection::UpdateBTrees(const RefCntObj&) { return gError.GetCode(); }

int32_t DVORSAConnection::WriteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    if (base_ == nullptr || !base_->WriteRecord(*AsRecord(record))) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // The record is written but no index entry is changed, as the comment on UpdateBTrees
    // explains.
    return UpdateBTrees(record);
}

int32_t DVORSAConnection::LockObj(const RefCntObj& record)
{
    // lockRefused_ is reset on each call, so it describes only the latest attempt. kErrIO is
    // pending after any refusal.
    lockRefused_ = false;
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    if (base_ == nullptr || !base_->ReserveRecord(*AsRecord(record))) {
        // The record database leaves no code pending only when another session holds the record.
        lockRefused_ = !ErrorPending();
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

template <class Op> int32_t DVORSAConnection::ForEachDependant(DVObjRecData& r, Op op)
{
    struct Search {
        int tree;
        int16_t type;
    };
    Search searches[3];
    int n = 0;
    // A project leads to its entries, and an entry to its one document group. A group leads to its
    // subgroups, documents and exported objects. Documents and exported objects have no
    // dependants.
    switch (r.GetObjType()) {
    case kObjTypePrj: searches[n++] = {kPrjEntPrjIdObjId, kObjTypePrjEntry}; break;
    case kObjTypePrjEntry: {
        RefCntObj group;
        CreateRecord(group, kObjTypeDocGrp);
        if (AsRecord(group) == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return gError.GetCode();
        }
        // The group is passed with only its object id set; op is expected to resolve the record
        // number itself.
        AsRecord(group)->SetObjId(static_cast<DVPrjEntryData&>(r).GrpId);
        // A failing op is reported, but its code stays pending and is returned.
        if (op(group) != 0)
            DV_REPORT(kDebugHigh);
        return gError.GetCode();
    }
    case kObjTypeDocGrp:
        searches[n++] = {kDocGrpParIdObjId, kObjTypeDocGrp};
        searches[n++] = {kDocGrpIdObjId, kObjTypeDoc};
        searches[n++] = {kExpObjGrpIdObjId, kObjTypeExpObj};
        break;
    case kObjTypeDoc:
    case kObjTypeExpObj: return gError.GetCode();
    default: ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n"); return gError.GetCode();
    }
    char prefix[16];
    // The prefix is the parent's formatted object id, which matches the secondary keys of (parent
    // id, object id).
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(r.GetObjId()));
    for (int s = 0; s < n && !ErrorPending(); ++s) {
        DVDiskTree* tree = trees_[searches[s].tree];
        // The results go to a stream of this search, so that the nested operation may search the
        // same tree meanwhile.
        DVMemStream results;
        tree->SetResultStream(&results);
        int32_t count = tree->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        // The search stream is set again around each NextResult and reset after it, so the tree's
        // own stream is free whenever op runs.
        tree->ResetResultStream();
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            tree->SetResultStream(&results);
            int32_t recNum = tree->NextResult();
            tree->ResetResultStream();
            RefCntObj dep;
            CreateRecord(dep, searches[s].type);
            if (AsRecord(dep) == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            // Each dependant starts with only its record number. The first failing op ends the
            // whole walk.
            AsRecord(dep)->SetRecNum(recNum);
            if (op(dep) != 0) {
                DV_REPORT(kDebugHigh);
                break;
            }
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::LockObjTree(const RefCntObj& record)
{
    if (LockObj(record) != 0)
        return gError.GetCode();
    // Locks depth first, so each record is reserved before its dependants.
    ForEachDependant(*AsRecord(record), [this](const RefCntObj& dep) { return LockObjTree(dep); });
    // Any failure in the tree of records ends as kErrIO.
    Failed(__LINE__);
    return gError.GetCode();
}

// Deleting dependants commits, and every commit ends this session's reservations: the record is
// reserved again and, for a group, the owner test repeated just before the record is deleted, so
// that a check-out by another user in between is never deleted under that user.
int32_t DVORSAConnection::DeleteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    auto ownerRefuses = [&]() {
        if (r->GetObjType() != kObjTypeDocGrp)
            return false;
        auto* g = static_cast<DVDocGrpRecData*>(r);
        if (!g->IsCheckedOutByOther())
            return false;
        DV_FAIL(kErrIO);
        xvt_dm_post_error("%s already checked out by %s.", g->GrpName.CStr(), g->Owner.CStr());
        return true;
    };
    // The record is reserved before anything is deleted. A group checked out by another user is
    // then refused with a message.
    if (base_ == nullptr || !base_->ReserveRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (ownerRefuses())
        return gError.GetCode();
    if (r->GetObjType() == kObjTypeDocGrp) {
        auto* g = static_cast<DVDocGrpRecData*>(r);
        // A group nobody has checked out is marked as owned by the current user before it is
        // deleted.
        if (!g->IsCheckedOut())
            g->Owner = DVString(UserName());
    }
    bool hadDependants = false;
    // Each dependant is deleted by a recursive DeleteObj, which commits on its own.
    ForEachDependant(*r, [&](const RefCntObj& dep) {
        hadDependants = true;
        return DeleteObj(dep);
    });
    if (Failed(__LINE__))
        return gError.GetCode();
    // Only when dependants were deleted, and their commits ended the reservation, are the record
    // reserved and the owner checked again.
    if (hadDependants) {
        if (!base_->ReserveRecord(*r)) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        if (ownerRefuses())
            return gError.GetCode();
    }
    if (!base_->DeleteRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // The index entries go after the record. OnObjDeleted follows, and the commit comes last.
    if (DeleteFromBTrees(record) != 0)
        return gError.GetCode();
    if (OnObjDeleted(record) != 0) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // The result of Commit is not checked; the answer is the code left pending.
    Commit();
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t DVORSAConnection::Query(DVRecCol& col, int tree, int32_t key, int16_t objType, int32_t leaveOutGroup)
{
    if (ErrorPending())
        return gError.GetCode();
    // The collection is cleared first. On failure it keeps what was read, its index is still
    // built, and kErrIO replaces the specific code.
    col.Clear();
    DVDiskTree* t = trees_[tree];
    bool done = false;
    if (t != nullptr && base_ != nullptr) {
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(key));
        // A prefix search on the parent or type id finds every (key, object id) entry that belongs
        // to it.
        int32_t count = t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            char* k = nullptr;
            int32_t recNum = t->NextResultKey(k);
            // NextResultKey allocates the key with new[]. A null key counts as out of memory, and
            // the key is freed right after its object id is taken.
            if (k == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            int32_t objId = DVDiskTree::KeyLow(k);
            delete[] k;
            // A cached record is reused, and a new one is created and cached, but either way it is
            // reread from the base.
            RefCntObj r = CacheFind(objId);
            if (r.Get() == nullptr) {
                CreateRecord(r, objType);
                if (AsRecord(r) == nullptr) {
                    DV_FAIL(kErrOutOfMemory);
                    break;
                }
                AsRecord(r)->SetObjId(objId);
                CacheAdd(r);
            }
            AsRecord(r)->SetRecNum(recNum);
            if (!base_->ReadRecord(*AsRecord(r))) {
                if (!Failed(__LINE__))
                    DV_FAIL(kErrIO);
                break;
            }
            // A leaveOutGroup of 0 skips nothing. Otherwise the record is treated as an exported
            // object, and one in that group is skipped: GetExpObjsOfType(col, 4, 17) gives the
            // type-4 objects outside group 17.
            if (leaveOutGroup != 0 && static_cast<DVExpObjRecData*>(AsRecord(r))->GrpId == leaveOutGroup)
                continue;
            col.AppendRecord(r);
        }
        done = !ErrorPending();
    }
    ReportAndClear();
    col.BuildIndex();
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

int32_t DVORSAConnection::GetPrjEntries(DVRecCol& col, int32_t prjId)
{
    return Query(col, kPrjEntPrjIdObjId, prjId, kObjTypePrjEntry, 0);
}

int32_t DVORSAConnection::GetSubGroups(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpParIdObjId, groupId, kObjTypeDocGrp, 0);
}

int32_t DVORSAConnection::GetDocs(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpIdObjId, groupId, kObjTypeDoc, 0);
}

int32_t DVORSAConnection::GetExpObjsOfGroup(DVRecCol& col, int32_t groupId)
{
    return Query(col, kExpObjGrpIdObjId, groupId, kObjTypeExpObj, 0);
}

int32_t DVORSAConnection::GetExpObjsOfType(DVRecCol& col, int16_t expType, int32_t leaveOutGroup)
{
    return Query(col, kExpObjExpTypeObjId, static_cast<int32_t>(expType), kObjTypeExpObj, leaveOutGroup);
}

int32_t DVORSAConnection::GetPrjIdOfGroup(int32_t groupId)
{
    // Gives 0 for no project and for any failure; errors are cleared, not left pending.
    if (ErrorPending() || trees_[kPrjEntGrpIdObjId] == nullptr || base_ == nullptr)
        return 0;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(groupId));
    DVDiskTree* t = trees_[kPrjEntGrpIdObjId];
    // Only the first project entry that refers to the group is read.
    if (t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, 1) != 1)
        return 0;
    DVPrjEntryData entry;
    entry.SetRecNum(t->NextResult());
    if (entry.GetRecNum() <= 0 || !base_->ReadRecord(entry)) {
        ReportAndClear();
        return 0;
    }
    return entry.PrjId;
}

int32_t DVORSAConnection::GetParentGroupId(int32_t groupId)
{
    if (ErrorPending() || trees_[kDocGrp] == nullptr || base_ == nullptr)
        return 0;
    DVDiskTree* t = trees_[kDocGrp];
    // A group that is not found, or cannot be read, is reported and answers 0, like a group
    // without a parent.
    if (t->Find(DVDiskTree::FormatKey(groupId), DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) != 1) {
        DV_REPORT(kDebugHigh);
        ReportAndClear();
        return 0;
    }
    DVDocGrpRecData group;
    group.SetRecNum(t->NextResult());
    if (group.GetRecNum() <= 0 || !base_->ReadRecord(group)) {
        DV_REPORT(kDebugHigh);
        ReportAndClear();
        return 0;
    }
    return group.ParId;
}

int32_t DVORSAConnection::GetRootGroupId(int32_t groupId)
{
    // A chain of parents cannot be longer than the number of groups; the bound only guards
    // against a damaged database whose parents form a ring.
    int32_t id = groupId;
    // Climbs parents until GetParentGroupId gives 0. For the chain 12 → 5 → 0 the answer is 5; a
    // group without a parent answers itself.
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t parent = GetParentGroupId(id);
        if (parent == 0)
            break;
        id = parent;
    }
    return id;
}

// Looks up the project entry of the group's root group.
int32_t DVORSAConnection::GetPrjIdOfAnyGroup(int32_t groupId) { return GetPrjIdOfGroup(GetRootGroupId(groupId)); }

// ---------------------------------------------------------------------------------------------
// Maintenance

int32_t DVORSAConnection::DumpBTrees()
{
    for (int i = 0; i < kTreeCount; ++i) {
        // Every tree name is printed, even for a tree that was never created.
        ConsolePutLine(kTreeNames[i]);
        if (trees_[i] != nullptr)
            trees_[i]->Dump();
    }
    return gError.GetCode();
}

bool DVORSAConnection::OtherConnectionAlive()
{
    DIR* d = opendir(dbDir_.path);
    if (d == nullptr)
        return false;
    // The connection's own file name is the part of the query path after the last '/', or "" when
    // there is no path.
    const char* own = strrchr(qry_.GetName() != nullptr ? qry_.GetName() : "", '/');
    own = own != nullptr ? own + 1 : "";
    bool alive = false;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        // Considers only entries of 12 characters that start with "qry" and have '.' at index 8,
        // skipping the connection's own file.
        if (strncmp(n, "qry", 3) != 0 || strlen(n) != 12 || n[8] != '.' || strcmp(n, own) == 0)
            continue;
        DVFile other;
        NameIn(other, &dbDir_, n);
        other.Open(kFileReadWrite);
        if (ErrorPending()) {   // gone meanwhile
            gError.Clear();
            continue;
        }
        // A refused lock means another session holds the file. The scan still goes on, so stale
        // files later in the directory are removed as well.
        other.LockBytes(0, 1);
        const bool locked = ErrorPending();
        gError.Clear();
        other.Close();
        gError.Clear();
        if (locked) {
            alive = true;
            continue;
        }
        other.Remove();   // its program is gone
        gError.Clear();
    }
    // Every error met is cleared, so the scan leaves no code pending.
    closedir(d);
    return alive;
}

int32_t DVORSAConnection::FixRecordCount()
{
    if (ErrorPending() || base_ == nullptr || trees_[0] == nullptr)
        return gError.GetCode();
    // The indexes are rebuilt only while no other session's query file is locked; otherwise kErrIO
    // is left pending.
    if (OtherConnectionAlive()) {
        ConsolePrintf("Database in use by another program: indexes not rebuilt\n");
        xvt_dm_post_error("The database is in use by another program: close the project there first.");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Every other session is gone: what they still hold reserved they never committed.
    Commit();
    base_->ClearReservations();
    if (ErrorPending())
        return gError.GetCode();
    // A failed check is cleared and the count repaired. If the repair fails, its code is returned
    // and the indexes are not rebuilt.
    if (!base_->CheckRecordCount()) {
        gError.Clear();
        ConsolePrintf("Record count needs fixing...\n");
        if (!base_->RepairRecordCount()) {
            ConsolePrintf("  Record count could not be fixed\n");
            return gError.GetCode();
        }
        ConsolePrintf("  Record count fixed\n");
    }
    // The B-tree file is emptied, and the scoped tree built on tree 0 is made and destroyed at
    // once, before any entry is added again.
    bt_.SetSize(0);
    if (ErrorPending())
        return gError.GetCode();
    { DVDiskTree table(&bt_, 0, 50); }
    if (ErrorPending())
        return gError.GetCode();
    const int32_t count = base_->GetRecordCount();
    // The walk starts at record 1; an empty database skips the loop.
    bool more = !ErrorPending() && count > 0 && base_->SetCursor(1);
    while (more && !ErrorPending()) {
        DVRecTypeProbe probe;
        // The probe reads the stored type first; the record of that type is then read in full and
        // its index entries added.
        if (base_->ReadCurrent(probe)) {
            RefCntObj r;
            CreateRecord(r, probe.type);
            if (AsRecord(r) != nullptr) {
                AsRecord(r)->SetRecNum(base_->GetCursor());
                if (base_->ReadCurrent(*AsRecord(r)))
                    AddObj(r);
            } else {
                // The error is cleared, and the record gets no index entries.
                gError.Clear();   // not a project record: no index entries
            }
        }
        if (ErrorPending())
            break;
        // The walk stops at the record count or when NextRecord answers 0.
        more = base_->GetCursor() < count && base_->NextRecord() != 0;
    }
    return gError.GetCode();
}
