#include <gtest/gtest.h>

#include <string>

#include "resources/strings.h"

// Error texts are found by walking the list of their group from its first id (x1), so within a
// group the ids that exist must run without a gap from x1.
TEST(ResourcesStrings, ErrorGroupsRunWithoutGaps)
{
    for (int32_t group = 20000; group < 20100; group += 10) {
        std::vector<int32_t> ids = ResStringIds(group, group + 9);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], group + 1 + static_cast<int32_t>(i)) << "group " << group;
    }
    EXPECT_STREQ(ResGetString(20094), "Stream header read failed");
    EXPECT_STREQ(ResGetString(21005), "lbox lbox hierlbox");
    EXPECT_EQ(ResGetString(20060), nullptr);
}

TEST(ResourcesStrings, AddedStringsReplaceAndGo)
{
    ResSetString(29999, "fixture");
    EXPECT_STREQ(ResGetString(29999), "fixture");
    ResSetString(29999, "changed");
    EXPECT_STREQ(ResGetString(29999), "changed");
    ResRemoveString(29999);
    EXPECT_EQ(ResGetString(29999), nullptr);
}
