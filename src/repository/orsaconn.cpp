// A connection to the ORSA data source (DVORSAConnection): its session and query file, the files
// it opens for each access, and its commit and rollback.
#include "repository/orsadb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/reach.h"
#include "foundation/sessundo.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "platform/os/dosfile.h"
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
    DVLockWaitFor waitFor(DataSourceWaitedFor(ds.GetName()));
    dbDir_ = *ds.GetDatabaseDir();
    identity_ = ds.GetIdentity();
    NameIn(ix_, &dbDir_, ds.GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, ds.GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, ds.GetBTreeFileName().CStr());
    if (!ErrorPending()) {
        if (!forRebuild)
            ClearFileFault();
        OpenFiles();
        // A project is not opened in another data source put in the place of the one opened (its
        // session would be taken and its query file made there): said, as every refused open is.
        if (notInPlace_ && !forRebuild)
            xvt_dm_post_error("Cannot open the project: %s.", FileFaultReason());
    }
    IndexCheck found;
    if (!ErrorPending()) {
        base_ = new (std::nothrow) DVDbase(&ix_, &db_);
        if (base_ == nullptr) {
            DV_FAIL(kErrOutOfMemory);
        } else if (!forRebuild) {
            // The session is taken once the counter file has been had (below): a wait for another
            // program that the user cancels on the way leaves the index as it was.
            OpenChecked(ds.GetName().CStr(), *base_, ix_, db_, bt_, trees_, ds.GetPrjDir(), found, refusal_,
                        /*takeSession=*/false);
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
    if (!ErrorPending() && !forRebuild)
        base_->TakeSession();
    if (!ErrorPending()) {
        // The handle that holds the session's mark stays open for the connection's life.
        NameIn(mark_, &dbDir_, ds.GetDataFileName().CStr());
        mark_.Open(kFileReadWrite);
    }
    if (!ErrorPending())
        MakeQueryFile();
    if (!ErrorPending())
        RemoveLeftoverQueryFiles(/*atStart=*/!forRebuild);   // a reindex tells no one: it leaves the notes
    // What programs killed inside a transaction left reserved ends here, at the start of the next
    // session, not only at a repair (or when another program needs one of their records).
    ClearDeadSessions();
    Failed(__LINE__);
    CloseFiles();
    ds.SetRefusal(refusal_);
}

// The session's mark is taken first, then its query file is made new, never taken over: a mark
// that another handle holds (a lock put there by hand) or a file already there under its name (one
// that a program left behind an index restored from a backup, or one that somebody put there) is
// left as it is, and the session takes the next number until both are free. When none is, or the
// file cannot be made, a box names the file and why, and the connection fails. Once the mark is
// held nothing takes the session for gone; a query file that somebody removes or replaces between
// its making and its lock is made again all the same, so that the lock that programs of earlier
// versions look at is held on the file they look at.
void DVORSAConnection::MakeQueryFile()
{
    char name[32];
    int remade = 0;
    for (int tries = 1;; ++tries) {
        const int32_t session = base_->GetSessionId();
        if (!TakeMark(session)) {
            if (ErrorPending())
                return;
            if (tries == kQueryFileTries) {
                xvt_dm_post_error("Cannot open the project: the marks of %d sessions in a row in %s are held by "
                                  "other programs (%s).",
                                  tries, mark_.GetName() != nullptr ? mark_.GetName() : "",
                                  HeldByLine(mark_, &dbDir_, session).c_str());
                DV_FAIL(kErrIO);
                return;
            }
            base_->TakeNextSession();
            if (ErrorPending())
                return;
            continue;
        }
        MakeHexFileName("qry", static_cast<uint32_t>(session), name);
        NameIn(qry_, &dbDir_, name);
        qry_.Create();
        if (!ErrorPending()) {
            qryExists_ = true;   // this session's own file, removed with the connection
            qry_.Open(kFileReadWrite);
            if (!ErrorPending())
                qry_.LockBytes(0, 1);
            // Whoever asks who holds the session is told by this lock's holder, where the system
            // shows it (DosLockHolder).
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
        LetGoOfMark();
        base_->TakeNextSession();
        if (ErrorPending())
            return;
    }
}

bool DVORSAConnection::TakeMark(int32_t session)
{
    if (ErrorPending())
        return false;
    const int64_t at = kMarkBase + session;
    mark_.HoldMark(at);
    if (!ErrorPending()) {
        markedSession_ = session;
        return true;
    }
    // Refused because another handle holds it, or failed.
    gError.Clear();
    const int64_t held = mark_.FindLocked(at, at);
    if (!ErrorPending() && held < 0)
        DV_FAIL(kErrIO);
    else if (!ErrorPending())
        return false;
    xvt_dm_post_error("Cannot open the project: no lock can be taken in its data file %s (%s).",
                      mark_.GetName() != nullptr ? mark_.GetName() : "", strerror(errno));
    return false;
}

void DVORSAConnection::LetGoOfMark()
{
    if (markedSession_ == 0)
        return;
    const int32_t entry = gError.GetCode();
    gError.Clear();
    mark_.FreeMark(kMarkBase + markedSession_);
    ReportAndClear();
    gError.SetCode(entry);
    markedSession_ = 0;
}

// The query files that sessions of this account left when their programs were killed: each file
// named as a session's query file, other than this connection's, that is this account's, whose
// session is gone (SessionAlive) and that no program holds locked (RemoveIfLeftOver, the rule of a
// save's temporary files). An empty one goes; one that notes a Check In of this user goes at a
// connection's start, its note kept for TakeCutCheckIns; one that notes another user's (another
// user name of the same account) stays for that user. Another account's are left for their owner
// or a repair. Only tidying: it sets no code.
void DVORSAConnection::RemoveLeftoverQueryFiles(bool atStart)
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
            // A live session's file is never opened here.
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
                (st.st_size != 0 && !atStart) || SessionAlive(session))
                continue;
            CutCheckIn noted;
            const bool note = st.st_size != 0 && ReadCheckInNote(path.c_str(), noted);
            if (st.st_size != 0 && !note)
                continue;   // not a note of this user's
            if (RemoveIfLeftOver(path.c_str()) && note)
                cutCheckIns_.push_back(noted);
        }
        closedir(d);
    }
    gError.Clear();
    gError.SetCode(entry);
}

// The note that a Check In keeps in its session's query file while it runs.
namespace {

constexpr const char* kCheckInNote = "CheckIn";
constexpr int32_t kNoteMost = 4096;   // a note is a line; a larger file holds none

const char* UserName()
{
    DVApp* app = GetDVApp();
    const char* user = app != nullptr ? app->GetUserName() : nullptr;
    return user != nullptr ? user : "";
}

}  // namespace

bool DVORSAConnection::ReadCheckInNote(const char* path, CutCheckIn& noted)
{
    bool notPlain = false;
    const int fd = OpenPlainFile(path, O_RDONLY, 0, &notPlain);
    if (fd < 0)
        return false;
    char text[kNoteMost + 1];
    const ssize_t n = pread(fd, text, kNoteMost, 0);
    close(fd);
    if (n <= 0 || n >= kNoteMost || text[n - 1] != '\n')
        return false;
    const std::string line(text, static_cast<size_t>(n - 1));
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos)
            break;
        from = tab + 1;
    }
    if (fields.size() != 4 || fields[0] != kCheckInNote || fields[2] != UserName() || fields[1].empty() ||
        fields[1].size() > 10 || fields[1].find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long id = std::stoll(fields[1]);
    if (id <= 0 || id > INT32_MAX)
        return false;
    noted.groupId = static_cast<int32_t>(id);
    noted.name = fields[3];
    return true;
}

void DVORSAConnection::NoteCheckIn(int32_t groupId, const char* name)
{
    if (!qryExists_ || !qry_.IsOpen())
        return;
    std::string note = std::string(kCheckInNote) + "\t" + std::to_string(groupId) + "\t" + UserName() + "\t";
    for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c)
        note += *c == '\t' || *c == '\n' ? ' ' : *c;
    note += '\n';
    if (note.size() >= static_cast<size_t>(kNoteMost))
        return;
    const int32_t entry = gError.GetCode();
    gError.Clear();
    qry_.SetPosition(0, 0);
    qry_.WriteBytes(note.data(), static_cast<int32_t>(note.size()));
    gError.Clear();
    gError.SetCode(entry);
}

void DVORSAConnection::DropCheckInNote()
{
    if (!qryExists_ || !qry_.IsOpen())
        return;
    const int32_t entry = gError.GetCode();
    gError.Clear();
    qry_.SetSize(0);
    gError.Clear();
    gError.SetCode(entry);
}

std::vector<DVORSAConnection::CutCheckIn> DVORSAConnection::TakeCutCheckIns()
{
    std::vector<CutCheckIn> taken;
    taken.swap(cutCheckIns_);
    return taken;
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
        // Only the file that this connection made goes: whatever stands at its name in another
        // data source put in this one's place is left as it is.
        const bool own = qry_.StillNamed();
        CloseKeeping(qry_);
        if (own)
            qry_.Remove();
        ReportAndClear();
    }
    // The mark goes last, once nothing of the session is left: it is let go of, not only closed,
    // so that a child process that shares the handle does not keep the session alive.
    LetGoOfMark();
    CloseKeeping(mark_);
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
    // Another data source put in the place of the one opened is neither read nor written.
    notInPlace_ = !InPlace(identity_.get(), {});
    if (notInPlace_) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // A session's journal begins as its files open: a look at them within the session (the
    // counter's first look for the ids in use) opens nothing and forgets nothing of it.
    if (!ix_.IsOpen() && !db_.IsOpen() && !bt_.IsOpen())
        ForgetWrites();
    for (DVUndoFileStream* f : {&ix_, &db_, &bt_}) {
        f->KeepIn(&journal_);
        if (!f->IsOpen())
            f->Open(kFileReadWrite);
        if (ErrorPending()) {
            // A file that is no plain file was told in a box of its own.
            if (!f->NotPlain())
                NoteUnopenedFile(f->GetName());
            break;
        }
    }
    if (!ErrorPending() && !InPlace(identity_.get(), {&ix_, &db_, &bt_})) {
        notInPlace_ = true;
        CloseFiles();
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::CloseFiles()
{
    for (DVUndoFileStream* f : {&ix_, &db_, &bt_}) {
        CloseKeeping(*f);
        f->KeepIn(nullptr);
    }
    ForgetWrites();
    return gError.GetCode();
}

// The records are the truth and the indexes follow them: the records' commit decides. When it
// fails, the caller's rollback takes the session's index insertions back as well. Once it has
// succeeded the session's changes stand: a tree whose commit then fails (or a program killed
// before its trees are committed) keeps entries that name records that are gone, which every
// search passes over, and its insertions stay.
int DVORSAConnection::Commit()
{
    // The trees' locks are had before the records' commit writes anything, so that a wait for
    // another program that holds one of them, given up by the user, leaves every file as it was; a
    // tree whose commit does not follow keeps its lock until the rollback replays its log.
    for (DVDiskTree* t : trees_)
        if (t != nullptr && !t->LockForReplay())
            return 0;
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
    ForgetWrites();
    return 1;
}

// A session given up (a wait for another program that the user cancelled, a failure) leaves every
// file of the database as it found it, byte for byte: its journal puts back what it wrote. Where
// another program may have built on what the session wrote (written there since, or taken a block
// that the session freed, whatever it left), or the session wrote more than its journal keeps, the
// session's records and index entries are rolled back one by one instead: nothing is lost, the
// other's change stays and every file is sound, though not byte for byte as before.
int DVORSAConnection::Rollback()
{
    // What the session wrote and could not put back is said, for the administrator who finds the
    // files changed: nothing is lost.
    const bool wrote = !journal_.Empty();
    const bool whole = !journal_.Broken();
    if (!PutBack()) {
        if (base_ != nullptr)
            base_->Rollback();
        for (DVDiskTree* t : trees_)
            if (t != nullptr)
                t->Rollback();
        if (wrote && base_ != nullptr)
            ConsolePrintf("Session %ld was rolled back record by record, %s: nothing is lost, every record is as it "
                          "was last committed.\n",
                          static_cast<long>(base_->GetSessionId()),
                          whole ? "since another program worked on the files meanwhile"
                                : "since its undo did not keep all that it wrote");
    }
    ForgetWrites();
    return 1;
}

bool DVORSAConnection::PutBack()
{
    if (base_ == nullptr)
        return false;
    const bool done = PutBackSession({journal_, *base_, ix_, db_, trees_, kTreeCount, &bt_});
    ReportAndClear();
    return done;
}

void DVORSAConnection::ForgetWrites()
{
    journal_.Clear();
    for (DVDiskTree* t : trees_)
        if (t != nullptr)
            t->ForgetWritten();
}
