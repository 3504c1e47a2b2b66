/*
 * Implements two in-memory streams that share one clamping seek and one bounded read. DVMemStream
 * owns a heap block that SetSize reallocates to exactly the size and WriteBytes grows in whole
 * growth_ steps, while DVFixedMemStream writes into the caller's buffer and refuses any write or
 * size past its capacity. Seeks, reads and writes return at once while an error is pending, but
 * SetSize does not check. Failures are recorded through DVSetError or DV_FAIL rather than
 * returned, and a short read or a clamped seek still moves the position.
 */
#include "foundation/memstrm.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "foundation/file.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 4

namespace {

// The clamping seek shared by both memory streams: a target outside 0..size is cut to the
// nearer end and still reported.
void Seek(int32_t& position, int32_t size, int32_t offset, int origin, int line)
{
    if (ErrorPending())
        return;
    // The target is computed in 64 bits so that position or size plus offset cannot wrap around
    // int32.
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(position) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(size) + offset;
        break;
    default:
        DVSetError(kErrMemSetPosition, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
        return;
    }
    // A target past the end is clamped, not refused: with size 10, SetPosition(15, 0) leaves the
    // position at 10 and kErrMemSetPosition pending.
    if (target > size) {
        position = size;
        DVSetError(kErrMemSetPosition, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
        return;
    }
    if (target < 0) {
        position = 0;
        DVSetError(kErrMemSetPosition, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
        return;
    }
    position = static_cast<int32_t>(target);
}

int32_t ReadFrom(const char* data, int32_t& position, int32_t size, void* buffer, int32_t n, int line)
{
    if (ErrorPending())
        return 0;
    if (n < 0) {
        DVSetError(kErrMemReadBytes, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
        return 0;
    }
    // A read past the end still delivers what is there: with size 10, position 8 and n 5, the
    // error is set, 2 bytes are copied, the position becomes 10 and 2 is answered.
    if (n > size - position) {
        DVSetError(kErrMemReadBytes, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
        n = size - position;
    }
    if (n > 0)
        memcpy(buffer, data + position, static_cast<size_t>(n));
    position += n;
    return n;
}

}  // namespace

// ---- DVMemStream ----------------------------------------------------------------------------

DVMemStream::DVMemStream() : buffer_(static_cast<char*>(malloc(1))) {}

DVMemStream::~DVMemStream() { free(buffer_); }

void DVMemStream::SetPosition(int32_t offset, int origin) { Seek(position_, size_, offset, origin, __LINE__); }

void DVMemStream::SetSize(int32_t size)
{
    if (size < 0) {
        DV_FAIL(kErrMemSetSize);
        return;
    }
    // realloc to 0 bytes may answer null; keep a one-byte block so the buffer is never null.
    char* grown = static_cast<char*>(realloc(buffer_, size > 0 ? static_cast<size_t>(size) : 1));
    // A failed realloc leaves the old block in place, so the buffer, size and capacity stay as
    // they were.
    if (!grown) {
        DV_FAIL(kErrMemSetSize);
        return;
    }
    buffer_ = grown;
    // The bytes gained by growing are not cleared.
    capacity_ = size;
    size_ = size;
    if (position_ > size)
        position_ = size;
}

int32_t DVMemStream::ReadBytes(void* buffer, int32_t n)
{
    return ReadFrom(buffer_, position_, size_, buffer, n, __LINE__);
}

int32_t DVMemStream::WriteBytes(const void* buffer, int32_t n)
{
    if (ErrorPending())
        return 0;
    // The sum is checked in 64 bits so that position_ + n cannot overflow.
    if (n < 0 || static_cast<int64_t>(position_) + n > INT32_MAX) {
        DV_FAIL(kErrMemWriteBytes);
        return 0;
    }
    int32_t end = position_ + n;
    if (capacity_ < end) {
        // The capacity stays the last set size plus whole steps: grow by as many as are needed
        // in one allocation.
        int64_t steps = (static_cast<int64_t>(end) - capacity_ + growth_ - 1) / growth_;
        int64_t want = capacity_ + steps * growth_;
        // A capacity beyond int32 is treated like a failed allocation.
        char* grown = want > INT32_MAX ? nullptr : static_cast<char*>(realloc(buffer_, static_cast<size_t>(want)));
        if (!grown) {
            DV_FAIL(kErrMemWriteBytes);
            return 0;
        }
        buffer_ = grown;
        capacity_ = static_cast<int32_t>(want);
    }
    if (n > 0)
        memcpy(buffer_ + position_, buffer, static_cast<size_t>(n));
    // A write inside the stream leaves the size alone; only one reaching past it extends the size.
    position_ = end;
    if (size_ < position_)
        size_ = position_;
    return n;
}

// ---- DVFixedMemStream -----------------------------------------------------------------------

DVFixedMemStream::DVFixedMemStream(char* buffer, int32_t capacity)
    : buffer_(buffer), capacity_(capacity < 0 ? 0 : capacity)
{
}

void DVFixedMemStream::SetPosition(int32_t offset, int origin) { Seek(position_, size_, offset, origin, __LINE__); }

void DVFixedMemStream::SetSize(int32_t size)
{
    // Growing the size within the capacity exposes whatever bytes the caller's buffer already held
    // there.
    if (size < 0 || size > capacity_) {
        DV_FAIL(kErrMemSetSize);
        return;
    }
    size_ = size;
    if (position_ > size)
        position_ = size;
}

int32_t DVFixedMemStream::ReadBytes(void* buffer, int32_t n)
{
    return ReadFrom(buffer_, position_, size_, buffer, n, __LINE__);
}

int32_t DVFixedMemStream::WriteBytes(const void* buffer, int32_t n)
{
    if (ErrorPending())
        return 0;
    // A write that does not fit is refused whole: with capacity 16, position 10 and n 7, nothing
    // is written and 0 is answered.
    if (n < 0 || n > capacity_ - position_) {
        DV_FAIL(kErrMemWriteBytes);
        return 0;
    }
    if (n > 0)
        memcpy(buffer_ + position_, buffer, static_cast<size_t>(n));
    position_ += n;
    if (size_ < position_)
        size_ = position_;
    return n;
}
