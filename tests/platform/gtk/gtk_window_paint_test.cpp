// What each window paints, in real GTK windows under a window manager (run under
// scripts/xvfb-test.sh): the task window, raised, keeps the program's other windows in front of it
// and shows its own raster and nothing of theirs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/tplvlwin.h"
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

TEST(GtkWindowPainting, TheRaisedTaskWindowStaysBehindAndShowsOnlyItsOwnRaster)
{
    if (!gtkprobe::HaveXdotool())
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
    // The document stays in front of it, and the document shows where it lies.
    EXPECT_TRUE(WaitUntil([&] { return gtkwin::Active(task); }));
    const std::vector<gtkprobe::Managed> stack = gtkprobe::Stacking();
    EXPECT_GT(gtkprobe::StackedAt(stack, "Document"), gtkprobe::StackedAt(stack, "Brenik"))
        << gtkprobe::StackingText(stack);
    EXPECT_TRUE(WaitUntil([&] { return ScreenDiffers(doc) == 0; }));
    // The task window paints its own raster, nothing of the document's, also where the document
    // lies over it; beside the document the screen shows it.
    EXPECT_EQ(gtkwin::DifferingPixels(task), 0);
    const RCT beside{static_cast<int16_t>(outer.bottom + 30), 0, static_cast<int16_t>(outer.bottom + 130), 400};
    EXPECT_TRUE(WaitUntil([&] { return ScreenDiffers(task, &beside) == 0; }))
        << ScreenDiffers(task, &beside) << " pixels of the task window show something else";
    EXPECT_TRUE(gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_task_raised.png"));

    xvtp_reset();
    xvtp_gtk_stop();
}

// ---------------------------------------------------------------------------------------------
// A dialog closed over a window

long PaneHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_UPDATE)
        xvt_dwin_clear(win, COLOR_WHITE);
    return 0;
}

long SpecHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_CLOSE || (ep->type == E_CONTROL && ep->v.ctl.id <= 2))
        xvt_vobj_destroy(win);
    return 0;
}

// A diagram's canvas (a pane of its window) holds marks that its own painting does not make, as a
// shape's stale pixel left by a change that invalidated too little; a specification dialog opens
// over it and the user closes it with OK. Every pixel the dialog covered is painted again by the
// program: the marks under it go, in the raster and on the screen.
TEST(GtkWindowPainting, WhatAClosedDialogCoveredIsPaintedAgain)
{
    if (!gtkprobe::HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    RCT outer{40, 60, 540, 660};   // top, left, bottom, right
    WINDOW doc = xvt_win_create(W_DOC, &outer, "Diagram", 0, xvtp_task_win(), WSF_NONE, EM_ALL, DocHandler, 0);
    ASSERT_NE(doc, NULL_WIN);
    RCT inner{0, 0, 500, 600};
    WINDOW canvas = xvt_win_create(W_PLAIN, &inner, "Canvas", 0, doc, WSF_NONE, EM_ALL, PaneHandler, 0);
    ASSERT_NE(canvas, NULL_WIN);
    // What the screen shows of the canvas that its raster does not hold.
    auto screenDiffers = [&] {
        GtkWidget* area = xvtp_gtk_area(doc);
        if (area == nullptr || !gtk_widget_get_mapped(area))
            return -1;
        XvtPixels raster = xvtp_win_pixels(canvas);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(area), &x, &y);
        GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, raster.width, raster.height);
        if (pb == nullptr)
            return -1;
        const guchar* px = gdk_pixbuf_read_pixels(pb);
        const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
        int differ = 0;
        for (int j = 0; j < raster.height; ++j)
            for (int i = 0; i < raster.width; ++i) {
                const guchar* p = px + j * stride + i * channels;
                if (((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) != (raster.At(i, j) & 0xFFFFFFu))
                    ++differ;
            }
        g_object_unref(pb);
        return differ;
    };
    ASSERT_TRUE(WaitUntil([&] { return gtkwin::Active(doc) && screenDiffers() == 0; }));

    // Stale marks all over the canvas, every 8 pixels.
    CBRUSH black{PAT_SOLID, COLOR_BLACK};
    CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cbrush(canvas, &black);
    xvt_dwin_set_cpen(canvas, &none);
    for (int16_t y = 4; y < 500; y += 8)
        for (int16_t x = 4; x < 600; x += 8) {
            RCT dot{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)};
            xvt_dwin_draw_rect(canvas, &dot);
        }
    auto marked = [&](int x, int y) { return (xvtp_win_pixels(canvas).At(x, y) & 0xFFFFFFu) == 0; };
    ASSERT_TRUE(marked(4, 4)) << "the marks are in the canvas's raster";

    // The dialog, where the window manager puts it, and closed with its OK button.
    GdkRectangle covered{0, 0, 0, 0};
    gtkwin::Script user({
        {"the dialog settled", [] { return gtkwin::FrontModal() != NULL_WIN && gtkwin::Settled(gtkwin::FrontModal()); },
         [&] {
             GtkWidget* top = xvtp_gtk_toplevel(gtkwin::FrontModal());
             gdk_window_get_frame_extents(gtk_widget_get_window(top), &covered);
             EXPECT_TRUE(gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_dialog_over_canvas.png"));
             gtkwin::ClickWidget(xvtp_gtk_control(xvt_win_get_ctl(gtkwin::FrontModal(), 1)));
         }},
    });
    user.Start();
    xvt_dlg_create_res(WD_MODAL, 8056, EM_ALL, SpecHandler, 0);
    ASSERT_TRUE(user.Done());
    ASSERT_GT(covered.width, 0);

    // The canvas's place on the screen.
    GtkWidget* area = xvtp_gtk_area(doc);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
    int under = 0;
    auto stillMarked = [&] {
        int left = 0;
        under = 0;
        for (int y = 4; y < 500; y += 8)
            for (int x = 4; x < 600; x += 8) {
                const int rx = ox + x, ry = oy + y;
                if (rx >= covered.x && rx < covered.x + covered.width && ry >= covered.y && ry < covered.y + covered.height) {
                    ++under;
                    left += marked(x, y) ? 1 : 0;
                }
            }
        return left;
    };
    EXPECT_TRUE(WaitUntil([&] { return stillMarked() == 0; }))
        << stillMarked() << " of the " << under << " marks the dialog covered are still there";
    EXPECT_GT(under, 0) << "the dialog lay over the canvas";
    EXPECT_TRUE(WaitUntil([&] { return screenDiffers() == 0; })) << "the screen shows the canvas as painted";
    EXPECT_TRUE(gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_dialog_closed_over_canvas.png"));

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
