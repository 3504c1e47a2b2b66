// Windows of this process in GTK on an X display: the toolkit started with the application's
// top-level window, waits that run the toolkit's loop, and what the screen shows of a window
// against its raster.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

#include "app/evnthdlr.h"
#include "app/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/toolkit.h"

namespace gtkwin {

// GTK started without animations, and the task window ("Brenik", menu bar 20126) opened with a
// top-level window as gApp. Run it under ASSERT_NO_FATAL_FAILURE.
inline void StartApp(DVTopLevelWindow*& app)
{
    app = nullptr;
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    app = new DVTopLevelWindow;
    app->SetTitle("Brenik");
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.menu_bar_ID = 20126;
    cfg.taskwin_title = "Brenik";
    ASSERT_NE(xvtp_app_start(0, nullptr, DispatchEvent, &cfg), NULL_WIN);
}

// Runs the toolkit's loop until cond holds; false after the time-out.
inline bool WaitUntil(const std::function<bool()>& cond, int seconds = 10)
{
    gint64 until = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!cond()) {
        if (g_get_monotonic_time() > until)
            return false;
        xvt_app_process_pending_events();
        g_usleep(2000);
    }
    return true;
}

// How many pixels of what the client area shows differ from the window's raster (as 0xRRGGBB);
// -1 while their sizes differ.
inline int DifferingPixels(WINDOW win)
{
    GtkWidget* area = xvtp_gtk_area(win);
    XvtPixels raster = xvtp_win_pixels(win);
    int w = gtk_widget_get_allocated_width(area);
    int h = gtk_widget_get_allocated_height(area);
    if (w != raster.width || h != raster.height)
        return -1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    int differ = 0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFFu) != (raster.At(x, y) & 0xFFFFFFu))
                ++differ;
    }
    cairo_surface_destroy(s);
    return differ;
}

}  // namespace gtkwin
