/*
 * Collects every object reachable from a set of root pointers into a global table without writing
 * to the objects: an address-to-entry map kept on the side records what has been seen. A FIFO of
 * nodes (gHead to gTail), whose spent nodes are reused, drives a breadth-first walk. Sweep takes
 * each queued item, widens it to the whole object through ZZtypeOf, gives it an entry, and queues
 * its bases and embedded members, its pointer members and its array slots. After ZZcollect
 * finishes, ZZsweepForEach, ZZsweepEntryAt and ZZsweepLocate read the table until the next
 * collection or ZZsweepFree.
 */
#include "persistence/zzsweep.h"

#include <cstring>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "persistence/zzarray.h"
#include "persistence/zzcodec.h"
#include "persistence/zzfactory.h"
#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"

// ZZcollect sizes the table from this value, or from ZZobjCount when it is 0. It is also what
// Reserve reports when an allocation fails.
int32_t ZZsweepHint = 0;

namespace {

// Holds gCount entries in room for gCapacity. Entries [0, gSmallEnd) are the objects that
// ObjectSize measures under 4 bytes, and the others follow them.
ZZsweepEntry* gTable = nullptr;
int gCapacity = 0;
int gCount = 0;
int gSmallEnd = 0;
// Entry index of every collected object.
std::unordered_map<const void*, int>* gIndex = nullptr;

// A queued item: an address, a class index or negative type code, and whether it is a whole object
// or a part embedded in one.
struct Node {
    void* object;
    int cls;
    bool isObject;
    Node* next;
};
Node* gHead = nullptr;
Node* gTail = nullptr;
// Nodes already processed, kept so that Queue can reuse them instead of allocating.
Node* gSpent = nullptr;

// Set by ZZcollect and read again by ZZsweepForEach, so the class table must outlive the sweep
// list.
const ZZclassRec* gClasses = nullptr;

// Entries by address, built when first located after a collection.
struct Extent {
    // The half-open byte range [start, end) of entry's object.
    uintptr_t start;
    uintptr_t end;
    int entry;
};
std::vector<Extent>* gExtents = nullptr;

// The extents describe a previous table, so both a new collection and ZZsweepFree discard them.
void DropExtents()
{
    delete gExtents;
    gExtents = nullptr;
}
// Indexed by a class's ptrInd plus the pointer's position in that class.
const int32_t* gTargets = nullptr;

// Copies the gCount entries already collected into the new table. On failure the old table stays
// in place, kZZallocFailed is set and message 15 gets the hint and the count.
bool Reserve(int capacity, int32_t hint, int count)
{
    auto* table = static_cast<ZZsweepEntry*>(ZZrawAlloc(sizeof(ZZsweepEntry) * static_cast<size_t>(capacity), false));
    if (!table) {
        ZZstatus |= kZZallocFailed;
        ZZmsgSD(15, reinterpret_cast<const char*>(&hint), count);
        return false;
    }
    if (gTable) {
        memcpy(table, gTable, sizeof(ZZsweepEntry) * static_cast<size_t>(gCount));
        ZZrawFree(gTable);
    }
    gTable = table;
    gCapacity = capacity;
    return true;
}

// When no node can be had, the item is dropped and its object is never collected. Callers ignore
// the result.
bool Queue(void* object, int cls, bool isObject)
{
    Node* n = gSpent;
    if (n)
        gSpent = n->next;
    else
        n = static_cast<Node*>(ZZrawAlloc(sizeof(Node), false));
    if (!n) {
        ZZstatus |= kZZallocFailed;
        ZZmsg(63);
        return false;
    }
    *n = {object, cls, isObject, nullptr};
    // Appending at the tail keeps first-queued-first-swept order, which makes the walk
    // breadth-first.
    if (gTail)
        gTail->next = n;
    else
        gHead = n;
    gTail = n;
    return true;
}

// A text counts its bytes up to 4, terminator included. "ab" gives 3 (short), while "abc" gives 4
// and is not short.
int ObjectSize(void* o, int cls)
{
    if (cls >= 0)
        return gClasses[cls].size;
    if (cls == kZZtypeArray)
        return 28;
    if (cls == kZZtypeString) {
        const char* s = static_cast<const char*>(o);
        int n = 0;
        while (n < 4 && s[n])
            ++n;
        return n < 4 ? n + 1 : 4;
    }
    return 4;
}

int Find(const void* o)
{
    auto it = gIndex->find(o);
    return it == gIndex->end() ? -1 : it->second;
}

// Updates the index along with the slot, so an entry that moves can still be found at its new
// position.
void Place(int at, const ZZsweepEntry& e)
{
    gTable[at] = e;
    (*gIndex)[e.object] = at;
}

// Queues the pointer members of the part of class k at o; answers the errors met.
int FollowPointers(void* o, int k)
{
    // Example: class 3 has ptrInd 3 and numPtr 4, so its pointers go to gTargets[3..6] (classes 3,
    // 3, 4, 4). Each non-null pointer is read with memcpy and queued as a whole object.
    const ZZclassRec& rec = gClasses[k];
    if (rec.numPtr <= 0)
        return 0;
    // Counted as one error by ZZcollect.
    if (ZZnativeLayoutOf(k).size == 0)
        return 1; // no object of an unregistered class can exist
    for (int j = 0; j < rec.numPtr; ++j) {
        if (j == rec.selfIndex || j == rec.propIndex)
            continue;
        int target = gTargets[rec.ptrInd + j];
        if (target == kZZtypeChar)
            continue;
        void* p;
        memcpy(&p, ZZnativePtrSlot(o, k, j), sizeof p);
        if (p)
            Queue(p, target, true);
    }
    return 0;
}

// Decides whether o, reached as class k, still needs sweeping; updates the entry of an object
// first reached through a smaller view of it.
bool Seen(void* o, int k, bool isObject)
{
    int at = Find(o);
    if (at < 0)
        return false;
    // Text and array codes, or the same class, mean the work is done. An object first recorded as
    // a smaller class is rerecorded as k and swept again, so that the larger view's pointers are
    // followed. Example: recorded as a 44-byte class and reached as a 64-byte one.
    int k2 = gTable[at].cls;
    if (k2 == k || k2 < 0 || k < 0)
        return true;
    if (isObject && gClasses[k2].size >= gClasses[k].size)
        return true;
    if (isObject)
        gTable[at].cls = k;
    return false;
}

int Sweep(void* o, int k, bool isObject)
{
    if (!o)
        return 0;
    if (Seen(o, k, isObject))
        return 0;
    // ZZtypeOf gives the outermost object containing o and its class, so the entry holds that
    // address and not the address of a base part.
    if (isObject && k >= 0) {
        int actual = k;
        void* whole = ZZtypeOf(o, k, &actual);
        if (whole != o || actual != k) {
            if (Seen(whole, actual, true))
                return 0;
            o = whole;
            k = actual;
        }
    }
    // Only whole objects get entries. Parts are swept for their pointers but are not listed. The
    // Find check is needed because Seen can return false for an entry it has just widened.
    if (isObject && Find(o) < 0) {
        if (gCount == gCapacity && !Reserve(gCapacity * 2, ZZsweepHint, gCount))
            return 0;
        ZZsweepEntry e{o, nullptr, k};
        // Example: the table holds [s0, A, B] with gSmallEnd 1, and a new short object s1 arrives.
        // A moves to index 3 and s1 takes index 1, giving [s0, s1, B, A].
        if (ObjectSize(o, k) < 4) {
            if (gSmallEnd < gCount)
                Place(gCount, gTable[gSmallEnd]);
            Place(gSmallEnd, e);
            ++gSmallEnd;
        } else {
            Place(gCount, e);
        }
        ++gCount;
    }
    // Member rows run from this class's firstMember up to the next row's firstMember. The last
    // class relies on the end-mark row for its bound.
    if (k >= 0)
        for (int e = gClasses[k].firstMember; e < gClasses[k + 1].firstMember; ++e)
            if (void* part = ZZpartAddress(o, e))
                Queue(part, ZZmemberTable[e].cls, false);
    if (k == kZZtypeArray) {
        auto* a = static_cast<ZZarray*>(o);
        // An array header reached as a part is reported with message 56 and kZZbadClass, and its
        // slots are not followed.
        if (!isObject) {
            ZZmsg(56);
            ZZstatus |= kZZbadClass;
            return 0;
        }
        if (a->elemType < 0 && a->target < 0)
            return 0;
        if (!a->data)
            return 0;
        // Class-typed slots are followed only for their pointer members. Pointer slots queue their
        // targets as objects of a->target.
        for (int i = 0; i < a->slots; ++i) {
            if (a->elemType >= 0) {
                FollowPointers(ZZarraySlotAddr(a, i), a->elemType);
            } else if (a->elemType == kZZtypePointer) {
                if (void* p = ZZarrayPtr(a, i))
                    Queue(p, a->target, true);
            }
        }
        return 0;
    }
    return k >= 0 ? FollowPointers(o, k) : 0;
}

void ReleaseNodes()
{
    // The queue is empty by this point, so the nodes come mostly from the spent list.
    for (Node* lists : {gHead, gSpent}) {
        while (lists) {
            Node* next = lists->next;
            ZZrawFree(lists);
            lists = next;
        }
    }
    gHead = gTail = gSpent = nullptr;
}

} // namespace

int ZZcollect(ZZclassRec* classTable, const int32_t* ptrTargets, void* const* roots, const char* const* rootNames,
              int count, int keepArrays)
{
    gClasses = classTable;
    gTargets = ptrTargets;
    DropExtents();
    // Example: hint 100 and 3 roots need 103 entries. The value is clamped to [1, INT32_MAX/2] so
    // that doubling in Sweep cannot overflow. A large enough existing table is reused.
    int32_t hint = ZZsweepHint ? ZZsweepHint : ZZobjCount;
    int64_t needed = static_cast<int64_t>(count) + hint;
    if (needed < 1)
        needed = 1;
    if (needed > INT32_MAX / 2)
        needed = INT32_MAX / 2;
    gCount = gSmallEnd = 0;
    if (needed >= gCapacity && !Reserve(static_cast<int>(needed), hint, count))
        return -1;
    // gIndex points at this local map only during the collection and is cleared again below.
    std::unordered_map<const void*, int> index;
    gIndex = &index;

    for (int i = 0; i < count; ++i) {
        if (!roots[i])
            continue;
        int k = -1;
        // A linear scan by name that stops at the end-mark row (numPtr -1). An unnamed or unknown
        // root stays -1 and is treated as a text.
        if (rootNames && rootNames[i])
            for (int c = 0; classTable[c].numPtr != -1; ++c)
                if (strcmp(classTable[c].name, rootNames[i]) == 0) {
                    k = c;
                    break;
                }
        Queue(roots[i], k, true);
    }
    int errors = 0;
    while (Node* n = gHead) {
        gHead = n->next;
        if (!gHead)
            gTail = nullptr;
        errors += Sweep(n->object, n->cls, n->isObject);
        // The node goes to the spent list, so nodes that Sweep queues can reuse it.
        n->next = gSpent;
        gSpent = n;
    }
    ReleaseNodes();
    gIndex = nullptr;
    if (errors) {
        ZZmsgD(18, errors);
        ZZstatus |= kZZbadData;
    }
    int kept = 0;
    // Compacts in place while keeping order. It drops array headers unless keepArrays is set and
    // fills in each typeName.
    for (int i = 0; i < gCount; ++i) {
        ZZsweepEntry e = gTable[i];
        if (e.cls == kZZtypeArray && !keepArrays)
            continue;
        e.typeName = e.cls >= 0 ? classTable[e.cls].name : e.cls == kZZtypeArray ? "ZZarray" : "char *";
        gTable[kept++] = e;
    }
    gCount = kept;
    return gCount;
}

void ZZsweepForEach(void (*callback)(void* object, int cls, int size, void* data), void* data)
{
    for (int i = 0; i < gCount; ++i) {
        const ZZsweepEntry& e = gTable[i];
        // Uses the class's image size, 28 for an array header and 0 for a text.
        int size = e.cls >= 0 ? gClasses[e.cls].size : e.cls == kZZtypeArray ? 28 : 0;
        callback(e.object, e.cls, size, data);
    }
}

int ZZsweepCount() { return gCount; }

// An out-of-range index answers null.
const ZZsweepEntry* ZZsweepEntryAt(int i) { return i >= 0 && i < gCount ? &gTable[i] : nullptr; }

int ZZsweepLocate(const void* p, int32_t* offset)
{
    // Built on the first call after each collection. Sizes come from the native layout,
    // sizeof(ZZarray) or the text's length plus its terminator, and a zero size becomes 1 so that
    // each object covers its own start.
    if (!gExtents) {
        gExtents = new std::vector<Extent>;
        gExtents->reserve(static_cast<size_t>(gCount));
        for (int i = 0; i < gCount; ++i) {
            const ZZsweepEntry& e = gTable[i];
            size_t size = e.cls >= 0                ? static_cast<size_t>(ZZnativeLayoutOf(e.cls).size)
                          : e.cls == kZZtypeArray ? sizeof(ZZarray)
                                                  : strlen(static_cast<const char*>(e.object)) + 1;
            auto start = reinterpret_cast<uintptr_t>(e.object);
            gExtents->push_back({start, start + (size ? size : 1), i});
        }
        std::sort(gExtents->begin(), gExtents->end(),
                  [](const Extent& a, const Extent& b) { return a.start < b.start; });
    }
    auto at = reinterpret_cast<uintptr_t>(p);
    // Finds the first extent starting above p, and the one before it is the candidate. Example:
    // extent [1000, 1064) for entry 5 and p at 1010 answer 5 with offset 10.
    auto it = std::upper_bound(gExtents->begin(), gExtents->end(), at,
                               [](uintptr_t v, const Extent& e) { return v < e.start; });
    if (it == gExtents->begin() || at >= (it - 1)->end)
        return -1;
    --it;
    if (offset)
        *offset = static_cast<int32_t>(at - it->start);
    return it->entry;
}

void ZZsweepFree()
{
    // ZZcollect can follow with a fresh table, since capacity 0 forces Reserve.
    DropExtents();
    ZZrawFree(gTable);
    gTable = nullptr;
    gCapacity = gCount = gSmallEnd = 0;
}
