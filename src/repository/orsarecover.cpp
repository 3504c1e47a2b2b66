// The repairs of the ORSA data source: the reindex and its steps, the recovery from the data file,
// and the choices that a repair asks of the user.
#include "repository/orsadb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "framework/dvdir.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb.h"
#include "repository/dsident.h"
#include "repository/orsaint.h"
#include "repository/prjdb.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

// ---------------------------------------------------------------------------------------------
// DVORSADataSource: repair and recovery

namespace {

// Once no other session lives: the query files that gone sessions left, whoever's they are (a
// repair is the administrator's tidy), but for one that holds what its owner is to be told at the
// next start. own: this connection's query file, not looked at. Only tidying: it sets no code.
void RemoveGoneQueryFiles(DVFile& data, DIRECTORY* dbDir, const char* own)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    if (DIR* d = opendir(dbDir->path)) {
        while (dirent* e = readdir(d)) {
            int32_t session = 0;
            if (!MadeHexFileNumber("qry", e->d_name, &session) || strcmp(e->d_name, own) == 0)
                continue;
            const std::string path = std::string(dbDir->path) + "/" + e->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
                !DVORSAConnection::SessionAlive(data, dbDir, session))
                unlink(path.c_str());
        }
        closedir(d);
    }
    gError.SetCode(entry);
}

// The refusal of a repair while another session lives: the console line, the line that names the
// holder of that session where the system tells it, and the box.
void TellInUse(DVFile& data, DIRECTORY* dbDir, int32_t live, const char* line)
{
    ConsolePutLineOrHold(line);
    const std::string holder = live > 0 ? DVORSAConnection::SessionHolder(data, dbDir, live) : std::string();
    if (live > 0)
        ConsolePutLineOrHold(DVORSAConnection::HeldByLine(data, dbDir, live).c_str());
    if (holder.empty())
        xvt_dm_post_error("The database is in use by another program: close the project there first.");
    else
        xvt_dm_post_error("The database is in use by %s in another program: close the project there first.",
                          holder.c_str());
}

// A connection that serves only a reindex: no project, no cache, and no record read for anyone
// but the reindex itself.
class DVORSARebuild : public DVORSAConnection {
public:
    explicit DVORSARebuild(DVORSADataSource& ds) : DVORSAConnection(ds, /*forRebuild=*/true) {}
    int32_t FetchObj(RefCntObj& result, int32_t, int16_t) override
    {
        result = nullptr;
        DV_FAIL(kErrInternal);
        return gError.GetCode();
    }
    int CacheAdd(const RefCntObj&) override { return 0; }
    RefCntObj CacheFind(int32_t) override { return RefCntObj(); }
    int32_t CreateRecord(RefCntObj& result, int16_t objType) override
    {
        return DVPrjData::MakeRecord(result, objType);
    }
    int32_t OnObjDeleted(const RefCntObj&) override { return gError.GetCode(); }
};

// Rebuilds the b-tree file from the records of the data source's files, as a reindex does;
// answers how many records it indexed, -1 when it could not (why is on the console), and the
// files that no record names, moved aside, in moved when given.
int32_t RebuildBTree(DVORSADataSource& ds, std::vector<std::pair<std::string, std::string>>* moved = nullptr)
{
    int32_t records = -1;
    {
        DVORSARebuild rebuild(ds);
        if (!ErrorPending() && rebuild.OpenFiles() == 0) {
            rebuild.FixRecordCount();
            if (!ErrorPending())
                rebuild.Commit();
            else
                rebuild.Rollback();
            ReportAndClear();
            rebuild.CloseFiles();
            records = rebuild.TellReindex();
            if (moved != nullptr)
                *moved = rebuild.GetMovedAside();
        }
        ReportAndClear();
    }
    return records;
}

}  // namespace

bool DVORSADataSource::TakeStoresSessions(const std::vector<DVStoreSessions>& records)
{
    bool done = false;
    {
        DVORSARebuild conn(*this);
        if (!ErrorPending() && conn.OpenFiles() == 0) {
            const DVString dataName = GetDataFileName();
            const char* data = dataName.CStr() != nullptr ? dataName.CStr() : "";
            std::unique_ptr<char[]> dataPath(DirFilePath(&dbDir_, data));
            std::vector<std::string> told;
            for (const DVStoreSessions& r : records) {
                auto* g = new DVDocGrpRecData;
                RefCntObj record(g);
                g->SetObjId(r.group);
                g->SetRecNum(r.recNum);
                if (conn.LockObj(record) != 0)
                    break;
                if (g->StoreSessionId != r.named)
                    continue;   // changed since it was checked: the next open looks again
                // The store's file as it is now: the data source was refused, so nobody saved it
                // since, but it is read again all the same.
                char name[32];
                MakeHexFileName("doc", static_cast<uint32_t>(r.group), name);
                std::unique_ptr<char[]> store(DirFilePath(&prjDir_, name));
                std::string why;
                const int32_t stored = DVLclDBData::HighestSessionInFile(store.get(), why);
                if (stored < 0) {
                    ConsolePutLineOrHold((std::string("Store file ") + (store != nullptr ? store.get() : name) +
                                          " cannot be read: " + why + ". Record " + std::to_string(r.recNum) +
                                          " keeps the sessions that it names.")
                                             .c_str());
                    continue;
                }
                g->StoreSessionId = stored;
                if (conn.WriteObj(record) != 0)
                    break;
                told.push_back("Data file " + std::string(dataPath != nullptr ? dataPath.get() : data) + ": record " +
                               std::to_string(r.recNum) + " (category \"" + QuotedName(r.name) +
                               "\") named its store's sessions as " + std::to_string(r.named) +
                               "; it names them now as its store's file does, " +
                               (stored > 0 ? "up to " + std::to_string(stored) : std::string("as none")) + ".");
            }
            if (!ErrorPending() && conn.Commit()) {
                done = true;
                for (const std::string& line : told)
                    ConsolePutLineOrHold(line.c_str());
            } else {
                conn.Rollback();
            }
            ReportAndClear();
            conn.CloseFiles();
        }
        ReportAndClear();
    }
    return done;
}

bool DVORSADataSource::OfferRepair()
{
    if ((refusal_.kind != DVORSARefusal::kBTrees && refusal_.kind != DVORSARefusal::kOlderIndexes &&
         refusal_.kind != DVORSARefusal::kStoreSessions) ||
        ErrorPending())
        return false;
    const DVORSARefusal refused = refusal_;
    std::unique_ptr<char[]> bt(DirFilePath(&dbDir_, GetBTreeFileName().CStr()));
    std::unique_ptr<char[]> ix(DirFilePath(&dbDir_, GetIndexFileName().CStr()));
    if (refused.kind == DVORSARefusal::kStoreSessions) {
        if (xvt_dm_post_ask("Take the Store's", "Cancel", nullptr,
                            "The data file %s: %s.\n\nA store's file holds every session that its category's "
                            "objects carry: the record taking the store's own value loses nothing, and no backup "
                            "is needed. Take the store's value now?",
                            refused.file.c_str(), refused.found.c_str()) != RESP_DEFAULT)
            return false;
        if (!TakeStoresSessions(refused.sessions) || !OpenDatabase())
            return false;
        xvt_dm_post_note("The data source opens again: each record named names its store's sessions as the "
                         "store's file does. The console lists what was done.");
        return true;
    }
    if (refused.kind == DVORSARefusal::kOlderIndexes) {
        // Every answer loses nothing: the recovery keeps the files it replaces.
        const int answer =
            refused.indexAlone
                ? xvt_dm_post_ask("Recover", "Cancel", nullptr,
                                  "The record index %s is older than the data file and the b-tree file %s: %s.\n\n"
                                  "Recovering makes the record index again from the records that the data file "
                                  "holds, the newer ones with them, and rebuilds the b-tree file from them; the files "
                                  "it replaces are kept beside them. Recover the data source now?",
                                  refused.file.c_str(), bt != nullptr ? bt.get() : "", refused.found.c_str())
                : xvt_dm_post_ask("Recover", "Cancel", nullptr,
                                  "The record index %s and the b-tree file %s are older than the data file: %s.\n\n"
                                  "Recovering makes the record index again from the records that the data file "
                                  "holds, the newer ones with them, and rebuilds the b-tree file from them; the two "
                                  "older files are kept beside them. Recover the data source now?",
                                  refused.file.c_str(), bt != nullptr ? bt.get() : "", refused.found.c_str());
        if (answer != RESP_DEFAULT)
            return false;
        std::map<int32_t, int32_t> chosen;
        if (!ChooseOpenVersions(refused.open, chosen))
            return false;
        int32_t records = -1;
        std::vector<std::string> keptAs;
        if (!RecoverFromDataFile(records, keptAs, chosen) || !OpenDatabase())
            return false;
        xvt_dm_post_note("The data source was recovered: the record index %s was made again from the %ld records "
                         "that the data file holds, and the b-tree file %s was rebuilt from them. The files they "
                         "replace are kept as %s. The console lists what was done.",
                         ix != nullptr ? ix.get() : "", static_cast<long>(records), bt != nullptr ? bt.get() : "",
                         ListOf(keptAs).c_str());
        return true;
    }
    const int answer =
        refused.recordFilesAgree
            ? xvt_dm_post_ask("Reindex", "Cancel", nullptr,
                              "The b-tree file %s does not match the record index and the data file, which agree "
                              "with each other: %s.\n\nThe data source's records are whole, and reindexing rebuilds "
                              "the b-tree file from them as they are. Reindex the data source now?",
                              refused.file.c_str(), refused.found.c_str())
            : xvt_dm_post_ask("Reindex", "Cancel", nullptr,
                              "The b-tree file %s is damaged: %s.\n\nThe data source's records are whole, and "
                              "reindexing rebuilds the b-tree file from them. Reindex the data source now?",
                              refused.file.c_str(), refused.found.c_str());
    if (answer != RESP_DEFAULT)
        return false;
    std::vector<std::pair<std::string, std::string>> moved;
    const int32_t records = RebuildBTree(*this, &moved);
    if (records < 0 || !OpenDatabase())
        return false;
    std::string aside;
    if (!moved.empty()) {
        const std::string& to = moved.front().second;
        aside = ' ' + std::to_string(moved.size());
        aside += moved.size() == 1 ? " file that no record names was" : " files that no record names were";
        aside += " moved to " + to.substr(0, to.rfind('/')) + ".";
    }
    xvt_dm_post_note("The data source was reindexed: the b-tree file %s was rebuilt from its %ld records.%s "
                     "The console lists what was done.",
                     bt != nullptr ? bt.get() : refused.file.c_str(), static_cast<long>(records), aside.c_str());
    return true;
}

bool DVORSADataSource::ChooseOpenVersions(const std::vector<DVOpenVersions>& open, std::map<int32_t, int32_t>& chosen)
{
    chosen.clear();
    for (const DVOpenVersions& o : open) {
        const size_t n = std::min({o.positions.size(), o.names.size(), o.states.size()});
        if (n == 0)
            continue;
        const bool oneName =
            std::all_of(o.names.begin(), o.names.begin() + static_cast<std::ptrdiff_t>(n),
                        [&](const std::string& name) { return name == o.names.front(); });
        const std::string what = oneName ? o.kind + " \"" + o.names.front() + "\""
                                         : (strchr("aeiou", o.kind.empty() ? 'x' : o.kind[0]) != nullptr ? "an " : "a ") +
                                               o.kind;
        const std::string count = n == 2 ? std::string("two") : std::to_string(n);
        // Two at a time: the one kept so far against the next. Both were written since the backup
        // (a version that the backup's index names is the older of any other): the question says
        // which version the backup held, where the data file still holds it.
        const std::string backup =
            o.held ? ": it held the one named \"" + o.heldName + "\"" + (o.heldState.empty() ? "" : ", " + o.heldState)
                   : std::string();
        size_t kept = 0;
        for (size_t k = 1; k < n; ++k) {
            const std::string first = Says(o.names[kept], o.states[kept], o.names[k], o.states[k]);
            const std::string second = Says(o.names[k], o.states[k], o.names[kept], o.states[kept]);
            if (first.empty())
                continue;   // the same to the user
            const ASK_RESPONSE answer =
                xvt_dm_post_ask("The First", "The Second", "Cancel",
                                "The data file holds %s versions of %s, and nothing tells which of them is the newer: "
                                "the first is %s, the second is %s. The backup held neither of them%s.\n\nWhich of "
                                "them does the recovered record index keep?",
                                count.c_str(), what.c_str(), first.c_str(), second.c_str(), backup.c_str());
            if (answer == RESP_2)
                kept = k;
            else if (answer != RESP_DEFAULT)
                return false;
        }
        chosen[o.id] = o.positions[kept];
    }
    return true;
}

namespace {

// Keeps a copy of the file's bytes beside it, under its name and ".older" (or the next free of
// ".older2" to ".older100"), never over another file; answers the copy's name, empty when none
// could be made (why is on the console).
std::string KeepBeside(DVFileStream& file)
{
    const char* path = file.GetName() != nullptr ? file.GetName() : "";
    const int32_t size = file.GetSize();
    std::string bytes(static_cast<size_t>(std::max<int32_t>(size, 0)), '\0');
    if (!ErrorPending() && size > 0) {
        file.SetPosition(0, 0);
        file.ReadBytes(bytes.data(), size);
    }
    if (ErrorPending()) {
        ReportAndClear();
        ConsolePutLineOrHold((std::string("File ") + path + " cannot be read to keep it.").c_str());
        return std::string();
    }
    for (int n = 1; n <= 100; ++n) {
        const std::string to = std::string(path) + ".older" + (n == 1 ? std::string() : std::to_string(n));
        const ReplaceFileResult r = CreateWholeFile(to.c_str(), bytes.data(), bytes.size(), kModeOfReplaced);
        if (r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable)
            return to;
        if (r != ReplaceFileResult::kExists) {
            ConsolePutLineOrHold(("File " + std::string(path) + " cannot be kept as " + to + ": " +
                                  ReplaceFileFailure(errno) + ".")
                                     .c_str());
            return std::string();
        }
    }
    ConsolePutLineOrHold((std::string("File ") + path + " cannot be kept: the names " + path + ".older to " + path +
                          ".older100 are all taken.")
                             .c_str());
    return std::string();
}

}  // namespace

bool DVORSADataSource::RecoverFromDataFile(int32_t& records, std::vector<std::string>& keptAs,
                                           const std::map<int32_t, int32_t>& chosen)
{
    records = -1;
    keptAs.clear();
    if (ErrorPending())
        return false;
    gError.Clear();
    NameIn(ix_, &dbDir_, GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, GetBTreeFileName().CStr());
    if (ErrorPending() || OpenFiles() != 0) {
        ReportAndClear();
        CloseFiles();
        xvt_dm_post_error("The data source cannot be recovered: its files cannot be opened.");
        return false;
    }
    bool ok = false;
    bool told = false;
    std::string image;
    std::vector<std::string> lines;
    {
        DVDbase base(&ix_, &db_);
        base.OpenToRead();
        std::unique_ptr<char[]> counter(DirFilePath(&dbDir_, GetCounterFileName().CStr()));
        // The trees of the records say under which number the older index holds each record: a
        // block that an entry of another record names holds a version that the index does not know.
        DVDiskTree* trees[DVORSAConnection::kTreeCount] = {};
        for (int tree : {DVORSAConnection::kPrj, DVORSAConnection::kPrjEnt, DVORSAConnection::kDocGrp,
                         DVORSAConnection::kDoc, DVORSAConnection::kExpObj}) {
            const int32_t number = GetBTreeNumber(name_.CStr(), DVORSAConnection::kTreeNames[tree]);
            if (number >= 0 && !ErrorPending())
                trees[tree] = new (std::nothrow) DVDiskTree(&bt_, number, 0);
            if (ErrorPending()) {
                delete trees[tree];
                trees[tree] = nullptr;
            }
            gError.Clear();
        }
        std::map<int32_t, DVORSAConnection::RecordVersions> found;
        int32_t notWhole = 0;
        if (const int32_t live = DVORSAConnection::LiveSession(db_, &dbDir_, ""); live != 0) {
            TellInUse(db_, &dbDir_, live, "Database in use by another program: the data source is not recovered");
            told = true;
        } else if (ErrorPending() || !DVORSAConnection::ReadRecordsWhole(base, db_.IsASCII(), counter.get(), trees,
                                                                          found, notWhole)) {
            ReportAndClear();
            ConsolePutLineOrHold(("The data source is not recovered: the blocks of its data file " +
                                  std::string(db_.GetName() != nullptr ? db_.GetName() : "") + " cannot be read.")
                                     .c_str());
        } else {
            // What it keeps of each record, as the question before it named what it brings forward.
            std::vector<DVDbEntry> entries;
            for (auto& [id, record] : found) {
                const std::vector<DVORSAConnection::FoundVersion>& of = record.versions;
                size_t kept = 0, prev = 0;
                std::string why;
                if (!DVORSAConnection::RecoveredVersion(id, record, chosen, &prjDir_, kept, prev, &why)) {
                    lines.push_back(why);
                    continue;
                }
                const auto choice = chosen.find(id);
                DVObjRecData* r = AsRecord(of[kept].record);
                DVDbEntry e{0, 0, 0, of[kept].position, of[kept].length, 0, 0};
                if (prev < of.size()) {
                    e.prevPos = of[prev].position;
                    e.prevLen = of[prev].length;
                }
                if (record.choice.open.size() > 1) {
                    const size_t other = kept != record.choice.open[0] ? record.choice.open[0] : record.choice.open[1];
                    DVObjRecData* o = AsRecord(of[other].record);
                    lines.push_back("Recovered the " + RecordWhat(r) + " from one of its " + std::to_string(of.size()) +
                                    " versions in the data file, which does not tell which is the newer: the one kept " +
                                    (choice != chosen.end() ? "(as chosen) " : "") + "is " + RecordSays(r, o) +
                                    ", another " + RecordSays(o, r) + ".");
                }
                entries.push_back(e);
            }
            if (notWhole > 0)
                lines.push_back(std::to_string(notWhole) + (notWhole == 1 ? " block" : " blocks") +
                                " in use of the data file hold no whole record: left as they are.");
            records = static_cast<int32_t>(entries.size());
            ok = base.IndexImage(entries, image);
        }
        if (!ok && !ErrorPending() && records >= 0)
            DV_FAIL(kErrIO);
        ReportAndClear();
        for (DVDiskTree* t : trees)
            delete t;
        gError.Clear();
    }
    // The two files are kept before the index is replaced; the b-tree file is rebuilt in place.
    if (ok) {
        for (DVFileStream* f : {&ix_, &bt_}) {
            const std::string to = KeepBeside(*f);
            if (to.empty()) {
                ok = false;
                break;
            }
            keptAs.push_back(to);
        }
    }
    std::string ixPath = ix_.GetName() != nullptr ? ix_.GetName() : "";
    CloseFiles();
    gError.Clear();
    if (ok) {
        const ReplaceFileResult r = ReplaceFile(ixPath.c_str(), image.data(), image.size(), kModeOfReplaced);
        ok = r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable;
        // The record index made here is the data source's from now on.
        if (ok && identity_ != nullptr)
            identity_->HoldFile(ixPath);
        if (!ok)
            ConsolePutLineOrHold(("Record index " + ixPath + " cannot be written: " + ReplaceFileFailure(errno) +
                                  ". Nothing was recovered.")
                                     .c_str());
    }
    if (!ok) {
        if (!told)
            xvt_dm_post_error("The data source could not be recovered: the console says why. Nothing was written to "
                              "its record index.");
        return false;
    }
    ConsolePutLineOrHold(("Recovered the record index " + ixPath + " from the data file: " + std::to_string(records) +
                          (records == 1 ? " record" : " records") + ". The files it replaces are kept as " +
                          ListOf(keptAs) + ".")
                             .c_str());
    for (const std::string& line : lines)
        ConsolePutLineOrHold(line.c_str());
    // The b-tree file follows the records, as a reindex makes it.
    const int32_t reindexed = RebuildBTree(*this);
    if (reindexed < 0)
        return false;
    records = reindexed;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Maintenance

int32_t DVORSAConnection::DumpBTrees()
{
    for (int i = 0; i < kTreeCount; ++i) {
        ConsolePutLine(kTreeNames[i]);
        if (trees_[i] != nullptr)
            trees_[i]->Dump();
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::OtherConnectionAlive()
{
    const char* slash = strrchr(qry_.GetName() != nullptr ? qry_.GetName() : "", '/');
    const char* own = slash != nullptr ? slash + 1 : "";
    const int32_t live = LiveSession(mark_, &dbDir_, own);
    if (live == 0)
        RemoveGoneQueryFiles(mark_, &dbDir_, own);
    return live;
}

int32_t DVORSAConnection::FixRecordCount()
{
    reindexed_ = -1;
    cutBTrees_ = false;
    movedAside_.clear();
    if (ErrorPending() || base_ == nullptr)
        return gError.GetCode();
    if (const int32_t live = OtherConnectionAlive(); live != 0) {
        TellInUse(mark_, &dbDir_, live, "Database in use by another program: indexes not rebuilt");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Every other session is gone: what they still hold reserved they never committed.
    Commit();
    base_->ClearReservations();
    if (ErrorPending())
        return gError.GetCode();
    if (!base_->CheckRecordCount()) {
        gError.Clear();
        ConsolePutLineOrHold("Record count needs fixing...");
        if (!base_->RepairRecordCount()) {
            ConsolePutLineOrHold("  Record count could not be fixed");
            return gError.GetCode();
        }
        ConsolePutLineOrHold("  Record count fixed");
    }
    cutBTrees_ = true;
    bt_.SetSize(0);
    if (ErrorPending())
        return gError.GetCode();
    { DVDiskTree table(&bt_, 0, 50); }
    if (ErrorPending() || !MakeTrees())
        return gError.GetCode();
    const int32_t count = base_->GetRecordCount();
    bool more = !ErrorPending() && count > 0 && base_->SetCursor(1);
    std::vector<RefCntObj> records;
    while (more && !ErrorPending()) {
        DVRecTypeProbe probe;
        if (base_->ReadCurrent(probe)) {
            RefCntObj r;
            CreateRecord(r, probe.type);
            if (AsRecord(r) != nullptr) {
                AsRecord(r)->SetRecNum(base_->GetCursor());
                if (base_->ReadCurrent(*AsRecord(r)) && AddObj(r) == 0)
                    records.push_back(r);
            } else {
                gError.Clear();   // not a project record: no index entries
            }
        }
        if (ErrorPending())
            break;
        more = base_->GetCursor() < count && base_->NextRecord() != 0;
    }
    if (!ErrorPending())
        RemoveUnreachable(records);
    if (ErrorPending())
        return gError.GetCode();
    reindexed_ = 0;
    for (const RefCntObj& r : records)
        reindexed_ += r.Get() != nullptr ? 1 : 0;
    // The files that no record names keep their ids, moved aside or not: the ids handed out from
    // now on, in this session too, are above them or step over them, as the counter's own count
    // of the ids in use finds them. (A connection made for the reindex alone hands out none; the
    // next one counts the folder of unrecorded files when it starts.)
    const int32_t unnamed = MoveAsideUnrecordedFiles(records);
    if (unnamed > 0 && counter_.Recount("the highest id of the files that no record names") != 0)
        ReportAndClear();   // named on the console: the reindex itself stands
    return gError.GetCode();
}

bool DVORSAConnection::MakeTrees()
{
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        delete trees_[i];
        trees_[i] = new (std::nothrow) DVDiskTree(&bt_, treeNumbers_[i], 1);
        if (trees_[i] == nullptr)
            DV_FAIL(kErrOutOfMemory);
    }
    return !Failed(__LINE__);
}

// An add killed after it made its record's file, a delete cut short before it removed its files,
// or records that an index restored from an older backup no longer lists: a file that none of the
// records names is not the reindex's to delete. It goes into the folder of unrecorded files (made
// when needed, never through a link), under its own name or, when that is taken there, with a
// number after it; a file that cannot be moved stays where it is.
int32_t DVORSAConnection::MoveAsideUnrecordedFiles(const std::vector<RefCntObj>& records)
{
    int32_t highest = -1;
    if (!havePrjDir_)
        return highest;
    std::set<int32_t> named;
    for (const RefCntObj& r : records) {
        const DVObjRecData* rec = AsRecord(r);
        if (rec != nullptr && (rec->GetObjType() == kObjTypeDoc || rec->GetObjType() == kObjTypeDocGrp))
            named.insert(rec->GetObjId());
    }
    std::vector<std::string> unnamed;
    if (DIR* d = opendir(prjDir_.path)) {
        while (dirent* e = readdir(d)) {
            int32_t id = 0;
            if (RecordFileId(e->d_name, &id) && named.count(id) == 0) {
                unnamed.emplace_back(e->d_name);
                highest = std::max(highest, id);
            }
        }
        closedir(d);
    }
    if (unnamed.empty())
        return highest;
    std::sort(unnamed.begin(), unnamed.end());
    std::string from = prjDir_.path;
    if (from.empty() || from.back() != '/')
        from += '/';
    const std::string folder = from + kUnrecordedFolder;
    const int dirFd = open(prjDir_.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool made = dirFd >= 0 && mkdirat(dirFd, kUnrecordedFolder, 0700) == 0;
    const int asideFd = dirFd >= 0 ? openat(dirFd, kUnrecordedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st {};
    if (made && asideFd >= 0 && fstat(dirFd, &st) == 0)
        fchmod(asideFd, (st.st_mode & (0777 | S_ISGID)) | 0700);   // shared as the project directory is
    if (asideFd < 0) {
        ConsolePutLineOrHold(("Files that no record names stay in " + from + ": the folder " + folder +
                              " cannot be used (" + strerror(errno) + ").")
                                 .c_str());
    } else {
        for (const std::string& name : unnamed) {
            std::string to = name;
            int moved = -1;
            for (int n = 1; n <= kAsideNames; ++n) {
                moved = IoSeamEnter(kIoRemove) ? -1 : renameat2(dirFd, name.c_str(), asideFd, to.c_str(), RENAME_NOREPLACE);
                if (moved == 0 || errno != EEXIST)
                    break;
                to = name + "." + std::to_string(n);
            }
            if (moved == 0) {
                movedAside_.emplace_back(from + name, folder + "/" + to);
                ConsolePutLineOrHold(
                    ("Moved " + from + name + " to " + folder + "/" + to + ": no record names it.").c_str());
            } else {
                ConsolePutLineOrHold(("File " + from + name + ", which no record names, could not be moved to " +
                                      folder + " (" + strerror(errno) + "): it stays where it is.")
                                         .c_str());
            }
        }
        if (!movedAside_.empty()) {
            fsync(asideFd);
            fsync(dirFd);
        }
        close(asideFd);
    }
    if (dirFd >= 0)
        close(dirFd);
    return highest;
}

int32_t DVORSAConnection::TellReindex()
{
    const char* bt = bt_.GetName() != nullptr ? bt_.GetName() : "";
    if (reindexed_ < 0) {
        if (cutBTrees_)
            ConsolePutLineOrHold((std::string("The reindex did not end: the b-tree file ") + bt +
                                  " lacks entries until a reindex ends.")
                                     .c_str());
        return -1;
    }
    ConsolePutLineOrHold((std::string("Reindexed the data source: the b-tree file ") + bt + " was rebuilt from " +
                          std::to_string(reindexed_) + (reindexed_ == 1 ? " record." : " records."))
                             .c_str());
    return reindexed_;
}

// A delete that a kill or a second failure cut short after its record's commit leaves dependants
// that nothing reaches any more: a repair deletes their records, as their delete meant to; their
// files, which no record names then, are moved aside with the others. Sub-groups of such groups go
// in the rounds after.
int32_t DVORSAConnection::RemoveUnreachable(std::vector<RefCntObj>& records)
{
    for (bool removed = true; removed && !ErrorPending();) {
        removed = false;
        std::vector<RefCntObj> orphans;
        for (RefCntObj& r : records) {
            DVObjRecData* rec = AsRecord(r);
            if (rec == nullptr)
                continue;
            int16_t parentType = kObjTypeDocGrp;
            int32_t parent = 0;
            switch (rec->GetObjType()) {
            case kObjTypeDoc: parent = static_cast<DVDocRecData*>(rec)->GrpId; break;
            case kObjTypeExpObj: parent = static_cast<DVExpObjRecData*>(rec)->GrpId; break;
            case kObjTypeDocGrp: parent = static_cast<DVDocGrpRecData*>(rec)->ParId; break;
            case kObjTypePrjEntry:
                parent = static_cast<DVPrjEntryData*>(rec)->PrjId;
                parentType = kObjTypePrj;
                break;
            default: break;
            }
            if (parent == 0 || RecordExists(parentType, parent) || ErrorPending())
                continue;
            ConsolePutLineOrHold(("Deleting record " + std::to_string(rec->GetObjId()) + ": its owner " +
                                  std::to_string(parent) + " is gone")
                                     .c_str());
            orphans.push_back(r);
            r = nullptr;
        }
        for (const RefCntObj& r : orphans) {
            if (!base_->ReserveRecord(*AsRecord(r)) || !base_->DeleteRecord(*AsRecord(r)) || DeleteFromBTrees(r) != 0) {
                if (!Failed(__LINE__))
                    DV_FAIL(kErrIO);
                return gError.GetCode();
            }
        }
        if (orphans.empty())
            break;
        if (!Commit()) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        removed = true;
    }
    return gError.GetCode();
}
