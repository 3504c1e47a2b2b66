/*
 * Tests object lifecycle in the persistence layer. They check that constructors null the link
 * pointers and that ZZobjCount counts each class level and member. They also cover class-level
 * operator new (zero-fill and a one-shot preset address), the reporting of allocation failure and
 * refused frees, and the ZZtypeOf, ZZconstructAt, ZZvSet and ZZconstruct factory functions, which
 * work from class indices. Each test gets a fresh CaptureConsole. TearDown resets ZZstatus, the
 * injected allocation failure and the preset, so none of these carries into the next test.
 */
#include "persistence/zzobj.h"

#include <gtest/gtest.h>

#include <cstring>

#include "persistence/zzfactory.h"
#include "persistence/zzmsg.h"
#include "standins.h"
#include "support/capture_console.h"

namespace {

struct LifecycleTest : ::testing::Test {
    CaptureConsole console;
    // Registration runs before ZZstartUp, and ZZstatus starts at 0, so every expectation on
    // ZZstatus measures only the test's own calls.
    void SetUp() override
    {
        ZZstatus = 0;
        RegisterShapeStandIns();
        ZZstartUp();
    }
    void TearDown() override
    {
        ZZstatus = 0;
        ZZfailAllocAfter(0);
        ZZsetPreset(nullptr);
    }
};

TEST_F(LifecycleTest, ConstructorClearsPointerBlockOverGarbage)
{
    alignas(DVShape) unsigned char buf[sizeof(DVShape)];
    memset(buf, 0xAB, sizeof buf);
    // The buffer is filled with 0xAB before placement new, so the null checks below prove the
    // constructor clears the six link pointers itself rather than relying on zeroed storage. The
    // destructor is called by hand because nothing heap-owned backs the object.
    DVShape* s = new (buf) DVShape;
    EXPECT_EQ(s->aZZfDVShapeCollectionOrg, nullptr);
    EXPECT_EQ(s->aZZbDVShapeCollectionOrg, nullptr);
    EXPECT_EQ(s->aZZsDVShpTree, nullptr);
    EXPECT_EQ(s->aZZcDVShpTree, nullptr);
    EXPECT_EQ(s->aZZpDVShapeCollectionOrg, nullptr);
    EXPECT_EQ(s->aZZpDVShpTree, nullptr);
    s->~DVShape();
    EXPECT_EQ(console.Text(), "");
}

TEST_F(LifecycleTest, CountsEveryClassLevelAndMember)
{
    int32_t before = ZZobjCount;
    DVAbsRectShape r; // DVShape, its DVWRect member, DVAbsRectShape
    EXPECT_EQ(ZZobjCount - before, 3);
    // A standalone DVWRect adds exactly one, so the earlier 3 comes from one count per class level
    // plus one for the member.
    DVWRect plain;
    EXPECT_EQ(ZZobjCount - before, 4);
}

TEST_F(LifecycleTest, DestroyingConnectedObjectReportsFirstLinkAndCompletes)
{
    auto* s = new DVShape;
    // Two link pointers are left set. The message names only the first connected one (pointer
    // No.4), the delete still completes, and ZZstatus ends as kZZnotDisconnected.
    s->aZZpDVShapeCollectionOrg = reinterpret_cast<DVShapeCollection*>(s);
    s->aZZpDVShpTree = s;
    delete s;
    EXPECT_EQ(console.Text(), "cannot free object=DVShape, pointer No.4 not disconnected\n");
    EXPECT_EQ(ZZstatus, kZZnotDisconnected);
}

TEST_F(LifecycleTest, ClassAllocationIsZeroFilledAlsoWhenRecycled)
{
    // Three rounds of allocate, scribble 0x5A, free: later rounds may get back the block just
    // released, and each must still arrive all zero.
    for (int i = 0; i < 3; ++i) {
        void* p = DVShape::operator new(sizeof(DVShape));
        ASSERT_NE(p, nullptr);
        const unsigned char* b = static_cast<unsigned char*>(p);
        for (size_t j = 0; j < sizeof(DVShape); ++j)
            ASSERT_EQ(b[j], 0) << j;
        memset(p, 0x5A, sizeof(DVShape));
        DVShape::operator delete(p, sizeof(DVShape));
    }
}

TEST_F(LifecycleTest, PresetAddressServesExactlyOneAllocation)
{
    void* block = DVWRect::operator new(sizeof(DVWRect));
    memset(block, 0x11, sizeof(DVWRect));
    // The preset is consumed by the next class allocation even of another class (a DVWRect block
    // serves DVShape). It is returned without zeroing, keeping the 0x11 bytes, and is cleared
    // after one use, so the second allocation gets a different block.
    ZZsetPreset(block);
    void* first = DVShape::operator new(sizeof(DVShape));
    EXPECT_EQ(first, block);
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 0x11); // not cleared
    EXPECT_EQ(ZZpreset(), nullptr);
    void* second = DVWRect::operator new(sizeof(DVWRect));
    EXPECT_NE(second, block);
    DVWRect::operator delete(second, sizeof(DVWRect));
    DVWRect::operator delete(block, sizeof(DVWRect));
}

TEST_F(LifecycleTest, AllocationFailureReportsAndSkipsConstructor)
{
    int32_t before = ZZobjCount;
    // With the injected failure, new DVShape yields null, the constructor never runs (ZZobjCount
    // is unchanged), and the console message carries sizeof(DVShape).
    ZZfailAllocAfter(1);
    DVShape* s = new DVShape;
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ZZobjCount, before);
    EXPECT_EQ(ZZstatus, kZZallocFailed);
    EXPECT_EQ(console.Text(), "error: cannot allocate " + std::to_string(sizeof(DVShape)) + " Bytes in mass allocation\n");
}

TEST_F(LifecycleTest, RuntimeBlocksCountAndNullReleaseIsRefused)
{
    int32_t before = ZZobjCount;
    // Raw blocks from ZZallocObj count like objects. ZZdelObj returns 0 on success. A null
    // argument returns 1, leaves the count alone and prints a message, and ZZfree(nullptr) prints
    // the same message.
    void* p = ZZallocObj(40, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ZZobjCount, before + 1);
    EXPECT_EQ(ZZdelObj(p), 0);
    EXPECT_EQ(ZZobjCount, before);
    EXPECT_EQ(ZZdelObj(nullptr), 1);
    EXPECT_EQ(ZZobjCount, before);
    EXPECT_EQ(console.Text(), "should never happen: called ZZdelObj(NULL)\n");
    console.Clear();
    ZZfree(nullptr);
    EXPECT_EQ(console.Text(), "should never happen: called ZZdelObj(NULL)\n");
}

TEST_F(LifecycleTest, InitObjClearsPointerBlocksOrWholeElements)
{
    DVEdge edges[2];
    for (DVEdge& e : edges)
        e.aZZsDVGraph = e.aZZrDVGraph = &e;
    // Index -1 with element size sizeof(DVEdge) and count 2 nulls both edges' link pointers. The
    // raw buffer calls that follow show index 27 with size 16 clears bytes 0 to 15 and leaves byte
    // 16, while index -1 with size 24 also leaves byte 16 at 0xFF.
    ZZinitObj(edges, ZZclassTab, ZZselfStrTable, -1, 0, 32, 2, sizeof(DVEdge));
    for (DVEdge& e : edges) {
        EXPECT_EQ(e.aZZsDVGraph, nullptr);
        EXPECT_EQ(e.aZZrDVGraph, nullptr);
    }
    unsigned char raw[24];
    memset(raw, 0xFF, sizeof raw);
    ZZinitObj(raw, ZZclassTab, ZZselfStrTable, -1, 1, 27, 1, 16);
    EXPECT_EQ(raw[15], 0);
    EXPECT_EQ(raw[16], 0xFF);
    ZZinitObj(raw, ZZclassTab, ZZselfStrTable, -1, 1, -1, 1, 24);
    EXPECT_EQ(raw[16], 0xFF);
}

TEST_F(LifecycleTest, FreeObjFindsClassByNameOnly)
{
    DVEdge e;
    e.aZZyDVGraph = reinterpret_cast<DVNode*>(&e);
    // The class is found by name string only: an unknown name returns 0 without any check, while
    // "DVEdge" sees the set aZZyDVGraph, returns 1 and reports pointer No.2.
    EXPECT_EQ(ZZfreeObj(&e, ZZclassTab, "NoSuchClass", 1, sizeof e, 1), 0);
    EXPECT_EQ(ZZfreeObj(&e, ZZclassTab, "DVEdge", 1, sizeof e, 1), 1);
    EXPECT_EQ(console.Text(), "cannot free object=DVEdge, pointer No.2 not disconnected\n");
    // The link and status are cleared so that e's own destruction at scope end finds it
    // disconnected.
    e.aZZyDVGraph = nullptr;
    ZZstatus = 0;
}

// ---- factory and dynamic class index -----------------------------------------------------------

TEST_F(LifecycleTest, TypeOfFindsCompleteObjectThroughAnyBase)
{
    // The oval base sits at a different address from the complete object (asserted below).
    // ZZtypeOf, given that base and its index, or the DVEdge base and 32, returns the complete
    // object and sets k to 67.
    DVBchSelfLinkShp link;
    int k = -1;
    DVOvalShape* oval = &link;
    EXPECT_NE(static_cast<void*>(oval), static_cast<void*>(&link));
    EXPECT_EQ(ZZtypeOf(oval, 46, &k), static_cast<void*>(&link));
    EXPECT_EQ(k, 67);
    k = -1;
    EXPECT_EQ(ZZtypeOf(static_cast<DVEdge*>(&link), 32, &k), static_cast<void*>(&link));
    EXPECT_EQ(k, 67);
    DVWRect r;
    k = -1;
    EXPECT_EQ(ZZtypeOf(&r, 27, &k), static_cast<void*>(&r));
    EXPECT_EQ(k, 27);
}

TEST_F(LifecycleTest, BadIndexIsReportedByBothDispatchers)
{
    // Both an index past the end (81) and -1 are rejected by ZZvSet with the same message form,
    // kZZbadClass, and no object counted.
    for (int bad : {81, -1}) {
        console.Clear();
        ZZstatus = 0;
        int32_t count = ZZobjCount;
        ZZallocMode = 0;
        ZZvSet(bad);
        EXPECT_EQ(console.Text(), "internal error: wrong type=" + std::to_string(bad) + " in ZZvSet()\n");
        EXPECT_EQ(ZZstatus, kZZbadClass);
        EXPECT_EQ(ZZobjCount, count);
    }
    int k = 12345;
    DVWRect r;
    // An unknown index 90 makes ZZtypeOf return the pointer unchanged and leave k untouched.
    EXPECT_EQ(ZZtypeOf(&r, 90, &k), static_cast<void*>(&r));
    EXPECT_EQ(k, 12345);
}

TEST_F(LifecycleTest, PresetIsClearedOnEveryPathOfTheFactory)
{
    alignas(16) unsigned char image[256] = {};
    // A bad index: nothing is constructed and the slot does not leak into the next allocation.
    ZZsetPreset(image);
    ZZvSet(81);
    EXPECT_EQ(ZZpreset(), nullptr);
    // A class nobody registered.
    ZZstatus = 0;
    EXPECT_EQ(ZZconstructAt(0, image), nullptr);
    EXPECT_EQ(ZZpreset(), nullptr);
    // After both failing paths, a fresh allocation does not receive image, which shows the preset
    // was dropped each time.
    void* fresh = DVWRect::operator new(sizeof(DVWRect));
    EXPECT_NE(fresh, static_cast<void*>(image));
    DVWRect::operator delete(fresh, sizeof(DVWRect));
}

TEST_F(LifecycleTest, ConstructAtRestoresVirtualTablesAndKeepsData)
{
    auto* s = new DVShape;
    s->ShapeAttr = 77;
    s->Tag = 5;
    memset(static_cast<void*>(s), 0xCD, sizeof(void*)); // a stale virtual-table word
    // ZZconstructAt rebuilds in place at the same address, so ZZtypeOf recognises index 54 again.
    // ShapeAttr and Tag keep 77 and 5, showing the data members are not reinitialised, and the
    // object can then be deleted normally.
    ASSERT_EQ(ZZconstructAt(54, s), static_cast<void*>(s));
    int k = -1;
    EXPECT_EQ(ZZtypeOf(s, 54, &k), static_cast<void*>(s));
    EXPECT_EQ(k, 54);
    EXPECT_EQ(s->ShapeAttr, 77u);
    EXPECT_EQ(s->Tag, 5);
    delete s;
}

TEST_F(LifecycleTest, AllocationModeRestoredByFactory)
{
    // Mode 3 must survive both a rejected ZZvSet(-1) and a successful ZZconstruct(27). It is set
    // back to 0 at the end because the fixture does not reset it.
    ZZallocMode = 3;
    ZZvSet(-1);
    EXPECT_EQ(ZZallocMode, 3);
    void* o = ZZconstruct(27);
    EXPECT_EQ(ZZallocMode, 3);
    ASSERT_NE(o, nullptr);
    delete static_cast<DVWRect*>(o);
    ZZallocMode = 0;
}

} // namespace
