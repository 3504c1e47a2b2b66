// Merge sort of a singly linked ring, shared by the generated Sort operations and the readers.
#pragma once

#include <cstddef>

// Three-way compare: negative, zero or positive when a sorts before, with or after b.
using ZZcompare = int (*)(void* a, void* b);
using ZZcompareWith = int (*)(void* context, void* a, void* b);

// Sorts the ring through the link at linkOffset inside each element. Answers the new handle: the
// last (greatest) element, so that walking from its successor gives non-decreasing order. A null
// handle answers null, a ring of one the element itself. Equal elements keep no particular order.
// Nothing is allocated; O(n log n) comparisons.
void* ZZringSortWith(void* handle, std::ptrdiff_t linkOffset, ZZcompareWith compare, void* context);

// The runtime's form: linkField is the link member of handle (its position gives the offset).
void* ZZringSort(void** linkField, void* handle, ZZcompare compare);
