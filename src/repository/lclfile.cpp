// A category's store as a file: its reading (the version, the image, the upgrade of an older one,
// the ids that its diagrams carry), the sessions that it takes and names before a save, and its
// saves, alone, at a close and with its group's diagrams as one set, and its revert.
#include "repository/lcldb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/stream.h"
#include "foundation/strmhdr.h"
#include "foundation/wholefile.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "framework/persist_glue.h"
#include "repository/dbmngr.h"
#include "repository/grpvisit.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "repository/strmcntr.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 28

namespace {

int32_t Pending() { return gError.GetCode(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading and saving the store's file

int DVLclDBData::CanClose()
{
    notSavedAtClose_.clear();
    if (ChangeCount <= 0 || ReadOnly)
        return 1;
    if (DoSave() == 0)
        return 1;
    gError.Clear();
    std::unique_ptr<char[]> path(GetFileName());
    TellSaveFailed("Error while saving \"" + (path != nullptr ? std::string(path.get()) : ShownName()) + "\"");
    // The model's edits would be lost: the store stays open.
    notSavedAtClose_ = SavedWhat();
    return 0;
}

int32_t DVLclDBData::CheckVersion(DVStreamHeader* header)
{
    if (ErrorPending())
        return Pending();
    const char* expected = GetDocTypeVersion();
    if (header == nullptr) {
        DV_SET_CODE(kErrIO);
    } else if (header->StreamMode == 'B' && header->CompilerType != DVStreamHeader::kCompilerType) {
        DV_SET_CODE(kErrIO);
    } else if (header->DocTypeVersNum == nullptr) {
        DV_SET_CODE(kErrIO);
    } else if (strcmp(header->DocTypeVersNum, expected) != 0 &&
               !(header->DocTypeVersNum[0] == '1' && expected[0] == '2')) {
        xvt_dm_post_error("Incompatible document version %s (expected version %s)", header->DocTypeVersNum,
                          expected);
        DV_SET_CODE(kErrIO);
    }
    if (ErrorPending())
        DV_REPORT(2);
    return Pending();
}

int32_t DVLclDBData::ReadContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    RegisterLclDBClasses();
    void* roots[1] = {nullptr};
    const char* names[1] = {nullptr};
    // The image is read from a standard file over the rest of the stream, in memory: the runtime
    // reads a file in large pieces, and the text form can only be read that way.
    const int32_t left = stream.GetSize() - stream.GetPosition();
    std::vector<char> image(left > 0 ? static_cast<size_t>(left) : 0);
    if (!image.empty() && stream.ReadBytes(image.data(), left) != left && !ErrorPending())
        DV_FAIL(kErrIO);
    if (ErrorPending())
        return Pending();
    FILE* f = image.empty() ? nullptr : fmemopen(image.data(), image.size(), "rb");
    if (f == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    ReadObjectImage(stream.IsASCII() ? 1 : 0, kImageMediumFile, 1, f, 1, roots, names);
    fclose(f);
    if (ErrorPending())
        return Pending();
    auto* m = static_cast<DVLclObjMngr*>(roots[0]);
    if (m == nullptr || names[0] == nullptr || strcmp(names[0], kLclDBRootClass) != 0 || !m->CheckLoaded()) {
        if (roots[0] != nullptr)
            FreeLoadedGraph(roots[0], names[0] != nullptr ? names[0] : kLclDBRootClass);
        DV_FAIL(kErrIO);
        return Pending();
    }
    if (loaded_ != nullptr)
        FreeLoadedGraph(loaded_, kLclDBRootClass);
    loaded_ = m;
    return Pending();
}

int32_t DVLclDBData::WriteContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    if (mngr_ == nullptr) {
        DV_FAIL(kErrInternal);
        return Pending();
    }
    RegisterLclDBClasses();
    void* roots[1] = {mngr_};
    const char* names[1] = {kLclDBRootClass};
    if (!stream.IsASCII())
        return WriteObjectImage(0, kImageMediumStream, 1, &stream, 1, roots, names);
    // The text form is written to a standard file in memory and copied onto the stream.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (f == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return Pending();
    }
    WriteObjectImage(1, kImageMediumFile, 1, f, 1, roots, names);
    if (fclose(f) != 0 && !ErrorPending())
        DV_FAIL(kErrIO);
    if (!ErrorPending())
        stream.WriteBytes(text, static_cast<int32_t>(size));
    free(text);
    return Pending();
}

bool DVLclDBData::AdoptLoaded()
{
    if (loaded_ == nullptr)
        return false;
    // The loaded manager replaces the present one, which goes with its objects.
    DVLclObjMngr* old = mngr_;
    mngr_ = loaded_;
    loaded_ = nullptr;
    mngr_->SetDoc(this);
    if (old != nullptr) {
        old->SetDoc(nullptr);
        delete old;
    }
    return true;
}

int32_t DVLclDBData::ReadData()
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVLclDBData::ReadData(%s): %s\n", QuotedText(path.get()).c_str(), ShownName().c_str());
    if (!HasFileName()) {
        DV_FAIL(kErrOperatingSystem);
        return Pending();
    }
    ReadFile(&FileSpec);
    if (ErrorPending()) {
        // A file that cannot be opened is the system's failure; anything read wrong is the file's.
        int32_t code = Pending();
        if (code != kErrOutOfMemory && code != kErrOperatingSystem) {
            gError.Clear();
            DV_SET_CODE(code == kErrFileOpen ? kErrOperatingSystem : kErrIO);
        }
        if (loaded_ != nullptr)
            FreeLoadedGraph(loaded_, kLclDBRootClass);
        loaded_ = nullptr;
        return Pending();
    }
    AdoptLoaded();

    DVPrjData* prj = GetProjectData();
    if (prj == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    // The session is taken at the first add (TakeSession): a load to read takes none.
    sessionId_ = 0;
    stepOver_.clear();
    // Before any id is handed out (an upgrade numbers members): ids are handed out only by the
    // group's owner.
    if (auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get()); g != nullptr && g->IsCheckedOutByMe())
        CountDiagramIds(*prj);

    const char* expected = GetDocTypeVersion();
    const char* found = StreamHeader != nullptr ? StreamHeader->DocTypeVersNum : nullptr;
    if (found == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    if (found[0] == '1' && expected[0] == '2') {
        ASK_RESPONSE r = xvt_dm_post_ask("Upgrade", "Cancel", nullptr,
                                         "Older version of document \"%s\" detected. Upgrade to current version?",
                                         ShownName().c_str());
        if (r != RESP_DEFAULT) {
            DV_FAIL(kErrIO);
            return Pending();
        }
        struct UpgradeEach : DVLclObjFunctor {
            bool Apply(DVLclObj* obj) override
            {
                obj->Upgrade();
                return !ErrorPending();   // no id left for a member: told once, the upgrade fails
            }
        } upgrade;
        mngr_->ForEach(upgrade);
        StreamHeader->SetDocTypeVersNum(expected);
        IncrementChangeCount();
    }
    return Pending();
}

void DVLclDBData::CountDiagramIds(DVPrjData& prj)
{
    if (ErrorPending() || mngr_ == nullptr)
        return;
    std::unique_ptr<char[]> path(GetFileName());
    const std::string store =
        std::string("Store ") + (path != nullptr ? path.get() : "") + " of category \"" + ShownName() + "\"";
    DVDocRecCol docs;
    if (prj.GetDocs(docs, GetGroupId()) != 0 || docs.BuildIndex() != 0) {
        DV_REPORT(2);
        gError.Clear();
        // A wait that the user cancelled gives the opening up (DVPrjData::LoadDoc): nothing to say.
        if (LockWaitCancelled())
            return;
        ConsolePutLineOrHold((store + ": its diagrams cannot be listed, so the ids that they carry are not counted.").c_str());
        return;
    }
    std::string unread;  // the lines of the diagrams whose files cannot be read
    // Each diagram with the ids above the counter that its shapes carry: ids that the store never
    // handed out, whatever put them there (a store put back alone from a backup, a crafted or
    // damaged diagram). None of them moves the counter, which would leave the store fewer ids on
    // the word of one number: new ids step over them all.
    std::vector<std::pair<std::string, std::vector<int32_t>>> above;
    for (int32_t i = 0; i < docs.Count(); ++i) {
        DVDocRecData* d = docs.At(i);
        if (d == nullptr)
            continue;
        std::string why;
        std::vector<int32_t> ids;
        const bool read = prj.StoreIdsInDoc(docs.RefAt(i), ids, why);
        FILE_SPEC spec;
        prj.RecordFileSpec(d->GetObjId(), &spec);
        std::unique_ptr<char[]> file(FileSpecPath(&spec));
        const std::string diagram =
            std::string("diagram ") + (file != nullptr ? file.get() : "") + " (\"" + QuotedName(d->DocName.CStr()) + "\")";
        if (!read) {
            const std::string line = "The file of " + diagram + " of category \"" + ShownName() +
                                     "\" cannot be read: " + why + ". The ids that it carries are not counted.";
            ConsolePutLineOrHold(line.c_str());
            unread += (unread.empty() ? "" : "\n") + line;
        }
        std::vector<int32_t> carried;
        for (int32_t id : ids)
            if (id > mngr_->LclIdCtr)
                carried.push_back(id);
        std::sort(carried.begin(), carried.end());
        carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
        if (!carried.empty())
            above.emplace_back(diagram, std::move(carried));
    }
    auto nearTheTop = [](int32_t id) {
        return NearTheTop(id) ? ", near the top of the ids (they end at " + std::to_string(kLastId) + ")"
                              : std::string();
    };
    for (const auto& [diagram, ids] : above) {
        stepOver_.insert(stepOver_.end(), ids.begin(), ids.end());
        const std::string line =
            ids.size() == 1
                ? store + ": a shape of " + diagram + " carries the id " + std::to_string(ids.front()) +
                      nearTheTop(ids.front()) +
                      ", which the store never handed out. New ids step over it instead of following it."
                : store + ": the shapes of " + diagram + " carry " + std::to_string(ids.size()) +
                      " ids above the store's counter (" + std::to_string(mngr_->LclIdCtr) + "), from " +
                      std::to_string(ids.front()) + " to " + std::to_string(ids.back()) + nearTheTop(ids.back()) +
                      ", which the store never handed out. New ids step over them instead of following them.";
        ConsolePutLineOrHold(line.c_str());
    }
    std::sort(stepOver_.begin(), stepOver_.end());
    stepOver_.erase(std::unique(stepOver_.begin(), stepOver_.end()), stepOver_.end());
    // One box for them all, in the console's words: what is opened opens all the same.
    if (!unread.empty())
        xvt_dm_post_error("%s", unread.c_str());
}

bool DVLclDBData::StepsOver(int32_t id) const { return std::binary_search(stepOver_.begin(), stepOver_.end(), id); }

bool DVLclDBData::TakeSession()
{
    if (sessionId_ != 0)
        return true;
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return true;   // a store of no data source: its objects carry no session
    std::unique_ptr<char[]> path(GetFileName());
    const std::string what =
        "category \"" + ShownName() + "\" cannot take a session for what is added to it: ";
    // The session names what is made in it together with the local ids, which only grow within
    // the store: it must be above every session the store's objects carry. A counter made again
    // from the ids in use (records, index keys, file names) can be lower than sessions kept only
    // in stores; the ids up to the store's highest session are then taken, and the last of them
    // is the session. A session near the top is in use as any id there is, and is stepped over:
    // one number never takes what is left of the range.
    const int32_t held = HighestSessionOf(mngr_, true);
    ClearFileFault();
    int32_t first = 0;
    if (prj->NewIds(first, 1) == 0 && first <= held) {
        const int32_t n = held - first + 1;   // held is below the top: no overflow
        if (prj->NewIds(first, n) == 0)
            first += n - 1;
    }
    if (ErrorPending()) {
        // The counter named itself and why on the console, and noted it as the file at fault.
        gError.Clear();
        const std::string counter = FileFaultPath();
        const std::string reason = what + (counter.empty() ? std::string("the data source's counter cannot be used")
                                                           : std::string(FileFaultReason())) +
                                   ". Nothing was added";
        TellRefusedFileInBox(counter.empty() ? (path != nullptr ? path.get() : "") : counter.c_str(), reason.c_str());
        DV_FAIL(kErrIO);
        return false;
    }
    sessionId_ = first;
    return true;
}

int32_t DVLclDBData::HighestSessionOf(DVLclObjMngr* mngr, bool belowTheTop)
{
    struct Highest : DVLclObjFunctor {
        explicit Highest(bool below) : belowTheTop(below) {}
        int32_t session = 0;
        bool belowTheTop;
        bool Apply(DVLclObj* obj) override
        {
            session = std::max(session, obj->HighestSessionId(belowTheTop));
            return true;
        }
    } held(belowTheTop);
    if (mngr != nullptr)
        mngr->ForEach(held);
    return held.session;
}

// The file is read as the store's own reading reads it (no link, a regular file, every length and
// pointer of its image checked), into a store that nobody sees: no session is taken, nothing is
// asked, and the graph is taken apart without running any organisation on it.
int32_t DVLclDBData::HighestSessionInFile(const char* path, std::string& why, bool belowTheTop)
{
    why.clear();
    if (ErrorPending() || path == nullptr)
        return -1;
    DVFileStream stream;
    stream.SetName(path);
    stream.Open(kFileReadOnly);
    if (ErrorPending()) {
        const int err = errno;
        gError.Clear();
        if (stream.NotPlain())
            why = NotPlainFileReason(path);
        else if (err != ENOENT)
            why = std::string("it cannot be opened (") + strerror(err) + ")";
        return why.empty() ? 0 : -1;   // a store not made yet holds no session
    }
    int32_t held = -1;
    DVStreamHeader header;
    header.Read(stream);
    const char* version = header.DocTypeVersNum;
    if (ErrorPending() || header.DocTypeStr == nullptr || strcmp(header.DocTypeStr, "LocalDB") != 0 ||
        version == nullptr || (strcmp(version, "2") != 0 && version[0] != '1') ||
        (header.StreamMode == 'B' && header.CompilerType != DVStreamHeader::kCompilerType)) {
        why = "its header is not that of a category's store";
    } else {
        DVLclDBData probe{RefCntObj(), RefCntObj()};
        const int32_t imageAt = stream.GetPosition();
        probe.ReadContents(stream);
        if (ErrorPending() || probe.loaded_ == nullptr) {
            const int32_t code = gError.GetCode();
            gError.Clear();
            const bool atEnd = stream.GetPosition() >= stream.GetSize();
            why = code == kErrOutOfMemory ? "there is not enough memory to read it" : RefusedImageReason(atEnd, imageAt);
        } else {
            held = HighestSessionOf(probe.loaded_, belowTheTop);
        }
    }
    gError.Clear();
    stream.Close();
    gError.Clear();
    return why.empty() ? held : -1;
}

// Under the group's reservation. Every session that the store's objects carry is at most the
// store's own (a load takes one above all it holds), so the record is written only when the
// store's session is above the one it names (once after each load that saves), and committed at
// once: a program killed after the store's file is written still leaves every session named.
int DVLclDBData::NameSessions(DVPrjData& prj)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    if (ErrorPending() || g == nullptr || sessionId_ <= g->StoreSessionId)
        return 0;
    g->StoreSessionId = sessionId_;
    if (prj.WriteRecord(group_) != 0 || ErrorPending() || !prj.Commit() || ErrorPending()) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        return -1;
    }
    return 1;
}

int32_t DVLclDBData::WriteData()
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVLclDBData::WriteData(%s): %s\n", QuotedText(path.get()).c_str(), ShownName().c_str());
    // A store saved on its own (closed, turned read-only, a drawing of it deleted) names its
    // sessions in a transaction of its own; a group's save has named them before it began.
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    DVPrjData* prj = GetProjectData();
    if (g != nullptr && prj != nullptr && sessionId_ > g->StoreSessionId) {
        if (prj->Begin() == 0) {
            // A group that another user deleted has no record to name them in (its store's file
            // is saved as before, for nobody).
            if (prj->ReserveAsking(group_))
                NameSessions(*prj);
            else if (!ErrorPending() && !prj->RecordGone())
                DV_FAIL(kErrIO);
        }
        if (const int32_t failed = prj->End())
            DV_SET_CODE(failed);   // told as the save's failure: nothing is written
    }
    // The whole store goes to a file beside the old one, which is replaced only once the new one
    // is complete: a failure at any point leaves the previous store as it was.
    WriteFile(&FileSpec);
    if (ErrorPending()) {
        DV_REPORT(2);
        // The file's name, not its path; below it, the category and why.
        TellSaveFailed(std::string("Error saving local DB ") + FileSpec.name + NotSavedLine(SavedWhat()));
    }
    return Pending();
}

// ---------------------------------------------------------------------------------------------
// The group as a whole

namespace {

// The visitor of one kind over every open document of the store's group.
template <class V> void VisitGroup(DVPrjData* prj, int32_t groupId)
{
    DVApp* app = GetDVApp();
    if (app == nullptr || prj == nullptr)
        return;
    V visitor(prj->GetDataSourceName(), prj->GetProject(), groupId);
    app->ForEachDocument(visitor);
}

}  // namespace

// The group's drawings and its store go to disk as one set (ReplaceFile's save set): every other
// program sees all of them as saved or all as before. The set's journal lies beside the store's
// file; what a save killed among its renames left is finished here first, under the group's
// reservation, as it is before the store is read. A save that fails leaves every file as it was
// and the saved documents changed again, so that nothing is taken for saved.
void DVLclDBData::SaveAsOneSet(DVPrjData& prj, int32_t groupId)
{
    DVApp* app = GetDVApp();
    const std::string journal = JournalPath(prj, groupId);
    if (!FinishSavedSet(prj, groupId)) {
        NoteFileFault(journal.c_str(), strerror(errno));
        DV_FAIL_ERRNO(kErrIO);
        return;
    }
    DVSaveGroupDocVisitor save(prj.GetDataSourceName(), prj.GetProject(), groupId);
    const int32_t changes = ChangeCount;
    BeginReplaceSet();
    if (app != nullptr)
        app->ForEachDocument(save);
    if (!ErrorPending() && ChangeCount > 0)
        DoSave();
    // The set's journal and renames go where its files were written, and only while the data
    // source stands there as opened.
    if (!ErrorPending() && !prj.InPlace())
        DV_FAIL(kErrIO);
    if (ErrorPending()) {
        AbandonReplaceSet();
    } else {
        const ReplaceFileResult r = CommitReplaceSet(journal.c_str());
        if (r != ReplaceFileResult::kDone && r != ReplaceFileResult::kNotDurable) {
            NoteFileFault(journal.c_str(), ReplaceFileFailure(errno).c_str());
            DV_FAIL_ERRNO(kErrIO);
        }
    }
    if (ErrorPending()) {
        save.MarkChangedAgain();
        if (changes > 0)
            SetChangeCount(changes);
    }
}

// The user is told once (by the program that finishes them) which documents a save that was cut
// short had not yet put in place: they now hold what that save wrote. A save that this program
// cannot finish is said in a box: whose save it was (the owner of its journal) and why.
bool DVLclDBData::FinishSavedSet(DVPrjData& prj, int32_t groupId)
{
    std::vector<std::string> finished;
    const std::string journal = JournalPath(prj, groupId);
    const bool ok = RecoverReplaceSet(journal.c_str(), &finished);
    const int err = errno;
    if (!finished.empty())
        TellFinishedSave(prj, groupId, finished);
    if (ok)
        RemoveLeftoversOfSet(prj, groupId);
    // A journal that is no plain file (a link or a pipe put in its place) was refused by name where
    // it was met, in a box and on the console: no save of anybody's waits there to be finished.
    struct stat st;
    if (!ok && lstat(journal.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return ok;
    if (!ok) {
        std::string owner = FileOwnerName(journal.c_str());
        if (owner.empty())
            owner = "another program";
        const std::string line = "Cannot finish the interrupted save of category \"" +
                                 GroupName(prj, groupId, "") + "\" that " + owner + " began: " + journal + ": " +
                                 strerror(err) + ". Ask " + owner + " to open the category.";
        ConsolePutLineOrHold(line.c_str());
        xvt_dm_post_error("%s", line.c_str());
    }
    return ok;
}

bool DVLclDBData::SavedSetWaits(DVPrjData& prj, int32_t groupId)
{
    struct stat st;
    return lstat(JournalPath(prj, groupId).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A save of the set killed before its journal was whole leaves the temporaries of its files and of
// the journal, which a later save of the same file removes only when it rewrites that file: they
// go at the next opening or save of the group by their owner, once no journal names them. Only
// this account's own are removed.
void DVLclDBData::RemoveLeftoversOfSet(DVPrjData& prj, int32_t groupId)
{
    RemoveLeftoverTemporaries(JournalPath(prj, groupId).c_str());
    std::vector<int32_t> ids{groupId};
    DVDocRecCol docs;
    // Only tidying: another program that holds the data source is not asked about.
    DVLockWaitFor unasked(DataSourceWaitedFor(prj.GetDataSourceName()), /*ask=*/false);
    if (!ErrorPending() && prj.GetDocs(docs, groupId) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    for (int32_t i = 0; i < docs.Count(); ++i)
        if (const DVObjRecData* d = AsRecord(docs.RefAt(i)))
            ids.push_back(d->GetObjId());
    docs.Clear();
    for (int32_t id : ids) {
        FILE_SPEC spec;
        prj.RecordFileSpec(id, &spec);
        RemoveLeftoverTemporaries((std::string(spec.dir.path) + "/" + spec.name).c_str());
    }
}

std::string DVLclDBData::GroupName(DVPrjData& prj, int32_t groupId, const std::string& otherwise)
{
    RefCntObj group;
    if (!ErrorPending() && prj.FindObj(group, groupId, kObjTypeDocGrp) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    return g != nullptr ? QuotedName(g->GrpName.CStr()) : otherwise;
}

void DVLclDBData::TellFinishedSave(DVPrjData& prj, int32_t groupId, const std::vector<std::string>& files)
{
    FILE_SPEC spec;
    prj.RecordFileSpec(groupId, &spec);
    const std::string storeFile = spec.name;
    DVDocRecCol docs;
    // The names come from the records; a listing that fails leaves the files' own names, and its
    // failure is not the caller's.
    const std::string groupName = GroupName(prj, groupId, storeFile);
    if (!ErrorPending() && prj.GetDocs(docs, groupId) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    std::string names;
    for (const std::string& file : files) {
        std::string name = "\"" + file + "\"";
        if (file == storeFile) {
            name = "the category's store";
        } else {
            for (int32_t i = 0; i < docs.Count(); ++i) {
                DVDocRecData* d = docs.At(i);
                prj.RecordFileSpec(d->GetObjId(), &spec);
                if (file == spec.name)
                    name = "\"" + QuotedName(d->DocName.CStr()) + "\"";
            }
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    const std::string line = "Completed the interrupted save of category \"" + groupName + "\": " + names + ".";
    ConsolePutLineOrHold(line.c_str());
    docs.Clear();
}

std::string DVLclDBData::JournalPath(DVPrjData& prj, int32_t groupId)
{
    FILE_SPEC spec;
    prj.RecordFileSpec(groupId, &spec);
    return std::string(spec.dir.path) + "/" + spec.name + ".jnl";
}

int DVLclDBData::SaveGroup(bool forCheckIn)
{
    DVPrjData* prj = GetProjectData();
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    if (prj == nullptr || g == nullptr)
        return 0;
    // Keeps this store alive while the visitors save documents that hold it.
    RefCntObj self(static_cast<DVRefCntData*>(this));
    int result = 0;
    groupDeleted_ = false;
    ClearFileFault();
    const int32_t entry = Pending();
    if (!forCheckIn && entry == 0 && !HoldsChanges()) {
        // Nothing to save (the group only viewed, or saved already): it is only looked at whether
        // another user deleted it. A data source out of reach, or another program holding the
        // category, loses nothing here and is neither waited for beyond a moment nor told.
        DVLockWaitFor unasked(DataSourceWaitedFor(prj->GetDataSourceName()), /*ask=*/false);
        if (prj->Begin() == 0)
            groupDeleted_ = !prj->Reserve(group_) && prj->RecordGone();
        prj->End();
        gError.Clear();
        ClearFileFault();
        if (!groupDeleted_)
            return 0;
        prj->TellNotReserved(group_);
        return 1;
    }
    if (prj->Begin() == 0) {
        bool reserved = prj->ReserveAsking(group_);
        // The group's record names the store's sessions before any file is written; that commit
        // ends the reservation, which the files are saved under again.
        int named = 0;
        if (reserved && g->IsCheckedOutByMe() && (named = NameSessions(*prj)) > 0)
            reserved = prj->ReserveAsking(group_);
        if (named < 0) {
            // told below
        } else if (!reserved) {
            groupDeleted_ = prj->RecordGone();
            prj->TellNotReserved(group_);
            result = 1;
        } else if (g->IsCheckedOutByMe()) {
            SaveAsOneSet(*prj, g->GetObjId());
        }
    }
    // End rolls back and clears what is pending; the failure is remembered for the message. A
    // wait for another program that the user cancelled (the category's reservation among them,
    // which leaves nothing pending) fails the save as well.
    const bool failed = entry != 0 || ErrorPending() || LockWaitCancelled();
    {
        // The files saved stand: the session that held the category for them ends unasked.
        std::optional<DVChangeStands> saved;
        if (!failed)
            saved.emplace(DataSourceWaitedFor(prj->GetDataSourceName()));
        prj->End();
    }
    if (failed || ErrorPending()) {
        if (ErrorPending())
            DV_REPORT(2);
        gError.Clear();
        // A wait for another program that the user cancelled is the box's whole story, and why
        // the changes are not saved where the end of the run names them.
        if (LockWaitCancelled()) {
            NoteLockWaitCancelled();
            TellSaveFailed(LockWaitGaveUpLine(forCheckIn ? "Check In of category \"" + ShownName() + "\" was not done"
                                                         : SavedWhat() + " was not saved"));
        } else {
            TellSaveFailed("Error saving document group." + NotSavedLine(SavedWhat()));
        }
        result = 1;
    }
    return result;
}

bool DVLclDBData::HoldsChanges()
{
    if (ReadOnly)
        return false;
    if (ChangeCount > 0)
        return true;
    DVPrjData* prj = GetProjectData();
    DVApp* app = GetDVApp();
    if (prj == nullptr || app == nullptr)
        return false;
    DVGroupChangesVisitor changed(prj->GetDataSourceName(), prj->GetProject(), GetGroupId());
    app->ForEachDocument(changed);
    return changed.Found();
}

void DVLclDBData::RevertGroup()
{
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return;
    RefCntObj self(static_cast<DVRefCntData*>(this));
    const int32_t groupId = GetGroupId();
    bool failed = false;
    if (prj->Begin() == 0) {
        const int reserved = prj->ReserveCategory(group_);
        if (reserved == 0) {
            failed = prj->RecordGone();   // nothing is left to reread: the windows close
            prj->TellNotReserved(group_);
        } else if (reserved < 0) {
            failed = true;
        } else {
            VisitGroup<DVClearGroupHistoryVisitor>(prj, groupId);
            VisitGroup<DVFreeGroupDocVisitor>(prj, groupId);
            Reload();
            failed = ErrorPending();
            if (!failed) {
                VisitGroup<DVReloadGroupDocVisitor>(prj, groupId);
                failed = ErrorPending();
            }
            if (!failed && !ReadOnly)
                SyncExportedObjects();
        }
    }
    prj->End();
    if (failed) {
        VisitGroup<DVCloseGroupDocVisitor>(prj, groupId);
        gError.Clear();
    }
}

int32_t DVLclDBData::SyncExportedObjects()
{
    ConsolePrintf("Syncing exported objects with project database...\n");
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return Pending();
    if (prj->Begin() == 0 && mngr_ != nullptr) {
        struct SyncEach : DVLclObjFunctor {
            DVLclObjMngr* mngr;
            bool Apply(DVLclObj* obj) override { return mngr->SyncObj(obj); }
        } sync;
        sync.mngr = mngr_;
        mngr_->ForEach(sync);

        DVExpObjRecCol records;
        if (prj->GetExpObjsOfGroup(records, GetGroupId()) == 0) {
            records.BuildIndex();
            for (int i = 0; i < records.Count() && !ErrorPending(); ++i) {
                RefCntObj handle = records.RefAt(i);
                auto* r = dynamic_cast<DVExpObjRecData*>(handle.Get());
                if (r == nullptr)
                    continue;
                DVLclObj* o = mngr_ != nullptr ? mngr_->FindByLclId(r->LclId) : nullptr;
                if (o != nullptr && o->Access == DVLclObj::kAccessExported && o->MatchesExpObj(*r))
                    continue;
                ConsolePrintf("Deleting: ");
                r->Dump();
                prj->DeleteObj(handle);
            }
        }
        records.Clear();
    }
    prj->End();
    return Pending();
}

bool DVLclObjMngr::SyncObj(DVLclObj* obj)
{
    if (obj == nullptr || obj->Access != DVLclObj::kAccessExported)
        return true;
    DVPrjData* prj = obj->GetPrjData();
    if (obj->ExpId == 0) {
        obj->Export();
        ConsolePrintf("Create: ");
        obj->Dump();
    } else if (prj != nullptr) {
        RefCntObj handle = prj->ReloadObj(obj->ExpId, kObjTypeExpObj);
        auto* r = dynamic_cast<DVExpObjRecData*>(handle.Get());
        if (r == nullptr) {
            // Gone from the database: made again under the same ObjId, which the record carries.
            obj->Export();
            ConsolePrintf("Create: ");
            obj->Dump();
        } else if (!obj->MatchesExpObj(*r)) {
            obj->UpdateExport();
            ConsolePrintf("Update: ");
            obj->Dump();
        }
    }
    if (ErrorPending()) {
        DV_REPORT(2);
        gError.Clear();
    }
    return true;
}
