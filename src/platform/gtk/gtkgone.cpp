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
//
// Until the driver has read that news, the program's own requests on the window fail at the X
// server (BadWindow): those failures end nothing (OnDisplayError), where GDK would end the program.
//
// A box that closes by itself (the wait for another program's lock, once that program let go; a box
// that another client destroyed) goes without the user, while the user may be answering it: a key
// or a click that the user began toward it reaches no window below. The display stamps the moment
// that it closed; a press stamped before it, or within a user's reaction to it, goes nowhere, and
// so does its release.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <set>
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

// The display's time (ms) at which a box last closed by itself, while presses stamped up to a
// user's reaction after it are kept from the windows; and the keys (their codes) and the buttons
// whose press was kept, whose release is kept too.
bool gBoxClosed = false;
guint32 gBoxClosedAt = 0;
// A user's reaction: half a second, or what a test sets (BRENIK_GTK_REACTION_MS: a test's steps
// follow one another faster than a user's, and one that judges the reaction makes it outlast a
// machine that keeps it waiting).
constexpr guint32 kReactionMs = 500;
guint32 gReactionMs = kReactionMs;
std::set<guint16> gKeysKept;
std::set<guint> gButtonsKept;

// Whether a press stamped t was begun toward the box that closed by itself: before it closed, or
// within a reaction to its closing. The first press after that ends the watch.
bool TowardTheBox(guint32 t)
{
    if (!gBoxClosed)
        return false;
    if (static_cast<gint32>(t - gBoxClosedAt) <= static_cast<gint32>(gReactionMs))
        return true;
    gBoxClosed = false;
    return false;
}

// The display's errors: GDK's own handler, which ends the program at an error that no trap of its
// expected. A request of the program on one of its own windows that another client has destroyed
// meanwhile (the driver asking where the window stands, GTK moving or showing it) fails with
// BadWindow or BadDrawable before the program has read the display's news of it: the window is
// taken as closed once the news is read (OnDisplayFilter), and the failure ends nothing. An error
// on anything else goes to GDK's handler as before.
XErrorHandler gGdkErrors = nullptr;

int OnDisplayError(Display* xdisplay, XErrorEvent* e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        // A window that GDK made for the program: looked up in GDK's own table, asking the display
        // nothing (no request may be made from here).
        GdkDisplay* d = gdk_x11_lookup_xdisplay(xdisplay);
        if (d != nullptr && gdk_x11_window_lookup_for_display(d, e->resourceid) != nullptr)
            return 0;
    }
    return gGdkErrors != nullptr ? gGdkErrors(xdisplay, e) : 0;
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

void WatchForeignDestroys()
{
    gdk_window_add_filter(nullptr, OnDisplayFilter, nullptr);
    if (gGdkErrors == nullptr && GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        gGdkErrors = XSetErrorHandler(OnDisplayError);
    const char* reaction = g_getenv("BRENIK_GTK_REACTION_MS");
    char* end = nullptr;
    const long ms = reaction != nullptr ? std::strtol(reaction, &end, 10) : -1;
    gReactionMs = reaction != nullptr && end != reaction && *end == '\0' && ms >= 0 && ms <= 60000
                      ? static_cast<guint32>(ms)
                      : kReactionMs;
}

void StopWatchingForeignDestroys()
{
    gdk_window_remove_filter(nullptr, OnDisplayFilter, nullptr);
    if (gGdkErrors != nullptr) {
        XSetErrorHandler(gGdkErrors);
        gGdkErrors = nullptr;
    }
}

void CloseTaken(XvtWindow* w)
{
    if (Native* n = NativeOf(w))
        n->closing = CloseWaitsInCore(w);
}

void ClosesByItself(GtkWidget* box)
{
    // The display's clock is read through a window of the program that stands: the box's own, or,
    // once another client destroyed it, the window that it stood over, else the task's.
    GdkWindow* gw = gtk_widget_get_realized(box) ? gtk_widget_get_window(box) : nullptr;
    GtkWindow* over = gtk_window_get_transient_for(GTK_WINDOW(box));
    if (gw == nullptr && over != nullptr && gtk_widget_get_realized(GTK_WIDGET(over)))
        gw = gtk_widget_get_window(GTK_WIDGET(over));
    if (gw == nullptr && gDriver != nullptr)
        for (auto& [win, n] : gDriver->natives)
            if (n.top != nullptr && !n.gone && gtk_widget_get_realized(n.top)) {
                gw = gtk_widget_get_window(n.top);
                break;
            }
    if (gw == nullptr || !GDK_IS_X11_WINDOW(gw))
        return;
    gBoxClosedAt = gdk_x11_get_server_time(gw);
    gBoxClosed = true;
}

bool Swallowed(const GdkEvent* e)
{
    switch (e->type) {
    case GDK_KEY_PRESS:
        if (!TowardTheBox(e->key.time))
            return false;
        gKeysKept.insert(e->key.hardware_keycode);
        return true;
    case GDK_KEY_RELEASE:
        return gKeysKept.erase(e->key.hardware_keycode) != 0;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
        if (!TowardTheBox(e->button.time))
            return false;
        gButtonsKept.insert(e->button.button);
        return true;
    case GDK_BUTTON_RELEASE:
        return gButtonsKept.erase(e->button.button) != 0;
    default:
        return false;
    }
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
