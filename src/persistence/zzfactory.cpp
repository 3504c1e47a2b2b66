/*
 * Constructs objects by class index through each class's registered ops, and answers the complete
 * object and actual class of a part.
 */
#include "persistence/zzfactory.h"

#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"

void* ZZconstruct(int k)
{
    // Construction runs with allocation mode 0, and the caller's mode is put back afterwards.
    int32_t mode = ZZallocMode;
    ZZallocMode = 0;
    void* object = nullptr;
    if (k < 0 || k >= kZZnumClasses) {
        ZZmsgD(27, k);
        ZZstatus |= kZZbadClass;
    } else if (const ZZclassOps* ops = ZZclassOpsOf(k)) {
        object = ops->construct();
    }
    // An address pre-set for this construction must never reach a later allocation.
    ZZsetPreset(nullptr);
    ZZallocMode = mode;
    return object;
}

void ZZvSet(int k) { (void)ZZconstruct(k); }

void* ZZconstructAt(int k, void* memory)
{
    if (!memory) {
        ZZsetPreset(nullptr);
        return nullptr;
    }
    ZZsetPreset(memory);
    void* object = ZZconstruct(k);
    // Succeeds only when the object was placed exactly at memory.
    return object == memory ? object : nullptr;
}

void* ZZtypeOf(void* object, int k, int* out)
{
    if (k < 0 || k >= kZZnumClasses) {
        ZZmsgD(27, k);
        ZZstatus |= kZZbadClass;
        return object;
    }
    const ZZclassOps* ops = ZZclassOpsOf(k);
    // Without ops or an object, the part is taken to be the complete object of class k.
    if (!ops || !object) {
        *out = k;
        return object;
    }
    return ops->typeOf(object, out);
}
