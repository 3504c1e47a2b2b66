// The runtime array: a header and a block of slots. Files record the header as a 28-byte record of
// type -4 ("ZZarray"), seven 32-bit fields in this order:
//   0 slots   4 last index (-1 none; hash tables: the slot count)   8 element type
//   12 element size   16 increment (hash tables: their entry count)   20 data   24 target type
// In memory the data field is a native pointer and pointer elements (type -5, "char *") take a
// native pointer each, while the element size stays the image's 4.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZZarray {
    int32_t slots;
    int32_t last;
    int32_t elemType;
    int32_t elemSize;
    int32_t incr;
    void* data;
    int32_t target;
};

// A header and a zero-filled block of slots; element and target types looked up by name (target
// -2 when no name is given). Null when either allocation fails (nothing is kept).
ZZarray* ZZarrayForm(int slots, int incr, int elemSize, const char* elemTypeName, const char* targetName);

// Makes index a valid slot. 0 it fits; -1 grown; 1 refused (negative index, or an array that may
// not grow: increment 0 or -1); 2 no memory; 3 no array. A positive increment adds, one below -1
// multiplies (an empty array starts from one slot); a size that would not fit in 32 bits is a
// failure to allocate. Failures assign ZZstatus (4 no array, 2 refused, 1 no memory).
int ZZarrayGrow(ZZarray* a, int index);

// Clears, for every slot, the ring of elements through the link at linkOffset in each element
// (none when linkOffset < 0), then frees the block and the header. Answers null.
ZZarray* ZZarrayFree(ZZarray* a, std::ptrdiff_t linkOffset);

// Bytes per slot in memory.
int ZZarrayStride(const ZZarray* a);
// Address of slot i (0 <= i < slots).
void* ZZarraySlotAddr(ZZarray* a, int i);
// The pointer held by slot i of a pointer array; null outside the array.
void* ZZarrayPtr(const ZZarray* a, int i);
void ZZarraySetPtr(ZZarray* a, int i, void* p);

// ---- images of arrays ---------------------------------------------------------------------------
class ZZaddrMap;
class ZZptrBinder;

// The 28-byte image of a header: the data field is the file address that map gives the slot block
// (type -5 for pointer arrays), 0 when there is none.
void ZZencodeArrayHeader(const ZZarray* a, uint8_t* image, ZZaddrMap& map);
// Reads a header image into a; the data field goes to the binder (types stay as the file has them).
void ZZdecodeArrayHeader(ZZarray* a, const uint8_t* image, ZZptrBinder& binder);
// The slots of a pointer array as 4-byte file addresses of their targets (slots × 4 bytes).
void ZZencodeArraySlots(const ZZarray* a, uint8_t* image, ZZaddrMap& map);
// Reads slots × 4 bytes of file addresses into the slots of a pointer array, through the binder.
void ZZdecodeArraySlots(ZZarray* a, const uint8_t* image, ZZptrBinder& binder);
