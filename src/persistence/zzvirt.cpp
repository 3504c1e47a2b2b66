/*
 * Keeps a growable array of 32-bit slots, held either as one contiguous block or as pages of 8192
 * slots. Init must run before Grow, Slot or Free, and Free returns the array to the empty state.
 */
#include "persistence/zzvirt.h"

#include <cassert>
#include <cstring>

#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"

void ZZvirtInit(ZZvirtArray* a)
{
    a->count = 0;
    // 32768 bytes of 4-byte slots gives 8192 slots per page.
    a->pageSize = 32768 / 4;
    a->block = nullptr;
    a->pages = nullptr;
}

void ZZvirtGrow(ZZvirtArray* a, int n)
{
    // Never shrinks: a request at or below count changes nothing.
    if (a->count >= n)
        return;
    auto* block = static_cast<uint32_t*>(ZZrawAlloc(sizeof(uint32_t) * static_cast<size_t>(n), false));
    if (!block) {
        ZZmsgS(1, "reset single array");
        ZZstatus |= kZZallocFailed;
        return;
    }
    if (a->block) {
        memcpy(block, a->block, sizeof(uint32_t) * static_cast<size_t>(a->count));
        ZZrawFree(a->block);
    }
    a->block = block;
    a->count = n;
}

uint32_t* ZZvirtSlot(ZZvirtArray* a, int i)
{
    assert(i >= 0 && i < a->count && "ZZvirtSlot: index out of range");
    if (a->block)
        return a->block + i;
    // In paged form, slot 8195 is page 1, offset 3.
    return a->pages[i / a->pageSize] + i % a->pageSize;
}

void ZZvirtFree(ZZvirtArray* a)
{
    ZZrawFree(a->block);
    if (a->pages) {
        // Rounds the page count up, so a count of 8193 frees 2 pages.
        int n = (a->count + a->pageSize - 1) / a->pageSize;
        for (int p = 0; p < n; ++p)
            ZZrawFree(a->pages[p]);
        ZZrawFree(a->pages);
    }
    a->count = 0;
    a->block = nullptr;
    a->pages = nullptr;
}
