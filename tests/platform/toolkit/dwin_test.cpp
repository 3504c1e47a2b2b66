/*
 * Tests the drawing calls against the pixel raster each window keeps, and printing into PDF files.
 * DrawWindowTest starts the application and one document window with its creation work done, so
 * each test begins on a white 300 by 200 raster; the test then sets tools, draws, and reads pixels
 * back through xvtp_win_pixels. The printing tests go through a PRINT_RCD: xvt_print_start_thread
 * runs a work function, whose first print window makes the responder's print question, and the
 * answered path receives the PDF. Count, ReadAll and PdfPages turn rasters and files into numbers
 * the checks compare.
 */
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whole pixel values as stored in XvtPixels::px; checks compare them for exact equality, so the
// top byte must match as well.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;

// Counts exact matches over the whole raster; each bool comparison adds 0 or 1.
int Count(const XvtPixels& p, uint32_t c)
{
    int n = 0;
    for (uint32_t v : p.px)
        n += v == c;
    return n;
}

// Reads the file in binary; when it cannot be opened nothing is extracted and the result is empty,
// which the "%PDF" prefix check then rejects.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts page objects: "/Type /Pages" shares the "/Type /Page" prefix, so the 12-character compare
// drops the page-tree entries. For "/Type /Pages … /Type /Page … /Type /Page" this gives 2.
size_t PdfPages(const std::string& pdf)
{
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

// Fixture whose window is valid and fully painted before the test body runs, with no update still
// pending.
class DrawWindowTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        StartApp();
        win_ = NewWin("doc");  // client area 300 x 200
        ASSERT_NE(win_, NULL_WIN);
        // Deliver queued creation events first, then paint what remains invalid, so a later
        // E_UPDATE reflects only the test's own invalidations.
        xvtp_run_pending();
        xvt_dwin_update(win_);  // whatever creation left to paint
    }
    WINDOW win_ = NULL_WIN;
};

}  // namespace

TEST_F(DrawWindowTest, CallsPaintTheWindowsRasterWithItsTools)
{
    XvtPixels p = xvtp_win_pixels(win_);
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(Count(p, kWhite), 300 * 200);

    CPEN pen{2, PAT_SOLID, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_RED};
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &brush);
    // Spans x 20 to 60 and y 10 to 30, with right and bottom exclusive; At takes x first. The
    // width-2 pen takes two border pixels on each side, leaving a red interior of x 22..57 by y
    // 12..27.
    RCT r{10, 20, 30, 60};  // top, left, bottom, right
    xvt_dwin_draw_rect(win_, &r);
    p = xvtp_win_pixels(win_);
    EXPECT_EQ(p.At(20, 10), kBlack);
    EXPECT_EQ(p.At(21, 11), kBlack);
    EXPECT_EQ(p.At(22, 12), kRed);
    EXPECT_EQ(p.At(59, 29), kBlack);
    EXPECT_EQ(p.At(60, 29), kWhite);
    // 36 by 16 interior pixels, from the border widths above.
    EXPECT_EQ(Count(p, kRed), 36 * 16);

    // A line from the drawing position, with both end pixels; the position follows.
    xvt_dwin_draw_set_pos(win_, PNT{100, 100});
    // PNT lists v before h, so this ends 40 pixels to the right; the drawing position moves to the
    // line's end.
    xvt_dwin_draw_line(win_, PNT{100, 140});
    PNT at = xvt_dwin_get_draw_pos(win_);
    EXPECT_EQ(at.h, 140);
    EXPECT_EQ(at.v, 100);

    // Calls on a handle that names no window change nothing and do not fail.
    xvt_dwin_draw_rect(NULL_WIN, &r);
    xvt_dwin_set_cpen(NULL_WIN, &pen);
    EXPECT_EQ(xvt_dwin_get_text_width(NULL_WIN, "abc", -1), 0);
}

TEST_F(DrawWindowTest, DrawToolsReadBackAsTheyWereSet)
{
    DRAW_CTOOLS normal;
    xvt_R3FNT_get_normal_ctools(&normal);
    EXPECT_EQ(normal.pen.pat, PAT_SOLID);
    EXPECT_EQ(normal.mode, M_COPY);

    // Start from the normal tools so fields not set below hold defined values.
    DRAW_CTOOLS t = normal;
    t.pen = CPEN{3, PAT_SOLID, P_DASH, COLOR_BLUE};
    t.brush = CBRUSH{PAT_CROSS, COLOR_GREEN};
    t.mode = M_XOR;
    t.fore_color = COLOR_MAGENTA;
    t.back_color = COLOR_YELLOW;
    t.opaque_text = TRUE;
    t.font = xvt_R3FNT_select_font(FF_TIMES, FS_BOLD | FS_ITALIC, 14);
    xvt_R3FNT_win_set_draw_ctools(win_, &t);
    DRAW_CTOOLS back;
    xvt_R3FNT_win_get_draw_ctools(win_, &back);
    EXPECT_EQ(back.pen.width, 3);
    EXPECT_EQ(back.pen.style, P_DASH);
    EXPECT_EQ(back.pen.color, COLOR_BLUE);
    EXPECT_EQ(back.brush.pat, PAT_CROSS);
    EXPECT_EQ(back.brush.color, COLOR_GREEN);
    EXPECT_EQ(back.mode, M_XOR);
    EXPECT_EQ(back.fore_color, COLOR_MAGENTA);
    EXPECT_EQ(back.back_color, COLOR_YELLOW);
    EXPECT_EQ(back.opaque_text, TRUE);
    EXPECT_EQ(back.font.family, FF_TIMES);
    EXPECT_EQ(back.font.style, FS_BOLD | FS_ITALIC);
    EXPECT_EQ(back.font.size, 14);
}

TEST_F(DrawWindowTest, XorHandlesDrawnTwiceVanish)
{
    // Selection handles as the shapes draw them: hollow pen, solid black brush, exclusive-or mode.
    xvt_dwin_clear(win_, COLOR_LTGRAY);
    const XvtPixels before = xvtp_win_pixels(win_);
    // With a hollow pen only the black brush is drawn, so the second draw flips exactly the same
    // pixels back.
    CPEN pen{1, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_BLACK};
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &brush);
    xvt_dwin_set_draw_mode(win_, M_XOR);
    RCT handle{47, 47, 53, 53};
    xvt_dwin_draw_rect(win_, &handle);
    EXPECT_NE(xvtp_win_pixels(win_).At(50, 50), before.At(50, 50));
    xvt_dwin_draw_rect(win_, &handle);
    // Compares every pixel and the size, not just the centre.
    EXPECT_EQ(xvtp_win_pixels(win_), before);
}

TEST_F(DrawWindowTest, UpdatesPaintOnlyTheirRectangle)
{
    // NewWin stores its Probe as the window's data, so replacing on changes how this window
    // reacts.
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(win_));
    RCT seen{0, 0, 0, 0};
    p->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_UPDATE) {
            seen = ep->v.update.rct;
            xvt_dwin_clear(w, COLOR_RED);  // paints everything it is allowed to
        }
        return 0L;
    };
    RCT dirty{10, 10, 20, 30};
    xvt_dwin_invalidate_rect(win_, &dirty);
    xvt_dwin_update(win_);
    EXPECT_EQ(seen.left, 10);
    EXPECT_EQ(seen.right, 30);
    XvtPixels px = xvtp_win_pixels(win_);
    // The clear is limited to the update rectangle: 20 wide by 10 high, with the right edge at x
    // 30 left white.
    EXPECT_EQ(Count(px, kRed), 20 * 10);
    EXPECT_EQ(px.At(10, 10), kRed);
    EXPECT_EQ(px.At(30, 10), kWhite);

    // Outside an update nothing limits painting.
    xvt_dwin_clear(win_, COLOR_RED);
    EXPECT_EQ(Count(xvtp_win_pixels(win_), kRed), 300 * 200);
}

TEST_F(DrawWindowTest, ScrollRectMovesPixelsAndUpdatesTheUncoveredStrip)
{
    CPEN pen{1, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_RED};
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &brush);
    RCT block{100, 100, 110, 110};
    xvt_dwin_draw_rect(win_, &block);
    RCT view{0, 0, 200, 300};
    // Scrolls the whole client left by 16: the block at x 100..110 lands at 84..94, and the freed
    // strip on the right is invalidated.
    xvt_dwin_scroll_rect(win_, &view, -16, 0);
    XvtPixels px = xvtp_win_pixels(win_);
    EXPECT_EQ(px.At(84, 100), kRed);
    EXPECT_EQ(px.At(94, 100), kWhite);

    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(win_));
    RCT seen{0, 0, 0, 0};
    p->on = [&](WINDOW, EVENT* ep) {
        if (ep->type == E_UPDATE)
            seen = ep->v.update.rct;
        return 0L;
    };
    xvt_dwin_update(win_);
    // The uncovered strip runs from 300 - 16 = 284 to 300 over the full height.
    EXPECT_EQ(seen.left, 284);
    EXPECT_EQ(seen.right, 300);
    EXPECT_EQ(seen.top, 0);
    EXPECT_EQ(seen.bottom, 200);
}

TEST_F(DrawWindowTest, ClipAndFixedMetricsThroughTheCalls)
{
    RCT clip{5, 5, 15, 15};
    xvt_dwin_set_clip(win_, &clip);
    RCT got;
    xvt_dwin_get_clip(win_, &got);
    EXPECT_EQ(got.left, 5);
    EXPECT_EQ(got.bottom, 15);
    xvt_dwin_clear(win_, COLOR_RED);
    // The clip is 10 by 10 pixels, so the clear paints exactly 100.
    EXPECT_EQ(Count(xvtp_win_pixels(win_), kRed), 100);
    // A null clip restores the whole client area.
    xvt_dwin_set_clip(win_, nullptr);
    xvt_dwin_get_clip(win_, &got);
    EXPECT_EQ(got.right, 300);

    // A process-wide switch, turned off again before the checks so a failing check does not leave
    // it on.
    XvtCanvas::SetFixedMetrics(true);
    FONT f = xvt_R3FNT_select_font(FF_HELVETICA, FS_NORMAL, 12);
    xvt_R3FNT_win_set_font(win_, &f, FALSE);
    int leading = -1, ascent = -1, descent = -1;
    xvt_dwin_get_font_metrics(win_, &leading, &ascent, &descent);
    int lineHeight = leading + ascent + descent;
    int width = xvt_dwin_get_text_width(win_, "A RANDOM string", -1);
    XvtCanvas::SetFixedMetrics(false);
    int ppi = int(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_VERT));
    // Points to pixels at the vertical resolution, 96 if none: 12 * 96 / 72 = 16 pixels, a line
    // height of 16 + 2 = 18, and "A RANDOM string" of 15 characters at max(1, 16 * 3 / 5) = 9
    // each, 135 pixels.
    int px = std::max(1, int(std::lround(12.0 * (ppi > 0 ? ppi : 96) / 72.0)));
    EXPECT_EQ(ascent + descent, px);
    EXPECT_EQ(lineHeight, px + px / 8);
    EXPECT_EQ(width, 15 * std::max(1, px * 3 / 5));
}

TEST_F(DrawWindowTest, PicturesRecordScaleAndCopy)
{
    RCT area{0, 0, 8, 8};
    // While a picture is open, drawing is recorded rather than painted, which is why no red
    // reaches the window.
    ASSERT_TRUE(xvt_dwin_open_pict(win_, &area));
    xvt_dwin_set_draw_mode(win_, M_COPY);
    xvt_dwin_clear(win_, COLOR_WHITE);
    CPEN pen{1, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_RED};
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &brush);
    RCT quarter{0, 0, 4, 4};
    xvt_dwin_draw_rect(win_, &quarter);
    PICTURE pict = xvt_dwin_close_pict(win_);
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(Count(xvtp_win_pixels(win_), kRed), 0);

    PICTURE copy = xvtp_pict_copy(pict);
    // The original is destroyed before the copy is drawn, showing the copy stands alone.
    xvt_pict_destroy(pict);
    ASSERT_NE(copy, nullptr);
    // The 8 by 8 picture drawn into 32 by 32 scales its 4 by 4 quarter to 16 by 16, covering
    // 100..115 in both directions.
    RCT big{100, 100, 132, 132};  // four times the size
    xvt_dwin_draw_pict(win_, copy, &big);
    xvt_pict_destroy(copy);
    XvtPixels px = xvtp_win_pixels(win_);
    EXPECT_EQ(Count(px, kRed), 16 * 16);
    EXPECT_EQ(px.At(100, 100), kRed);
    EXPECT_EQ(px.At(115, 115), kRed);
    EXPECT_EQ(px.At(116, 116), kWhite);
    EXPECT_EQ(xvtp_pict_copy(nullptr), nullptr);
}

TEST_F(DrawWindowTest, WindowWrittenAsPng)
{
    std::string path = testing::TempDir() + "dwin_window.png";
    CBRUSH brush{PAT_FDIAG, COLOR_BLUE};
    xvt_dwin_set_cbrush(win_, &brush);
    RCT r{20, 20, 180, 280};
    xvt_dwin_draw_oval(win_, &r);
    ASSERT_TRUE(xvtp_win_write_png(win_, path.c_str()));
    XvtPixels back;
    ASSERT_TRUE(XvtPixels::ReadPng(path.c_str(), &back));
    // A round trip through the file gives back the very raster, size and pixels.
    EXPECT_EQ(back, xvtp_win_pixels(win_));
    std::remove(path.c_str());
    EXPECT_FALSE(xvtp_win_write_png(NULL_WIN, path.c_str()));
}

// ---------------------------------------------------------------------------------------------
// Printing

TEST_F(ToolkitTest, PrinterInformationDescribesThePage)
{
    int size = 0;
    PRINT_RCD* rcd = xvt_print_create(&size);
    ASSERT_NE(rcd, nullptr);
    EXPECT_EQ(size, int(sizeof(PRINT_RCD)));
    long h = 0, w = 0, vres = 0, hres = 0;
    // Outputs come back in the order height, width, vertical and horizontal resolution; a record
    // describing a page answers 1.
    EXPECT_EQ(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &h, &w, &vres, &hres), 1);
    EXPECT_EQ(hres, 300);
    EXPECT_EQ(vres, 300);
    EXPECT_EQ(w, 2550);  // 8.5 inches
    EXPECT_EQ(h, 3300);  // 11 inches
    // Orientation 1 swaps width and height.
    rcd->orientation = 1;
    xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &h, &w, &vres, &hres);
    EXPECT_EQ(w, 3300);
    EXPECT_EQ(h, 2550);

    // A record that describes no page answers zeros, so callers fall back to their defaults.
    struct Bad {
        const char* what;
        void (*spoil)(PRINT_RCD*);
    } bad[] = {
        {"size", [](PRINT_RCD* r) { r->size = 12; }},
        {"resolution", [](PRINT_RCD* r) { r->hres = 0; }},
        {"paper", [](PRINT_RCD* r) { r->paper_height = -5; }},
        {"too large for 16-bit pixels", [](PRINT_RCD* r) { r->paper_width = 72 * 200; }},
    };
    for (const Bad& b : bad) {
        // Each case spoils a copy, so rcd stays valid for the cases after it.
        PRINT_RCD copy = *rcd;
        b.spoil(&copy);
        // Nonzero beforehand, so the checks show the outputs are overwritten with zeros.
        h = w = vres = hres = 7;
        EXPECT_EQ(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, &copy, &h, &w, &vres, &hres), 0) << b.what;
        EXPECT_EQ(h, 0) << b.what;
        EXPECT_EQ(hres, 0) << b.what;
    }
    EXPECT_EQ(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, nullptr, &h, &w, &vres, &hres), 0);
    // An escape code with no meaning answers 0.
    EXPECT_EQ(xvt_app_escape(4999), 0);
    xvt_print_destroy(rcd);
}

namespace {

// Passed through xvt_print_start_thread's data pointer: the record to print with, pages asked for,
// bands seen, and whether a second print window was refused.
struct Job {
    PRINT_RCD* rcd;
    int pages;
    int bands = 0;
    bool secondWindowRefused = false;
};

// Opens one print window, tries a second while it is open, then for each page walks the bands
// until none is left, drawing a bar and a line of text into each. A page that fails to open or
// close ends the loop, yet the work still answers TRUE.
BOOLEAN PrintPages(void* data)
{
    auto* job = static_cast<Job*>(data);
    WINDOW win = xvt_print_create_win(job->rcd, "Job");
    if (win == NULL_WIN)
        return FALSE;
    job->secondWindowRefused = xvt_print_create_win(job->rcd, "Other") == NULL_WIN;
    for (int page = 0; page < job->pages; ++page) {
        if (!xvt_print_open_page(job->rcd))
            break;
        for (RCT* band = xvt_print_get_next_band(); band; band = xvt_print_get_next_band()) {
            ++job->bands;
            EXPECT_EQ(band->right, 2550);
            EXPECT_EQ(band->bottom, 3300);
            CBRUSH brush{PAT_SOLID, COLOR_BLACK};
            xvt_dwin_set_cbrush(win, &brush);
            // top 3000, left 300, bottom 3050, right 2250 in page pixels.
            RCT bar{3000, 300, 3050, 2250};
            xvt_dwin_draw_rect(win, &bar);
            xvt_dwin_draw_text(win, 300, 3100, "Printed page", -1);
        }
        if (!xvt_print_close_page(job->rcd))
            break;
    }
    xvt_vobj_destroy(win);
    return TRUE;
}

}  // namespace

TEST_F(ToolkitTest, PrintingWritesEveryPageIntoThePdfFileTheUserNamed)
{
    StartApp();
    PRINT_RCD* rcd = xvt_print_create(nullptr);
    std::string path = testing::TempDir() + "dwin_print.pdf";
    std::remove(path.c_str());
    XvtScriptedResponder answers;
    xvtp_set_responder(&answers);

    // Without a print window there is no page to open.
    EXPECT_FALSE(xvt_print_open_page(rcd));
    EXPECT_EQ(xvt_print_get_next_band(), nullptr);
    EXPECT_FALSE(xvt_print_close_page(rcd));

    // The print dialog names the file, under the job's title.
    answers.PushPath(path);
    Job job{rcd, 3};
    ASSERT_TRUE(xvt_print_start_thread(PrintPages, &job));
    // Three pages give three bands: one band per page, covering the whole 2550 by 3300 page.
    EXPECT_EQ(job.bands, 3);
    EXPECT_TRUE(job.secondWindowRefused);
    ASSERT_EQ(xvtp_questions().size(), 1u) << "the second window must not ask again";
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::Print);
    EXPECT_EQ(xvtp_questions()[0].text, "Job");
    EXPECT_EQ(xvtp_questions()[0].print, rcd);
    std::string pdf = ReadAll(path);
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(PdfPages(pdf), 3u);
    // 2550 and 3300 pixels at 300 per inch are 612 by 792 points at 72 per inch.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
    EXPECT_EQ(rcd->output, path) << "the dialog offers the same file next time";
    std::remove(path.c_str());

    // Cancel, or nobody to answer: no window, nothing written, and no failure to report.
    answers.PushCancel();
    Job cancelled{rcd, 1};
    // Cancelling counts as nothing to print, so the run succeeds without a window.
    EXPECT_TRUE(xvt_print_start_thread(PrintPages, &cancelled));
    xvtp_set_responder(nullptr);
    EXPECT_TRUE(xvt_print_start_thread(PrintPages, &cancelled));
    EXPECT_EQ(cancelled.bands, 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // With no responder the print question is still recorded.
    EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::Print);

    // A file that cannot be made gives no print window, and the run fails even when its work
    // takes a missing print window for "nothing to print".
    xvtp_set_responder(&answers);
    answers.PushPath(testing::TempDir() + "no/such/dir.pdf");
    // An unwritable path gives no print window.
    EXPECT_EQ(xvt_print_create_win(rcd, "Job"), NULL_WIN);
    answers.PushPath(testing::TempDir() + "no/such/dir.pdf");
    EXPECT_FALSE(xvt_print_start_thread(
        [](void* data) -> BOOLEAN {
            if (WINDOW w = xvt_print_create_win(static_cast<PRINT_RCD*>(data), "Job"))
                xvt_vobj_destroy(w);
            return TRUE;
        },
        rcd));
    // No work function to run makes the run fail.
    EXPECT_FALSE(xvt_print_start_thread(nullptr, nullptr));
    xvt_print_destroy(rcd);
    xvtp_set_responder(nullptr);
}
