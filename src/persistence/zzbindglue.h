// What the object files take from the rest of the runtime: the sweep list, runtime arrays and
// the destruction of objects by class index.
#pragma once

#include <cstdint>
#include <vector>

namespace zzbind {

struct SweepEntry {
    void* object;
    int32_t k; // class index, -1 a text, -4 an array header
};
// The sweep list of the graph reachable from the key entries; false when it cannot be made.
bool CollectGraph(void** keys, const char** names, int count, std::vector<SweepEntry>& out);

struct ArrayInfo {
    int32_t slots;
    int32_t last;
    int32_t elemType;
    int32_t elemSize;
    int32_t increment;
    int32_t target;
};
ArrayInfo ArrayInfoOf(const void* header);
void* ArraySlot(const void* header, int32_t i);
void ArraySetSlot(void* header, int32_t i, void* p);
// A pointer array with the given header words and null slots; null when it cannot be allocated.
void* ArrayMake(int32_t slots, int32_t last, int32_t elemType, int32_t increment, int32_t target);
// Frees a header and its slots, leaving the objects the slots designate alone.
void ArrayDrop(void* header);

// Destroys an object of class k made by ZZconstruct.
void Destroy(int32_t k, void* object);

} // namespace zzbind
