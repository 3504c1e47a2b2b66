/*
 * Tests DVText, a text held as a chain of DVTextBlkLine lines, together with DVTextLine. The tests
 * cover splitting on a separator and joining back, appending lines, independent copies and
 * swapping, comparison with a DVString, string-list conversion, printing, runtime class
 * registration, measuring and drawing, and object images. The Texts fixture requires ZZstatus to
 * end at zero, because the organisation records a refused line there, and turns off the
 * allocation-failure injection. TextDraw opens a window with fixed font metrics and reads its
 * pixels back to find where ink landed.
 */
#include "framework/dvtext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "platform/toolkit/draw/drawing.h"
#include "support/assign_to_itself.h"
#include "support/capture_console.h"

namespace {

std::vector<std::string> Lines(const DVText& t)
{
    std::vector<std::string> out;
    for (const DVTextBlkLine* l = t.FirstLine(); l; l = t.NextLine(l))
        out.push_back(l->GetText() ? l->GetText() : "<none>");
    return out;
}

// GetText allocates the joined string; it is owned and freed here, and a null answer becomes
// "<null>".
std::string Joined(const DVText& t, char sep)
{
    std::unique_ptr<char[]> s(t.GetText(sep));
    return s ? std::string(s.get()) : "<null>";
}

using S = std::vector<std::string>;

struct Texts : ::testing::Test {
    void SetUp() override { ZZstatus = 0; }
    void TearDown() override
    {
        EXPECT_EQ(ZZstatus, 0) << "a line was refused or destroyed while linked";
        ZZstatus = 0;
        ZZfailAllocAfter(0);
    }
};

TEST_F(Texts, SetTextSplitsAndGetTextJoins)
{
    struct {
        const char* text;
        char sep;
        S lines;
        const char* lf;       // joined with LF
        const char* concat;   // joined with NUL
    } cases[] = {
        {"a\nb\n", '\n', {"a", "b", ""}, "a\nb\n", "ab"},
        {"x\ry", '\n', {"x y"}, "x y", "x y"},
        {"one\r\ntwo", '\n', {"one ", "two"}, "one \ntwo", "one two"},
        {"k1;k2;;k4", ';', {"k1", "k2", "", "k4"}, "k1\nk2\n\nk4", "k1k2k4"},
        {";", ';', {"", ""}, "\n", ""},
        {"", '\n', {}, "", ""},
        {nullptr, '\n', {}, "", ""},
    };
    // SetText replaces the "old" line. A CR becomes a space, so "one\r\ntwo" splits to "one " and
    // "two". A trailing separator leaves a final empty line, and empty or null text leaves none.
    // Joining with NUL just concatenates, so Length is the sum of the line lengths, 6 for k1k2k4.
    for (const auto& c : cases) {
        DVText t;
        t.AddLine("old");
        t.SetText(c.text, c.sep);
        EXPECT_EQ(Lines(t), c.lines) << (c.text ? c.text : "null");
        EXPECT_EQ(t.LineCount(), static_cast<int32_t>(c.lines.size()));
        EXPECT_EQ(Joined(t, '\n'), c.lf);
        EXPECT_EQ(Joined(t, '\0'), c.concat);
        EXPECT_EQ(t.Length(), static_cast<int32_t>(strlen(c.concat)));
    }
}

TEST_F(Texts, GetTextIsSizedFromTheLinesThatAreThere)
{
    DVText t;
    t.SetText("first line\nsecond\nthird one", '\n');
    for (int32_t n : {0, 1, -7, 1000000}) {
        // nLines is written directly with wrong values; GetText must still size its buffer from
        // the lines it walks.
        t.nLines = n;   // as a damaged file may leave it
        EXPECT_EQ(Joined(t, '\n'), "first line\nsecond\nthird one") << n;
        EXPECT_EQ(Joined(t, '\0'), "first linesecondthird one") << n;
    }
    // Restore the true count before the text is destroyed.
    t.nLines = 3;
}

TEST_F(Texts, LinesAppendInOrderAndLinesWithoutText)
{
    DVText t;
    // A null string adds nothing and still answers the text.
    EXPECT_EQ(t.AddLine(static_cast<const char*>(nullptr)), &t);
    EXPECT_EQ(t.LineCount(), 0);
    // The count limits the copy to the first 3 characters.
    EXPECT_EQ(t.AddLine("abcdef", 3), &t);
    t.AddLine(new DVTextBlkLine);   // a line without text still takes its separator
    t.AddLine("z");
    t.AddLine(static_cast<DVTextBlkLine*>(nullptr));
    EXPECT_EQ(Lines(t), (S{"abc", "<none>", "z"}));
    EXPECT_EQ(t.aZZcDVTextLineCol->GetText(), std::string("z")) << "the last line is the collection's last";
    EXPECT_EQ(Joined(t, '\n'), "abc\n\nz");
    // 4 is "abc" plus "z"; the textless line adds a separator to the joined text but no length.
    EXPECT_EQ(t.Length(), 4);

    // A line that is in a text already is refused by the organisation and changes nothing.
    DVText other;
    other.AddLine(t.FirstLine());
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    // Clear the refusal flag so the fixture's teardown check passes.
    ZZstatus = 0;
    EXPECT_EQ(other.LineCount(), 0);
    EXPECT_EQ(t.LineCount(), 3);

    // Without memory for the line object AddLine answers null; without memory for the buffer the
    // line has no text.
    ZZfailAllocAfter(1);
    EXPECT_EQ(t.AddLine("lost"), nullptr);
    // Clear the status the failed append left behind.
    ZZstatus = 0;
    ZZfailAllocAfter(2);
    EXPECT_EQ(t.AddLine("bufferless"), &t);
    ZZfailAllocAfter(0);
    EXPECT_EQ(Lines(t), (S{"abc", "<none>", "z", "<none>"}));
}

TEST_F(Texts, CopiesAreIndependentAndCompareByTheirLines)
{
    DVText a;
    a.SetText("alpha\nbeta", '\n');
    DVText b(a);
    EXPECT_TRUE(a == b);
    // The copy owns its own line objects and buffers; equality compares line text only.
    EXPECT_NE(a.FirstLine(), b.FirstLine());
    EXPECT_NE(a.FirstLine()->GetText(), b.FirstLine()->GetText());
    b.Clear();
    EXPECT_EQ(Lines(a), (S{"alpha", "beta"}));
    EXPECT_FALSE(a == b);

    b = a;
    EXPECT_TRUE(a == b);
    AssignToItself(b);   // leaves the text as it is
    EXPECT_EQ(Lines(b), (S{"alpha", "beta"}));

    EXPECT_TRUE(a == DVString("alpha\nbeta"));
    // The trailing newline would make an extra empty line, so the texts differ.
    EXPECT_FALSE(a == DVString("alpha\nbeta\n"));

    DVText c;
    c.SetText("gamma", '\n');
    // Swap exchanges the lines and the line counts.
    c.Swap(a);
    EXPECT_EQ(Lines(a), (S{"gamma"}));
    EXPECT_EQ(Lines(c), (S{"alpha", "beta"}));
    EXPECT_EQ(c.LineCount(), 2);

    DVTextLine l1;
    l1.SetText("line");
    DVTextLine l2(l1);
    AssignToItself(l1);
    l1.SetText(nullptr);
    EXPECT_STREQ(l1.GetText(), "line") << "a null text changes nothing";
    l1.ClearText();
    EXPECT_EQ(l1.Length(), 0);
    EXPECT_STREQ(l2.GetText(), "line");
    // Pre-filled with '#' so the copied terminator shows.
    char buf[8] = "#######";
    // CopyTo answers the address of the terminator it wrote: buf for an empty line, buf + 4 for
    // "line".
    EXPECT_EQ(l1.CopyTo(buf), buf);
    EXPECT_EQ(l2.CopyTo(buf), buf + 4);
    EXPECT_STREQ(buf, "line");
}

TEST_F(Texts, StringListsAndPrinting)
{
    SLIST list = xvt_slist_create();
    xvt_slist_add_at_elt(list, nullptr, "one", 0);
    xvt_slist_add_at_elt(list, nullptr, "two\nlines", 0);
    DVText t;
    t.AddLine("gone");
    // FromSlist replaces the "gone" line, and a newline inside an element becomes a space.
    t.FromSlist(list);
    xvt_slist_destroy(list);
    EXPECT_EQ(Lines(t), (S{"one", "two lines"}));

    t.AddLine(new DVTextBlkLine);
    t.AddLine("three");
    SLIST out = t.ToSlist();
    ASSERT_NE(out, nullptr);
    // Four lines, but the textless one is left out of the list.
    ASSERT_EQ(xvt_slist_count(out), 3) << "lines without text are left out";
    EXPECT_STREQ(xvt_slist_get_elt(out, 2, nullptr), "three");
    xvt_slist_destroy(out);

    CaptureConsole console;
    t.Print();
    // Print writes the textless line as an empty line.
    EXPECT_EQ(console.Text(), "one\ntwo lines\n\nthree\n");
    gConsoleIO = gErrorSink = nullptr;
}

TEST_F(Texts, RegisteredWithTheRuntime)
{
    RegisterTextClasses();
    ZZstartUp();
    // After registration and start-up, types 12, 13 and 14 each have class operations and a
    // non-empty native layout.
    for (int k : {12, 13, 14}) {
        EXPECT_NE(ZZclassOpsOf(k), nullptr) << k;
        EXPECT_GT(ZZnativeLayoutOf(k).size, 0) << k;
    }
    DVTextBlkLine line;
    int type = -1;
    // A DVTextBlkLine reports type 13 through its DVTextLine base.
    static_cast<DVTextLine&>(line).GetZZType(&type);
    EXPECT_EQ(type, 13);
}

// Measuring and drawing in a window with fixed font metrics.
struct TextDraw : AppTest {
    DVWindow* view = nullptr;
    WINDOW win = NULL_WIN;
    void SetUp() override
    {
        AppTest::SetUp();
        XvtCanvas::SetFixedMetrics(true);
        auto* top = OpenTopLevel(new DVTopLevelWindow);
        view = new DVWindow;
        top->AddChild(view);
        RCT r{0, 0, 300, 300};   // top, left, bottom, right
        // A 300 by 300 view inside a new top-level window, cleared to white so any drawn pixel
        // counts as ink.
        win = view->CreateWin(top->GetWindow(), &r);
        ASSERT_NE(win, NULL_WIN);
        xvt_dwin_clear(win, COLOR_WHITE);
    }
    void TearDown() override
    {
        XvtCanvas::SetFixedMetrics(false);
        AppTest::TearDown();
    }
    // Inked columns of the pixel rows top..bottom-1: first and last, -1 when blank.
    std::pair<int, int> Ink(int top, int bottom)
    {
        XvtPixels p = xvtp_win_pixels(win);
        int first = -1, last = -1;
        // Any pixel whose RGB is not white counts; rows outside the image are skipped.
        for (int x = 0; x < p.width; ++x)
            for (int y = std::max(top, 0); y < std::min(bottom, p.height); ++y)
                if ((p.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
};

TEST_F(TextDraw, ExtentAndAlignment)
{
    DVText empty;
    // An empty text measures (0, 0).
    EXPECT_EQ(empty.Extent(view), DVWPoint(0, 0));

    DVText t;
    t.SetText("ab\nabcdef\n", '\n');
    int32_t lh = view->GetLineHeight();
    ASSERT_GT(lh, 0);
    DVWPoint e = t.Extent(view);
    EXPECT_EQ(e.h, view->GetTextWidth("abcdef", 6)) << "the widest line";
    // The trailing newline makes a third, empty line, so the height is 3 line heights; the width
    // is that of "abcdef".
    EXPECT_EQ(e.v, 3 * lh);
    EXPECT_EQ(t.FirstLine()->Extent(view), DVWPoint(view->GetTextWidth("ab", 2), lh));

    // A box 200 pixels wide (96 per inch): each alignment in its own band of rows.
    int32_t px = 10000 / 96;
    // px is 10000 / 96 = 104 world units per pixel after truncation, so left = 1040 and right =
    // 21840.
    int32_t left = 10 * px, right = 210 * px;
    DVTextLine line;
    line.SetText("WWWW");
    int32_t w = line.Width(view);
    ASSERT_GT(w, 0);
    struct {
        int align;
        int32_t x;   // where the text starts, in world units
    } cases[] = {{0, left}, {1, (left + right - w) / 2}, {2, right - w}, {3, left}};
    int band = 0;
    for (const auto& c : cases) {
        // The rectangle's top is the baseline, at the lower edge of a 25-pixel band (25 pixels for
        // band 0), and ink is looked for in the rows above it.
        int32_t baseline = (band + 1) * 25 * px;
        line.Draw(view, DVWRect(left, baseline, right, baseline + lh), c.align);
        auto ink = Ink(band * 25 + 5, band * 25 + 25);
        // Convert back to pixels; the tolerances absorb the truncation in px.
        int expectPx = static_cast<int>(c.x * 96 / 10000);
        EXPECT_NEAR(ink.first, expectPx, 2) << "align " << c.align;
        EXPECT_NEAR(ink.second, expectPx + static_cast<int>(w * 96 / 10000), 3) << "align " << c.align;
        ++band;
    }

    // A text draws its lines one line height apart and leaves the box's top below the last one.
    DVWRect box(left, 150 * px, right, 290 * px);
    t.Draw(view, box, 0);
    // Drawing moves box.top down by one line height for each of the three lines.
    EXPECT_EQ(box.top, 150 * px + 3 * lh);
    EXPECT_NE(Ink(135, 150 + lh * 96 / 10000 + 1).first, -1);
}

}  // namespace

namespace {

// Images as object files record them: 32-bit words, the pointer block at the class's start.
TEST_F(Texts, ImagesFollowTheClassTable)
{
    // Maps strings to 0x100 and other objects to 0x200 plus their type, so each word shows what it
    // refers to.
    struct Addr : ZZaddrMap {
        uint32_t ToFile(const void*, int type) override
        {
            return type == kZZtypeString ? 0x100u : 0x200u + static_cast<uint32_t>(type);
        }
    } map;
    RegisterTextClasses();
    ZZstartUp();
    // Reads a little-endian 32-bit word.
    auto word = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };

    DVText t;
    t.SetText("a\nb\nc", '\n');
    uint8_t text[8];
    ASSERT_TRUE(ZZencodeImage(12, &t, text, sizeof text, map));
    // The text's image starts with its last line (type 13, so 0x20D) followed by the count 3.
    EXPECT_EQ(word(text), 0x200u + 13) << "the last line";
    EXPECT_EQ(word(text + 4), 3u) << "nLines";

    uint8_t line[12];
    ASSERT_TRUE(ZZencodeImage(13, t.FirstLine(), line, sizeof line, map));
    // Each line's image: a zeroed virtual-table word, then its buffer, then the next line.
    EXPECT_EQ(word(line), 0u) << "the virtual-table word";
    EXPECT_EQ(word(line + 4), 0x100u) << "the text buffer";
    EXPECT_EQ(word(line + 8), 0x200u + 13) << "the next line";
}

}  // namespace
