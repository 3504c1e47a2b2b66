// A drawing of 10,000 mixed shapes (rectangles, ovals, lines) in a draw document shown by its
// canvas in a 1600 x 1200 pane: a full canvas redraw (sheet, grey surround, page breaks, shapes,
// handles) against the same primitives drawn straight into the same window with the toolkit's
// calls in device coordinates; then saving the document (ASCII and binary) against a plain write
// of the same bytes to a file, and loading it against a plain read of them. Prints each time and
// the ratios of one run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "foundation/config.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/absrect.h"
#include "shapes/line.h"

#include "bench_app.h"

namespace {

// kRuns is how many times BestMs repeats each timed step. The pane is 1600 x 1200 pixels, and
// MakeFigures keeps every figure inside it.
constexpr int kWidth = 1600, kHeight = 1200, kShapes = 10000, kRuns = 5;
// World units per pixel at 100 % in the canvas (96 pixels per inch): 10000 / 96.
constexpr double kUnitsPerPixel = 10000.0 / 96.0;

enum class Kind { Rect, Oval, Line };
// A figure holds its kind and its device rectangle in pixels, ordered top, left, bottom, right. A
// line runs from the top-left corner to the bottom-right corner.
struct Figure {
    Kind kind;
    RCT r;
};

// The seed is fixed, so every run builds the same 10,000 figures, and the direct drawing and the
// canvas draw identical content.
std::vector<Figure> MakeFigures()
{
    uint32_t seed = 4242;
    // This is the common 32-bit linear congruential step. Bits 8 and up are used because the low
    // bits of such a generator repeat with short periods.
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    std::vector<Figure> figures(kShapes);
    for (Figure& f : figures) {
        int k = next(100);
        // About 40 % of the figures are rectangles, 30 % ovals and 30 % lines.
        f.kind = k < 40 ? Kind::Rect : k < 70 ? Kind::Oval : Kind::Line;
        // The origin lies below 1470 x 1070 and the size below 130, so the largest right edge is
        // 1469 + 129 = 1598, still inside the 1600-pixel pane.
        int x = next(kWidth - 130), y = next(kHeight - 130);
        f.r = RCT{int16_t(y), int16_t(x), int16_t(y + 10 + next(120)), int16_t(x + 10 + next(120))};
    }
    return figures;
}

// Converts pixels to world units, rounded to nearest. For example, 96 px gives 10000 and 1 px
// gives 104.
int32_t W(int px) { return int32_t(px * kUnitsPerPixel + 0.5); }

// The window below makes this canvas and the document below makes that window, so OpenWindow in
// main yields a canvas whose tool index is fixed at -1.
class BenchCanvas : public DVDrawCanvas {
public:
    int32_t GetToolIndex() override { return -1; }
};
class BenchWindow : public DVDrawWindow {
public:
    DVDrawCanvas* MakeCanvas() override { return new BenchCanvas; }
    // The window is 40 px larger each way than the pane. main later moves the canvas to exactly
    // 1600 x 1200.
    void GetCreateRect(RCT& r) override { r = RCT{0, 0, kHeight + 40, kWidth + 40}; }
};
class BenchDoc : public DVDrawDoc {
public:
    DVTopLevelWindow* MakeWindow() override { return new BenchWindow; }
};

// What the canvas draws, as plain toolkit calls in device coordinates.
void DrawDirect(WINDOW win, const std::vector<Figure>& figures, const RCT& sheet, int pageW, int pageH)
{
    xvt_dwin_set_draw_mode(win, M_COPY);
    // The pen is hollow, so the white sheet is filled with no outline.
    CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cpen(win, &none);
    CBRUSH white{PAT_SOLID, COLOR_WHITE};
    xvt_dwin_set_cbrush(win, &white);
    // The toolkit takes a non-const pointer, so the sheet is copied first.
    RCT s = sheet;
    xvt_dwin_draw_rect(win, &s);
    CBRUSH grey{PAT_SOLID, 0x0ACCCCCC};
    xvt_dwin_set_cbrush(win, &grey);
    // The grey surround is two strips. The first runs right of the sheet, down to its bottom. The
    // second spans the full width below the sheet.
    RCT right{0, sheet.right, sheet.bottom, kWidth};
    RCT below{sheet.bottom, 0, kHeight, kWidth};
    xvt_dwin_draw_rect(win, &right);
    xvt_dwin_draw_rect(win, &below);
    CPEN breaks{2, PAT_SOLID, P_SOLID, 0x0ACCCCCC};
    xvt_dwin_set_cpen(win, &breaks);
    // One vertical break is drawn at each multiple of the page width that lies strictly inside the
    // sheet, so three pages across give two lines. Each line runs the full pane height.
    for (int x = pageW; x < sheet.right; x += pageW) {
        xvt_dwin_draw_set_pos(win, PNT{0, int16_t(x)});
        xvt_dwin_draw_line(win, PNT{kHeight, int16_t(x)});
    }
    for (int y = pageH; y < sheet.bottom; y += pageH) {
        xvt_dwin_draw_set_pos(win, PNT{int16_t(y), 0});
        xvt_dwin_draw_line(win, PNT{int16_t(y), kWidth});
    }
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_HOLLOW, COLOR_WHITE};
    // Pen and brush are set again for every figure, so each shape pays for its set-up calls.
    for (const Figure& f : figures) {
        xvt_dwin_set_cpen(win, &pen);
        xvt_dwin_set_cbrush(win, &brush);
        RCT r = f.r;
        switch (f.kind) {
        case Kind::Rect: xvt_dwin_draw_rect(win, &r); break;
        case Kind::Oval: xvt_dwin_draw_oval(win, &r); break;
        case Kind::Line:
            xvt_dwin_draw_set_pos(win, PNT{r.top, r.left});
            xvt_dwin_draw_line(win, PNT{r.bottom, r.right});
            break;
        }
    }
}

// Each run writes to a sibling file, syncs it and renames it over path. Any failure aborts, so no
// partial run is timed. The bytes came from path, so path keeps the same content for the loads
// that follow.
double PlainWriteMs(const std::string& path, const std::string& bytes)
{
    return BestMs(kRuns, [&] {
        const std::string tmp = path + ".plain";
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || fsync(fd) != 0)
            std::abort();
        close(fd);
        rename(tmp.c_str(), path.c_str());
    });
}

// The read is a single call that must return all size bytes. A short read aborts the program.
double PlainReadMs(const std::string& path, size_t size)
{
    return BestMs(kRuns, [&] {
        std::string buf(size, '\0');
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, buf.data(), size) != ssize_t(size))
            std::abort();
        close(fd);
    });
}

// Returns an empty string when the file cannot be opened.
std::string Slurp(const std::string& path)
{
    std::string r;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            r.append(buf, n);
        fclose(f);
    }
    return r;
}

}  // namespace

int main()
{
    DVTopLevelWindow* app = StartBenchApp();
    if (app == nullptr)
        return 1;
    auto* doc = new BenchDoc;
    app->AddChild(doc);
    doc->InitHeader("Drawing");
    // Pages of 5 x 4 inches, 3 across and 3 down: page breaks inside the pane.
    doc->DrawingSpec->PgWidth = 5.0;
    doc->DrawingSpec->PgHeight = 4.0;
    doc->DrawingSpec->nPgHorz = 3;
    doc->DrawingSpec->nPgVert = 3;
    doc->DrawingSpec->SpAttr = DVDrawingSpec::kShowPageBreaks;
    std::vector<Figure> figures = MakeFigures();
    // Each shape starts empty and gets its extent from SetBounds in world units. Lines get the
    // same top-left to bottom-right ends as in DrawDirect.
    for (const Figure& f : figures) {
        DVShape* s = f.kind == Kind::Rect   ? static_cast<DVShape*>(new DVRectShape(DVWRect(0, 0, 0, 0), nullptr))
                     : f.kind == Kind::Oval ? static_cast<DVShape*>(new DVOvalShape(DVWRect(0, 0, 0, 0), nullptr))
                                            : static_cast<DVShape*>(new DVLineShape(DVWPoint(0, 0), DVWPoint(0, 0), nullptr));
        // DVWPoint takes x then y, whereas RCT stores top (y) before left (x).
        s->SetBounds(DVWPoint(W(f.r.left), W(f.r.top)), DVWPoint(W(f.r.right), W(f.r.bottom)));
        doc->GetDrawing()->Add(s);
    }
    if (doc->OpenWindow() != 0 || doc->GetCanvas() == nullptr) {
        std::fprintf(stderr, "no draw window\n");
        return 1;
    }
    DVDrawCanvas* canvas = doc->GetCanvas();
    RCT pane{0, 0, kHeight, kWidth};
    // The canvas window is resized to the same pane that DrawDirect fills.
    xvt_vobj_move(canvas->GetWindow(), &pane);
    // The scale is 1 / kUnitsPerPixel pixels per unit with origin 0, so each W(px) maps back to px
    // and both paths draw the same pixels.
    canvas->GetTransform().Set(DVWPoint(0, 0), pane, float(1.0 / kUnitsPerPixel), float(1.0 / kUnitsPerPixel), 1.0f, 1.0f);
    WINDOW win = canvas->GetWindow();
    const DVWRect all = canvas->GetWorldRect();
    // The sheet's bottom-right corner in pixels comes from the drawing's world size.
    const PNT corner = canvas->GetTransform().WorldToDev(DVWPoint(doc->GetDrawingWidth(), doc->GetDrawingHeight()));
    const RCT sheet{0, 0, corner.v, corner.h};
    const int pageW = canvas->GetTransform().WorldToDevH(doc->GetPageWidth());
    const int pageH = canvas->GetTransform().WorldToDevV(doc->GetPageHeight());

    double direct = BestMs(kRuns, [&] { DrawDirect(win, figures, sheet, pageW, pageH); });
    // An update over the whole world rectangle makes the canvas redraw everything, just as
    // DrawDirect does.
    double redraw = BestMs(kRuns, [&] { canvas->OnWUpdate(all); });
    std::printf("canvas redraw of %d shapes: straight toolkit calls %.2f ms, DVDrawCanvas %.2f ms, ratio %.3f\n",
                kShapes, direct, redraw, redraw / direct);

    // mkdtemp fills in the X characters in place. The rm -rf at the end removes the directory it
    // creates.
    char tmpl[] = "/tmp/brenik-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 1;
    const std::string path = std::string(tmpl) + "/bench.drw";
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_fspec(path.c_str(), &spec);
    doc->SetFileSpec(&spec);
    doc->SetHasFileName(1);
    // The config key is switched before each round, so WriteData saves ASCII first and then
    // binary.
    for (int ascii : {1, 0}) {
        gUserConfig.SetLong("Document", "SaveASCII", ascii);
        double save = BestMs(kRuns, [&] { doc->WriteData(); });
        // The saved file is read back, so the plain write copies exactly the bytes the document
        // produced.
        const std::string bytes = Slurp(path);
        double plainWrite = PlainWriteMs(path, bytes);
        double load = BestMs(kRuns, [&] {
            auto* back = new BenchDoc;
            back->SetFileSpec(&spec);
            back->SetHasFileName(1);
            back->FreeData();
            // A load that fails, or yields a different shape count, aborts rather than being
            // timed.
            if (back->ReadData() != 0 || back->GetDrawing()->NumShapes != kShapes)
                std::abort();
            back->FreeData();
            delete back;
        });
        double plainRead = PlainReadMs(path, bytes.size());
        std::printf("%s file of %zu bytes: save %.2f ms against a plain write %.2f ms (ratio %.1f), load %.2f ms "
                    "against a plain read %.3f ms (ratio %.1f)\n",
                    ascii ? "ASCII" : "binary", bytes.size(), save, plainWrite, save / plainWrite, load, plainRead,
                    load / plainRead);
    }
    std::system((std::string("rm -rf ") + tmpl).c_str());
    xvtp_reset();
    return 0;
}
