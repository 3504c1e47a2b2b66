// A document window in GTK on an X display (run under xvfb-run): real scroll bars, XOR feedback
// drawn and erased exactly while the mouse drags, timers on real time, the wait cursor, resizing
// from either side and the close box.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"

#include "gtk_window.h"

namespace {

using gtkwin::DifferingPixels;
using gtkwin::WaitUntil;

struct Doc {
    int ticks = 0;
    int sizes = 0;
    int downs = 0, moves = 0, ups = 0;
    bool banding = false;
    PNT anchor{0, 0}, last{0, 0};
    std::vector<SCROLL_CONTROL> vscrolls;
};
Doc gDoc;

void Band(WINDOW win)
{
    // The rubber band: a dotted rectangle in XOR, so drawing it again erases it.
    xvt_dwin_set_draw_mode(win, M_XOR);
    // The band's pen is dotted black in XOR and its brush hollow, so only the outline changes
    // pixels and a second identical draw restores them.
    CPEN pen{1, PAT_RUBBER, P_DOT, COLOR_BLACK};
    xvt_dwin_set_cpen(win, &pen);
    CBRUSH brush{PAT_HOLLOW, COLOR_WHITE};
    xvt_dwin_set_cbrush(win, &brush);
    RCT r;
    // The minimum and maximum of each axis keep the rectangle ordered for a drag in any direction:
    // an anchor at 200,150 and a last point at 20,20 give 20,20 to 200,150.
    xvt_rect_set(&r, std::min(gDoc.anchor.h, gDoc.last.h), std::min(gDoc.anchor.v, gDoc.last.v),
                 std::max(gDoc.anchor.h, gDoc.last.h), std::max(gDoc.anchor.v, gDoc.last.v));
    xvt_dwin_draw_rect(win, &r);
    // Copy mode comes back so that the clear and oval of E_UPDATE paint over the raster instead of
    // inverting it.
    xvt_dwin_set_draw_mode(win, M_COPY);
}

long DocHandler(WINDOW win, EVENT* ep)
{
    switch (ep->type) {
    case E_UPDATE: {
        xvt_dwin_clear(win, COLOR_WHITE);
        CBRUSH brush{PAT_SOLID, COLOR_GREEN};
        xvt_dwin_set_cbrush(win, &brush);
        RCT r{30, 30, 90, 150};
        xvt_dwin_draw_oval(win, &r);
        return 0;
    }
    case E_TIMER: ++gDoc.ticks; return 0;
    case E_SIZE: ++gDoc.sizes; return 0;
    case E_MOUSE_DOWN:
        ++gDoc.downs;
        // At the press the anchor and last point coincide, so the first band is a single point,
        // which the first move erases.
        gDoc.anchor = gDoc.last = ep->v.mouse.where;
        gDoc.banding = true;
        Band(win);
        return 0;
    case E_MOUSE_MOVE:
        if (!gDoc.banding)
            return 0;
        ++gDoc.moves;
        // The old band is erased before last moves; updating last first would leave the previous
        // outline on the raster.
        Band(win);
        gDoc.last = ep->v.mouse.where;
        Band(win);
        return 0;
    case E_MOUSE_UP:
        if (!gDoc.banding)
            return 0;
        ++gDoc.ups;
        // The release erases the last band drawn, which the test checks by comparing the raster
        // with the one from before the drag.
        Band(win);
        gDoc.banding = false;
        return 0;
    case E_VSCROLL: {
        gDoc.vscrolls.push_back(ep->v.scroll.what);
        int pos = xvt_sbar_get_pos(win, VSCROLL);
        // Thumb events carry an absolute position and page events step by 20 from the current one;
        // any other kind keeps the current position.
        if (ep->v.scroll.what == SC_THUMB || ep->v.scroll.what == SC_THUMBTRACK)
            pos = ep->v.scroll.pos;
        else if (ep->v.scroll.what == SC_PAGE_DOWN)
            pos += 20;
        else if (ep->v.scroll.what == SC_PAGE_UP)
            pos -= 20;
        // The result is clamped to the 0..100 range the test sets: a page down from 90 gives 110,
        // which is stored as 100.
        xvt_sbar_set_pos(win, VSCROLL, std::clamp(pos, 0, 100));
        return 0;
    }
    case E_CLOSE: xvt_vobj_destroy(win); return 0;
    default: return 0;
    }
}

// The arguments are split as a shell would split them; the result is true only when xdotool was
// spawned and exited with status 0.
bool Xdotool(const std::string& args)
{
    std::string cmd = "xdotool " + args;
    gint status = -1;
    return g_spawn_command_line_sync(cmd.c_str(), nullptr, nullptr, &status, nullptr) && status == 0;
}

TEST(GtkDocument, ScrollBarsXorFeedbackTimersCursorResizeAndClose)
{
    // The global is reset so that counts and scroll events from an earlier run cannot satisfy this
    // run's waits.
    gDoc = Doc{};
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    RCT rect{300, 300, 540, 620};
    WINDOW doc = xvt_win_create(W_DOC, &rect, "Drawing", 0, xvtp_task_win(),
                                WSF_SIZE | WSF_CLOSE | WSF_HSCROLL | WSF_VSCROLL, EM_ALL, DocHandler, nullptr);
    ASSERT_NE(doc, NULL_WIN);
    xvt_sbar_set_range(doc, VSCROLL, 0, 100);
    xvt_sbar_set_proportion(doc, VSCROLL, 10);
    xvt_sbar_set_pos(doc, VSCROLL, 10);
    // The 30 ms timer makes three E_TIMER ticks arrive well within a wait.
    xvt_timer_create(doc, 30);

    GtkWidget* area = xvtp_gtk_area(doc);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        // The client area is the created rectangle, whose right minus left is 620 - 300 = 320 and
        // whose bottom minus top is 540 - 300 = 240.
        return gtkwin::Settled(doc) && gtk_widget_get_allocated_width(area) == 320 &&
               gtk_widget_get_allocated_height(area) == 240 && DifferingPixels(doc) == 0;
    })) << "the document window shows its raster";
    EXPECT_EQ(gDoc.sizes, 0);

    // The scroll bar is GTK's, set as the program set it: it spans the range, the proportion is
    // its thumb.
    GtkWidget* vbar = nullptr;
    // The search walks every descendant of the toplevel, so the last vertical scroll bar visited
    // is the one kept; the std::function is passed as the foreach data because the C callback
    // cannot capture it.
    std::function<void(GtkWidget*)> find = [&](GtkWidget* w) {
        if (GTK_IS_SCROLLBAR(w) && gtk_orientable_get_orientation(GTK_ORIENTABLE(w)) == GTK_ORIENTATION_VERTICAL)
            vbar = w;
        if (GTK_IS_CONTAINER(w))
            gtk_container_foreach(GTK_CONTAINER(w), [](GtkWidget* k, gpointer f) {
                (*static_cast<std::function<void(GtkWidget*)>*>(f))(k);
            }, &find);
    };
    find(xvtp_gtk_toplevel(doc));
    ASSERT_NE(vbar, nullptr);
    GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(vbar));
    EXPECT_EQ(gtk_adjustment_get_value(adj), 10);
    EXPECT_EQ(gtk_adjustment_get_page_size(adj), 10);
    EXPECT_EQ(gtk_adjustment_get_upper(adj), 100);

    // Timers tick on real time.
    EXPECT_TRUE(WaitUntil([] { return gDoc.ticks >= 3; }));

    // A drag draws the rubber band in XOR; releasing erases it to the last pixel.
    XvtPixels before = xvtp_win_pixels(doc);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    // A widget without its own GdkWindow draws in its parent's, so its allocation offset is added
    // to reach the area's own origin.
    ox += gtk_widget_get_has_window(area) ? 0 : a.x;
    oy += gtk_widget_get_has_window(area) ? 0 : a.y;
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(ox + 20) + " " + std::to_string(oy + 20) +
                        " mousedown 1 mousemove --sync " + std::to_string(ox + 200) + " " +
                        std::to_string(oy + 150)));
    // The pointer moved to origin plus 200,150, so the handler's last point must read 200,150 in
    // area coordinates before the band is fully drawn.
    ASSERT_TRUE(WaitUntil([] { return gDoc.moves > 0 && gDoc.last.h == 200 && gDoc.last.v == 150; }))
        << gDoc.downs << " down, " << gDoc.moves << " moves, last at " << gDoc.last.h << "," << gDoc.last.v;
    XvtPixels banded = xvtp_win_pixels(doc);
    EXPECT_NE(banded, before);
    // The point 100,20 lies on the band's top edge between x 20 and 200; the mask drops the top
    // byte so only the colour is compared with white.
    EXPECT_NE(banded.At(100, 20) & 0xFFFFFF, 0xFFFFFFu) << "the band's top edge shows";
    EXPECT_TRUE(WaitUntil([&] { return DifferingPixels(doc) == 0; })) << "the screen shows the band";
    std::string dir = gtkprobe::ShotDir();
    EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(doc), (dir + "/gtk_document_band.png").c_str()));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(WaitUntil([] { return gDoc.ups == 1; }));
    EXPECT_EQ(xvtp_win_pixels(doc), before);
    EXPECT_TRUE(WaitUntil([&] { return DifferingPixels(doc) == 0; })) << "the screen shows the band erased";

    // A click low in the trough scrolls; the bar follows the position the program sets.
    int bx = 0, by = 0;
    gdk_window_get_origin(gtk_widget_get_window(vbar), &bx, &by);
    GtkAllocation b;
    gtk_widget_get_allocation(vbar, &b);
    if (!gtk_widget_get_has_window(vbar)) {
        bx += b.x;
        by += b.y;
    }
    // The click lands 12 pixels above the bar's bottom end, below a thumb that sits near position
    // 10, so it scrolls the position upward.
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(bx + b.width / 2) + " " +
                        std::to_string(by + b.height - 12) + " click 1"));
    ASSERT_TRUE(WaitUntil([] { return !gDoc.vscrolls.empty(); }));
    EXPECT_GT(xvt_sbar_get_pos(doc, VSCROLL), 10);
    EXPECT_TRUE(WaitUntil([&] { return gtk_adjustment_get_value(adj) == xvt_sbar_get_pos(doc, VSCROLL); }));

    // The wait cursor shows at once.
    xvt_win_set_cursor(doc, CURSOR_WAIT);
    EXPECT_NE(gdk_window_get_cursor(gtk_widget_get_window(area)), nullptr);
    xvt_win_set_cursor(doc, CURSOR_ARROW);

    // The program resizes the window; then the user does (as a window manager would).
    RCT smaller{320, 340, 520, 600};
    xvt_vobj_move(doc, &smaller);
    EXPECT_TRUE(WaitUntil([&] {
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(xvtp_gtk_toplevel(doc)), &x, &y);
        // The smaller rectangle gives 600 - 340 = 260 by 520 - 320 = 200, and the toplevel is
        // placed at x 340, y 320.
        return gtk_widget_get_allocated_width(area) == 260 && gtk_widget_get_allocated_height(area) == 200 &&
               x == 340 && y == 320;
    }));
    int sizesBefore = gDoc.sizes;
    int ww = 0, wh = 0;
    gtk_window_get_size(GTK_WINDOW(xvtp_gtk_toplevel(doc)), &ww, &wh);
    // Growing the toplevel by 40 by 30 takes the client area from 260 by 200 to 300 by 230, which
    // must arrive with a new E_SIZE.
    gtk_window_resize(GTK_WINDOW(xvtp_gtk_toplevel(doc)), ww + 40, wh + 30);
    EXPECT_TRUE(WaitUntil([&] {
        RCT r;
        xvt_vobj_get_client_rect(doc, &r);
        return r.right == 300 && r.bottom == 230 && gDoc.sizes > sizesBefore && DifferingPixels(doc) == 0;
    }));

    // The close box.
    gtk_window_close(GTK_WINDOW(xvtp_gtk_toplevel(doc)));
    // The close request reaches the handler as E_CLOSE, which destroys the window, so it is the
    // handler's destroy that makes the window invalid.
    EXPECT_TRUE(WaitUntil([&] { return !xvt_vobj_is_valid(doc); }));
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
