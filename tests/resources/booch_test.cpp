// The class diagram's menu bar and palette images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/icons.h"
#include "resources/images.h"
#include "resources/menus.h"

namespace {

// Depth-first search of a menu tree: each item is checked before its submenu, and the first
// non-separator item with the tag wins. A separator with a matching tag is passed over, but its
// own items are still searched. The returned pointer points into the vector it was found in.
const ResMenuItem* Find(const std::vector<ResMenuItem>& items, int32_t tag)
{
    for (const ResMenuItem& m : items) {
        if (m.tag == tag && !m.separator)
            return &m;
        if (const ResMenuItem* in = Find(m.items, tag))
            return in;
    }
    // Reached when neither this level nor any submenu below it holds the tag.
    return nullptr;
}

// Checks the class diagram's menu bar, id 20312: the menu titles in order, the tags reachable at
// any depth, and a few item details.
TEST(ResourcesBooch, TheClassDiagramMenuBarHoldsItsMenusInOrder)
{
    const ResMenuBar* bar = ResFindMenuBar(20312);
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    for (const ResMenuItem& m : bar->menus)
        titles.push_back(m.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"~File", "~Edit", "~Project", "~Object", "~Actions", "~View",
                                                "Optio~ns", "Fon~t", "~Style", "~Help"}));
    // Each of these tags must be found somewhere in the nested menus, not only at the top level.
    for (int32_t tag : {20148, 20149, 20155, 20150, 20151, 20315, 20316, 20317, 20318, 20319, 20320, 20118, 20119,
                        20120, 20121, 20122, 20123, 20124, 20125, 20323, 20324, 20326, 20327, 20328, 20329, 20330})
        EXPECT_NE(Find(bar->menus, tag), nullptr) << tag;
    EXPECT_TRUE(Find(bar->menus, 20320)->disabled) << "Export Class";
    EXPECT_EQ(Find(bar->menus, 20324)->text, "Source File ~Extentions...");
    EXPECT_EQ(Find(bar->menus, 20125)->text, "De~fining Instance(s)");
    // Tag 20325 is not in the list above, so it is asserted before its items are read.
    ASSERT_NE(Find(bar->menus, 20325), nullptr);
    // Item 20325 is itself a submenu, expected to hold exactly two entries.
    EXPECT_EQ(Find(bar->menus, 20325)->items.size(), 2u) << "the copyright files";
}

TEST(ResourcesBooch, TheObjectDiagramMenuBarHasNoActionsOptionsOrDefiningInstances)
{
    // Object diagram menu bar, id 20355.
    const ResMenuBar* bar = ResFindMenuBar(20355);
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    for (const ResMenuItem& m : bar->menus)
        titles.push_back(m.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"~File", "~Edit", "~Project", "~Object", "~View", "Fon~t", "~Style",
                                                "~Help"}));
    for (int32_t tag : {20356, 20148, 20149, 20155, 20150, 20151, 20357, 20118, 20119, 20120, 20121, 20122, 20123,
                        20124})
        EXPECT_NE(Find(bar->menus, tag), nullptr) << tag;
    // These tags must be absent at every depth of this bar.
    for (int32_t tag : {20125, 20314, 20315, 20322, 20323})
        EXPECT_EQ(Find(bar->menus, tag), nullptr) << tag;
}

// Every palette image must resolve, and no two may have equal pixel data. The icon images are
// added first so that the ids can be found.
TEST(ResourcesBooch, EveryPaletteImageIsThereAndDiffersFromTheOthers)
{
    ASSERT_TRUE(ResAddIconImages());
    // Builds 26 ids: 30003, then 30011..30024 (14), 30029..30033 (5) and 30034..30039 (6).
    std::vector<int32_t> ids = {30003};
    for (int32_t id = 30011; id <= 30024; ++id)
        ids.push_back(id);
    for (int32_t id = 30029; id <= 30033; ++id)
        ids.push_back(id);
    for (int32_t id = 30034; id <= 30039; ++id)
        ids.push_back(id);
    // Each image is compared only with the ones before it, so each pair is checked once: 26 × 25 /
    // 2 = 325 comparisons.
    for (size_t i = 0; i < ids.size(); ++i) {
        const ResImage* a = ResFindImage(ids[i]);
        ASSERT_NE(a, nullptr) << ids[i];
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(a->pixels, ResFindImage(ids[j])->pixels) << ids[i] << " looks like " << ids[j];
    }
}

}  // namespace
