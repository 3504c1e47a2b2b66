/*
 * Growable arrays of fixed-size elements or pointers, with storage from the ZZ allocators, and
 * their byte images. The header image is seven little-endian 32-bit words (28 bytes) and the slot
 * image one word per slot; addresses become file references through a ZZaddrMap and back through a
 * ZZptrBinder. ZZdecodeArraySlots writes through a->data, so storage for all slots must be in
 * place first.
 */
#include "persistence/zzarray.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "persistence/zzclass.h"
#include "persistence/zzcodec.h"
#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"

int ZZarrayStride(const ZZarray* a)
{
    if (a->elemType == kZZtypePointer)
        return static_cast<int>(sizeof(void*));
    return a->elemSize;
}

void* ZZarraySlotAddr(ZZarray* a, int i)
{
    assert(i >= 0 && i < a->slots && "ZZarraySlotAddr: index out of range");
    return static_cast<char*>(a->data) + static_cast<size_t>(i) * static_cast<size_t>(ZZarrayStride(a));
}

void* ZZarrayPtr(const ZZarray* a, int i)
{
    if (!a || !a->data || i < 0 || i >= a->slots)
        return nullptr;
    void* p;
    memcpy(&p, static_cast<char*>(a->data) + static_cast<size_t>(i) * sizeof(void*), sizeof p);
    return p;
}

void ZZarraySetPtr(ZZarray* a, int i, void* p)
{
    if (!a || !a->data || i < 0 || i >= a->slots)
        return;
    memcpy(static_cast<char*>(a->data) + static_cast<size_t>(i) * sizeof(void*), &p, sizeof p);
}

ZZarray* ZZarrayForm(int slots, int incr, int elemSize, const char* elemTypeName, const char* targetName)
{
    if (slots < 0 || elemSize <= 0)
        return nullptr;
    auto* a = static_cast<ZZarray*>(ZZallocObj(sizeof(ZZarray), 1));
    if (!a)
        return nullptr;
    a->slots = slots;
    a->last = -1;
    a->elemType = ZZtypeCode(ZZclassTable, elemTypeName);
    a->elemSize = elemSize;
    a->incr = incr;
    a->target = targetName ? ZZtypeCode(ZZclassTable, targetName) : -2;
    size_t bytes = static_cast<size_t>(slots) * static_cast<size_t>(ZZarrayStride(a));
    // An empty array still gets one byte, so data is non-null after a successful form.
    a->data = ZZallocObj(bytes ? bytes : 1, 1);
    if (!a->data) {
        ZZdelObj(a);
        return nullptr;
    }
    return a;
}

int ZZarrayGrow(ZZarray* a, int index)
{
    if (!a) {
        ZZmsg(37);
        ZZstatus = 4;
        return 3;
    }
    if (index < 0) {
        ZZmsgD(7, index);
        ZZstatus = 2;
        return 1;
    }
    // Answers 0 when the index already fits, -1 after growing, 1 for a negative index or an array
    // that may not grow, 2 when memory runs out and 3 for a null array; every failure also sets
    // ZZstatus.
    if (index < a->slots)
        return 0;
    if (a->incr == 0 || a->incr == -1) {
        ZZmsgDD(1, a->slots, index);
        ZZstatus = 2;
        return 1;
    }
    // A multiplying increment would stay at 0 for an empty array: start from one slot.
    const int64_t stride = ZZarrayStride(a);
    const int64_t limit = INT32_MAX / stride;
    int64_t grown = a->slots;
    if (a->incr > 0) {
        // A positive increment adds whole steps: 3 slots, increment 5, index 20 gives 3 + 15 = 18,
        // then 23.
        grown += (static_cast<int64_t>(index) - grown) / a->incr * a->incr;
        while (grown <= index)
            grown += a->incr;
    } else {
        grown = grown > 0 ? grown : 1;
        while (grown <= index && grown <= limit)
            grown *= -static_cast<int64_t>(a->incr);
    }
    void* block = nullptr;
    if (grown <= limit) {
        for (;;) {
            block = ZZrawAlloc(static_cast<size_t>(grown * stride), true);
            if (block || grown == index + 1)
                break;
            // On allocation failure the excess over index is halved and tried again: 18 slots for
            // index 10 are retried as 14, 12, then 11, which is final.
            grown = index + (grown - index) / 2;
            if (grown <= index)
                grown = index + 1;
        }
    }
    if (!block) {
        ZZmsgD(8, index);
        ZZstatus = 1;
        return 2;
    }
    if (a->data) {
        memcpy(block, a->data, static_cast<size_t>(a->slots) * static_cast<size_t>(stride));
        ZZfree(a->data);
    }
    a->data = block;
    a->slots = static_cast<int32_t>(grown);
    return -1;
}

ZZarray* ZZarrayFree(ZZarray* a, std::ptrdiff_t linkOffset)
{
    if (!a)
        return nullptr;
    if (linkOffset >= 0 && a->elemType == kZZtypePointer) {
        // Each slot's ring is followed through the link field at linkOffset and every link set to
        // null; the elements themselves are not deleted.
        for (int i = 0; i < a->slots; ++i) {
            // Every link met is cleared at once, so a ring that does not lead back to its start
            // still ends at the first element already cleared.
            void* start = ZZarrayPtr(a, i);
            void* e = start;
            while (e) {
                void* next;
                memcpy(&next, static_cast<char*>(e) + linkOffset, sizeof next);
                void* null = nullptr;
                memcpy(static_cast<char*>(e) + linkOffset, &null, sizeof null);
                e = next == start ? nullptr : next;
            }
        }
    }
    ZZdelObj(a->data);
    ZZdelObj(a);
    return nullptr;
}

// ---- images of arrays ---------------------------------------------------------------------------

namespace {

// Little-endian byte order, whatever the host's.
void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The slot is nulled first; a saved reference of 0 stays null, and any other is handed to the
// binder with its type.
void Bind(void** slot, uint32_t saved, int type, ZZptrBinder& binder)
{
    void* null = nullptr;
    memcpy(slot, &null, sizeof null);
    if (saved)
        binder.FromFile(slot, saved, type);
}

} // namespace

void ZZencodeArrayHeader(const ZZarray* a, uint8_t* image, ZZaddrMap& map)
{
    Put32(image + 0, static_cast<uint32_t>(a->slots));
    Put32(image + 4, static_cast<uint32_t>(a->last));
    Put32(image + 8, static_cast<uint32_t>(a->elemType));
    Put32(image + 12, static_cast<uint32_t>(a->elemSize));
    Put32(image + 16, static_cast<uint32_t>(a->incr));
    // The data block is stored as its file reference, mapped with the element type; no block is
    // stored as 0.
    Put32(image + 20, a->data ? map.ToFile(a->data, a->elemType) : 0);
    Put32(image + 24, static_cast<uint32_t>(a->target));
}

void ZZdecodeArrayHeader(ZZarray* a, const uint8_t* image, ZZptrBinder& binder)
{
    a->slots = static_cast<int32_t>(Get32(image + 0));
    a->last = static_cast<int32_t>(Get32(image + 4));
    a->elemType = static_cast<int32_t>(Get32(image + 8));
    a->elemSize = static_cast<int32_t>(Get32(image + 12));
    a->incr = static_cast<int32_t>(Get32(image + 16));
    a->target = static_cast<int32_t>(Get32(image + 24));
    // The data reference is bound after elemType is read, since the binder is given that type.
    Bind(&a->data, Get32(image + 20), a->elemType, binder);
}

void ZZencodeArraySlots(const ZZarray* a, uint8_t* image, ZZaddrMap& map)
{
    for (int i = 0; i < a->slots; ++i) {
        void* p = ZZarrayPtr(a, i);
        // Each slot takes 4 bytes at offset 4*i and is mapped with the target type, null as 0.
        Put32(image + 4 * i, p ? map.ToFile(p, a->target) : 0);
    }
}

void ZZdecodeArraySlots(ZZarray* a, const uint8_t* image, ZZptrBinder& binder)
{
    // Each slot is rebound through its own address inside data, with the target type.
    for (int i = 0; i < a->slots; ++i)
        Bind(static_cast<void**>(ZZarraySlotAddr(a, i)), Get32(image + 4 * i), a->target, binder);
}
