/*
 * Allocates and recycles the blocks of persistent objects and checks their pointer blocks.
 * ZZrawAlloc is the single heap primitive, with a countdown that can make chosen allocations fail.
 * ZZcalloc first hands out a pre-set address, if one is set, then falls back to the heap;
 * ZZclassNew and ZZclassDelete add per-size free lists in front of it. ZZinitObj clears and
 * ZZfreeObj checks an object's pointer slots through the class table. ZZpartRecorder writes member
 * offsets in member-table order, which its asserts enforce.
 */
#include "persistence/zzobj.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "persistence/zzmsg.h"

int32_t ZZobjCount = 0;
int32_t ZZallocMode = 0;

namespace {

void* gPreset = nullptr;
int gFailIn = 0;
bool gFailSticky = false;

#ifndef BRENIK_PLAIN_HEAP
// Spent class blocks, one list per size in steps of 8 bytes; a block's first word links the list.
constexpr std::size_t kCacheStep = 8;
constexpr std::size_t kCacheSizes = 64; // blocks up to 512 bytes
constexpr int kCacheDepth = 64;
struct FreeList {
    void* head = nullptr;
    int count = 0;
};
FreeList gCache[kCacheSizes];

// Only multiples of 8 up to 512 have a list: 24 maps to gCache[2] and 512 to gCache[63], while 12
// or 520 get null and use the heap.
FreeList* ListFor(std::size_t size)
{
    if (size == 0 || size % kCacheStep != 0 || size / kCacheStep > kCacheSizes)
        return nullptr;
    return &gCache[size / kCacheStep - 1];
}
#endif

// Counts calls down: with n = 3, calls one and two pass and call three fails, leaving 0 so
// failures stop. With sticky the count stays at 1, so every call from the third on fails.
bool FailNow()
{
    if (gFailIn <= 0)
        return false;
    if (gFailSticky && gFailIn == 1)
        return true;
    return --gFailIn == 0;
}

} // namespace

void ZZfailAllocAfter(int n, bool sticky)
{
    gFailIn = n;
    gFailSticky = sticky;
}

void* ZZrawAlloc(std::size_t size, bool zero)
{
    if (FailNow())
        return nullptr;
    // A zero size is raised to 1 so that the request is never for zero bytes.
    return zero ? calloc(1, size ? size : 1) : malloc(size ? size : 1);
}

void ZZrawFree(void* block) { free(block); }

void ZZsetPreset(void* address) { gPreset = address; }
void* ZZpreset() { return gPreset; }

void* ZZcalloc(std::size_t size, int /*zero*/)
{
    // The pre-set block is taken once, is not zeroed and does not pass the failure seam.
    if (gPreset) {
        void* p = gPreset;
        gPreset = nullptr;
        return p;
    }
    void* p = ZZrawAlloc(size, true);
    if (!p) {
        ZZmsgSD(13, "mass allocation", static_cast<int>(size));
        ZZstatus |= kZZallocFailed;
    }
    return p;
}

void ZZfree(void* block)
{
    if (!block) {
        ZZmsg(55);
        return;
    }
    ZZrawFree(block);
}

void* ZZallocObj(std::size_t size, int zero)
{
    void* p = ZZcalloc(size, zero);
    // Only successful allocations are counted, so a failed one leaves ZZobjCount unchanged.
    if (p)
        ++ZZobjCount;
    return p;
}

int ZZdelObj(void* block)
{
    if (!block) {
        ZZmsg(55);
        return 1;
    }
    ZZfree(block);
    --ZZobjCount;
    return 0;
}

void* ZZclassNew(std::size_t size)
{
#ifndef BRENIK_PLAIN_HEAP
    // With a failure armed the block comes from the heap, so that the seam sees it.
    if (!gPreset && gFailIn <= 0) {
        // Pops the head: a spent block's first word holds the next block, read with memcpy. The
        // memset then clears that link word along with the rest.
        if (FreeList* list = ListFor(size); list && list->head) {
            void* p = list->head;
            memcpy(&list->head, p, sizeof(void*));
            --list->count;
            memset(p, 0, size);
            return p;
        }
    }
#endif
    return ZZcalloc(size, 1);
}

void ZZclassDelete(void* block, std::size_t size)
{
#ifndef BRENIK_PLAIN_HEAP
    // A full list (64 blocks), an uncached size or a null block goes to ZZfree; a null block then
    // reports message 55.
    if (FreeList* list = block ? ListFor(size) : nullptr; list && list->count < kCacheDepth) {
        memcpy(block, &list->head, sizeof(void*));
        list->head = block;
        ++list->count;
        return;
    }
#else
    (void)size;
#endif
    ZZfree(block);
}

void ZZinitObj(void* object, ZZclassRec* table, const char* const* /*strTable*/, int /*selfIndex*/, int how,
               int k, int count, std::size_t size)
{
    if (k < 0 || !object || !table)
        return;
    const ZZclassRec& rec = table[k];
    for (int i = 0; i < count; ++i) {
        char* element = static_cast<char*>(object) + static_cast<std::size_t>(i) * size;
        // A nonzero how clears each whole element; how 0 clears only the class's numPtr pointer
        // slots from its native layout start.
        if (how != 0) {
            memset(element, 0, size);
            continue;
        }
        if (rec.numPtr > 0)
            memset(element + ZZnativeLayoutOf(k).start, 0, sizeof(void*) * static_cast<std::size_t>(rec.numPtr));
    }
}

int ZZfreeObj(void* object, ZZclassRec* table, const char* name, int /*count*/, std::size_t /*size*/,
              int /*checkOnly*/)
{
    if (!object || !table || !name)
        return 0;
    // The loop does not stop at a match, so with duplicate names the last one wins; the table ends
    // at numPtr -1.
    int k = -1;
    for (int i = 0; table[i].numPtr != -1; ++i)
        if (strcmp(table[i].name, name) == 0)
            k = i;
    if (k < 0)
        return 0;
    const ZZclassRec& rec = table[k];
    for (int j = 0; j < rec.numPtr; ++j) {
        if (j == rec.selfIndex)
            continue;
        void* p;
        memcpy(&p, ZZnativePtrSlot(object, k, j), sizeof p);
        // Reports only the first non-null slot and frees nothing; the caller sees 1.
        if (p) {
            ZZmsgSD(3, name, j);
            ZZstatus |= kZZnotDisconnected;
            return 1;
        }
    }
    return 0;
}

ZZpartRecorder::ZZpartRecorder(int k, const void* object)
    : k_(k), object_(static_cast<const char*>(object)), entry_(ZZclassTable[k].firstMember)
{
}

void ZZpartRecorder::Add(int cls, const void* part)
{
    assert(entry_ < ZZclassTable[k_ + 1].firstMember && ZZmemberTable[entry_].cls == cls &&
           "ZZparts: parts must follow the member table");
    (void)cls;
    // The stored offset points at the part's pointer block: a part 16 bytes into the object whose
    // class's pointers start at 8 is recorded as 24.
    ZZsetNativeMemberOffset(entry_, ZZptrDiff(part, object_) + ZZnativeLayoutOf(ZZmemberTable[entry_].cls).start);
    ++entry_;
}

ZZpartRecorder::~ZZpartRecorder()
{
    // Every member entry of class k must have been recorded, in order, before the recorder ends.
    assert(entry_ == ZZclassTable[k_ + 1].firstMember && "ZZparts: a base or member is missing");
}
