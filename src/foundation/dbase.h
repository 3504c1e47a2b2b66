// DVDbase: the multi-user record store of a data source, kept in an index file and a data file
// that several processes open at the same time, guarded only by single-byte locks.
//
// Index file (every long in the coding of the index stream: 4 bytes binary, 12 characters ASCII):
//
//   offset            size   meaning
//   0                 L      free-pool head: first free record number (0 = none)
//   L                 L      session counter: number of the last session that opened the files
//   2L                L      record count: the highest record number ever given
//   H + (n-1)*E       E      entry of record n (H = 3L; E = 25 binary, 73 ASCII):
//       +0            1        state: 'A' added, 'D' deleted (both uncommitted), 'I' free, 0 normal
//       +1            L        reserver: session that holds the record, 0 = none
//       +1+L          L        reference count, always 0
//       +1+2L         L        data position of the current version (0 = none; in a free
//                              entry: the next free record number)
//       +1+3L         L        data length of the current version
//       +1+4L         L        previous position: the committed version kept for rollback
//       +1+5L         L        previous length
//
// Data file: the block table of a DVStreamAlloc (100 classes of 128 bytes) and its blocks; a
// record version is the record's own coding in one block.
//
// Sessions and reservations (each opening is a session with a number of its own):
//
//   state           what is true
//   not reserved    data = the committed version; every session reads it
//   reserved by S   prev = the committed version (other sessions read it);
//                   data = S's newest version (S reads it); n is in S's session log, with the
//                   previous version that the entry named before, whose block S frees just
//                   before it writes its first version of the record
//   committed       S's version becomes data; the reservation ends; prev stays until the next
//                   reservation writes the record (a reservation that wrote nothing frees the
//                   previous version named before at its commit)
//   rolled back     prev becomes data again; S's blocks are freed; where S wrote no version of
//                   the record, the previous version named before comes back, so that the entry
//                   is byte for byte as S found it
//
// A new entry is 'A' and reserved by its session from its first write, so a session that dies
// inside AddRecord leaves an entry that ClearReservations frees like its other additions.
//
// What must stay true: an entry on disk never names a freed block. A new version is written and
// its entry stored before any block it replaces is freed; an entry goes to the free pool before
// its blocks are freed; a log entry exists exactly for the records that the disk shows reserved
// by this session (Commit and Rollback also pass over any entry that is no longer this
// session's). So a process that dies at any point leaves at most leaked blocks (the previous
// version named before a reservation that wrote nothing among them, which no entry names once
// ClearReservations has ended it), and ClearReservations brings every record back to its last
// committed version. A session that reserved records and wrote nothing leaves, rolled back, the
// index and the data file byte for byte as it found them: a command given up before its first
// write (a wait that the user cancelled) changes nothing.
//
// Locks, always taken in this order: the header lock (first byte of the record count), entry
// locks (first byte of the entry), then the allocator's table lock, the free-pool head and the
// data byte of a block.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/memstrm.h"
#include "foundation/stralloc.h"
#include "foundation/stream.h"
#include "foundation/strmhdr.h"
#include "foundation/strmvar.h"

// What the record database stores: an object that codes its fields through a stream and keeps
// the number of its record (0 = none).
class DVDbRecord : public DVStreamObj {
public:
    virtual void ReadFields(DVStream& stream) = 0;
    virtual void WriteFields(DVStream& stream) = 0;
    void Read(DVStream& stream) final { ReadFields(stream); }
    void Write(DVStream& stream) final { WriteFields(stream); }
    int32_t GetRecNum() const { return RecNo; }
    void SetRecNum(int32_t n) { RecNo = n; }
};

struct DVDbEntry {
    char state;
    int32_t reserver;
    int32_t refCount;
    int32_t dataPos;
    int32_t dataLen;
    int32_t prevPos;
    int32_t prevLen;
};

// A block in use of the data file (on no free list) as ForEachVersionInUse gives it.
struct DVDbVersion {
    int32_t position = 0;      // of its data, as an entry names it
    int32_t room = 0;          // the bytes that its block holds after its header
    int32_t namedLength = -1;  // the length that an entry of the index gives it; -1: none names it
    bool namedAsData = false;  // that entry names it as its current version, not its previous one
    int32_t namedBy = 0;       // the record of that entry
    bool free = false;         // on a free list: its bytes are what its last version left there
};

// The order in which the versions in the data file were written, as far as its blocks tell it. A
// block's header keeps the next block of its free list as the list stood when the block was last
// freed or handed out (or, while it is a list's head, below which a block was freed last): nothing
// writes it while the block is in use. A list hands out its head, and a block freed goes just below
// the head, so every block reached from a block in use through those links was free at some time
// after that block was handed out: a version in such a block, in use now, was written after the
// first one's (a block handed out begins with a long 0 until its version is written, so that one
// that a killed or failed write left holds no older version); and a block in use links to the
// block handed out next, so a record written twice in a row tells which version came last. Of two
// versions that neither reaches (blocks freed and handed out again in between, or a file written by
// an earlier version, which handed a freed block out again at once) the blocks tell nothing.
class DVDbWriteOrder {
public:
    // Whether the version at data position later was written after the one at earlier; false when
    // the blocks do not tell, or tell both (a damaged or crafted file whose links go round).
    bool WrittenAfter(int32_t later, int32_t earlier) const;
    // The data position of the block that the block at data position at leads to (0: none, or no
    // such block). A block in use leads to the block that was second on its list when it was
    // handed out: the block that a change freed just before, where one did.
    int32_t LinkOf(int32_t at) const;

private:
    friend class DVDbase;
    friend class DVDbVersionOrder;
    // A block (its header's position), the link that its header holds, its class, and whether it
    // is on its free list.
    struct Block {
        int32_t at = 0;
        int32_t link = 0;
        int32_t cls = 0;
        bool free = false;
        bool operator<(const Block& o) const { return at < o.at; }
    };
    void Add(int32_t block, int32_t link, int32_t cls, bool free) { links_.push_back({block, link, cls, free}); }
    // The head of a class's free list (0: the list is empty).
    void SetHead(int32_t cls, int32_t block);
    // Made once every block was added; the header's width turns data positions into blocks.
    void Build(int32_t header);
    bool Reaches(int32_t from, int32_t to) const;
    int32_t IndexOf(int32_t block) const;
    bool IsHead(int32_t i) const;

    int32_t header_ = 0;
    std::vector<Block> links_;      // by block, once built
    std::vector<int32_t> heads_;    // by class
    // The links as a forest: each block's tree hangs from a block that links nowhere or lies on a
    // ring of links; a block reaches the blocks above it, and a ring the whole ring.
    std::vector<int32_t> ring_;   // the ring a block lies on, -1: none
    std::vector<int32_t> root_;   // the block its tree hangs from
    std::vector<int32_t> in_, out_;   // its place in a walk of its tree
};

// The order in which the versions that the blocks hold were written, in freed blocks too, as far
// as the blocks tell it together with what the caller knows besides (AddBefore: for the record
// database's caller, that a version left in a freed block was written before every version of
// the same record in use, say). A block in use leads to the block that was its list's head right
// after it was handed out (DVDbWriteOrder), which stays the head until its list hands something
// out again, and the list hands out nothing else first: so the block that a block in use leads to
// was handed out after it, and what it holds now, in use or freed since, was written after that
// block's version, unless that block is its list's head still and the block in use was the last
// of its size handed out. Which of the blocks in use that lead to a head was the last is told
// where something shows a version of their size written after one of them (that one was not), or
// the head's version written before one of them (that one was: nothing of its size was handed out
// since, and every other version of its size was written before it). Where what is told goes round
// (the caller's knowledge contradicts the blocks', or a crafted file), nothing is told of the
// versions on the round.
class DVDbVersionOrder {
public:
    explicit DVDbVersionOrder(const DVDbWriteOrder& blocks);
    // The version at data position earlier was written before the one at data position later.
    void AddBefore(int32_t earlier, int32_t later);
    // Made once the caller has added what it knows.
    void Settle();
    // Whether the version at data position later was written after the one at earlier, in use or
    // freed; false when nothing tells, or tells both.
    bool WrittenAfter(int32_t later, int32_t earlier);
    // As DVDbWriteOrder::LinkOf.
    int32_t LinkOf(int32_t at) const { return blocks_.LinkOf(at); }
    // What the blocks in use alone tell.
    const DVDbWriteOrder& Blocks() const { return blocks_; }

private:
    // Every block whose version is written after the one of block from (by index), as far as is
    // told now.
    const std::vector<char>& After(int32_t from);
    void Forget() { after_.clear(); }

    const DVDbWriteOrder& blocks_;
    std::vector<int32_t> next_;            // the block that each block in use leads to (-1: none)
    std::vector<std::vector<int32_t>> before_;   // what the caller added, by the earlier block
    std::vector<char> headTold_;           // a block in use that leads to a head: that head was
                                           // handed out after it
    std::vector<int32_t> last_;            // by class: the block handed out last (-1: not told)
    std::map<int32_t, std::vector<char>> after_;   // After's answers, by block
};

class DVDbIndex {
public:
    explicit DVDbIndex(DVStream* indexStream);
    ~DVDbIndex() = default;
    DVDbIndex(const DVDbIndex&) = delete;
    DVDbIndex& operator=(const DVDbIndex&) = delete;

    // The stored record count, re-read under the header lock.
    int32_t GetRecordCount();
    // Under the header lock: the index holds a whole number of entries, as many as the count.
    bool CheckRecordCount();
    // Under the header lock: cuts off a partial last entry and stores the count that the index
    // size gives.
    int RepairRecordCount();

    int32_t GetSessionId() const { return session_; }
    int32_t GetHeaderSize() const { return headerSize_; }
    int32_t GetEntrySize() const { return entrySize_; }

protected:
    void CreateHeader();
    // Reads the header; check, when given, runs before anything is written (the session number
    // taken) and refuses the index with false. Without takeSession nothing is written at all.
    void OpenHeader(const std::function<bool()>& check = nullptr, bool takeSession = true);
    void TakeSessionNumber();
    void MeasureEntry();
    int32_t EntryPosition(int32_t n);
    // Decodes E coded bytes into entry_; codes entry_ (the bytes stay valid until the next use
    // of the entry coder).
    bool DecodeEntry(const char* bytes);
    const char* EncodeEntry();
    bool ReadEntry(int32_t n);
    bool WriteEntry(int32_t n);
    bool LockEntry(int32_t n);
    void UnlockEntry(int32_t n);
    bool LockHeader();
    void UnlockHeader();
    int32_t NewRecordNumber(bool keepEntryLock);
    void CutIndex(int32_t n);
    void GiveBackNumber(int32_t n);
    bool FreeRecord(int32_t n);
    int ReserveEntry(int32_t n);
    int ReleaseEntry(int32_t n);
    void CodeEntry(DVStream& stream);

    int32_t recordCount_ = 0;
    DVDbEntry entry_ = {};
    char codingBuffer_[256] = {};
    char codedEntry_[32] = {};  // a binary entry coded by EncodeEntry
    DVStreamVar freeHead_;
    DVStreamVar sessionCounter_;
    DVStreamVar recordCountVar_;
    int32_t session_ = 0;
    int32_t headerSize_ = 0;
    int32_t entrySize_ = 0;
    bool headerLocked_ = false;
    bool recordGone_ = false;
    int32_t refusedBy_ = 0;
    struct {
        int32_t record = 0, reserver = 0;
    } refusalSaid_;   // the last refusal said on the console (ReserveEntry)
    DVStream* index_;
    DVMemStream entryCoder_;
};

class DVDbase : public DVDbIndex {
public:
    // Both streams are open, at their start and in their modes before construction.
    DVDbase(DVStream* indexStream, DVStream* dataStream);
    // Rolls back what is still uncommitted, even while a code is pending (which it keeps).
    ~DVDbase();

    void Create();
    // Opens the files' session. An index that is not sound (see CheckIndex), or that also
    // refuses (a check of the index against the files that name its records), is refused before
    // anything is written to it: 20004 pending, and Damage tells what was found.
    // Without takeSession the session number is not taken (nothing is written): TakeSession takes
    // it later, once what the opening waits for is had.
    void Open(const std::function<bool()>& also = nullptr, bool takeSession = true);
    void TakeSession() { TakeSessionNumber(); }
    // What made the last Open refuse the index; empty when it did not.
    const char* Damage() const { return damage_.c_str(); }
    // The damage that Damage tells lies in the data file, or in the two files together: the data
    // file is not the one that the index was written with.
    bool DataDamaged() const { return dataDamaged_; }
    // The damage that Damage tells is an entry that names a block the data file holds free: the
    // data file's free lists are sound, but the index was not written with this data file (one of
    // them is older than the other).
    bool NamesFreeBlock() const { return namesFreeBlock_; }
    // Damage that a check of the index against another file found (the b-trees that name its
    // records): told by Damage as the index's own.
    void NoteDamage(const std::string& what) { damage_ = what; }
    // Opens the files only to read them: the header and the data file's block table are read, and
    // nothing is checked, taken (no session) or written. For the recovery of an index that does
    // not match its data file.
    void OpenToRead();
    // Gives the opening the next session number in place of its own: for a session that has
    // reserved nothing yet and cannot use its number. A session that has is refused (20008).
    void TakeNextSession();

    // Record operations answer 1 or 0. A refusal that belongs to multi-user work prints its
    // console line and sets no code; a failure of the files leaves its code pending.
    int AddRecord(DVStreamObj& record);
    int ReadRecord(DVStreamObj& record);
    int WriteRecord(DVStreamObj& record);
    int DeleteRecord(DVStreamObj& record);
    int ReserveRecord(DVStreamObj& record);
    // After ReserveRecord answered 0 with no code pending: true when the record's entry is free
    // (the record was deleted, a state no reservation ends), false when another session holds it.
    bool RecordGone() const { return recordGone_; }
    // After ReserveRecord answered 0 with no code pending for a record that is not gone: the
    // session that holds it.
    int32_t RefusedBy() const { return refusedBy_; }
    int ReadCurrent(DVStreamObj& record);
    // Reads record n as it was last committed, as every other session sees it, and says nothing:
    // 0 for a free entry or an add not committed yet (no code pending), or on a failure.
    int ReadCommitted(DVStreamObj& record, int32_t n);
    int SetCursor(int32_t n);
    int NextRecord();
    int32_t GetCursor() const { return cursor_; }

    // End the session's changes: 1 when every logged record was handled.
    int Commit();
    int Rollback();
    // Ends the reservations of sessions that are gone and cuts off the entry that an add of a
    // session that is gone left beyond the count; answers the count. Without alive every other session counts as gone (administration, when
    // no other program is connected); with it, a session for which alive answers true keeps its
    // reservations (the normal start of a session).
    int32_t ClearReservations(const std::function<bool(int32_t)>& alive = nullptr);

    // Every version in the data file that is in a block in use that no entry names, as much of it
    // as its block holds: what a program killed between writing a version and naming it in its
    // entry leaves, and what an index older than the data file does not know. Read under the
    // header lock and the allocator's, writing nothing. False when the blocks cannot be walked
    // (a damaged data file), or with a code pending when the files fail.
    bool ForEachUnnamedVersion(const std::function<void(DVStream& version)>& fn);
    // Every block in use of the data file, named by an entry or not: what the index says of it,
    // and its bytes after its header (version.room of them; a version is its record's own coding
    // from their start, its end told only by an entry). Read under the header lock and the
    // allocator's, writing nothing. False when the blocks cannot be walked (a damaged data file),
    // or with a code pending when the files fail.
    // With order, also what the blocks tell of the order in which versions were written.
    // With alsoFree, the blocks on the free lists too (version.free), with what their last version
    // left in them.
    bool ForEachVersionInUse(const std::function<void(const DVDbVersion& version, const char* bytes)>& fn,
                             DVDbWriteOrder* order = nullptr, bool alsoFree = false);
    // The entries of the records that the index holds whole, read under the header lock; false
    // with a code pending when the files fail (or an entry cannot be decoded).
    bool Entries(std::vector<DVDbEntry>& entries);
    // The entry of record n as it stands, read under its lock (so that a write of another program
    // in progress is done); false with a code pending when the files fail.
    bool EntryOf(int32_t n, DVDbEntry& entry);

    // The bytes of an index with the same header as this one (its session counter as it stands)
    // and one entry for each of records 1 .. entries.size(), committed and reserved by nobody,
    // naming the versions that the entry given names; its free pool is empty. What an index that
    // no longer matches its data file is made again from, to be put in the file's place whole.
    bool IndexImage(const std::vector<DVDbEntry>& entries, std::string& image);

    int32_t GetLogCount() const { return logCount_; }

    // A session's rollback that puts back every byte that the session wrote (DVWriteJournal)
    // holds, while it does, the locks that guard those bytes, in the order of every lock: the
    // header's where it wrote the record count or changed the index's size, each written entry's,
    // with data the allocator's table, and the free pool's head where it wrote it. indexWritten:
    // the byte ranges [from, to) of the index that it wrote. False, with none of them held and a
    // code pending, when one cannot be had.
    bool HoldWritten(const std::vector<std::pair<int64_t, int64_t>>& indexWritten, bool resized, bool data);
    void LetGoWritten();
    // The files were put back as the session found them: the session ends as a rollback ends it.
    void SessionPutBack();
    // Record n is in the free pool: after a Commit that failed part way, whether a deleted
    // record's delete was already made.
    bool IsFree(int32_t n);

private:
    // Open and OpenToRead: the files' state cleared, then the header read with check.
    void OpenChecked(const std::function<bool()>& check, bool takeSession);
    // What an in-memory reservation changed, applied once the entry is stored.
    struct Reservation {
        bool newly = false;
        // The previous version that the entry named before it was reserved (kept_).
        int32_t keptPos = 0, keptLen = 0;
    };

    int Reserve(int32_t n, Reservation& reservation);
    bool StoreEntry(int32_t n, const Reservation& reservation, int32_t freeAfter);
    // Under the entry lock of n; added: entry_ holds the entry of a number just given out.
    int WriteLocked(DVStreamObj& record, int32_t n, bool added);
    int ReadChosen(DVStreamObj& record, int32_t n);
    int ReadVersion(DVStreamObj& record, int32_t position, int32_t length);
    enum EndAction { kEndSkip, kEndDone, kEndFailed, kEndRewrite };
    bool EndEntry(int32_t n, bool commit);
    EndAction EndDecided(int32_t n, bool commit, int32_t& freeAfter);
    bool EndRun(int32_t first, int32_t count, bool commit);
    int EndSession(bool commit);
    // Whether position can be the data of a block after the table, as an entry's position that a
    // damaged file may fill with anything must be before it is given back.
    bool Freeable(int32_t position) const;
    void FreeBlock(int32_t position);
    bool CheckIndex();
    // The entries that the index holds whole: as many as its count says (a count below 1 as it
    // stands), or fewer where the file ends before them; -1 with a code pending. Under the header
    // lock.
    int32_t EntriesHeld();
    // The entries of records 1 .. count; false with bad naming an entry that cannot be decoded,
    // or with a code pending.
    bool ReadEntries(int32_t count, std::vector<DVDbEntry>& entries, int32_t& bad);
    void CutBeyondCount(const std::function<bool(int32_t)>& alive);
    bool ClearEntry(int32_t n);

    DVStream* data_;
    DVStreamAlloc alloc_;
    bool deletes_ = false;   // the session deleted a record: its commit gives numbers back
    // The locks that HoldWritten holds: entries, and whether the header, table and pool head.
    struct {
        std::vector<int32_t> entries;
        bool header = false, table = false, pool = false;
    } held_;
    DVMemStream log_;
    int32_t logCount_ = 0;
    // By record number, for each record of the log that this session reserved and has not written
    // yet: the previous version that its entry named before (position, length), its block still
    // in use, to be named again by a rollback and freed by a commit or the first write.
    std::map<int32_t, std::pair<int32_t, int32_t>> kept_;
    DVMemStream recordCoder_;
    int32_t cursor_ = 1;
    std::vector<char> runBytes_;  // the entries of a run that Commit or Rollback ends
    std::string damage_;
    bool dataDamaged_ = false;
    bool namesFreeBlock_ = false;
};
