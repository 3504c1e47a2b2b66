/*
 * Tests the shape tools' copy-on-write data. Copies share one reference-counted block until a
 * setter writes, which gives the writer a private copy. Assignment, Release and deletion drop
 * references, and the last one deletes the block. A failed allocation leaves data, count and
 * values as they were. Also covers the draw-tools records tools read into and write from, the
 * colour and font menu lookups, and Dump's text.
 */
#include "framework/shptool.h"

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "support/assign_to_itself.h"
#include "support/capture_console.h"

namespace {

struct ShpTool : ::testing::Test {
    int32_t live0 = 0;
    void SetUp() override
    {
        gError.Clear();
        // Other objects may already hold tool data, so counts are measured from this baseline.
        live0 = ToolDataLiveCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(ToolDataLiveCount(), live0) << "tool data leaked or deleted twice";
        gError.Clear();
        // Disarm forced allocation failures so one test's failure cannot reach the next.
        ToolDataFailAllocations(0);
    }
};

TEST_F(ShpTool, CopiesShareUntilOneIsWritten)
{
    DVSolidTool a;
    EXPECT_EQ(a.GetRefCnt(), 1);
    EXPECT_EQ(a.GetPen().width, 1);
    EXPECT_EQ(a.GetPen().color, kColorBlack);
    EXPECT_EQ(a.GetBrush().color, kColorWhite);
    {
        DVSolidTool b(a);
        EXPECT_EQ(a.GetData(), b.GetData());
        EXPECT_EQ(a.GetRefCnt(), 2);
        // Writing through a shared tool first copies the data, leaving each block with a count of
        // 1.
        b.SetBrushColor(kColorRed);
        EXPECT_NE(a.GetData(), b.GetData());
        EXPECT_EQ(a.GetBrush().color, kColorWhite);
        EXPECT_EQ(b.GetBrush().color, kColorRed);
        EXPECT_EQ(a.GetRefCnt(), 1);
        EXPECT_EQ(b.GetRefCnt(), 1);
        EXPECT_EQ(ToolDataLiveCount(), live0 + 2);
    }
    EXPECT_EQ(ToolDataLiveCount(), live0 + 1);

    // A private tool is written in place.
    DVSolidToolData* own = a.GetData();
    // Count 1: the setter writes in place and allocates nothing.
    a.SetPenWidth(4);
    EXPECT_EQ(a.GetData(), own);
    EXPECT_EQ(a.GetPen().width, 4);
}

TEST_F(ShpTool, AssignmentReleasesAndSelfAssignmentChangesNothing)
{
    DVLineTool a, b, c;
    a.SetPenColor(kColorBlue);
    b = a;
    c = a;
    EXPECT_EQ(a.GetRefCnt(), 3);
    // Assigning a to b and to c released their own default blocks.
    EXPECT_EQ(ToolDataLiveCount(), live0 + 1);   // b's and c's own data went away
    AssignToItself(c);
    EXPECT_EQ(a.GetRefCnt(), 3);
    EXPECT_EQ(c.GetPen().color, kColorBlue);
    b.Release();
    c.Release();
    EXPECT_EQ(a.GetRefCnt(), 1);
    // A second Release on the same tool must be harmless.
    c.Release();   // nothing attached: nothing happens
    EXPECT_FALSE(c.HasData());
}

TEST_F(ShpTool, LastOfManySharersDeletesTheDataOnce)
{
    {
        DVTextTool a;
        DVTextTool* many[5];
        for (auto*& t : many)
            t = new DVTextTool(a);
        EXPECT_EQ(a.GetRefCnt(), 6);
        for (auto* t : many)
            delete t;
        EXPECT_EQ(a.GetRefCnt(), 1);
    }
}

TEST_F(ShpTool, OutOfMemoryOnWriteChangesNothing)
{
    DVTextTool a;
    DVTextTool b(a);
    // The next allocation fails, so b cannot get its copy; the write is dropped with an
    // out-of-memory error.
    ToolDataFailAllocations(1);
    b.SetFontSize(24);
    EXPECT_EQ(gError.GetCode(), kErrOutOfMemory);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetRefCnt(), 2);
    EXPECT_EQ(b.GetFont().FontSize, 12);
    gError.Clear();

    ToolDataFailAllocations(1);
    // Here the failure hits the constructor's own allocation.
    DVLineTool none;
    EXPECT_EQ(gError.GetCode(), kErrOutOfMemory);
    EXPECT_FALSE(none.HasData());
    none.SetPenWidth(3);   // a tool without data ignores setters
    CaptureConsole console;
    none.Dump();
    EXPECT_EQ(console.Text(), "No LineTool attached\n");
}

TEST_F(ShpTool, DrawToolsRecordsTouchOnlyTheirFields)
{
    DVDrawTools rec;
    // Unset fields read back as -1, and a line tool fills only its own fields (pen and
    // background).
    InitUnsetDrawTools(rec);
    DVLineTool line;
    line.GetDrawTools(rec);
    EXPECT_EQ(rec.pen.width, 1);
    EXPECT_EQ(rec.back_color, kColorWhite);
    EXPECT_EQ(rec.brush.pat, -1);
    EXPECT_EQ(rec.font.FontSize, -1);

    DVTextTool text;
    text.GetDrawTools(rec);
    EXPECT_EQ(rec.font.FontFamily, 8);
    EXPECT_EQ(rec.font.FontStyle, 8);
    EXPECT_EQ(rec.opaque_text, 1);
    EXPECT_EQ(rec.fore_color, kColorBlack);

    rec.brush.pat = PAT_CROSS;
    rec.pen.style = P_DASH;
    DVSolidTool solid;
    DVSolidTool shared(solid);
    // Written through a shared tool, the record goes to a private copy; solid keeps its solid
    // brush.
    shared.SetDrawTools(rec);
    EXPECT_EQ(shared.GetBrush().pat, PAT_CROSS);
    EXPECT_EQ(shared.GetPen().style, P_DASH);
    EXPECT_EQ(solid.GetBrush().pat, PAT_SOLID);

    DVDrawTools d;
    d.mode = M_XOR;
    InitUnsetDrawTools(d);
    EXPECT_EQ(d.mode, M_XOR);
    InitDefaultDrawTools(d);
    EXPECT_EQ(d.mode, M_COPY);
    EXPECT_EQ(d.opaque_text, 0);
}

TEST_F(ShpTool, MenuTableLookups)
{
    struct { COLOR c; int index; } colors[] = {
        {0x07123456u, 7}, {0x00FFFFFFu, 11}, {0x00FF0000u, 1}, {0x00123456u, -1},
        {0x0C000000u, 7}, {static_cast<COLOR>(-1), 11}, {kColorLightGray, 10},
    };
    // Colours missing from the table, such as plain 0x00123456, give -1.
    for (auto& c : colors)
        EXPECT_EQ(StdColorIndex(c.c), c.index) << std::hex << c.c;
    EXPECT_EQ(FontFamilyIndex(8), 3);
    EXPECT_EQ(FontFamilyIndex(4), -1);
    EXPECT_EQ(FontSizeIndex(11), -1);
    EXPECT_EQ(FontSizeIndex(72), 14);
}

TEST_F(ShpTool, DumpNamesDataAndCount)
{
    CaptureConsole console;
    DVSolidTool a;
    DVSolidTool b(a);
    a.Dump();
    char expect[64];
    // Count is 2 because b shares a's data; the address is printed as eight hex digits.
    snprintf(expect, sizeof expect, "DVSolidTool(0x%08lX): RefCnt=2\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a.GetData())));
    EXPECT_EQ(console.Text(), expect);
}

}  // namespace
