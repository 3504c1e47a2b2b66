// The ORSA data source (DVORSADataSource): the names of its files, its opening, which checks the
// files before a project is read from them, and its list of projects; with the helpers for errors
// and files that the other files of the data source share.
#include "repository/orsadb.h"

#include <unistd.h>

#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "repository/dsident.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace orsa {

void ReportAndClear()
{
    if (!ErrorPending())
        return;
    DV_REPORT(kDebugHigh);
    gError.Clear();
}

// Names a file stream after a file of the directory.
void NameIn(DVFile& file, DIRECTORY* dir, const char* name)
{
    char* path = DirFilePath(dir, name);
    if (path == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    file.SetName(path);
    delete[] path;
}

bool InPlace(const DVDataSourceIdentity* identity, std::initializer_list<DVFile*> open)
{
    if (identity == nullptr)
        return true;
    if (open.size() == 0)
        return identity->InPlace();
    for (DVFile* f : open)
        if (!identity->Holds(*f))
            return false;
    return true;
}

// Closes a file, reporting and dropping what closing raised.
void CloseKeeping(DVFile& file)
{
    if (!file.IsOpen())
        return;
    const int32_t entry = gError.GetCode();
    gError.Clear();
    file.Close();
    ReportAndClear();
    gError.SetCode(entry);
}

}  // namespace orsa

namespace {

// The line below "Database does not exist" that says why a file of the data source did not open
// for reading and writing (empty when the system did not refuse it).
std::string UnopenedLine(const char* path)
{
    if (path == nullptr)
        return std::string();
    const std::string fault = ReadWriteFault(path);
    if (fault.empty())
        return fault;
    std::string line = "\nThe file " + std::string(path) + " " + fault;
    if (access(path, R_OK) == 0)
        line += ": a data source is opened for reading and writing, never for reading only";
    return line + ".";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVORSADataSource

DVORSADataSource::DVORSADataSource(const DVString& name) : DVDataSource(name) {}

DVORSADataSource::~DVORSADataSource()
{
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

DVString DVORSADataSource::GetIndexFileName() const { return dbName_.Concat(".ix"); }
DVString DVORSADataSource::GetDataFileName() const { return dbName_.Concat(".db"); }
DVString DVORSADataSource::GetBTreeFileName() const { return dbName_.Concat(".bt"); }
DVString DVORSADataSource::GetCounterFileName() const { return dbName_.Concat(".ctr"); }

int32_t DVORSADataSource::OpenFiles()
{
    if (ErrorPending())
        return gError.GetCode();
    if (!DirExists(&dbDir_) || !InPlace(identity_.get(), {})) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        f->Open(kFileReadWrite);
        if (ErrorPending())
            break;
    }
    if (!ErrorPending() && !InPlace(identity_.get(), {&ix_, &db_, &bt_})) {
        CloseFiles();
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVORSADataSource::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    return gError.GetCode();
}

int32_t DVORSADataSource::GetBTreeNumber(const char* section, const char* treeName)
{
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
    if (n < 0)
        return nullptr;
    return new (std::nothrow) DVDiskTree(stream, n, 1);
}

int DVORSADataSource::Open()
{
    open_ = 0;
    whyNotOpened_.clear();
    waitGivenUp_ = false;
    if (!CheckPrjDir())
        return 0;
    const char* dir = nullptr;
    if (!ConfigGetString(name_.CStr(), "DatabaseDir", dir) || dir == nullptr) {
        xvt_dm_post_error("Database directory not specified");
        return 0;
    }
    if (!xvt_fsys_convert_str_to_dir(dir, &dbDir_)) {
        xvt_dm_post_error("Database directory not valid");
        return 0;
    }
    if (!DirExists(&dbDir_)) {
        const std::string fault = DirectoryFault(dbDir_.path);
        xvt_dm_post_error("Database directory not valid%s",
                          fault.empty() ? "" : ("\nThe directory " + std::string(dbDir_.path) + " " + fault + ".").c_str());
        return 0;
    }
    // A wait for another program's lock that was given up is no fault of the files: nothing is
    // offered to mend, and the data source's absence says why ("Data source not selected").
    DVLockWaitFor waitFor(DataSourceWaitedFor(name_));
    const bool opened = OpenDatabase() != 0;
    if (!opened && waitFor.GaveUp()) {
        whyNotOpened_ = LockWaitGaveUpLine("The data source \"" + QuotedName(name_.CStr()) + "\" was not opened");
        waitGivenUp_ = true;
        return 0;
    }
    if (!opened && !OfferRepair()) {
        xvt_dm_post_error("Database validation failed");
        return 0;
    }
    open_ = 1;
    return open_;
}

int DVORSADataSource::OpenDatabase()
{
    const char* name = nullptr;
    if (!ConfigGetString(name_.CStr(), "DatabaseName", name) || name == nullptr || name[0] == '\0') {
        xvt_dm_post_error("Database name not specified");
        return 0;
    }
    dbName_ = DVString(name);
    refusal_ = DVORSARefusal{};
    // A second Open lets go of what the first one made.
    delete base_;
    base_ = nullptr;
    delete prjTree_;
    prjTree_ = nullptr;
    gError.Clear();
    NameIn(ix_, &dbDir_, GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, GetBTreeFileName().CStr());
    if (ErrorPending() || OpenFiles() != 0) {
        ReportAndClear();
        // The file that did not open, and why, for the box: the data source is opened for reading
        // and writing, so a file this account may only read refuses it as a missing one does.
        std::string why;
        for (DVFileStream* f : {&ix_, &db_, &bt_}) {
            if (f->IsOpen())
                continue;
            why = UnopenedLine(f->GetName());
            break;
        }
        CloseFiles();
        gError.Clear();
        // A file refused for not being plain was named in a box of its own: it exists.
        if (!ix_.NotPlain() && !db_.NotPlain() && !bt_.NotPlain())
            xvt_dm_post_error("Database does not exist%s", why.c_str());
        return 0;
    }
    base_ = new (std::nothrow) DVDbase(&ix_, &db_);
    DVDiskTree* trees[DVORSAConnection::kTreeCount] = {};
    DVORSAConnection::IndexCheck found;
    if (base_ == nullptr)
        DV_FAIL(kErrOutOfMemory);
    else
        DVORSAConnection::OpenChecked(name_.CStr(), *base_, ix_, db_, bt_, trees, &prjDir_, found, refusal_);
    // The data source is known from now on as this open found it: its folders as first opened, its
    // files as they are now (a repair that made one anew opens it again here).
    if (!ErrorPending() && Identity() != nullptr) {
        identity_->HoldFolder(prjDir_.path);
        identity_->HoldFolder(dbDir_.path);
        for (DVFileStream* f : {&ix_, &db_, &bt_})
            if (f->GetName() != nullptr)
                identity_->HoldFile(f->GetName());
        if (!InPlace(identity_.get(), {&ix_, &db_, &bt_}))
            DV_FAIL(kErrIO);
    }
    // The project list is read from the tree of projects; the others served the check.
    prjTree_ = trees[DVORSAConnection::kPrj];
    trees[DVORSAConnection::kPrj] = nullptr;
    for (DVDiskTree* t : trees)
        delete t;
    CloseFiles();
    if (ErrorPending()) {
        ReportAndClear();
        return 0;
    }
    return 1;
}

int DVORSADataSource::GetPrjList(DVPrjRecCol& list)
{
    if (ErrorPending())
        return gError.GetCode();
    list.Clear();
    bool done = false;
    if (open_ && prjTree_ != nullptr && base_ != nullptr && OpenFiles() == 0) {
        int32_t count = prjTree_->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kAllResults);
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            auto* prj = new DVPrjRecData;
            if (prj == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj handle(prj);
            prj->SetRecNum(prjTree_->NextResult());
            DVTypedRead typed(*prj, prj->GetRecNum());
            if (!base_->ReadRecord(typed) || typed.otherType) {
                // A project not committed yet, or one whose delete ended before its entry went.
                if (!ErrorPending())
                    continue;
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
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}
