// The persistence runtime's two walks over whole object graphs: the ring merge sort of a
// collection of 200,000 children against std::sort of the same keys, and the sweep list over a
// collection of 200,000 persistent objects against a plain breadth-first walk with a hash set.
// Prints the time of each and their ratio (goals: sort < 3, sweep < 3).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <queue>
#include <unordered_set>
#include <vector>

#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "persistence/zzsweep.h"

namespace {

constexpr int kCount = 200000;
constexpr int kRuns = 5;

struct DVBchClsAttr;

struct DVBchClsAttrCol {
    ZZ_PERSISTENT(DVBchClsAttrCol, 79)
    ZZ_STATIC_TYPE(DVBchClsAttrCol)
    DVBchClsAttr* aZZcDVBchClsAttrs;
    int32_t Count;
    static constexpr auto ZZfirstPtr = &DVBchClsAttrCol::aZZcDVBchClsAttrs;
    static void ZZparts(ZZpartRecorder&, const DVBchClsAttrCol*) {}
    static void ZZfields(ZZfieldVisitor& v, DVBchClsAttrCol& o) { ZZfieldOf(v, "Count", 4, ZZfmt::D, o.Count); }
    DVBchClsAttrCol() { ZZconstructed(this); }
    explicit DVBchClsAttrCol(ZZregTag) { ZZrecordLayout(this); }
    ~DVBchClsAttrCol() { ZZdestructed(this); }
};

// Without its embedded texts: the walks only follow the sibling links.
struct DVBchClsAttr {
    ZZ_PERSISTENT(DVBchClsAttr, 80)
    ZZ_STATIC_TYPE(DVBchClsAttr)
    DVBchClsAttr* aZZsDVBchClsAttrs;
    int32_t LclId;
    static constexpr auto ZZfirstPtr = &DVBchClsAttr::aZZsDVBchClsAttrs;
    static void ZZparts(ZZpartRecorder&, const DVBchClsAttr*) {}
    static void ZZfields(ZZfieldVisitor&, DVBchClsAttr&) {}
    DVBchClsAttr() { ZZconstructed(this); }
    explicit DVBchClsAttr(ZZregTag) { ZZrecordLayout(this); }
    ~DVBchClsAttr() { ZZdestructed(this); }
};

ZZcollection<DVBchClsAttrCol, DVBchClsAttr, &DVBchClsAttrCol::aZZcDVBchClsAttrs, &DVBchClsAttr::aZZsDVBchClsAttrs>
    DVBchClsAttrs{"DVBchClsAttrs"};

template <class F> double BestSeconds(F f)
{
    double best = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

int ById(DVBchClsAttr* a, DVBchClsAttr* b) { return (a->LclId > b->LclId) - (a->LclId < b->LclId); }

} // namespace

int main()
{
    // The two classes are registered by hand; the rest of the table stays unused here.
    ZZregister<DVBchClsAttrCol>();
    ZZregister<DVBchClsAttr>();
    ZZstartUp();

    DVBchClsAttrCol col;
    std::vector<DVBchClsAttr*> attrs;
    uint32_t seed = 4711;
    for (int i = 0; i < kCount; ++i) {
        auto* a = new DVBchClsAttr;
        seed = seed * 1664525u + 1013904223u;
        a->LclId = static_cast<int32_t>(seed >> 4);
        attrs.push_back(a);
        DVBchClsAttrs.Add(&col, a);
    }

    std::vector<int32_t> keys;
    for (DVBchClsAttr* a : attrs)
        keys.push_back(a->LclId);
    double sortRef = BestSeconds([&] {
        std::vector<DVBchClsAttr*> v(attrs);
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->LclId < b->LclId; });
    });
    // Every run sorts the ring in its original, unsorted order: it is relinked first (deleting
    // child by child would search each predecessor).
    auto relink = [&] {
        col.aZZcDVBchClsAttrs = nullptr;
        for (DVBchClsAttr* a : attrs)
            a->aZZsDVBchClsAttrs = nullptr;
        for (DVBchClsAttr* a : attrs)
            DVBchClsAttrs.Add(&col, a);
    };
    double sortRing = BestSeconds([&] {
        relink();
        DVBchClsAttrs.Sort(&ById, &col);
    });
    sortRing -= BestSeconds(relink);

    void* roots[] = {&col};
    const char* names[] = {"DVBchClsAttrCol"};
    double sweep = BestSeconds([&] {
        ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 0);
        ZZsweepFree();
    });
    double bfs = BestSeconds([&] {
        std::unordered_set<const void*> seen;
        std::vector<const void*> order;
        std::queue<DVBchClsAttr*> q;
        seen.insert(&col);
        order.push_back(&col);
        if (col.aZZcDVBchClsAttrs)
            q.push(col.aZZcDVBchClsAttrs);
        while (!q.empty()) {
            DVBchClsAttr* a = q.front();
            q.pop();
            if (!seen.insert(a).second)
                continue;
            order.push_back(a);
            q.push(a->aZZsDVBchClsAttrs);
        }
    });

    printf("ring sort of %d: %.2f ms, std::sort %.2f ms, ratio %.2f (goal < 3)\n", kCount, sortRing * 1e3,
           sortRef * 1e3, sortRing / sortRef);
    printf("sweep of %d: %.2f ms, hash-set walk %.2f ms, ratio %.2f (goal < 3)\n", kCount + 1, sweep * 1e3,
           bfs * 1e3, sweep / bfs);

    col.aZZcDVBchClsAttrs = nullptr;
    for (DVBchClsAttr* a : attrs) {
        a->aZZsDVBchClsAttrs = nullptr;
        delete a;
    }
    return 0;
}
