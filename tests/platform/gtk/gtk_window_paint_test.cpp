// What each window paints, in real GTK windows under a window manager (run under
// scripts/xvfb-test.sh): the task window, raised over the program's other windows, shows its own
// raster and nothing of theirs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "app/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"

#include "gtk_probe.h"
#include "gtk_window.h"

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace {

using gtkwin::StartApp;
using gtkwin::WaitUntil;

long DocHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_UPDATE) {
        xvt_dwin_clear(win, COLOR_WHITE);
        CBRUSH brush{PAT_SOLID, COLOR_BLUE};
        xvt_dwin_set_cbrush(win, &brush);
        RCT r{10, 10, 390, 290};
        xvt_dwin_draw_rect(win, &r);
    }
    return 0;
}

// How many pixels of the screen over part of win's client area (all of it when part is null)
// differ from its raster; -1 when that part is not on the screen.
int ScreenDiffers(WINDOW win, const RCT* part = nullptr)
{
    GtkWidget* area = xvtp_gtk_area(win);
    if (area == nullptr || !gtk_widget_get_mapped(area))
        return -1;
    XvtPixels raster = xvtp_win_pixels(win);
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    if (a.width != raster.width || a.height != raster.height)
        return -1;
    RCT r = part != nullptr ? *part : RCT{0, 0, static_cast<int16_t>(a.height), static_cast<int16_t>(a.width)};
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(area), &x, &y);
    x += a.x + r.left;
    y += a.y + r.top;
    const int width = r.right - r.left, height = r.bottom - r.top;
    GdkWindow* root = gdk_get_default_root_window();
    if (r.right > a.width || r.bottom > a.height || x < 0 || y < 0 || x + width > gdk_window_get_width(root) ||
        y + height > gdk_window_get_height(root))
        return -1;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, x, y, width, height);
    if (pb == nullptr)
        return -1;
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    int channels = gdk_pixbuf_get_n_channels(pb);
    int differ = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const guchar* p = px + j * stride + i * channels;
            uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            if (rgb != (raster.At(r.left + i, r.top + j) & 0xFFFFFFu))
                ++differ;
        }
    g_object_unref(pb);
    return differ;
}

TEST(GtkWindowPainting, TheRaisedTaskWindowShowsOnlyItsOwnRaster)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    WINDOW task = xvtp_task_win();
    // A document window over the task window, as the project manager and a diagram are.
    RCT outer{40, 60, 340, 460};   // top, left, bottom, right
    WINDOW doc = xvt_win_create(W_DOC, &outer, "Document", 0, task, WSF_NONE, EM_ALL, DocHandler, 0);
    ASSERT_NE(doc, NULL_WIN);
    ASSERT_TRUE(WaitUntil([&] { return gtkwin::Active(doc) && ScreenDiffers(doc) == 0; }));

    // The user raises the task window.
    GtkWidget* top = xvtp_gtk_toplevel(task);
    ASSERT_NE(top, nullptr);
    gtkprobe::Xdo({"windowactivate", std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top)))});
    // Where the document lies over the task window's client area, the task window shows its own
    // raster.
    EXPECT_TRUE(WaitUntil([&] { return gtkwin::Active(task) && ScreenDiffers(task, &outer) == 0; }, 5))
        << ScreenDiffers(task, &outer) << " pixels of the task window show something else";
    EXPECT_TRUE(gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_task_raised.png"));

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
