/*
 * Tests the array layer in five groups: the growable word array (ZZvirt calls), the growth and
 * failure rules of runtime ZZarray objects, forming with type lookup and freeing that clears
 * rings, the ZZhashTable template built on an array, and the encoding and decoding of array
 * images. Each test compares return codes, ZZstatus and the exact console text. The fixture resets
 * ZZstatus around each test and turns off injected allocation failures afterwards. Injected
 * failures come from ZZfailAllocAfter, which makes a chosen allocation fail.
 */
#include "persistence/zzarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/zzcodec.h"
#include "persistence/zzhash.h"
#include "persistence/zzobj.h"
#include "persistence/zzvirt.h"
#include "support/capture_console.h"

namespace {

// CaptureConsole collects the printed messages for comparison, and TearDown clears any injected
// failure so it cannot leak into a later test.
struct ArrayTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override { ZZstatus = 0; }
    void TearDown() override
    {
        ZZstatus = 0;
        ZZfailAllocAfter(0);
    }
};

// ---- growable word arrays ------------------------------------------------------------------------

TEST_F(ArrayTest, VirtArrayGrowsKeepsValuesAndFrees)
{
    ZZvirtArray a;
    ZZvirtInit(&a);
    EXPECT_EQ(a.pageSize, 8192);
    ZZvirtGrow(&a, 10);
    for (int i = 0; i < 10; ++i)
        *ZZvirtSlot(&a, i) = static_cast<uint32_t>(100 + i);
    // Asking for fewer words than the array holds never shrinks it: the count stays 10.
    ZZvirtGrow(&a, 5);
    EXPECT_EQ(ZZvirtCount(&a), 10);
    ZZvirtGrow(&a, 20);
    EXPECT_EQ(ZZvirtCount(&a), 20);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(*ZZvirtSlot(&a, i), static_cast<uint32_t>(100 + i));
    ZZvirtFree(&a);
    EXPECT_EQ(ZZvirtCount(&a), 0);
    EXPECT_EQ(a.block, nullptr);
    // A freed array can grow again without another ZZvirtInit.
    ZZvirtGrow(&a, 3);
    EXPECT_EQ(ZZvirtCount(&a), 3);
    ZZvirtFree(&a);
}

TEST_F(ArrayTest, VirtArrayFailedGrowthKeepsOldBlock)
{
    ZZvirtArray a;
    ZZvirtInit(&a);
    ZZvirtGrow(&a, 4);
    *ZZvirtSlot(&a, 3) = 77;
    uint32_t* block = a.block;
    // The next allocation fails, so the growth to 1000 words gets no new block; the count, the
    // block and the stored word all stay as they were, and the failure is reported both in
    // ZZstatus and on the console.
    ZZfailAllocAfter(1);
    ZZvirtGrow(&a, 1000);
    EXPECT_EQ(ZZvirtCount(&a), 4);
    EXPECT_EQ(a.block, block);
    EXPECT_EQ(*ZZvirtSlot(&a, 3), 77u);
    EXPECT_EQ(ZZstatus, kZZallocFailed);
    EXPECT_EQ(console.Text(), "allocation problem for: reset single array\n");
    ZZvirtFree(&a);
}

// ---- runtime arrays ------------------------------------------------------------------------------

TEST_F(ArrayTest, GrowthRules)
{
    // A positive incr adds that many slots per step and a negative one multiplies; for example 10
    // slots with incr 5 grow 10, 15, 20 to reach index 17, and incr -2 grows 10, 20, 40, 80 to
    // reach index 45. An empty array starts multiplying from one slot (1, 2, 4, 8 for index 5).
    // The codes are: -1 for grown, 0 when the index already fits, and 1 when incr 0 or -1 cannot
    // grow.
    struct Case {
        int slots, incr, index, code, after;
    } cases[] = {
        {10, 5, 17, -1, 20},  {10, -2, 45, -1, 80}, {10, 5, 9, 0, 10},
        {0, -2, 5, -1, 8},    {0, -3, 0, -1, 1},    {0, 4, 0, -1, 4},
        {10, 0, 10, 1, 10},   {10, -1, 12, 1, 10},
    };
    for (const Case& c : cases) {
        ZZstatus = 0;
        ZZarray* a = ZZarrayForm(c.slots, c.incr, 4, "char *", nullptr);
        ASSERT_NE(a, nullptr);
        // The last old slot gets a marker pointer so the test can check that growth kept the old
        // contents.
        if (c.slots)
            ZZarraySetPtr(a, c.slots - 1, a);
        EXPECT_EQ(ZZarrayGrow(a, c.index), c.code) << c.slots << " " << c.incr << " " << c.index;
        EXPECT_EQ(a->slots, c.after);
        if (c.slots) {
            EXPECT_EQ(ZZarrayPtr(a, c.slots - 1), a);
        }
        for (int i = c.slots; i < a->slots; ++i)
            EXPECT_EQ(ZZarrayPtr(a, i), nullptr);
        ZZarrayFree(a, -1);
    }
}

TEST_F(ArrayTest, GrowthFailures)
{
    // An unformed array answers 3 and sets ZZstatus to 4.
    EXPECT_EQ(ZZarrayGrow(nullptr, 3), 3);
    EXPECT_EQ(ZZstatus, 4);
    EXPECT_EQ(console.Text(), "error: attempt to access array without forming it first\n");

    ZZarray* a = ZZarrayForm(10, 0, 4, "int", nullptr);
    ZZstatus = 0;
    console.Clear();
    EXPECT_EQ(ZZarrayGrow(a, -1), 1);
    EXPECT_EQ(ZZstatus, 2);
    EXPECT_EQ(console.Text(), "array error - negative index -1\n");
    ZZstatus = 0;
    console.Clear();
    EXPECT_EQ(ZZarrayGrow(a, 10), 1);
    EXPECT_EQ(console.Text(), "array size=10 index=10 out of range\n");

    // A multiplying increment that would leave 32 bits is a failure to allocate, not a loop.
    a->incr = -2;
    ZZstatus = 0;
    console.Clear();
    EXPECT_EQ(ZZarrayGrow(a, INT32_MAX - 1), 2);
    EXPECT_EQ(ZZstatus, 1);
    EXPECT_EQ(a->slots, 10);
    EXPECT_EQ(console.Text(), "unable to allocate array, index=2147483646\n");

    // When the full step cannot be had, the excess is halved until the index just fits.
    a->incr = 100;
    ZZfailAllocAfter(1);
    ZZstatus = 0;
    // With the first allocation failing, the full step to 110 slots is refused, the excess of 100
    // is halved to 50, and 60 slots succeed.
    EXPECT_EQ(ZZarrayGrow(a, 10), -1);
    EXPECT_EQ(a->slots, 60);
    // With the second argument set, even the halved attempts fail, so growth gives up with code 2
    // and the size stays 60.
    ZZfailAllocAfter(1, true);
    console.Clear();
    EXPECT_EQ(ZZarrayGrow(a, 60), 2);
    EXPECT_EQ(a->slots, 60);
    EXPECT_EQ(console.Text(), "unable to allocate array, index=60\n");
    ZZfailAllocAfter(0);
    ZZarrayFree(a, -1);
}

TEST_F(ArrayTest, FormLooksUpTypesAndFreeClearsRings)
{
    ZZarray* a = ZZarrayForm(3, 0, 4, "char *", "DVShape");
    ASSERT_NE(a, nullptr);
    // "char *" maps to element type -5, and the target takes DVShape's class index, 54; last is -1
    // until a hash table sets it.
    EXPECT_EQ(a->elemType, -5);
    EXPECT_EQ(a->target, 54);
    EXPECT_EQ(a->last, -1);
    struct M {
        int x;
        M* f;
    } m1{1, nullptr}, m2{2, nullptr}, m3{3, nullptr};
    m1.f = &m2;
    m2.f = &m1;
    m3.f = &m3;
    ZZarraySetPtr(a, 0, &m1);
    ZZarraySetPtr(a, 2, &m3);
    // Freeing with a link offset walks the ring from each filled slot and clears every link: m2 is
    // cleared through m1 even though it has no slot, and m3's self ring is cleared as well.
    EXPECT_EQ(ZZarrayFree(a, offsetof(M, f)), nullptr);
    EXPECT_EQ(m1.f, nullptr);
    EXPECT_EQ(m2.f, nullptr);
    EXPECT_EQ(m3.f, nullptr);

    // The second allocation is the data block, so the header taken first must be released for the
    // object count to stay unchanged.
    ZZfailAllocAfter(2);
    int32_t count = ZZobjCount;
    EXPECT_EQ(ZZarrayForm(3, 0, 4, "char *", nullptr), nullptr);
    EXPECT_EQ(ZZobjCount, count); // the header taken first is given back
}

// ---- hash tables ---------------------------------------------------------------------------------

struct LclObj {
    LclObj* aZZfDVLclObjHashTbl = nullptr;
    int32_t LclId = 0;
};
struct LclObjMngr {
    ZZarray* AZZaDVLclObjHashTbl = nullptr;
};
int HashById(LclObj* m, int n) { return static_cast<int>(static_cast<uint32_t>(m->LclId) % static_cast<uint32_t>(n)); }
int SameId(LclObj* a, LclObj* b) { return a->LclId == b->LclId ? 0 : 1; }
ZZhashTable<LclObjMngr, LclObj, &LclObjMngr::AZZaDVLclObjHashTbl, &LclObj::aZZfDVLclObjHashTbl> LclObjHashTbl{
    "DVLclObjHashTbl", "DVLclObj", &HashById, &SameId};

TEST_F(ArrayTest, HashTableAddFindRemove)
{
    LclObjMngr mgr;
    int entries = -1;
    // Before Form, Size answers 0 buckets and 0 entries.
    EXPECT_EQ(LclObjHashTbl.Size(&mgr, &entries), 0);
    EXPECT_EQ(entries, 0);
    LclObjHashTbl.Form(&mgr, 100);
    ASSERT_NE(mgr.AZZaDVLclObjHashTbl, nullptr);
    EXPECT_EQ(mgr.AZZaDVLclObjHashTbl->last, 100);
    // last holds the bucket count, 100, and target holds DVLclObj's class index, 5.
    EXPECT_EQ(mgr.AZZaDVLclObjHashTbl->target, 5);

    LclObj a, b, c, dup, probe;
    a.LclId = 7;
    // The keys 7, 107 and 207 all hash to bucket 7 by remainder modulo 100.
    b.LclId = 107; // same bucket as a
    c.LclId = 207;
    dup.LclId = 107;
    EXPECT_NE(LclObjHashTbl.Add(&mgr, &a), 0);
    EXPECT_NE(LclObjHashTbl.Add(&mgr, &b), 0);
    EXPECT_NE(LclObjHashTbl.Add(&mgr, &c), 0);
    EXPECT_EQ(LclObjHashTbl.Add(&mgr, &dup), 0); // an equal key is refused quietly
    EXPECT_EQ(dup.aZZfDVLclObjHashTbl, nullptr);
    EXPECT_EQ(LclObjHashTbl.Size(&mgr, &entries), 100);
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(LclObjHashTbl.Slot(&mgr, 7), &a); // the first added designates the bucket
    EXPECT_EQ(LclObjHashTbl.Slot(&mgr, 100), nullptr);
    probe.LclId = 207;
    EXPECT_EQ(LclObjHashTbl.Get(&mgr, &probe), &c);
    probe.LclId = 307;
    EXPECT_EQ(LclObjHashTbl.Get(&mgr, &probe), nullptr);
    EXPECT_EQ(console.Text(), "");

    LclObjHashTbl.Delete(&mgr, &a); // the bucket's own member: the next takes over
    EXPECT_EQ(LclObjHashTbl.Slot(&mgr, 7), &c);
    EXPECT_EQ(a.aZZfDVLclObjHashTbl, nullptr);
    probe.LclId = 107;
    EXPECT_EQ(LclObjHashTbl.Get(&mgr, &probe), &b);
    LclObjHashTbl.Delete(&mgr, &b);
    LclObjHashTbl.Delete(&mgr, &c);
    EXPECT_EQ(LclObjHashTbl.Slot(&mgr, 7), nullptr);
    LclObjHashTbl.Size(&mgr, &entries);
    EXPECT_EQ(entries, 0);

    LclObjHashTbl.Add(&mgr, &a);
    LclObjHashTbl.Add(&mgr, &b);
    LclObjHashTbl.Free(&mgr);
    EXPECT_EQ(mgr.AZZaDVLclObjHashTbl, nullptr);
    EXPECT_EQ(a.aZZfDVLclObjHashTbl, nullptr);
    EXPECT_EQ(b.aZZfDVLclObjHashTbl, nullptr);
}

TEST_F(ArrayTest, HashTableMisuseIsReported)
{
    LclObjMngr mgr;
    LclObj a;
    EXPECT_EQ(LclObjHashTbl.Add(&mgr, &a), 0);
    EXPECT_EQ(console.Text(), "error: cannot add to DVLclObjHashTbl, not formed or missing header\n");
    EXPECT_EQ(ZZstatus, kZZnotDisconnected);
    ZZstatus = 0;
    console.Clear();
    EXPECT_EQ(LclObjHashTbl.Get(&mgr, &a), nullptr);
    // Get on an unformed table reports the S46 code rather than the add-time message.
    EXPECT_EQ(console.Text(), "strange error detected, code=S46/DVLclObjHashTbl\n");

    LclObjHashTbl.Form(&mgr, 100);
    ZZarray* first = mgr.AZZaDVLclObjHashTbl;
    console.Clear();
    LclObjHashTbl.Form(&mgr, 50);
    EXPECT_EQ(mgr.AZZaDVLclObjHashTbl, first);
    EXPECT_EQ(console.Text(), "error: forming DVLclObjHashTbl before freeing it\n");

    ZZstatus = 0;
    console.Clear();
    LclObjHashTbl.Add(&mgr, &a);
    EXPECT_EQ(LclObjHashTbl.Add(&mgr, &a), 0);
    // A second add of the same object is refused, and the message prints its address truncated to
    // 32 bits in decimal.
    EXPECT_EQ(console.Text(), "error: cannot add object=" +
                                  std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&a))) +
                                  ", hash table=DVLclObjHashTbl\n");
    LclObjHashTbl.Free(&mgr);
}

} // namespace

namespace {

// The map turns an address into its bits 4 to 15 plus the low four bits of the type, giving a
// predictable file value to compare against.
struct CountingMap : ZZaddrMap {
    uint32_t ToFile(const void* target, int type) override
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target) & 0xFFF0) + static_cast<uint32_t>(type & 0xF);
    }
};
// The binder records each slot it is handed, together with its saved value, instead of binding
// anything.
struct SlotBinder : ZZptrBinder {
    std::vector<std::pair<void**, uint32_t>> seen;
    void FromFile(void** slot, uint32_t saved, int) override { seen.push_back({slot, saved}); }
};

TEST_F(ArrayTest, ArrayImagesRoundTrip)
{
    ZZarray* a = ZZarrayForm(3, 0, 4, "char *", "DVLclObj");
    a->last = 3;
    a->incr = 1;
    int x;
    ZZarraySetPtr(a, 1, &x);
    CountingMap map;
    uint8_t head[28], slots[12];
    ZZencodeArrayHeader(a, head, map);
    ZZencodeArraySlots(a, slots, map);
    // The header image takes 28 bytes: the slot count at byte 0, the element type's low byte (0xFB
    // for -5) at byte 8 and the target at byte 24. A null slot encodes as 0.
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[8], 0xFB); // -5
    EXPECT_EQ(head[24], 5);
    EXPECT_EQ(slots[0] | slots[1] | slots[2] | slots[3], 0);

    ZZarray back{};
    SlotBinder binder;
    ZZdecodeArrayHeader(&back, head, binder);
    EXPECT_EQ(back.slots, 3);
    EXPECT_EQ(back.last, 3);
    EXPECT_EQ(back.elemType, -5);
    EXPECT_EQ(back.incr, 1);
    EXPECT_EQ(back.target, 5);
    ASSERT_EQ(binder.seen.size(), 1u);
    // Decoding the header passes the data pointer to the binder once, so it can be rebound later.
    EXPECT_EQ(binder.seen[0].first, &back.data);
    binder.seen.clear();
    ZZarray* b = ZZarrayForm(3, 0, 4, "char *", "DVLclObj");
    ZZdecodeArraySlots(b, slots, binder);
    // Only the filled slot 1 reaches the binder, carrying the value the map gave for &x with type
    // 5, the array's target.
    ASSERT_EQ(binder.seen.size(), 1u);
    EXPECT_EQ(binder.seen[0].first, ZZarraySlotAddr(b, 1));
    EXPECT_EQ(binder.seen[0].second, map.ToFile(&x, 5));
    ZZarrayFree(a, -1);
    ZZarrayFree(b, -1);
}

} // namespace
