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
// it), is made again from the highest id in use, which the owner tells; the console says once
// that it was rebuilt. A short file is mended in place under the lock of byte 0, so that of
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
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/toolkit/toolkit.h"

// Whether n more ids fit above a counter that holds last (ids run from 1 to 0x7FFFFFFF). When they
// do not, why is said in *why: "it holds <last>: no id is left above it (ids end at 2147483647)",
// "...: fewer than <n> ids are left above it (...)" or "it holds <last>, below 0". The data
// source's counter and a category's store both ask it before they hand out an id.
bool IdsLeftAbove(int32_t last, int32_t n, std::string* why);

class DVStreamCounter {
public:
    DVStreamCounter() = default;
    DVStreamCounter(const DVStreamCounter&) = delete;
    DVStreamCounter& operator=(const DVStreamCounter&) = delete;

    // The highest id in use in the data source, or -1 with a code pending when it cannot be told.
    using HighestInUse = std::function<int32_t()>;

    // Knows the file from then on, making it when it is missing; answers the pending code. With
    // highestInUse, a missing or short file is made from the highest id in use (both at Init and
    // at every Next), and a whole one below it is raised to it; without it, a missing file starts
    // at 0 (a new data source).
    int32_t Init(FILE_SPEC* spec, HighestInUse highestInUse = nullptr);
    // The first of n new consecutive ids (first .. first + n - 1); answers the pending code. A
    // file that cannot be read or written is named with the reason on the console and noted as
    // the file at fault.
    int32_t Next(int32_t& first, int32_t n);

    // Makes sure that the ids handed out from now on are above id (what tells what it is, for the
    // console line that says the counter was raised): a file that holds less is raised to it under
    // the lock. Answers the pending code; nothing to do for a counter not initialised.
    int32_t RaiseTo(int32_t id, const std::string& what);

    bool IsInitialised() const { return initialised_ != 0; }

private:
    // Makes a missing or short file whole from the highest id in use; false with a code pending.
    // rebuilt tells whether it was made from that id.
    bool Mend(const char* path, bool* rebuilt = nullptr);
    bool Rebuild(const char* path, bool missing);
    // Raises a whole file that holds less than the highest id in use to it; false with a code
    // pending when the ids in use cannot be told or the file cannot be written.
    bool Raise(const char* path);
    // Under the lock, raises the file to `to` when it holds less (held: what it held); a file whose
    // bytes are not a counter's is left to Next, which names it. False with a code pending
    // (reported) when the file cannot be used.
    bool RaiseFile(const char* path, int32_t to, bool* raised, int32_t* held);
    // The highest id in use, or -1 with a code pending (reported).
    int32_t HighestInUseNow();

    uint8_t initialised_ = 0;
    int32_t seen_ = 0;   // the highest last id that this counter read or wrote
    FILE_SPEC spec_{};
    HighestInUse highestInUse_;
};
