// Files written under a registry whose class had a field or a pointer more or less than this
// program's: the objects read back in this program's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objgraph.h"
#include "persistence/zzmsg.h"
#include "support/capture_console.h"

using namespace objgraph;
using zzbind::BindTables;

namespace {

constexpr int kShpAddr = 6;

// The registry with one class changed: bytes inserted (count > 0) or removed (count < 0) at
// offset of its image, and when pointerName is given a pointer of that name inserted at index
// pointerAt of its pointer block (or, with an empty name, the pointer at pointerAt removed).
struct Editor : zzbind::ImageEditor {
    Editor(int32_t k, int32_t offset, int32_t count, uint32_t filler) : k(k), offset(offset), count(count), filler(filler)
    {
    }
    int32_t k;
    int32_t offset;
    int32_t count;
    uint32_t filler;
    void Edit(int32_t cls, std::vector<uint8_t>& image) override
    {
        if (cls != k)
            return;
        if (count < 0) {
            image.erase(image.begin() + offset, image.begin() + offset - count);
            return;
        }
        uint8_t w[4];
        zzbind::PutWord(w, filler);
        image.insert(image.begin() + offset, w, w + count);
    }
};

BindTables Edited(int32_t k, int32_t sizeChange, int pointerChange, int32_t pointerAt, const std::string& name)
{
    BindTables t = zzbind::ProgramTables();
    zzbind::BindClass& c = t.classes[static_cast<size_t>(k)];
    c.size += sizeChange;
    if (pointerChange > 0)
        t.ptrNames.insert(t.ptrNames.begin() + c.ptrInd + pointerAt, name);
    else if (pointerChange < 0)
        t.ptrNames.erase(t.ptrNames.begin() + c.ptrInd + pointerAt);
    c.numPtr += pointerChange;
    for (size_t i = static_cast<size_t>(k) + 1; i < t.classes.size(); ++i)
        t.classes[i].ptrInd += pointerChange;
    t.totalPtrs += pointerChange;
    return t;
}

struct LayoutTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override
    {
        RegisterGraphStandIns();
        ZZstatus = 0;
    }
    void TearDown() override
    {
        ZZstatus = 0;
        ZZasciiFlag = 1;
    }
};

// The shape addresses of the local object with id 1074 (two of them, DocId 2, ShpId -1 and -2).
std::vector<std::pair<int32_t, int32_t>> Addresses(Keys& r)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    DVLclObj probe;
    probe.LclId = 1074;
    DVLclObj* o = LclObjHashTbl.Get(static_cast<DVLclObjMngr*>(r.keys[0]), &probe);
    if (!o)
        return out;
    decltype(ShpAddrCol)::Iterator it(o);
    while (DVShpAddr* a = it.Next())
        out.emplace_back(a->DocId, a->ShpId);
    // A collection whose links were lost still holds its last child, with no link of its own.
    if (DVShpAddr* last = ShpAddrCol.Last(o); out.empty() && last && !last->aZZsDVShpAddrCol)
        out.emplace_back(last->DocId, last->ShpId);
    return out;
}

TEST_F(LayoutTest, ChangedClassReadsIntoTheProgramsLayout)
{
    const std::vector<std::pair<int32_t, int32_t>> both = {{2, -2}, {2, -1}};
    struct Case {
        const char* what;
        int ascii;
        int32_t sizeChange;
        int pointerChange;
        int32_t pointerAt;
        std::string pointerName;
        Editor edit;
        std::vector<std::pair<int32_t, int32_t>> want;
    };
    const Case cases[] = {
        {"a field more at the end", 0, 4, 0, 0, "", {kShpAddr, 12, 4, 0xDEADBEEF}, both},
        {"a field less (ShpId)", 0, -4, 0, 0, "", {kShpAddr, 8, -4, 0}, {{2, 0}, {2, 0}}},
        // The extra pointer holds an address that leads nowhere: it must be dropped, not bound.
        {"a pointer more, ahead of the link", 0, 4, 1, 0, "aZZsDVOldOrg[1", {kShpAddr, 0, 4, 0x7FFF0000}, both},
        {"a pointer more (ASCII)", 1, 4, 1, 0, "aZZsDVOldOrg[1", {kShpAddr, 0, 4, 0x7FFF0000}, both},
        // Without the link, only the collection's last child is reached; its new link is null.
        {"the link pointer missing", 0, -4, -1, 0, "", {kShpAddr, 0, -4, 0}, {{2, -1}}},
        {"the link pointer missing (ASCII)", 1, -4, -1, 0, "", {kShpAddr, 0, -4, 0}, {{2, -1}}},
    };
    for (const Case& c : cases) {
        ZZstatus = 0;
        ZZasciiFlag = c.ascii;
        Owned own;
        Keys k = Build(own);
        Editor edit = c.edit;
        std::string file = SaveEdited(k, Edited(kShpAddr, c.sizeChange, c.pointerChange, c.pointerAt, c.pointerName), &edit);
        ASSERT_EQ(ZZstatus, 0) << c.what;
        Owned back;
        Keys r;
        ASSERT_EQ(Load(file, back, r), 0) << c.what << "\n" << console.Text();
        EXPECT_EQ(Addresses(r), c.want) << c.what;
        // Everything else is as saved.
        EXPECT_EQ(static_cast<DVLclObjMngr*>(r.keys[0])->LclIdCtr, 42) << c.what;
        EXPECT_EQ(static_cast<DVShapeCollection*>(r.keys[1])->NumShapes, 4) << c.what;
    }
}

// A class whose embedded members were laid out in another order: the file's compound shape has
// its collection where this program has InvalidateRect. Pointers into the collection (the parent
// links of the shapes it holds) follow it to its place in this program's layout. The parts of an
// object are records of their own in the ASCII form, merged by the member table's mapping.
TEST_F(LayoutTest, PointerIntoAMovedMemberFollowsIt)
{
    ZZasciiFlag = 1;
    Owned own;
    Keys k = Build(own);
    std::string file = Save(k);
    // The compound shape's address: the record of class 34.
    size_t at = file.find(" 34 100 1\n");
    ASSERT_NE(at, std::string::npos);
    size_t line = file.rfind('\n', at) + 1;
    const uint32_t base = static_cast<uint32_t>(std::stoul(file.substr(line, at - line)));
    const std::string oldCol = std::to_string(base + 76), newCol = std::to_string(base + 60);
    const std::string oldInv = std::to_string(base + 60), newInv = std::to_string(base + 84);
    std::string out;
    size_t i = 0;
    while (i < file.size()) {
        size_t j = file.find_first_of(" \n", i);
        if (j == std::string::npos)
            j = file.size();
        std::string token = file.substr(i, j - i);
        out += token == oldCol ? newCol : token == oldInv ? newInv : token;
        if (j < file.size())
            out += file[j];
        i = j + 1;
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n27 60 1 InvalidateRect\n", "\n27 84 1 InvalidateRect\n"},
                                   {"\n52 76 1 ShpCol\n", "\n52 60 1 ShpCol\n"}}) {
        size_t p = out.find(from);
        ASSERT_NE(p, std::string::npos) << from;
        out.replace(p, from.size(), to);
    }
    Owned back;
    Keys r;
    ASSERT_EQ(Load(out, back, r), 0) << console.Text();
    auto* col = static_cast<DVShapeCollection*>(r.keys[1]);
    auto* compound = static_cast<DVCompoundShape*>(col->aZZcDVShapeCollectionOrg);
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->Tag, 4);
    EXPECT_EQ(compound->DrawRect.bottom, 99);
    EXPECT_EQ(compound->InvalidateRect.bottom, 0);
    EXPECT_EQ(compound->ShpCol.NumShapes, 2);
    DVShape* inner = compound->ShpCol.aZZcDVShapeCollectionOrg;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->aZZpDVShapeCollectionOrg, &compound->ShpCol);
    EXPECT_EQ(inner->aZZpDVShpTree, compound);
}

} // namespace
