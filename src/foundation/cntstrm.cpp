/*
 * Keeps only a position and a size. SetPosition computes its target in 64 bits and clamps
 * out-of-range targets to 0 or the size with 20075; SetSize clamps a negative size to 0 and pulls
 * the position in; ReadBytes always fails; WriteBytes only advances the position and lifts the
 * size to it.
 */
#include "foundation/cntstrm.h"

#include "foundation/error.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 3

void DVCountingStream::SetPosition(int32_t offset, int origin)
{
    if (ErrorPending())
        return;
    // 64 bits so position plus offset cannot overflow before the range checks.
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(position_) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(size_) + offset;
        break;
    default:
        DV_FAIL(kErrCountSetPosition);
        return;
    }
    if (target > size_) {
        position_ = size_;
        DV_FAIL(kErrCountSetPosition);
        return;
    }
    if (target < 0) {
        position_ = 0;
        DV_FAIL(kErrCountSetPosition);
        return;
    }
    position_ = static_cast<int32_t>(target);
}

void DVCountingStream::SetSize(int32_t size)
{
    if (size < 0)
        size = 0;
    size_ = size;
    if (position_ > size)
        position_ = size;
}

int32_t DVCountingStream::ReadBytes(void*, int32_t)
{
    if (!ErrorPending())
        DV_FAIL(kErrCountReadBytes);
    return 0;
}

int32_t DVCountingStream::WriteBytes(const void*, int32_t n)
{
    if (ErrorPending())
        return 0;
    // A write that would carry the position past INT32_MAX counts nothing and fails.
    if (n < 0 || static_cast<int64_t>(position_) + n > INT32_MAX) {
        DV_FAIL(kErrCountWriteBytes);
        return 0;
    }
    position_ += n;
    if (size_ < position_)
        size_ = position_;
    return n;
}
