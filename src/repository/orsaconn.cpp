// A connection to the ORSA data source (DVORSAConnection): its session and query file, the files
// it opens for each access, and its commit and rollback.
#include "repository/orsadb.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "foundation/error.h"
#include "foundation/utility.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace {

// Why an open data source could not be opened, noted for the box that tells the failure (a
// save's, a check-in's) when the system refused it: turned read-only for this account, or gone
// (its share no longer mounted). A failure of another kind notes nothing.
void NoteUnopenedDirectory(const char* path)
{
    const std::string fault = DirectoryFault(path);
    if (!fault.empty())
        NoteFileFault(path, ("the data source could not be opened: its directory " + std::string(path) + " " + fault).c_str());
}

void NoteUnopenedFile(const char* path)
{
    const std::string fault = ReadWriteFault(path);
    if (fault == kNotThere)
        NoteFileFault(path, ("the data source could not be opened: " + std::string(path) + " " + fault).c_str());
    else if (!fault.empty())
        NoteFileFault(path, kDataSourceNotWritableReason);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVORSAConnection: life and files

const char* const DVORSAConnection::kTreeNames[kTreeCount] = {
    "Prj", "PrjEnt", "PrjEntPrjIdObjId", "PrjEntGrpIdObjId", "DocGrp", "DocGrpParIdObjId", "Doc",
    "DocGrpIdObjId", "ExpObj", "ExpObjExpTypeObjId", "ExpObjGrpIdObjId",
};

bool DVORSAConnection::Failed(int line)
{
    if (!ErrorPending())
        return false;
    gError.Clear();
    DVSetError(kErrIO, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
    return true;
}

DVORSAConnection::DVORSAConnection(DVORSADataSource& ds, bool forRebuild)
{
    if (ErrorPending())
        return;
    dbDir_ = *ds.GetDatabaseDir();
    NameIn(ix_, &dbDir_, ds.GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, ds.GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, ds.GetBTreeFileName().CStr());
    if (!ErrorPending())
        OpenFiles();
    IndexCheck found;
    if (!ErrorPending()) {
        base_ = new (std::nothrow) DVDbase(&ix_, &db_);
        if (base_ == nullptr) {
            DV_FAIL(kErrOutOfMemory);
        } else if (!forRebuild) {
            OpenChecked(ds.GetName().CStr(), *base_, ix_, db_, bt_, trees_, ds.GetPrjDir(), found, refusal_);
        } else {
            // The b-trees are made anew: only the records are checked, and a rebuild from records
            // that cannot be read is refused.
            DVDiskTree* none[kTreeCount] = {};
            base_->Open([&] { return CheckTreesAgainstRecords(*base_, none, found) && found.dataDamage.empty(); });
            ReportDamagedRecords(refusal_, *base_, ix_, db_, found.dataDamage);
        }
    }
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        const int32_t n = DVORSADataSource::GetBTreeNumber(ds.GetName().CStr(), kTreeNames[i]);
        if (n < 0)
            DV_FAIL(kErrIO);
        treeNumbers_[i] = n;
    }
    if (!ErrorPending())
        MakeQueryFile();
    if (!ErrorPending())
        RemoveLeftoverQueryFiles();
    if (!ErrorPending()) {
        if (const DIRECTORY* prjDir = ds.GetPrjDir()) {
            prjDir_ = *prjDir;
            havePrjDir_ = true;
        }
        gError.Clear();   // without a project directory there are no files to count
        FILE_SPEC spec{};
        spec.dir = dbDir_;
        snprintf(spec.name, sizeof spec.name, "%s", ds.GetCounterFileName().CStr());
        // The ids that the check just found serve the counter's first look. A reindex hands out
        // no ids: the next connection looks at the counter.
        if (!forRebuild)
            counter_.Init(&spec, [this, scanned = std::optional<IndexCheck>(found)]() mutable {
                std::optional<IndexCheck> known;
                known.swap(scanned);
                return IdsInUse(known ? &*known : nullptr);
            });
    }
    // What programs killed inside a transaction left reserved ends here, at the start of the next
    // session, not only at a repair (or when another program needs one of their records).
    ClearDeadSessions();
    Failed(__LINE__);
    CloseFiles();
    ds.SetRefusal(refusal_);
}

// The session's query file is made new, never taken over: a file already there under its name (one
// that a program left behind an index restored from a backup, or one that somebody put there) is
// left as it is, and the session takes the next number until the name is free. When none is, or
// the file cannot be made, a box names the file and why, and the connection fails. Another program
// of this account that tidies query files (RemoveLeftoverQueryFiles) may take the file for a dead
// session's between its making and its lock: one that is no longer there once locked is made
// again, so that the lock is always held on the file that other programs look at.
void DVORSAConnection::MakeQueryFile()
{
    char name[32];
    int remade = 0;
    for (int tries = 1;; ++tries) {
        MakeHexFileName("qry", static_cast<uint32_t>(base_->GetSessionId()), name);
        NameIn(qry_, &dbDir_, name);
        qry_.Create();
        if (!ErrorPending()) {
            qryExists_ = true;   // this session's own file, removed with the connection
            qry_.Open(kFileReadWrite);
            if (!ErrorPending())
                qry_.LockBytes(0, 1);
            if (!ErrorPending() && qry_.StillNamed())
                return;
            const bool removed = access(qry_.GetName(), F_OK) != 0 && errno == ENOENT;
            if (ErrorPending() && !removed)
                return;
            // Removed, or another file put in its place: the name is tried again, and when it is
            // taken the next session's.
            gError.Clear();
            if (qry_.IsOpen())
                qry_.Close();
            gError.Clear();
            qryExists_ = false;
            if (++remade == kQueryFileTries) {
                xvt_dm_post_error("Cannot open the project: its query file %s was removed each time it was made.",
                                  qry_.GetName());
                DV_FAIL(kErrIO);
                return;
            }
            --tries;
            continue;
        }
        const int err = errno;
        const std::string owner = FileOwnerName(qry_.GetName());
        if (owner.empty() || tries == kQueryFileTries) {
            if (!owner.empty())
                xvt_dm_post_error("Cannot open the project: the query files of %d sessions in a row are already "
                                  "there, the last %s (owned by %s). Have them removed, then open the project "
                                  "again.",
                                  tries, qry_.GetName(), owner.c_str());
            else
                xvt_dm_post_error("Cannot open the project: its query file %s cannot be made (%s).", qry_.GetName(),
                                  strerror(err));
            return;
        }
        gError.Clear();
        base_->TakeNextSession();
        if (ErrorPending())
            return;
    }
}

// The query files that sessions of this account left when their programs were killed: each empty
// file named as a session's query file, other than this connection's, that is this account's and
// that no program holds locked (RemoveIfLeftOver, the rule of a save's temporary files). Another
// account's are left for their owner or a repair. Only tidying: it sets no code.
void DVORSAConnection::RemoveLeftoverQueryFiles()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    const char* slash = strrchr(qry_.GetName() != nullptr ? qry_.GetName() : "", '/');
    const std::string own = slash != nullptr ? slash + 1 : "";
    if (DIR* d = opendir(dbDir_.path)) {
        while (dirent* e = readdir(d)) {
            int32_t session = 0;
            if (!MadeHexFileNumber("qry", e->d_name, &session) || own == e->d_name)
                continue;
            const std::string path = std::string(dbDir_.path) + "/" + e->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
                RemoveIfLeftOver(path.c_str());
        }
        closedir(d);
    }
    gError.Clear();
    gError.SetCode(entry);
}

DVORSAConnection::~DVORSAConnection()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    // A connection whose files never opened has nothing in them to let go of (and a file refused
    // then is not refused and told a second time).
    if (base_ != nullptr)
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
        NoteUnopenedDirectory(dbDir_.path);
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        if (!f->IsOpen())
            f->Open(kFileReadWrite);
        if (ErrorPending()) {
            // A file that is no plain file was told in a box of its own.
            if (!f->NotPlain())
                NoteUnopenedFile(f->GetName());
            break;
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    return gError.GetCode();
}

// The records are the truth and the indexes follow them: the records' commit decides. When it
// fails, the caller's rollback takes the session's index insertions back as well. Once it has
// succeeded the session's changes stand: a tree whose commit then fails (or a program killed
// before its trees are committed) keeps entries that name records that are gone, which every
// search passes over, and its insertions stay.
int DVORSAConnection::Commit()
{
    const bool saving = base_ != nullptr && base_->GetLogCount() > 0;
    if (base_ != nullptr && (!base_->Commit() || ErrorPending()))
        return 0;
    if (saving)
        RemoveLeftoverQueryFiles();
    for (DVDiskTree* t : trees_) {
        if (t != nullptr && (!t->Commit() || ErrorPending())) {
            ReportAndClear();
            t->Forget();
        }
    }
    return 1;
}

int DVORSAConnection::Rollback()
{
    if (base_ != nullptr)
        base_->Rollback();
    for (DVDiskTree* t : trees_)
        if (t != nullptr)
            t->Rollback();
    return 1;
}
