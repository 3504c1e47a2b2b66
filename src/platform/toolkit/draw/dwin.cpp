// The toolkit's drawing calls: each forwards to the raster (XvtCanvas) of the window it names.
// Calls on a dead handle, a control or a window without a raster do nothing and answer nothing.
// While the core delivers a window's E_UPDATE, painting is limited to the rectangle being updated.
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts by field name, not position: the canvas rectangle lists left, top, right, bottom, while
// an RCT is built top, left, bottom, right (see ToRct).
XvtCanvasRect ToCanvas(const RCT& r) { return XvtCanvasRect{r.left, r.top, r.right, r.bottom}; }

// The inverse of ToCanvas above, narrowing each side to the 16-bit coordinates an RCT holds.
RCT ToRct(const XvtCanvasRect& r)
{
    return RCT{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// The window's raster, limited to the area of an update being delivered.
XvtCanvas* Canvas(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (!w || !w->canvas)
        return nullptr;
    // Every call sets or drops the update clip again, so a clip set during an E_UPDATE never
    // outlasts it once updating is back to zero. This is separate from the clip set by
    // xvt_dwin_set_clip, which xvt_dwin_draw_text reads and intersects with the update rectangle
    // itself.
    if (w->updating > 0) {
        XvtCanvasRect r = ToCanvas(w->updating_rect);
        w->canvas->SetUpdateClip(&r);
    } else {
        w->canvas->SetUpdateClip(nullptr);
    }
    return w->canvas;
}

int DeviceDpi(long attr)
{
    long v = xvt_vobj_get_attr(NULL_WIN, attr);
    // Answers 96 for a non-positive answer or one of 10000 or more. For example, 0 from an
    // unanswered query gives 96.
    return v > 0 && v < 10000 ? int(v) : 96;
}

XvtCanvasPen ToCanvas(const CPEN& p)
{
    XvtCanvasPen c{p.width, p.pat, p.style, p.color};
    // Only three cases are painted. PAT_RUBBER becomes a dotted solid line, PAT_SOLID keeps its
    // style, and every other pattern (hollow or a hatch) paints as hollow.
    if (p.pat == PAT_RUBBER) {
        // The rubber-band pen: a dotted solid line.
        c.pat = PAT_SOLID;
        c.style = P_DOT;
    } else if (p.pat != PAT_SOLID) {
        c.pat = PAT_HOLLOW;
    }
    return c;
}

XvtCanvasBrush ToCanvas(const CBRUSH& b)
{
    XvtCanvasBrush c{b.pat, b.color};
    // Relies on the pattern codes from PAT_SOLID to PAT_DIAGCROSS being consecutive; any code
    // outside that range paints nothing.
    if (b.pat < PAT_SOLID || b.pat > PAT_DIAGCROSS)
        c.pat = PAT_HOLLOW;
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Raster hooks of the core

XvtCanvas* xvtp_print_canvas_pending();  // print.cpp

XvtCanvas* xvtp_canvas_new(int width, int height)
{
    // xvtp_print_canvas_pending hands out its canvas once and clears it. So only the window
    // created inside xvt_print_create_win gets the PDF canvas, and every other window gets a
    // raster at the display's resolution.
    if (XvtCanvas* pdf = xvtp_print_canvas_pending())
        return pdf;
    return new XvtCanvas(width, height, DeviceDpi(ATTR_PPI_HORZ), DeviceDpi(ATTR_PPI_VERT));
}

void xvtp_canvas_resize(XvtCanvas* canvas, int width, int height)
{
    if (canvas)
        canvas->Resize(width, height);
}

void xvtp_print_canvas_freed(XvtCanvas* canvas);  // print.cpp

void xvtp_canvas_free(XvtCanvas* canvas)
{
    if (!canvas)
        return;
    // The print side looks first, while the canvas still exists, so a PDF canvas can finish its
    // file before it is deleted.
    xvtp_print_canvas_freed(canvas);
    delete canvas;
}

PICTURE xvtp_pict_copy(PICTURE pict)
{
    if (!pict)
        return nullptr;
    // The copy is released to the caller, who owns it like any other PICTURE.
    return pict->Copy().release();
}

// ---------------------------------------------------------------------------------------------
// Draw tools

DRAW_CTOOLS* xvt_R3FNT_get_normal_ctools(DRAW_CTOOLS* t)
{
    // Null gives null. Otherwise every field is overwritten with the toolkit defaults and t is
    // returned, so the call can be used inline.
    if (!t)
        return nullptr;
    t->pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    t->brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
    t->mode = M_COPY;
    t->fore_color = COLOR_BLACK;
    t->back_color = COLOR_WHITE;
    t->opaque_text = FALSE;
    t->font = FONT{FF_HELVETICA, FS_CONFORM, 12};
    return t;
}

DRAW_CTOOLS* xvt_R3FNT_win_get_draw_ctools(WINDOW win, DRAW_CTOOLS* t)
{
    // Without a raster the defaults of xvt_R3FNT_get_normal_ctools are reported. The pen reported
    // is the one stored by xvt_dwin_set_cpen, which may differ from the one given.
    XvtCanvas* c = Canvas(win);
    if (!t)
        return nullptr;
    if (!c)
        return xvt_R3FNT_get_normal_ctools(t);
    const XvtCanvasPen& p = c->Pen();
    t->pen = CPEN{int16_t(p.width), p.pat, p.style, p.color};
    t->brush = CBRUSH{c->Brush().pat, c->Brush().color};
    t->mode = c->DrawMode();
    t->fore_color = c->ForeColor();
    t->back_color = c->BackColor();
    t->opaque_text = c->OpaqueText() ? TRUE : FALSE;
    const XvtCanvasFont& f = c->Font();
    t->font = FONT{f.family, uint32_t(f.style), f.size};
    return t;
}

void xvt_R3FNT_win_set_draw_ctools(WINDOW win, DRAW_CTOOLS* t)
{
    XvtCanvas* c = Canvas(win);
    if (!c || !t)
        return;
    // Pen and brush go through the dwin setters so they get the same conversion as direct calls;
    // the font goes last, through xvt_R3FNT_win_set_font.
    xvt_dwin_set_cpen(win, &t->pen);
    xvt_dwin_set_cbrush(win, &t->brush);
    // The mode reaches the canvas as given, without the XOR/copy mapping of
    // xvt_dwin_set_draw_mode.
    c->SetDrawMode(t->mode);
    c->SetForeColor(t->fore_color);
    c->SetBackColor(t->back_color);
    c->SetOpaqueText(t->opaque_text != 0);
    xvt_R3FNT_win_set_font(win, &t->font, FALSE);
}

FONT xvt_R3FNT_select_font(int32_t family, uint32_t style, int32_t size)
{
    // Only packs the three values; no font is looked up or checked.
    return FONT{family, style, size};
}

void xvt_R3FNT_win_set_font(WINDOW win, FONT* fontp, BOOLEAN)
{
    XvtCanvas* c = Canvas(win);
    // The third parameter is not used.
    if (c && fontp)
        c->SetFont(XvtCanvasFont{fontp->family, int(fontp->style), fontp->size});
}

void xvt_dwin_set_cpen(WINDOW win, CPEN* cpen)
{
    XvtCanvas* c = Canvas(win);
    if (!c || !cpen)
        return;
    // The canvas keeps the pen as given (pattern and style included), so that the draw tools read
    // back unchanged; what it paints with is decided per figure from these values.
    XvtCanvasPen given{cpen->width, cpen->pat, cpen->style, cpen->color};
    XvtCanvasPen paint = ToCanvas(*cpen);
    // paint and given share width and colour, so this stores paint in every case. For example,
    // PAT_RUBBER is stored as PAT_SOLID with P_DOT, and a hatch as PAT_HOLLOW. Only solid and
    // hollow pens read back unchanged.
    c->SetPen(paint.pat == given.pat && paint.style == given.style ? given : paint);
}

void xvt_dwin_set_cbrush(WINDOW win, CBRUSH* cbrush)
{
    XvtCanvas* c = Canvas(win);
    if (c && cbrush)
        c->SetBrush(ToCanvas(*cbrush));
}

void xvt_dwin_set_std_cpen(WINDOW win, long std_pen)
{
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    switch (std_pen) {
    case TL_PEN_HOLLOW:
        pen.pat = PAT_HOLLOW;
        break;
    case TL_PEN_WHITE:
        pen.color = COLOR_WHITE;
        break;
    case TL_PEN_RUBBER:
        pen.pat = PAT_RUBBER;
        break;
    // An unknown code, including any other standard pen, gives the one-pixel solid black pen.
    default:
        break;
    }
    xvt_dwin_set_cpen(win, &pen);
}

void xvt_dwin_set_draw_mode(WINDOW win, DRAW_MODE mode)
{
    XvtCanvas* c = Canvas(win);
    if (!c)
        return;
    // Both exclusive-or modes flip bits; every other mode paints.
    c->SetDrawMode(mode == M_XOR || mode == M_NOT_XOR ? kXvtModeXor : kXvtModeCopy);
}

void xvt_dwin_set_fore_color(WINDOW win, COLOR color)
{
    if (XvtCanvas* c = Canvas(win))
        c->SetForeColor(color);
}

void xvt_dwin_set_back_color(WINDOW win, COLOR color)
{
    if (XvtCanvas* c = Canvas(win))
        c->SetBackColor(color);
}

void xvt_dwin_set_opaque_text(WINDOW win, BOOLEAN opaque)
{
    if (XvtCanvas* c = Canvas(win))
        c->SetOpaqueText(opaque != 0);
}

// ---------------------------------------------------------------------------------------------
// Primitives

void xvt_dwin_clear(WINDOW win, COLOR col)
{
    if (XvtCanvas* c = Canvas(win)) {
        c->Clear(col);
        // The record of drawn texts is emptied only by a clear that covers the whole raster. It
        // must be outside a picture, with no clip narrower than the raster, and not during an
        // update. A partial clear keeps every entry.
        if (!c->PictureOpen() && c->GetClip() == XvtCanvasRect{0, 0, c->Width(), c->Height()} &&
            xvtp_win(win)->updating == 0)
            xvtp_win(win)->drawn.clear();
    }
}

void xvt_dwin_draw_rect(WINDOW win, RCT* rctp)
{
    // Like each primitive here, this does nothing without a raster or with a null rectangle;
    // Canvas has already limited painting to any update in progress.
    if (XvtCanvas* c = Canvas(win); c && rctp)
        c->DrawRect(ToCanvas(*rctp));
}

void xvt_dwin_draw_roundrect(WINDOW win, RCT* rctp, int oval_width, int oval_height)
{
    if (XvtCanvas* c = Canvas(win); c && rctp)
        c->DrawRoundRect(ToCanvas(*rctp), oval_width, oval_height);
}

void xvt_dwin_draw_oval(WINDOW win, RCT* rctp)
{
    if (XvtCanvas* c = Canvas(win); c && rctp)
        c->DrawOval(ToCanvas(*rctp));
}

void xvt_dwin_draw_arc(WINDOW win, RCT* rctp, int16_t start_x, int16_t start_y, int16_t stop_x, int16_t stop_y)
{
    if (XvtCanvas* c = Canvas(win); c && rctp)
        c->DrawArc(ToCanvas(*rctp), {start_x, start_y}, {stop_x, stop_y});
}

void xvt_dwin_draw_pie(WINDOW win, RCT* rctp, int16_t start_x, int16_t start_y, int16_t stop_x, int16_t stop_y)
{
    if (XvtCanvas* c = Canvas(win); c && rctp)
        c->DrawPie(ToCanvas(*rctp), {start_x, start_y}, {stop_x, stop_y});
}

namespace {

std::vector<XvtCanvasPoint> ToCanvas(const PNT* pts, int n)
{
    // PNT lists v before h (see xvt_dwin_get_draw_pos), while the canvas point takes h first. A
    // negative n gives an empty vector and the loop does not run.
    std::vector<XvtCanvasPoint> out(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = XvtCanvasPoint{pts[i].h, pts[i].v};
    return out;
}

}  // namespace

void xvt_dwin_draw_polygon(WINDOW win, PNT* lpnts, int npnts)
{
    XvtCanvas* c = Canvas(win);
    // A non-positive count returns before anything is converted or drawn.
    if (!c || !lpnts || npnts <= 0)
        return;
    std::vector<XvtCanvasPoint> pts = ToCanvas(lpnts, npnts);
    c->DrawPolygon(pts.data(), npnts);
}

void xvt_dwin_draw_polyline(WINDOW win, PNT* lpnts, int npnts)
{
    XvtCanvas* c = Canvas(win);
    if (!c || !lpnts || npnts <= 0)
        return;
    std::vector<XvtCanvasPoint> pts = ToCanvas(lpnts, npnts);
    c->DrawPolyline(pts.data(), npnts);
}

void xvt_dwin_draw_set_pos(WINDOW win, PNT pnt)
{
    if (XvtCanvas* c = Canvas(win))
        c->SetPos({pnt.h, pnt.v});
}

PNT xvt_dwin_get_draw_pos(WINDOW win)
{
    XvtCanvas* c = Canvas(win);
    if (!c)
        return PNT{0, 0};
    // Reorders the canvas point's h and v into PNT's v, h order. Without a raster the origin is
    // answered.
    return PNT{int16_t(c->Pos().v), int16_t(c->Pos().h)};
}

void xvt_dwin_draw_line(WINDOW win, PNT pnt)
{
    if (XvtCanvas* c = Canvas(win))
        c->DrawLine({pnt.h, pnt.v});
}

void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* s, int len)
{
    XvtCanvas* c = Canvas(win);
    if (!c || !s)
        return;
    c->DrawText(x, y, s, len);
    // On a world's window, the text is kept with its box while it shows (see XvtWindow::drawn),
    // when it reached the raster to stay: not into a picture, nor wholly outside what may be
    // painted, nor in XOR (feedback that is drawn again to go).
    XvtWindow* w = xvtp_win(win);
    // w is not null here, because Canvas found a raster for this handle.
    if (!w->hasWorld || c->PictureOpen() || c->DrawMode() == kXvtModeXor)
        return;
    // A negative len takes the whole NUL-terminated string.
    const std::string text(s, len < 0 ? std::strlen(s) : size_t(len));
    const XvtFontMetrics m = c->GetFontMetrics();
    // y is the baseline. For example, x=10, y=50, ascent 12, descent 3 and width 40 give the box
    // {10, 38, 50, 53}.
    const XvtCanvasRect box{x, y - m.ascent, x + c->TextWidth(text.data(), int(text.size())), y + m.descent};
    XvtCanvasRect lim = c->GetClip();
    if (w->updating > 0) {
        const XvtCanvasRect u = ToCanvas(w->updating_rect);
        lim = XvtCanvasRect{std::max(lim.left, u.left), std::max(lim.top, u.top), std::min(lim.right, u.right),
                            std::min(lim.bottom, u.bottom)};
    }
    // A text is recorded when any part of its box overlaps the limit. For example, box
    // {10,38,50,53} against limit {0,0,100,40} overlaps, because max(38,0)=38 < min(53,40)=40.
    if (std::max(box.left, lim.left) >= std::min(box.right, lim.right) ||
        std::max(box.top, lim.top) >= std::min(box.bottom, lim.bottom))
        return;
    XvtWindow::DrawnText d{ToRct(box), text};
    // Drawing the same text again at the same top-left replaces the earlier entry instead of
    // adding a second, and the new one goes to the end.
    std::erase_if(w->drawn, [&d](const XvtWindow::DrawnText& o) {
        return o.text == d.text && o.box.left == d.box.left && o.box.top == d.box.top;
    });
    w->drawn.push_back(std::move(d));
}

// ---------------------------------------------------------------------------------------------
// Fonts and text

void xvt_dwin_get_font_metrics(WINDOW win, int* leadingp, int* ascentp, int* descentp)
{
    XvtCanvas* c = Canvas(win);
    XvtFontMetrics m = c ? c->GetFontMetrics() : XvtFontMetrics{};
    // Null pointers are skipped, so a caller may ask for one value only. Without a raster the
    // values come from a default XvtFontMetrics.
    if (leadingp)
        *leadingp = m.leading;
    if (ascentp)
        *ascentp = m.ascent;
    if (descentp)
        *descentp = m.descent;
}

int xvt_dwin_get_text_width(WINDOW win, const char* s, int len)
{
    XvtCanvas* c = Canvas(win);
    // Answers 0 without a raster or for a null string.
    return c && s ? c->TextWidth(s, len) : 0;
}

// ---------------------------------------------------------------------------------------------
// Clipping and scrolling

RCT* xvt_dwin_get_clip(WINDOW win, RCT* rctp)
{
    XvtCanvas* c = Canvas(win);
    if (!rctp)
        return nullptr;
    // Without a raster the empty rectangle is answered. Otherwise the canvas's own clip is
    // answered, without the update rectangle.
    if (!c) {
        *rctp = RCT{0, 0, 0, 0};
        return rctp;
    }
    *rctp = ToRct(c->GetClip());
    return rctp;
}

void xvt_dwin_set_clip(WINDOW win, RCT* rctp)
{
    XvtCanvas* c = Canvas(win);
    if (!c)
        return;
    // A null rectangle removes the clip.
    if (!rctp) {
        c->SetClip(nullptr);
        return;
    }
    XvtCanvasRect r = ToCanvas(*rctp);
    c->SetClip(&r);
}

void xvt_dwin_scroll_rect(WINDOW win, RCT* rctp, int dh, int dv)
{
    XvtWindow* w = xvtp_win(win);
    XvtCanvas* c = Canvas(win);
    if (!w || !c || !rctp || (dh == 0 && dv == 0))
        return;
    XvtCanvasRect r = ToCanvas(*rctp);
    // Sorts each pair of sides and clamps to the raster. For example, {-5, 10, 200, 0} on a 100×80
    // raster becomes {0, 0, 100, 10}.
    r = XvtCanvasRect{std::max(0, std::min(r.left, r.right)), std::max(0, std::min(r.top, r.bottom)),
                      std::min(c->Width(), std::max(r.left, r.right)),
                      std::min(c->Height(), std::max(r.top, r.bottom))};
    if (r.IsEmpty())
        return;
    // A pending update inside r moves with the pixels (the core keeps one rectangle: it grows).
    if (w->update_pending) {
        XvtCanvasRect u = ToCanvas(w->update_rect);
        // The pending rectangle is shifted by (dh, dv) and cut to r. For example, u {10,10,30,30}
        // with dv=-5 invalidates {10,5,30,25}; the old area stays invalid too.
        XvtCanvasRect m{std::max(u.left + dh, r.left), std::max(u.top + dv, r.top), std::min(u.right + dh, r.right),
                        std::min(u.bottom + dv, r.bottom)};
        if (!m.IsEmpty()) {
            RCT mr = ToRct(m);
            xvt_dwin_invalidate_rect(win, &mr);
        }
    }
    c->ScrollRect(r, dh, dv);
    // The texts drawn in r move with its pixels.
    for (XvtWindow::DrawnText& d : w->drawn)
        if (d.box.left >= r.left && d.box.top >= r.top && d.box.right <= r.right && d.box.bottom <= r.bottom)
            xvt_rect_offset(&d.box, int16_t(dh), int16_t(dv));
    // The strips that the moved pixels uncovered: the vertical band of width |dh| and the
    // horizontal band of height |dv|.
    XvtCanvasRect strips[2] = {
        dh > 0 ? XvtCanvasRect{r.left, r.top, std::min(r.right, r.left + dh), r.bottom}
               : XvtCanvasRect{std::max(r.left, r.right + dh), r.top, r.right, r.bottom},
        dv > 0 ? XvtCanvasRect{r.left, r.top, r.right, std::min(r.bottom, r.top + dv)}
               : XvtCanvasRect{r.left, std::max(r.top, r.bottom + dv), r.right, r.bottom},
    };
    // With dh zero the first strip is skipped even when not empty.
    if (dh != 0 && !strips[0].IsEmpty()) {
        RCT s = ToRct(strips[0]);
        xvt_dwin_invalidate_rect(win, &s);
    }
    if (dv != 0 && !strips[1].IsEmpty()) {
        RCT s = ToRct(strips[1]);
        xvt_dwin_invalidate_rect(win, &s);
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures

BOOLEAN xvt_dwin_open_pict(WINDOW win, RCT* rctp)
{
    XvtCanvas* c = Canvas(win);
    // FALSE without a raster, for a null rectangle, or when the canvas does not open the picture.
    return c && rctp && c->OpenPicture(ToCanvas(*rctp)) ? TRUE : FALSE;
}

PICTURE xvt_dwin_close_pict(WINDOW win)
{
    XvtCanvas* c = Canvas(win);
    // The closed picture is released to the caller; xvt_pict_destroy frees it.
    return c ? c->ClosePicture().release() : nullptr;
}

void xvt_dwin_draw_pict(WINDOW win, PICTURE pict, RCT* rctp)
{
    if (XvtCanvas* c = Canvas(win); c && pict && rctp)
        c->DrawPicture(*pict, ToCanvas(*rctp));
}

void xvt_pict_destroy(PICTURE pict) { delete pict; }

// ---------------------------------------------------------------------------------------------
// Looking at rasters

bool xvtp_win_write_png(WINDOW win, const char* path)
{
    XvtWindow* w = xvtp_win(win);
    // Reads w->canvas directly, not through Canvas, so looking at a raster leaves its update clip
    // as it was.
    return w && w->canvas && path && w->canvas->WritePng(path);
}

XvtPixels xvtp_win_pixels(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    // Without a raster an empty XvtPixels is answered.
    return w && w->canvas ? w->canvas->Pixels() : XvtPixels{};
}
