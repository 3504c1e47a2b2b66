// The check of the ORSA data source's files at an open: the indexes against the records, the
// sessions that the records name, the records that the data file holds past its index, and what
// was found, told on the console and kept for the offer of a repair.
#include "repository/orsadb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "platform/os/dosfile.h"
#include "repository/lcldb.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace {

// A file of the data source that its check refused (damage is what was found; empty: none): the
// file, what was found and what mends it, on the console beside the refusal, and noted in the
// refusal for the offer of a repair. Nothing was written to it.
void ReportDamagedFile(DVORSARefusal& refusal, DVORSARefusal::Kind kind, DVFile& file, const char* damage,
                       const char* what = nullptr, const std::string& is = " is damaged")
{
    if (damage == nullptr || damage[0] == '\0')
        return;
    const char* name = file.GetName() != nullptr ? file.GetName() : "";
    if (what == nullptr)
        what = kind == DVORSARefusal::kBTrees ? "B-tree file " : "Record index ";
    const std::string line =
        std::string(what) + name + is + ": " + damage + ". Nothing was written to it. " +
        (kind == DVORSARefusal::kBTrees
             ? "The records are whole: reindexing the data source rebuilds the b-tree file from them."
             : "Restore the data source's index and data files from a backup, then reindex the data source.");
    // The record files outweigh the b-tree file: what they need is what mends the data source.
    if (refusal.kind != DVORSARefusal::kRecords)
        refusal = DVORSARefusal{kind, name, damage, {}, false, {}};
    NoteFileFault(name, damage);
    ConsolePutLineOrHold(line.c_str());
}

// Records of the data file that read as empty or cannot be read where the record index names them:
// the data file is damaged, or it is not the one that the index was written with (one of them put
// back from another backup). Only a restore mends it.
void ReportDamagedData(DVORSARefusal& refusal, DVFile& data, DVFile& index, const std::string& damage)
{
    if (damage.empty())
        return;
    const char* ix = index.GetName() != nullptr ? index.GetName() : "";
    ReportDamagedFile(refusal, DVORSARefusal::kRecords, data, damage.c_str(), "Data file ",
                      std::string(" is damaged or does not match the record index ") + ix);
}

// A record index and a b-tree file put back together from an older backup beside a newer data file,
// or the record index alone (alone: the b-tree file names the newer records): the data file holds
// every record, the newer ones too, and a recovery makes both index files again from it.
void ReportOlderIndexes(DVORSARefusal& refusal, DVFile& index, DVFile& bt, DVFile& data, const std::string& found,
                        bool alone, const std::vector<DVOpenVersions>& open)
{
    if (found.empty())
        return;
    const char* ix = index.GetName() != nullptr ? index.GetName() : "";
    const std::string btName = bt.GetName() != nullptr ? bt.GetName() : "";
    const std::string dataName = data.GetName() != nullptr ? data.GetName() : "";
    const std::string line =
        (alone ? std::string("Record index ") + ix + " is older than the data file " + dataName + " and the b-tree file " +
                     btName + ": " + found + ". Nothing was written to it. "
               : std::string("Record index ") + ix + " and b-tree file " + btName + " are older than the data file " +
                     dataName + ": " + found + ". Nothing was written to them. ") +
        "Recovering the data source makes the record index again from the records that the data file holds, the "
        "newer ones with them, and rebuilds the b-tree file from them; " +
        (alone ? "the files it replaces are kept beside them." : "the two older files are kept beside them.");
    if (refusal.kind != DVORSARefusal::kRecords)
        refusal = DVORSARefusal{DVORSARefusal::kOlderIndexes, ix, found, {}, alone, open};
    NoteFileFault(ix, found.c_str());
    ConsolePutLineOrHold(line.c_str());
}

// A b-tree file that names records that the record index and the data file, which agree with each
// other, do not hold (the two put back together from a backup beside it): it is only an index of
// them, and a reindex rebuilds it from them as they are.
void ReportNewerBTree(DVORSARefusal& refusal, DVFile& bt, DVFile& index, DVFile& data, const std::string& found)
{
    const std::string ix = index.GetName() != nullptr ? index.GetName() : "";
    const std::string db = data.GetName() != nullptr ? data.GetName() : "";
    ReportDamagedFile(refusal, DVORSARefusal::kBTrees, bt, found.c_str(), "B-tree file ",
                      " does not match the record index " + ix + " and the data file " + db +
                          ", which agree with each other");
    refusal.recordFilesAgree = refusal.kind == DVORSARefusal::kBTrees;
}

// Categories' records that name sessions near the top that only their stores' files contradict
// (the counter file cannot tell): nothing is damaged, and each record takes its store's own value.
void ReportStoreSessions(DVORSARefusal& refusal, DVFile& data, const std::string& found,
                         const std::vector<DVStoreSessions>& records)
{
    const char* name = data.GetName() != nullptr ? data.GetName() : "";
    refusal = DVORSARefusal{DVORSARefusal::kStoreSessions, name, found, records, false, {}};
    NoteFileFault(name, found.c_str());
    ConsolePutLineOrHold((std::string("Data file ") + name + ": " + found +
                          ". Nothing was written to it. The store's file holds every session that its category's "
                          "objects carry: taking its own value for the record loses nothing, and no backup is "
                          "needed.")
                             .c_str());
}

// A b-tree that its opening refused; the reindex rebuilds every tree from the records.
void ReportDamagedBTree(DVORSARefusal& refusal, DVDiskTree* tree, DVFile& bt)
{
    if (tree != nullptr)
        ReportDamagedFile(refusal, DVORSARefusal::kBTrees, bt, tree->Damage());
}

// Reads a stored record of any project type into a record object of its type, and says what is
// wrong with a record that reads as empty or cannot be read (its coding is the record's own, so
// its fields end where its bytes do).
class DVAnyRecordRead : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        const int32_t size = s.GetSize();
        const int32_t at = s.GetPosition();
        long v = 0;
        if (size == 0 || s.Read(v) <= 0 || ErrorPending()) {
            gError.Clear();
            fault = size == 0 ? "has no bytes" : "cannot be read: its " + std::to_string(size) + " bytes end before its type";
            return;
        }
        DVObjRecData* r = nullptr;
        switch (static_cast<int16_t>(v)) {
        case kObjTypePrj: r = new DVPrjRecData; break;
        case kObjTypePrjEntry: r = new DVPrjEntryData; break;
        case kObjTypeDocGrp: r = new DVDocGrpRecData; break;
        case kObjTypeDoc: r = new DVDocRecData; break;
        case kObjTypeExpObj: r = new DVExpObjRecData; break;
        default: {
            std::vector<char> bytes(static_cast<size_t>(size));
            s.SetPosition(at, 0);
            s.ReadBytes(bytes.data(), size);
            gError.Clear();
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; }))
                fault = "reads as empty: its " + std::to_string(size) + " bytes are zeros";
            else
                fault = "is of no type of record (" + std::to_string(v) + ")";
            return;
        }
        }
        if (r == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return;
        }
        record = RefCntObj(r);
        s.SetPosition(at, 0);
        r->ReadFields(s);
        if (ErrorPending()) {
            gError.Clear();
            fault = "cannot be read: its " + std::to_string(size) + " bytes end before its fields do";
        } else if (const int32_t left = size - s.GetPosition(); left != 0) {
            fault = "cannot be read: " + std::to_string(left) + " of its " + std::to_string(size) +
                    " bytes are left after its fields";
        } else if (const size_t coded = CodingOf(*r, s.IsASCII()).size(); coded != static_cast<size_t>(size)) {
            // Every program writes a record as its fields code it (a category's store session only
            // when it names one): bytes that read as fields but are not their coding (a category's
            // coding cut short and another's bytes after it, read as a session 0) were not written
            // as that record.
            fault = "cannot be read: its " + std::to_string(size) + " bytes are not the coding of its fields, which " +
                    "takes " + std::to_string(coded);
        } else if (r->GetObjId() <= 0) {
            fault = "holds the id " + std::to_string(r->GetObjId()) + ", which no record is given";
        }
        if (!fault.empty())
            record = RefCntObj();
    }
    void WriteFields(DVStream&) override {}
    RefCntObj record;
    std::string fault;   // empty when the record reads whole
};

// The ids in a key: one or two of eight hexadecimal digits each (the first of an exported
// object's type key is its type, no id).
template <class Fn> void IdsOfKey(const char* key, bool typeFirst, Fn fn)
{
    int32_t id = 0;
    for (size_t at = typeFirst ? 8 : 0; at + 8 <= strlen(key); at += 8)
        if (HexId(key + at, &id))
            fn(id);
}

// Every key of the tree in order with the record number that it names (fn(key, recNum)), found
// into a result stream of its own; a key that cannot be handed out ends the walk with a code
// pending.
template <class Fn> void ForEachKeyOf(DVDiskTree* t, Fn fn)
{
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t n = t->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kAllResults);
    for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
        char* key = nullptr;
        const int32_t recNum = t->NextResultKey(key);
        if (key == nullptr) {
            if (!ErrorPending())
                DV_FAIL(kErrOutOfMemory);
            break;
        }
        fn(static_cast<const char*>(key), recNum);
        delete[] key;
    }
    t->ResetResultStream();
}

// Whether the tree holds the key now (a search of its own, beside any other's results).
bool TreeHolds(DVDiskTree* t, const char* key)
{
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t found = t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1);
    t->ResetResultStream();
    return found > 0;
}

// The counter file beside the data file (the files of a data source share their base name).
std::string CounterFileBeside(const char* dataFile)
{
    std::string path = dataFile != nullptr ? dataFile : "";
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".db") == 0)
        path.resize(path.size() - 3);
    return path + ".ctr";
}

enum Older { kNothingTells, kIndexFilesOlder, kDataFileOlder };

// Which of the files that do not match the files show for certain to be the older: the index files
// (the record index, with its b-tree file or without it), or the data file. entries: the record
// index's; keyed: the highest id that the b-trees name; numberOf: the number under which a record's
// own tree names each id; pastCount: the ids that it names past the record index's count; records:
// what the data file holds in use, whole. alone: the b-tree file is newer than the record index.
//
// Ids are handed out in order, and only a delete takes a record out of the data file: a record that
// the index files name and the data file lacks, with an id above every one that the data file holds
// or above one that it holds and they do not know, was added after the data file was written (and
// the other deleted since); so was a record that the b-tree file names past the record index's
// count and the data file lacks. Then the data file is the older. The index files are the older
// where the data file holds the records that the b-tree file names past the record index's count
// (the record index alone is the older), or a diagram or a category, with its file in the project
// directory, that no key names, with an id above every id that the b-trees name (added since).
// Nothing else tells for certain: a block that the index names and the data file holds free, or
// holding another version or another record, is as much what a data file older than the index
// shows as what a younger one that reused the block does, and a version of a record that a free
// block still holds with the length that the index names may be an older one as long.
Older WhichIsOlder(const std::vector<DVDbEntry>& entries, int32_t keyed, const std::set<int32_t>& pastCount,
                   const std::map<int32_t, int32_t>& numberOf,
                   const std::map<int32_t, DVORSAConnection::RecordVersions>& records, const DIRECTORY* prjDir,
                   bool& alone)
{
    alone = false;
    auto holds = [&](int32_t id) { return records.count(id) > 0; };
    auto live = [&](int32_t n) {
        return n >= 1 && static_cast<size_t>(n) <= entries.size() && entries[static_cast<size_t>(n) - 1].state != 'I' &&
               entries[static_cast<size_t>(n) - 1].state != 'A';
    };
    // The data file older: records that the index files name and it lacks.
    const int32_t highest = records.empty() ? 0 : records.rbegin()->first;
    int32_t lacked = 0;
    for (const auto& [id, n] : numberOf)
        if (live(n) && !holds(id))
            lacked = std::max(lacked, id);
    int32_t unknown = INT32_MAX;
    for (const auto& [id, record] : records)
        if (numberOf.count(id) == 0)
            unknown = std::min(unknown, id);
    if (lacked > 0 && (lacked > highest || unknown < lacked))
        return kDataFileOlder;
    for (int32_t id : pastCount)
        if (!holds(id))
            return kDataFileOlder;
    // The record index older than the b-tree file and the data file.
    alone = !pastCount.empty();
    if (alone)
        return kIndexFilesOlder;
    // Records added since the index files were written, with their files.
    for (const auto& [id, record] : records) {
        const int16_t type = AsRecord(record.versions.front().record)->GetObjType();
        if (numberOf.count(id) != 0 || id <= keyed || (type != kObjTypeDoc && type != kObjTypeDocGrp) ||
            prjDir == nullptr)
            continue;
        char name[32];
        MakeHexFileName("doc", static_cast<uint32_t>(id), name);
        struct stat st {};
        if (lstat((std::string(prjDir->path) + "/" + name).c_str(), &st) == 0)
            return kIndexFilesOlder;
    }
    return kNothingTells;
}

// Which file is the older, as the blocks that the record index names show it where nothing above
// told for certain: each block is read beside the data file's own order of its versions, freed
// blocks too (a freed block keeps what its last version left there until it is handed out again).
// entries: the record index's; numberOf: the number under which a record's own tree names each id.
//
// A data file newer than the index was written on from the index's data file: every version that
// the index names was whole in its block, and stays there, in use or freed, until the block is
// handed out again (then it holds a version written since). A data file older than the index has
// not yet written what the index names: the blocks of the versions written since hold what they
// held before (older versions, of any record, or nothing), or lie past its end. So the index is
// shown older by a block that it names and that the data file has freed with the version that it
// names still in it, or by a version of a record that the index does not know, written after the
// current one that it names (where the index's entry does not name that version twice, as a
// killed write leaves it). The data file is shown older by a block that the index names, freed,
// that holds no such version; by a version that the index names and that is newer than one of the
// same record that it does not know; by the index's previous version of a record held in use while
// its current one lies in a freed block (the index knows a version after the data file's newest);
// by a block that the index names as a record's current version holding another version of the
// same record (the record written again into a block of its own since, or the index's version not
// yet written); and by a record in use that no key of the b-trees names, with an id below one that
// they name (deleted since, where the data file is the older). Each of them can also be what the
// other file shows where a block was handed out again to a version as long, so where any sign
// points at the data file, nothing tells; the index is older where some sign shows it and none
// points the other way. alone: the b-tree file names every record that the data file holds.
Older WhatTheBlocksShow(DVDbase& base, bool ascii, int32_t counter, const std::vector<DVDbEntry>& entries,
                        const std::map<int32_t, int32_t>& numberOf, bool& alone)
{
    alone = false;
    struct Block {
        bool free = false;
        bool whole = false;
        DVORSAConnection::FoundVersion version;
    };
    std::map<int32_t, Block> blocks;   // by position
    DVDbWriteOrder order;
    const bool walked = base.ForEachVersionInUse(
        [&](const DVDbVersion& v, const char* bytes) {
            Block& b = blocks[v.position];
            b.free = v.free;
            b.whole = ReadWholeVersion(v, bytes, ascii, counter, b.version);
        },
        &order, true);
    if (!walked || ErrorPending())
        return kNothingTells;
    auto idOf = [](const Block& b) { return b.whole ? AsRecord(b.version.record)->GetObjId() : 0; };
    std::map<int32_t, int32_t> idAt;   // by record number
    for (const auto& [id, n] : numberOf)
        idAt[n] = id;
    std::map<int32_t, std::vector<const Block*>> inUse;   // each record's versions in use, by its id
    for (const auto& [position, b] : blocks)
        if (!b.free && idOf(b) != 0)
            inUse[idOf(b)].push_back(&b);
    bool shown = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DVDbEntry& e = entries[i];
        const int32_t n = static_cast<int32_t>(i + 1);
        // Only committed records: a reservation of a program that is gone names a version that was
        // never committed.
        if (e.state != 0 || e.reserver != 0)
            continue;
        const auto c = blocks.find(e.dataPos);
        if (c == blocks.end())
            return kNothingTells;
        const auto known = idAt.find(n);
        const int32_t id = known != idAt.end() ? known->second : idOf(c->second);
        // A number that no key names (the record added since, or deleted since) is the record that
        // its block holds only where the keys do not name that record under a number of its own: a
        // record keeps its number for life. A freed block that holds no whole record, or another
        // one, does not hold what the index names there.
        if (known == idAt.end()) {
            if (id <= 0 || numberOf.count(id) != 0) {
                if (c->second.free)
                    return kNothingTells;
                continue;
            }
        }
        auto held = [&](const Block& b, int32_t length) { return idOf(b) == id && b.version.length == length; };
        const bool cHeld = held(c->second, e.dataLen);
        const Block* p = nullptr;
        if (e.prevPos != 0 && e.prevPos != e.dataPos) {
            const auto at = blocks.find(e.prevPos);
            if (at == blocks.end())
                return kNothingTells;
            p = &at->second;
        }
        const bool pHeld = p != nullptr && held(*p, e.prevLen);
        if ((c->second.free && !cHeld) || (p != nullptr && p->free && !pHeld))
            return kNothingTells;
        if (c->second.free && p != nullptr && !p->free && pHeld)
            return kNothingTells;
        if (!c->second.free && !cHeld && idOf(c->second) == id)
            return kNothingTells;
        shown = shown || (c->second.free && cHeld) || (p != nullptr && p->free && pHeld);
        // The versions of the record in use that the index names as they are, against those that
        // it does not know.
        for (const Block* b : inUse[id]) {
            const int32_t position = b->version.position;
            if ((position == e.dataPos && cHeld) || (position == e.prevPos && pHeld))
                continue;
            for (const auto& [named, isCurrent] : {std::pair{e.dataPos, true}, std::pair{e.prevPos, false}}) {
                const auto at = blocks.find(named);
                if (named == 0 || at == blocks.end() || at->second.free || !(isCurrent ? cHeld : pHeld))
                    continue;
                const int told = NewerOf(at->second.version, b->version, order);
                if (told > 0)
                    return kNothingTells;
                shown = shown || (told < 0 && isCurrent && e.prevPos != e.dataPos);
            }
        }
    }
    // Records in use that the b-trees do not name.
    const int32_t highest = numberOf.empty() ? 0 : numberOf.rbegin()->first;
    alone = true;
    for (const auto& [id, versions] : inUse) {
        if (numberOf.count(id) != 0)
            continue;
        alone = false;
        if (id < highest)
            return kNothingTells;
    }
    return shown ? kIndexFilesOlder : kNothingTells;
}

}  // namespace

namespace orsa {

// What the record database refused at its opening (the index, or the data file that does not
// match it), or else the records that a check found damaged.
void ReportDamagedRecords(DVORSARefusal& refusal, DVDbase& base, DVFile& index, DVFile& data,
                          const std::string& dataDamage)
{
    if (base.Damage()[0] == '\0')
        ReportDamagedData(refusal, data, index, dataDamage);
    else if (base.DataDamaged())
        ReportDamagedData(refusal, data, index, base.Damage());
    else
        ReportDamagedFile(refusal, DVORSARefusal::kRecords, index, base.Damage());
}

}  // namespace orsa

// ---------------------------------------------------------------------------------------------
// DVORSAConnection: the check of the files at an open

bool DVORSAConnection::CheckTreesAgainstRecords(DVDbase& base, DVDiskTree* const (&trees)[kTreeCount],
                                                IndexCheck& found)
{
    found = IndexCheck{};
    if (ErrorPending())
        return false;
    int32_t records = base.GetRecordCount();
    // Every key in order (as the trees give them) with the record number that it names, each
    // tree's own.
    std::vector<std::pair<std::string, int32_t>> keys[kTreeCount];
    for (int tree = 0; tree < kTreeCount && !ErrorPending(); ++tree) {
        if (trees[tree] == nullptr)
            continue;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            IdsOfKey(key, tree == kExpObjExpTypeObjId, [&](int32_t id) { found.ids.push_back(id); });
            // A record number beyond the count is one that another program has added since, or
            // one that this index never held.
            if (recNum > records && found.indexDamage.empty()) {
                records = base.GetRecordCount();
                if (recNum > records && !ErrorPending()) {
                    found.indexDamage = "its " + std::to_string(records) + " records end before record " +
                                        std::to_string(recNum) + ", which the b-tree file names";
                    found.namesBeyondCount = true;
                }
            }
            keys[tree].emplace_back(key, recNum);
        });
    }
    // Entries are made before their record is committed and removed only after its delete is: a
    // committed record has all of its entries, unless another program committed it after its
    // tree was read (it is looked up again) or deleted it since (it is read again).
    for (int32_t n = 1; n <= records && !ErrorPending(); ++n) {
        DVAnyRecordRead read;
        DVObjRecData* r = base.ReadCommitted(read, n) ? AsRecord(read.record) : nullptr;
        if (!read.fault.empty()) {
            // Every version that the index names was written whole before it was named.
            found.dataDamage = "record " + std::to_string(n) + ", where the record index names it, " + read.fault;
            break;
        }
        if (r == nullptr)
            continue;
        found.ids.push_back(r->GetObjId());
        if (r->GetObjType() == kObjTypeDocGrp) {
            auto* g = static_cast<DVDocGrpRecData*>(r);
            found.sessions.push_back({n, g->GetObjId(), g->GrpName.CStr(), g->StoreSessionId});
        }
        if (found.tree >= 0)
            continue;
        Entries e;
        const int entries = EntriesOf(*r, e);
        for (int i = 0; i < entries && !ErrorPending(); ++i) {
            const int tree = e.tree[i];
            if (trees[tree] == nullptr)
                continue;
            const auto at = std::lower_bound(keys[tree].begin(), keys[tree].end(),
                                             std::make_pair(std::string(e.key[i]), INT32_MIN));
            if (at != keys[tree].end() && at->first == e.key[i]) {
                // A record keeps its number, and each of its entries names it: one that names
                // another number was not written with this record index.
                if (at->second == n)
                    continue;
                found.tree = tree;
                found.treeRecord = n;
                found.treeDamage = std::string("its tree ") + kTreeNames[tree] + " names " + e.key[i] + " as record " +
                                   std::to_string(at->second) + ", which the record index holds as record " +
                                   std::to_string(n);
                found.treeMismatch = "record " + std::to_string(n) + ", where the record index names it, holds a " +
                                     "record that the b-tree file names as record " + std::to_string(at->second);
                break;
            }
            if (TreeHolds(trees[tree], e.key[i]))
                continue;
            DVAnyRecordRead again;
            DVObjRecData* now = base.ReadCommitted(again, n) ? AsRecord(again.record) : nullptr;
            if (now == nullptr || !HasEntry(*now, tree, e.key[i]))
                continue;
            found.tree = tree;
            found.treeRecord = n;
            found.treeDamage = std::string("its tree ") + kTreeNames[tree] + " has no entry " + e.key[i] +
                               " for record " + std::to_string(n);
            found.treeMismatch = "record " + std::to_string(n) + ", where the record index names it, holds a " +
                                 "record that the b-tree file does not name";
            break;
        }
    }
    std::sort(found.ids.begin(), found.ids.end());
    found.ids.erase(std::unique(found.ids.begin(), found.ids.end()), found.ids.end());
    return !ErrorPending();
}

// The counter file is read after the records: a session that another program named since was
// handed out before it was named, so the counter read then holds it.
void DVORSAConnection::CheckNamedSessions(IndexCheck& found, const std::string& counter, const DIRECTORY* prjDir)
{
    if (ErrorPending() || found.sessions.empty() || !found.dataDamage.empty())
        return;
    int32_t held = -1;
    std::string state;
    const bool whole = DVStreamCounter::Peek(counter.c_str(), &held, &state);
    // A counter below the records' ids was put back from an older backup: it cannot tell.
    int32_t records = 0;
    for (int32_t id : found.ids)
        if (!NearTheTop(id))
            records = std::max(records, id);
    const bool tells = whole && held >= records;
    for (const IndexCheck::NamedSessions& named : found.sessions) {
        const int32_t session = named.session;
        if (session == 0 || (session > 0 && (tells ? session <= held : !NearTheTop(session))))
            continue;
        std::string why, file;
        int32_t inFile = 0;
        if (prjDir != nullptr) {
            char name[32];
            MakeHexFileName("doc", static_cast<uint32_t>(named.group), name);
            DIRECTORY dir = *prjDir;
            std::unique_ptr<char[]> path(DirFilePath(&dir, name));
            file = path != nullptr ? path.get() : name;
            inFile = DVLclDBData::HighestSessionInFile(path.get(), why);
        }
        if (session > 0 && inFile == session)
            continue;   // the store's file holds it: a counter put back alone
        if (!tells && session > 0 && inFile >= 0 && !file.empty()) {
            // Only the store's file contradicts the record: the counter cannot tell whether it
            // handed the session out. The store's file holds every session of the category's
            // objects, so its own value loses nothing.
            found.storeSessions.push_back({named.recNum, named.group, named.name, session, inFile});
            found.storeSessionsFound +=
                std::string(found.storeSessionsFound.empty() ? "" : "; ") + "record " +
                std::to_string(named.recNum) + ", where the record index names it, is category \"" +
                QuotedText(named.name) + "\", whose store's sessions it names as " + std::to_string(session) +
                ", near the top of the ids, but the store's file " + file + " " +
                (inFile > 0 ? "holds sessions up to " + std::to_string(inFile) : std::string("holds none")) +
                ", and the counter file " + counter + " (which " + state + ") cannot tell";
            continue;
        }
        found.dataDamage = "record " + std::to_string(named.recNum) + ", where the record index names it, is " +
                           "category \"" + QuotedText(named.name) + "\", whose store's sessions it names as " +
                           std::to_string(session);
        if (session < 0) {
            found.dataDamage += ", below 0";
            return;
        }
        found.dataDamage += ": neither the counter file " + counter + " (which " + state + ")";
        if (!file.empty())
            found.dataDamage += " nor the store's file " + file + " (" +
                                (inFile < 0   ? "which cannot be read: " + why
                                 : inFile > 0 ? "whose sessions end at " + std::to_string(inFile)
                                              : std::string("which holds none")) +
                                ")";
        found.dataDamage += " accounts for that session";
        return;
    }
}

bool DVORSAConnection::FindRecordsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                               DVDiskTree* const (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                               IndexCheck& found)
{
    found.olderIndexes.clear();
    found.open.clear();
    if (ErrorPending() || prjDir == nullptr)
        return !ErrorPending();
    // The files that nothing names; one that an add of another program made since its keys were
    // read has them now.
    std::map<int32_t, std::string> unnamed;
    if (DIR* d = opendir(prjDir->path)) {
        while (dirent* e = readdir(d)) {
            int32_t id = 0;
            if (RecordFileId(e->d_name, &id) && !std::binary_search(found.ids.begin(), found.ids.end(), id))
                unnamed[id] = e->d_name;
        }
        closedir(d);
    }
    for (auto it = unnamed.begin(); it != unnamed.end() && !ErrorPending();) {
        const char* key = DVDiskTree::FormatKey(it->first);
        const bool keyed = (trees[kDoc] != nullptr && TreeHolds(trees[kDoc], key)) ||
                           (trees[kDocGrp] != nullptr && TreeHolds(trees[kDocGrp], key));
        it = keyed ? unnamed.erase(it) : std::next(it);
    }
    if (unnamed.empty() || ErrorPending())
        return !ErrorPending();
    // Each file with what its record calls it, as its versions stand.
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    if (!ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole))
        return !ErrorPending();
    std::map<int32_t, std::string> files;   // the records of such files, by id, with the file's name
    for (const auto& [id, name] : unnamed) {
        const auto r = records.find(id);
        if (r == records.end())
            continue;
        // Only a version that no entry names: one that an entry names is that record's, whatever
        // the file is.
        const std::vector<FoundVersion>& of = r->second.versions;
        const int16_t type = AsRecord(of.front().record)->GetObjType();
        if ((type != kObjTypeDoc && type != kObjTypeDocGrp) ||
            std::none_of(of.begin(), of.end(), [](const FoundVersion& v) { return v.namedLength < 0; }))
            continue;
        files[id] = name;
    }
    if (files.empty())
        return true;
    // Named: every record whose newer version a recovery keeps, those of the files with them.
    std::map<int32_t, std::string> named;
    NewerKept(records, prjDir, files, named, found.open);
    std::vector<std::string> held, more;
    for (const auto& [id, what] : named)
        (files.count(id) != 0 ? held : more).push_back(what);
    if (held.empty())
        return true;
    found.olderIndexes = "the data file holds the records of " + ListOf(held) + " in " + prjDir->path +
                         ", which neither of them names";
    if (!more.empty())
        found.olderIndexes += ", and " + ListOf(more) +
                              (more.size() == 1 ? " in a version newer than the one that they name"
                                                : " in versions newer than those that they name");
    return true;
}

bool DVORSAConnection::ReadRecordsWhole(DVDbase& base, bool ascii, const char* counterFile,
                                        DVDiskTree* const (&trees)[kTreeCount],
                                        std::map<int32_t, RecordVersions>& records, int32_t& notWhole,
                                        DVDbWriteOrder* writeOrder)
{
    records.clear();
    std::vector<FoundVersion> versions, freed;
    DVDbWriteOrder own;
    DVDbWriteOrder& order = writeOrder != nullptr ? *writeOrder : own;
    if (ErrorPending() || !ReadDataFileWhole(base, ascii, counterFile, versions, notWhole, &order, &freed))
        return false;
    // Each record's number in the index, as its own tree names it.
    std::map<int32_t, int32_t> recordOf;
    bool treesRead = true;
    for (int tree : {kPrj, kPrjEnt, kDocGrp, kDoc, kExpObj}) {
        treesRead = treesRead && trees[tree] != nullptr;
        if (trees[tree] == nullptr)
            continue;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            int32_t id = 0;
            if (strlen(key) == 8 && HexId(key, &id))
                recordOf[id] = recNum;
        });
        treesRead = treesRead && !ErrorPending();
        gError.Clear();
    }
    for (const FoundVersion& v : versions)
        records[AsRecord(v.record)->GetObjId()].versions.push_back(v);
    std::map<int32_t, const FoundVersion*> freedAt;
    for (const FoundVersion& v : freed)
        freedAt[v.position] = &v;
    // The blocks that the index names for each record, by its number, whatever they hold now.
    std::vector<DVDbEntry> entries;
    if (!base.Entries(entries))
        gError.Clear();
    // The index names version v of record id as it is, in the record's own entry.
    auto namedAsItIs = [&](int32_t id, const FoundVersion& v) {
        const auto own = recordOf.find(id);
        return v.Named() && (!treesRead || (own != recordOf.end() && own->second == v.namedBy));
    };
    for (auto& [id, record] : records) {
        std::vector<bool> known(record.versions.size());
        const auto own = recordOf.find(id);
        for (size_t i = 0; i < record.versions.size(); ++i)
            known[i] = namedAsItIs(id, record.versions[i]);
        record.known = known;
        if (own != recordOf.end() && own->second >= 1 && static_cast<size_t>(own->second) <= entries.size()) {
            const DVDbEntry& e = entries[static_cast<size_t>(own->second) - 1];
            if (e.state == 0 && e.reserver == 0)
                record.named = NamedBlocks{e.dataPos, e.prevPos};
            // The version that the index was written with, in use or freed since.
            const FoundVersion* held = nullptr;
            for (const FoundVersion& v : record.versions)
                held = v.position == e.dataPos ? &v : held;
            if (const auto at = freedAt.find(e.dataPos); held == nullptr && at != freedAt.end())
                held = at->second;
            if (held != nullptr && held->length == e.dataLen && AsRecord(held->record)->GetObjId() == id)
                record.indexed = held->record;
        }
    }
    // What the records tell of the order besides the blocks: the two versions that a record keeps in
    // use are its newest, so a version of it left in a freed block was written before both; and of
    // two versions of a category, the one that names a later session of its store is the later.
    DVDbVersionOrder told(order);
    for (const FoundVersion& v : freed)
        if (const auto at = records.find(AsRecord(v.record)->GetObjId()); at != records.end())
            at->second.freed.push_back(v);
    for (const auto& [id, record] : records) {
        std::vector<const FoundVersion*> all;
        for (const FoundVersion& v : record.versions)
            all.push_back(&v);
        for (const FoundVersion& f : record.freed) {
            for (const FoundVersion& v : record.versions)
                told.AddBefore(f.position, v.position);
            all.push_back(&f);
        }
        for (const FoundVersion* a : all) {
            auto* ga = dynamic_cast<DVDocGrpRecData*>(a->record.Get());
            for (const FoundVersion* b : all) {
                auto* gb = dynamic_cast<DVDocGrpRecData*>(b->record.Get());
                if (ga != nullptr && gb != nullptr && ga->StoreSessionId != 0 &&
                    gb->StoreSessionId > ga->StoreSessionId)
                    told.AddBefore(a->position, b->position);
            }
        }
    }
    told.Settle();
    // A version in a block that the index names as another record's, or with another length, was
    // written since the index: the block held the version that the index names there when the index
    // was written, and was handed out again since. So was every version of the record written after
    // it, one in a block that the index names as the record's own with its length too (the block
    // handed out again to a later version as long): that one is not the index's.
    for (auto& [id, record] : records) {
        std::vector<int32_t> since;
        for (size_t i = 0; i < record.versions.size(); ++i)
            if (record.versions[i].namedLength >= 0 && !record.known[i])
                since.push_back(record.versions[i].position);
        for (const FoundVersion& f : record.freed)
            if (f.namedLength >= 0 && !namedAsItIs(id, f))
                since.push_back(f.position);
        for (size_t k = 0; k < since.size(); ++k) {
            for (size_t j = 0; j < record.versions.size(); ++j) {
                if (!record.known[j] || !told.WrittenAfter(record.versions[j].position, since[k]))
                    continue;
                record.known[j] = false;
                since.push_back(record.versions[j].position);
                if (record.indexed.Get() == record.versions[j].record.Get())
                    record.indexed = RefCntObj();
            }
        }
    }
    for (auto& [id, record] : records)
        record.choice = ChooseVersion(record.versions, record.known, record.freed, told, record.named);
    return true;
}

bool DVORSAConnection::RecoveredVersion(int32_t id, const RecordVersions& record,
                                        const std::map<int32_t, int32_t>& chosen, const DIRECTORY* prjDir,
                                        size_t& kept, size_t& prev, std::string* why)
{
    const std::vector<FoundVersion>& of = record.versions;
    kept = record.choice.kept;
    prev = record.choice.prev;
    const auto choice = chosen.find(id);
    for (size_t i = 0; choice != chosen.end() && i < of.size(); ++i) {
        if (of[i].position == choice->second && i != kept) {
            prev = kept;
            kept = i;
        }
    }
    DVObjRecData* r = AsRecord(of[kept].record);
    if (prjDir == nullptr || (r->GetObjType() != kObjTypeDoc && r->GetObjType() != kObjTypeDocGrp))
        return true;
    char name[32];
    MakeHexFileName("doc", static_cast<uint32_t>(id), name);
    DIRECTORY dir = *prjDir;
    std::unique_ptr<char[]> file(DirFilePath(&dir, name));
    struct stat st {};
    if (file != nullptr && lstat(file.get(), &st) == 0)
        return true;
    if (why != nullptr)
        *why = "Not recovered: the " + RecordWhat(r) + ", whose file " + (file != nullptr ? file.get() : name) +
               " is not there.";
    return false;
}

void DVORSAConnection::NewerKept(const std::map<int32_t, RecordVersions>& records, const DIRECTORY* prjDir,
                                 const std::map<int32_t, std::string>& notes, std::map<int32_t, std::string>& named,
                                 std::vector<DVOpenVersions>& open)
{
    named.clear();
    open.clear();
    // Ids are handed out in order: a record with an id below one that the index names as it is
    // was there when the index was written.
    int32_t knownUpTo = 0;
    for (const auto& [id, record] : records)
        if (std::find(record.known.begin(), record.known.end(), true) != record.known.end())
            knownUpTo = std::max(knownUpTo, id);
    for (const auto& [id, record] : records) {
        size_t kept = 0, prev = 0;
        if (!RecoveredVersion(id, record, {}, prjDir, kept, prev))
            continue;
        // The version that it keeps, or those that it asks the user to choose from.
        const std::vector<size_t> candidates =
            record.choice.open.size() > 1 ? record.choice.open : std::vector<size_t>{kept};
        // The record by a name of its own: a lambda cannot capture a structured binding under clang 14.
        const auto& held = record;
        const bool newer = std::any_of(candidates.begin(), candidates.end(), [&](size_t i) {
            return !(held.known[i] && held.versions[i].namedAsData);
        });
        if (!newer)
            continue;
        const auto note = notes.find(id);
        named[id] = ChosenWhat(record, note != notes.end() ? note->second.c_str()
                                       : id <= knownUpTo    ? "saved since"
                                                            : nullptr);
        if (record.choice.open.size() > 1)
            open.push_back(OpenOf(id, record));
    }
}

bool DVORSAConnection::FindVersionsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                                DVDiskTree* const (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                                IndexCheck& found)
{
    if (ErrorPending())
        return false;
    // The versions in blocks that no entry names, and the record and the block of each record's
    // current version, by its id. Most often no block is without an entry, and nothing more is read.
    found.open.clear();
    const int32_t counter = CounterFileValue(counterFile);
    // The versions apart from the records' current ones (in blocks that no entry names, or that
    // an entry names as a previous version), and the record and the block of each record's current
    // version, by its id.
    std::vector<FoundVersion> apart;
    std::map<int32_t, std::pair<int32_t, int32_t>> current;
    std::map<int32_t, int32_t> idOf;   // by record number: the id of its current version
    // The blocks that entries name as their records' previous versions: the record, position and
    // length named, and the id of the record that each holds whole with that length (0: none).
    struct Previous {
        int32_t record, position, length, id;
    };
    std::vector<Previous> previous;
    DVDbWriteOrder order;
    const bool walked = base.ForEachVersionInUse(
        [&](const DVDbVersion& v, const char* bytes) {
            if (!v.namedAsData) {
                FoundVersion f;
                const bool whole = ReadWholeVersion(v, bytes, ascii, counter, f);
                if (whole)
                    apart.push_back(f);
                if (v.namedLength >= 0)
                    previous.push_back({v.namedBy, v.position, v.namedLength,
                                        whole && f.Named() ? AsRecord(f.record)->GetObjId() : 0});
                return;
            }
            const int32_t id = ProbeOf(v, bytes, ascii).id;
            if (id > 0) {
                current[id] = {v.namedBy, v.position};
                idOf[v.namedBy] = id;
            }
        },
        &order);
    if (!walked)
        return !ErrorPending();
    // The block that an entry names as its record's previous version holds that version, whole, with
    // the length that the entry gives it, whatever a program killed at any point left (a block is
    // written before an entry names it, and freed only once none does). One that holds another
    // record, or the record with another length, or nothing whole, was not written with this index:
    // a data file older than the index, or an index older than the data file, which reused the block
    // since. Which of them, the check of a data file that does not match its index judges.
    for (const Previous& p : previous) {
        const auto of = idOf.find(p.record);
        if (p.id != 0 && of != idOf.end() && of->second == p.id)
            continue;
        DVDbEntry e{};
        if (!base.EntryOf(p.record, e))
            return false;
        if (e.state == 'I' || e.prevPos != p.position || e.prevLen != p.length || e.prevPos == e.dataPos)
            continue;   // written again since it was read
        found.dataDamage = "record " + std::to_string(p.record) + ", where the record index names its previous " +
                           "version, " +
                           (p.id == 0 ? std::string("holds no whole record of that length")
                                      : of == idOf.end() || of->second != p.id ? std::string("holds another record")
                                                                                : std::string("holds another version"));
        return true;
    }
    if (apart.empty())
        return true;
    // Written since: a version in a block that no entry names, written after the record's current
    // one, beside an entry that keeps no previous version (the record was added and not reserved
    // again before the index was written). Beside an entry that keeps another previous version,
    // whose block still holds it (as looked at above), the record was not reserved since, or the
    // block was freed and taken again by a version as long: that tells nothing. A write that failed
    // or was killed before its entry was stored leaves its block beside an entry whose reservation,
    // once ended, names the current version twice: such a version, and one saved since beside an
    // entry that named it twice already (a record reserved and left as it was), cannot be told
    // apart, and neither is taken.
    std::set<int32_t> saved;
    for (const FoundVersion& v : apart) {
        const int32_t id = AsRecord(v.record)->GetObjId();
        const auto at = current.find(id);
        if (at == current.end() || saved.count(id) != 0 || v.namedLength >= 0 ||
            !order.WrittenAfter(v.position, at->second.second))
            continue;
        DVDbEntry e{};
        if (!base.EntryOf(at->second.first, e))
            return false;
        if (e.state == 0 && e.reserver == 0 && e.dataPos == at->second.second && e.prevPos == 0)
            saved.insert(id);
    }
    if (saved.empty())
        return true;
    // Named as their versions stand.
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    if (!ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole))
        return !ErrorPending();
    // Named: every record whose newer version a recovery keeps, those saved since among them.
    std::map<int32_t, std::string> kept;
    NewerKept(records, prjDir, {}, kept, found.open);
    if (kept.empty())
        return true;
    std::vector<std::string> named;
    for (const auto& [id, what] : kept)
        named.push_back(what);
    found.indexAlone = true;
    found.olderIndexes = "the data file holds " + std::to_string(named.size()) +
                         (named.size() == 1 ? " record in a version newer than the one that the record index names"
                                            : " records in versions newer than those that the record index names") +
                         ": " + ListOf(named);
    return true;
}

bool DVORSAConnection::FindNewerRecordsInTheDataFile(DVDbase& base, bool ascii, DVDiskTree* const (&trees)[kTreeCount],
                                                     const char* counterFile, const DIRECTORY* prjDir,
                                                     const std::string& mismatch, IndexCheck& found)
{
    found.olderIndexes.clear();
    found.indexAlone = false;
    found.open.clear();
    if (ErrorPending())
        return false;
    // The highest id that the b-trees name: every record's, and its group's, project's or parent's;
    // the number under which each record's own tree names it; and the ids of the records that a
    // tree of records names by a number past the index's count.
    const int32_t count = base.GetRecordCount();
    int32_t keyed = 0;
    std::set<int32_t> pastCount;
    std::map<int32_t, int32_t> numberOf;
    for (int tree = 0; tree < kTreeCount && !ErrorPending(); ++tree) {
        if (trees[tree] == nullptr)
            continue;
        // A record's own tree, keyed by its id alone.
        const bool ofRecords = tree == kPrj || tree == kPrjEnt || tree == kDocGrp || tree == kDoc || tree == kExpObj;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            IdsOfKey(key, tree == kExpObjExpTypeObjId, [&](int32_t id) { keyed = std::max(keyed, id); });
            int32_t id = 0;
            if (!ofRecords || strlen(key) != 8 || !HexId(key, &id))
                return;
            numberOf[id] = recNum;
            if (recNum > count)
                pastCount.insert(id);
        });
    }
    std::vector<DVDbEntry> entries;
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    DVDbWriteOrder order;
    if (ErrorPending() || !base.Entries(entries) ||
        !ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole, &order))
        return !ErrorPending();
    bool alone = false;
    Older older = WhichIsOlder(entries, keyed, pastCount, numberOf, records, prjDir, alone);
    // The record index and the data file put back together from a backup beside a newer b-tree file:
    // the data file lacks every record that the b-tree file names past the index's count, and it and
    // the index agree with each other as every open checks them (each record that the index names
    // reads whole there, and no version saved since is one that the index does not know).
    const bool heldPastCount =
        std::any_of(pastCount.begin(), pastCount.end(), [&](int32_t id) { return records.count(id) != 0; });
    if (older == kDataFileOlder && found.namesBeyondCount && mismatch == found.indexDamage &&
        found.dataDamage.empty() && !pastCount.empty() && !heldPastCount) {
        IndexCheck apart = found;
        apart.olderIndexes.clear();
        if (!FindVersionsPastTheIndex(base, ascii, counterFile, trees, prjDir, apart))
            return false;
        if (apart.olderIndexes.empty() && apart.dataDamage.empty()) {
            const size_t n = pastCount.size();
            found.bTreeNewer = "it names " + (n == 1 ? std::string("a record") : std::to_string(n) + " records") +
                               " past the " + std::to_string(count) + " records of the record index, and the data " +
                               "file holds " + (n == 1 ? "no such record" : "none of them");
            return true;
        }
    }
    // Where nothing tells, a record that the index names under a number whose block holds another
    // record, which the b-tree file does not name so, while the b-tree file names under that number
    // a record that the data file holds elsewhere, shows a data file that does not match: a b-tree
    // file older than the other two would name, under a number given again since, a record gone.
    bool elsewhere = false;
    for (const auto& [id, n] : numberOf)
        elsewhere = elsewhere || (found.tree >= 0 && n == found.treeRecord && records.count(id) != 0);
    // Else the blocks that the index names, beside the data file's order of its versions.
    if (older == kNothingTells && !elsewhere)
        older = WhatTheBlocksShow(base, ascii, CounterFileValue(counterFile), entries, numberOf, alone);
    if (older == kDataFileOlder || (older == kNothingTells && elsewhere))
        found.dataDamage = mismatch;
    if (older != kIndexFilesOlder)
        return true;
    // The sessions of the stores that the index names as they were then; a block that it names
    // and that holds a category made since does not count.
    int32_t known = keyed;
    for (const auto& [id, record] : records) {
        for (const FoundVersion& v : record.versions) {
            auto* g = dynamic_cast<DVDocGrpRecData*>(v.record.Get());
            if (g != nullptr && v.Named() && id <= keyed)
                known = std::max(known, g->StoreSessionId);
        }
    }
    // Records that the index does not name as they are, with an id handed out after every one
    // that the index files know, or a category saved in a session after them; or a record that
    // the index knows, whose newest version lies in a block that no entry names and was written
    // after the version that the index names as its current one (where that is still there as the
    // index names it).
    std::set<int32_t> newer;
    for (const auto& [id, record] : records) {
        const std::vector<FoundVersion>& of = record.versions;
        bool past = false;
        bool since = false;
        for (const FoundVersion& v : of) {
            DVObjRecData* r = AsRecord(v.record);
            if (v.Named() || r == nullptr)
                continue;
            auto* g = dynamic_cast<DVDocGrpRecData*>(r);
            past = past || pastCount.count(id) > 0;
            since = since || id > keyed || (g != nullptr && g->StoreSessionId > known);
        }
        alone = alone || past;
        // A record that the index knows, written again since: the version kept (or one of those
        // that nothing orders) is one that the index does not know, in a block that no entry names
        // or that the index names with another length; or, where the trees name the record (a
        // b-tree file older than the record, which does not, leaves every version of it unknown),
        // one that the index names as another record's, or one written after such a version (see
        // ReadRecordsWhole).
        if (!past && !since) {
            bool unknown = !record.known[record.choice.kept];
            for (size_t i : record.choice.open)
                unknown = unknown || !record.known[i];
            const bool keyedHere = numberOf.count(id) != 0;
            for (size_t i = 0; i < of.size() && unknown && !since; ++i)
                since = of[i].namedLength < 0 || (!of[i].namedAsData && !of[i].Named()) ||
                        (keyedHere && !record.known[i]);
        }
        if (!past && !since)
            continue;
        newer.insert(id);
    }
    if (newer.empty())
        return true;
    found.indexAlone = alone;
    // Named: every record whose newer version a recovery keeps.
    std::map<int32_t, std::string> kept;
    NewerKept(records, prjDir, {}, kept, found.open);
    std::vector<std::string> list;
    for (const auto& [id, what] : kept)
        list.push_back(what);
    // Records that the index files know, only changed since, are named as in newer versions.
    const bool changed = std::all_of(kept.begin(), kept.end(), [&](const auto& k) {
        return numberOf.count(k.first) != 0 && pastCount.count(k.first) == 0;
    });
    found.olderIndexes = mismatch;
    if (!list.empty())
        found.olderIndexes += ", and the data file holds " + std::to_string(list.size()) +
                              (list.size() == 1 ? " record" : " records") +
                              (changed ? (list.size() == 1 ? " in a version newer than the one that "
                                                           : " in versions newer than those that ")
                                       : std::string(" newer than any that ")) +
                              (alone ? "the record index names" : "they name") + ": " + ListOf(list);
    return true;
}

void DVORSAConnection::OpenChecked(const char* dataSource, DVDbase& base, DVFileStream& index, DVFileStream& data,
                                   DVFileStream& bt, DVDiskTree* (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                   IndexCheck& found, DVORSARefusal& refusal, bool takeSession)
{
    // A wait for another program's lock that was given up is no fault of the files: the open fails
    // at once, refusing nothing and reporting no damage.
    DVLockWaitFor waitFor(DataSourceWaitedFor(DVString(dataSource)));
    auto gaveUp = [&] {
        if (!waitFor.GaveUp())
            return false;
        if (!ErrorPending())
            DV_FAIL(kErrStreamLockBytesWait);
        return true;
    };
    // A tree that cannot be opened is told after the records, which a backup must mend first.
    DVDiskTree* refused = nullptr;
    int32_t treeCode = 0;
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        const int32_t n = DVORSADataSource::GetBTreeNumber(dataSource, kTreeNames[i]);
        if (n < 0) {
            DV_FAIL(kErrInternal);
            return;
        }
        trees[i] = new (std::nothrow) DVDiskTree(&bt, n, 0);
        if (trees[i] == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return;
        }
        if (gaveUp())
            return;
        if (ErrorPending()) {
            refused = trees[i];
            treeCode = gError.GetCode();
            gError.Clear();
            break;
        }
    }
    // The records are checked even beside a tree that cannot be read: a rebuild from them is
    // offered only when they are whole. The trees that opened are checked against them.
    DVDiskTree* readable[kTreeCount] = {};
    for (int i = 0; i < kTreeCount; ++i)
        readable[i] = trees[i] != refused ? trees[i] : nullptr;
    // Checked before the index's session is taken, so that a refused index is left as it was.
    bool sessionsUnaccounted = false;   // a record's field, not a mismatch of the index files
    base.Open([&] {
        if (!CheckTreesAgainstRecords(base, readable, found))
            return false;
        if (!found.indexDamage.empty()) {
            base.NoteDamage(found.indexDamage);
            return false;
        }
        if (!found.dataDamage.empty())
            return false;
        // Index files older than the data file: the trees lack the newer records' entries too,
        // and what mends it is said as such, not as a damaged b-tree file.
        const std::string counter = CounterFileBeside(data.GetName());
        if (refused == nullptr && !FindRecordsPastTheIndex(base, data.IsASCII(), counter.c_str(), readable, prjDir, found))
            return false;
        if (!found.olderIndexes.empty())
            return false;
        // A record saved since in a version that the record index does not name.
        if (refused == nullptr &&
            !FindVersionsPastTheIndex(base, data.IsASCII(), counter.c_str(), readable, prjDir, found))
            return false;
        if (!found.olderIndexes.empty() || !found.dataDamage.empty())
            return false;
        CheckNamedSessions(found, CounterFileBeside(data.GetName()), prjDir);
        sessionsUnaccounted = !found.dataDamage.empty();
        if (sessionsUnaccounted || !found.storeSessions.empty())
            return false;
        if (refused == nullptr && found.tree >= 0)
            refused = trees[found.tree];
        if (refused != nullptr && found.tree >= 0 && refused == trees[found.tree])
            refused->NoteDamage(found.treeDamage);
        return refused == nullptr;
    }, takeSession);
    if (gaveUp())
        return;
    // An index that does not match the data file (an entry naming a block that it holds free, or
    // one holding another record) is the data file's damage, or a data file older than the index,
    // or index files older than the data file, which has given their blocks to newer records since:
    // the data file read without the index tells the last.
    std::string mismatch;
    if (base.NamesFreeBlock())
        mismatch = base.Damage();
    else if (base.Damage()[0] == '\0' && !found.dataDamage.empty() && !sessionsUnaccounted)
        mismatch = found.dataDamage;
    else if (found.namesBeyondCount && base.Damage() == found.indexDamage)
        mismatch = found.indexDamage;   // a record index older than the b-tree file, or cut short
    else if (base.Damage()[0] == '\0' && found.olderIndexes.empty() && found.tree >= 0 && refused != nullptr &&
             refused == trees[found.tree])
        mismatch = found.treeMismatch;
    if (!mismatch.empty() && found.olderIndexes.empty()) {
        const int32_t code = gError.GetCode();
        gError.Clear();
        const std::string counter = CounterFileBeside(data.GetName());
        FindNewerRecordsInTheDataFile(base, data.IsASCII(), readable, counter.c_str(), prjDir, mismatch, found);
        ReportAndClear();
        gError.SetCode(code != 0 ? code : static_cast<int32_t>(kErrIO));
    }
    if (!found.olderIndexes.empty()) {
        ReportOlderIndexes(refusal, index, bt, data, found.olderIndexes, found.indexAlone, found.open);
        return;
    }
    if (!found.bTreeNewer.empty()) {
        ReportNewerBTree(refusal, bt, index, data, found.bTreeNewer);
        return;
    }
    ReportDamagedRecords(refusal, base, index, data, found.dataDamage);
    if (refused != nullptr && base.Damage()[0] == '\0' && found.dataDamage.empty()) {
        ReportDamagedBTree(refusal, refused, bt);
        if (treeCode != 0) {
            gError.Clear();
            gError.SetCode(treeCode);
        }
    }
    if (refusal.kind == DVORSARefusal::kNone && base.Damage()[0] == '\0' && !found.storeSessions.empty())
        ReportStoreSessions(refusal, data, found.storeSessionsFound, found.storeSessions);
}
