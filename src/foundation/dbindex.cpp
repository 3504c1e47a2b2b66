// The record database's index (DVDbIndex): its header and session number, its entries as they are
// coded, read, written and locked, the record count, and the pool of free record numbers.
#include "foundation/be32.h"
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

// The binary coding of an entry, done directly on its bytes (entries are read and written at
// every step): the state byte and six 4-byte big-endian longs, exactly the stream's coding.
constexpr int32_t kBinaryEntrySize = 1 + 6 * 4;

using dvbytes::GetBe32;
using dvbytes::PutBe32;

}  // namespace

// ---- Index ------------------------------------------------------------------------------------

DVDbIndex::DVDbIndex(DVStream* indexStream)
    : freeHead_(indexStream), sessionCounter_(indexStream), recordCountVar_(indexStream),
      index_(indexStream)
{
}

void DVDbIndex::CodeEntry(DVStream& stream)
{
    stream.Write(entry_.state);
    stream.Write(entry_.reserver);
    stream.Write(entry_.refCount);
    stream.Write(entry_.dataPos);
    stream.Write(entry_.dataLen);
    stream.Write(entry_.prevPos);
    stream.Write(entry_.prevLen);
}

void DVDbIndex::MeasureEntry()
{
    if (ErrorPending())
        return;
    DVCountingStream counter;
    counter.SetASCII(index_->IsASCII());
    CodeEntry(counter);
    entrySize_ = counter.GetPosition();
}

void DVDbIndex::TakeSessionNumber()
{
    if (ErrorPending())
        return;
    const int32_t lockPos = sessionCounter_.GetPos();
    index_->LockBytesWait(lockPos, 1);
    if (ErrorPending())
        return;
    int32_t v = sessionCounter_.GetValue();
    // Session 0 would stand for "not reserved": a counter that cannot give a positive number is
    // a damaged file.
    if (!ErrorPending() && (v < 0 || v == INT32_MAX))
        DV_FAIL(kErrIO);
    if (!ErrorPending()) {
        sessionCounter_.SetVar(v + 1);
        if (!ErrorPending())
            session_ = v + 1;
    }
    WithCodeSetAside([&] { index_->UnlockBytes(lockPos, 1); });
}

void DVDbIndex::CreateHeader()
{
    if (ErrorPending())
        return;
    const int32_t start = index_->GetPosition();
    index_->LockBytesWait(start, 1);
    if (ErrorPending())
        return;
    index_->SetPosition(start, 0);
    freeHead_.Create();
    sessionCounter_.Create();
    recordCountVar_.Create();
    headerSize_ = index_->GetPosition();
    WithCodeSetAside([&] { index_->UnlockBytes(start, 1); });
    recordCount_ = 0;
    TakeSessionNumber();
    MeasureEntry();
}

void DVDbIndex::OpenHeader(const std::function<bool()>& check, bool takeSession)
{
    if (ErrorPending())
        return;
    const int32_t start = index_->GetPosition();
    index_->LockBytesWait(start, 1);
    if (ErrorPending())
        return;
    index_->SetPosition(start, 0);
    freeHead_.Read();
    for (DVStreamVar* var : {&sessionCounter_, &recordCountVar_}) {
        const int32_t p = index_->GetPosition();
        index_->LockBytesWait(p, 1);
        if (ErrorPending())
            break;
        var->Read();
        WithCodeSetAside([&] { index_->UnlockBytes(p, 1); });
    }
    headerSize_ = index_->GetPosition();
    WithCodeSetAside([&] { index_->UnlockBytes(start, 1); });
    MeasureEntry();
    GetRecordCount();
    if (!ErrorPending() && recordCount_ < 0)
        DV_FAIL(kErrIO);
    // The session number is the first thing a session writes: a damaged index gets nothing.
    if (check && !ErrorPending() && !check())
        DV_FAIL(kErrIO);
    if (takeSession)
        TakeSessionNumber();
}

int32_t DVDbIndex::EntryPosition(int32_t n)
{
    const int64_t position = (static_cast<int64_t>(n) - 1) * entrySize_ + headerSize_;
    if (n < 1 || entrySize_ <= 0 || position + entrySize_ > INT32_MAX) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        return -1;
    }
    return static_cast<int32_t>(position);
}

bool DVDbIndex::DecodeEntry(const char* bytes)
{
    if (ErrorPending())
        return false;
    if (!index_->IsASCII() && entrySize_ == kBinaryEntrySize) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
        DVDbEntry e = {};
        e.state = static_cast<char>(*p++);
        for (int32_t* field : {&e.reserver, &e.refCount, &e.dataPos, &e.dataLen, &e.prevPos, &e.prevLen})
            *field = GetBe32(p);
        entry_ = e;
        return true;
    }
    entryCoder_.SetASCII(index_->IsASCII());
    entryCoder_.SetPosition(0, 0);
    entryCoder_.WriteBytes(bytes, entrySize_);
    entryCoder_.SetPosition(0, 0);
    DVDbEntry e = {};
    entryCoder_.Read(e.state);
    entryCoder_.Read(e.reserver);
    entryCoder_.Read(e.refCount);
    entryCoder_.Read(e.dataPos);
    entryCoder_.Read(e.dataLen);
    entryCoder_.Read(e.prevPos);
    entryCoder_.Read(e.prevLen);
    if (ErrorPending())
        return false;
    entry_ = e;
    return true;
}

const char* DVDbIndex::EncodeEntry()
{
    if (ErrorPending())
        return nullptr;
    if (!index_->IsASCII() && entrySize_ == kBinaryEntrySize) {
        unsigned char* p = reinterpret_cast<unsigned char*>(codedEntry_);
        *p++ = static_cast<unsigned char>(entry_.state);
        for (int32_t field : {entry_.reserver, entry_.refCount, entry_.dataPos, entry_.dataLen,
                              entry_.prevPos, entry_.prevLen})
            PutBe32(p, field);
        return codedEntry_;
    }
    entryCoder_.SetASCII(index_->IsASCII());
    entryCoder_.SetPosition(0, 0);
    CodeEntry(entryCoder_);
    return ErrorPending() ? nullptr : entryCoder_.GetBuffer();
}

// An entry that the index no longer holds is a record that is no more: an add that its session's
// put-back cut off after this session had seen its number (an index entry's key, a count read
// before), read as a free entry, as a rollback by records would have left it.
bool DVDbIndex::ReadEntry(int32_t n)
{
    if (ErrorPending())
        return false;
    const int32_t position = EntryPosition(n);
    if (position >= 0) {
        index_->SetPosition(position, 0);
        index_->ReadBytes(codingBuffer_, entrySize_);
        if (DecodeEntry(codingBuffer_))
            return true;
        const int32_t code = gError.GetCode();
        gError.Clear();
        const int32_t size = index_->GetSize();
        if (!ErrorPending() && static_cast<int64_t>(position) + entrySize_ > size) {
            entry_ = DVDbEntry{'I', 0, 0, 0, 0, 0, 0};
            return true;
        }
        gError.Clear();
        gError.SetCode(code);
    }
    ConsolePrintf("Could not read index entry for record %ld\n", static_cast<long>(n));
    DV_REPORT(kDebugHigh);
    return false;
}

bool DVDbIndex::WriteEntry(int32_t n)
{
    if (ErrorPending())
        return false;
    const int32_t position = EntryPosition(n);
    if (position < 0)
        return false;
    const char* bytes = EncodeEntry();
    if (!bytes)
        return false;
    index_->SetPosition(position, 0);
    index_->WriteBytes(bytes, entrySize_);
    return !ErrorPending();
}

bool DVDbIndex::LockEntry(int32_t n)
{
    if (ErrorPending())
        return false;
    const int32_t position = EntryPosition(n);
    if (position < 0)
        return false;
    index_->LockBytesWait(position, 1);
    return !ErrorPending();
}

// Releases even after a failure: a lock left behind would stop every other process.
void DVDbIndex::UnlockEntry(int32_t n)
{
    WithCodeSetAside([&] {
        const int32_t position = EntryPosition(n);
        if (position >= 0)
            index_->UnlockBytes(position, 1);
    });
}

bool DVDbIndex::LockHeader()
{
    if (ErrorPending())
        return false;
    if (headerLocked_)
        return true;
    index_->LockBytesWait(recordCountVar_.GetPos(), 1);
    if (ErrorPending())
        return false;
    headerLocked_ = true;
    return true;
}

void DVDbIndex::UnlockHeader()
{
    if (!headerLocked_)
        return;
    headerLocked_ = false;
    WithCodeSetAside([&] { index_->UnlockBytes(recordCountVar_.GetPos(), 1); });
}

int32_t DVDbIndex::GetRecordCount()
{
    if (ErrorPending())
        return recordCount_;
    const bool took = !headerLocked_;
    if (!LockHeader())
        return recordCount_;
    int32_t count = recordCountVar_.GetValue();
    if (!ErrorPending())
        recordCount_ = count;
    if (took)
        UnlockHeader();
    return recordCount_;
}

bool DVDbIndex::CheckRecordCount()
{
    if (ErrorPending())
        return false;
    const bool took = !headerLocked_;
    if (!LockHeader())
        return false;
    const int32_t size = index_->GetSize();
    const int32_t count = recordCountVar_.GetValue();
    if (took)
        UnlockHeader();
    if (ErrorPending() || entrySize_ <= 0 || size < headerSize_)
        return false;
    return (size - headerSize_) % entrySize_ == 0 && (size - headerSize_) / entrySize_ == count;
}

int DVDbIndex::RepairRecordCount()
{
    if (ErrorPending())
        return 0;
    const bool took = !headerLocked_;
    if (!LockHeader())
        return 0;
    int result = 0;
    int32_t size = index_->GetSize();
    if (!ErrorPending() && entrySize_ > 0 && size > headerSize_ &&
        (size - headerSize_) % entrySize_ != 0) {
        // A partial last entry is all that an add cut short can leave (the count is written only
        // after a whole entry), so nothing names it: it is cut off.
        ConsolePrintf("Non integral number of records in index file!!!\n");
        size -= (size - headerSize_) % entrySize_;
        index_->SetSize(size);
    }
    if (!ErrorPending()) {
        if (entrySize_ <= 0 || size < headerSize_) {
            ConsolePrintf("Non integral number of records in index file!!!\n");
        } else {
            const int32_t computed = (size - headerSize_) / entrySize_;
            const int32_t stored = recordCountVar_.GetValue();
            if (!ErrorPending() && stored != computed) {
                ConsolePrintf("Original count=%ld, fixed count=%ld\n", static_cast<long>(stored),
                              static_cast<long>(computed));
                recordCountVar_.SetVar(computed);
            }
            if (!ErrorPending()) {
                recordCount_ = computed;
                result = 1;
            }
        }
    }
    if (took)
        UnlockHeader();
    return result;
}

// Under the header lock. The entry is written before the count, so a count never names an
// entry that is not there; it is reserved by this session from that first write, so an entry
// whose session dies before the record is complete goes back to the free pool in
// ClearReservations (after RepairRecordCount, when the count was not yet written). When either
// write fails nothing names the entry, and the index goes back to its previous length: a full
// disk leaves no torn entry behind. With keepEntryLock the entry lock of a new number stays
// taken for the caller, which then knows the entry without reading it again.
int32_t DVDbIndex::NewRecordNumber(bool keepEntryLock)
{
    if (ErrorPending())
        return -1;
    const int32_t count = recordCountVar_.GetValue();
    if (ErrorPending())
        return -1;
    if (count < 0 || count == INT32_MAX) {
        DV_FAIL(kErrIO);
        return -1;
    }
    const int32_t n = count + 1;
    entry_ = DVDbEntry{'A', session_, 0, 0, 0, 0, 0};
    if (!LockEntry(n))
        return -1;
    if (WriteEntry(n))
        recordCountVar_.SetVar(n);
    if (ErrorPending()) {
        WithCodeSetAside([&] { CutIndex(n); });
        UnlockEntry(n);
        return -1;
    }
    if (!keepEntryLock)
        UnlockEntry(n);
    recordCount_ = n;
    return n;
}

// Cuts the index back to the entries before n (under the header lock: entries beyond the count
// are nobody's).
void DVDbIndex::CutIndex(int32_t n)
{
    const int32_t position = EntryPosition(n);
    if (position < 0)
        return;
    const int32_t size = index_->GetSize();
    if (!ErrorPending() && size > position)
        index_->SetSize(position);
}

// Under the header lock, for the newest number n whose record could not be written: the count
// goes back first, then the index is cut, so that the number is given to the next add. A process
// killed in between leaves an entry beyond the count, reserved by its dead session, which a
// repair counts and ClearReservations frees. When the count cannot be put back, the entry goes
// to the free pool instead.
void DVDbIndex::GiveBackNumber(int32_t n)
{
    WithCodeSetAside([&] {
        recordCountVar_.SetVar(n - 1);
        if (!ErrorPending()) {
            recordCount_ = n - 1;
            CutIndex(n);
            return;
        }
        gError.Clear();
        if (ReadEntry(n) && entry_.state == 'A' && entry_.reserver == session_)
            FreeRecord(n);
    });
}

// Chains entry n into the free pool: 'I' with its data position naming the next free number.
bool DVDbIndex::FreeRecord(int32_t n)
{
    if (ErrorPending())
        return false;
    entry_ = DVDbEntry{'I', 0, 0, 0, 0, 0, 0};
    const int32_t lockPos = freeHead_.GetPos();
    index_->LockBytesWait(lockPos, 1);
    if (ErrorPending())
        return false;
    entry_.dataPos = freeHead_.GetValue();
    if (WriteEntry(n))
        freeHead_.SetVar(n);
    WithCodeSetAside([&] { index_->UnlockBytes(lockPos, 1); });
    return !ErrorPending();
}

// A refusal is said once for as long as the same session holds the record: a wait for it tries
// again and again, and the console would say nothing else.
int DVDbIndex::ReserveEntry(int32_t n)
{
    if (entry_.reserver != 0 && entry_.reserver != session_) {
        if (refusalSaid_.record != n || refusalSaid_.reserver != entry_.reserver) {
            ConsolePrintf("Record %ld already reserved by %ld\n", static_cast<long>(n),
                          static_cast<long>(entry_.reserver));
            refusalSaid_ = {n, entry_.reserver};
        }
        return 0;
    }
    if (refusalSaid_.record == n)
        refusalSaid_ = {};
    entry_.reserver = session_;
    return 1;
}

int DVDbIndex::ReleaseEntry(int32_t n)
{
    if (entry_.reserver != 0 && entry_.reserver != session_) {
        ConsolePrintf("Record %ld reserved by %ld\n", static_cast<long>(n),
                      static_cast<long>(entry_.reserver));
        return 0;
    }
    entry_.reserver = 0;
    return 1;
}
