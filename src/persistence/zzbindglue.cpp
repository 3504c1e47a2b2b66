/*
 * Adapters between the bind reader and writer and the rest of the runtime. The sweep list is
 * copied out and then released, array headers are read and written through ZZarray, and objects
 * are destroyed through their class's operations.
 */
#include "persistence/zzbindglue.h"

#include "persistence/zzarray.h"
#include "persistence/zzclass.h"
#include "persistence/zzsweep.h"

namespace zzbind {

bool CollectGraph(void** keys, const char** names, int count, std::vector<SweepEntry>& out)
{
    int n = ZZcollect(ZZclassTable, ZZptrTargetTable, keys, names, count, 0);
    if (n < 0)
        return false;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ZZsweepEntry* e = ZZsweepEntryAt(i);
        out.push_back({e->object, e->cls});
    }
    // The entries are copied before the global sweep list is released, so out stays valid after
    // this call.
    ZZsweepFree();
    return true;
}

ArrayInfo ArrayInfoOf(const void* header)
{
    const ZZarray* a = static_cast<const ZZarray*>(header);
    return {a->slots, a->last, a->elemType, a->elemSize, a->incr, a->target};
}

void* ArraySlot(const void* header, int32_t i) { return ZZarrayPtr(static_cast<const ZZarray*>(header), i); }

void ArraySetSlot(void* header, int32_t i, void* p) { ZZarraySetPtr(static_cast<ZZarray*>(header), i, p); }

void* ArrayMake(int32_t slots, int32_t last, int32_t elemType, int32_t increment, int32_t target)
{
    // Only pointer arrays are rebuilt: each slot takes 4 file bytes, and last and target come from
    // the file's header.
    if (elemType != kZZtypePointer)
        return nullptr;
    ZZarray* a = ZZarrayForm(slots, increment, 4, "char *", nullptr);
    if (!a)
        return nullptr;
    a->last = last;
    a->target = target;
    return a;
}

void ArrayDrop(void* header) { ZZarrayFree(static_cast<ZZarray*>(header), -1); }

void Destroy(int32_t k, void* object)
{
    const ZZclassOps* ops = ZZclassOpsOf(k);
    if (ops && ops->destroy && object)
        ops->destroy(object);
}

} // namespace zzbind
