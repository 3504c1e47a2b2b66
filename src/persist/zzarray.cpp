/*
 * Growable arrays of fixed-size elements or of pointers, with storage from the ZZ allocators.
 * ZZarrayForm builds one, ZZarrayGrow enlarges it to cover an index by the array's increment, the
 * Ptr helpers read and write pointer slots, and ZZarrayFree clears the rings hanging from pointer
 * slots before deleting the array.
 */
#include "persist/zzarray.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "persist/zzclass.h"
#include "persist/zzmsg.h"
#include "persist/zzobj.h"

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
    // Out-of-range indexes, a null array or missing storage answer null; memcpy reads the slot
    // without relying on its alignment.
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
        // A positive increment adds whole steps: 10 slots, increment 4, index 17 gives 10 + 4 =
        // 14, then 18.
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
            // On allocation failure the excess over index is halved and tried again, down to
            // exactly index + 1 slots: 8 slots for index 5 are retried as 6.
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
