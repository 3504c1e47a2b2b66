#include "foundation/dbase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/cntstrm.h"
#include "foundation/console.h"
#include "foundation/dbaseint.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 7

using namespace dbase;

namespace {

constexpr int32_t kClassCount = 100;
constexpr int32_t kGranularity = 128;
// The most entries that Commit and Rollback read or write with one call.
constexpr size_t kMaxRun = 1024;

}  // namespace

// ---- Database ---------------------------------------------------------------------------------

DVDbase::DVDbase(DVStream* indexStream, DVStream* dataStream)
    : DVDbIndex(indexStream), data_(dataStream), alloc_(dataStream, kClassCount, kGranularity)
{
}

DVDbase::~DVDbase()
{
    // A closed session must not leave reservations or added records behind.
    if (logCount_ > 0)
        WithCodeSetAside([&] { Rollback(); });
}

void DVDbase::Create()
{
    if (ErrorPending())
        return;
    alloc_.Create();
    CreateHeader();
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

void DVDbase::Open(const std::function<bool()>& also, bool takeSession)
{
    OpenChecked([&] { return CheckIndex() && (!also || also()); }, takeSession);
}

void DVDbase::OpenToRead()
{
    OpenChecked(nullptr, false);
}

void DVDbase::OpenChecked(const std::function<bool()>& check, bool takeSession)
{
    if (ErrorPending())
        return;
    damage_.clear();
    dataDamaged_ = false;
    namesFreeBlock_ = false;
    alloc_.Open();
    OpenHeader(check, takeSession);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

void DVDbase::TakeNextSession()
{
    if (ErrorPending())
        return;
    if (logCount_ != 0) {
        DV_FAIL(kErrInternal);
        return;
    }
    TakeSessionNumber();
}

// Reads the header and every entry that the count names, under the header lock (no entry is added
// meanwhile), and writes nothing. Every state that a program killed at any file access leaves
// passes: the entry (or part of one) that an add left beyond the count, entries reserved by dead
// sessions, added entries without data, versions whose blocks were leaked. What no program writes
// fails: a state byte, a reference count or a session that no session gives, a position outside
// the data file's blocks, a free chain leaving the entries, a record without data, more beyond
// the count than one add leaves (what a file zeroed in part or whole shows). Nor does any program
// leave an entry naming a block on the data file's free lists, or a list that leads astray: that
// is the data file's damage, or a data file that is not the index's (DataDamaged).
bool DVDbase::CheckIndex()
{
    const bool took = !headerLocked_;
    if (!LockHeader())
        return false;
    auto damaged = [&](int32_t n, const std::string& what) {
        if (damage_.empty())
            damage_ = n > 0 ? "the entry of record " + std::to_string(n) + " " + what : what;
        return false;
    };
    bool sound = true;
    // Read again under the lock: an add of another program may have raised it since.
    const int32_t count = GetRecordCount();
    const int32_t size = index_->GetSize();
    const int32_t freeHead = freeHead_.GetValue();
    if (ErrorPending()) {
        sound = false;
    } else if (count < 0 || entrySize_ <= 0 ||
               static_cast<int64_t>(count) * entrySize_ + headerSize_ > static_cast<int64_t>(size)) {
        sound = damaged(0, "the file is shorter than its record count, " + std::to_string(count) + ", says");
    } else if (freeHead < 0 || freeHead > count) {
        sound = damaged(0, "its first free record, " + std::to_string(freeHead) + ", is not one of its " +
                               std::to_string(count) + " records");
    } else {
        // An add writes its entry before the count: killed in between, it leaves that entry, or a
        // part of it, added and never anything else.
        const int64_t beyond = static_cast<int64_t>(size) - headerSize_ - static_cast<int64_t>(count) * entrySize_;
        if (beyond > entrySize_) {
            sound = damaged(0, "it holds " + std::to_string(beyond) + " bytes beyond the entries of its " +
                                   std::to_string(count) + " records");
        } else if (beyond == entrySize_ && ReadEntry(count + 1) && entry_.state != 'A') {
            sound = damaged(0, "the entry after its " + std::to_string(count) + " records is not one that an add left");
        } else if (ErrorPending()) {
            gError.Clear();
            sound = damaged(count + 1, "cannot be decoded");
        }
    }
    // The free blocks, and the entries read while no block is taken or given back: no entry
    // names a block that is free (a block is freed only once no entry names it).
    std::vector<int32_t> freeBlocks;
    bool allocLocked = false;
    if (sound) {
        alloc_.Lock();
        allocLocked = !ErrorPending();
        std::string found;
        if (allocLocked && !alloc_.CollectFree(freeBlocks, found) && !ErrorPending()) {
            damage_ = found;
            dataDamaged_ = true;
            sound = false;
        }
        if (ErrorPending())
            sound = false;
    }
    std::vector<DVDbEntry> entries;
    if (sound) {
        int32_t bad = 0;
        if (!ReadEntries(count, entries, bad))
            sound = bad > 0 ? damaged(bad, "cannot be decoded") : false;
    }
    if (allocLocked)
        WithCodeSetAside([&] { alloc_.Unlock(); });
    // Taken after the entries: sessions and blocks only grow, so whatever an entry read names is
    // within them.
    const int32_t sessions = sound ? sessionCounter_.GetValue() : 0;
    const int32_t dataSize = sound ? data_->GetSize() : 0;
    if (ErrorPending())
        sound = false;
    const int64_t firstBlock =
        static_cast<int64_t>(alloc_.GetTablePosition()) + (kClassCount + 1 + 2) * alloc_.GetLongWidth();
    auto version = [&](int32_t position, int32_t length) {
        if (position == 0)
            return length == 0;
        return position >= firstBlock && length >= 0 && length <= DVStreamAlloc::kBatchBytes &&
               static_cast<int64_t>(position) + length <= dataSize;
    };
    // A version where a block can be, whose end lies past the data file's.
    auto past = [&](int32_t position, int32_t length) {
        return position != 0 && position >= firstBlock && length >= 0 && length <= DVStreamAlloc::kBatchBytes &&
               static_cast<int64_t>(position) + length > dataSize;
    };
    const int32_t header = 2 * alloc_.GetLongWidth();
    auto isFree = [&](int32_t position) {
        return position != 0 &&
               std::binary_search(freeBlocks.begin(), freeBlocks.end(), static_cast<int64_t>(position) - header);
    };
    char hex[8];
    for (size_t i = 0; sound && i < entries.size(); ++i) {
        const DVDbEntry& e = entries[i];
        const int32_t n = static_cast<int32_t>(i + 1);
        if (e.state != 0 && e.state != 'A' && e.state != 'D' && e.state != 'I') {
            snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(e.state)));
            sound = damaged(n, std::string("has the state byte ") + hex);
        } else if (e.refCount != 0) {
            sound = damaged(n, "has the reference count " + std::to_string(e.refCount));
        } else if (e.reserver < 0 || e.reserver > sessions) {
            sound = damaged(n, "is reserved by session " + std::to_string(e.reserver) + ", which never was");
        } else if (e.state == 'I' && (e.dataPos < 0 || e.dataPos > count)) {
            sound = damaged(n, "is free and chains to record " + std::to_string(e.dataPos) + ", which is not one of the " +
                                   std::to_string(count));
        } else if (e.state != 'I' && (past(e.dataPos, e.dataLen) || past(e.prevPos, e.prevLen))) {
            // A data file only grows: one that ends before a version that the index names is older
            // than the index (put back alone from a backup), or cut short.
            damage_ = "record " + std::to_string(n) + ", where the record index names it, lies past the end of the "
                      "data file";
            dataDamaged_ = true;
            sound = false;
        } else if (e.state != 'I' && (!version(e.dataPos, e.dataLen) || !version(e.prevPos, e.prevLen))) {
            sound = damaged(n, "names data outside the data file");
        } else if (e.state != 'I' && e.state != 'A' && (e.dataPos == 0 || (e.reserver != 0 && e.prevPos == 0))) {
            // Only an add is without data until its record is written; a committed record always
            // has a version, and a reserved one keeps it as its previous one.
            sound = damaged(n, "names no data");
        } else if (e.state != 'I' && (isFree(e.dataPos) || isFree(e.prevPos))) {
            // Whole entries and blocks of the data file that are not in use: the data file is not
            // the one that the index was written with.
            damage_ = "record " + std::to_string(n) + ", where the record index names it, is in a block that the "
                      "data file holds free";
            dataDamaged_ = true;
            namesFreeBlock_ = true;
            sound = false;
        }
    }
    if (took)
        UnlockHeader();
    return sound && !ErrorPending();
}

// The entries in runs, so that a large index costs a few reads and bounded memory.
bool DVDbase::ReadEntries(int32_t count, std::vector<DVDbEntry>& entries, int32_t& bad)
{
    bad = 0;
    std::vector<char> run;
    // A count up to the largest number: first runs one past it.
    for (int64_t first = 1; first <= count && !ErrorPending();) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kMaxRun, count - first + 1));
        const int32_t position = EntryPosition(static_cast<int32_t>(first));
        if (position < 0)
            return false;
        run.resize(static_cast<size_t>(n) * static_cast<size_t>(entrySize_));
        index_->SetPosition(position, 0);
        index_->ReadBytes(run.data(), static_cast<int32_t>(run.size()));
        for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
            if (!DecodeEntry(run.data() + static_cast<size_t>(i) * static_cast<size_t>(entrySize_))) {
                gError.Clear();
                bad = static_cast<int32_t>(first + i);
                return false;
            }
            entries.push_back(entry_);
        }
        first += n;
    }
    return !ErrorPending();
}

bool DVDbase::ForEachUnnamedVersion(const std::function<void(DVStream& version)>& fn)
{
    const bool ascii = data_->IsASCII();
    return ForEachVersionInUse([&](const DVDbVersion& v, const char* bytes) {
        if (v.namedLength >= 0)
            return;
        DVFixedMemStream version(const_cast<char*>(bytes), v.room);
        version.SetASCII(ascii);
        version.SetSize(v.room);
        fn(version);
    });
}

int32_t DVDbase::EntriesHeld()
{
    const int32_t count = GetRecordCount();
    const int32_t size = index_->GetSize();
    if (ErrorPending())
        return -1;
    if (count <= 0)
        return count;
    if (size <= headerSize_ || entrySize_ <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(count, (static_cast<int64_t>(size) - headerSize_) / entrySize_));
}

bool DVDbase::Entries(std::vector<DVDbEntry>& entries)
{
    entries.clear();
    if (ErrorPending())
        return false;
    const bool took = !headerLocked_;
    if (!LockHeader())
        return false;
    const int32_t count = EntriesHeld();
    int32_t bad = 0;
    const bool read = !ErrorPending() && ReadEntries(count, entries, bad) && bad == 0;
    if (took)
        WithCodeSetAside([&] { UnlockHeader(); });
    return read && !ErrorPending();
}

bool DVDbase::ForEachVersionInUse(const std::function<void(const DVDbVersion& version, const char* bytes)>& fn,
                                  DVDbWriteOrder* order, bool alsoFree)
{
    if (order != nullptr)
        *order = DVDbWriteOrder();
    if (ErrorPending())
        return false;
    const bool took = !headerLocked_;
    if (!LockHeader())
        return false;
    bool walked = false;
    alloc_.Lock();
    if (!ErrorPending()) {
        std::vector<int32_t> freeBlocks;
        std::vector<DVDbEntry> entries;
        std::string found;
        int32_t bad = 0;
        // This walk serves the recovery of an index whose count may say anything.
        const int32_t count = EntriesHeld();
        if (!ErrorPending() && alloc_.CollectFree(freeBlocks, found) && count >= 0 &&
            ReadEntries(count, entries, bad)) {
            const int32_t header = 2 * alloc_.GetLongWidth();
            // What the entries say of each block that they name: its position, the length given
            // and whether as a current version (the first entry that names it speaks). A position
            // comes from the file: the block before it is reckoned wide, so that one naming no
            // block, however far out, names none.
            struct Named {
                int64_t block;
                int32_t length;
                bool asData;
                int32_t record;
                bool operator<(const Named& o) const { return block < o.block; }
            };
            std::vector<Named> named;
            for (size_t i = 0; i < entries.size(); ++i) {
                const DVDbEntry& e = entries[i];
                const int32_t n = static_cast<int32_t>(i + 1);
                if (e.state != 'I') {
                    if (e.dataPos != 0)
                        named.push_back({static_cast<int64_t>(e.dataPos) - header, e.dataLen, true, n});
                    if (e.prevPos != 0 && e.prevPos != e.dataPos)
                        named.push_back({static_cast<int64_t>(e.prevPos) - header, e.prevLen, false, n});
                }
            }
            std::stable_sort(named.begin(), named.end());
            const bool ascii = data_->IsASCII();
            walked = alloc_.ForEachBlock([&](int32_t block, int32_t cls, char* bytes) {
                const bool free = std::binary_search(freeBlocks.begin(), freeBlocks.end(), block);
                if (order != nullptr) {
                    DVFixedMemStream link(bytes, header);
                    link.SetASCII(ascii);
                    link.SetSize(header);
                    int32_t next = 0;
                    link.Read(next);
                    if (ErrorPending())
                        return false;
                    order->Add(block, next, cls, free);
                }
                if (free && !alsoFree)
                    return true;
                DVDbVersion version;
                version.free = free;
                version.position = block + header;
                version.room = alloc_.BlockSize(cls) - header;
                const auto at = std::lower_bound(named.begin(), named.end(), Named{block, 0, false, 0});
                if (at != named.end() && at->block == block) {
                    version.namedLength = at->length;
                    version.namedAsData = at->asData;
                    version.namedBy = at->record;
                }
                fn(version, bytes + header);
                return !ErrorPending();
            });
            // The heads of the free lists, read under the same hold of the table.
            if (walked && order != nullptr && !ErrorPending()) {
                const int32_t width = alloc_.GetLongWidth();
                std::vector<char> table(static_cast<size_t>((kClassCount + 1) * width));
                data_->SetPosition(alloc_.GetTablePosition(), 0);
                data_->ReadBytes(table.data(), static_cast<int32_t>(table.size()));
                DVFixedMemStream heads(table.data(), static_cast<int32_t>(table.size()));
                heads.SetASCII(ascii);
                heads.SetSize(static_cast<int32_t>(table.size()));
                for (int32_t cls = 0; cls <= kClassCount && !ErrorPending(); ++cls) {
                    int32_t head = 0;
                    heads.Read(head);
                    order->SetHead(cls, head);
                }
                walked = !ErrorPending();
            }
        }
        WithCodeSetAside([&] { alloc_.Unlock(); });
    }
    if (took)
        WithCodeSetAside([&] { UnlockHeader(); });
    if (order != nullptr && walked && !ErrorPending())
        order->Build(2 * alloc_.GetLongWidth());
    return walked && !ErrorPending();
}

bool DVDbase::EntryOf(int32_t n, DVDbEntry& entry)
{
    if (ErrorPending() || n < 1)
        return false;
    if (n > recordCount_)
        GetRecordCount();
    if (ErrorPending() || n > recordCount_ || !LockEntry(n))
        return false;
    const bool read = ReadEntry(n);
    if (read)
        entry = entry_;
    UnlockEntry(n);
    return read && !ErrorPending();
}

bool DVDbase::IndexImage(const std::vector<DVDbEntry>& entries, std::string& image)
{
    image.clear();
    if (ErrorPending())
        return false;
    const int32_t start = freeHead_.GetPos();
    if (entrySize_ <= 0 || start < 0 || headerSize_ < start ||
        static_cast<int64_t>(entries.size()) * entrySize_ + headerSize_ > INT32_MAX) {
        DV_FAIL(kErrIO);
        return false;
    }
    const int32_t sessions = sessionCounter_.GetValue();
    if (ErrorPending())
        return false;
    // Whatever precedes the header stays as it is.
    image.resize(static_cast<size_t>(start));
    if (start > 0) {
        index_->SetPosition(0, 0);
        index_->ReadBytes(image.data(), start);
    }
    DVMemStream header;
    header.SetASCII(index_->IsASCII());
    for (int32_t v : {int32_t{0}, sessions, static_cast<int32_t>(entries.size())})
        header.Write(v);
    if (ErrorPending())
        return false;
    if (header.GetPosition() != headerSize_ - start) {
        DV_FAIL(kErrIO);
        return false;
    }
    image.append(header.GetBuffer(), static_cast<size_t>(header.GetPosition()));
    for (const DVDbEntry& e : entries) {
        entry_ = DVDbEntry{0, 0, 0, e.dataPos, e.dataLen, e.prevPos, e.prevLen};
        const char* coded = EncodeEntry();
        if (coded == nullptr)
            return false;
        image.append(coded, static_cast<size_t>(entrySize_));
    }
    return true;
}

// Positions come from index entries, which a damaged file may fill with anything: only one that
// can be the data of a block after the table is handed back.
bool DVDbase::Freeable(int32_t position) const
{
    const int32_t width = alloc_.GetLongWidth();
    const int64_t first =
        static_cast<int64_t>(alloc_.GetTablePosition()) + (kClassCount + 1 + 2) * width;
    return position >= first;
}

void DVDbase::FreeBlock(int32_t position)
{
    if (!Freeable(position))
        return;
    WithCodeSetAside([&] { alloc_.Free(position); });
}

int DVDbase::SetCursor(int32_t n)
{
    if (ErrorPending())
        return 0;
    if (n > recordCount_) {
        GetRecordCount();
        if (ErrorPending()) {
            DV_REPORT(kDebugHigh);
            return 0;
        }
    }
    if (n < 1 || n > recordCount_) {
        ConsolePrintf("Error: Atempt to set cursor out of range %ld\n", static_cast<long>(n));
        return 0;
    }
    cursor_ = n;
    return 1;
}

int DVDbase::NextRecord() { return SetCursor(cursor_ + 1); }

// Reserves the entry just read, in memory only; the caller stores it.
int DVDbase::Reserve(int32_t n, Reservation& reservation)
{
    if (entry_.state == 'I')
        return 0;
    if (entry_.reserver == session_)
        return 1;
    if (!ReserveEntry(n))
        return 0;
    reservation.newly = true;
    reservation.keptPos = entry_.prevPos;
    reservation.keptLen = entry_.prevLen;
    entry_.prevPos = entry_.dataPos;
    entry_.prevLen = entry_.dataLen;
    return 1;
}

// Stores the current entry of n. A new reservation is logged first and taken out of the log
// again when the entry cannot be written; a block that the entry no longer names is freed only
// once it is on disk, but for the previous version that a new reservation replaced, which is kept
// (kept_) until a new version is written or the session ends.
bool DVDbase::StoreEntry(int32_t n, const Reservation& reservation, int32_t freeAfter)
{
    if (ErrorPending())
        return false;
    const int32_t logPos = log_.GetPosition();
    if (reservation.newly)
        log_.Write(n);
    if (ErrorPending() || !WriteEntry(n)) {
        WithCodeSetAside([&] { log_.SetPosition(logPos, 0); });
        return false;
    }
    if (reservation.newly) {
        ++logCount_;
        kept_[n] = {reservation.keptPos, reservation.keptLen};
    }
    FreeBlock(freeAfter);
    return true;
}

int DVDbase::AddRecord(DVStreamObj& record)
{
    if (ErrorPending())
        return 0;
    if (!LockHeader()) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    // The entry lock of the new number is held from its first write to the write of the
    // record, so the entry just written need not be read back.
    const int32_t n = NewRecordNumber(true);
    int result = 0;
    if (n > 0) {
        record.RecNo = n;
        if (SetCursor(n))
            result = WriteLocked(record, n, true);
        if (!result) {
            GiveBackNumber(n);
            record.RecNo = 0;
        }
        UnlockEntry(n);
    }
    UnlockHeader();
    if (!result && ErrorPending())
        DV_REPORT(kDebugHigh);
    return result;
}

int DVDbase::WriteRecord(DVStreamObj& record)
{
    if (ErrorPending())
        return 0;
    const int32_t n = record.RecNo;
    if (n < 1 || !SetCursor(n))
        return 0;
    if (!LockEntry(n)) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    int result = WriteLocked(record, n, false);
    UnlockEntry(n);
    if (!result && ErrorPending())
        DV_REPORT(kDebugHigh);
    return result;
}

// The record is reserved (on disk, and in the log) before anything else; the new version is then
// coded, allocated and written; the entry then names it; only after that are the blocks that it
// replaces freed. A failure after the reservation leaves the record reserved by this session as
// its previous version (which the session's end puts back), any earlier one leaves the entry and
// the log as they were. added: entry_ holds the entry that NewRecordNumber has just written,
// already reserved by this session but not yet in its log.
int DVDbase::WriteLocked(DVStreamObj& record, int32_t n, bool added)
{
    if (!added && !ReadEntry(n))
        return 0;
    Reservation reservation;
    reservation.newly = added;
    if (!added && !Reserve(n, reservation))
        return 0;
    if (entry_.state == 'D') {
        ConsolePrintf("Atempt to write to Deleted record %ld\n", static_cast<long>(n));
        return 0;
    }
    // A record not reserved yet is reserved on disk before its new version is written: a program
    // killed after the write leaves the version beside an entry that its end names as current and
    // previous alike, never beside a committed entry, where it would pass for a version committed.
    if (!added && reservation.newly) {
        if (!StoreEntry(n, reservation, 0))
            return 0;
        reservation = Reservation{};
    }
    const int32_t ownOld =
        entry_.dataPos != 0 && entry_.dataPos != entry_.prevPos ? entry_.dataPos : 0;
    // The previous version that the reservation replaced goes back to the data file with the first
    // version written, just before the new one takes its block, under the same hold of the
    // allocator's table: the free list then hands the blocks out in the order that tells which
    // version is the newer (DVDbWriteOrder). A reservation that writes nothing keeps it for the
    // session's end, and so does a write whose wait for the table was given up.
    const auto kept = kept_.find(n);
    const int32_t replaced = kept != kept_.end() && kept->second.first != entry_.prevPos &&
                                     kept->second.first != entry_.dataPos && Freeable(kept->second.first)
                                 ? kept->second.first
                                 : 0;

    recordCoder_.SetASCII(data_->IsASCII());
    recordCoder_.SetPosition(0, 0);
    record.Write(recordCoder_);
    if (ErrorPending())
        return 0;
    const int32_t length = recordCoder_.GetPosition();
    // The allocator reports and clears its own failures; the code set here keeps the caller from
    // taking the session for sound and committing the rest of it.
    bool freed = false;
    const int32_t position = alloc_.Allocate(length > 0 ? length : 1, replaced, freed);
    if (kept != kept_.end() && (freed || position > 0))
        kept_.erase(kept);
    if (position <= 0 || ErrorPending()) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        return 0;
    }
    data_->LockBytesWait(position, 1);
    data_->SetPosition(position, 0);
    data_->WriteBytes(recordCoder_.GetBuffer(), length);
    WithCodeSetAside([&] { data_->UnlockBytes(position, 1); });
    if (ErrorPending()) {
        FreeBlock(position);
        return 0;
    }
    entry_.dataPos = position;
    entry_.dataLen = length;
    // When the entry cannot be stored the new block stays allocated: a write that failed part
    // way may still have named it, and a leaked block is harmless where a reused one is not.
    return StoreEntry(n, reservation, ownOld) ? 1 : 0;
}

int DVDbase::ReadVersion(DVStreamObj& record, int32_t position, int32_t length)
{
    if (position == 0) {
        ConsolePrintf("Atempt to read Null Record \n");
        return 0;
    }
    if (position < 0 || length < 0 || length > DVStreamAlloc::kBatchBytes - 2 * alloc_.GetLongWidth()) {
        DV_FAIL(kErrIO);
        return 0;
    }
    if (recordCoder_.GetSize() < length)
        recordCoder_.SetSize(length);
    if (ErrorPending())
        return 0;
    data_->SetPosition(position, 0);
    data_->ReadBytes(recordCoder_.GetBuffer(), length);
    if (ErrorPending())
        return 0;
    // The object reads from exactly the stored bytes: reading past them is a failure.
    DVFixedMemStream version(recordCoder_.GetBuffer(), length);
    version.SetASCII(data_->IsASCII());
    version.SetSize(length);
    record.Read(version);
    return ErrorPending() ? 0 : 1;
}

// Other sessions never see uncommitted data: a record reserved by another session reads as its
// previous (committed) version; this session reads its own newest one.
int DVDbase::ReadChosen(DVStreamObj& record, int32_t n)
{
    if (entry_.reserver != 0 && entry_.reserver != session_)
        return ReadVersion(record, entry_.prevPos, entry_.prevLen);
    if (entry_.state == 'D') {
        ConsolePrintf("Atempt to read Deleted record %ld\n", static_cast<long>(n));
        return 0;
    }
    return ReadVersion(record, entry_.dataPos, entry_.dataLen);
}

int DVDbase::ReadRecord(DVStreamObj& record)
{
    if (ErrorPending())
        return 0;
    const int32_t n = record.RecNo;
    if (n <= 0 || !SetCursor(n))
        return 0;
    if (!LockEntry(n)) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    int result = 0;
    if (ReadEntry(n)) {
        if (entry_.state == 'I')
            ConsolePrintf("Atempt to read Inactive record!\n");
        else
            result = ReadChosen(record, n);
    }
    UnlockEntry(n);
    if (!result && ErrorPending())
        DV_REPORT(kDebugHigh);
    return result;
}

int DVDbase::ReadCommitted(DVStreamObj& record, int32_t n)
{
    if (ErrorPending() || n < 1)
        return 0;
    if (n > recordCount_)
        GetRecordCount();
    if (ErrorPending() || n > recordCount_ || !LockEntry(n))
        return 0;
    int result = 0;
    if (ReadEntry(n) && entry_.state != 'I' && entry_.state != 'A') {
        result = entry_.reserver != 0 ? ReadVersion(record, entry_.prevPos, entry_.prevLen)
                                      : ReadVersion(record, entry_.dataPos, entry_.dataLen);
        if (result)
            record.RecNo = n;
    }
    UnlockEntry(n);
    return result;
}

int DVDbase::ReadCurrent(DVStreamObj& record)
{
    if (ErrorPending())
        return 0;
    record.RecNo = cursor_;
    return ReadRecord(record);
}

int DVDbase::ReserveRecord(DVStreamObj& record)
{
    recordGone_ = false;
    refusedBy_ = 0;
    if (ErrorPending())
        return 0;
    const int32_t n = record.RecNo;
    if (n <= 0 || !SetCursor(n))
        return 0;
    if (!LockEntry(n)) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    int result = 0;
    Reservation reservation;
    if (ReadEntry(n) && Reserve(n, reservation) && StoreEntry(n, reservation, 0)) {
        result = ReadChosen(record, n);
    } else if (!ErrorPending()) {
        recordGone_ = entry_.state == 'I';
        refusedBy_ = recordGone_ ? 0 : entry_.reserver;
    }
    UnlockEntry(n);
    if (!result && ErrorPending())
        DV_REPORT(kDebugHigh);
    return result;
}

int DVDbase::DeleteRecord(DVStreamObj& record)
{
    if (ErrorPending())
        return 0;
    const int32_t n = record.RecNo;
    if (n <= 0 || !SetCursor(n))
        return 0;
    if (!LockEntry(n)) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    int result = 0;
    Reservation reservation;
    if (ReadEntry(n) && Reserve(n, reservation)) {
        if (entry_.state == 'A') {
            // Added in this session: the entry goes to the free pool at once, then its blocks.
            const int32_t data = entry_.dataPos;
            const int32_t prev = entry_.prevPos != entry_.dataPos ? entry_.prevPos : 0;
            if (FreeRecord(n)) {
                FreeBlock(data);
                FreeBlock(prev);
                result = 1;
            }
        } else {
            entry_.state = 'D';
            deletes_ = true;
            result = StoreEntry(n, reservation, 0) ? 1 : 0;
        }
    }
    UnlockEntry(n);
    if (!result && ErrorPending())
        DV_REPORT(kDebugHigh);
    return result;
}

// Ends one logged record. An entry that is free, or that the disk does not show reserved by this
// session, is passed over: handling it again (after a failed pass) must change nothing.
bool DVDbase::EndEntry(int32_t n, bool commit)
{
    if (!ReadEntry(n))
        return false;
    int32_t freeAfter = 0;
    switch (EndDecided(n, commit, freeAfter)) {
    case kEndSkip:
    case kEndDone:
        return true;
    case kEndFailed:
        return false;
    case kEndRewrite:
        break;
    }
    if (!WriteEntry(n))
        return false;
    FreeBlock(freeAfter);
    return true;
}

// Decides the end of the entry in entry_ (of record n). A record whose entry goes to the free
// pool is handled here (kEndDone or kEndFailed); kEndRewrite leaves in entry_ what is to be
// written, and in freeAfter a block to free once it is written.
DVDbase::EndAction DVDbase::EndDecided(int32_t n, bool commit, int32_t& freeAfter)
{
    freeAfter = 0;
    if (entry_.state == 'I')
        return kEndSkip;
    if (entry_.reserver != session_) {
        ReleaseEntry(n);
        return kEndSkip;
    }
    const int32_t data = entry_.dataPos;
    const int32_t prev = entry_.prevPos;
    const int32_t prevOnly = prev != 0 && prev != data ? prev : 0;
    const int32_t dataOnly = data != 0 && data != prev ? data : 0;
    // The previous version that the entry named before this session reserved it, while this
    // session has written no version of the record (none for a record that it added).
    const auto kept = kept_.find(n);
    const bool known = kept != kept_.end();
    const int32_t keptPos = known ? kept->second.first : 0;
    const int32_t keptOnly = keptPos != 0 && keptPos != data && keptPos != prev ? keptPos : 0;
    const char state = entry_.state;
    if (commit ? state == 'D' : state == 'A') {
        if (!FreeRecord(n))
            return kEndFailed;
        FreeBlock(data);
        FreeBlock(prevOnly);
        if (commit)
            FreeBlock(keptOnly);
        return kEndDone;
    }
    entry_.state = 0;
    entry_.reserver = 0;
    if (commit) {
        freeAfter = keptOnly;
    } else {
        entry_.dataPos = entry_.prevPos;
        entry_.dataLen = entry_.prevLen;
        if (known) {
            entry_.prevPos = kept->second.first;
            entry_.prevLen = kept->second.second;
        }
        freeAfter = dataOnly;
    }
    return kEndRewrite;
}

// Ends the records first .. first + count - 1, all logged and all under their entry locks: their
// entries are read with one call, and each stretch of rewritten entries is written with one
// call. The effects and their order on disk are those of ending them one by one: a free-pool
// entry is chained after the entries before it are written, and a block is freed only once the
// entry that named it is written.
bool DVDbase::EndRun(int32_t first, int32_t count, bool commit)
{
    if (count == 1)
        return EndEntry(first, commit);
    const int32_t position = EntryPosition(first);
    const int32_t last = EntryPosition(first + count - 1);
    bool ok = position >= 0 && last >= 0;
    if (ok) {
        runBytes_.resize(static_cast<size_t>(count) * static_cast<size_t>(entrySize_));
        index_->SetPosition(position, 0);
        index_->ReadBytes(runBytes_.data(), count * entrySize_);
        ok = !ErrorPending();
    }
    if (!ok) {
        ConsolePrintf("Could not read index entry for record %ld\n", static_cast<long>(first));
        DV_REPORT(kDebugHigh);
        return false;
    }
    int32_t from = 0;  // entries from .. to - 1 are rewritten in the buffer, not yet on disk
    int32_t to = 0;
    std::vector<int32_t> freeAfter;
    auto flush = [&]() {
        if (from < to) {
            index_->SetPosition(position + from * entrySize_, 0);
            index_->WriteBytes(runBytes_.data() + static_cast<size_t>(from) * entrySize_,
                               (to - from) * entrySize_);
            if (ErrorPending())
                return false;
        }
        from = to = 0;
        for (int32_t block : freeAfter)
            FreeBlock(block);
        freeAfter.clear();
        return true;
    };
    for (int32_t k = 0; k < count; ++k) {
        const int32_t n = first + k;
        char* bytes = runBytes_.data() + static_cast<size_t>(k) * entrySize_;
        if (!DecodeEntry(bytes)) {
            ConsolePrintf("Could not read index entry for record %ld\n", static_cast<long>(n));
            DV_REPORT(kDebugHigh);
            return false;
        }
        int32_t block = 0;
        const EndAction action = EndDecided(n, commit, block);
        if (action != kEndRewrite) {
            // Only entries that change are written; the free pool's own writes come after the
            // ones before them.
            if (action == kEndFailed)
                return false;
            if (!flush())
                return false;
            continue;
        }
        const char* coded = EncodeEntry();
        if (!coded)
            return false;
        memcpy(bytes, coded, static_cast<size_t>(entrySize_));
        if (from == to)
            from = k;
        to = k + 1;
        if (block != 0)
            freeAfter.push_back(block);
    }
    return flush();
}

int DVDbase::EndSession(bool commit)
{
    if (ErrorPending()) {
        if (!commit)
            DV_REPORT(kDebugHigh);
        return 0;
    }
    if (logCount_ == 0)
        return 1;
    std::vector<int32_t> numbers;
    numbers.reserve(static_cast<size_t>(logCount_));
    const int32_t end = log_.GetPosition();
    log_.SetPosition(0, 0);
    for (int32_t i = 0; i < logCount_ && !ErrorPending(); ++i) {
        int32_t n = 0;
        log_.Read(n);
        numbers.push_back(n);
    }
    log_.SetPosition(end, 0);
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return 0;
    }

    size_t locked = 0;
    while (locked < numbers.size() && LockEntry(numbers[locked]))
        ++locked;
    // The allocator's table and, where a record was deleted, the free pool's head, which a commit
    // takes (a version freed, a record's number given back), are had before its first entry is
    // written: a wait for another program that holds one of them is asked before anything is
    // written, and given up (the user cancelled it) leaves the files as they were for the rollback.
    // Ending the entries takes them again without a wait, this process holding them.
    const int32_t poolHead = freeHead_.GetPos();
    bool tableHad = false, poolHad = false;
    if (locked == numbers.size() && commit) {
        alloc_.Lock();
        tableHad = !ErrorPending();
        if (tableHad && deletes_) {
            index_->LockBytesWait(poolHead, 1);
            poolHad = !ErrorPending();
        }
    }
    bool ended = false;
    if (locked == numbers.size() && (!commit || (tableHad && (poolHad || !deletes_)))) {
        // Consecutive numbers in the log are ended as one run (the usual case: a session's
        // additions).
        ended = true;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i + 1;
            while (j < numbers.size() && j - i < kMaxRun &&
                   static_cast<int64_t>(numbers[j]) == static_cast<int64_t>(numbers[j - 1]) + 1)
                ++j;
            if (!EndRun(numbers[i], static_cast<int32_t>(j - i), commit)) {
                ended = false;
                break;
            }
            i = j;
        }
        ended = ended && !ErrorPending();
    }
    if (poolHad)
        WithCodeSetAside([&] { index_->UnlockBytes(poolHead, 1); });
    if (tableHad)
        WithCodeSetAside([&] { alloc_.Unlock(); });
    for (size_t i = 0; i < locked; ++i)
        UnlockEntry(numbers[i]);
    if (ended && ErrorPending()) {
        // Every entry is ended: a lock that could not be released goes with the file's handle,
        // and the session's end stands.
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
    if (ErrorPending()) {
        // The log stays: a later Commit or Rollback passes over what was already done.
        DV_REPORT(kDebugHigh);
        return 0;
    }
    log_.SetPosition(0, 0);
    logCount_ = 0;
    kept_.clear();
    deletes_ = false;
    return 1;
}

int DVDbase::Commit() { return EndSession(true); }

bool DVDbase::IsFree(int32_t n)
{
    if (ErrorPending() || n < 1 || n > GetRecordCount() || !LockEntry(n))
        return false;
    const bool free = ReadEntry(n) && entry_.state == 'I';
    UnlockEntry(n);
    return free;
}

int DVDbase::Rollback() { return EndSession(false); }

bool DVDbase::HoldWritten(const std::vector<std::pair<int64_t, int64_t>>& indexWritten, bool resized, bool data)
{
    LetGoWritten();
    if (ErrorPending())
        return false;
    const int64_t width = headerSize_ / 3;   // the header is three longs
    bool header = resized, pool = false;
    std::vector<int32_t> entries;
    for (const auto& [from, to] : indexWritten) {
        pool = pool || from < width;
        header = header || (from < headerSize_ && to > 2 * width);
        if (to <= headerSize_ || entrySize_ <= 0)
            continue;
        const int64_t first = (std::max<int64_t>(from, headerSize_) - headerSize_) / entrySize_ + 1;
        const int64_t last = (to - 1 - headerSize_) / entrySize_ + 1;
        for (int64_t n = first; n <= last && n <= INT32_MAX; ++n)
            if (entries.empty() || entries.back() < n)
                entries.push_back(static_cast<int32_t>(n));
    }
    if (header) {
        held_.header = !headerLocked_;
        if (!LockHeader()) {
            held_.header = false;
            return false;
        }
    }
    for (int32_t n : entries) {
        if (!LockEntry(n)) {
            LetGoWritten();
            return false;
        }
        held_.entries.push_back(n);
    }
    if (data) {
        alloc_.Lock();
        held_.table = !ErrorPending();
    }
    if (pool && !ErrorPending()) {
        index_->LockBytesWait(freeHead_.GetPos(), 1);
        held_.pool = !ErrorPending();
    }
    if (ErrorPending()) {
        LetGoWritten();
        return false;
    }
    return true;
}

void DVDbase::LetGoWritten()
{
    WithCodeSetAside([&] {
        if (held_.pool)
            index_->UnlockBytes(freeHead_.GetPos(), 1);
        gError.Clear();
        if (held_.table)
            alloc_.Unlock();
        gError.Clear();
        for (auto n = held_.entries.rbegin(); n != held_.entries.rend(); ++n)
            UnlockEntry(*n);
        if (held_.header)
            UnlockHeader();
        gError.Clear();
    });
    held_ = {};
}

void DVDbase::SessionPutBack()
{
    log_.SetPosition(0, 0);
    logCount_ = 0;
    kept_.clear();
    deletes_ = false;
    // The count that this session raised is back: the next look at it reads it again.
    recordCount_ = 0;
}

// Under the header lock nobody is adding: an entry beyond the count is what an add that died
// between writing its entry and raising the count left behind (a part of one, or a whole one
// added and reserved by a session that is gone). It is cut off. Anything else beyond the count
// (a count that is wrong) is left for RepairRecordCount.
void DVDbase::CutBeyondCount(const std::function<bool(int32_t)>& alive)
{
    if (ErrorPending() || !LockHeader())
        return;
    const int32_t count = recordCountVar_.GetValue();
    if (!ErrorPending() && count >= 0 && count < INT32_MAX) {
        recordCount_ = count;
        const int32_t position = EntryPosition(count + 1);
        const int32_t size = position >= 0 ? index_->GetSize() : 0;
        bool cut = false;
        if (!ErrorPending() && position >= 0 && size > position) {
            if (size - position < entrySize_) {
                cut = true;
            } else if (size - position == entrySize_ && ReadEntry(count + 1)) {
                cut = entry_.state == 'A' && entry_.reserver != session_ &&
                      (entry_.reserver == 0 || !alive || !alive(entry_.reserver));
            }
        }
        if (cut && !ErrorPending()) {
            ConsolePrintf("Cutting the index entry beyond record %ld\n", static_cast<long>(count));
            index_->SetSize(position);
        }
    }
    UnlockHeader();
}

// Ends the reservation of record n that the session of entry_ holds (entry_ read under the
// entry lock): an added record goes to the free pool, any other goes back to its committed
// version.
bool DVDbase::ClearEntry(int32_t n)
{
    const int32_t reserver = entry_.reserver;
    const int32_t data = entry_.dataPos;
    const int32_t prev = entry_.prevPos;
    if (entry_.state == 'A') {
        ConsolePrintf("Deleting Record Number %ld with reservation %ld \n", static_cast<long>(n),
                      static_cast<long>(reserver));
        if (!FreeRecord(n))
            return false;
        FreeBlock(data);
        FreeBlock(prev != 0 && prev != data ? prev : 0);
        return true;
    }
    ConsolePrintf("Clearing reservation %ld on Record Number %ld\n", static_cast<long>(reserver),
                  static_cast<long>(n));
    entry_.state = 0;
    entry_.reserver = 0;
    entry_.dataPos = prev;
    entry_.dataLen = entry_.prevLen;
    if (!WriteEntry(n))
        return false;
    FreeBlock(data != 0 && data != prev ? data : 0);
    return true;
}

int32_t DVDbase::ClearReservations(const std::function<bool(int32_t)>& alive)
{
    if (ErrorPending())
        return 0;
    CutBeyondCount(alive);
    const int32_t count = GetRecordCount();
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    if (!alive)
        ConsolePrintf("Clearing reservations on database of %ld records\n", static_cast<long>(count));
    // An added entry without a reserver is nobody's: what an add that died left before new
    // entries were reserved from their first write.
    auto left = [&](const DVDbEntry& e) {
        if (e.state == 'I' || (e.reserver == 0 && e.state != 'A'))
            return false;
        if (!alive || e.reserver == 0)
            return true;
        return e.reserver != session_ && !alive(e.reserver);
    };
    // The entries are read in runs; only those left by a dead session are locked, read again and
    // ended, so that two programs starting together never end one twice.
    for (int32_t first = 1; first <= count && !ErrorPending(); first += static_cast<int32_t>(kMaxRun)) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(kMaxRun), count - first + 1);
        const int32_t position = EntryPosition(first);
        if (position < 0)
            break;
        runBytes_.resize(static_cast<size_t>(n) * static_cast<size_t>(entrySize_));
        index_->SetPosition(position, 0);
        index_->ReadBytes(runBytes_.data(), n * entrySize_);
        if (ErrorPending())
            break;
        std::vector<int32_t> found;
        for (int32_t k = 0; k < n && !ErrorPending(); ++k)
            if (DecodeEntry(runBytes_.data() + static_cast<size_t>(k) * entrySize_) && left(entry_))
                found.push_back(first + k);
        for (int32_t rec : found) {
            if (!LockEntry(rec))
                break;
            bool ok = ReadEntry(rec);
            if (ok && left(entry_))
                ok = ClearEntry(rec);
            UnlockEntry(rec);
            if (!ok)
                break;
        }
    }
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
    return count;
}
