// DVStreamCounter: the counter file of a data source, from which every user of the data source
// draws object ids and session ids in blocks of consecutive numbers.
//
// Counter file (binary stream coding, no stream header):
//
//   offset  size  meaning
//   0       1     format byte, always 2; also the byte locked while the counter is updated
//   1       4     the last id handed out, signed 32-bit, big-endian; 0 in a new file
//
// A new file appears whole or not at all: it is written beside its name and linked into place only
// when no file of that name exists, so a process never sees it empty or half-written, and of
// several processes that make it at once exactly one does; the others use the file it made.
//
// A counter of a data source that already holds ids must never start again from 0: the ids it
// would hand out name records and files in use, whose files a new document would overwrite. So a
// file that is missing, or shorter than its five bytes (a partial restore, a copy that skipped
// it), is made again from the highest id in use (its floor: see below), which the owner tells;
// the console says once that it was rebuilt. A short file is mended in place under the lock of byte 0, so that of
// several processes that find it short only the first writes it. A whole file that holds less
// than the highest id in use (restored from an older backup) is as bad as a lost one: Init
// raises it to that id, under the same lock, and says so. Every id in use was handed out by the
// counter before the highest one was told, and the counter only grows, so a counter below it was
// put back, never merely overtaken by another process. A file that goes back below what this
// counter itself read or handed out (put back while the program runs) is raised at Next.
//
// Ids run from 1 to 0x7FFFFFFF and are never handed out twice: a file that holds less than 0, or
// too much for the ids asked for to stay below the top, is refused at Next, named with what it
// holds, and left as it is.
//
// Ids in use near the top. The ids in use are outside input: a file named after an id that any
// member of the group can make, a record's field, a shape's id. An id in use near the top of the
// range (NearTheTop) is never made the counter's floor, which would leave few ids or none to hand
// out on the word of one number: the counter stays below it and steps over it when it hands out
// ids. So do ids that only the name of a file carries (a file that no record names, empty, foreign
// or a copy of a real document), wherever they are. What carries an id stepped over is said on the console once the
// counter stands below it, so that the administrator can remove a file planted there. Stepping
// over keeps a counter file as it is: one made again after it was deleted (the usual repair)
// stands below the ids near the top and hands out the ids between.
//
// Sessions before records. The last kSessionIds ids of the range are handed out only as the
// sessions of category stores (Next with kLastId): a record (a project, category, diagram or
// exported class) takes none of them (kLastRecordId), so that a team whose records have used up
// their ids can still edit the categories that it has until its counter is made again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/toolkit.h"

// The last id of the range, the last one that a record may take, and where ids near the top begin.
constexpr int32_t kLastId = 0x7FFFFFFF;
constexpr int32_t kSessionIds = 65536;
constexpr int32_t kLastRecordId = kLastId - kSessionIds;
constexpr int32_t kNearTheTop = kLastId - (1 << 24) + 1;

// An id in use that no counter is raised to: stepped over instead.
inline bool NearTheTop(int32_t id) { return id >= kNearTheTop; }

// Whether n more ids up to limit fit above a counter that holds last (ids run from 1 to kLastId,
// the last kSessionIds of them kept for sessions). When they do not, why is said in *why: "it holds
// <last>: no id is left above it (ids end at 2147483647)", "...: fewer than <n> ids are left above
// it (...)" or "it holds <last>, below 0"; below kLastRecordId "... above it for a record (ids end
// at 2147483647, and the last 65536 are kept for the sessions of checked-out categories)". The
// data source's counter and a category's store both ask it before they hand out an id.
bool IdsLeftAbove(int32_t last, int32_t n, std::string* why, int32_t limit = kLastId);

// What carries an id in use that the counter is not raised to, for the console: the line that
// says so, and for a file, the file with its owner ("<path> (owned by <owner>)"), by which many
// such files are told together in one line.
struct DVIdCarrier {
    int32_t id = 0;
    std::string line;
    std::string file;   // empty: no file (a record)
    // What carries the id, as a clause ("category record 3 (...) of data file ... names its
    // store's sessions as 2147483632"), for the refusal of a counter that stands above it; empty:
    // it carries no id (a file named unlike the program's names).
    std::string what;
};

// What a counter learns of the ids in use: the highest that it may be raised to (its floor; -1
// with a code pending when the ids in use cannot be told), the ids in use above that it steps
// over, and, for the console, what carries each of them (and each file named like one that carries
// none), said only while the counter stands below the id: a line each, but files beyond
// kFilesToldOneByOne in one line with their count and the first and the last of them. A bare
// number is a floor with nothing to step over.
struct DVIdsInUse {
    DVIdsInUse(int32_t highest = 0) : floor(highest) {}   // NOLINT: a highest id is a floor
    int32_t floor;
    std::vector<int32_t> stepOver;      // sorted, each above floor
    std::vector<DVIdCarrier> carriers;
};
constexpr size_t kFilesToldOneByOne = 3;

class DVStreamCounter {
public:
    DVStreamCounter() = default;
    DVStreamCounter(const DVStreamCounter&) = delete;
    DVStreamCounter& operator=(const DVStreamCounter&) = delete;

    // The ids in use in the data source (floor -1 with a code pending when they cannot be told).
    using HighestInUse = std::function<DVIdsInUse()>;

    // Knows the file from then on, making it when it is missing; answers the pending code. With
    // highestInUse, a missing or short file is made from the floor of the ids in use (both at Init
    // and at every Next), and a whole one below it is raised to it; the ids in use above it are
    // stepped over from then on. Without it, a missing file starts at 0 (a new data source).
    int32_t Init(FILE_SPEC* spec, HighestInUse highestInUse = nullptr);
    // The first of n new consecutive ids (first .. first + n - 1), none above limit and none that
    // the counter steps over; answers the pending code. A file that cannot be read or written, or
    // that has no ids left, is named with the reason on the console and noted as the file at fault;
    // with no ids left, the reason names what carries the ids near the top in use below what the
    // file holds (the ids that the counter accounts for, which a counter made again steps over).
    int32_t Next(int32_t& first, int32_t n, int32_t limit = kLastId);

    // Counts the ids in use again (what tells why, for the console line that says the counter was
    // raised): a file below their floor is raised to it under the lock, and the ids above it are
    // stepped over from then on. Answers the pending code; nothing to do for a counter not
    // initialised or without the ids in use.
    int32_t Recount(const std::string& what);

    bool IsInitialised() const { return initialised_ != 0; }

    // What the counter file at path holds, read for no one (no lock, no link followed, nothing
    // made or mended): true with *last when it is whole; else *state says what it is ("is
    // missing", ...). With it, *state is "holds <last>".
    static bool Peek(const char* path, int32_t* last, std::string* state);

private:
    // Makes a missing or short file whole from the highest id in use; false with a code pending.
    // rebuilt tells whether it was made from that id.
    bool Mend(const char* path, bool* rebuilt = nullptr);
    bool Rebuild(const char* path, bool missing);
    // Raises a whole file that holds less than the floor of the ids in use to it; false with a code
    // pending when the ids in use cannot be told or the file cannot be written.
    bool Raise(const char* path);
    // Under the lock, raises the file to `to` when it holds less (held: what it held); a file whose
    // bytes are not a counter's is left to Next, which names it. False with a code pending
    // (reported) when the file cannot be used.
    bool RaiseFile(const char* path, int32_t to, bool* raised, int32_t* held);
    // The ids in use (floor -1 with a code pending, reported); the ids to step over are kept.
    DVIdsInUse InUseNow();
    // Says what carries each id that the counter steps over above held.
    static void TellSteppedOver(const DVIdsInUse& inUse, int32_t held);
    // The first of n consecutive ids above last that steps over none in use (may pass the top).
    int64_t FirstFreeAbove(int32_t last, int32_t n) const;
    // For the refusal of a counter that holds last with no ids left: "; ids near the top in use
    // account for it: <what carries them>", or empty when none is at or below last.
    std::string NearTheTopBelow(int32_t last);

    uint8_t initialised_ = 0;
    int32_t seen_ = 0;   // the highest last id that this counter read or wrote
    FILE_SPEC spec_{};
    HighestInUse highestInUse_;
    std::vector<int32_t> stepOver_;   // ids in use that Next never hands out, sorted
};
