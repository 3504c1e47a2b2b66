/*
 * Maps DVStream's position, size and byte calls onto a runtime FILE. Each method returns at once
 * with a neutral value while a code is pending in the shared error state, so one failure stops
 * later calls until it is cleared; runtime failures are reported with errno. GetSize, SetSize,
 * AtEnd and IsEmpty are built on GetPosition and SetPosition by seeking to the end and back.
 * IoSeamEnter is asked before each runtime call, and a true answer counts as a failure.
 */
#include "foundation/ansifstr.h"

#include <cerrno>
#include <climits>

#include "foundation/error.h"
#include "platform/os/ioseam.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 10

int32_t DVAnsiFileStream::GetPosition()
{
    if (ErrorPending())
        return 0;
    long pos = -1;
    if (file_ && !IoSeamEnter(kIoSeek))
        pos = ftell(file_);
    // ftell gives a long; a position past INT32_MAX cannot be returned, so errno is set to
    // EOVERFLOW for the report and -1 is returned.
    if (pos < 0 || pos > INT32_MAX) {
        if (pos > INT32_MAX)
            errno = EOVERFLOW;
        DV_FAIL_ERRNO(kErrMethodFailed);
        return -1;
    }
    return static_cast<int32_t>(pos);
}

void DVAnsiFileStream::SetPosition(int32_t offset, int origin)
{
    if (ErrorPending())
        return;
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other origin fails before the
    // table is indexed.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2 || !file_ || IoSeamEnter(kIoSeek) || fseek(file_, offset, kWhence[origin]) != 0)
        DV_FAIL_ERRNO(kErrMethodFailed);
}

int32_t DVAnsiFileStream::GetSize()
{
    if (ErrorPending())
        return 0;
    // One check at the end covers all four steps, since each later step does nothing once a code
    // is pending.
    int32_t here = GetPosition();
    SetPosition(0, 2);
    int32_t size = GetPosition();
    SetPosition(here, 0);
    if (ErrorPending()) {
        DV_FAIL(kErrMethodFailed);
        return 0;
    }
    return size;
}

void DVAnsiFileStream::SetSize(int32_t size)
{
    if (ErrorPending())
        return;
    int32_t here = GetPosition();
    if (ErrorPending()) {
        DV_FAIL(kErrMethodFailed);
        return;
    }
    SetPosition(0, 2);
    int32_t present = GetPosition();
    // The code is chosen before clearing, and the clear lets the seek back run, since SetPosition
    // does nothing while a code is pending; a failed seek back turns the code into 20009. A
    // 100-byte file asked for 50 returns to its old position and fails with 20093.
    if (ErrorPending() || size < present) {
        int32_t code = ErrorPending() ? int32_t{kErrMethodFailed} : int32_t{kErrAnsiCannotShrink};
        gError.Clear();
        SetPosition(here, 0);
        if (ErrorPending())
            code = kErrMethodFailed;
        DV_FAIL(code);
        return;
    }
    // The position is at the end from the seek above; growing from 10 to 13 bytes writes three
    // bytes, stopping at the first failed write.
    for (int32_t i = present; i < size && !ErrorPending(); ++i)
        WriteBytes("Z", 1);
    SetPosition(here, 0);
    if (ErrorPending())
        DV_FAIL(kErrMethodFailed);
}

bool DVAnsiFileStream::AtEnd()
{
    if (ErrorPending())
        return false;
    int32_t pos = GetPosition();
    int32_t size = GetSize();
    if (ErrorPending()) {
        DV_FAIL(kErrMethodFailed);
        return false;
    }
    return pos == size;
}

bool DVAnsiFileStream::IsEmpty()
{
    if (ErrorPending())
        return false;
    int32_t size = GetSize();
    if (ErrorPending()) {
        DV_FAIL(kErrMethodFailed);
        return false;
    }
    return size == 0;
}

int32_t DVAnsiFileStream::ReadBytes(void* buffer, int32_t n)
{
    if (ErrorPending())
        return 0;
    if (n < 0 || !file_ || IoSeamEnter(kIoRead)) {
        DV_FAIL_ERRNO(kErrMethodFailed);
        return 0;
    }
    size_t got = fread(buffer, 1, static_cast<size_t>(n), file_);
    // Only ferror marks a failure, so a count cut short by the end of the file comes back without
    // a code.
    if (ferror(file_))
        DV_FAIL_ERRNO(kErrMethodFailed);
    return static_cast<int32_t>(got);
}

int32_t DVAnsiFileStream::WriteBytes(const void* buffer, int32_t n)
{
    if (ErrorPending())
        return 0;
    if (n < 0 || !file_ || IoSeamEnter(kIoWrite)) {
        DV_FAIL_ERRNO(kErrMethodFailed);
        return 0;
    }
    // When IoSeamNoRoom answers true for this descriptor, offset and count, nothing is written and
    // the short count fails below.
    size_t put = IoSeamNoRoom(fileno(file_), ftell(file_), static_cast<size_t>(n))
                     ? 0
                     : fwrite(buffer, 1, static_cast<size_t>(n), file_);
    if (put < static_cast<size_t>(n))
        DV_FAIL_ERRNO(kErrMethodFailed);
    return static_cast<int32_t>(put);
}

int32_t DVAnsiFileStream::BytesLeft()
{
    // No pending check here: with a code pending both calls return 0, so the answer is 0.
    int32_t pos = GetPosition();
    int32_t size = GetSize();
    return size - pos;
}
