// Windows that another client of the display destroyed (XDestroyWindow: a tool of the desktop such
// as `xdotool windowclose`, or any program): each is taken as closed. GTK would destroy the widget
// of such a window behind the driver's back, after GDK had freed what the widget still uses, and the
// driver would go on with windows that it no longer has.
//
// The driver hears of it first: a filter of the display's events sees the X server's DestroyNotify
// before GDK does. The window's GtkWindow lets go of its X window as it does of one that it closes
// itself, unmapped and unrealized (its requests to the window that is gone fail unheard), so that
// GDK finds nothing left to destroy and GTK keeps the widget; the window is hidden (gone) and its
// close goes to the core as the close box's would: its document closes as at any close, asking
// what it asks then in a box of its own (the window it would stand over is gone). A close that the
// core refuses (the user cancelled the question, or a dialog still runs in the window) leaves the
// window open: it shows again, made anew, with all it held. A question of GTK's own that is
// destroyed so is answered as its close box answers it (Cancel).
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/gtk/gtkdrv.h"
#include "platform/gtk/gtkint.h"
#include "platform/toolkit/core.h"

// Last: X11's macros would clash with the names above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace gtkdrv;

namespace {

// Lets go of top's X window, which is gone: GTK unmaps and unrealizes the GtkWindow as when it
// hides it, before GDK destroys the window for its DestroyNotify, so that nothing of GTK's keeps a
// part of it (its frame clock among them); the requests on the window fail, unheard.
void LetGo(GtkWidget* top)
{
    GdkDisplay* d = gtk_widget_get_display(top);
    gdk_x11_display_error_trap_push(d);
    gtk_widget_hide(top);
    gtk_widget_unrealize(top);
    gdk_x11_display_error_trap_pop_ignored(d);
}

GdkFilterReturn OnDisplayFilter(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const auto* e = static_cast<const XEvent*>(xevent);
    if (e->type != DestroyNotify || gDriver == nullptr)
        return GDK_FILTER_CONTINUE;
    GdkDisplay* d = gdk_display_get_default();
    GdkWindow* gone = GDK_IS_X11_DISPLAY(d) ? gdk_x11_window_lookup_for_display(d, e->xdestroywindow.window) : nullptr;
    // A window that GTK destroyed itself is known destroyed by then.
    if (gone == nullptr || gdk_window_is_destroyed(gone))
        return GDK_FILTER_CONTINUE;
    GdkWindow* top = gdk_window_get_toplevel(gone);
    for (auto& [win, n] : gDriver->natives) {
        if (n.top == nullptr || gtk_widget_get_window(n.top) != top)
            continue;
        LetGo(n.top);
        n.shown = false;
        n.gone = true;
        n.closing = false;
        gDriver->dirty = true;
        HandClose(xvtp_win(win));
        return GDK_FILTER_CONTINUE;
    }
    // A question unmapped ends its dialog's run, without an answer: Cancel.
    if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_window(q) == top)
        LetGo(q);
    return GDK_FILTER_CONTINUE;
}

// Whether the core holds the close of w until the dialogs return (the task window's: the end of
// the run).
bool CloseWaitsInCore(XvtWindow* w)
{
    const XvtCore& c = xvtp_core();
    return std::find(c.closesWait.begin(), c.closesWait.end(), w) != c.closesWait.end() ||
           (w == c.task && c.quitWaits);
}

}  // namespace

namespace gtkdrv {

void WatchForeignDestroys() { gdk_window_add_filter(nullptr, OnDisplayFilter, nullptr); }

void StopWatchingForeignDestroys() { gdk_window_remove_filter(nullptr, OnDisplayFilter, nullptr); }

void CloseTaken(XvtWindow* w)
{
    if (Native* n = NativeOf(w))
        n->closing = CloseWaitsInCore(w);
}

bool ShowsAgain(XvtWindow* w, Native& n)
{
    if (!n.gone)
        return true;
    // Its close waits: handed to the core and not yet taken, held by the core until the dialogs
    // return, or being made (the core is in it: a question that it asks).
    const std::vector<XvtWindow*> held = ClosesHeld();
    if (std::find(held.begin(), held.end(), w) != held.end() ||
        (n.closing && (CloseWaitsInCore(w) || xvtp_core().dispatchDepth != 0)))
        return false;
    n.gone = false;
    n.closing = false;
    return true;
}

}  // namespace gtkdrv
