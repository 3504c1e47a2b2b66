// The text editor: line ends, settings, output into the text edit, files, line input, scrolling.
#include "app/dvtxedit.h"

#include <gtest/gtest.h>

#include "gnrl/config.h"
#include "gnrl/error.h"

namespace {

// Both configurations are emptied before and after each test, so a value set in one test never
// reaches another.
class LineEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
    void TearDown() override
    {
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
};

TEST_F(LineEnds, EachFileTypeHasItsLineEndAndOtherValuesFallBackToUnix)
{
    // File types 0, 1 and 2 give LF, CR LF and CR. Any other value, such as 3 or -1, falls back to
    // LF.
    EXPECT_STREQ(LineEnd(0), "\n");
    EXPECT_STREQ(LineEnd(1), "\r\n");
    EXPECT_STREQ(LineEnd(2), "\r");
    EXPECT_STREQ(LineEnd(3), "\n");
    EXPECT_STREQ(LineEnd(-1), "\n");
}

TEST_F(LineEnds, TheEditorSettingIsReadAsItsLowByteAndAnUnknownTypeAsUnix)
{
    struct Case {
        bool set;
        int32_t stored;
        uint8_t expected;
    } cases[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 0}, {true, 255, 0},
                 {true, 0x102, 2}, {true, -1, 0}};
    // Only the low byte of the stored value counts, so 0x102 reads as 2. The values 3, 255 and -1
    // (low byte 0xFF) are out of range and read as 0.
    for (const Case& c : cases) {
        gUserConfig.Clear();
        if (c.set)
            gUserConfig.SetLong("Editor", "FileType", c.stored);
        EXPECT_EQ(EditorFileType(), c.expected) << c.stored;
    }
    // The global configuration serves when the user's has no value.
    gUserConfig.Clear();
    // The user's configuration was just cleared, so only the global value can answer here.
    gGlobalConfig.SetLong("Editor", "FileType", 1);
    EXPECT_EQ(EditorFileType(), 1);
}

TEST_F(LineEnds, MacFileTypeComesFromTheEditorSectionWithTextAsDefault)
{
    // With neither configuration set the answer is TEXT. The global value then serves, and a user
    // value overrides it.
    EXPECT_STREQ(EditorMacFileType(), "TEXT");
    gGlobalConfig.SetString("Editor", "MacFileType", "ttro");
    EXPECT_STREQ(EditorMacFileType(), "ttro");
    gUserConfig.SetString("Editor", "MacFileType", "CODE");
    EXPECT_STREQ(EditorMacFileType(), "CODE");
}

}  // namespace
