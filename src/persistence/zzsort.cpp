#include "persistence/zzsort.h"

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

// Merges two null-terminated lists, taking from b only when its head sorts strictly before a's.
void* Merge(const Links& l, void* a, void* b, ZZcompareWith cmp, void* ctx)
{
    void* head = nullptr;
    void* last = nullptr;
    while (a && b) {
        void* take;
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
    return head;
}

} // namespace

void* ZZringSortWith(void* handle, std::ptrdiff_t linkOffset, ZZcompareWith compare, void* context)
{
    if (!handle)
        return nullptr;
    Links l{linkOffset};
    void* first = l.Next(handle);
    if (!first || first == handle)
        return handle;
    // Open the ring into a list from the handle's successor to the handle, then merge it as a
    // binary counter: bin i holds a sorted run of 2^i elements (64 bins cover any list).
    l.SetNext(handle, nullptr);
    void* bins[64] = {};
    int used = 0;
    for (void* e = first; e;) {
        void* next = l.Next(e);
        l.SetNext(e, nullptr);
        void* carry = e;
        int i = 0;
        for (; i < used && bins[i]; ++i) {
            carry = Merge(l, bins[i], carry, compare, context);
            bins[i] = nullptr;
        }
        bins[i] = carry;
        if (i == used)
            ++used;
        e = next;
    }
    void* head = nullptr;
    for (int i = 0; i < used; ++i)
        if (bins[i])
            head = head ? Merge(l, bins[i], head, compare, context) : bins[i];
    void* tail = head;
    while (l.Next(tail))
        tail = l.Next(tail);
    l.SetNext(tail, head);
    return tail;
}

void* ZZringSort(void** linkField, void* handle, ZZcompare compare)
{
    if (!handle || !linkField)
        return handle;
    std::ptrdiff_t offset = reinterpret_cast<char*>(linkField) - static_cast<char*>(handle);
    return ZZringSortWith(
        handle, offset, [](void* ctx, void* a, void* b) { return reinterpret_cast<ZZcompare>(ctx)(a, b); },
        reinterpret_cast<void*>(compare));
}
