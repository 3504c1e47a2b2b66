#include "persistence/zzsweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "persistence/zzhash.h"
#include "persistence/zzmsg.h"
#include "persistence/zzorg.h"
#include "standins.h"
#include "support/capture_console.h"

namespace {

int HashById(DVLclObj* m, int n) { return static_cast<int>(static_cast<uint32_t>(m->LclId) % static_cast<uint32_t>(n)); }
int SameId(DVLclObj* a, DVLclObj* b) { return a->LclId == b->LclId ? 0 : 1; }
ZZhashTable<DVLclObjMngr, DVLclObj, &DVLclObjMngr::AZZaDVLclObjHashTbl, &DVLclObj::aZZfDVLclObjHashTbl> LclObjHashTbl{
    "DVLclObjHashTbl", "DVLclObj", &HashById, &SameId};
ZZlink<DVLclObj, DVLclObjMngr, &DVLclObj::aZZfDVLclObj2HashTbl> LclObj2HashTbl{"DVLclObj2HashTbl"};
ZZcollection<DVText, DVTextBlkLine, &DVText::aZZcDVTextLineCol, &DVTextBlkLine::aZZsDVTextLineCol> TextLineCol{
    "DVTextLineCol"};
ZZtree<DVShape, &DVShape::aZZsDVShpTree, &DVShape::aZZcDVShpTree, &DVShape::aZZpDVShpTree> ShpTree{"DVShpTree"};

struct SweepTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override
    {
        ZZstatus = 0;
        RegisterShapeStandIns();
        RegisterStoreStandIns();
        ZZstartUp();
    }
    void TearDown() override
    {
        ZZsweepFree();
        ZZstatus = 0;
        ZZfailAllocAfter(0);
        ZZsweepHint = 0;
    }

    std::vector<const void*> Objects()
    {
        std::vector<const void*> out;
        for (int i = 0; i < ZZsweepCount(); ++i)
            out.push_back(ZZsweepEntryAt(i)->object);
        return out;
    }
};

// A manager whose hash table holds two local objects; the first object's name has two lines, one
// with a two-character text (shorter than a word) and one with a longer one.
struct Store {
    DVLclObjMngr mngr;
    DVLclObj a, b;
    DVTextBlkLine l1, l2;
    char shortText[3] = "x";
    char longText[6] = "hello";

    Store()
    {
        a.LclId = 1;
        b.LclId = 2;
        LclObjHashTbl.Form(&mngr, 100);
        LclObjHashTbl.Add(&mngr, &a);
        LclObjHashTbl.Add(&mngr, &b);
        LclObj2HashTbl.Set(&a, &mngr);
        l1.aZZnDVTextLineBuf = longText;
        l2.aZZnDVTextLineBuf = shortText;
        TextLineCol.Add(&a.Name, &l1);
        TextLineCol.Add(&a.Name, &l2);
        TextLineCol.SetLast(&a.Name, &l2);
    }
    ~Store()
    {
        TextLineCol.Delete(&a.Name, &l1);
        TextLineCol.Delete(&a.Name, &l2);
        l1.aZZnDVTextLineBuf = l2.aZZnDVTextLineBuf = nullptr;
        LclObj2HashTbl.Remove(&a);
        LclObjHashTbl.Free(&mngr);
    }
};

TEST_F(SweepTest, CollectsReachableObjectsInOrder)
{
    Store s;
    std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&s), reinterpret_cast<unsigned char*>(&s + 1));
    void* roots[] = {&s.mngr};
    const char* names[] = {"DVLclObjMngr"};
    ZZarray* table = s.mngr.AZZaDVLclObjHashTbl;

    // Breadth-first: the manager, its table, the two members, the first member's lines (the last
    // child first) and their texts; the short text goes ahead of everything and sends the first
    // entry, the manager, to the end.
    ASSERT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 1), 8);
    EXPECT_EQ(Objects(), (std::vector<const void*>{s.shortText, table, &s.a, &s.b, &s.l2, &s.l1, &s.mngr,
                                                   s.longText}));
    std::vector<std::string> types;
    for (int i = 0; i < ZZsweepCount(); ++i)
        types.push_back(ZZsweepEntryAt(i)->typeName);
    EXPECT_EQ(types, (std::vector<std::string>{"char *", "ZZarray", "DVLclObj", "DVLclObj", "DVTextBlkLine",
                                               "DVTextBlkLine", "DVLclObjMngr", "char *"}));
    struct Seen {
        std::vector<int> cls, size;
    } seen;
    ZZsweepForEach(
        [](void*, int cls, int size, void* data) {
            static_cast<Seen*>(data)->cls.push_back(cls);
            static_cast<Seen*>(data)->size.push_back(size);
        },
        &seen);
    EXPECT_EQ(seen.cls, (std::vector<int>{-1, -4, 5, 5, 13, 13, 2, -1}));
    EXPECT_EQ(seen.size, (std::vector<int>{0, 28, 40, 40, 12, 12, 12, 0}));

    // Without arrays the order of the others stays; nothing collected was written to.
    ASSERT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 0), 7);
    EXPECT_EQ(Objects(), (std::vector<const void*>{s.shortText, &s.a, &s.b, &s.l2, &s.l1, &s.mngr, s.longText}));
    EXPECT_EQ(0, memcmp(before.data(), static_cast<const void*>(&s), sizeof s));
    EXPECT_EQ(ZZstatus, 0);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(SweepTest, SharedObjectsOnceAndUnknownRootsAsTexts)
{
    Store s;
    char label[] = "a label";
    void* roots[] = {&s.b, &s.a, label, &s.b};
    const char* names[] = {"DVLclObj", "DVLclObj", "NoSuchClass", "DVLclObj"};
    // b, a, the label, the manager, the two lines and both texts; b moved to the end by "x".
    ASSERT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 4, 0), 8);
    EXPECT_EQ(Objects(), (std::vector<const void*>{s.shortText, &s.a, label, &s.mngr, &s.l2, &s.l1, &s.b,
                                                   s.longText}));
    EXPECT_EQ(ZZsweepEntryAt(2)->cls, -1);
}

// Pointers into the middle of an object (a base part not at its start) collect the whole object,
// once, under its own class.
TEST_F(SweepTest, InteriorPointersCollectTheWholeObject)
{
    DVShape parent;
    auto* link = new DVBchSelfLinkShp;
    DVNode node;
    ShpTree.Add(&parent, link);
    link->aZZrDVGraph = link; // a self edge on node
    link->aZZxDVGraph = &node;
    node.aZZeDVGraph = link;
    void* roots[] = {&parent};
    const char* names[] = {"DVShape"};
    ASSERT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 0), 3);
    EXPECT_EQ(Objects(), (std::vector<const void*>{&parent, link, &node}));
    EXPECT_EQ(ZZsweepEntryAt(1)->cls, 67);

    // Any address inside a collected object leads back to its entry and to the image position.
    int32_t offset = -1;
    EXPECT_EQ(ZZsweepLocate(static_cast<DVShape*>(link), &offset), 1);
    EXPECT_EQ(ZZnativeToImagePos(67, offset), 20);
    EXPECT_EQ(ZZsweepLocate(&link->StopPt, &offset), 1);
    EXPECT_EQ(ZZnativeToImagePos(67, offset), 96);
    EXPECT_EQ(ZZsweepLocate(&node, &offset), 2);
    EXPECT_EQ(offset, 0);
    DVWRect elsewhere;
    EXPECT_EQ(ZZsweepLocate(&elsewhere, &offset), -1);
    node.aZZeDVGraph = nullptr;
    link->aZZrDVGraph = nullptr;
    link->aZZxDVGraph = nullptr;
    ShpTree.Delete(link);
    delete link;
}

TEST_F(SweepTest, TableAllocationFailure)
{
    Store s;
    void* roots[] = {&s.mngr};
    const char* names[] = {"DVLclObjMngr"};
    ZZsweepHint = 1000;
    ZZfailAllocAfter(1);
    EXPECT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 0), -1);
    EXPECT_EQ(ZZstatus, kZZallocFailed);
    EXPECT_EQ(console.Text(), "errLevel=1 errCode=SD15: unable to allocate sweap table for 1000 objects, 1 entries\n");
}

TEST_F(SweepTest, GrowsBeyondTheHint)
{
    Store s;
    void* roots[] = {&s.mngr};
    const char* names[] = {"DVLclObjMngr"};
    ZZsweepFree();
    ZZsweepHint = 1;
    EXPECT_EQ(ZZcollect(ZZclassTab, ZZptrTargetTable, roots, names, 1, 1), 8);
}

} // namespace
