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
#pragma once

#include <cstdint>

#include "platform/toolkit/toolkit.h"

class DVStreamCounter {
public:
    DVStreamCounter() = default;
    DVStreamCounter(const DVStreamCounter&) = delete;
    DVStreamCounter& operator=(const DVStreamCounter&) = delete;

    // Knows the file from then on, making it when it is missing; answers the pending code.
    int32_t Init(FILE_SPEC* spec);
    // The first of n new consecutive ids (first .. first + n - 1); answers the pending code.
    int32_t Next(int32_t& first, int32_t n);

    bool IsInitialised() const { return initialised_ != 0; }

private:
    uint8_t initialised_ = 0;
    FILE_SPEC spec_{};
};
