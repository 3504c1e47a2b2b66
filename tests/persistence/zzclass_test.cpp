/*
 * Checks the class registry that ZZstartUp fills in and the helpers that read it. Each fixture run
 * clears ZZstatus, calls the registration helper and then ZZstartUp, so every test sees freshly
 * built ZZclassTab, ZZmemberTab and pointer tables. kRows holds the expected image layout of each
 * class, and ExpectRows derives from it the running pointer and member indices the registry must
 * assign. Later tests use class indices from kRows (54 DVShape, 67 DVBchSelfLinkShp) to check type
 * codes, the mapping between native and image positions, and the encode, decode and copy-mask
 * routines that move an object to and from its little-endian 32-bit image.
 */
#include "persistence/zzclass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "persistence/zzcodec.h"
#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"
#include "standins.h"
#include "support/capture_console.h"

namespace {

// Expected record for one class; members lists, in ZZmemberTab order, the class's base and member
// entries that the test checks, so its length is also how far firstMember advances to the next
// class.
struct Row {
    const char* name;
    int size;
    int vptrSize;
    int start;
    int numPtr;
    std::vector<std::pair<int, int>> members; // class index, recorded offset
};

// Every class's image layout: size, vptrSize, start, numPtr and its bases and members.
const Row kRows[kZZnumClasses] = {
    {"DVLclObjSortedCol", 8, 4, 4, 1, {}},
    {"DVLclObjPtr", 8, 0, 0, 1, {}},
    {"DVLclObjMngr", 12, 0, 0, 1, {}},
    {"DVLclEdge", 56, 4, 40, 4, {{5, 4}}},
    {"DVLclNode", 48, 0, 40, 1, {{5, 4}}},
    {"DVLclObj", 40, 4, 4, 3, {{12, 32}}},
    {"DVShpAddr", 12, 0, 0, 1, {}},
    {"DVTimer", 32, 4, 4, 1, {}},
    {"DVStringOnList", 8, 0, 0, 1, {}},
    {"DVPixManager", 4, 0, 0, 1, {}},
    {"DVPixResource", 16, 0, 0, 2, {{11, 8}}},
    {"DVPixmap", 8, 0, 0, 0, {}},
    {"DVText", 8, 0, 0, 1, {}},
    {"DVTextBlkLine", 12, 4, 8, 1, {{14, 4}}},
    {"DVTextLine", 8, 4, 4, 1, {}},
    {"DVDrawingSpec", 36, 0, 0, 0, {}},
    {"DVEventHandler", 28, 4, 4, 3, {}},
    {"DVRsrcMngr", 4, 0, 0, 1, {}},
    {"DVObjRecData", 32, 4, 20, 2, {}},
    {"DVDBManager", 8, 0, 0, 1, {}},
    {"DVDBEnv", 8, 4, 4, 1, {}},
    {"DVTextTool", 4, 0, 0, 1, {}},
    {"DVTextToolData", 28, 0, 0, 0, {}},
    {"DVSolidTool", 4, 0, 0, 1, {}},
    {"DVSolidToolData", 32, 0, 0, 0, {}},
    {"DVLineTool", 4, 0, 0, 1, {}},
    {"DVLineToolData", 24, 0, 0, 0, {}},
    {"DVWRect", 16, 0, 0, 0, {}},
    {"DVWPoint", 8, 0, 0, 0, {}},
    {"DVIndexedCol", 32, 4, 4, 1, {}},
    {"DVItemOnCol", 20, 4, 4, 2, {}},
    {"DVFstPgonShape", 64, 4, 0, 0, {{50, 0}}},
    {"DVEdge", 20, 4, 4, 4, {}},
    {"DVNode", 8, 4, 4, 1, {}},
    {"DVCompoundShape", 100, 4, 0, 0, {{54, 4}, {27, 44}, {27, 60}, {52, 76}}},
    {"DVPolygonShape", 72, 4, 0, 0, {{37, 44}, {23, 68}}},
    {"DVPolyLineShape", 72, 4, 0, 0, {{37, 44}, {25, 68}}},
    {"DVPolyPntShape", 68, 4, 44, 1, {{54, 4}, {27, 52}}},
    {"DVWPointOnList", 12, 0, 8, 1, {{28, 0}}},
    {"DVLineShape", 68, 4, 0, 0, {{54, 4}, {25, 44}, {28, 48}, {28, 56}}},
    {"DVPixShape", 84, 4, 0, 0, {{51, 0}, {11, 60}, {28, 68}}},
    {"DVLabel", 96, 4, 0, 0, {{42, 0}}},
    {"DVTextShape", 96, 4, 0, 0, {{51, 0}, {12, 60}, {21, 68}, {28, 72}}},
    {"DVArcShape", 80, 4, 0, 0, {{44, 0}}},
    {"DVPieShape", 80, 4, 0, 0, {{46, 0}}},
    {"DVCircleShape", 64, 4, 0, 0, {{46, 0}}},
    {"DVOvalShape", 64, 4, 0, 0, {{50, 0}}},
    {"DVRoundRectShape", 72, 4, 0, 0, {{50, 0}}},
    {"DVSquareShape", 64, 4, 0, 0, {{49, 0}}},
    {"DVRectShape", 64, 4, 0, 0, {{50, 0}}},
    {"DVSldRectShape", 64, 4, 0, 0, {{51, 0}, {23, 60}}},
    {"DVAbsRectShape", 60, 4, 0, 0, {{54, 4}, {27, 44}}},
    {"DVShapeCollection", 24, 0, 0, 1, {}},
    {"DVShapeArray", 4, 0, 0, 1, {}},
    {"DVShape", 44, 4, 4, 6, {}},
    {"DVDrawCanvas", 164, 4, 152, 1, {}},
    {"DVZoomWindow", 360, 4, 152, 1, {{42, 156}, {40, 252}}},
    {"DVPaletteItem", 100, 4, 84, 1, {{40, 0}}},
    {"DVTpLvlPaletteWindow", 240, 4, 220, 2, {{60, 156}}},
    {"DVPltMouseEvent", 24, 0, 0, 2, {}},
    {"DVPaletteWindow", 220, 4, 156, 2, {{7, 176}}},
    {"DVListBox", 212, 4, 0, 0, {{29, 156}}},
    {"DVBchNoteShp", 80, 4, 0, 0, {{31, 0}, {28, 64}, {28, 72}}},
    {"DVBchCompartment", 96, 4, 0, 0, {{41, 0}}},
    {"DVBchPropShp", 68, 4, 0, 0, {{31, 0}}},
    {"DVBchDataFlowShp", 72, 4, 0, 0, {{39, 0}}},
    {"DVBchMsgShp", 72, 4, 0, 0, {{39, 0}}},
    {"DVBchSelfLinkShp", 104, 4, 0, 0, {{32, 4}, {46, 20}, {28, 88}, {28, 96}}},
    {"DVBchLinkShp", 92, 4, 0, 0, {{32, 4}, {39, 20}}},
    {"DVBchObjShp", 84, 4, 0, 0, {{33, 4}, {31, 8}, {12, 72}}},
    {"DVBchCatShp", 84, 4, 0, 0, {{33, 4}, {49, 8}}},
    {"DVBchCatSpec", 64, 4, 0, 0, {{4, 40}, {12, 52}}},
    {"DVBchClsRelShp", 104, 4, 0, 0, {{32, 4}, {39, 20}}},
    {"DVBchClsRelSpec", 148, 4, 0, 0, {{3, 40}, {12, 60}, {14, 72}, {14, 80}, {14, 88}, {14, 96}, {14, 104}, {14, 112}, {14, 120}, {14, 128}, {14, 144}}},
    {"DVBchClsShp", 104, 4, 0, 0, {{33, 4}, {31, 8}, {28, 72}, {28, 80}}},
    {"DVBchClsSortedCol", 8, 4, 0, 0, {{0, 4}}},
    {"DVBchClsSpec", 148, 4, 0, 0, {{4, 40}, {12, 52}, {12, 60}, {79, 68}, {77, 76}, {14, 88}, {14, 96}, {14, 104}, {14, 112}, {14, 120}, {14, 128}}},
    {"DVBchClsOpCol", 8, 0, 0, 1, {}},
    {"DVBchClsOp", 68, 0, 0, 1, {{14, 8}, {12, 12}, {14, 24}, {14, 32}, {14, 40}, {14, 64}}},
    {"DVBchClsAttrCol", 8, 0, 0, 1, {}},
    {"DVBchClsAttr", 68, 0, 0, 1, {{14, 8}, {12, 12}, {14, 24}, {14, 32}, {14, 44}, {14, 64}}},
};

struct RegistryTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override
    {
        // ZZstatus is global and collects error bits across calls, so it is cleared before startup
        // to keep one test's errors from changing the next.
        ZZstatus = 0;
        RegisterShapeStandIns();
        // Running startup in every SetUp relies on a repeated call leaving the tables as they are,
        // which the first test checks byte for byte.
        ZZstartUp();
    }
    void TearDown() override { ZZstatus = 0; }
};

// Walks the classes in order, keeping ptrInd and firstMember as running sums, because each class
// gets a contiguous run of pointer and member entries right after the previous class's; for
// example DVLclObj (index 5) must start at pointer 1+1+1+4+1 = 8 and member 0+0+0+1+1 = 2.
void ExpectRows()
{
    int ptrInd = 0;
    int firstMember = 0;
    for (int k = 0; k < kZZnumClasses; ++k) {
        // Names the class in any failure, since the checks below report only the failing field.
        SCOPED_TRACE(kRows[k].name);
        const ZZclassRec& r = ZZclassTab[k];
        EXPECT_STREQ(r.name, kRows[k].name);
        EXPECT_EQ(r.size, kRows[k].size);
        EXPECT_EQ(r.vptrSize, kRows[k].vptrSize);
        EXPECT_EQ(r.start, kRows[k].start);
        EXPECT_EQ(r.numPtr, kRows[k].numPtr);
        EXPECT_EQ(r.ptrInd, ptrInd);
        EXPECT_EQ(r.firstMember, firstMember);
        // After startup no class has a selfIndex set, so every record holds -1.
        EXPECT_EQ(r.selfIndex, -1);
        // Only DVLclObjMngr (2), DVRsrcMngr (17) and DVShapeArray (53) get arrayStart 0; every
        // other class has -1.
        EXPECT_EQ(r.arrayStart, k == 2 || k == 17 || k == 53 ? 0 : -1);
        for (size_t m = 0; m < kRows[k].members.size(); ++m) {
            // Member entries are addressed from the class's firstMember, so a wrong running sum
            // shifts the comparison for every later class.
            const ZZmemberRec& e = ZZmemberTab[firstMember + static_cast<int>(m)];
            EXPECT_EQ(e.cls, kRows[k].members[m].first);
            EXPECT_EQ(e.offset, kRows[k].members[m].second);
        }
        ptrInd += kRows[k].numPtr;
        firstMember += static_cast<int>(kRows[k].members.size());
    }
    // Comparing the final sums with the totals shows that the class rows together account for
    // every pointer and member entry.
    EXPECT_EQ(ptrInd, kZZnumPtrs);
    EXPECT_EQ(firstMember, kZZnumMembers);
}

TEST_F(RegistryTest, AllRowsAfterStartUpAndSecondCallChangesNothing)
{
    // ZZclassTab must point at the ZZclassTable array itself, which lets the snapshot below copy
    // the array directly.
    ASSERT_EQ(ZZclassTab, ZZclassTable);
    ExpectRows();
    // memcmp below reads sizeof(ZZclassTable) bytes from this copy, so the array must hold exactly
    // kZZnumClasses + 1 records, the classes plus the end mark.
    std::vector<ZZclassRec> before(ZZclassTable, ZZclassTable + kZZnumClasses + 1);
    ZZstartUp();
    ExpectRows();
    EXPECT_EQ(0, memcmp(before.data(), ZZclassTable, sizeof(ZZclassTable)));

    // The end mark is found by its numPtr of -1; the 81 classes precede it, and it continues the
    // running sums with ptrInd 62 and firstMember 107, where ZZmemberTab has its own ZZendMark
    // entry.
    int n = 0;
    while (ZZclassTab[n].numPtr != -1)
        ++n;
    EXPECT_EQ(n, 81);
    EXPECT_STREQ(ZZclassTab[81].name, "ZZendMark");
    EXPECT_EQ(ZZclassTab[81].ptrInd, 62);
    EXPECT_EQ(ZZclassTab[81].firstMember, 107);
    EXPECT_STREQ(ZZmemberTab[107].name, "ZZendMark");
}

TEST_F(RegistryTest, MemberNamesAndPointerTables)
{
    // DVBchSelfLinkShp: two bases in order, then its two points.
    const ZZmemberRec* e = &ZZmemberTab[ZZclassTab[67].firstMember];
    // Base entries come first, named ZZinherit with count 0, while a plain member such as StartPt
    // has count 1.
    EXPECT_STREQ(e[0].name, "ZZinherit");
    EXPECT_EQ(e[0].count, 0);
    EXPECT_STREQ(e[1].name, "ZZinherit");
    EXPECT_STREQ(e[2].name, "StartPt");
    EXPECT_EQ(e[2].count, 1);
    // DVBchClsSpec embeds its attribute and operation lists at 68 and 76.
    const ZZmemberRec* spec = &ZZmemberTab[ZZclassTab[76].firstMember];
    EXPECT_STREQ(spec[3].name, "Attributes");
    EXPECT_EQ(spec[3].offset, 68);
    EXPECT_STREQ(spec[4].name, "Operations");
    EXPECT_EQ(spec[4].offset, 76);

    // ptrInd gives the first of DVShape's six pointer names; the fifth refers to
    // DVShapeCollection, so its target is class index 52.
    int shape = ZZclassTab[54].ptrInd;
    EXPECT_STREQ(ZZptrNames[shape + 4], "aZZpDVShapeCollectionOrg[1");
    EXPECT_EQ(ZZptrTargetTable[shape + 4], 52);
    EXPECT_STREQ(ZZptrNames[ZZclassTab[2].ptrInd], "AZZaDVLclObjHashTbl[1");
    // A pointer target can also be a type code rather than a class: -4 is the code ZZtypeCode
    // gives ZZarray, and DVTextLine's pointer has -1, the code returned for unknown names.
    EXPECT_EQ(ZZptrTargetTable[ZZclassTab[2].ptrInd], -4);
    EXPECT_EQ(ZZptrTargetTable[ZZclassTab[14].ptrInd], -1);
}

TEST_F(RegistryTest, TypeCodesAndSizes)
{
    struct {
        const char* name;
        int code;
    } codes[] = {{"DVShape", 54}, {"char*", -5}, {"char *", -5}, {"ZZarray", -4},     {"int", -6},
                 {"float", -7},   {"struct ZZproperty", -2},    {"struct ZZaProp", -3}, {"dvshape", -1},
                 {"Nope", -1}};
    // Class names map to their index and built-in names to negative codes; matching is case-exact,
    // so "dvshape" fails like "Nope", while "char*" and "char *" both give -5.
    for (auto& c : codes)
        EXPECT_EQ(ZZtypeCode(ZZclassTab, c.name), c.code) << c.name;

    struct {
        int code;
        int size;
    } sizes[] = {{54, 44}, {-1, 1}, {-8, 1}, {-2, 12}, {-3, 8}, {-4, 28}, {-5, 4}, {-6, 4}, {-7, 4}};
    // A class code gives its image size from kRows (DVShape 44), and each negative code a fixed
    // size, such as 12 for -2 and 28 for -4.
    for (auto& s : sizes)
        EXPECT_EQ(ZZtypeSize(ZZclassTab, s.code), s.size) << s.code;
    EXPECT_EQ(console.Text(), "");
    // A code outside these ranges returns 0 and prints an internal error; the end-mark index 81 is
    // rejected the same way, so it is not a valid class code.
    EXPECT_EQ(ZZtypeSize(ZZclassTab, -9), 0);
    EXPECT_EQ(console.Text(), "internal error: -9 strange code type\n");
    console.Clear();
    EXPECT_EQ(ZZtypeSize(ZZclassTab, 81), 0);
    EXPECT_EQ(console.Text(), "internal error: 81 strange code type\n");
}

TEST_F(RegistryTest, PointerWidthHelpers)
{
    char block[16] = {};
    // ZZptrDiff gives the byte distance between two addresses in the same block.
    EXPECT_EQ(ZZptrDiff(block + 12, block), 12);
    EXPECT_EQ(ZZptrInt(-8), -8);
    // The unchecked conversion keeps only the low 32 bits, so 0x100000004 silently becomes 4,
    // while the checked form returns 0 and prints an error for an address that does not fit.
    EXPECT_EQ(ZZaddrToInt(reinterpret_cast<void*>(0x100000004ull)), 4);
    EXPECT_EQ(ZZaddrToIntChecked(reinterpret_cast<void*>(0x1234)), 0x1234);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(ZZaddrToIntChecked(reinterpret_cast<void*>(0x100000004ull)), 0);
    EXPECT_EQ(console.Text(), "internal error: unable to convert (char *) to int\n");
    console.Clear();
    // ZZptrInt passes a value that fits an int through unchanged and returns 0 with a message for
    // one as large as 2 to the 40th.
    EXPECT_EQ(ZZptrInt(static_cast<std::ptrdiff_t>(1) << 40), 0);
    EXPECT_EQ(console.Text(), "unable to handle this size of (char *) and int\n");
}

TEST_F(RegistryTest, ClassInfoAndMemberRange)
{
    // Class -1 leaves the record as it was, which the name "untouched" shows.
    ZZclassInfoRec info{"untouched", 0, nullptr, nullptr, 0};
    ZZclassInfo(-1, &info);
    EXPECT_STREQ(info.name, "untouched");
    ZZclassInfo(54, &info);
    EXPECT_STREQ(info.name, "DVShape");
    EXPECT_EQ(info.size, 44);
    // A registered class gets two distinct non-null templates besides its name and image size.
    EXPECT_NE(info.template1, nullptr);
    EXPECT_NE(info.template2, nullptr);
    EXPECT_NE(info.template1, info.template2);
    int range[2];
    // An invalid class gives the empty range 0..0.
    ZZmemberRange(range, -1);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 0);
    ZZmemberRange(range, 67);
    // For a class the two bounds differ by its member count plus one: DVBchSelfLinkShp's four
    // entries give a difference of 5.
    EXPECT_EQ(range[1] - range[0] - 1, 4);
}

// The native layout is recorded beside the image layout, and part positions map between them:
// the DVOvalShape base of a DVBchSelfLinkShp sits at 20 in the image.
TEST_F(RegistryTest, NativeLayoutAndPartPositions)
{
    DVBchSelfLinkShp* link = new DVBchSelfLinkShp;
    char* base = reinterpret_cast<char*>(link);
    // The native size is sizeof the class, recorded apart from its image size of 104.
    EXPECT_EQ(ZZnativeLayoutOf(67).size, static_cast<int>(sizeof(DVBchSelfLinkShp)));
    // The native start of DVShape is the offset of aZZfDVShapeCollectionOrg within the DVShape
    // part, while its image start is 4.
    EXPECT_EQ(ZZnativeLayoutOf(54).start,
              reinterpret_cast<char*>(&link->aZZfDVShapeCollectionOrg) - reinterpret_cast<char*>(static_cast<DVShape*>(link)));
    char* oval = reinterpret_cast<char*>(static_cast<DVOvalShape*>(link));
    // Image position 20 is where kRows places the DVOvalShape base of DVBchSelfLinkShp, and both
    // directions of the mapping must agree on it.
    EXPECT_EQ(ZZimageToNativePos(67, 20), oval - base);
    EXPECT_EQ(ZZnativeToImagePos(67, static_cast<int>(oval - base)), 20);
    char* stop = reinterpret_cast<char*>(&link->StopPt);
    // StopPt is the member recorded at image 96.
    EXPECT_EQ(ZZimageToNativePos(67, 96), stop - base);
    // The solid tool inside the oval part: 20 + 60.
    char* tool = reinterpret_cast<char*>(&link->SldTl);
    // Traced through kRows, DVOvalShape holds DVSldRectShape at 0, which holds DVSolidTool at 60,
    // so the tool sits at 20 + 0 + 60 = 80.
    EXPECT_EQ(ZZimageToNativePos(67, 80), tool - base);
    // Position 2 lies inside the vptr word that opens the image, and the mapping answers -1 for
    // it.
    EXPECT_EQ(ZZimageToNativePos(67, 2), -1);
    delete link;
}

// Maps each known object to a fixed file address and answers 0xDEAD for any other target, so an
// unexpected lookup shows up in the image.
struct FixedMap : ZZaddrMap {
    std::vector<std::pair<const void*, uint32_t>> known;
    uint32_t ToFile(const void* target, int) override
    {
        for (auto& k : known)
            if (k.first == target)
                return k.second;
        return 0xDEAD;
    }
};

// Records each pointer slot and saved value in the order the decoder hands them over.
struct Recorder : ZZptrBinder {
    std::vector<std::pair<void**, uint32_t>> seen;
    void FromFile(void** slot, uint32_t saved, int) override { seen.push_back({slot, saved}); }
};

// Reads a little-endian word at byte offset at; the top byte is widened to uint32_t before the
// shift by 24, because shifting an int byte above 127 that far would run into the sign bit.
uint32_t Word(const uint8_t* image, int at)
{
    return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

// The image of a class with two bases, embedded members and data: every field at its 32-bit
// offset, little-endian, vptr words zero, pointers as the map's file addresses; reading it back
// restores the data and hands every pointer to the binder.
TEST_F(RegistryTest, ImageCodecRoundTrip)
{
    // Image offsets from kRows: the DVEdge part at 0, DVOvalShape at 20, StartPt at 88 and StopPt
    // at 96, 104 bytes in all.
    DVBchSelfLinkShp link;
    DVShape other;
    link.aZZsDVGraph = &link; // a self edge's ring of one
    link.aZZpDVShpTree = &other;
    link.ShapeAttr = 0x01020304;
    link.Tag = -2;
    link.MathRect.top = 10;
    link.MathRect.right = 40;
    link.FixedCorner = 255;
    link.StartPt.v = 7;
    link.StopPt.h = -9;
    FixedMap map;
    // Both addresses must be known: the self pointer maps to 0x1000 and the tree pointer to
    // 0x2000.
    map.known = {{&link, 0x1000}, {&other, 0x2000}};
    uint8_t image[104];
    ASSERT_TRUE(ZZencodeImage(67, &link, image, sizeof image, map));
    EXPECT_EQ(Word(image, 0), 0u);           // vptr of the DVEdge part
    EXPECT_EQ(Word(image, 4), 0x1000u);      // aZZsDVGraph
    EXPECT_EQ(Word(image, 8), 0u);           // aZZrDVGraph
    EXPECT_EQ(Word(image, 20), 0u);          // vptr of the DVOvalShape part
    EXPECT_EQ(Word(image, 20 + 24), 0x2000u); // aZZpDVShpTree of the shape part
    EXPECT_EQ(Word(image, 20 + 28), 0x01020304u);
    // Tag -2 is stored as its two's-complement word.
    EXPECT_EQ(Word(image, 20 + 32), 0xFFFFFFFEu);
    EXPECT_EQ(Word(image, 20 + 44), 10u);    // MathRect.top
    EXPECT_EQ(Word(image, 20 + 56), 40u);    // MathRect.right
    // FixedCorner is checked as one byte at 84, that is 20 + 64 inside the oval part.
    EXPECT_EQ(image[84], 255);
    // DVWPoint's v comes first: StartPt.v sits at 88, and StopPt.h at 96 + 4 = 100, holding -9 as
    // 0xFFFFFFF7.
    EXPECT_EQ(Word(image, 88), 7u);
    EXPECT_EQ(Word(image, 100), 0xFFFFFFF7u);

    link.aZZsDVGraph = nullptr;
    link.aZZpDVShpTree = nullptr;
    DVBchSelfLinkShp* back = new DVBchSelfLinkShp;
    Recorder rec;
    ASSERT_TRUE(ZZdecodeImage(67, back, image, sizeof image, rec));
    EXPECT_EQ(back->ShapeAttr, 0x01020304u);
    EXPECT_EQ(back->Tag, -2);
    EXPECT_EQ(back->MathRect.right, 40);
    EXPECT_EQ(back->FixedCorner, 255);
    EXPECT_EQ(back->StopPt.h, -9);
    // Only the two nonzero pointer words reach the binder, in image order; aZZrDVGraph, stored as
    // 0, does not.
    ASSERT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(rec.seen[0].first, reinterpret_cast<void**>(&back->aZZsDVGraph));
    EXPECT_EQ(rec.seen[0].second, 0x1000u);
    EXPECT_EQ(rec.seen[1].first, reinterpret_cast<void**>(&back->aZZpDVShpTree));
    EXPECT_EQ(rec.seen[1].second, 0x2000u);
    delete back;

    uint8_t small[50];
    // An output buffer shorter than the class's 104-byte image makes encoding fail.
    EXPECT_FALSE(ZZencodeImage(67, &link, small, sizeof small, map));
    EXPECT_FALSE(ZZencodeImage(0, &link, image, sizeof image, map)); // class not registered
}

TEST_F(RegistryTest, CopyMaskSkipsEveryVptrWord)
{
    uint8_t mask[104];
    // The mask holds 0 for bytes left out of the copy; checking the first byte of each word shows
    // that only the vptr words at 0 and 20 are left out.
    ZZimageCopyMask(67, mask);
    std::vector<int> zero;
    for (int i = 0; i < 104; i += 4)
        if (mask[i] == 0)
            zero.push_back(i);
    EXPECT_EQ(zero, (std::vector<int>{0, 20}));
    uint8_t wrect[16];
    // DVWRect has no vptr, so its whole 16-byte mask is ones.
    ZZimageCopyMask(27, wrect);
    for (uint8_t b : wrect)
        EXPECT_EQ(b, 1);
}

} // namespace
