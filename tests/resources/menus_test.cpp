// Every menu bar of the program ends with the Help menu and its About item.
#include <gtest/gtest.h>

#include "resources/menus.h"

namespace {

TEST(ResourcesMenus, EveryMenuBarEndsWithHelpHoldingAbout)
{
    // The framework's, the task window's, the console's and the editor's (without and with
    // data sources), the project manager's and the two diagrams'.
    for (int32_t id : {20126, 20127, 20128, 20142, 20143, 20146, 20301, 20312, 20355}) {
        SCOPED_TRACE(id);
        const ResMenuBar* bar = ResFindMenuBar(id);
        ASSERT_NE(bar, nullptr);
        ASSERT_FALSE(bar->menus.empty());
        const ResMenuItem& help = bar->menus.back();
        EXPECT_EQ(help.tag, 32040);
        EXPECT_EQ(help.text, "~Help");
        ASSERT_EQ(help.items.size(), 1u);
        EXPECT_EQ(help.items[0].tag, 32041);
        EXPECT_EQ(help.items[0].text, "~About...");
    }
}

}  // namespace
