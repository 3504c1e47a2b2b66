/*
 * Draws figures, text and pictures with cairo, either on an in-memory ARGB32 raster or on a PDF
 * surface whose device pixels are scaled to points. It also keeps the invalid region that a window
 * repaints. Each drawing call works on the target that Current() gives, limited by PaintLimit: the
 * target's area, the clip and the region being updated. In XOR mode on a raster, a figure or text
 * is first rendered as A8 coverage masks over its bounding box, and XorMasks then flips the pixels
 * those masks cover. Text goes through a Pango layout cached per target and refreshed when the
 * canvas's font serial or the process-wide metrics epoch changes. Fixed-metrics mode replaces font
 * measurements with numbers derived from the point size.
 */
#include "platform/toolkit/draw/canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/os/utf8.h"

namespace {

// Process-wide switch for every canvas. When it is on, metrics, widths and character cells are
// computed from the font size alone and not asked of the fonts.
bool gFixedMetrics = false;
// Changes with every switch of the metrics mode, so that no canvas keeps fonts of the other mode.
unsigned gMetricsEpoch = 1;

// Keeps one operation's cairo state (source, clip, line style, matrix) from leaking into the next.
class CairoGuard {
public:
    // Saves the cairo state here and restores it when the guard leaves scope. Copying is deleted
    // so a copy cannot restore a second time.
    explicit CairoGuard(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
    ~CairoGuard() { cairo_restore(cr_); }
    CairoGuard(const CairoGuard&) = delete;
    CairoGuard& operator=(const CairoGuard&) = delete;

private:
    cairo_t* cr_;
};

void SetColor(cairo_t* cr, uint32_t c)
{
    // Colours are packed as 0xRRGGBB and the top byte is ignored. Example: 0xFF8000 becomes (1,
    // about 0.5, 0).
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// The text as the canvas draws and measures it: well-formed UTF-8 (Utf8Shown), less the control
// characters but Tab. They have no glyph of their own, and a font would show each as a box with its
// code (a report's form feeds between classes); drawn as nothing they take no width either, so that
// a text edit's caret and selection stay on the glyphs drawn. Tab stays for the tab stops. Only the
// drawing leaves them out: the text itself keeps them.
std::string DrawnText(const char* text, size_t n)
{
    std::string shown = Utf8Shown(text, n);
    std::string drawn;
    drawn.reserve(shown.size());
    for (size_t i = 0; i < shown.size();) {
        size_t len = Utf8CharLen(shown.data(), shown.size(), i);
        char32_t c = Utf8CharAt(shown.data(), shown.size(), i);
        // Dropped: C0 controls other than Tab, plus DEL and the C1 range 0x7F to 0x9F.
        bool control = (c < 0x20 && c != U'\t') || (c >= 0x7F && c < 0xA0);
        if (!control)
            drawn.append(shown, i, len);
        i += len;
    }
    return drawn;
}

// The bits that XOR mode flips for colour c: c itself shows on white.
uint32_t XorBits(uint32_t c) { return ~c & 0x00FFFFFF; }

// When the rectangles do not overlap, the result is a default-constructed rect; callers test it
// with IsEmpty.
XvtCanvasRect Intersect(const XvtCanvasRect& a, const XvtCanvasRect& b)
{
    XvtCanvasRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    if (r.IsEmpty())
        return XvtCanvasRect{};
    return r;
}

// Puts each pair of edges in order. Example: {10, 5, 2, 8} becomes {2, 5, 10, 8}.
XvtCanvasRect Normalized(const XvtCanvasRect& r)
{
    return XvtCanvasRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                         std::max(r.top, r.bottom)};
}

cairo_rectangle_int_t ToCairo(const XvtCanvasRect& r)
{
    // Right and bottom are exclusive, so the width is simply right - left.
    return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

XvtCanvasRect FromCairo(const cairo_rectangle_int_t& r)
{
    return XvtCanvasRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

// Rows of the 8 x 8 hatch tiles, bit 7 the leftmost pixel; patterns 3 to 8.
const uint8_t kHatch[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                              // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // vertical
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},         // forward diagonal
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},         // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},         // diagonal cross
};

// Patterns 3 to 8 are hatches, and pattern p uses row p - 3 of kHatch. Patterns below 3 are
// painted with the plain brush colour.
bool IsHatch(int pat) { return pat >= 3 && pat <= 8; }

// The tile repeats every 8 pixels through x & 7 and y & 7. Example: pattern 5 (forward diagonal)
// at (6, 1) reads row 0x02, bit 7 - 6 = 1, so the pixel is set.
bool HatchBit(int pat, int x, int y) { return (kHatch[pat - 3][y & 7] >> (7 - (x & 7))) & 1; }

// A width of zero or below draws as 1 pixel.
int PenWidth(const XvtCanvasPen& pen) { return std::max(1, pen.width); }

// Pixel centres lie at .5; a line of odd width is centred on them, one of even width between them,
// so that its edges never fall on a centre.
double LineOffset(int w) { return (w & 1) ? 0.5 : 0.0; }

const char* FamilyName(int family)
{
    // Family 1 is monospaced, 2 is serif, and any other value falls back to sans.
    switch (family) {
    case 1:
        return "DejaVu Sans Mono";
    case 2:
        return "DejaVu Serif";
    default:
        return "DejaVu Sans";
    }
}

// The ellipse inscribed in a rectangle: its centre and radii.
struct Ellipse {
    double cx, cy, rx, ry;

    // The angle of the ray from the centre through the middle of pixel p, as on the unit circle
    // the ellipse is scaled from.
    double RayAngle(XvtCanvasPoint p) const
    {
        // Dividing by the radii maps the point onto the unit circle, so the angle is the ellipse's
        // own parameter and not the geometric angle. On a circle the two are the same.
        return std::atan2((p.v + 0.5 - cy) / ry, (p.h + 0.5 - cx) / rx);
    }
};

Ellipse EllipseIn(const XvtCanvasRect& r)
{
    // Example: the rect {0, 0, 21, 11} gives centre (10.5, 5.5) and radii (10.5, 5.5); the edges
    // are exclusive, so the ellipse touches the rect's outer edges.
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, (r.right - r.left) / 2.0,
            (r.bottom - r.top) / 2.0};
}

// Builds the path of the ellipse inscribed in (cx +- rx, cy +- ry).
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    // The circle is built in the scaled space, but the matrix is restored before any stroke, so
    // the pen keeps a uniform width instead of being stretched with the ellipse.
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_set_matrix(cr, &saved);
}

// A quarter of the ellipse with radii (rx, ry) centred at (cx, cy), from angle a to a + pi/2.
void CornerArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a)
{
    // A corner with no radius becomes a straight line to its point on the surviving axis, or to
    // the corner itself when both radii are zero. The rectangle then keeps square corners.
    if (rx <= 0 || ry <= 0) {
        cairo_line_to(cr, cx + (rx > 0 ? rx : 0) * std::cos(a), cy + (ry > 0 ? ry : 0) * std::sin(a));
        return;
    }
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a, a + M_PI / 2);
    cairo_set_matrix(cr, &saved);
}

void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double rx, double ry)
{
    // Radii are clamped to half the rect so opposite corners cannot overlap. Example: a 10 x 6
    // rect asked for radii 10 x 10 gets 5 x 3. The corners are then traced clockwise on screen,
    // starting at the top right.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (b - t) / 2);
    cairo_new_sub_path(cr);
    CornerArc(cr, r - rx, t + ry, rx, ry, -M_PI / 2);
    CornerArc(cr, r - rx, b - ry, rx, ry, 0);
    CornerArc(cr, l + rx, b - ry, rx, ry, M_PI / 2);
    CornerArc(cr, l + rx, t + ry, rx, ry, M_PI);
    cairo_close_path(cr);
}

}  // namespace

// One figure's coverage in a box of the device, one byte per pixel (non-zero = covered).
struct XvtCanvas::Mask {
    // box is in device coordinates and stride is cairo's row length in bytes for an A8 image of
    // the box's width.
    XvtCanvasRect box;
    int stride = 0;
    std::vector<uint8_t> bits;

    bool Covered(int x, int y) const
    {
        // Coverage of at least half counts as covered. Antialiasing is off, so the values are
        // essentially 0 or 0xFF. A mask that was never rendered has no bits and covers nothing, so
        // XorMasks may be passed an unused mask.
        return !bits.empty() && bits[size_t(y - box.top) * size_t(stride) + size_t(x - box.left)] >= 0x80;
    }

    // Renders what paint() covers inside the box, under the canvas's clip.
    template <class PaintFn>
    void Render(XvtCanvas& canvas, const XvtCanvasRect& b, PaintFn&& paint)
    {
        box = b;
        int w = b.right - b.left, h = b.bottom - b.top;
        // Cairo decides the stride, which may be wider than the box.
        stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
        bits.assign(size_t(stride) * size_t(h), 0);
        cairo_surface_t* s = cairo_image_surface_create_for_data(bits.data(), CAIRO_FORMAT_A8, w, h, stride);
        // The device offset maps the mask's pixel (0, 0) to device (b.left, b.top), so paint()
        // draws in the same device coordinates as the canvas.
        cairo_surface_set_device_offset(s, -b.left, -b.top);
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // Masks honour the same clip and update region as direct painting, so XOR flips only
        // pixels the canvas may paint.
        canvas.ApplyClip(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        paint(cr);
        cairo_destroy(cr);
        // Finishing and destroying the surface happens before the mask is read; bits itself stays
        // owned by the vector.
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
};

void XvtCanvas::Target::Release()
{
    // Releases layout, then cairo context, then surface, and nulls each pointer so a second
    // Release does nothing.
    if (layout)
        g_object_unref(layout);
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
    layout = nullptr;
    cr = nullptr;
    surface = nullptr;
}

XvtPicture::~XvtPicture() { cairo_surface_destroy(surface_); }

std::unique_ptr<XvtPicture> XvtPicture::Copy() const
{
    // Returns nullptr when a surface cannot be created.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, surface_, 0, 0);
    // SOURCE copies the pixels, alpha included, exactly instead of blending them onto the new
    // surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::unique_ptr<XvtPicture>(new XvtPicture(s, width_, height_));
}

// ---------------------------------------------------------------------------------------------
// Construction

XvtCanvas::XvtCanvas(int width, int height, int dpiH, int dpiV)
    : XvtCanvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height)),
                std::max(1, width), std::max(1, height), dpiH, dpiV, true)
{
    // A raster canvas starts white. SOURCE replaces the new surface's transparent pixels rather
    // than blending over them.
    CairoGuard g(main_.cr);
    cairo_set_source_rgb(main_.cr, 1, 1, 1);
    cairo_set_operator(main_.cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(main_.cr);
}

XvtCanvas::XvtCanvas(cairo_surface_t* surface, int width, int height, int dpiH, int dpiV, bool raster)
    : width_(width), height_(height), dpiH_(dpiH > 0 ? dpiH : 96), dpiV_(dpiV > 0 ? dpiV : 96)
{
    main_.surface = surface;
    main_.raster = raster;
    main_.area = XvtCanvasRect{0, 0, width, height};
    main_.cr = cairo_create(surface);
    cairo_set_antialias(main_.cr, CAIRO_ANTIALIAS_NONE);
    // Drawing code always works in device pixels. On PDF the matrix turns them into points;
    // example: at 300 dpi one pixel is 72 / 300 = 0.24 pt.
    if (!raster) {
        // Device pixels to PDF points.
        cairo_scale(main_.cr, 72.0 / dpiH_, 72.0 / dpiV_);
    }
    invalid_ = cairo_region_create();
}

std::unique_ptr<XvtCanvas> XvtCanvas::CreatePdfFile(const char* path, int width, int height, int dpiH, int dpiV)
{
    if (!path || width <= 0 || height <= 0 || dpiH <= 0 || dpiV <= 0)
        return nullptr;
    // The page size in points is derived from the pixel size. Example: 2550 px at 300 dpi gives
    // 612 pt.
    cairo_surface_t* s = cairo_pdf_surface_create(path, width * 72.0 / dpiH, height * 72.0 / dpiV);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::unique_ptr<XvtCanvas>(new XvtCanvas(s, width, height, dpiH, dpiV, false));
}

// Takes ownership of fd. It is closed on every failure after the fd < 0 check, and on success by
// Finish.
std::unique_ptr<XvtCanvas> XvtCanvas::CreatePdf(int fd, int width, int height, int dpiH, int dpiV)
{
    if (fd < 0)
        return nullptr;
    if (width <= 0 || height <= 0 || dpiH <= 0 || dpiV <= 0) {
        close(fd);
        return nullptr;
    }
    // The descriptor is handed to cairo through a heap int that serves as the write callback's
    // closure.
    auto* at = new (std::nothrow) int(fd);
    cairo_surface_t* s =
        at == nullptr ? nullptr
                      : cairo_pdf_surface_create_for_stream(
                            [](void* closure, const unsigned char* data, unsigned int length) {
                                const int out = *static_cast<int*>(closure);
                                // Keeps writing until the whole chunk is out. Short writes advance
                                // the data pointer, EINTR retries, and zero or another error
                                // reports a write error to cairo.
                                while (length > 0) {
                                    const ssize_t n = write(out, data, length);
                                    if (n < 0 && errno == EINTR)
                                        continue;
                                    if (n <= 0)
                                        return CAIRO_STATUS_WRITE_ERROR;
                                    data += n;
                                    length -= static_cast<unsigned int>(n);
                                }
                                return CAIRO_STATUS_SUCCESS;
                            },
                            at, width * 72.0 / dpiH, height * 72.0 / dpiV);
    if (s == nullptr || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        if (s != nullptr)
            cairo_surface_destroy(s);
        delete at;
        close(fd);
        return nullptr;
    }
    // The descriptor lives as long as the surface that writes into it.
    static cairo_user_data_key_t key;
    // The user-data destructor frees the heap int together with the surface. On failure the int is
    // deleted by hand above.
    cairo_surface_set_user_data(s, &key, at, [](void* p) { delete static_cast<int*>(p); });
    std::unique_ptr<XvtCanvas> canvas(new XvtCanvas(s, width, height, dpiH, dpiV, false));
    canvas->fd_ = fd;
    return canvas;
}

XvtCanvas::~XvtCanvas()
{
    // The open picture, if any, is released before the main target it was drawn alongside.
    if (picture_)
        picture_->Release();
    // A PDF is finished here, so its document is completed even when Finish was never called;
    // Finish itself does the work only once.
    if (!main_.raster)
        Finish();
    main_.Release();
    if (fontDesc_)
        pango_font_description_free(fontDesc_);
    cairo_region_destroy(invalid_);
    if (updating_)
        cairo_region_destroy(updating_);
}

// The epoch moves only on a real change. Each canvas compares it in SyncMetricsMode and then drops
// its cached font and metrics.
void XvtCanvas::SetFixedMetrics(bool on)
{
    if (on != gFixedMetrics)
        ++gMetricsEpoch;
    gFixedMetrics = on;
}
bool XvtCanvas::FixedMetrics() { return gFixedMetrics; }

void XvtCanvas::Resize(int width, int height)
{
    // paints_ is bumped before the early return, so it counts the call even when nothing changes.
    ++paints_;
    width = std::max(1, width);
    height = std::max(1, height);
    // Only raster canvases change size; a PDF keeps its page.
    if (!main_.raster || (width == width_ && height == height_))
        return;
    // The new surface is white, and the old pixels are painted over it at the origin. The
    // overlapping part is kept and newly gained space is white.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, main_.surface, 0, 0);
    cairo_paint(cr);
    // Release also drops the layout tied to the old cairo_t; Layout builds a new one on the next
    // text call.
    main_.Release();
    main_.surface = s;
    main_.cr = cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    width_ = width;
    height_ = height;
    main_.area = XvtCanvasRect{0, 0, width, height};
    cairo_rectangle_int_t all = ToCairo(main_.area);
    // The invalid region is cut to the new bounds; newly gained space is not invalidated here.
    cairo_region_intersect_rectangle(invalid_, &all);
}

// ---------------------------------------------------------------------------------------------
// Tools, clip and the painting limit

void XvtCanvas::SetFont(const XvtCanvasFont& font)
{
    // Setting an equal font keeps the cached layout font and metrics. A change bumps fontSerial_,
    // which Layout compares with each target's layoutFont.
    if (font == font_)
        return;
    font_ = font;
    ++fontSerial_;
    haveMetrics_ = false;
}

void XvtCanvas::SetClip(const XvtCanvasRect* r)
{
    // A null rect removes the clip; a given one is stored normalized.
    hasClip_ = r != nullptr;
    if (r)
        clip_ = Normalized(*r);
}

XvtCanvasRect XvtCanvas::GetClip() const { return hasClip_ ? clip_ : XvtCanvasRect{0, 0, width_, height_}; }

XvtCanvasRect XvtCanvas::PaintLimit() const
{
    // While a picture is open, only its area limits painting; the clip and update region do not
    // apply to it.
    if (picture_)
        return picture_->area;
    XvtCanvasRect lim = main_.area;
    if (hasClip_)
        lim = Intersect(lim, clip_);
    // Only the update region's bounding box is used here; ApplyClip adds the exact shape.
    if (updating_) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(updating_, &e);
        lim = Intersect(lim, FromCairo(e));
    }
    return lim;
}

void XvtCanvas::ApplyClip(cairo_t* cr)
{
    XvtCanvasRect lim = PaintLimit();
    cairo_rectangle(cr, lim.left, lim.top, lim.right - lim.left, lim.bottom - lim.top);
    cairo_clip(cr);
    // The bounding box is enough when the update region is one rectangle. With several, a second
    // clip to their union keeps paint out of the gaps inside the box.
    if (picture_ || !updating_ || cairo_region_num_rectangles(updating_) <= 1)
        return;
    int n = cairo_region_num_rectangles(updating_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(updating_, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
}

void XvtCanvas::SetPenParams(cairo_t* cr, bool openStroke) const
{
    int w = PenWidth(pen_);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Style 1 is dotted (w on, w off) and style 2 dashed (6w on, 3w off); example: width 2 dashed
    // gives 12 on, 6 off.
    if (pen_.style == 1 || pen_.style == 2) {
        double on = pen_.style == 1 ? w : 6.0 * w;
        double off = pen_.style == 1 ? w : 3.0 * w;
        double dashes[2] = {on, off};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    } else {
        // Solid open strokes get square caps so the line also covers its end pixels; closed
        // outlines and dashes use butt caps.
        cairo_set_line_cap(cr, openStroke ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    }
}

void XvtCanvas::SetBrushSource(cairo_t* cr) const
{
    if (!IsHatch(brush_.pat)) {
        SetColor(cr, brush_.color);
        return;
    }
    // The hatch becomes an 8 x 8 tile: set bits are the opaque brush colour and the rest
    // transparent, so what lies below shows through the gaps.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    uint32_t c = 0xFF000000u | (brush_.color & 0x00FFFFFF);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x)
            row[x] = HatchBit(brush_.pat, x, y) ? c : 0;
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    // Repeat tiles the pattern over the whole fill, and nearest filtering keeps its pixels hard.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(tile);
}

// ---------------------------------------------------------------------------------------------
// Figures

// fill(cr) builds the area the brush paints; stroke(cr) builds the outline's path and answers true
// when that path is to be filled with the pen instead of stroked (outlines wider than the figure).
template <class FillFn, class StrokeFn>
void XvtCanvas::PaintFigure(FillFn&& fill, StrokeFn&& stroke, bool hasFill, bool openStroke)
{
    // Only patterns from kXvtPatSolid to 8 fill; with no fill and a hollow pen nothing is drawn.
    bool doFill = hasFill && brush_.pat >= kXvtPatSolid && brush_.pat <= 8;
    bool doStroke = pen_.pat != kXvtPatHollow;
    if (!doFill && !doStroke)
        return;
    XvtCanvasRect lim = PaintLimit();
    if (lim.IsEmpty())
        return;
    Target& t = Current();
    cairo_t* cr = t.cr;

    // Every case except XOR on a raster paints directly: the fill first, then the outline over it.
    if (mode_ != kXvtModeXor || !t.raster) {
        CairoGuard g(cr);
        ApplyClip(cr);
        if (doFill) {
            cairo_new_path(cr);
            fill(cr);
            SetBrushSource(cr);
            // Even-odd filling makes self-crossing polygons leave their overlaps empty.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        if (doStroke) {
            cairo_new_path(cr);
            bool asFill = stroke(cr);
            SetColor(cr, pen_.color);
            if (asFill) {
                cairo_fill(cr);
            } else {
                SetPenParams(cr, openStroke);
                cairo_stroke(cr);
            }
        }
        return;
    }

    // XOR: find the pixels the outline and the fill cover, then flip them.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The box starts inverted (left at lim.right, right at lim.left) and grows only through
    // addExtents. If neither path adds extents it stays inverted, and the Intersect below comes
    // out empty.
    XvtCanvasRect box{lim.right, lim.bottom, lim.left, lim.top};
    auto addExtents = [&] {
        // Paths with no area add nothing.
        if (x2 > x1 && y2 > y1) {
            box.left = std::min(box.left, int(std::floor(x1)));
            box.top = std::min(box.top, int(std::floor(y1)));
            box.right = std::max(box.right, int(std::ceil(x2)));
            box.bottom = std::max(box.bottom, int(std::ceil(y2)));
        }
    };
    bool penAsFill = false;
    {
        CairoGuard g(cr);
        if (doFill) {
            cairo_new_path(cr);
            fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
            addExtents();
        }
        if (doStroke) {
            cairo_new_path(cr);
            penAsFill = stroke(cr);
            if (penAsFill) {
                cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
            } else {
                SetPenParams(cr, openStroke);
                cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
            }
            addExtents();
        }
        cairo_new_path(cr);
    }
    // Both masks are rendered over the same box, so XorMasks can read them by the same device
    // coordinates.
    box = Intersect(box, lim);
    if (box.IsEmpty())
        return;
    Mask penMask, fillMask;
    if (doStroke) {
        penMask.Render(*this, box, [&](cairo_t* m) {
            stroke(m);
            if (penAsFill) {
                cairo_fill(m);
            } else {
                SetPenParams(m, openStroke);
                cairo_stroke(m);
            }
        });
    }
    if (doFill) {
        fillMask.Render(*this, box, [&](cairo_t* m) {
            fill(m);
            cairo_set_fill_rule(m, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(m);
        });
    }
    // Where pen and fill overlap, the pen's bits win and the pixel is flipped only once.
    XorMasks(t, penMask, pen_.color, fillMask, brush_.color, brush_.pat);
}

void XvtCanvas::XorMasks(Target& t, const Mask& pen, uint32_t penColor, const Mask& fill, uint32_t fillColor,
                         int fillPat)
{
    // The box comes from whichever mask was rendered; when both were, they share it.
    const XvtCanvasRect& box = pen.bits.empty() ? fill.box : pen.box;
    uint32_t penBits = XorBits(penColor), fillBits = XorBits(fillColor);
    bool hatch = IsHatch(fillPat);
    cairo_surface_flush(t.surface);
    unsigned char* data = cairo_image_surface_get_data(t.surface);
    int stride = cairo_image_surface_get_stride(t.surface);
    for (int y = box.top; y < box.bottom; ++y) {
        // Rows are addressed relative to the target's area, because a picture's surface starts at
        // its area's top-left and not at the canvas origin.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y - t.area.top) * size_t(stride));
        for (int x = box.left; x < box.right; ++x) {
            uint32_t& px = row[x - t.area.left];
            // Only the colour bits flip; the alpha byte is left as it was.
            if (pen.Covered(x, y))
                px ^= penBits;
            else if (fill.Covered(x, y) && (!hatch || HatchBit(fillPat, x, y)))
                px ^= fillBits;
        }
    }
    // Cairo is told which pixels were written behind its back, so later drawing sees them.
    cairo_surface_mark_dirty_rectangle(t.surface, box.left - t.area.left, box.top - t.area.top,
                                       box.right - box.left, box.bottom - box.top);
}

void XvtCanvas::DrawRect(const XvtCanvasRect& rect)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty())
        return;
    int w = PenWidth(pen_);
    PaintFigure(
        [&](cairo_t* cr) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); },
        [&](cairo_t* cr) {
            // When twice the pen width reaches either side, the outline would swallow the inside,
            // so the whole rect is filled with the pen.
            if (2 * w >= r.right - r.left || 2 * w >= r.bottom - r.top) {
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
                return true;
            }
            // The path is inset by half the pen so the stroke stays inside the rect. Example: a
            // rect 0 to 10 with width 2 gets its path at 1 to 9, and the stroke covers 0 to 2 and
            // 8 to 10.
            double d = w / 2.0;
            cairo_rectangle(cr, r.left + d, r.top + d, r.right - r.left - w, r.bottom - r.top - w);
            return false;
        },
        true, false);
}

void XvtCanvas::DrawRoundRect(const XvtCanvasRect& rect, int ovalWidth, int ovalHeight)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty())
        return;
    int w = PenWidth(pen_);
    // The oval sizes are corner diameters, halved here into radii; negative sizes count as 0.
    double rx = std::max(0, ovalWidth) / 2.0, ry = std::max(0, ovalHeight) / 2.0;
    PaintFigure([&](cairo_t* cr) { RoundRectPath(cr, r.left, r.top, r.right, r.bottom, rx, ry); },
                [&](cairo_t* cr) {
                    if (2 * w >= r.right - r.left || 2 * w >= r.bottom - r.top) {
                        RoundRectPath(cr, r.left, r.top, r.right, r.bottom, rx, ry);
                        return true;
                    }
                    double d = w / 2.0;
                    // The inset path shrinks the corner radii by the same half pen, so the outer
                    // edge keeps the asked curve.
                    RoundRectPath(cr, r.left + d, r.top + d, r.right - d, r.bottom - d, std::max(0.0, rx - d),
                                  std::max(0.0, ry - d));
                    return false;
                },
                true, false);
}

void XvtCanvas::DrawOval(const XvtCanvasRect& rect)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty())
        return;
    int w = PenWidth(pen_);
    Ellipse e = EllipseIn(r);
    PaintFigure([&](cairo_t* cr) { EllipsePath(cr, e.cx, e.cy, e.rx, e.ry); },
                [&](cairo_t* cr) {
                    // A pen as wide as a radius fills the whole ellipse with the pen colour.
                    if (w >= e.rx || w >= e.ry) {
                        EllipsePath(cr, e.cx, e.cy, e.rx, e.ry);
                        return true;
                    }
                    EllipsePath(cr, e.cx, e.cy, e.rx - w / 2.0, e.ry - w / 2.0);
                    return false;
                },
                true, false);
}

namespace {

// The sweep of an arc or pie: from the ray through start to the ray through stop, counter-clockwise
// on the screen (decreasing cairo angles, y pointing down). Builds the arc, or the sector's outline
// when pie, of the ellipse centred at (cx, cy) with radii (rx, ry).
void SweepPath(cairo_t* cr, double cx, double cy, double rx, double ry, double a1, double a2, bool pie)
{
    // Radii of zero or below build no path.
    if (rx <= 0 || ry <= 0)
        return;
    cairo_new_sub_path(cr);
    if (pie)
        cairo_move_to(cr, cx, cy);
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Decreasing angles with y pointing down run counter-clockwise on screen.
    cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    cairo_set_matrix(cr, &saved);
    // A pie starts at the centre, runs along the arc and closes back to the centre.
    if (pie)
        cairo_close_path(cr);
}

}  // namespace

void XvtCanvas::DrawArc(const XvtCanvasRect& rect, XvtCanvasPoint start, XvtCanvasPoint stop)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty())
        return;
    int w = PenWidth(pen_);
    Ellipse e = EllipseIn(r);
    double a1 = e.RayAngle(start), a2 = e.RayAngle(stop);
    // Equal angles draw nothing.
    if (a1 == a2)
        return;
    // The inset is capped at half of each radius so the arc keeps positive radii. Example: width 4
    // with rx 3 gives d = 1.5.
    double d = std::min({w / 2.0, e.rx / 2, e.ry / 2});
    PaintFigure([](cairo_t*) {},
                [&](cairo_t* cr) {
                    SweepPath(cr, e.cx, e.cy, e.rx - d, e.ry - d, a1, a2, false);
                    return false;
                },
                false, true);
}

void XvtCanvas::DrawPie(const XvtCanvasRect& rect, XvtCanvasPoint start, XvtCanvasPoint stop)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty())
        return;
    int w = PenWidth(pen_);
    Ellipse e = EllipseIn(r);
    double a1 = e.RayAngle(start), a2 = e.RayAngle(stop);
    double d = std::min({w / 2.0, e.rx / 2, e.ry / 2});
    PaintFigure([&](cairo_t* cr) { SweepPath(cr, e.cx, e.cy, e.rx, e.ry, a1, a2, true); },
                [&](cairo_t* cr) {
                    SweepPath(cr, e.cx, e.cy, e.rx - d, e.ry - d, a1, a2, true);
                    return false;
                },
                true, false);
}

void XvtCanvas::DrawPolygon(const XvtCanvasPoint* pts, int n)
{
    if (!pts || n < 2)
        return;
    // The fill path lies on pixel centres (0.5), while the outline follows LineOffset for the
    // pen's width.
    double o = LineOffset(PenWidth(pen_));
    auto path = [&](cairo_t* cr, double off) {
        cairo_move_to(cr, pts[0].h + off, pts[0].v + off);
        for (int i = 1; i < n; ++i)
            cairo_line_to(cr, pts[i].h + off, pts[i].v + off);
        cairo_close_path(cr);
    };
    // Two points draw only the outline, a closed line back and forth; three or more also fill.
    PaintFigure([&](cairo_t* cr) { path(cr, 0.5); },
                [&](cairo_t* cr) {
                    path(cr, o);
                    return false;
                },
                n >= 3, false);
}

void XvtCanvas::DrawPolyline(const XvtCanvasPoint* pts, int n)
{
    if (!pts || n < 1)
        return;
    int w = PenWidth(pen_);
    double o = LineOffset(w);
    // One point, or points that all coincide, make the line zero-length.
    bool allSame = true;
    for (int i = 1; i < n; ++i)
        allSame = allSame && pts[i].h == pts[0].h && pts[i].v == pts[0].v;
    PaintFigure([](cairo_t*) {},
                [&](cairo_t* cr) {
                    if (allSame) {
                        // A zero-length line still shows its pen: a square of the pen's width.
                        double s = pts[0].h + o - w / 2.0, t = pts[0].v + o - w / 2.0;
                        cairo_rectangle(cr, s, t, w, w);
                        return true;
                    }
                    cairo_move_to(cr, pts[0].h + o, pts[0].v + o);
                    for (int i = 1; i < n; ++i)
                        cairo_line_to(cr, pts[i].h + o, pts[i].v + o);
                    return false;
                },
                false, true);
}

void XvtCanvas::DrawLine(XvtCanvasPoint p)
{
    XvtCanvasPoint seg[2] = {pos_, p};
    // The pen position moves to p, so successive calls draw a connected path.
    pos_ = p;
    DrawPolyline(seg, 2);
}

void XvtCanvas::Clear(uint32_t c)
{
    Target& t = Current();
    CairoGuard g(t.cr);
    ApplyClip(t.cr);
    SetColor(t.cr, c);
    // SOURCE paints the colour over the clip area regardless of drawing mode, pen or brush.
    cairo_set_operator(t.cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(t.cr);
}

// ---------------------------------------------------------------------------------------------
// Text

PangoLayout* XvtCanvas::Layout(Target& t)
{
    // A layout belongs to the target whose cairo_t created it, so each target builds its own.
    if (!t.layout) {
        t.layout = pango_cairo_create_layout(t.cr);
        pango_layout_set_single_paragraph_mode(t.layout, TRUE);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        // Hinted metrics on a raster put glyph advances on whole pixels; on PDF they stay
        // unhinted.
        cairo_font_options_set_hint_metrics(fo, t.raster ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(t.layout), fo);
        cairo_font_options_destroy(fo);
        pango_layout_context_changed(t.layout);
        t.layoutFont = 0;
    }
    // Checked first, so a metrics-mode switch forces the font description to be rebuilt below.
    SyncMetricsMode();
    // fontDesc_ is shared, but each target remembers which font serial its layout was given.
    if (t.layoutFont != fontSerial_) {
        if (fontDesc_)
            pango_font_description_free(fontDesc_);
        fontDesc_ = pango_font_description_new();
        pango_font_description_set_family(fontDesc_, FamilyName(font_.family));
        pango_font_description_set_weight(fontDesc_, (font_.style & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(fontDesc_, (font_.style & 2) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // Points become pixels. Example: 12 pt at 96 dpi is 16 px. Fixed mode rounds to a whole
        // pixel, so 10 pt at 96 dpi (13.33 px) becomes 13.
        double px = std::max(1, font_.size) * double(dpiV_) / 72.0;
        if (gFixedMetrics)
            px = std::max(1.0, std::round(px));
        pango_font_description_set_absolute_size(fontDesc_, px * PANGO_SCALE);
        pango_layout_set_font_description(t.layout, fontDesc_);
        t.layoutFont = fontSerial_;
    }
    return t.layout;
}

void XvtCanvas::SyncMetricsMode()
{
    if (fontEpoch_ == gMetricsEpoch)
        return;
    fontEpoch_ = gMetricsEpoch;
    ++fontSerial_;
    haveMetrics_ = false;
}

XvtFontMetrics XvtCanvas::GetFontMetrics()
{
    // Metrics are cached until the font or the metrics mode changes.
    SyncMetricsMode();
    if (haveMetrics_)
        return metrics_;
    if (gFixedMetrics) {
        // Example: 12 pt at 96 dpi gives p = 16, and then leading 16 / 8 = 2, ascent 16 - 3 = 13
        // and descent 16 / 5 = 3.
        int p = std::max(1, int(std::lround(std::max(1, font_.size) * double(dpiV_) / 72.0)));
        metrics_ = XvtFontMetrics{p / 8, p - p / 5, p / 5};
    } else {
        // Layout(main_) also brings fontDesc_ up to date before it is measured.
        PangoContext* ctx = pango_layout_get_context(Layout(main_));
        // A page's context carries the transform from printer pixels to PDF points, and its metrics
        // come out in the points' scale, not in the printer's pixels the text is drawn in: measure
        // on a context of the same fonts and options without the transform.
        PangoContext* plain = nullptr;
        if (!main_.raster) {
            plain = pango_font_map_create_context(pango_context_get_font_map(ctx));
            pango_cairo_context_set_font_options(plain, pango_cairo_context_get_font_options(ctx));
            ctx = plain;
        }
        PangoFontMetrics* m = pango_context_get_metrics(ctx, fontDesc_, nullptr);
        if (plain)
            g_object_unref(plain);
        // Rounding up to whole pixels keeps ascent and descent from cutting glyphs off.
        int ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
        int descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
        int height = PANGO_PIXELS_CEIL(pango_font_metrics_get_height(m));
        pango_font_metrics_unref(m);
        // The first field is the extra line gap: height minus ascent and descent, at least 0.
        metrics_ = XvtFontMetrics{std::max(0, height - ascent - descent), ascent, descent};
    }
    haveMetrics_ = true;
    return metrics_;
}

namespace {

int FixedCellWidth(const XvtFontMetrics& m)
{
    // Cells are three fifths of the line height. Example: 13 + 3 = 16 gives 9 px.
    int p = m.ascent + m.descent;
    return std::max(1, p * 3 / 5);
}

}  // namespace

int XvtCanvas::TextWidth(const char* text, int len)
{
    if (!text)
        return 0;
    // A negative length means the text runs to its NUL.
    if (len < 0)
        len = int(std::strlen(text));
    if (len == 0)
        return 0;
    // Widths are measured on the drawn text, so dropped control characters add nothing.
    std::string utf8 = DrawnText(text, size_t(len));
    if (gFixedMetrics)
        return int(Utf8Count(utf8.data(), utf8.size())) * FixedCellWidth(GetFontMetrics());
    // Text is always measured on the main target's layout, even while a picture is open.
    PangoLayout* layout = Layout(main_);
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return PANGO_PIXELS(logical.width);
}

// Draws utf8 with its baseline at y from x on; in fixed-metrics mode one character per cell.
void XvtCanvas::TextPath(cairo_t* cr, PangoLayout* layout, int x, int y, const std::string& utf8)
{
    if (!gFixedMetrics) {
        pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
        // The baseline is measured from the layout's top, so moving to y - baseline puts the
        // baseline at y.
        int baseline = pango_layout_get_baseline(layout);
        cairo_move_to(cr, x, y - baseline / double(PANGO_SCALE));
        pango_cairo_show_layout(cr, layout);
        return;
    }
    // Each character is squeezed into its cell when wider and never paints outside it.
    XvtFontMetrics m = GetFontMetrics();
    int cell = FixedCellWidth(m);
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    // i counts characters, not bytes, so each UTF-8 character gets the next cell.
    for (int i = 0; p < end; ++i) {
        const char* next = g_utf8_next_char(p);
        pango_layout_set_text(layout, p, int(next - p));
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double lw = logical.width / double(PANGO_SCALE);
        CairoGuard g(cr);
        // The clip is the cell: one cell wide and ascent plus descent tall, hung from the
        // baseline.
        cairo_rectangle(cr, x + i * cell, y - m.ascent, cell, m.ascent + m.descent);
        cairo_clip(cr);
        cairo_translate(cr, x + i * cell, y);
        // Only wider glyphs are squeezed horizontally; narrower ones stay at their own width,
        // left-aligned.
        if (lw > cell)
            cairo_scale(cr, cell / lw, 1.0);
        cairo_move_to(cr, 0, -baseline);
        pango_cairo_show_layout(cr, layout);
        p = next;
    }
}

void XvtCanvas::DrawText(int x, int y, const char* text, int len)
{
    if (!text)
        return;
    if (len < 0)
        len = int(std::strlen(text));
    if (len == 0)
        return;
    XvtCanvasRect lim = PaintLimit();
    if (lim.IsEmpty())
        return;
    Target& t = Current();
    std::string utf8 = DrawnText(text, size_t(len));
    bool xorMode = mode_ == kXvtModeXor && t.raster;
    XvtFontMetrics m = GetFontMetrics();
    // The width is needed only for an opaque box or for XOR's bounding box.
    int width = opaqueText_ || xorMode ? TextWidth(text, len) : 0;
    XvtCanvasRect boxRect{x, y - m.ascent, x + width, y + m.descent};

    if (!xorMode) {
        CairoGuard g(t.cr);
        ApplyClip(t.cr);
        // An opaque box is painted in the back colour first, from ascent to descent, and the text
        // goes over it.
        if (opaqueText_) {
            SetColor(t.cr, back_);
            cairo_rectangle(t.cr, boxRect.left, boxRect.top, width, m.ascent + m.descent);
            cairo_fill(t.cr);
        }
        SetColor(t.cr, fore_);
        TextPath(t.cr, Layout(t), x, y, utf8);
        return;
    }

    // XOR: glyph pixels flip with the fore colour, the rest of an opaque box with the back colour.
    PangoLayout* layout = Layout(t);
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    // The ink box is padded by a pixel on each side.
    XvtCanvasRect inkRect{x + ink.x - 1, y - baseline + ink.y - 1, x + ink.x + ink.width + 1,
                          y - baseline + ink.y + ink.height + 1};
    if (gFixedMetrics)
        inkRect = XvtCanvasRect{x - 2, y - m.ascent - 2, x + width + 2, y + m.descent + 2};
    XvtCanvasRect box{std::min(inkRect.left, boxRect.left), std::min(inkRect.top, boxRect.top),
                      std::max(inkRect.right, boxRect.right), std::max(inkRect.bottom, boxRect.bottom)};
    box = Intersect(box, lim);
    if (box.IsEmpty())
        return;
    Mask glyphs, back;
    glyphs.Render(*this, box, [&](cairo_t* cr) {
        // The mask gets its own layout on its own cairo_t, given the target layout's font options
        // and fontDesc_, so the glyph shapes match direct drawing.
        PangoLayout* ml = pango_cairo_create_layout(cr);
        pango_layout_set_single_paragraph_mode(ml, TRUE);
        pango_cairo_context_set_font_options(pango_layout_get_context(ml),
                                             pango_cairo_context_get_font_options(pango_layout_get_context(layout)));
        pango_layout_set_font_description(ml, fontDesc_);
        TextPath(cr, ml, x, y, utf8);
        g_object_unref(ml);
    });
    if (opaqueText_) {
        back.Render(*this, box, [&](cairo_t* cr) {
            cairo_rectangle(cr, boxRect.left, boxRect.top, width, m.ascent + m.descent);
            cairo_fill(cr);
        });
    }
    // Glyph pixels take the pen's place and win over the opaque box, so each pixel flips once.
    XorMasks(t, glyphs, fore_, back, back_, kXvtPatSolid);
}

// ---------------------------------------------------------------------------------------------
// Invalid region, updates, scrolling

void XvtCanvas::Invalidate(const XvtCanvasRect* r)
{
    XvtCanvasRect all{0, 0, width_, height_};
    // A null rect invalidates the whole canvas; a given one is normalized and cut to the canvas
    // first.
    XvtCanvasRect x = r ? Intersect(Normalized(*r), all) : all;
    if (x.IsEmpty())
        return;
    cairo_rectangle_int_t c = ToCairo(x);
    cairo_region_union_rectangle(invalid_, &c);
}

bool XvtCanvas::IsUpdateNeeded(const XvtCanvasRect& r) const
{
    XvtCanvasRect n = Normalized(r);
    if (n.IsEmpty())
        return false;
    cairo_rectangle_int_t c = ToCairo(n);
    // During an update the test is against the region being painted, otherwise against the invalid
    // region; any overlap counts.
    cairo_region_t* region = updating_ ? updating_ : invalid_;
    return cairo_region_contains_rectangle(region, &c) != CAIRO_REGION_OVERLAP_OUT;
}

bool XvtCanvas::HasInvalid() const { return !cairo_region_is_empty(invalid_); }

bool XvtCanvas::BeginUpdate(XvtCanvasRect* bounds)
{
    // Nested updates are refused, as is an update with nothing invalid.
    if (updating_ || cairo_region_is_empty(invalid_))
        return false;
    // The invalid region moves into updating_ and invalid_ starts empty, so invalidations made
    // while painting are kept for the next update.
    updating_ = invalid_;
    invalid_ = cairo_region_create();
    cairo_rectangle_int_t e;
    cairo_region_get_extents(updating_, &e);
    if (bounds)
        *bounds = FromCairo(e);
    return true;
}

void XvtCanvas::SetUpdateClip(const XvtCanvasRect* r)
{
    if (!r) {
        EndUpdate();
        return;
    }
    // The rectangle replaces the update region; it is not intersected with it.
    cairo_rectangle_int_t c = ToCairo(Normalized(*r));
    // The same single rectangle as now is a no-op.
    if (updating_ && cairo_region_num_rectangles(updating_) == 1) {
        cairo_rectangle_int_t now;
        cairo_region_get_rectangle(updating_, 0, &now);
        if (std::memcmp(&now, &c, sizeof c) == 0)
            return;
    }
    EndUpdate();
    updating_ = cairo_region_create_rectangle(&c);
}

void XvtCanvas::EndUpdate()
{
    if (updating_)
        cairo_region_destroy(updating_);
    updating_ = nullptr;
}

void XvtCanvas::ScrollRect(const XvtCanvasRect& rect, int dh, int dv)
{
    ++paints_;
    // Scrolling is confined to the rect cut to the canvas; nothing is done for a zero shift.
    XvtCanvasRect r = Intersect(Normalized(rect), XvtCanvasRect{0, 0, width_, height_});
    if (r.IsEmpty() || (dh == 0 && dv == 0))
        return;
    XvtCanvasRect moved{r.left + dh, r.top + dv, r.right + dh, r.bottom + dv};
    // dst is where pixels land inside r: r shifted and cut back to r. Example: r spanning 0 to 100
    // both ways with dv = 10 gives dst rows 10 to 100.
    XvtCanvasRect dst = Intersect(moved, r);
    if (main_.raster && !dst.IsEmpty()) {
        cairo_surface_flush(main_.surface);
        unsigned char* data = cairo_image_surface_get_data(main_.surface);
        int stride = cairo_image_surface_get_stride(main_.surface);
        size_t bytes = size_t(dst.right - dst.left) * 4;
        auto copyRow = [&](int y) {
            std::memmove(data + size_t(y) * stride + size_t(dst.left) * 4,
                         data + size_t(y - dv) * stride + size_t(dst.left - dh) * 4, bytes);
        };
        // Moving down copies bottom-up, so a source row is read before it is overwritten; memmove
        // handles the overlap within a row.
        if (dv > 0) {
            for (int y = dst.bottom - 1; y >= dst.top; --y)
                copyRow(y);
        } else {
            for (int y = dst.top; y < dst.bottom; ++y)
                copyRow(y);
        }
        cairo_surface_mark_dirty(main_.surface);
    }
    // The invalid part of r moves with the pixels; what the pixels left behind needs painting.
    cairo_rectangle_int_t rc = ToCairo(r);
    // Invalid parts inside r move with the pixels and are cut to r; those outside r stay where
    // they are.
    cairo_region_t* inside = cairo_region_copy(invalid_);
    cairo_region_intersect_rectangle(inside, &rc);
    cairo_region_subtract_rectangle(invalid_, &rc);
    cairo_region_translate(inside, dh, dv);
    cairo_region_intersect_rectangle(inside, &rc);
    cairo_region_union(invalid_, inside);
    cairo_region_destroy(inside);
    // What the pixels left is invalidated: in the example above, rows 0 to 10. A PDF canvas moves
    // no pixels but still updates the region.
    cairo_region_t* exposed = cairo_region_create_rectangle(&rc);
    if (!dst.IsEmpty()) {
        cairo_rectangle_int_t dc = ToCairo(dst);
        cairo_region_subtract_rectangle(exposed, &dc);
    }
    cairo_region_union(invalid_, exposed);
    cairo_region_destroy(exposed);
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool XvtCanvas::OpenPicture(const XvtCanvasRect& rect)
{
    XvtCanvasRect r = Normalized(rect);
    // Only one picture may be open at a time.
    if (picture_ || r.IsEmpty())
        return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right - r.left, r.bottom - r.top);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    // The offset lets drawing into the picture use canvas coordinates.
    cairo_surface_set_device_offset(s, -r.left, -r.top);
    picture_ = std::make_unique<Target>();
    picture_->surface = s;
    picture_->cr = cairo_create(s);
    cairo_set_antialias(picture_->cr, CAIRO_ANTIALIAS_NONE);
    picture_->area = r;
    picture_->raster = true;
    return true;
}

std::unique_ptr<XvtPicture> XvtCanvas::ClosePicture()
{
    if (!picture_)
        return nullptr;
    // A reference is taken first, because Release drops the target's own reference.
    cairo_surface_t* s = cairo_surface_reference(picture_->surface);
    XvtCanvasRect r = picture_->area;
    picture_->Release();
    picture_.reset();
    cairo_surface_flush(s);
    // With the offset reset, the picture's pixel (0, 0) is its rect's top-left.
    cairo_surface_set_device_offset(s, 0, 0);
    return std::unique_ptr<XvtPicture>(new XvtPicture(s, r.right - r.left, r.bottom - r.top));
}

void XvtCanvas::DrawPicture(const XvtPicture& pict, const XvtCanvasRect& rect)
{
    XvtCanvasRect r = Normalized(rect);
    if (r.IsEmpty() || pict.width_ <= 0 || pict.height_ <= 0 || PaintLimit().IsEmpty())
        return;
    Target& t = Current();
    CairoGuard g(t.cr);
    ApplyClip(t.cr);
    cairo_translate(t.cr, r.left, r.top);
    // The picture is stretched to fill r. Example: 16 x 16 drawn into 32 x 32 scales by 2.
    cairo_scale(t.cr, double(r.right - r.left) / pict.width_, double(r.bottom - r.top) / pict.height_);
    cairo_set_source_surface(t.cr, pict.surface_, 0, 0);
    // Pictures are pixel images (icons, diagrams): scaled they keep their hard edges.
    cairo_pattern_set_filter(cairo_get_source(t.cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(t.cr, 0, 0, pict.width_, pict.height_);
    cairo_fill(t.cr);
}

// ---------------------------------------------------------------------------------------------
// Pages and raster access

void XvtCanvas::EndPage()
{
    // Only a PDF that is still open ends a page.
    if (!main_.raster && !finished_)
        cairo_show_page(main_.cr);
}

bool XvtCanvas::Finish()
{
    // A raster canvas answers false; a PDF already finished answers true without doing anything
    // more.
    if (main_.raster || finished_)
        return !main_.raster;
    finished_ = true;
    cairo_surface_finish(main_.surface);
    // Status after finishing reports write errors from the whole document.
    bool ok = cairo_surface_status(main_.surface) == CAIRO_STATUS_SUCCESS;
    if (fd_ >= 0) {
        // Success needs the surface, fsync and close all to succeed. fd_ is reset so the
        // descriptor is closed only once.
        ok = fsync(fd_) == 0 && ok;
        ok = close(fd_) == 0 && ok;
        fd_ = -1;
    }
    return ok;
}

bool XvtCanvas::PrintOk() const
{
    // A raster canvas always answers false.
    return !main_.raster && cairo_surface_status(main_.surface) == CAIRO_STATUS_SUCCESS;
}

bool XvtCanvas::WritePng(const char* path) const
{
    if (!path || !main_.raster)
        return false;
    return cairo_surface_write_to_png(main_.surface, path) == CAIRO_STATUS_SUCCESS;
}

XvtPixels XvtCanvas::Pixels() const
{
    XvtPixels out;
    // A PDF canvas gives empty pixels.
    if (!main_.raster)
        return out;
    cairo_surface_flush(main_.surface);
    out.width = width_;
    out.height = height_;
    out.px.resize(size_t(width_) * size_t(height_));
    const unsigned char* data = cairo_image_surface_get_data(main_.surface);
    int stride = cairo_image_surface_get_stride(main_.surface);
    // Rows are copied one at a time to drop cairo's stride padding. Each value is a native-endian
    // 32-bit ARGB pixel.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&out.px[size_t(y) * size_t(width_)], data + size_t(y) * size_t(stride), size_t(width_) * 4);
    return out;
}

bool XvtPixels::ReadPng(const char* path, XvtPixels* out)
{
    if (!path || !out)
        return false;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Whatever format the file decodes to, hand out ARGB32 pixels.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    out->width = w;
    out->height = h;
    out->px.resize(size_t(w) * size_t(h));
    const unsigned char* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out->px[size_t(y) * size_t(w)], data + size_t(y) * size_t(stride), size_t(w) * 4);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return true;
}

// Fontconfig and Pango keep their font caches for the life of the process; the leak checker of
// sanitized builds is told so, so that it reports only leaks of our own.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpangoft2\nleak:libpango-1.0\nleak:libharfbuzz\n";
}
