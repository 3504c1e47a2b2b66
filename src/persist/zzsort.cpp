/*
 * Sorts a singly linked ring whose link field sits at a fixed byte offset inside each element,
 * with a stable bottom-up merge sort that only relinks elements and allocates nothing. The handle
 * is the ring's last element and its successor the first; the sorted ring is answered by its new
 * last element.
 */
#include "persist/zzsort.h"

#include <cstring>

namespace {

struct Links {
    std::ptrdiff_t offset;
    void* Next(void* e) const
    {
        void* n;
        memcpy(&n, static_cast<char*>(e) + offset, sizeof n);
        return n;
    }
    void SetNext(void* e, void* n) const { memcpy(static_cast<char*>(e) + offset, &n, sizeof n); }
};

// Merges two null-terminated lists; answers the head, *tail the last element.
void* Merge(const Links& l, void* a, void* b, ZZcompareWith cmp, void* ctx, void** tail)
{
    void* head = nullptr;
    void* last = nullptr;
    while (a && b) {
        void* take;
        // Only an a that compares strictly greater yields to b, so equal elements keep their
        // order.
        if (cmp(ctx, a, b) > 0) {
            take = b;
            b = l.Next(b);
        } else {
            take = a;
            a = l.Next(a);
        }
        if (last)
            l.SetNext(last, take);
        else
            head = take;
        last = take;
    }
    void* rest = a ? a : b;
    if (last)
        l.SetNext(last, rest);
    else
        head = rest;
    if (rest)
        last = rest;
    // The tail is found by walking the leftover list to its end.
    while (last && l.Next(last))
        last = l.Next(last);
    *tail = last;
    return head;
}

} // namespace

void* ZZringSortWith(void* handle, std::ptrdiff_t linkOffset, ZZcompareWith compare, void* context)
{
    if (!handle)
        return nullptr;
    Links l{linkOffset};
    void* first = l.Next(handle);
    // A ring of one element, or a handle with no successor, is answered unchanged.
    if (!first || first == handle)
        return handle;
    // Open the ring into a list from the handle's successor to the handle.
    l.SetNext(handle, nullptr);
    size_t n = 0;
    for (void* e = first; e; e = l.Next(e))
        ++n;
    // Bottom-up: merge neighbouring runs of width 1, 2, 4, ... in place.
    void* head = first;
    void* tail = handle;
    // With 5 elements the passes use widths 1, 2 and 4; each pass splits off two runs, cuts them
    // at their ends, merges them and appends the result.
    for (size_t width = 1; width < n; width *= 2) {
        void* rest = head;
        void* newHead = nullptr;
        void* newTail = nullptr;
        while (rest) {
            void* a = rest;
            void* aEnd = a;
            for (size_t i = 1; i < width && l.Next(aEnd); ++i)
                aEnd = l.Next(aEnd);
            void* b = l.Next(aEnd);
            l.SetNext(aEnd, nullptr);
            void* bEnd = b;
            for (size_t i = 1; bEnd && i < width && l.Next(bEnd); ++i)
                bEnd = l.Next(bEnd);
            rest = bEnd ? l.Next(bEnd) : nullptr;
            if (bEnd)
                l.SetNext(bEnd, nullptr);
            void* mergedTail;
            void* merged = Merge(l, a, b, compare, context, &mergedTail);
            if (newTail)
                l.SetNext(newTail, merged);
            else
                newHead = merged;
            newTail = mergedTail;
        }
        head = newHead;
        tail = newTail;
    }
    // Closing the list back into a ring makes its last element the new handle.
    l.SetNext(tail, head);
    return tail;
}

void* ZZringSort(void** linkField, void* handle, ZZcompare compare)
{
    if (!handle || !linkField)
        return handle;
    // The link offset is the distance from the element to the given field, and the two-argument
    // comparison travels through the context pointer.
    std::ptrdiff_t offset = reinterpret_cast<char*>(linkField) - static_cast<char*>(handle);
    return ZZringSortWith(
        handle, offset, [](void* ctx, void* a, void* b) { return reinterpret_cast<ZZcompare>(ctx)(a, b); },
        reinterpret_cast<void*>(compare));
}
