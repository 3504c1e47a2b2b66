// XvtCanvas: the drawing surface behind every toolkit window, picture and print page.
//
// A window canvas is an ARGB32 raster painted with cairo; a print canvas paints the pages of a PDF
// file through the same calls. Coordinates are the toolkit's 16-bit device pixels: x grows to the
// right, y downwards, and a rectangle (left, top, right, bottom) covers the pixels left..right-1 and
// top..bottom-1. What must stay true:
//  - Figures are painted without anti-aliasing, so every device pixel is either covered by a
//    figure or not, and a figure covers the same pixels in copy and in XOR mode.
//  - Within one figure the outline (pen) wins over the fill (brush): each covered pixel is painted
//    once, with the pen where the outline covers it and with the brush elsewhere.
//  - XOR mode flips bits: a covered pixel p becomes p ^ ~c (24 RGB bits), c being the colour that
//    copy mode would paint there, so a figure shows in its own colour on white, as an inversion on
//    other colours, and drawing it twice restores every pixel.
//  - A line includes both end pixels.
//  - Arcs and pies run counter-clockwise on the screen from the ray through the start point to
//    the ray through the stop point; equal rays give an empty sweep.
//  - Every operation saves and restores the cairo state, and paints only inside the clip, the
//    region being updated (during an update) and the canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

struct XvtCanvasRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const XvtCanvasRect&) const = default;
};

struct XvtCanvasPoint {
    int h = 0, v = 0;
};

// Pen pattern (1 hollow: no outline, 2 solid), style (0 solid, 1 dot, 2 dash), width in pixels
// (0 draws as 1) and colour (top byte a standard-colour index, low 24 bits RGB).
struct XvtCanvasPen {
    int width = 1;
    int pat = 2;
    int style = 0;
    uint32_t color = 0x07000000;
};

// Brush pattern: 1 hollow, 2 solid, 3 horizontal, 4 vertical, 5 forward diagonal, 6 backward
// diagonal, 7 cross, 8 diagonal cross; hatches paint their lines only.
struct XvtCanvasBrush {
    int pat = 2;
    uint32_t color = 0x0BFFFFFF;
};

// Font by family code (0 system, 1 fixed, 2 times, 8 helvetica; DejaVu faces behind them), style
// bits (bit 0 bold, bit 1 italic) and size in points.
struct XvtCanvasFont {
    int family = 8;
    int style = 8;
    int size = 12;
    bool operator==(const XvtCanvasFont&) const = default;
};

struct XvtFontMetrics {
    int leading = 0, ascent = 0, descent = 0;
};

enum : int { kXvtPatHollow = 1, kXvtPatSolid = 2 };
enum : int { kXvtModeCopy = 0, kXvtModeXor = 2 };

// A picture: pixels recorded over a rectangle, drawn later at any size.
struct XvtPicture {
public:
    ~XvtPicture();
    XvtPicture(const XvtPicture&) = delete;
    XvtPicture& operator=(const XvtPicture&) = delete;
    int Width() const { return width_; }
    int Height() const { return height_; }
    cairo_surface_t* Surface() const { return surface_; }
    // An independent copy (the clipboard keeps one); null when memory runs out.
    std::unique_ptr<XvtPicture> Copy() const;

private:
    friend class XvtCanvas;
    XvtPicture(cairo_surface_t* s, int w, int h) : surface_(s), width_(w), height_(h) {}
    cairo_surface_t* surface_;
    int width_, height_;
};

// A plain copy of a raster's pixels (0xAARRGGBB, row by row), for tests and PNG files.
struct XvtPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const XvtPixels&) const = default;
    // Reads a PNG file; false when it cannot be read.
    static bool ReadPng(const char* path, XvtPixels* out);
};

class XvtCanvas {
public:
    // --- construction
    // A window raster of width x height pixels, white; dpi are the device's pixels per inch.
    XvtCanvas(int width, int height, int dpiH = 96, int dpiV = 96);
    // A print canvas writing pages of width x height device pixels at the given pixels per inch
    // into the PDF file at path; null when the file cannot be created.
    static std::unique_ptr<XvtCanvas> CreatePdfFile(const char* path, int width, int height, int dpiH, int dpiV);
    // The same writing into fd, a file open for writing, which the canvas closes once the file is
    // finished; null (fd closed) when the canvas cannot be made.
    static std::unique_ptr<XvtCanvas> CreatePdf(int fd, int width, int height, int dpiH, int dpiV);
    ~XvtCanvas();
    XvtCanvas(const XvtCanvas&) = delete;
    XvtCanvas& operator=(const XvtCanvas&) = delete;

    // Fixed metrics: every font of size s points at v pixels per inch is p = max(1, round(s*v/72))
    // pixels high, with ascent p - p/5, descent p/5, leading p/8 and every character p*3/5 (at
    // least 1) wide; text is drawn one character per cell. Layout tests switch it on.
    static void SetFixedMetrics(bool on);
    static bool FixedMetrics();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int DpiH() const { return dpiH_; }
    int DpiV() const { return dpiV_; }
    bool IsRaster() const { return main_.raster; }
    // New size; pixels that stay inside keep their values, new ones are white.
    void Resize(int width, int height);

    // --- drawing tools
    void SetPen(const XvtCanvasPen& pen) { pen_ = pen; }
    const XvtCanvasPen& Pen() const { return pen_; }
    void SetBrush(const XvtCanvasBrush& brush) { brush_ = brush; }
    const XvtCanvasBrush& Brush() const { return brush_; }
    void SetForeColor(uint32_t c) { fore_ = c; }
    uint32_t ForeColor() const { return fore_; }
    void SetBackColor(uint32_t c) { back_ = c; }
    uint32_t BackColor() const { return back_; }
    void SetOpaqueText(bool on) { opaqueText_ = on; }
    bool OpaqueText() const { return opaqueText_; }
    // Copy (0) or XOR (2); other modes paint as copy.
    void SetDrawMode(int mode) { mode_ = mode; }
    int DrawMode() const { return mode_; }
    void SetFont(const XvtCanvasFont& font);
    const XvtCanvasFont& Font() const { return font_; }

    // --- primitives
    void DrawRect(const XvtCanvasRect& r);
    void DrawRoundRect(const XvtCanvasRect& r, int ovalWidth, int ovalHeight);
    void DrawOval(const XvtCanvasRect& r);
    void DrawArc(const XvtCanvasRect& r, XvtCanvasPoint start, XvtCanvasPoint stop);
    void DrawPie(const XvtCanvasRect& r, XvtCanvasPoint start, XvtCanvasPoint stop);
    void DrawPolygon(const XvtCanvasPoint* pts, int n);
    void DrawPolyline(const XvtCanvasPoint* pts, int n);
    void SetPos(XvtCanvasPoint p) { pos_ = p; }
    XvtCanvasPoint Pos() const { return pos_; }
    // A line from the position to p with both end pixels; p becomes the position.
    void DrawLine(XvtCanvasPoint p);
    // Text whose first character starts at x and whose baseline is y; len < 0 draws all of it.
    // The text is UTF-8 (see platform/os/utf8.h).
    void DrawText(int x, int y, const char* text, int len);
    // The whole canvas (inside the clip) in colour c, in copy mode whatever the draw mode.
    void Clear(uint32_t c);

    // --- fonts
    XvtFontMetrics GetFontMetrics();
    int TextWidth(const char* text, int len);

    // --- clipping; null removes the clip
    void SetClip(const XvtCanvasRect* r);
    // The clip, or the whole canvas when there is none.
    XvtCanvasRect GetClip() const;

    // --- invalid region and updates
    // Adds r (null: the whole canvas) to the region that needs painting.
    void Invalidate(const XvtCanvasRect* r);
    // During an update: whether r meets the region being painted; otherwise whether r meets the
    // invalid region.
    bool IsUpdateNeeded(const XvtCanvasRect& r) const;
    bool HasInvalid() const;
    // Takes the invalid region as the region being painted and limits painting to it; false (and
    // nothing changes) when nothing is invalid. *bounds receives its bounding rectangle.
    bool BeginUpdate(XvtCanvasRect* bounds);
    void EndUpdate();
    bool InUpdate() const { return updating_ != nullptr; }
    // Limits painting to r while an update that someone else tracks runs (null: no longer).
    void SetUpdateClip(const XvtCanvasRect* r);
    // Moves the pixels inside r by (dh, dv), invalidates the part of r they uncover and moves the
    // invalid region inside r along with them.
    void ScrollRect(const XvtCanvasRect& r, int dh, int dv);

    // --- pictures
    // Until ClosePicture, every drawing call paints into a new transparent picture over r instead
    // of the canvas. False when r is empty or a picture is already open.
    bool OpenPicture(const XvtCanvasRect& r);
    bool PictureOpen() const { return picture_ != nullptr; }
    // The recorded picture (the caller owns it), or null when none was open.
    std::unique_ptr<XvtPicture> ClosePicture();
    // The picture scaled into r.
    void DrawPicture(const XvtPicture& pict, const XvtCanvasRect& r);

    // --- pages of a print canvas
    void EndPage();
    // Finishes the PDF file; false when writing it failed.
    bool Finish();
    // False once the PDF file could not be written.
    bool PrintOk() const;

    // --- raster access
    bool WritePng(const char* path) const;
    XvtPixels Pixels() const;
    cairo_surface_t* Surface() const { return main_.surface; }
    // Grows with every call that may change pixels (drawing, scrolling, resizing), so that a
    // display shows the raster again only when it may look different.
    unsigned long Paints() const { return paints_; }

private:
    struct Target {
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
        PangoLayout* layout = nullptr;
        unsigned layoutFont = 0;  // fontSerial_ that the layout holds
        XvtCanvasRect area;       // device rectangle the surface covers
        bool raster = true;
        void Release();
    };
    struct Mask;
    XvtCanvas(cairo_surface_t* surface, int width, int height, int dpiH, int dpiV, bool raster);
    Target& Current()
    {
        ++paints_;
        return picture_ ? *picture_ : main_;
    }
    template <class FillFn, class StrokeFn>
    void PaintFigure(FillFn&& fill, StrokeFn&& stroke, bool hasFill, bool openStroke);
    void SetPenParams(cairo_t* cr, bool openStroke) const;
    void SetBrushSource(cairo_t* cr) const;
    void ApplyClip(cairo_t* cr);
    XvtCanvasRect PaintLimit() const;
    void XorMasks(Target& t, const Mask& pen, uint32_t penColor, const Mask& fill, uint32_t fillColor,
                  int fillPat);
    PangoLayout* Layout(Target& t);
    void SyncMetricsMode();
    void TextPath(cairo_t* cr, PangoLayout* layout, int x, int y, const std::string& utf8);

    Target main_;
    std::unique_ptr<Target> picture_;
    unsigned long paints_ = 0;
    int width_, height_;
    int dpiH_, dpiV_;
    bool finished_ = false;
    int fd_ = -1;   // the file a PDF canvas writes into, when it was given one

    XvtCanvasPen pen_;
    XvtCanvasBrush brush_;
    uint32_t fore_ = 0x07000000, back_ = 0x0BFFFFFF;
    bool opaqueText_ = false;
    int mode_ = kXvtModeCopy;
    XvtCanvasFont font_;
    unsigned fontSerial_ = 1;
    PangoFontDescription* fontDesc_ = nullptr;
    bool haveMetrics_ = false;
    unsigned fontEpoch_ = 0;  // metrics mode that fontSerial_ and metrics_ belong to
    XvtFontMetrics metrics_;
    XvtCanvasPoint pos_;

    bool hasClip_ = false;
    XvtCanvasRect clip_;
    cairo_region_t* invalid_;
    cairo_region_t* updating_ = nullptr;
};
