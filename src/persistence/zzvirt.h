// The growable array of 32-bit slots that the object-file reader keeps its record list in.
#pragma once

#include <cstdint>

struct ZZvirtArray {
    int32_t count;     // slots; 0 when empty
    int32_t pageSize;  // slots per page: 32768 bytes / 4
    uint32_t* block;   // one contiguous block of count slots, or null
    uint32_t** pages;  // a page table, or null (growth always makes one block)
};

// An empty array.
void ZZvirtInit(ZZvirtArray* a);
// Ensures at least n slots, keeping the values of the old ones; new slots are unset. When the
// new block cannot be had, S 1 "reset single array" is reported, bit 0x01 set, and the old block
// and count are kept.
void ZZvirtGrow(ZZvirtArray* a, int n);
// Slot i, 0 <= i < count.
uint32_t* ZZvirtSlot(ZZvirtArray* a, int i);
void ZZvirtFree(ZZvirtArray* a);
inline int ZZvirtCount(const ZZvirtArray* a) { return a->count; }
