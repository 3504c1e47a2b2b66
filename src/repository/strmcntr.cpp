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
#include "foundation/wholefile.h"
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
    file.LockBytesWait(0, 1);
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

bool IdsLeftAbove(int32_t last, int32_t n, std::string* why, int32_t limit)
{
    // A counter below 0, or too near the top for the n ids asked for, would hand out ids at or
    // below 0, or wrap round to them.
    if (last >= 0 && last <= limit - n)
        return true;
    const bool record = limit < kLastId;
    std::string left = last >= limit ? ": no id is" : ": fewer than " + std::to_string(n) + " ids are";
    *why = "it holds " + std::to_string(last) +
           (last < 0 ? std::string(", below 0")
                     : left + " left above it" + (record ? " for a record" : "") + " (ids end at " +
                           std::to_string(kLastId) +
                           (record ? ", and the last " + std::to_string(kSessionIds) +
                                         " are kept for the sessions of checked-out categories"
                                   : std::string()) +
                           ")");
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

DVIdsInUse DVStreamCounter::InUseNow()
{
    DVIdsInUse inUse = highestInUse_();
    if (inUse.floor < 0 || ErrorPending()) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        DV_REPORT(kDebugHigh);
        return DVIdsInUse(-1);
    }
    // Each new look replaces what the last one found: a file removed is no longer stepped over.
    stepOver_ = inUse.stepOver;
    return inUse;
}

// Thousands of planted files would each bring a line up at every open: beyond a few, the files are
// told in one line, by their count and the first and the last of them.
void DVStreamCounter::TellSteppedOver(const DVIdsInUse& inUse, int32_t held)
{
    std::vector<const DVIdCarrier*> files;
    for (const DVIdCarrier& c : inUse.carriers) {
        if (c.id <= held || c.id <= inUse.floor)
            continue;
        if (!c.file.empty())
            files.push_back(&c);
        else
            ConsolePutLineOrHold(c.line.c_str());
    }
    if (files.size() <= kFilesToldOneByOne) {
        for (const DVIdCarrier* c : files)
            ConsolePutLineOrHold(c->line.c_str());
        return;
    }
    std::stable_sort(files.begin(), files.end(), [](const DVIdCarrier* a, const DVIdCarrier* b) { return a->id < b->id; });
    const DVIdCarrier& first = *files.front();
    const DVIdCarrier& last = *files.back();
    ConsolePutLineOrHold((std::to_string(files.size()) +
                          " files that no record names are named like documents' files after ids above the "
                          "counter's, from " +
                          first.file + ", named after " + std::to_string(first.id) + ", to " + last.file +
                          ", named after " + std::to_string(last.id) +
                          ". None of them raises the counter: new ids step over every id that such a file of this "
                          "program's naming carries.")
                             .c_str());
}

std::string DVStreamCounter::NearTheTopBelow(int32_t last)
{
    if (!highestInUse_ || ErrorPending())
        return std::string();
    const DVIdsInUse inUse = InUseNow();
    if (inUse.floor < 0) {
        gError.Clear();   // the refusal is told all the same
        return std::string();
    }
    constexpr size_t kNamed = 3;
    std::vector<std::string> whats;
    size_t more = 0;
    for (const DVIdCarrier& c : inUse.carriers) {
        if (!NearTheTop(c.id) || c.id > last || c.what.empty())
            continue;
        if (whats.size() == kNamed)
            ++more;
        else
            whats.push_back(c.what);
    }
    if (whats.empty())
        return std::string();
    std::string said = "; ids near the top in use account for it: ";
    for (size_t i = 0; i < whats.size(); ++i)
        said += (i == 0 ? "" : "; ") + whats[i];
    if (more > 0)
        said += "; and " + std::to_string(more) + " more";
    return said;
}

int64_t DVStreamCounter::FirstFreeAbove(int32_t last, int32_t n) const
{
    int64_t first = int64_t{last} + 1;
    for (auto it = std::upper_bound(stepOver_.begin(), stepOver_.end(), last); it != stepOver_.end(); ++it) {
        if (*it >= first + n)
            break;
        first = int64_t{*it} + 1;
    }
    return first;
}

bool DVStreamCounter::Rebuild(const char* path, bool missing)
{
    const DVIdsInUse inUse = InUseNow();
    if (inUse.floor < 0)
        return false;
    const int32_t highest = inUse.floor;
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
    TellSteppedOver(inUse, highest);
    return true;
}

// The ids in use are told before the lock is taken: whatever another process hands out meanwhile
// is above them, so the file is only ever raised, never put back.
bool DVStreamCounter::Raise(const char* path)
{
    const DVIdsInUse inUse = InUseNow();
    if (inUse.floor < 0)
        return false;
    int32_t held = 0;
    bool raised = false;
    if (!RaiseFile(path, inUse.floor, &raised, &held))
        return false;
    if (raised)
        TellRebuilt(path, "held " + std::to_string(held) + ", below the ids in use", inUse.floor);
    TellSteppedOver(inUse, held);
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

int32_t DVStreamCounter::Recount(const std::string& what)
{
    if (ErrorPending() || !initialised_ || !highestInUse_)
        return gError.GetCode();
    char* name = FileSpecPath(&spec_);
    if (name == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    const std::string path(name);
    delete[] name;
    const DVIdsInUse inUse = InUseNow();
    if (inUse.floor < 0) {
        gError.Clear();
        Fault(path.c_str(), "the ids in use could not be counted again, " + what);
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    int32_t held = 0;
    bool raised = false;
    if (!RaiseFile(path.c_str(), inUse.floor, &raised, &held)) {
        gError.Clear();
        Fault(path.c_str(), "it could not be raised to " + std::to_string(inUse.floor) + ", " + what);
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (raised)
        ConsolePutLineOrHold(("Counter file " + path + " held " + std::to_string(held) + ": raised to " +
                              std::to_string(inUse.floor) + ", " + what)
                                 .c_str());
    TellSteppedOver(inUse, held);
    return gError.GetCode();
}

bool DVStreamCounter::Peek(const char* path, int32_t* last, std::string* state)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    DVFileStream file;
    file.SetName(path);
    file.Open(kFileReadOnly);
    bool whole = false;
    if (ErrorPending()) {
        const int err = errno;
        *state = file.NotPlain() ? std::string(NotPlainFileReason(path)).substr(3)
                 : err == ENOENT ? std::string("is missing")
                                 : std::string("cannot be opened (") + strerror(err) + ")";
    } else {
        unsigned char format = 0;
        long read = 0;
        file.Read(format);
        if (!ErrorPending() && format == kCounterFormat)
            file.Read(read);
        whole = !ErrorPending() && format == kCounterFormat;
        *last = static_cast<int32_t>(read);
        *state = whole ? "holds " + std::to_string(*last)
                 : format != kCounterFormat && !ErrorPending() ? "is not a counter's"
                                                               : std::string("is cut short");
    }
    gError.Clear();
    file.Close();
    gError.Clear();
    gError.SetCode(entry);
    return whole && *last >= 0;
}

int32_t DVStreamCounter::Next(int32_t& first, int32_t n, int32_t limit)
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
        Fault(path.c_str(), file.NotPlain()                  ? std::string(NotPlainFileReason(path.c_str()))
                            : SizeOf(path.c_str()) == -1 ? "it is missing"
                                                         : std::string("it cannot be opened (") + strerror(err) + ")");
        return gError.GetCode();   // the file layer's own code (20055)
    }

    std::string reason;
    int32_t wornAt = -1;   // what the file holds when it has no ids left
    file.LockBytesWait(0, 1);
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
            const DVIdsInUse inUse = InUseNow();
            if (inUse.floor < 0) {
                reason = "it went back to " + std::to_string(last) + " and could not be rebuilt";
            } else {
                const int32_t back = last;
                last = std::max(inUse.floor, seen_);
                TellRebuilt(path.c_str(), "went back to " + std::to_string(back) + ", below the ids in use", last);
                TellSteppedOver(inUse, last);
            }
        }
        int64_t from = int64_t{last} + 1;
        if (!ErrorPending() && !IdsLeftAbove(last, n, &reason, limit)) {
            wornAt = last;
            DV_FAIL(kErrIO);
        } else if (!ErrorPending() && (from = FirstFreeAbove(last, n)) + n - 1 > limit) {
            // The ids left are in use: stepped over, none of them is handed out.
            reason = "it holds " + std::to_string(last) + ": the ids left above it" +
                     (limit < kLastId ? " for a record" : "") + " are in use";
            wornAt = last;
            DV_FAIL(kErrIO);
        }
        const auto end = static_cast<int32_t>(from + n - 1);   // below the limit: checked above
        if (!ErrorPending())
            file.SetPosition(1, 0);
        if (!ErrorPending()) {
            file.Write(static_cast<long>(end));
            if (ErrorPending())
                reason = "it cannot be written";
        }
        if (!ErrorPending()) {
            first = static_cast<int32_t>(from);
            seen_ = std::max(seen_, end);
            file.UnlockBytes(0, 1);
        }
    }
    // Closing the file drops its lock on every error path.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        file.Close();
        gError.Clear();
        if (wornAt >= 0)
            reason += NearTheTopBelow(wornAt);
        Fault(path.c_str(), reason.empty() ? std::string("it cannot be read") : reason);
        DV_FAIL(kErrIO);
    } else {
        file.Close();
    }
    return gError.GetCode();
}
