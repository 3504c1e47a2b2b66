#include "foundation/stralloc.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/memstrm.h"
#include "foundation/stream.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 11

namespace {

// Reports and clears a pending code; true when there was one.
bool Recover(int line)
{
    if (!ErrorPending())
        return false;
    gError.Report(DV_ERR_PKG, DV_ERR_FILE, line, kDebugHigh);
    gError.Clear();
    return true;
}

// A batch of `count` pieces of `size` bytes, zero-filled, coded in the mode of `like`.
bool PrepareBatch(DVMemStream& batch, DVStream& like, int32_t count, int32_t size)
{
    batch.SetASCII(like.IsASCII());
    batch.SetSize(count * size);
    if (ErrorPending())
        return false;
    memset(batch.GetBuffer(), 0, static_cast<size_t>(count) * static_cast<size_t>(size));
    return true;
}

int32_t ReadLongAt(DVStream& s, int32_t position)
{
    int32_t v = 0;
    s.SetPosition(position, 0);
    s.Read(v);
    return v;
}

void WriteLongAt(DVStream& s, int32_t position, int32_t value)
{
    s.SetPosition(position, 0);
    s.Write(value);
}

// A batch of count pieces appended for the list at head, its first piece (at start) handed out:
// the first piece, told to watch, or 0 when the batch could not be written.
int32_t HandOutBatch(DVFreeListWatch* watch, int32_t head, int32_t start, int32_t size, int32_t count)
{
    if (ErrorPending())
        return 0;
    if (watch != nullptr) {
        watch->PiecesAdded(head, start, size, count);
        watch->PieceTaken(head, start, size);
    }
    return start;
}

}  // namespace

// ---- DVStreamNodeAlloc ----------------------------------------------------------------------

DVStreamNodeAlloc::DVStreamNodeAlloc(DVStream* stream)
    : stream_(stream), watch_(dynamic_cast<DVFreeListWatch*>(stream))
{
}

void DVStreamNodeAlloc::Create()
{
    if (ErrorPending())
        return;
    headPos_ = stream_->GetPosition();
    stream_->Write(int32_t{0});
}

void DVStreamNodeAlloc::Open()
{
    if (ErrorPending())
        return;
    headPos_ = stream_->GetPosition();
    int32_t head;
    stream_->Read(head);
}

void DVStreamNodeAlloc::Lock()
{
    if (ErrorPending())
        return;
    stream_->LockBytesWait(headPos_, 1);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

void DVStreamNodeAlloc::Unlock()
{
    if (ErrorPending())
        return;
    stream_->UnlockBytes(headPos_, 1);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

int32_t DVStreamNodeAlloc::Pop(int32_t size)
{
    DVStream& s = *stream_;
    int32_t head = ReadLongAt(s, headPos_);
    if (ErrorPending())
        return 0;
    if (head != 0) {
        int32_t next = ReadLongAt(s, head);
        WriteLongAt(s, headPos_, next);
        if (ErrorPending())
            return 0;
        if (watch_ != nullptr)
            watch_->PieceTaken(headPos_, head, size);
        return head;
    }
    int32_t n = kBatchBytes / size;
    ConsolePrintf("Allocating %d nodes \n", static_cast<int>(n));
    s.SetPosition(0, 2);
    int32_t start = s.GetPosition();
    DVMemStream batch;
    if (ErrorPending() || !PrepareBatch(batch, s, n, size))
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        batch.SetPosition(i * size, 0);
        batch.Write(i < n - 1 ? start + (i + 1) * size : int32_t{0});
    }
    s.WriteBytes(batch.GetBuffer(), n * size);
    if (n > 1)
        WriteLongAt(s, headPos_, start + size);
    return HandOutBatch(watch_, headPos_, start, size, n);
}

int32_t DVStreamNodeAlloc::Allocate(int32_t size)
{
    if (ErrorPending() || size <= 0 || size > kBatchBytes)
        return 0;
    Lock();
    if (Recover(__LINE__))
        return 0;
    int32_t node = Pop(size);
    if (Recover(__LINE__))
        node = 0;
    Unlock();
    if (Recover(__LINE__))
        node = 0;
    return node;
}

void DVStreamNodeAlloc::Free(int32_t position)
{
    if (ErrorPending())
        return;
    // A node lies after the head; anything else (a damaged link) would chain a piece of the
    // table, or a place before the file, into the list.
    if (position < static_cast<int64_t>(headPos_) + stream_->IntWidth()) {
        DV_SET_CODE(kErrBadArgument);
        Recover(__LINE__);
        return;
    }
    Lock();
    if (Recover(__LINE__))
        return;
    if (watch_ != nullptr)
        watch_->PieceFreed(headPos_, position, nodeSize_);
    int32_t head = ReadLongAt(*stream_, headPos_);
    if (!ErrorPending())
        WriteLongAt(*stream_, position, head);
    if (!ErrorPending())
        WriteLongAt(*stream_, headPos_, position);
    Recover(__LINE__);
    Unlock();
    Recover(__LINE__);
}

// ---- DVStreamAlloc --------------------------------------------------------------------------

DVStreamAlloc::DVStreamAlloc(DVStream* stream, int32_t classCount, int32_t granularity)
    : stream_(stream), watch_(dynamic_cast<DVFreeListWatch*>(stream)), longWidth_(stream->IntWidth()),
      classCount_(classCount), granularity_(granularity)
{
    assert(classCount >= 0 && granularity > 0 && "DVStreamAlloc: bad class count or granularity");
}

int32_t DVStreamAlloc::ClassOf(int32_t n) const
{
    int32_t j = (n + 2 * longWidth_) / granularity_;
    return j < classCount_ ? j : classCount_;
}

int32_t DVStreamAlloc::BlockSize(int32_t cls) const
{
    return cls < classCount_ ? (cls + 1) * granularity_ : kBatchBytes;
}

void DVStreamAlloc::Create()
{
    if (ErrorPending())
        return;
    tablePos_ = stream_->GetPosition();
    DVMemStream table;
    if (!PrepareBatch(table, *stream_, classCount_ + 1, longWidth_))
        return;
    for (int32_t j = 0; j <= classCount_; ++j)
        table.Write(int32_t{0});
    stream_->WriteBytes(table.GetBuffer(), table.GetSize());
}

void DVStreamAlloc::Open()
{
    if (ErrorPending())
        return;
    tablePos_ = stream_->GetPosition();
}

void DVStreamAlloc::Lock()
{
    if (ErrorPending())
        return;
    stream_->LockBytesWait(tablePos_, 1);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

void DVStreamAlloc::Unlock()
{
    if (ErrorPending())
        return;
    stream_->UnlockBytes(tablePos_, 1);
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

int32_t DVStreamAlloc::Pop(int32_t cls)
{
    DVStream& s = *stream_;
    int32_t entry = tablePos_ + cls * longWidth_;
    int32_t head = ReadLongAt(s, entry);
    if (ErrorPending())
        return 0;
    if (head != 0) {
        int32_t next = ReadLongAt(s, head);
        // The data of a block handed out again begin with a long 0 before it leaves the list: what
        // it held while free is no record's version, and a block that a program killed before its
        // version was written (or whose caller never got it) holds none. Written first, while the
        // block is still free, so that a kill between the two writes leaves it free.
        if (!ErrorPending())
            WriteLongAt(s, head + 2 * longWidth_, 0);
        if (!ErrorPending())
            WriteLongAt(s, entry, next);
        if (ErrorPending())
            return 0;
        if (watch_ != nullptr)
            watch_->PieceTaken(entry, head, BlockSize(cls));
        return head;
    }
    int32_t b = BlockSize(cls);
    // A block larger than a batch still comes one to a batch.
    int32_t m = kBatchBytes / b > 0 ? kBatchBytes / b : 1;
    ConsolePrintf("Allocating %d nodes \n", static_cast<int>(m));
    s.SetPosition(0, 2);
    int32_t start = s.GetPosition();
    DVMemStream batch;
    if (ErrorPending() || !PrepareBatch(batch, s, m, b))
        return 0;
    for (int32_t i = 0; i < m; ++i) {
        batch.SetPosition(i * b, 0);
        batch.Write(i < m - 1 ? start + (i + 1) * b : int32_t{0});
        batch.Write(cls);
    }
    s.WriteBytes(batch.GetBuffer(), m * b);
    if (m > 1)
        WriteLongAt(s, entry, start + b);
    return HandOutBatch(watch_, entry, start, b, m);
}

int32_t DVStreamAlloc::Allocate(int32_t n)
{
    bool freed = false;
    return Allocate(n, 0, freed);
}

int32_t DVStreamAlloc::Allocate(int32_t n, int32_t replaced, bool& freed)
{
    freed = false;
    if (ErrorPending() || n <= 0 || n > kBatchBytes - 2 * longWidth_ || granularity_ <= 0)
        return 0;
    Lock();
    if (Recover(__LINE__))
        return 0;
    if (replaced != 0) {
        // Pushed or not (a position that is no block's is refused), the block is no longer the
        // caller's to name: at worst it stays out of the lists.
        freed = true;
        Push(replaced);
        Recover(__LINE__);
    }
    int32_t block = Pop(ClassOf(n));
    if (Recover(__LINE__))
        block = 0;
    Unlock();
    if (Recover(__LINE__))
        block = 0;
    return block ? block + 2 * longWidth_ : 0;
}

void DVStreamAlloc::Push(int32_t position)
{
    DVStream& s = *stream_;
    // The position comes from the file as well: one that cannot be the data of a block after
    // the table is refused before any arithmetic on it.
    const int64_t firstData =
        static_cast<int64_t>(tablePos_) + static_cast<int64_t>(classCount_ + 1 + 2) * longWidth_;
    if (position < firstData) {
        DV_SET_CODE(kErrBadArgument);
        return;
    }
    int32_t cls = ReadLongAt(s, position - longWidth_);
    if (ErrorPending())
        return;
    // The class comes from the file: one outside the table would chain the block into a list
    // that does not exist and overwrite whatever lies there.
    if (cls < 0 || cls > classCount_) {
        DV_SET_CODE(kErrBadArgument);
        return;
    }
    int32_t block = position - 2 * longWidth_;
    int32_t entry = tablePos_ + cls * longWidth_;
    int32_t head = ReadLongAt(s, entry);
    if (ErrorPending() || head == block)
        return;   // the list's head already: free
    // A block freed goes just below the list's head, which is handed out first: a freed block is
    // never handed out again at once (a record's next version does not take the block that its
    // own reservation freed), and each block keeps, in its link when it is handed out, the block
    // handed out after it, which is what DVDbWriteOrder reads of the order of versions. The link
    // of the block freed is written first: a kill before the head's leaves it only out of the list.
    // A head that is no block of its class (a damaged list) is not written into: the block goes
    // on top of it, as on an empty list.
    const int64_t firstBlock = static_cast<int64_t>(tablePos_) + static_cast<int64_t>(classCount_ + 1) * longWidth_;
    const int64_t size = s.GetSize();
    if (!ErrorPending() && head != 0 && head >= firstBlock && head + static_cast<int64_t>(BlockSize(cls)) <= size &&
        ReadLongAt(s, head + longWidth_) == cls && !ErrorPending()) {
        const int32_t next = ReadLongAt(s, head);
        if (ErrorPending() || next == block)
            return;   // second on the list already: free
        if (watch_ != nullptr)
            watch_->PieceFreed(entry, block, BlockSize(cls));
        WriteLongAt(s, block, next);
        if (!ErrorPending())
            WriteLongAt(s, head, block);
        return;
    }
    if (ErrorPending())
        return;
    if (watch_ != nullptr)
        watch_->PieceFreed(entry, block, BlockSize(cls));
    WriteLongAt(s, block, head);
    if (!ErrorPending())
        WriteLongAt(s, entry, block);
}

void DVStreamAlloc::Free(int32_t position)
{
    if (ErrorPending())
        return;
    Lock();
    if (Recover(__LINE__))
        return;
    Push(position);
    Recover(__LINE__);
    Unlock();
    Recover(__LINE__);
}

bool DVStreamAlloc::CollectFree(std::vector<int32_t>& blocks, std::string& damage)
{
    blocks.clear();
    if (ErrorPending())
        return false;
    DVStream& s = *stream_;
    const int64_t size = s.GetSize();
    const int64_t first = static_cast<int64_t>(tablePos_) + static_cast<int64_t>(classCount_ + 1) * longWidth_;
    for (int32_t cls = 0; cls <= classCount_ && !ErrorPending(); ++cls) {
        const int32_t b = BlockSize(cls);
        // No list holds more blocks than the file: one that does goes round.
        int64_t left = size > first ? (size - first) / b : 0;
        for (int32_t at = ReadLongAt(s, tablePos_ + cls * longWidth_); at != 0 && !ErrorPending();) {
            const std::string list = "the free list of its blocks of " + std::to_string(b) + " bytes";
            if (left-- == 0) {
                damage = list + " goes round";
                return false;
            }
            const int32_t next = at >= first && at + static_cast<int64_t>(b) <= size ? ReadLongAt(s, at) : 0;
            if (at < first || at + static_cast<int64_t>(b) > size || ReadLongAt(s, at + longWidth_) != cls) {
                if (!ErrorPending())
                    damage = list + " leads to " + std::to_string(at) + ", where no such block is";
                return false;
            }
            blocks.push_back(at);
            at = next;
        }
    }
    std::sort(blocks.begin(), blocks.end());
    return !ErrorPending();
}

bool DVStreamAlloc::ForEachBlock(const std::function<bool(int32_t block, int32_t cls, char* bytes)>& fn)
{
    if (ErrorPending())
        return false;
    DVStream& s = *stream_;
    const int64_t size = s.GetSize();
    std::vector<char> batch;
    for (int64_t at = static_cast<int64_t>(tablePos_) + static_cast<int64_t>(classCount_ + 1) * longWidth_;
         at + 2 * longWidth_ <= size && !ErrorPending();) {
        const int32_t cls = ReadLongAt(s, static_cast<int32_t>(at) + longWidth_);
        if (ErrorPending() || cls < 0 || cls > classCount_)
            return false;
        const int32_t b = BlockSize(cls);
        const int32_t m = kBatchBytes / b > 0 ? kBatchBytes / b : 1;
        // A batch is written whole before any of its blocks is handed out: one cut short holds
        // nothing in use.
        const int64_t whole = std::min<int64_t>(m, (size - at) / b);
        batch.resize(static_cast<size_t>(whole * b));
        s.SetPosition(static_cast<int32_t>(at), 0);
        s.ReadBytes(batch.data(), static_cast<int32_t>(batch.size()));
        if (ErrorPending())
            return false;
        for (int64_t i = 0; i < whole; ++i) {
            char* bytes = batch.data() + i * b;
            DVFixedMemStream header(bytes, 2 * longWidth_);
            header.SetASCII(s.IsASCII());
            header.SetSize(2 * longWidth_);
            int32_t next = 0, own = 0;
            header.Read(next);
            header.Read(own);
            if (ErrorPending() || own != cls)
                return false;
            if (!fn(static_cast<int32_t>(at + i * b), cls, bytes))
                return !ErrorPending();
        }
        at += static_cast<int64_t>(m) * b;
    }
    return !ErrorPending();
}
