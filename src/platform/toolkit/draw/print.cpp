// Printing into a PDF file.
//
// A print record names the paper (in 1/72 inch, portrait), its orientation and the printer's pixels
// per inch. Making a print window asks the print dialog (the responder) where the pages go: a PDF
// file the user named, or the display driver's spool file for the printer chosen there, which the
// driver sends once the run is over. Cancel makes no window: nothing is printed and nothing
// written. A print window is a window of type W_PRINT whose raster is a PDF canvas of the page's
// size in printer pixels: everything drawn into it with the ordinary drawing calls lands on the
// current page. Each page is one band, the whole page.
//
// Print job states (one job at a time: printing runs synchronously on the main thread):
//   idle      no print window; open_page, get_next_band and close_page fail.
//   between   a print window exists, no page open; open_page moves to "in page".
//   in page   get_next_band answers the page once, then null; close_page ends the page.
// Destroying the print window (from any state) finishes the PDF file and returns to idle.
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/driver.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

struct PrintJob {
    WINDOW win = NULL_WIN;
    XvtCanvas* canvas = nullptr;
    bool pageOpen = false;
    bool bandGiven = false;
    RCT band{0, 0, 0, 0};
};

// One run of xvt_print_start_thread: what the print dialog answered and how the output fared.
struct PrintRun {
    bool cancelled = false;   // the user cancelled the print dialog
    bool failed = false;      // the output could not be made, written or sent
    std::string spool;        // the driver's spool file, to be sent when the run is over
    std::string why;          // why the output could not be made, when the opener said
};

PrintJob gJob;
PrintRun gRun;
XvtCanvas* gPendingPdf = nullptr;
XVT_PRINT_FILE_OPENER gOpener = nullptr;
std::string gFailure;   // why the last run failed

// The PDF canvas of the file the dialog answered (a), through the program's opener for a file the
// user named; null when it cannot be made, the opener's reason then in why.
std::unique_ptr<XvtCanvas> OutputCanvas(const XvtAnswer& a, int w, int h, const PRINT_RCD* rcd, std::string& why)
{
    if (a.path.empty() || a.path.size() > SZ_PATH)
        return nullptr;
    if (a.spool || gOpener == nullptr)
        return XvtCanvas::CreatePdfFile(a.path.c_str(), w, h, rcd->hres, rcd->vres);
    char reason[1024] = "";
    const int fd = gOpener(a.path.c_str(), reason, sizeof reason);
    if (fd < 0)
        why = reason;
    return XvtCanvas::CreatePdf(fd, w, h, rcd->hres, rcd->vres);
}

// Page size in printer pixels; false for a record that is not one or describes no usable page.
bool PageSize(const PRINT_RCD* rcd, int* width, int* height)
{
    if (!rcd || rcd->size != int32_t(sizeof(PRINT_RCD)))
        return false;
    if (rcd->hres <= 0 || rcd->vres <= 0 || rcd->hres > 2400 || rcd->vres > 2400)
        return false;
    if (rcd->paper_width <= 0 || rcd->paper_height <= 0)
        return false;
    int64_t pw = rcd->orientation == 1 ? rcd->paper_height : rcd->paper_width;
    int64_t ph = rcd->orientation == 1 ? rcd->paper_width : rcd->paper_height;
    int64_t w = pw * rcd->hres / 72, h = ph * rcd->vres / 72;
    // Device coordinates are 16-bit.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767)
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

bool JobAlive()
{
    if (gJob.win && !xvtp_win_valid(gJob.win))
        gJob = PrintJob{};
    return gJob.win != NULL_WIN && gJob.canvas != nullptr;
}

// A print window takes no part in the event traffic.
long PrintWindowHandler(WINDOW, EVENT*) { return 0; }

}  // namespace

// The raster of a window being made: the PDF canvas while a print window is made.
XvtCanvas* xvtp_print_canvas_pending()
{
    XvtCanvas* c = gPendingPdf;
    gPendingPdf = nullptr;
    return c;
}

// Called when a raster is freed: the end of the print window finishes its job.
void xvtp_print_canvas_freed(XvtCanvas* canvas)
{
    if (!canvas || canvas != gJob.canvas)
        return;
    // The file is complete only now: a write that fails here fails the run.
    if (!canvas->Finish())
        gRun.failed = true;
    gJob = PrintJob{};
}

PRINT_RCD* xvt_print_create(int* sizep)
{
    auto* rcd = new (std::nothrow) PRINT_RCD{};
    if (!rcd)
        return nullptr;
    rcd->size = int32_t(sizeof(PRINT_RCD));
    rcd->orientation = 0;
    rcd->paper_width = 612;  // US letter
    rcd->paper_height = 792;
    rcd->hres = 300;
    rcd->vres = 300;
    rcd->copies = 1;
    rcd->output[0] = '\0';
    if (sizep)
        *sizep = int(sizeof(PRINT_RCD));
    return rcd;
}

void xvt_print_destroy(PRINT_RCD* rcd) { delete rcd; }

long xvt_app_escape(int esc_code, ...)
{
    if (esc_code != XVT_ESC_GET_PRINTER_INFO)
        return 0;
    va_list ap;
    va_start(ap, esc_code);
    auto* rcd = va_arg(ap, PRINT_RCD*);
    long* height = va_arg(ap, long*);
    long* width = va_arg(ap, long*);
    long* vres = va_arg(ap, long*);
    long* hres = va_arg(ap, long*);
    va_end(ap);
    int w = 0, h = 0;
    bool ok = PageSize(rcd, &w, &h);
    if (height)
        *height = ok ? h : 0;
    if (width)
        *width = ok ? w : 0;
    if (vres)
        *vres = ok ? rcd->vres : 0;
    if (hres)
        *hres = ok ? rcd->hres : 0;
    return ok ? 1 : 0;
}

WINDOW xvt_print_create_win(PRINT_RCD* rcd, const char* title)
{
    int w = 0, h = 0;
    if (JobAlive() || !PageSize(rcd, &w, &h))
        return NULL_WIN;
    XvtQuestion q;
    q.kind = XvtAskKind::Print;
    q.text = title ? title : "";
    q.print = rcd;
    XvtAnswer a = xvtp_ask(q);
    if (a.cancel) {
        gRun.cancelled = true;
        return NULL_WIN;
    }
    std::unique_ptr<XvtCanvas> pdf = OutputCanvas(a, w, h, rcd, gRun.why);
    if (a.spool && !a.path.empty())
        gRun.spool = a.path;   // removed when the run is over, whatever became of it
    if (!pdf) {
        gRun.failed = true;
        return NULL_WIN;
    }
    // The new window's raster hook hands out the PDF canvas instead of making a raster.
    gPendingPdf = pdf.get();
    RCT rect{0, 0, int16_t(h), int16_t(w)};
    WINDOW win = xvt_win_create(W_PRINT, &rect, title ? title : "", 0, NULL_WIN, WSF_INVISIBLE, EM_ALL,
                                PrintWindowHandler, nullptr);
    gPendingPdf = nullptr;
    XvtWindow* rec = xvtp_win(win);
    if (!rec) {
        pdf->Finish();
        // A file reached through the opener is not named again by its path, which may lead
        // elsewhere by now.
        if (a.spool || gOpener == nullptr)
            std::remove(a.path.c_str());
        gRun.failed = true;
        return NULL_WIN;
    }
    if (rec->canvas != pdf.get()) {
        xvtp_canvas_free(rec->canvas);
        rec->canvas = pdf.get();
    }
    pdf.release();
    // The dialog offers the same file next time.
    if (!a.spool)
        std::snprintf(rcd->output, sizeof rcd->output, "%s", a.path.c_str());
    gJob = PrintJob{};
    gJob.win = win;
    gJob.canvas = rec->canvas;
    return win;
}

BOOLEAN xvt_print_open_page(PRINT_RCD*)
{
    if (!JobAlive() || gJob.pageOpen || !gJob.canvas->PrintOk())
        return FALSE;
    gJob.pageOpen = true;
    gJob.bandGiven = false;
    return TRUE;
}

RCT* xvt_print_get_next_band(void)
{
    if (!JobAlive() || !gJob.pageOpen || gJob.bandGiven)
        return nullptr;
    gJob.bandGiven = true;
    gJob.band = RCT{0, 0, int16_t(gJob.canvas->Height()), int16_t(gJob.canvas->Width())};
    return &gJob.band;
}

BOOLEAN xvt_print_close_page(PRINT_RCD*)
{
    if (!JobAlive() || !gJob.pageOpen)
        return FALSE;
    gJob.pageOpen = false;
    gJob.canvas->EndPage();
    if (gJob.canvas->PrintOk())
        return TRUE;
    gRun.failed = true;
    return FALSE;
}

BOOLEAN xvt_print_start_thread(PRINT_FUNC func, void* data)
{
    gFailure.clear();
    if (!func)
        return FALSE;
    gRun = PrintRun{};
    bool ok = func(data) != FALSE;
    // A print window the run left open ends with it: its file is complete only then.
    if (JobAlive())
        xvt_vobj_destroy(gJob.win);
    PrintRun run = gRun;
    gRun = PrintRun{};
    if (!run.spool.empty()) {
        XvtDriver* d = xvtp_driver();
        if (ok && !run.failed && !run.cancelled && !(d && d->Printed(run.spool.c_str())))
            run.failed = true;
        std::remove(run.spool.c_str());
    }
    // The user chose not to print: nothing was printed, and nothing went wrong.
    if (run.cancelled)
        return TRUE;
    if (ok && !run.failed)
        return TRUE;
    gFailure = run.why;
    return FALSE;
}

const char* xvt_print_failure(void) { return gFailure.c_str(); }

void xvt_print_set_file_opener(XVT_PRINT_FILE_OPENER opener) { gOpener = opener; }
