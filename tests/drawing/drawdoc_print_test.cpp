#include "drawing/drawdoc_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "platform/toolkit/draw/canvas.h"
#include "shapes/absrect.h"
#include "shapes/shape_fixture.h"
#include "support/temp_dir.h"

namespace {

DVDrawingSpec Spec(double w, double h, int32_t across, int32_t down, int32_t attr)
{
    DVDrawingSpec s;
    s.SpAttr = attr;
    s.PgWidth = w;
    s.PgHeight = h;
    s.nPgHorz = across;
    s.nPgVert = down;
    return s;
}

TEST(DrawingPrintOrder, AcrossRunsRowByRowAndDownColumnByColumn)
{
    struct Case {
        int32_t attr;
        std::vector<std::pair<int, int>> cells;   // (column, row) in printing order
    } cases[] = {
        {DVDrawingSpec::kAcross, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        DVDrawingSpec s = Spec(8, 10, 2, 3, c.attr);
        DVPrintPage pages[6];
        ASSERT_EQ(DVPrintPageOrder(s, pages, 6), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(pages[i].Number, i + 1);
            EXPECT_EQ(std::make_pair(int(pages[i].Column), int(pages[i].Row)), c.cells[size_t(i)])
                << "attr " << c.attr << " page " << i + 1;
        }
    }
}

TEST(DrawingPrintOffsets, CentreThePageOnThePaper)
{
    struct Case {
        double pageW, pageH, paperW, paperH;
        int32_t offH, offV;
    } cases[] = {
        {8.5, 11, 8.5, 11, 0, 0},            // exactly the paper
        {8, 10, 8.5, 11, 2500, 5000},        // smaller: positive margins
        {10, 12, 8.5, 11, -7500, -5000},     // larger: its middle is printed
        {8.0, 10.0, 8.00015, 10, 0, 0},      // a fraction of a unit is cut toward zero
        {8.0, 10.0, 7.99985, 10, 0, 0},
    };
    for (const Case& c : cases) {
        DVDrawingSpec s = Spec(c.pageW, c.pageH, 1, 1, 0);
        int32_t h = 1, v = 1;
        DVPrintOffsets(s, c.paperW, c.paperH, &h, &v);
        EXPECT_EQ(h, c.offH) << c.pageW << " on " << c.paperW;
        EXPECT_EQ(v, c.offV) << c.pageH << " on " << c.paperH;
    }
}

TEST(DrawingPrintFooter, NamesTimeProjectTitleAndPage)
{
    char line[1024];
    DVPrintFooterText(line, sizeof line, "01:02:03 PM   12/12/26", "Sample : ", "Classes", 2, 6);
    EXPECT_STREQ(line, "Printed   01:02:03 PM   12/12/26          [ Sample : Classes ]          Page 2 of 6");
    DVPrintFooterText(line, sizeof line, "t", "", "Classes", 6, 6);
    EXPECT_STREQ(line, "Printed   t          [ Classes ]          Page 6 of 6");
}

TEST(DrawingPageSetup, FitsTurnsOrCutsThePage)
{
    struct Case {
        double pgW, pgH;
        int32_t attr;
        double paperW, paperH;
        int changed;
        double newW, newH;
    } cases[] = {
        {8, 10, 0, 8.5, 11, 0, 8, 10},                                   // fits
        {8, 10, 0, 11, 8.5, 1, 10, 8},                                   // fits only turned
        {12, 14, 0, 8.5, 11, 1, 8.5, 11},                                // cut upright
        {14, 8, 0, 8.5, 11, 1, 8, 11},                                   // turned cut keeps more
        {20, 25, DVDrawingSpec::kCentimetres, 8.5, 11, 0, 20, 25},       // 21.59 by 27.94 cm
        {25, 20, DVDrawingSpec::kCentimetres, 8.5, 11, 1, 20, 25},
    };
    for (const Case& c : cases) {
        DVDrawingSpec s = Spec(c.pgW, c.pgH, 1, 1, c.attr);
        EXPECT_EQ(DVFitPageToPaper(&s, c.paperW, c.paperH), c.changed) << c.pgW << "x" << c.pgH;
        EXPECT_DOUBLE_EQ(s.PgWidth, c.newW);
        EXPECT_DOUBLE_EQ(s.PgHeight, c.newH);
        // The same paper again changes nothing.
        EXPECT_EQ(DVFitPageToPaper(&s, c.paperW, c.paperH), 0);
    }
}

// Printing into a PDF file, turned into PNG pages and text to look at what came out.
class DrawingPrintTest : public ShapeWindowTest {
protected:
    void SetUp() override
    {
        ShapeWindowTest::SetUp();
        if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are needed";
        record = xvt_print_create(nullptr);
        ASSERT_NE(record, nullptr);
        record->hres = record->vres = 50;
        pdf = dir.File("drawing.pdf");
        xvtp_set_responder(&answers);
    }
    void TearDown() override
    {
        xvtp_set_responder(nullptr);
        drawing.DeleteAll();
        if (record != nullptr)
            xvt_print_destroy(record);
        ShapeWindowTest::TearDown();
    }
    void Paper(double wInches, double hInches)
    {
        record->paper_width = int32_t(wInches * 72);
        record->paper_height = int32_t(hInches * 72);
    }
    DVRectShape* Box(int32_t l, int32_t t, int32_t r, int32_t b, COLOR c)
    {
        auto* s = new DVRectShape(DVWRect(l, t, r, b), nullptr);
        s->SetBrush(DVBrush{2, c});
        drawing.Add(s);
        return s;
    }
    BOOLEAN Print(DVDrawingSpec& spec, const char* project = "")
    {
        DVDrawingPrintJob job;
        job.Record = record;
        job.Spec = &spec;
        job.Drawing = &drawing;
        job.Title = "Classes";
        job.ProjectPrefix = project;
        job.TimeText = "10:11:12 AM   12/12/26";
        answers.PushPath(pdf);   // named in the print dialog
        return DVPrintDrawing(job);
    }
    // Page n (from 1) at 50 pixels per inch.
    XvtPixels Page(int n)
    {
        std::string prefix = dir.File("page");
        std::string cmd = "pdftoppm -r 50 -png -f " + std::to_string(n) + " -l " + std::to_string(n) + " -singlefile '" +
                          pdf + "' '" + prefix + "'";
        XvtPixels px;
        if (std::system(cmd.c_str()) == 0)
            XvtPixels::ReadPng((prefix + ".png").c_str(), &px);
        return px;
    }
    std::string Text(int n)
    {
        std::string out = dir.File("page.txt");
        std::string cmd = "pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf + "' '" + out + "'";
        // Small print comes out with stray blanks between letters: compare without blanks.
        std::string text = std::system(cmd.c_str()) == 0 ? TempDir::Slurp(out) : std::string();
        std::string packed;
        for (char ch : text)
            if (ch != ' ' && ch != '\n')
                packed += ch;
        return packed;
    }
    static uint32_t Rgb(uint32_t px) { return px & 0xFFFFFFu; }

    TempDir dir;
    XvtScriptedResponder answers;
    PRINT_RCD* record = nullptr;
    std::string pdf;
    DVShapeCollection drawing;
};

// A 2 by 3 drawing printed Across and Down: each page shows its own box, and the footer carries
// the page number in printing order, the total and "[ " directly followed by the title.
TEST_F(DrawingPrintTest, PagesComeInTheOrderAskedWithTheirFooters)
{
    Paper(6, 3);
    const COLOR colours[3][2] = {{0x00FF0000u, 0x0000FF00u}, {0x000000FFu, 0x00FFFF00u}, {0x00FF00FFu, 0x0000FFFFu}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            Box(c * 60000 + 5000, r * 30000 + 5000, c * 60000 + 15000, r * 30000 + 15000, colours[r][c]);
    for (int32_t order : {int32_t(DVDrawingSpec::kAcross), int32_t(0)}) {
        DVDrawingSpec spec = Spec(6, 3, 2, 3, order | DVDrawingSpec::kFooter);
        ASSERT_TRUE(Print(spec));
        DVPrintPage pages[6];
        ASSERT_EQ(DVPrintPageOrder(spec, pages, 6), 6);
        for (const DVPrintPage& p : pages) {
            XvtPixels px = Page(p.Number);
            ASSERT_EQ(px.width, 300);
            ASSERT_EQ(px.height, 150);
            EXPECT_EQ(Rgb(px.At(50, 50)), colours[p.Row][p.Column] & 0xFFFFFFu) << "page " << p.Number;
            // The footer bar lies across the bottom of the page above the footer line.
            bool black = false;
            for (int y = 120; y < 150; ++y)
                black = black || Rgb(px.At(50, y)) == 0;
            EXPECT_TRUE(black) << "page " << p.Number;
            std::string text = Text(p.Number);
            EXPECT_NE(text.find("[Classes]"), std::string::npos) << text;
            EXPECT_NE(text.find("Page" + std::to_string(p.Number) + "of6"), std::string::npos) << text;
        }
    }
}

TEST_F(DrawingPrintTest, FooterNamesTheProjectAndIsLeftOutWhenNotAsked)
{
    Paper(6, 3);
    DVDrawingSpec spec = Spec(6, 3, 1, 1, DVDrawingSpec::kFooter);
    ASSERT_TRUE(Print(spec, "Sample : "));
    EXPECT_NE(Text(1).find("[Sample:Classes]"), std::string::npos);
    spec.SpAttr = 0;
    ASSERT_TRUE(Print(spec));
    EXPECT_EQ(Text(1).find("Page"), std::string::npos);
    XvtPixels px = Page(1);
    EXPECT_EQ(Rgb(px.At(50, 140)), 0xFFFFFFu);
}

// A page smaller than the paper: the neighbour's box on the paper's margin is printed only with
// overlap. A page larger than the paper: its middle is printed, shifted by the negative offsets.
TEST_F(DrawingPrintTest, OverlapPrintsTheNeighboursOnTheMargins)
{
    Paper(3, 4);   // page 2 by 3 inches: margins of half an inch
    Box(21000, 10000, 24000, 20000, 0x00FF0000u);   // on page 2, inside page 1's right margin
    for (bool overlap : {false, true}) {
        DVDrawingSpec spec = Spec(2, 3, 2, 1, overlap ? DVDrawingSpec::kOverlap : 0);
        ASSERT_TRUE(Print(spec));
        XvtPixels first = Page(1);
        // World x 22500 on page 1 is paper x 2.75 inches.
        EXPECT_EQ(Rgb(first.At(137, 100)), overlap ? 0xFF0000u : 0xFFFFFFu) << overlap;
        XvtPixels second = Page(2);
        // On page 2 the box is at paper x 0.5 + 0.25 inches: printed in both cases.
        EXPECT_EQ(Rgb(second.At(37, 100)), 0xFF0000u);
    }
    drawing.DeleteAll();
    Paper(2, 3);   // page 3 by 4 inches: offsets of minus half an inch
    Box(1000, 1000, 4000, 4000, 0x000000FFu);       // in the cut-off margin
    Box(14000, 19000, 16000, 21000, 0x0000FF00u);   // the page's middle
    DVDrawingSpec big = Spec(3, 4, 1, 1, 0);
    ASSERT_TRUE(Print(big));
    XvtPixels px = Page(1);
    EXPECT_EQ(Rgb(px.At(50, 75)), 0x00FF00u);
    for (int y = 0; y < px.height; y += 5)
        for (int x = 0; x < px.width; x += 5)
            EXPECT_NE(Rgb(px.At(x, y)), 0x0000FFu) << x << "," << y;
}

TEST_F(DrawingPrintTest, NoPrintWindowIsAFailure)
{
    DVDrawingSpec spec = Spec(2, 3, 1, 1, 0);
    record->hres = 0;   // no usable page: the print window cannot be made
    EXPECT_FALSE(Print(spec));
    DVDrawingPrintJob none;
    EXPECT_FALSE(DVPrintDrawing(none));
}

}  // namespace
