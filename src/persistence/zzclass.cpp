/*
 * Keeps the persistent class registry: each class's registered operations, the running program's
 * layouts recorded from live instances, and two template instances per class. ZZstartUp anchors
 * the constant tables, constructs the templates of the registered classes and has each record its
 * layout. A registration arriving afterwards is completed at once. The queries map part positions
 * between the file image and the native layout by descending through member entries, translate
 * type names and codes, and narrow pointer differences and addresses to 32-bit ints, reporting
 * values that do not fit.
 */
#include "persistence/zzclass.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "persistence/zzmsg.h"

// Null until ZZstartUp points them at the constant tables.
ZZclassRec* ZZclassTab = nullptr;
const char* const* ZZptrNames = nullptr;
const ZZmemberRec* ZZmemberTab = nullptr;

namespace {

// What start-up and the registrations fill in: the registered operations of each class and the
// running program's layouts. Kept behind a function-local static, constant-initialised, so that it
// is ready whenever the first registration or query comes, whatever the order of start-up.
struct Registry {
    bool started = false;
    const ZZclassOps* ops[kZZnumClasses] = {};
    // Registration stores a copy here, so the caller's record need not outlive the call. ops
    // points into this copy, or is null while unregistered.
    ZZclassOps opsCopy[kZZnumClasses] = {};
    ZZnativeLayout native[kZZnumClasses] = {};
    int32_t nativeMember[kZZnumMembers] = {};
    bool nativeMemberSet[kZZnumMembers] = {};
};

Registry& TheRegistry()
{
    static constinit Registry registry;
    return registry;
}

void MakeTemplates(int k)
{
    const ZZclassOps* ops = TheRegistry().ops[k];
    ZZclassRec& rec = ZZclassTable[k];
    // Skips classes without operations, and classes whose templates already exist, so registering
    // twice does not construct again.
    if (!ops || rec.template1)
        return;
    rec.template1 = ops->construct();
    rec.template2 = ops->construct();
}

void Relayout(int k)
{
    const ZZclassOps* ops = TheRegistry().ops[k];
    // The layout is recorded from template1, so a class without a template records nothing.
    if (ops && ops->layout && ZZclassTable[k].template1)
        ops->layout(ZZclassTable[k].template1);
}

int PartEnd(int k) { return ZZclassTable[k + 1].firstMember; }

} // namespace

bool ZZstartedUp() { return TheRegistry().started; }

void ZZstartUp()
{
    Registry& r = TheRegistry();
    if (r.started)
        return;
    r.started = true;
    ZZclassTab = ZZclassTable;
    ZZptrNames = ZZptrNameTable;
    ZZmemberTab = ZZmemberTable;
    for (int k = 0; k < kZZnumClasses; ++k)
        MakeTemplates(k);
    for (int pass = 0; pass < 2; ++pass)
        for (int k = kZZnumClasses - 1; k >= 0; --k)
            Relayout(k);
}

void ZZregisterClass(const ZZclassOps& ops)
{
    assert(ops.index >= 0 && ops.index < kZZnumClasses && "ZZregisterClass: class index out of range");
    assert(ops.construct && ops.typeOf && "ZZregisterClass: construct and typeOf are required");
    Registry& r = TheRegistry();
    r.opsCopy[ops.index] = ops;
    r.ops[ops.index] = &r.opsCopy[ops.index];
    // Before start-up the templates and layout wait for ZZstartUp. After it, the class is
    // completed here.
    if (r.started) {
        MakeTemplates(ops.index);
        Relayout(ops.index);
    }
}

const ZZclassOps* ZZclassOpsOf(int k) { return k >= 0 && k < kZZnumClasses ? TheRegistry().ops[k] : nullptr; }

void ZZunregisterClass(int k)
{
    if (k < 0 || k >= kZZnumClasses)
        return;
    // Only the pointer is cleared. The copy and any templates remain.
    TheRegistry().ops[k] = nullptr;
}

// ---- native layout ----------------------------------------------------------------------------

const ZZnativeLayout& ZZnativeLayoutOf(int k)
{
    static const ZZnativeLayout kNone{0, 0};
    return k >= 0 && k < kZZnumClasses ? TheRegistry().native[k] : kNone;
}

int32_t ZZnativeMemberOffset(int e)
{
    const Registry& r = TheRegistry();
    return e >= 0 && e < kZZnumMembers && r.nativeMemberSet[e] ? r.nativeMember[e] : -1;
}

void ZZsetNativeLayout(int k, int32_t start, int32_t size)
{
    if (k >= 0 && k < kZZnumClasses)
        TheRegistry().native[k] = {start, size};
}

void ZZsetNativeMemberOffset(int e, int32_t offset)
{
    if (e < 0 || e >= kZZnumMembers)
        return;
    Registry& r = TheRegistry();
    r.nativeMember[e] = offset;
    r.nativeMemberSet[e] = true;
}

// A member's offset points at the part class's own pointer block, so subtracting that class's
// start gives where the part begins. For example, offset 40 with start 8 means the part begins at
// 32.
int32_t ZZimagePartPos(int e) { return ZZmemberTable[e].offset - ZZclassTable[ZZmemberTable[e].cls].start; }

int32_t ZZnativePartPos(int e)
{
    int32_t off = ZZnativeMemberOffset(e);
    // Uses the native convention, with -1 passed through when the member's offset is unrecorded.
    return off < 0 ? -1 : off - TheRegistry().native[ZZmemberTable[e].cls].start;
}

// A part that starts at pos is found by descending into the parts that contain pos; the same
// walk serves both directions, with the roles of the two layouts exchanged.
static int32_t MapPos(int k, int32_t pos, bool toNative)
{
    // Position 0 is the object itself in both layouts, so it maps without looking at any member.
    if (pos == 0)
        return 0;
    if (k < 0 || k >= kZZnumClasses)
        return -1;
    for (int e = ZZclassTable[k].firstMember; e < PartEnd(k); ++e) {
        int c = ZZmemberTable[e].cls;
        int32_t from = toNative ? ZZimagePartPos(e) : ZZnativePartPos(e);
        int32_t to = toNative ? ZZnativePartPos(e) : ZZimagePartPos(e);
        int32_t partSize = toNative ? ZZclassTable[c].size : TheRegistry().native[c].size;
        // Skips parts not recorded natively and parts not covering pos. For example, pos 36 inside
        // a part spanning image bytes 32 to 47 recurses with 4, and the result is added to the
        // part's native position.
        if (from < 0 || to < 0 || pos < from || pos >= from + partSize)
            continue;
        int32_t inner = MapPos(c, pos - from, toNative);
        if (inner >= 0)
            return to + inner;
    }
    return -1;
}

int32_t ZZimageToNativePos(int k, int32_t imagePos) { return MapPos(k, imagePos, true); }
int32_t ZZnativeToImagePos(int k, int32_t nativePos) { return MapPos(k, nativePos, false); }

// ---- queries ----------------------------------------------------------------------------------

int ZZtypeCode(const ZZclassRec* table, const char* typeName)
{
    if (!typeName)
        return -1;
    // Class names are searched first, up to the end record (numPtr -1). Then a fixed list of basic
    // type names, accepting both spellings of the char pointer.
    if (table)
        for (int k = 0; table[k].numPtr != -1; ++k)
            if (table[k].name && strcmp(table[k].name, typeName) == 0)
                return k;
    struct Basic {
        const char* name;
        int code;
    };
    static const Basic kBasic[] = {{"ZZarray", kZZtypeArray}, {"char*", kZZtypePointer},
                                   {"char *", kZZtypePointer}, {"int", kZZtypeInt},
                                   {"float", kZZtypeFloat}, {"struct ZZproperty", kZZtypeProperty},
                                   {"struct ZZaProp", kZZtypeAProp}};
    for (const Basic& b : kBasic)
        if (strcmp(b.name, typeName) == 0)
            return b.code;
    return -1;
}

int ZZtypeSize(const ZZclassRec* table, int typeCode)
{
    switch (typeCode) {
    case kZZtypeString:
    case kZZtypeChar:
        return 1;
    case kZZtypeProperty:
        return 12;
    case kZZtypeAProp:
        return 8;
    case kZZtypeArray:
        return 28;
    case kZZtypePointer:
    case kZZtypeInt:
    case kZZtypeFloat:
        return 4;
    default:
        break;
    }
    // Looks for typeCode by scanning to the end record. A code past the table's end is reported
    // with message 10 and yields size 0.
    if (typeCode >= 0 && table) {
        for (int k = 0; table[k].numPtr != -1; ++k)
            if (k == typeCode)
                return table[k].size;
    }
    ZZmsgD(10, typeCode);
    return 0;
}

// Pointers of this program are 8 bytes wide: differences inside objects always fit in 32 bits,
// anything else is reported rather than silently cut.
int ZZptrInt(std::ptrdiff_t difference)
{
    // A difference outside the int32 range is reported with message 50 and returned as 0.
    if (difference < INT32_MIN || difference > INT32_MAX) {
        ZZmsg(50);
        return 0;
    }
    return static_cast<int>(difference);
}

int ZZptrDiff(const void* a, const void* b)
{
    return ZZptrInt(reinterpret_cast<const char*>(a) - reinterpret_cast<const char*>(b));
}

int ZZaddrToInt(const void* address)
{
    // Keeps only the low 32 bits of the address. The checked form instead reports an address above
    // UINT32_MAX with message 51 and returns 0.
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

int ZZaddrToIntChecked(const void* address)
{
    if (reinterpret_cast<uintptr_t>(address) > UINT32_MAX) {
        ZZmsg(51);
        return 0;
    }
    return ZZaddrToInt(address);
}

int ZZclassIndexOf(const char* name)
{
    if (!name)
        return -1;
    // Exact, case-sensitive comparison against every class name. The first match wins.
    for (int k = 0; k < kZZnumClasses; ++k)
        if (strcmp(ZZclassTable[k].name, name) == 0)
            return k;
    return -1;
}

void ZZclassInfo(int index, ZZclassInfoRec* info)
{
    if (index < 0 || index >= kZZnumClasses || !info)
        return;
    const ZZclassRec& r = ZZclassTable[index];
    *info = {r.name, r.size, r.template1, r.template2, r.vptrSize};
}

void ZZmemberRange(int range[2], int index)
{
    if (index < 0 || index >= kZZnumClasses) {
        range[0] = range[1] = 0;
        return;
    }
    // The lower bound is one below the first member entry, while the upper bound is the next
    // class's first entry.
    range[0] = ZZclassTable[index].firstMember - 1;
    range[1] = ZZclassTable[index + 1].firstMember;
}
