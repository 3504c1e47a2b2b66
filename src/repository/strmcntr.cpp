#include "repository/strmcntr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 19

namespace {

constexpr unsigned char kCounterFormat = 2;
constexpr int32_t kCounterSize = 5;   // the format byte and the last id

// The whole file for a last id: the format byte, then the id big-endian.
void Encode(unsigned char (&bytes)[kCounterSize], int32_t last)
{
    const auto v = static_cast<uint32_t>(last);
    bytes[0] = kCounterFormat;
    bytes[1] = static_cast<unsigned char>(v >> 24);
    bytes[2] = static_cast<unsigned char>(v >> 16);
    bytes[3] = static_cast<unsigned char>(v >> 8);
    bytes[4] = static_cast<unsigned char>(v);
}

// The file's size; -1 when it is missing, -2 when it cannot be examined.
long long SizeOf(const char* path)
{
    struct stat st {};
    if (stat(path, &st) != 0)
        return errno == ENOENT ? -1 : -2;
    return static_cast<long long>(st.st_size);
}

// Names the counter and the reason on the console, and notes it as the file at fault, so that
// the message of the operation that needed an id blames the counter and not its own file.
void Fault(const char* path, const std::string& reason)
{
    ConsolePutLineOrHold((std::string("Counter file ") + path + " cannot be used: " + reason).c_str());
    NoteFileFault(path, reason.c_str());
}

// Runs fn on the counter file under the lock of byte 0, which every Next takes; closing the file
// drops the lock on every path. A failure to open or lock the file, or fn's, stays pending.
template <class Fn> void UnderLock(const char* path, Fn fn)
{
    DVFileStream file;
    file.SetName(path);
    file.Open(kFileReadWrite);
    if (ErrorPending())
        return;
    file.LockBytesWait(0, 1, 1000, 1);
    if (!ErrorPending())
        fn(file);
    if (!ErrorPending())
        file.UnlockBytes(0, 1);
    const int32_t code = gError.GetCode();
    gError.Clear();
    file.Close();
    gError.Clear();
    gError.SetCode(code);
}

// Once for every rebuild: what was wrong with the file and the id that it holds now.
void TellRebuilt(const char* path, const std::string& found, int32_t highest)
{
    ConsolePutLineOrHold((std::string("Counter file ") + path + " " + found + ": rebuilt from the highest id in use, " +
                          std::to_string(highest))
                             .c_str());
}

}  // namespace

bool IdsLeftAbove(int32_t last, int32_t n, std::string* why)
{
    // A counter below 0, or too near the top for the n ids asked for, would hand out ids at or
    // below 0, or wrap round to them.
    constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
    if (last >= 0 && last <= kTop - n)
        return true;
    *why = "it holds " + std::to_string(last) +
           (last < 0 ? std::string(", below 0")
                     : std::string(last == kTop ? ": no id is" : ": fewer than " + std::to_string(n) + " ids are") +
                           " left above it (ids end at " + std::to_string(kTop) + ")");
    return false;
}

int32_t DVStreamCounter::Init(FILE_SPEC* spec, HighestInUse highestInUse)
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
    highestInUse_ = std::move(highestInUse);
    char* path = FileSpecPath(&spec_);
    if (path == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    bool rebuilt = false;
    if (Mend(path, &rebuilt) && (rebuilt || !highestInUse_ || Raise(path)))
        initialised_ = 1;
    else if (!ErrorPending())
        DV_FAIL(kErrIO);
    delete[] path;
    return gError.GetCode();
}

bool DVStreamCounter::Mend(const char* path, bool* rebuilt)
{
    const long long size = SizeOf(path);
    if (size >= kCounterSize)
        return true;
    if (size == -2) {
        DV_FAIL(kErrIO);
        return false;
    }
    if (highestInUse_) {
        if (rebuilt != nullptr)
            *rebuilt = true;
        return Rebuild(path, size == -1);
    }
    if (size >= 0)
        return true;   // a short file is the reader's failure
    // A new data source: its counter starts at 0.
    unsigned char bytes[kCounterSize];
    Encode(bytes, 0);
    switch (CreateWholeFile(path, bytes, sizeof bytes, SharedFileMode(path))) {
    case ReplaceFileResult::kDone:
    case ReplaceFileResult::kNotDurable:
    case ReplaceFileResult::kExists:   // another process made it first: use that one
        return true;
    default: DV_FAIL(kErrIO); return false;
    }
}

int32_t DVStreamCounter::HighestInUseNow()
{
    const int32_t highest = highestInUse_();
    if (highest < 0 || ErrorPending()) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        DV_REPORT(kDebugHigh);
        return -1;
    }
    return highest;
}

bool DVStreamCounter::Rebuild(const char* path, bool missing)
{
    const int32_t highest = HighestInUseNow();
    if (highest < 0)
        return false;
    unsigned char bytes[kCounterSize];
    Encode(bytes, highest);
    bool rebuilt = false;
    if (missing) {
        switch (CreateWholeFile(path, bytes, sizeof bytes, SharedFileMode(path))) {
        case ReplaceFileResult::kDone:
        case ReplaceFileResult::kNotDurable: rebuilt = true; break;
        case ReplaceFileResult::kExists: break;   // another process rebuilt it: use that one
        default: DV_FAIL(kErrIO); break;
        }
    } else {
        // In place: a process that finds the file whole once it holds the lock leaves it to the
        // one that mended it.
        UnderLock(path, [&](DVFileStream& file) {
            const int32_t size = file.GetSize();
            if (!ErrorPending() && size < kCounterSize) {
                file.SetPosition(0, 0);
                file.WriteBytes(bytes, kCounterSize);
                rebuilt = !ErrorPending();
            }
        });
    }
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return false;
    }
    if (rebuilt) {
        TellRebuilt(path, missing ? "was missing" : "was cut short", highest);
        seen_ = std::max(seen_, highest);
    }
    return true;
}

// The ids in use are told before the lock is taken: whatever another process hands out meanwhile
// is above them, so the file is only ever raised, never put back.
bool DVStreamCounter::Raise(const char* path)
{
    const int32_t highest = HighestInUseNow();
    if (highest < 0)
        return false;
    int32_t held = 0;
    bool raised = false;
    if (!RaiseFile(path, highest, &raised, &held))
        return false;
    if (raised)
        TellRebuilt(path, "held " + std::to_string(held) + ", below the ids in use", highest);
    return true;
}

bool DVStreamCounter::RaiseFile(const char* path, int32_t to, bool* raised, int32_t* held)
{
    *raised = false;
    UnderLock(path, [&](DVFileStream& file) {
        unsigned char format = 0;
        long last = 0;
        file.Read(format);
        if (!ErrorPending() && format == kCounterFormat)
            file.Read(last);
        if (ErrorPending() || format != kCounterFormat) {
            gError.Clear();   // not a counter's bytes: left to Next, which names the file
            return;
        }
        *held = static_cast<int32_t>(last);
        seen_ = std::max(seen_, *held);
        if (*held < to) {
            file.SetPosition(1, 0);
            file.Write(static_cast<long>(to));
            *raised = !ErrorPending();
        }
    });
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return false;
    }
    if (*raised)
        seen_ = std::max(seen_, to);
    return true;
}

int32_t DVStreamCounter::RaiseTo(int32_t id, const std::string& what)
{
    if (ErrorPending() || !initialised_)
        return gError.GetCode();
    char* name = FileSpecPath(&spec_);
    if (name == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    const std::string path(name);
    delete[] name;
    int32_t held = 0;
    bool raised = false;
    if (!RaiseFile(path.c_str(), id, &raised, &held)) {
        gError.Clear();
        Fault(path.c_str(), "it could not be raised to " + std::to_string(id) + ", " + what);
        DV_FAIL(kErrIO);
    } else if (raised) {
        ConsolePutLineOrHold(("Counter file " + path + " held " + std::to_string(held) + ": raised to " +
                              std::to_string(id) + ", " + what)
                                 .c_str());
    }
    return gError.GetCode();
}

int32_t DVStreamCounter::Next(int32_t& first, int32_t n)
{
    assert(n > 0 && "DVStreamCounter::Next: at least one id");
    if (ErrorPending())
        return gError.GetCode();
    if (!initialised_) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    char* name = FileSpecPath(&spec_);
    if (name == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    const std::string path(name);
    delete[] name;
    if (highestInUse_ && !Mend(path.c_str())) {
        gError.Clear();
        Fault(path.c_str(), "it is missing or cut short and could not be rebuilt");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    DVFileStream file;
    file.SetName(path.c_str());
    file.Open(kFileReadWrite);
    if (ErrorPending()) {
        const int err = errno;
        Fault(path.c_str(), file.NotPlain()                  ? std::string(kNotPlainFileReason)
                            : SizeOf(path.c_str()) == -1 ? "it is missing"
                                                         : std::string("it cannot be opened (") + strerror(err) + ")");
        return gError.GetCode();   // the file layer's own code (20055)
    }

    std::string reason;
    file.LockBytesWait(0, 1, 1000, 1);
    if (ErrorPending())
        reason = "it stays locked by another program";
    unsigned char format = 0;
    if (!ErrorPending()) {
        file.Read(format);
        if (ErrorPending())
            reason = "it is empty";
    }
    if (!ErrorPending() && format != kCounterFormat) {
        reason = "its first byte is " + std::to_string(format) + ", not " + std::to_string(kCounterFormat);
        DV_FAIL(kErrIO);
    } else if (!ErrorPending()) {
        long read = 0;
        file.Read(read);
        if (ErrorPending())
            reason = "it is shorter than 5 bytes";
        int32_t last = static_cast<int32_t>(read);
        // Below what this counter has seen: put back while the program runs.
        if (!ErrorPending() && highestInUse_ && last < seen_) {
            const int32_t highest = HighestInUseNow();
            if (highest < 0) {
                reason = "it went back to " + std::to_string(last) + " and could not be rebuilt";
            } else {
                TellRebuilt(path.c_str(), "went back to " + std::to_string(last) + ", below the ids in use",
                            std::max(highest, seen_));
                last = std::max(highest, seen_);
            }
        }
        if (!ErrorPending() && !IdsLeftAbove(last, n, &reason))
            DV_FAIL(kErrIO);
        file.SetPosition(1, 0);
        if (!ErrorPending()) {
            file.Write(static_cast<long>(last + n));
            if (ErrorPending())
                reason = "it cannot be written";
        }
        if (!ErrorPending()) {
            first = last + 1;
            seen_ = std::max(seen_, last + n);
            file.UnlockBytes(0, 1);
        }
    }
    // Closing the file drops its lock on every error path.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        file.Close();
        gError.Clear();
        Fault(path.c_str(), reason.empty() ? std::string("it cannot be read") : reason);
        DV_FAIL(kErrIO);
    } else {
        file.Close();
    }
    return gError.GetCode();
}
