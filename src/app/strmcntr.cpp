/*
 * Hands out blocks of consecutive ids from a counter file that several processes share. Init
 * records the file spec and creates the file, holding the format byte and a zero counter, when it
 * is missing. Next opens the file, locks byte 0, checks the format, reads the last id and writes
 * last + n back. Init must succeed before Next is called. Both do nothing when an error is already
 * pending and return the pending code.
 */
#include "app/strmcntr.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/dvdir.h"
#include "dbm/filestrm.h"
#include "gnrl/error.h"
#include "gnrl/utility.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 19

namespace {

constexpr unsigned char kCounterFormat = 2;

}  // namespace

int32_t DVStreamCounter::Init(FILE_SPEC* spec)
{
    if (ErrorPending())
        return gError.GetCode();
    if (initialised_)
        return 0;
    if (spec == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    spec_ = *spec;
    // An existing file is accepted as it is; its format byte is checked only by Next.
    if (FileExists(&spec_)) {
        initialised_ = 1;
        return 0;
    }
    char* path = FileSpecPath(&spec_);
    if (path != nullptr) {
        // A new file thus starts at 0: the first Next with n = 10 answers first = 1 and stores 10.
        const unsigned char bytes[5] = {kCounterFormat, 0, 0, 0, 0};
        switch (CreateWholeFile(path, bytes, sizeof bytes, SharedFileMode(path))) {
        case ReplaceFileResult::kDone:
        case ReplaceFileResult::kNotDurable:
        case ReplaceFileResult::kExists:   // another process made it first: use that one
            initialised_ = 1;
            break;
        // Any other result leaves initialised_ at 0, which raises kErrIO below.
        default: break;
        }
        delete[] path;
    }
    if (!initialised_)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

int32_t DVStreamCounter::Next(int32_t& first, int32_t n)
{
    if (ErrorPending())
        return gError.GetCode();
    if (!initialised_) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    char* path = FileSpecPath(&spec_);
    if (path == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    DVFileStream file;
    file.SetName(path);
    delete[] path;
    file.Open(kFileReadWrite);
    if (ErrorPending())
        return gError.GetCode();   // the file layer's own code (20055)

    // Locks the format byte so that Next calls in other processes take turns at reading and
    // rewriting the counter.
    file.LockBytesWait(0, 1, 1000, 1);
    unsigned char format = 0;
    if (!ErrorPending())
        file.Read(format);
    if (!ErrorPending() && format != kCounterFormat) {
        DV_FAIL(kErrIO);
    } else if (!ErrorPending()) {
        long last = 0;
        file.Read(last);
        // Goes back to offset 1 to overwrite the counter that was just read. Example: last = 41
        // and n = 5 store 46 and answer first = 42, giving ids 42 to 46.
        file.SetPosition(1, 0);
        if (!ErrorPending())
            file.Write(static_cast<long>(static_cast<int32_t>(last) + n));
        if (!ErrorPending()) {
            first = static_cast<int32_t>(last) + 1;
            file.UnlockBytes(0, 1);
        }
    }
    // Closing the file drops its lock on every error path.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        // The error is cleared so that Close can run, and cleared again to drop any error from
        // Close; the caller then sees only kErrIO.
        gError.Clear();
        file.Close();
        gError.Clear();
        DV_FAIL(kErrIO);
    } else {
        file.Close();
    }
    return gError.GetCode();
}
