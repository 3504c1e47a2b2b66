/*
 * Prints a drawing and fits its page specification to the printer's paper. DVPrintPageOrder
 * numbers the pages row by row or column by column, DVPrintOffsets centres each page on the paper,
 * and DVPrintDrawing draws every page band by band in a print window, with an optional footer
 * built by DVPrintFooterText from the text of DVPrintTimeText. DVDrawDoc::Print hands PrintDrawDoc
 * to the print thread, which gathers the title, project prefix and time before it calls
 * DVPrintDrawing. The drawing is bound to the print window for the run and bound to the canvas
 * again afterwards. PageSetupChanged shrinks the pages to the paper with DVFitPageToPaper, then
 * adds pages with DVGrowDrawingToHold so the shapes stay within the drawing's pages.
 */
#include "drawing/drawdoc_print.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "framework/apperr.h"
#include "framework/dialog.h"
#include "framework/geometry.h"
#include "framework/shptool.h"
#include "framework/window.h"
#include "repository/prjdb.h"
#include "shapes/shpcol.h"

// Returns the full count even beyond max or with a null out, so a call with null gives the size to
// allocate. With 3 across and 2 down and kAcross set, the pages are (col 0,row 0,1), (1,0,2),
// (2,0,3), (0,1,4) and so on; without kAcross they are (0,0,1), (0,1,2), (1,0,3).
int32_t DVPrintPageOrder(const DVDrawingSpec& spec, DVPrintPage* out, int32_t max)
{
    const int32_t across = spec.nPgHorz, down = spec.nPgVert;
    const bool rowByRow = (spec.SpAttr & DVDrawingSpec::kAcross) != 0;
    const int32_t outer = rowByRow ? down : across;
    const int32_t inner = rowByRow ? across : down;
    int32_t n = 0;
    for (int32_t i = 0; i < outer; ++i)
        for (int32_t j = 0; j < inner; ++j) {
            if (n < max && out != nullptr)
                out[n] = DVPrintPage{rowByRow ? j : i, rowByRow ? i : j, n + 1};
            ++n;
        }
    return n;
}

void DVPrintOffsets(const DVDrawingSpec& spec, double paperWidthInches, double paperHeightInches,
                    int32_t* offH, int32_t* offV)
{
    // Cut toward zero, as the integer conversion does.
    *offH = static_cast<int32_t>((paperWidthInches * 10000.0 - spec.WorldWidth()) / 2.0);
    *offV = static_cast<int32_t>((paperHeightInches * 10000.0 - spec.WorldHeight()) / 2.0);
}

void DVPrintFooterText(char* buffer, int size, const char* timeText, const char* projectPrefix,
                       const char* title, int32_t page, int32_t total)
{
    // snprintf cuts a long title to fit size and still ends the text with a null when size is
    // positive; each null piece prints as empty.
    std::snprintf(buffer, static_cast<size_t>(size), "Printed   %s          [ %s%s ]          Page %d of %d",
                  timeText != nullptr ? timeText : "", projectPrefix != nullptr ? projectPrefix : "",
                  title != nullptr ? title : "", static_cast<int>(page), static_cast<int>(total));
}

void DVPrintTimeText(char* buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = '\0';
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return;
    // When the text does not fit, strftime returns 0 and leaves the buffer's contents unspecified,
    // so it is emptied again.
    if (std::strftime(buffer, static_cast<size_t>(size), "%I:%M:%S %p   %x", &local) == 0)
        buffer[0] = '\0';
}

namespace {

// The footer at the bottom of the page: a black bar across the page and the footer line under it.
void DrawFooter(DVWindow& win, const DVWRect& page, const char* text)
{
    DVDrawTools tools{};
    win.GetDrawTools(&tools);
    tools.pen.width = 0;
    tools.pen.pat = 1;
    tools.pen.style = 0;
    tools.pen.color = 0x0BFFFFFFu;
    tools.brush.pat = 2;
    tools.brush.color = 0x07000000u;
    tools.mode = M_COPY;
    tools.fore_color = 0x07000000u;
    tools.back_color = 0x0BFFFFFFu;
    tools.opaque_text = 0;
    tools.font = DVFont{8, 8, 6};
    win.SetDrawTools(tools);
    // The font's full line height sets the bar one text line above the page bottom. Example:
    // bottom 110000 and line height 120 give a bar from 109680 to 109880, with the text's baseline
    // just above the bottom by the descent.
    int32_t leading = 0, ascent = 0, descent = 0;
    win.GetFontMetrics(&leading, &ascent, &descent);
    const int32_t lineHeight = leading + ascent + descent;

    RCT saved{};
    // The clip is lifted while the footer draws and restored afterwards, so the page's clip from
    // the caller stays in force for the next band.
    RCT* had = win.GetClip(&saved);
    win.SetClip(nullptr);
    DVWRect bar{page.left, page.bottom - lineHeight - 200, page.right, page.bottom - lineHeight};
    win.DrawRect(bar);
    win.DrawText(page.left, page.bottom - descent, text, -1);
    win.SetClip(had);
}

}  // namespace

BOOLEAN DVPrintDrawing(const DVDrawingPrintJob& job)
{
    // Each of the three is required; without any of them nothing is drawn.
    if (job.Record == nullptr || job.Spec == nullptr || job.Drawing == nullptr)
        return FALSE;
    // 1024 matches the size later passed to DVPrintFooterText.
    std::unique_ptr<char[]> footer(new (std::nothrow) char[1024]);
    std::unique_ptr<DVWindow> win(new DVWindow);
    if (footer == nullptr || win == nullptr)
        return FALSE;
    WINDOW pw = win->CreatePrintWin(job.Record, job.Title != nullptr ? job.Title : "");
    // Without a print window nothing can be printed, and the user must hear of it.
    if (pw == nullptr)
        return FALSE;
    const DVDrawingSpec& spec = *job.Spec;
    // Laid out for the printer on the sheet of all the pages, as the canvas lays it out on its
    // sheet: every text stands whole on it where the canvas shows it.
    win->SetSheet(DVWPoint(spec.WorldWidth() * spec.nPgHorz, spec.WorldHeight() * spec.nPgVert));
    DVShapeCollection* drawing = job.Drawing;
    // The drawing is bound to the print window and laid out for it; it is unbound at the end, and
    // DVDrawDoc::Print binds it to the canvas again.
    drawing->SetWindow(win.get());
    drawing->UpdateLayout(win.get());

    DVPageMetrics m{};
    GetPageMetrics(&m, job.Record);
    int32_t offH = 0, offV = 0;
    // Without a usable resolution the offsets stay 0 and the pages are not centred.
    if (m.hres > 0 && m.vres > 0)
        DVPrintOffsets(spec, PageWidthInches(m), PageHeightInches(m), &offH, &offV);
    const int32_t w = spec.WorldWidth(), h = spec.WorldHeight();
    const int32_t total = spec.nPgHorz * spec.nPgVert;
    const bool overlap = (spec.SpAttr & DVDrawingSpec::kOverlap) != 0;
    const bool withFooter = (spec.SpAttr & DVDrawingSpec::kFooter) != 0;

    // Sized at least 1 so that a spec with no pages still allocates; the count is then 0 and the
    // loop prints nothing.
    std::unique_ptr<DVPrintPage[]> pages(new (std::nothrow) DVPrintPage[total > 0 ? total : 1]);
    int32_t count = pages != nullptr ? DVPrintPageOrder(spec, pages.get(), total) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const DVPrintPage& p = pages[i];
        // Example: column 1, row 0, with w 80000 and h 105000, gives the world rectangle 80000,0
        // to 160000,105000.
        DVWRect page{p.Column * w, p.Row * h, p.Column * w + w, p.Row * h + h};
        win->SetOrigin(DVWPoint{page.left - offH, page.top - offV});
        if (!xvt_print_open_page(job.Record))
            break;
        // With overlap the clip is lifted so that shapes crossing a page edge print on each page
        // they reach; otherwise each page is clipped to its own world rectangle.
        if (overlap)
            win->SetClip(nullptr);
        else
            win->SetClipWorld(page);
        if (withFooter)
            DVPrintFooterText(footer.get(), 1024, job.TimeText, job.ProjectPrefix, job.Title, p.Number, total);
        // Each band the printer asks for is turned into world units, and only that part of the
        // drawing is drawn.
        while (RCT* band = xvt_print_get_next_band()) {
            DVWRect worldBand = win->GetTransform().DevToWorld(*band);
            drawing->Draw(win.get(), &worldBand);
            if (withFooter)
                DrawFooter(*win, page, footer.get());
        }
        if (!xvt_print_close_page(job.Record))
            break;
    }
    // Unbound before the print window is destroyed, so the drawing keeps no pointer to it.
    drawing->SetWindow(nullptr);
    xvt_vobj_destroy(pw);
    return TRUE;
}

int DVFitPageToPaper(DVDrawingSpec* spec, double w, double h)
{
    if (spec == nullptr)
        return 0;
    // The paper comes in inches; it is turned into centimetres when the specification measures in
    // them.
    if (spec->InCentimetres()) {
        w *= 2.54;
        h *= 2.54;
    }
    double pw = spec->PgWidth, ph = spec->PgHeight;
    if (pw <= w && ph <= h)
        return 0;
    double nw = 0, nh = 0;
    // Example: an 11 by 8.5 page on 8.5 by 11 paper fits when turned, and becomes 8.5 by 11.
    if (ph <= w && pw <= h) {
        nw = ph;
        nh = pw;
    } else {
        const double uw = pw < w ? pw : w, uh = ph < h ? ph : h;
        const double tw = ph < w ? ph : w, th = pw < h ? pw : h;
        // The larger of the two clipped areas wins. Example: a 14 by 10 page on 8.5 by 11 paper
        // gives 8.5 by 10 upright (85) and 8.5 by 11 turned (93.5), so 8.5 by 11.
        if (tw * th > uw * uh) {
            nw = tw;
            nh = th;
        } else {
            nw = uw;
            nh = uh;
        }
    }
    if (nw == pw && nh == ph)
        return 0;
    spec->PgWidth = nw;
    spec->PgHeight = nh;
    return 1;
}

int DVGrowDrawingToHold(DVDrawingSpec* spec, const DVWRect& bounds)
{
    if (spec == nullptr || bounds.IsZero())
        return 0;
    // Largest drawing: 100 inches of 10000 world units.
    constexpr int64_t kLargest = 1000000;
    // Only grows a count. Example: page 80000 and far edge 170000 need 3 pages, capped at
    // 1000000/80000 = 12; a page wider than the largest drawing still allows 1.
    auto grow = [](int32_t& count, int64_t page, int64_t far) {
        if (page <= 0 || far <= 0)
            return false;
        const int64_t most = std::max<int64_t>(1, kLargest / page);
        const int64_t need = std::min(most, (far + page - 1) / page);
        if (need <= count)
            return false;
        count = static_cast<int32_t>(need);
        return true;
    };
    // Taking the larger edge of each pair gives the far side even when a rectangle's edges are
    // stored swapped.
    const int64_t right = std::max(bounds.left, bounds.right), bottom = std::max(bounds.top, bounds.bottom);
    // Both counts are computed before they are combined, so the || cannot skip growing the
    // vertical count.
    const bool across = grow(spec->nPgHorz, spec->WorldWidth(), right);
    const bool down = grow(spec->nPgVert, spec->WorldHeight(), bottom);
    return across || down ? 1 : 0;
}

namespace {

// The print run of a draw document: the footer's texts from the document, then every page.
BOOLEAN PrintDrawDoc(void* data)
{
    auto* doc = static_cast<DVDrawDoc*>(data);
    std::unique_ptr<char[]> title(new (std::nothrow) char[256]);
    std::unique_ptr<char[]> timeText(new (std::nothrow) char[100]);
    std::unique_ptr<char[]> prefix(new (std::nothrow) char[256]);
    if (doc == nullptr || title == nullptr || timeText == nullptr || prefix == nullptr)
        return FALSE;
    if (doc->PrintRecord == nullptr || doc->GetDrawingSpec() == nullptr)
        return FALSE;
    DVPrintTimeText(timeText.get(), 100);
    prefix[0] = '\0';
    // Holds the project alive while its name is read; the prefix reads, for example, "Sales : ",
    // giving the footer "[ Sales : title ]".
    RefCntObj prjHold = doc->GetPrjData();
    if (auto* prj = dynamic_cast<DVPrjData*>(prjHold.Get())) {
        DVString name;
        prj->GetObjectName(name, prj->GetProject());
        std::snprintf(prefix.get(), 256, "%s : ", name.CStr() != nullptr ? name.CStr() : "");
    }
    title[0] = '\0';
    doc->GetTitle(title.get(), 256);
    DVDrawingPrintJob job;
    job.Record = doc->PrintRecord;
    job.Spec = doc->GetDrawingSpec();
    job.Drawing = doc->GetDrawing();
    job.Title = title.get();
    job.ProjectPrefix = prefix.get();
    job.TimeText = timeText.get();
    return DVPrintDrawing(job);
}

}  // namespace

void DVDrawDoc::Print()
{
    // The run is over when the call returns: the drawing is the canvas's again afterwards.
    if (!xvt_print_start_thread(&PrintDrawDoc, this))
        TellPrintFailed();
    // Binding the drawing to the canvas again and laying it out there undoes the print window's
    // layout, also after a start that failed.
    DVDrawCanvas* canvas = GetCanvas();
    if (canvas != nullptr && Drawing != nullptr) {
        Drawing->SetWindow(canvas);
        Drawing->UpdateLayout(canvas);
    }
}

void DVDrawDoc::PageSetupChanged()
{
    if (DrawingSpec == nullptr || PrintRecord == nullptr)
        return;
    DVPageMetrics m{};
    GetPageMetrics(&m, PrintRecord);
    // A printer that gives no resolution leaves the specification as it is.
    if (m.hres <= 0 || m.vres <= 0)
        return;
    // When the pages already fit, it returns here and the change count stays unchanged.
    if (DVFitPageToPaper(DrawingSpec, PageWidthInches(m), PageHeightInches(m)) == 0)
        return;
    // Smaller pages must not leave shapes beyond the drawing's last page, where printing never
    // reaches them: the drawing gains the pages they need.
    if (Drawing != nullptr) {
        DVWRect bounds;
        Drawing->GetViewBounds(bounds, nullptr);
        DVGrowDrawingToHold(DrawingSpec, bounds);
    }
    // Counted as a change, so the document is marked modified, and the canvas takes the new page
    // sizes and counts.
    IncrementChangeCount();
    if (DVDrawCanvas* c = GetCanvas())
        c->UpdateExtent();
}
