// A project of a data source (DVPrjData): its record cache, its sessions (Begin and End, which
// commit or roll back what a command did), its documents' and stores' files, and the adding,
// renaming and deleting of its records. The reservations of records and their waits, Check Out and
// Check In are in prjrsrv.cpp.
#include "repository/prjdb.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dialog.h"
#include "repository/grpvisit.h"
#include "repository/dbmngr.h"
#include "repository/dsident.h"
#include "framework/document.h"
#include "framework/dvdir.h"
#include "framework/persist_glue.h"
#include "repository/lcldb.h"
#include "foundation/console.h"
#include "foundation/filestrm.h"
#include "foundation/quoted.h"
#include "foundation/strmhdr.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/refusal.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 21

namespace {

void ReportAndClear()
{
    if (!ErrorPending())
        return;
    DV_REPORT(kDebugHigh);
    gError.Clear();
}

// How the box of a command given up names its record: "The diagram "X"", "The category "X"", or
// the name alone for another kind of record.
std::string NamedRecord(const RefCntObj& record, const DVString& name)
{
    const DVObjRecData* r = AsRecord(record);
    const int16_t type = r != nullptr ? r->GetObjType() : 0;
    const char* kind = type == kObjTypeDoc ? "The diagram " : type == kObjTypeDocGrp ? "The category " : "";
    return kind + ("\"" + QuotedName(name.CStr()) + "\"");
}

// The console line that goes with a box about a record's file: the box's text, the file's full
// path and why.
void SayFile(const char* box, FILE_SPEC* spec, const std::string& reason)
{
    std::unique_ptr<char[]> path(FileSpecPath(spec));
    const std::string line = std::string(box) + ": " + (path != nullptr ? path.get() : spec->name) + ": " + reason;
    ConsolePutLineOrHold(line.c_str());
}

// Why a file's header could not be read from the file opened: it holds no header of this
// program's documents, or nothing at all.
std::string HeaderFault(FILE_SPEC* spec)
{
    std::unique_ptr<char[]> path(FileSpecPath(spec));
    struct stat st {};
    if (path != nullptr && lstat(path.get(), &st) == 0 && !S_ISREG(st.st_mode))
        return NotPlainFileReason(path.get());
    if (path != nullptr && st.st_size == 0 && S_ISREG(st.st_mode))
        return kEmptyDocumentReason;
    return "its header is not that of a document of this program";
}

// A record's file could not be opened to read its header: one that is not there is "File does not
// exist"; one that is there says why it cannot be read, unless the opening refused it by name (a
// link or a pipe in its place) and so told it already: one box for each.
void TellNotOpened(FILE_SPEC* spec)
{
    std::unique_ptr<char[]> path(FileSpecPath(spec));
    if (path != nullptr && TellUnreadableFile(path.get(), false, true))
        return;
    SayFile("File does not exist", spec, "it is missing");
    xvt_dm_post_error("File does not exist");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVPrjClient

DVPrjClient::DVPrjClient(const RefCntObj& prjData) : prjData_(prjData) {}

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

DVPrjData* DVPrjClient::GetPrjData() const { return dynamic_cast<DVPrjData*>(prjData_.Get()); }

// ---------------------------------------------------------------------------------------------
// DVObjStore

DVObjStore::DVObjStore() : cache_(new DVRsrcMngr) {}

DVObjStore::~DVObjStore() { delete cache_; }

// ---------------------------------------------------------------------------------------------
// Construction and identity

DVPrjData::DVPrjData(DVDataSource* dataSource, const RefCntObj& project) : project_(project)
{
    if (dataSource == nullptr)
        return;
    dataSourceName_ = dataSource->GetName();
    identity_ = dataSource->GetIdentity();
    const DIRECTORY* dir = dataSource->GetPrjDir();
    if (dir != nullptr)
        prjDir_ = *dir;
}

bool DVPrjData::InPlace() const { return identity_ == nullptr || identity_->InPlace(); }

DVPrjData::~DVPrjData()
{
    if (client_ != nullptr || depth_ != 0) {
        DV_FAIL(kErrInternal);
    }
    project_ = nullptr;
    cache_->RemoveAll();
}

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
    if (client_ != nullptr) {
        client_->RaiseClient();
        return;
    }
    if (DVDBManager* manager = GetDBManager())
        manager->OpenProject(dataSourceName_, project_);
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

int32_t DVPrjData::CreateRecord(RefCntObj& result, int16_t objType) { return MakeRecord(result, objType); }

int32_t DVPrjData::MakeRecord(RefCntObj& result, int16_t objType)
{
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

// ---------------------------------------------------------------------------------------------
// Project documents and local databases

namespace {

// Keeps the current directory and puts it back on every path out.
class KeepDir {
public:
    KeepDir() { ok_ = xvt_fsys_get_dir(&dir_) != FALSE; }
    ~KeepDir()
    {
        if (ok_)
            xvt_fsys_set_dir(&dir_);
    }
    KeepDir(const KeepDir&) = delete;
    KeepDir& operator=(const KeepDir&) = delete;

private:
    DIRECTORY dir_{};
    bool ok_ = false;
};

}  // namespace

void DVPrjData::RecordFileSpec(int32_t objId, FILE_SPEC* spec)
{
    *spec = FILE_SPEC{};
    spec->dir = prjDir_;
    MakeHexFileName("doc", static_cast<uint32_t>(objId), spec->name);
}

DVDocument* DVPrjData::FindOpenDoc(int32_t docId)
{
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return nullptr;
    FILE_SPEC spec;
    RecordFileSpec(docId, &spec);
    return app->FindDocumentByFile(&spec);
}

int32_t DVPrjData::FindLclDB(RefCntObj& result, const RefCntObj& group)
{
    result = nullptr;
    DVObjRecData* g = AsRecord(group);
    DVApp* app = GetDVApp();
    if (ErrorPending() || g == nullptr || app == nullptr)
        return gError.GetCode();
    FILE_SPEC spec;
    RecordFileSpec(g->GetObjId(), &spec);
    if (auto* db = dynamic_cast<DVLclDBData*>(app->FindDocumentByFile(&spec)))
        result = static_cast<DVRefCntData*>(db);
    return gError.GetCode();
}

// A document that cannot be loaded says why, in a box: the data source that cannot be read (or
// another one in the place of the one opened), its records that cannot be read, its reservation,
// its file.
DVDocument* DVPrjData::LoadDoc(int32_t docId, const char* done)
{
    loadGivenUp_ = false;
    DVDocument* doc = nullptr;
    DVStreamHeader* header = nullptr;
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return nullptr;
    ClearFileFault();
    // The name as this program last saw it, for a box before the record is read.
    DVString name;
    GetObjectName(name, cache_->Find(docId));
    auto document = [](const char* shown) {
        return shown[0] != '\0' ? "document \"" + QuotedName(shown) + "\"" : std::string("the document");
    };
    RefCntObj storeBefore;   // the category's store, when it was open before
    RefCntObj store;         // and as this opening left it
    if (Begin() != 0) {
        xvt_dm_post_error("Cannot open %s: %s.", document(name.CStr()).c_str(), DataSourceFaultReason().c_str());
    } else {
        RefCntObj record;
        RefCntObj group;
        FindObj(record, docId, kObjTypeDoc);
        auto* r = dynamic_cast<DVDocRecData*>(record.Get());
        if (r != nullptr)
            FindObj(group, r->GrpId, kObjTypeDocGrp);
        auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
        if (r == nullptr || g == nullptr) {
            xvt_dm_post_error("Cannot open %s: %s could not be read from the data source.",
                              document(r != nullptr ? r->DocName.CStr() : name.CStr()).c_str(),
                              r == nullptr ? "its record" : "the record of its category");
        } else if (!ReserveAsking(record)) {
            TellNotReserved(record);
        } else {
            FILE_SPEC spec;
            RecordFileSpec(docId, &spec);
            header = new (std::nothrow) DVStreamHeader;
            int read = header != nullptr ? app->ReadFileHeader(&spec, header) : 0;
            int16_t type = 0;
            if (header == nullptr) {
                DV_FAIL(kErrOutOfMemory);
            } else if (ErrorPending()) {
                TellNotOpened(&spec);
            } else if (!read || (type = GetDocTypeByName(header->DocTypeStr)) == 0) {
                SayFile("Unknown document type", &spec,
                        !read ? HeaderFault(&spec)
                              : std::string("its document type \"") + (header->DocTypeStr != nullptr ? header->DocTypeStr : "") +
                                    "\" is not one of this project's");
                xvt_dm_post_error("Unknown document type");
                DV_FAIL(kErrIO);
            } else {
                // The file says what it is; the record follows it.
                r->DocType = type;
                doc = CreateDoc(record, RefCntObj(this));
                if (doc == nullptr)
                    DV_FAIL(kErrOutOfMemory);
            }
            if (doc != nullptr && doc->UsesLclDB()) {
                RefCntObj lcl;
                FindLclDB(storeBefore, group);
                OpenLclDB(lcl, group);
                store = lcl;
                if (lcl.Get() == nullptr) {
                    doc->FreeData();
                    delete doc;
                    doc = nullptr;
                } else {
                    doc->SetLclDB(lcl);
                }
            }
            if (doc != nullptr) {
                doc->SetStreamHeader(header);
                header = nullptr;
                doc->SetFileSpec(&spec);
                doc->SetHasFileName(1);
                doc->SetReadOnly(g->IsCheckedOutByMe() ? 0 : 1);
            }
        }
    }
    End();
    delete header;
    // A wait for another program that the user cancelled on the way (the document's reservation,
    // its category's, a lock of the data source, also one that the store's reading gave up) gives
    // the opening up, whatever was read: the document is not shown, nor the store that this opening
    // opened; End rolled back what they had reserved. It is the whole story, told once here.
    if (LockWaitCancelled()) {
        if (doc != nullptr) {
            doc->FreeData();
            delete doc;
            doc = nullptr;
        }
        if (auto* opened = dynamic_cast<DVLclDBData*>(store.Get()); opened != nullptr && storeBefore.Get() == nullptr) {
            opened->CloseWindow();
            store = nullptr;
        }
    }
    if (doc == nullptr) {
        RefCntObj record = cache_->Find(docId);
        auto* r = dynamic_cast<DVDocRecData*>(record.Get());
        std::string what = document(r != nullptr ? r->DocName.CStr() : name.CStr());
        what[0] = static_cast<char>(toupper(static_cast<unsigned char>(what[0])));
        loadGivenUp_ = TellIfLockWaitCancelled(what + " was not " + done);
    }
    return doc;
}

bool DVPrjData::StoreIdsInDoc(const RefCntObj& docRecord, std::vector<int32_t>& ids, std::string& why)
{
    why.clear();
    auto* r = dynamic_cast<DVDocRecData*>(docRecord.Get());
    if (ErrorPending() || r == nullptr)
        return true;
    FILE_SPEC spec;
    RecordFileSpec(r->GetObjId(), &spec);
    std::unique_ptr<char[]> path(FileSpecPath(&spec));
    if (path == nullptr)
        return true;
    DVFileStream stream;
    stream.SetName(path.get());
    // A file refused here is told by the caller, with the diagram it belongs to and what its
    // refusal means, not as a file that the user tried to open.
    const RefusedFileTeller teller = SetRefusedFileTeller(nullptr);
    stream.Open(kFileReadOnly);
    const int err = errno;
    SetRefusedFileTeller(teller);
    if (ErrorPending()) {
        gError.Clear();
        if (stream.NotPlain())
            why = NotPlainFileReason(path.get());
        else if (err != ENOENT)
            why = std::string("it cannot be opened (") + strerror(err) + ")";
        return why.empty();
    }
    DVStreamHeader header;
    header.Read(stream);
    const int16_t type = ErrorPending() ? 0 : GetDocTypeByName(header.DocTypeStr);
    gError.Clear();
    DVDocument* doc = nullptr;
    if (type != 0 && (header.StreamMode != 'B' || header.CompilerType == DVStreamHeader::kCompilerType)) {
        r->DocType = type;   // the file says what it is, as when the document is opened
        doc = CreateDoc(docRecord, RefCntObj(this));
        gError.Clear();
    }
    if (doc == nullptr) {
        why = stream.GetSize() == 0 ? kEmptyDocumentReason : "its header is not that of a document of this program";
    } else {
        const int32_t imageAt = stream.GetPosition();
        doc->ReadContents(stream);
        if (ErrorPending()) {
            const int32_t code = gError.GetCode();
            gError.Clear();
            const bool atEnd = stream.GetPosition() >= stream.GetSize();
            why = code == kErrOutOfMemory ? "there is not enough memory to read it" : RefusedImageReason(atEnd, imageAt);
        } else {
            doc->StoreIds(ids);
        }
        gError.Clear();
        doc->FreeData();
        gError.Clear();
        delete doc;
    }
    stream.Close();
    gError.Clear();
    return why.empty();
}

DVDocument* DVPrjData::OpenDoc(int32_t docId)
{
    if (DVDocument* open = FindOpenDoc(docId)) {
        if (DVTopLevelWindow* w = open->GetDocWindow())
            w->Raise();
        return open;
    }
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return nullptr;
    KeepDir keep;
    DVDocument* doc = LoadDoc(docId);
    return doc != nullptr ? app->ShowDocument(doc) : nullptr;
}

bool DVPrjData::PrintDoc(int32_t docId)
{
    if (ErrorPending())
        return true;
    if (DVDocument* open = FindOpenDoc(docId)) {
        open->Print();
        return true;
    }
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return true;
    KeepDir keep;
    if (DVDocument* doc = LoadDoc(docId, "printed"))
        app->PrintAndDiscard(doc);
    return !loadGivenUp_;
}

DVDocument* DVPrjData::OpenGroupDoc(int32_t groupId, int16_t docType)
{
    if (groupId == 0)
        return nullptr;
    int32_t found = 0;
    bool listed = false;
    ClearFileFault();
    if (Begin() == 0) {
        DVDocRecCol docs(2);
        if (GetDocs(docs, groupId) == 0 && docs.BuildIndex() == 0) {
            listed = true;
            for (int i = 0; i < docs.Count(); ++i) {
                DVDocRecData* d = docs.At(i);
                if (d != nullptr && d->DocType == docType) {
                    found = d->GetObjId();
                    break;
                }
            }
        }
        docs.Clear();
    }
    if (End() != 0)
        listed = false;
    if (found != 0)
        return OpenDoc(found);
    // A group whose documents cannot be listed is not said to have none.
    if (!listed)
        xvt_dm_post_error("Cannot show the documents in \"%s\": %s.",
                          QuotedName(GroupName(groupId, RefCntObj()).CStr()).c_str(), DataSourceFaultReason().c_str());
    else
        xvt_dm_post_note("No %s in document group", GetDocTypeName(docType));
    return nullptr;
}

int32_t DVPrjData::OpenLclDB(RefCntObj& result, const RefCntObj& group)
{
    result = nullptr;
    if (ErrorPending())
        return gError.GetCode();
    KeepDir keep;
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    DVApp* app = GetDVApp();
    if (g == nullptr || app == nullptr)
        return gError.GetCode();
    FindLclDB(result, group);
    if (auto* open = dynamic_cast<DVLclDBData*>(result.Get()); open != nullptr && SaveWaits(g->GetObjId())) {
        // This opening completes the save: the store open here, and its diagrams, then show what
        // it saved. Changes of this user's are kept, for their own save to go over it.
        const int reserved = ReserveCategory(group);
        if (reserved == 0)
            TellNotReserved(group);
        if (reserved <= 0) {
            result = nullptr;
            return gError.GetCode();
        }
        if (!open->HoldsChanges())
            open->RevertGroup();   // closes the windows when it fails
        FindLclDB(result, group);
    }
    if (result.Get() != nullptr)
        return gError.GetCode();
    const int reserved = ReserveCategory(group);
    if (reserved == 0) {
        TellNotReserved(group);
        return gError.GetCode();
    }
    const bool whole = reserved > 0;   // else the store and its drawings are in the middle of a save
    FILE_SPEC spec;
    RecordFileSpec(g->GetObjId(), &spec);
    auto* header = new (std::nothrow) DVStreamHeader;
    int read = header != nullptr ? app->ReadFileHeader(&spec, header) : 0;
    if (header == nullptr) {
        DV_FAIL(kErrOutOfMemory);
    } else if (!whole) {
        // FinishSavedSet said whose save it is and why it cannot be finished.
    } else if (ErrorPending()) {
        TellNotOpened(&spec);
    } else if (!read || header->DocTypeStr == nullptr || strcmp(header->DocTypeStr, "LocalDB") != 0) {
        SayFile("Unknown document group type", &spec,
                !read ? HeaderFault(&spec) : std::string("it is not a category's store"));
        xvt_dm_post_error("Unknown document group type");
        DV_FAIL(kErrIO);
    } else {
        auto* db = new DVLclDBData(RefCntObj(this), group);
        if (db == nullptr) {
            DV_FAIL(kErrOutOfMemory);
        } else {
            db->SetStreamHeader(header);
            header = nullptr;
            db->SetFileSpec(&spec);
            db->SetHasFileName(1);
            db->SetReadOnly(g->IsCheckedOutByMe() ? 0 : 1);
            // A store that cannot be read is deleted by the application.
            if (DVDocument* shown = app->ShowDocument(db))
                result = static_cast<DVRefCntData*>(static_cast<DVLclDBData*>(shown));
        }
    }
    delete header;
    return gError.GetCode();
}

namespace {

// Saves a new document under that header in the file of record objId, then lets it go. A document
// that could not be made (null) or any failure while saving leaves kErrIO pending.
int32_t SaveNewFile(DVPrjData& prj, DVDocument* doc, int32_t objId, const char* header)
{
    if (doc != nullptr) {
        FILE_SPEC spec;
        prj.RecordFileSpec(objId, &spec);
        doc->SetFileSpec(&spec);
        doc->SetHasFileName(1);
        doc->InitHeader(header);
        doc->DoSave();
        int32_t code = gError.GetCode();
        gError.Clear();
        doc->FreeData();
        delete doc;
        if (code != 0)
            gError.SetCode(code);
    }
    if (doc == nullptr || ErrorPending()) {
        gError.Clear();
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

}  // namespace

int32_t DVPrjData::CreateDocFile(const RefCntObj& docRecord)
{
    if (ErrorPending())
        return gError.GetCode();
    KeepDir keep;
    auto* r = dynamic_cast<DVDocRecData*>(docRecord.Get());
    DVDocument* doc = r != nullptr ? CreateDoc(docRecord, RefCntObj(this)) : nullptr;
    if (doc == nullptr)
        return SaveNewFile(*this, nullptr, 0, nullptr);
    return SaveNewFile(*this, doc, r->GetObjId(), GetDocTypeLongName(r->DocType));
}

int32_t DVPrjData::CreateLclDBFile(const RefCntObj& group)
{
    if (ErrorPending())
        return gError.GetCode();
    KeepDir keep;
    DVObjRecData* g = AsRecord(group);
    if (g == nullptr)
        return SaveNewFile(*this, nullptr, 0, nullptr);
    return SaveNewFile(*this, new DVLclDBData(RefCntObj(this), group), g->GetObjId(), "LocalDB");
}

int32_t DVPrjData::DeleteDocFile(int32_t objId)
{
    DVApp* app = GetDVApp();
    if (app == nullptr) {
        DV_FAIL(kErrInternal);
        return gError.GetCode();
    }
    // Another data source put in this one's place keeps its files.
    if (!InPlace()) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    FILE_SPEC spec;
    RecordFileSpec(objId, &spec);
    if (DVDocument* open = app->FindDocumentByFile(&spec))
        open->CloseWindow();
    if (RemoveFile(&spec) != 0)
        ReportAndClear();
    return gError.GetCode();
}

// A data source that cannot be read, or records that cannot be, are said in a box; the store's own
// opening says why it could not open.
void DVPrjData::ShowExpObj(int32_t expId)
{
    if (expId == 0)
        return;
    RefCntObj lcl;
    DVLclObj* obj = nullptr;
    ClearFileFault();
    DVString name;   // as this program last saw it
    GetObjectName(name, cache_->Find(expId));
    if (Begin() != 0) {
        xvt_dm_post_error("Cannot show the shapes of \"%s\": %s.", QuotedName(name.CStr()).c_str(),
                          DataSourceFaultReason().c_str());
    } else {
        RefCntObj record;
        RefCntObj group;
        FindObj(record, expId, kObjTypeExpObj);
        auto* r = dynamic_cast<DVExpObjRecData*>(record.Get());
        if (r != nullptr)
            FindObj(group, r->GrpId, kObjTypeDocGrp);
        if (group.Get() == nullptr)
            xvt_dm_post_error("Cannot show the shapes of \"%s\": %s could not be read from the data source.",
                              QuotedName(r != nullptr ? r->ExpName.CStr() : name.CStr()).c_str(),
                              r == nullptr ? "its record" : "the record of its category");
        else
            OpenLclDB(lcl, group);
        if (auto* db = dynamic_cast<DVLclDBData*>(lcl.Get()))
            obj = db->FindByLclId(r->LclId);
    }
    End();
    if (obj != nullptr)
        obj->ShowAllShapes();
}

// ---------------------------------------------------------------------------------------------
// Transactions

int32_t DVPrjData::OpenDB()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    ++depth_;
    if (depth_ == 1) {
        cancelledBefore_ = LockWaitCancelled();
        waitFor_ = std::make_unique<DVLockWaitFor>(DataSourceWaitedFor(dataSourceName_));
        OpenFiles();
    }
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
    if (depth_ == 0)
        return gError.GetCode();
    const int32_t entry = gError.GetCode();
    gError.Clear();
    --depth_;
    if (depth_ == 0) {
        CloseFiles();
        waitFor_.reset();
    }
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
    if (ErrorPending())
        return gError.GetCode();
    return OpenDB();
}

// Answers the code that made the level fail: the one pending on entry, or that of a failed commit.
// A failed commit is a failure of the operation, never taken for success, and what it left
// uncommitted is rolled back at once, so that no other session meets this session's half-done
// changes. A failure to close the files after a commit does not undo it and is only reported.
int32_t DVPrjData::End()
{
    int32_t failed = gError.GetCode();
    if (depth_ > 0) {
        // A step that cleared the refusal of its cancelled wait (a reservation's) leaves nothing
        // pending; the cancel still gives the command up.
        const bool cancelled = LockWaitCancelled() && !cancelledBefore_;
        if (ErrorPending() || cancelled) {
            if (failed == 0)
                failed = kErrStreamLockBytesWait;
            ReportAndClear();
            Rollback();
        } else if (!Commit() || ErrorPending()) {
            failed = ErrorPending() ? gError.GetCode() : kErrIO;
            ReportAndClear();
            Rollback();
        }
    }
    ReportAndClear();
    CloseDB();
    ReportAndClear();
    return failed;
}

// ---------------------------------------------------------------------------------------------
// Finding, adding, reading and writing records

// The record objId from the cache, made and read when absent; reread also reads a cached one
// again. A failure is reported and cleared and leaves result null.
int32_t DVPrjData::LookUpObj(RefCntObj& result, int32_t objId, int16_t objType, bool reread)
{
    result = nullptr;
    if (ErrorPending())
        return gError.GetCode();
    RefCntObj r = cache_->Find(objId);
    const bool cached = r.Get() != nullptr;
    if (!cached) {
        CreateRecord(r, objType);
        if (r.Get() == nullptr) {
            ReportAndClear();
            return gError.GetCode();
        }
        AsRecord(r)->SetObjId(objId);
        cache_->Add(r);
    }
    if (!cached || reread) {
        ReadRecord(r);
        if (ErrorPending()) {
            ReportAndClear();
            return gError.GetCode();
        }
    }
    result = r;
    return gError.GetCode();
}

int32_t DVPrjData::FindObj(RefCntObj& result, int32_t objId, int16_t objType)
{
    return LookUpObj(result, objId, objType, false);
}

int32_t DVPrjData::FetchObj(RefCntObj& result, int32_t objId, int16_t objType)
{
    return LookUpObj(result, objId, objType, true);
}

RefCntObj DVPrjData::GetObj(int32_t objId, int16_t objType)
{
    RefCntObj result;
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
    bool failed = true;
    bool drawn = false;
    DVObjRecData* r = AsRecord(record);
    if (Begin() == 0 && r != nullptr) {
        if (r->GetObjId() != 0) {
            failed = StoreObj(record) != 0;
        } else {
            int32_t id = 0;
            if (NextIds(id, 1) == 0) {
                r->SetObjId(id);
                Commit();
                failed = StoreObj(record) != 0;
                drawn = true;
            }
        }
    }
    if (End() != 0)
        failed = true;
    if (failed) {
        if (drawn)
            r->SetObjId(0);   // the record was not added: it has no id
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// The record, its index entries and its file are made before the commit: a failure or a kill
// before the commit leaves nothing of the record that any user sees (at most its file, which
// nothing names). A failure removes the file again when this add made it, and only then: a file
// already there under the new id's name is another's (a document put back beside an older
// counter, one moved back by hand from the folder of unrecorded files), which the add neither
// overwrites nor removes; it refuses, naming the file. A failure is shown and answers 20004.
int32_t DVPrjData::AddWithNewId(const RefCntObj& record, WINDOW win, bool docFile)
{
    if (ErrorPending())
        return gError.GetCode();
    CURSOR cursor = win != NULL_WIN ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, CURSOR_WAIT);
    bool failed = true;
    int32_t id = 0;
    bool made = false;   // this add made the record's file
    std::string taken;   // the path of a file already there under the new id's name
    DVObjRecData* r = AsRecord(record);
    ClearFileFault();
    if (Begin() == 0 && r != nullptr) {
        if (NextIds(id, 1) == 0) {
            r->SetObjId(id);
            Commit();
            // A new category comes with its empty local DB.
            const bool withFile = docFile || r->GetObjType() == kObjTypeDocGrp;
            if (withFile) {
                FILE_SPEC spec;
                RecordFileSpec(id, &spec);
                std::unique_ptr<char[]> path(FileSpecPath(&spec));
                struct stat st;
                if (path != nullptr && lstat(path.get(), &st) == 0) {
                    taken = path.get();
                    DV_FAIL(kErrIO);
                }
            }
            StoreObj(record);
            made = withFile && !ErrorPending();
            if (!ErrorPending() && docFile)
                CreateDocFile(record);
            if (!ErrorPending() && r->GetObjType() == kObjTypeDocGrp)
                CreateLclDBFile(record);
            failed = ErrorPending();
            if (failed)
                DV_REPORT(kDebugHigh);
        }
    }
    if (End() != 0)
        failed = true;
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, cursor);
    if (failed) {
        // The file this add made goes, in the data source where it made it: a file of that name
        // in another one put in its place is not this add's.
        if (made && InPlace()) {
            FILE_SPEC spec;
            RecordFileSpec(id, &spec);
            RemoveFile(&spec);
            gError.Clear();
        }
        DVString name;
        GetObjectName(name, record);
        if (r != nullptr)
            r->SetObjId(0);   // the record was not added: it has no id
        const std::string box = "Error adding \"" + QuotedName(name.CStr()) + "\"";
        // The caller reads nothing again after a cancelled wait: nothing was added to show.
        if (TellIfLockWaitCancelled(NamedRecord(record, name) + " was not added")) {
            DV_FAIL(kErrStreamLockBytesWait);
            return gError.GetCode();
        }
        if (!taken.empty())
            ConsolePutLineOrHold((box + ": " + taken + ": it is already there, and a new record may not take it: it " +
                                  "is left as it is")
                                     .c_str());
        // The file at fault (a counter with no id left for a record) and why, as the console
        // told it, so that the box says why the add was refused.
        const std::string fault = taken.empty() && FileFaultPath()[0] != '\0'
                                      ? std::string("\n") + FileFaultPath() + ": " + FileFaultReason() + "."
                                      : std::string();
        xvt_dm_post_error("%s%s", box.c_str(), fault.c_str());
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
    if (Begin() == 0)
        failed = ReadRecord(record) != 0;
    if (End() != 0)
        failed = true;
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
    if (End() != 0)
        failed = true;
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
    if (Begin() == 0)
        failed = NextSessionIds(first, n) != 0;
    if (End() != 0)
        failed = true;
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Deleting

// What the delete waits for is had before anything is changed: the record's reservation, and a
// document's category's with its store open. A wait for another program that the user cancels on
// the way gives the delete up with nothing changed (the caller's End rolls the reservations back).
// The data source's delete commits and removes the files; only then are the document's shapes
// taken out of its category's store, whose save, should it fail, keeps them to save later.
int32_t DVPrjData::DeleteRecordNow(const RefCntObj& record)
{
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    const auto givenUp = [] {
        if (LockWaitCancelled() && !ErrorPending())
            DV_FAIL(kErrStreamLockBytesWait);
        return ErrorPending();
    };
    if (!ReserveAsking(record)) {
        if (!givenUp())
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    const bool document = r->GetObjType() == kObjTypeDoc;
    RefCntObj lcl;
    if (document) {
        RefCntObj group;
        FindObj(group, static_cast<DVDocRecData*>(r)->GrpId, kObjTypeDocGrp);
        if (group.Get() == nullptr && !ErrorPending())
            DV_FAIL(kErrIO);
        OpenLclDB(lcl, group);
        if (givenUp())
            return gError.GetCode();
        if (DVDocument* doc = FindOpenDoc(r->GetObjId()))
            doc->CloseWindow();
    }
    DeleteObj(record);
    if (givenUp() || !document)
        return gError.GetCode();
    if (auto* db = dynamic_cast<DVLclDBData*>(lcl.Get())) {
        // The delete stands: what another program holds now only delays this part, which is not
        // asked about (a Cancel could not undo the delete), and a store not saved keeps the change
        // for its next save.
        DVLockWaitFor unasked(DataSourceWaitedFor(dataSourceName_), /*ask=*/false);
        if (DVLclObjMngr* m = db->GetMngr())
            m->RemoveDocShpAddrs(r->GetObjId());
        db->DoSave();
        gError.Clear();   // the store's save said why it failed
    }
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
        if (r.Get() != nullptr)
            failed = DeleteRecordNow(r) != 0;
    }
    if (End() != 0)
        failed = true;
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
    // The name as this program last saw it, for a box of a record that cannot be read now.
    GetObjectName(name, record);
    ClearFileFault();
    CURSOR cursor = win != NULL_WIN ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    if (ReadObj(record) == 0) {
        GetObjectName(name, record);
        if (ask && xvt_dm_post_ask("Cancel", "Delete", nullptr, "Delete \"%s\"?          ",
                                   QuotedName(name.CStr()).c_str()) == RESP_DEFAULT) {
            cancelled = true;
        } else {
            if (win != NULL_WIN)
                xvt_win_set_cursor(win, CURSOR_WAIT);
            if (Begin() == 0)
                failed = DeleteRecordNow(record) != 0;
        }
    }
    if (End() != 0)
        failed = true;
    if (win != NULL_WIN)
        xvt_win_set_cursor(win, cursor);
    if (failed) {
        // A wait for another program that the user cancelled: the delete was given up, and the
        // caller reads nothing again to show what stands.
        if (LockWaitCancelled()) {
            if (ask && !cancelled)
                TellLockWaitGaveUp(NamedRecord(record, name) + " was not deleted");
            DV_FAIL(kErrStreamLockBytesWait);
            return gError.GetCode();
        }
        DV_FAIL(kErrIO);
        if (ask && !cancelled)
            xvt_dm_post_error("Error deleting \"%s\"%s", QuotedName(name.CStr()).c_str(), FileFaultLine().c_str());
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
    const int32_t code = gError.GetCode();
    ReportAndClear();
    return code;
}

// ---------------------------------------------------------------------------------------------
// Renaming

bool AskPrjName(const char* prompt, char (&buffer)[kPrjNameLimit + 1], const char* nameFor)
{
    std::string text(buffer, strnlen(buffer, sizeof buffer));
    for (;;) {
        if (!xvtp_dm_post_text_prompt(prompt, &text))
            return false;
        // The name follows the rule of every name field (blank lines around it are not part of
        // it, nor what draws nothing inside it, told once); a name that shows no character is
        // empty.
        text = NameAsTyped(text.c_str());
        if (text.size() <= static_cast<size_t>(kPrjNameLimit)) {
            memcpy(buffer, text.data(), text.size());
            buffer[text.size()] = '\0';
            return true;
        }
        xvt_dm_post_note("The name is too long: it has %zu bytes, and %s holds at most %d.", text.size(),
                         nameFor != nullptr ? nameFor : "a name", kPrjNameLimit);
        // The question comes again with what was typed, to be shortened rather than typed anew.
    }
}

int32_t DVPrjData::Rename(const RefCntObj& record, const char* newName, const char* nameFor)
{
    DVString seen;
    DVString name;
    GetObjectName(seen, record);
    ClearFileFault();
    if (newName == nullptr) {
        if (ReadObj(record) != 0) {
            if (!TellIfLockWaitCancelled(NamedRecord(record, seen) + " was not renamed"))
                xvt_dm_post_error("Error renaming \"%s\"%s", QuotedName(seen.CStr()).c_str(), FileFaultLine().c_str());
            return gError.GetCode();
        }
        GetObjectName(seen, record);
        char buffer[kPrjNameLimit + 1];
        snprintf(buffer, sizeof buffer, "%s", seen.CStr());
        if (!AskPrjName("New name:", buffer, nameFor))
            return gError.GetCode();
        if (buffer[0] == '\0')
            return gError.GetCode();
        name = DVString(buffer);
    } else {
        name = DVString(newName);
    }
    // A failure of the files is shown and answers 20004; the name stored stays as it was.
    bool failed = true;
    bool told = false;
    if (Begin() == 0) {
        if (LockObj(record) != 0) {
            if (LockRefused()) {
                // Who holds it, below the box's own words.
                const std::string why = InUseBy(HeldRecord(record), LockHolder());
                gError.Clear();
                xvt_dm_post_error("Reserve failed, Try Again\n%s.", why.c_str());
                told = true;
                failed = false;   // refused and told: nothing to undo
            }
        } else {
            DVString stored;
            GetObjectName(stored, record);
            if (strcmp(stored.CStr(), seen.CStr()) != 0) {
                End();
                xvt_dm_post_error("Can't rename, Try Again.");
                return gError.GetCode();
            }
            SetObjectName(record, name.CStr());
            failed = WriteRecord(record) != 0;
        }
    }
    if (End() != 0)
        failed = true;
    if (failed) {
        // Why, as the failure noted it, before the record is read again.
        const std::string why = FileFaultLine();
        // The record in memory follows what is stored again.
        if (AsRecord(record) != nullptr && ReadObj(record) != 0)
            SetObjectName(record, seen.CStr());
        gError.Clear();
        if (!told && !TellIfLockWaitCancelled(NamedRecord(record, seen) + " was not renamed"))
            xvt_dm_post_error("Error renaming \"%s\"%s", QuotedName(seen.CStr()).c_str(), why.c_str());
        DV_FAIL(kErrIO);
    } else if (!told) {
        // The open windows that name the record (its category's diagrams, or the document's own)
        // take the new name.
        int32_t groupId = 0;
        if (auto* g = dynamic_cast<DVDocGrpRecData*>(record.Get()))
            groupId = g->GetObjId();
        else if (auto* d = dynamic_cast<DVDocRecData*>(record.Get()))
            groupId = d->GrpId;
        DVRetitleGroupDocVisitor retitle(dataSourceName_, project_, groupId);
        if (DVApp* app = GetDVApp(); app != nullptr && groupId != 0)
            app->ForEachDocument(retitle);
    }
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Cache and maintenance

void DVPrjData::RefreshCache()
{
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
    bool begun = false;
    ClearFileFault();
    if (Begin() == 0) {
        begun = true;
        failed = RepairIndexes() != 0;
    }
    if (End() != 0)
        failed = true;
    TellIndexRepair();
    // A reindex that could not begin says why where every reindex says how it ended, and in a box.
    if (!begun) {
        const std::string line = "The data source was not reindexed: " + DataSourceFaultReason() + ".";
        ConsolePutLineOrHold(line.c_str());
        xvt_dm_post_error("%s", line.c_str());
    }
    if (failed) {
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}
