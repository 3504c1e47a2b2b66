// The user's input on the driver's windows: keys and the input method, the mouse and the wheel, the
// close box and the focus of top-level windows, the drawing of windows' areas with their panes, and
// scroll bars, whose trough pages where it is pressed. Each action is queued with the core.

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtkdrv.h"
#include "platform/gtk/gtkint.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"

using namespace gtkdrv;

namespace {

// A character that typing gives: not a control character.
bool IsTyped(gunichar u) { return u >= 32 && u != 127 && !(u >= 0x80 && u < 0xA0) && g_unichar_validate(u); }

int KeyCode(guint keyval, bool* isChar)
{
    *isChar = false;
    switch (keyval) {
    case GDK_KEY_BackSpace: return K_BACKSPACE;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return K_TAB;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return K_ENTER;
    case GDK_KEY_Escape: return K_ESC;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return K_DEL;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return K_UP;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return K_DOWN;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return K_RIGHT;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return K_LEFT;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return K_PREV;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return K_NEXT;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return K_LHOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return K_LEND;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return K_INS;
    default: break;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return K_F1 + static_cast<int>(keyval - GDK_KEY_F1);
    // A character key: its Unicode code point, whatever the key (control characters are none).
    gunichar u = gdk_keyval_to_unicode(keyval);
    if (IsTyped(u)) {
        *isChar = true;
        return static_cast<int>(u);
    }
    return -1;
}

// The deepest visible child window of w under (h, v), with the point moved into its coordinates.
XvtWindow* HitChild(XvtWindow* w, int* h, int* v)
{
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        XvtWindow* k = *it;
        if (!IsPane(k))
            continue;
        if (*h >= k->outer.left && *h < k->outer.right && *v >= k->outer.top && *v < k->outer.bottom) {
            *h -= k->outer.left;
            *v -= k->outer.top;
            return HitChild(k, h, v);
        }
    }
    return w;
}

// A close of a top-level window reaches the core after the clicks in that window that came before
// it, even where the display hands it over first: a window manager that takes each press before
// the program does (to raise the window it lands in) holds the press and the rest of a double click
// back, while a close sent straight to the window passes them. So a close that comes while a click
// in its window is in progress (a button down over it on the display, though the program may not
// have the press yet, or a release taken less than the double-click time ago, when the click's
// second half may still come) waits until the click is over; a double click that comes meanwhile
// is taken first, and the core holds the close while the dialog it opens runs.
struct Click {
    XvtWindow* top = nullptr;   // the top-level window pressed in last
    bool down = false;          // a button is down since
    gint64 released = 0;        // when its last release came (the driver's clock, microseconds)
};
Click gClick;

// A close that waits, with the GtkWindow its window had then (a later window at the same address
// has another).
struct HeldClose {
    XvtWindow* w;
    GtkWidget* top;
};
std::vector<HeldClose> gHeldCloses;
guint gHeldSource = 0;
// The closes handed to the core that it has not taken yet: it takes the user's actions one a step
// of whichever of its loops runs, and none runs while the program waits in a box that it asked
// (the wait for another program's lock asks in one): the close is made once the box is answered.
std::vector<HeldClose> gQueuedCloses;

// Whether the close c still stands for its window (a later window at the same address, or none,
// has another GtkWindow).
bool Stands(const HeldClose& c)
{
    Native* n = NativeOf(c.w);
    return n != nullptr && n->top == c.top;
}

void NoteClick(XvtWindow* top, bool down)
{
    gClick.top = top;
    gClick.down = down;
    if (!down)
        gClick.released = g_get_monotonic_time();
}

gint64 DoubleClickUs()
{
    int ms = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
    return gint64(std::max(ms, 0)) * 1000;
}

// Whether the display shows a button down (the window manager may hold the press back from the
// program a while), and whether the pointer is over w's window.
bool ButtonDown(XvtWindow* w, bool* over)
{
    *over = false;
    Native* n = NativeOf(w);
    GdkWindow* gw = n != nullptr && n->top != nullptr ? gtk_widget_get_window(n->top) : nullptr;
    GdkDisplay* d = gw != nullptr ? gdk_window_get_display(gw) : nullptr;
    GdkSeat* seat = d != nullptr ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr)
        return false;
    int x = -1, y = -1;
    GdkModifierType mask = GdkModifierType(0);
    gdk_window_get_device_position(gw, pointer, &x, &y, &mask);
    *over = x >= 0 && y >= 0 && x < gdk_window_get_width(gw) && y < gdk_window_get_height(gw);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

// How long a close of top-level window w still waits for a click in it (microseconds; 0: none is
// in progress): while a button is down over it, or down since a press in it, and the double-click
// time after its last release. A press whose release never came (it went to a window that a grab
// gave it to) ends when the display shows no button down.
gint64 ClickLeft(XvtWindow* w)
{
    bool over = false;
    const bool down = ButtonDown(w, &over);
    if (down && (over || (gClick.top == w && gClick.down)))
        return DoubleClickUs();
    if (gClick.top != w)
        return 0;
    if (gClick.down)
        NoteClick(w, false);
    return std::max<gint64>(0, gClick.released + DoubleClickUs() - g_get_monotonic_time());
}

// Hands on the held closes whose windows' clicks are over, in the order they came, and waits
// again for the rest. A close that waits while a modal dialog runs (the double click opened it, or
// one ran before) goes on at once: the click is over for the core, which makes the close once
// every dialog has returned, and shows it meanwhile.
gboolean PassHeldCloses(gpointer)
{
    gHeldSource = 0;
    if (gDriver == nullptr) {
        gHeldCloses.clear();
        return G_SOURCE_REMOVE;
    }
    // Events still to take come first: this runs again once the display's sources are idle. A
    // display that never stops sending (a pointer moved on and on) holds the closes a while only.
    static int deferred = 0;
    constexpr int kMostDeferrals = 200;
    if (deferred < kMostDeferrals && EventsWaiting()) {
        ++deferred;
        gHeldSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, PassHeldCloses, nullptr, nullptr);
        return G_SOURCE_REMOVE;
    }
    deferred = 0;
    size_t passed = 0;
    gint64 wait = 0;
    for (; passed < gHeldCloses.size(); ++passed) {
        const HeldClose& c = gHeldCloses[passed];
        if (!Stands(c))
            continue;   // gone meanwhile
        if (xvtp_core().modalStack.empty() && (wait = ClickLeft(c.w)) > 0)
            break;
        HandClose(c.w);
    }
    gHeldCloses.erase(gHeldCloses.begin(), gHeldCloses.begin() + long(passed));
    if (!gHeldCloses.empty())
        gHeldSource = g_timeout_add(guint(std::max<gint64>(1, (wait + 999) / 1000)), PassHeldCloses, nullptr);
    return G_SOURCE_REMOVE;
}

// The display asked top-level window w to close (its frame's close box, the window manager, a
// tool): the close goes to the core once no click in w is in progress.
void AskClose(XvtWindow* w)
{
    // Made at once where no click in w has begun and the display has nothing left to hand the
    // program that it sent before the close; held otherwise, never dropped.
    Native* n = NativeOf(w);
    if (gHeldCloses.empty() && ClickLeft(w) == 0 && !EventsWaiting()) {
        HandClose(w);
        return;
    }
    gHeldCloses.push_back(HeldClose{w, n != nullptr ? n->top : nullptr});
    if (gHeldSource == 0)
        PassHeldCloses(nullptr);
}

gboolean OnButton(GtkWidget* area, GdkEventButton* e, gpointer data)
{
    auto* top = static_cast<XvtWindow*>(data);
    if (e->type == GDK_3BUTTON_PRESS)
        return TRUE;
    gtk_widget_grab_focus(area);
    // A click abandons a dead key or compose sequence begun.
    if (Native* n = NativeOf(top); n != nullptr && n->im != nullptr && e->type == GDK_BUTTON_PRESS)
        gtk_im_context_reset(n->im);
    int h = static_cast<int>(e->x);
    int v = static_cast<int>(e->y);
    XvtWindow* w = xvtp_win(top) != nullptr ? HitChild(top, &h, &v) : top;
    EVENT_TYPE t = e->type == GDK_BUTTON_RELEASE ? E_MOUSE_UP
                   : e->type == GDK_2BUTTON_PRESS ? E_MOUSE_DBL
                                                  : E_MOUSE_DOWN;
    bool shift = (e->state & GDK_SHIFT_MASK) != 0;
    bool control = (e->state & GDK_CONTROL_MASK) != 0;
    int button = e->button == 3 ? 1 : e->button == 2 ? 2 : 0;
    NoteClick(top, t != E_MOUSE_UP);
    gDriver->Queue([w, t, h, v, shift, control, button] {
        xvtp_mouse(w, t, h, v, shift, control, button);
    });
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
    auto* top = static_cast<XvtWindow*>(data);
    int h = static_cast<int>(e->x);
    int v = static_cast<int>(e->y);
    XvtWindow* w = xvtp_win(top) != nullptr ? HitChild(top, &h, &v) : top;
    bool shift = (e->state & GDK_SHIFT_MASK) != 0;
    bool control = (e->state & GDK_CONTROL_MASK) != 0;
    // Moves pile up faster than a handler may draw: one move waits at a time, at the newest place.
    gDriver->motion = [w, h, v, shift, control] { xvtp_mouse(w, E_MOUSE_MOVE, h, v, shift, control, 0); };
    if (!gDriver->motionQueued) {
        gDriver->motionQueued = true;
        gDriver->Queue([] {
            gDriver->motionQueued = false;
            auto move = std::move(gDriver->motion);
            gDriver->motion = nullptr;
            if (move)
                move();
        });
    }
    return TRUE;
}

// Keys go to the area's input method first, as in GTK's own text widgets: dead keys, compose
// sequences and the user's input method make their characters, and what it does not take (keys
// that are not characters, or any key while nothing is pending) goes on as the key it is. A key
// held with Control or Alt is a shortcut and goes straight on.
gboolean OnAreaKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    bool shift = (e->state & GDK_SHIFT_MASK) != 0;
    bool control = (e->state & GDK_CONTROL_MASK) != 0;
    Native* n = NativeOf(w);
    bool release = e->type == GDK_KEY_RELEASE;
    if (n != nullptr && n->im != nullptr && (release || (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0)) {
        n->imShift = shift;
        n->imControl = control;
        if (gtk_im_context_filter_keypress(n->im, e))
            return TRUE;
    }
    if (release)
        return FALSE;
    bool isChar = false;
    int ch = KeyCode(e->keyval, &isChar);
    if (ch < 0)
        return FALSE;
    if (control && isChar && ch >= 'a' && ch <= 'z')
        ch = ch - 'a' + 'A';
    if (isChar)
        gDriver->Queue([w, ch, shift, control] { xvtp_char(w, char32_t(ch), shift, control); });
    else
        gDriver->Queue([w, ch, shift, control] { xvtp_key(w, ch, shift, control); });
    return TRUE;
}

// What the input method made: each character typed, with the modifiers of the key that made it.
void OnImCommit(GtkIMContext*, gchar* text, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(w);
    bool shift = n != nullptr && n->imShift;
    bool control = n != nullptr && n->imControl;
    for (const gchar* p = text; *p != '\0'; p = g_utf8_next_char(p)) {
        gunichar u = g_utf8_get_char(p);
        if (IsTyped(u))
            gDriver->Queue([w, u, shift, control] { xvtp_char(w, char32_t(u), shift, control); });
    }
}

void OnImRealize(GtkWidget* area, gpointer im)
{
    gtk_im_context_set_client_window(GTK_IM_CONTEXT(im), gtk_widget_get_window(area));
}

void OnImUnrealize(GtkWidget*, gpointer im) { gtk_im_context_set_client_window(GTK_IM_CONTEXT(im), nullptr); }

gboolean OnImFocus(GtkWidget*, GdkEventFocus* e, gpointer im)
{
    if (e->in)
        gtk_im_context_focus_in(GTK_IM_CONTEXT(im));
    else
        gtk_im_context_focus_out(GTK_IM_CONTEXT(im));
    return FALSE;
}

gboolean OnTopKey(GtkWidget* top, GdkEventKey* e, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    // Escape in a dialog does what its close box does.
    if (IsDialog(w->type) && e->keyval == GDK_KEY_Escape) {
        gDriver->Queue([w] { xvtp_close(w); });
        return TRUE;
    }
    if (IsDialog(w->type) && DialogKey(w, top, e))
        return TRUE;
    // Delete and Backspace edit the text of a window whose text edit takes the keys, before a
    // menu item that shows one of them as its shortcut (Clear, Del) is looked for.
    bool editKey = e->keyval == GDK_KEY_Delete || e->keyval == GDK_KEY_KP_Delete || e->keyval == GDK_KEY_BackSpace;
    if (editKey && (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0 && xvtp_tx_active(w))
        return gtk_window_propagate_key_event(GTK_WINDOW(top), e);
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    AskClose(static_cast<XvtWindow*>(data));
    return TRUE;
}

// Every event of the display goes through here to GTK. GTK drops the close of a window (the window
// manager's, or one sent straight to the window) while a modal window of its group holds the grab
// (a running dialog, a question): the driver takes that close itself, as the window's own, so that
// it reaches the core, which makes it once every dialog has returned.
void OnDisplayEvent(GdkEvent* e, gpointer)
{
    if (Swallowed(e))
        return;
    // What the display tells a window may change how GTK draws it (a key typed into a field, the
    // pointer over a button, the window's focus): it counts as not drawn until GTK has drawn it
    // after the event.
    if (gDriver != nullptr && e->any.window != nullptr && e->type != GDK_EXPOSE) {
        GdkWindow* top = gdk_window_get_toplevel(e->any.window);
        for (auto& [win, n] : gDriver->natives)
            if (n.top != nullptr && gtk_widget_get_window(n.top) == top) {
                WillDraw(win);
                break;
            }
    }
    if (e->type == GDK_DELETE && gDriver != nullptr && e->any.window != nullptr) {
        for (auto& [win, n] : gDriver->natives) {
            if (n.top == nullptr || gtk_widget_get_window(n.top) != e->any.window)
                continue;
            GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(n.top)));
            if (grab != nullptr && gtk_widget_get_toplevel(grab) != n.top) {
                OnDelete(n.top, e, win);
                return;
            }
            break;
        }
    }
    gtk_main_do_event(e);
}

// The message box or modal dialog that is open now, innermost first (null when none is shown).
GtkWidget* OpenModal()
{
    if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q))
        return q;
    XvtWindow* d = ShownModal();
    return d != nullptr ? NativeOf(d)->top : nullptr;
}

// The window manager has taken a window (mapped it): the windows shown before it that belong to
// it can now be given it as their parent (see KeepInFront).
gboolean OnTopMapped(GtkWidget*, GdkEvent*, gpointer)
{
    gDriver->dirty = true;
    return FALSE;
}

// GTK drew the window (after every widget of it): what changed before is on the screen once the
// display has taken the drawing.
gboolean OnTopDrawn(GtkWidget*, cairo_t*, gpointer data)
{
    if (Native* n = NativeOf(static_cast<XvtWindow*>(data))) {
        n->toDraw = false;
        n->drawnUnsynced = true;
    }
    return FALSE;
}

gboolean OnFocusIn(GtkWidget* top, GdkEventFocus*, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    // While a message box or a modal dialog is open it takes every key: another of the program's
    // windows that the user brings to the front gives the front back to it at once, so that it
    // never waits for an answer unseen behind a window that looks active.
    if (GtkWidget* modal = OpenModal(); modal != nullptr && modal != top) {
        gtk_window_present(GTK_WINDOW(modal));
        return FALSE;
    }
    gDriver->Queue([w] {
        if (xvtp_win(w) != nullptr && w != xvtp_task_win() && !IsDialog(w->type)) {
            gDriver->front = w;
            xvtp_activate(w);
        }
    });
    return FALSE;
}

void OnAreaSize(GtkWidget*, GdkRectangle* a, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    int width = a->width;
    int height = a->height;
    Native* n = NativeOf(w);
    if (n == nullptr || n->fixed != nullptr)
        return;
    gDriver->Queue([w, width, height] {
        XvtWindow* live = xvtp_win(w);
        if (live != nullptr && (live->client_width != width || live->client_height != height))
            xvtp_resize(w, width, height);
    });
}

// The rasters of p's panes over what cr shows of p at (ox, oy), newest on top, with theirs.
void DrawPanes(cairo_t* cr, XvtWindow* p, int ox, int oy)
{
    for (XvtWindow* k : p->children) {
        if (!IsPane(k))
            continue;
        int x = ox + k->outer.left;
        int y = oy + k->outer.top;
        cairo_save(cr);
        cairo_rectangle(cr, x, y, k->client_width, k->client_height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, k->canvas->Surface(), x, y);
        cairo_paint(cr);
        cairo_restore(cr);
        DrawPanes(cr, k, x, y);
    }
}

// Draws a window's area, and a pane's lid: a lid shows its pane as the area does, over the
// widgets that lie under the pane.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    if (xvtp_win(w) == nullptr || w->canvas == nullptr)
        return TRUE;
    cairo_set_source_surface(cr, w->canvas->Surface(), 0, 0);
    cairo_paint(cr);
    // Child windows are regions of their parent: their rasters go over it, newest on top.
    DrawPanes(cr, w, 0, 0);
    return TRUE;
}

SCROLL_CONTROL ScrollCode(GtkScrollType s)
{
    switch (s) {
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT: return SC_LINE_UP;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT: return SC_LINE_DOWN;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT: return SC_PAGE_UP;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT: return SC_PAGE_DOWN;
    case GTK_SCROLL_JUMP: return SC_THUMB;
    default: return SC_NONE;
    }
}

// A scroll bar's window and which of its bars it is; while the pointer holds the bar (dragging the
// thumb) the jumps are thumb tracking, and the release ends them with the thumb's last place.
struct ScrollTarget {
    WINDOW win;
    SCROLL_TYPE type;
    bool held = false;
    bool tracked = false;
    int last = 0;
};

void QueueScroll(WINDOW win, SCROLL_TYPE type, SCROLL_CONTROL what, int pos)
{
    gDriver->Queue([win, type, what, pos] {
        if (xvtp_win(win) == nullptr)
            return;
        xvtp_scroll(win, type, what, pos);
        if (xvtp_win(win) != nullptr)
            xvtp_changed(win);
    });
}

gboolean OnScroll(GtkRange* range, GtkScrollType s, gdouble value, gpointer data)
{
    auto* t = static_cast<ScrollTarget*>(data);
    SCROLL_CONTROL what = ScrollCode(s);
    if (gDriver->syncing != 0 || what == SC_NONE)
        return TRUE;
    // GTK offers where the pointer would put the thumb, also past the ends of the bar.
    GtkAdjustment* a = gtk_range_get_adjustment(range);
    value = std::clamp(value, gtk_adjustment_get_lower(a),
                       std::max(gtk_adjustment_get_lower(a), gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a)));
    int pos = static_cast<int>(value + 0.5);
    if (what == SC_THUMB && t->held) {
        what = SC_THUMBTRACK;
        t->tracked = true;
        t->last = pos;
    }
    QueueScroll(t->win, t->type, what, pos);
    // The bar moves when the program sets its position, as the callers expect.
    return TRUE;
}

gboolean OnBarButton(GtkWidget*, GdkEventButton* e, gpointer data)
{
    auto* t = static_cast<ScrollTarget*>(data);
    if (e->type == GDK_BUTTON_PRESS) {
        t->held = true;
        t->tracked = false;
    } else if (e->type == GDK_BUTTON_RELEASE && t->held) {
        t->held = false;
        if (t->tracked)
            QueueScroll(t->win, t->type, SC_THUMB, t->last);
        t->tracked = false;
    }
    return FALSE;
}

// A press in a scroll bar's trough pages towards the pointer, again and again while it is held
// there, until the thumb reaches it; only a press on the thumb drags it. GTK would move the thumb
// to such a press (its setting for the primary button, which a desktop may turn on; the middle
// button; Shift): every bar of the program pages instead, whatever the desktop says.
struct TroughPager {
    GtkWidget* bar = nullptr;
    int side = 0;       // -1 or 1 while a press in the trough pages
    double at = 0;      // where that press is along the bar, as the slider's place is given
    guint repeat = 0;   // the source that pages again while it holds
};

// Where a press fell along the bar: -1 in the trough before the thumb, 1 after it, 0 on the thumb
// or an arrow.
int TroughSide(GtkWidget* bar, double rootX, double rootY, double* along)
{
    GtkWidget* top = gtk_widget_get_toplevel(bar);
    GdkWindow* topWin = gtk_widget_get_window(top);
    int x = 0;
    int y = 0;
    if (topWin == nullptr || !gtk_widget_translate_coordinates(bar, top, 0, 0, &x, &y))
        return 0;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(topWin, &ox, &oy);
    const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(bar)) == GTK_ORIENTATION_VERTICAL;
    // The slider's and the trough's places are in the coordinates of the window the bar draws in:
    // its allocation's, unless the bar has a window of its own.
    GtkAllocation a;
    gtk_widget_get_allocation(bar, &a);
    const int offset = gtk_widget_get_has_window(bar) ? 0 : (vertical ? a.y : a.x);
    const double at = (vertical ? rootY - oy - y : rootX - ox - x) + offset;
    int start = 0;
    int end = 0;
    gtk_range_get_slider_range(GTK_RANGE(bar), &start, &end);
    GdkRectangle trough;
    gtk_range_get_range_rect(GTK_RANGE(bar), &trough);
    const int troughStart = vertical ? trough.y : trough.x;
    const int troughEnd = troughStart + (vertical ? trough.height : trough.width);
    *along = at;
    if (at < troughStart || at >= troughEnd)
        return 0;
    return at < start ? -1 : at >= end ? 1 : 0;
}

void StopPaging(TroughPager* p)
{
    p->side = 0;
    if (p->repeat != 0) {
        g_source_remove(p->repeat);
        p->repeat = 0;
    }
}

// One page as the bar's Page Up and Page Down keys give it: the program's own bars report a page
// scroll, GTK's scrolled lists move by their page.
void PageOnce(TroughPager* p)
{
    g_signal_emit_by_name(p->bar, "move-slider", p->side < 0 ? GTK_SCROLL_PAGE_BACKWARD : GTK_SCROLL_PAGE_FORWARD);
}

gboolean PageAgain(gpointer data)
{
    auto* p = static_cast<TroughPager*>(data);
    int start = 0;
    int end = 0;
    gtk_range_get_slider_range(GTK_RANGE(p->bar), &start, &end);
    if (p->side == 0 || (p->side < 0 ? start <= p->at : end > p->at)) {
        p->repeat = 0;
        return G_SOURCE_REMOVE;
    }
    PageOnce(p);
    return G_SOURCE_CONTINUE;
}

gboolean OnTroughButton(GtkWidget* bar, GdkEventButton* e, gpointer data)
{
    auto* p = static_cast<TroughPager*>(data);
    if (e->type == GDK_BUTTON_RELEASE) {
        if (p->side == 0)
            return FALSE;
        StopPaging(p);
        return TRUE;
    }
    if (e->type != GDK_BUTTON_PRESS)
        return p->side != 0;
    StopPaging(p);
    if (e->button != GDK_BUTTON_PRIMARY && e->button != GDK_BUTTON_MIDDLE)
        return FALSE;
    double along = 0;
    p->side = TroughSide(bar, e->x_root, e->y_root, &along);
    if (p->side == 0)
        return FALSE;
    p->at = along;
    PageOnce(p);
    p->repeat = g_timeout_add(400, [](gpointer data) -> gboolean {
        auto* held = static_cast<TroughPager*>(data);
        held->repeat = g_timeout_add(100, PageAgain, held);
        return G_SOURCE_REMOVE;
    }, p);
    return TRUE;
}

// Makes a press in bar's trough page (connected before any other handler of its presses).
void PageOnTroughPress(GtkWidget* bar)
{
    auto* p = new TroughPager{bar};
    g_object_set_data_full(G_OBJECT(bar), "brenik-trough-pager", p, [](gpointer data) {
        auto* gone = static_cast<TroughPager*>(data);
        StopPaging(gone);
        delete gone;
    });
    g_signal_connect(bar, "button-press-event", G_CALLBACK(OnTroughButton), p);
    g_signal_connect(bar, "button-release-event", G_CALLBACK(OnTroughButton), p);
}

// A wheel turn over a window scrolls the window under the pointer (or the nearest one around it
// that has the bar) as its scroll bar's arrows would: vertically, or horizontally with Shift held.
gboolean OnWheel(GtkWidget*, GdkEventScroll* e, gpointer data)
{
    auto* top = static_cast<XvtWindow*>(data);
    if (xvtp_win(top) == nullptr)
        return FALSE;
    bool horizontal = e->direction == GDK_SCROLL_LEFT || e->direction == GDK_SCROLL_RIGHT;
    bool back = e->direction == GDK_SCROLL_UP || e->direction == GDK_SCROLL_LEFT;
    if (e->direction == GDK_SCROLL_SMOOTH) {
        double dx = 0;
        double dy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &dx, &dy);
        if (dx == 0 && dy == 0)
            return FALSE;
        horizontal = dy == 0;
        back = (horizontal ? dx : dy) < 0;
    }
    if ((e->state & GDK_SHIFT_MASK) != 0 && !horizontal)
        horizontal = true;
    int h = static_cast<int>(e->x);
    int v = static_cast<int>(e->y);
    XvtWindow* w = HitChild(top, &h, &v);
    long need = horizontal ? WSF_HSCROLL : WSF_VSCROLL;
    while (w != nullptr && (w->flags & need) == 0 && w != top)
        w = w->parent;
    if (w == nullptr || (w->flags & need) == 0)
        return FALSE;
    QueueScroll(w, horizontal ? HSCROLL : VSCROLL, back ? SC_LINE_UP : SC_LINE_DOWN, 0);
    return TRUE;
}

}  // namespace

namespace gtkdrv {

// A GTK scroll bar that reports the toolkit's six scroll kinds to bar type of win.
GtkWidget* NewScrollBar(bool vertical, WINDOW win, SCROLL_TYPE type)
{
    GtkWidget* bar = gtk_scrollbar_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
    PageOnTroughPress(bar);
    auto* t = new ScrollTarget{win, type};
    g_signal_connect_data(bar, "change-value", G_CALLBACK(OnScroll), t,
                          [](gpointer p, GClosure*) { delete static_cast<ScrollTarget*>(p); }, GConnectFlags(0));
    g_signal_connect(bar, "button-press-event", G_CALLBACK(OnBarButton), t);
    g_signal_connect(bar, "button-release-event", G_CALLBACK(OnBarButton), t);
    return bar;
}

std::vector<XvtWindow*> ClosesHeld()
{
    // Those whose window went meanwhile are forgotten.
    gQueuedCloses.erase(std::remove_if(gQueuedCloses.begin(), gQueuedCloses.end(),
                                       [](const HeldClose& c) { return !Stands(c); }),
                        gQueuedCloses.end());
    std::vector<XvtWindow*> held;
    for (const std::vector<HeldClose>* closes : {&gQueuedCloses, &gHeldCloses})
        for (const HeldClose& c : *closes)
            if (Stands(c) && std::find(held.begin(), held.end(), c.w) == held.end())
                held.push_back(c.w);
    return held;
}

void HandClose(XvtWindow* w)
{
    const HeldClose c{w, NativeOf(w) != nullptr ? NativeOf(w)->top : nullptr};
    gQueuedCloses.push_back(c);
    gDriver->Queue([c] {
        auto it = std::find_if(gQueuedCloses.begin(), gQueuedCloses.end(),
                               [&c](const HeldClose& q) { return q.w == c.w && q.top == c.top; });
        if (it != gQueuedCloses.end())
            gQueuedCloses.erase(it);
        if (!Stands(c))
            return;
        NativeOf(c.w)->closing = true;
        if (c.w == xvtp_task_win())
            xvtp_request_quit();
        else
            xvtp_close(c.w);
        if (Stands(c))
            CloseTaken(c.w);
    });
}

// A close is judged only once the events that the display sent before it are taken, so that the
// rest of a click that the window manager let go while the close waited (its release, the second
// press of a double click) reaches the core before the close, never after it.
bool EventsWaiting()
{
    GdkDisplay* d = gdk_display_get_default();
    if (d == nullptr)
        return false;
    gdk_display_sync(d);
    return gdk_events_pending();
}

void ShowsRaster(GtkWidget* widget, XvtWindow* w) { g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), w); }

void TakeInput(XvtWindow* w, Native& n)
{
    gtk_widget_add_events(n.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_FOCUS_CHANGE_MASK | GDK_SCROLL_MASK);
    ShowsRaster(n.area, w);
    g_signal_connect(n.area, "button-press-event", G_CALLBACK(OnButton), w);
    g_signal_connect(n.area, "button-release-event", G_CALLBACK(OnButton), w);
    g_signal_connect(n.area, "motion-notify-event", G_CALLBACK(OnMotion), w);
    g_signal_connect(n.area, "key-press-event", G_CALLBACK(OnAreaKey), w);
    g_signal_connect(n.area, "key-release-event", G_CALLBACK(OnAreaKey), w);
    // The user's input method, GTK's simple one (dead keys, compose) without one; the area
    // shows no text being composed, so the method shows it in its own window.
    n.im = gtk_im_multicontext_new();
    gtk_im_context_set_use_preedit(n.im, FALSE);
    g_signal_connect(n.im, "commit", G_CALLBACK(OnImCommit), w);
    g_signal_connect(n.area, "realize", G_CALLBACK(OnImRealize), n.im);
    g_signal_connect(n.area, "unrealize", G_CALLBACK(OnImUnrealize), n.im);
    g_signal_connect(n.area, "focus-in-event", G_CALLBACK(OnImFocus), n.im);
    g_signal_connect(n.area, "focus-out-event", G_CALLBACK(OnImFocus), n.im);
    g_signal_connect(n.area, "scroll-event", G_CALLBACK(OnWheel), w);
    g_signal_connect(n.area, "size-allocate", G_CALLBACK(OnAreaSize), w);
    g_signal_connect(n.top, "delete-event", G_CALLBACK(OnDelete), w);
    g_signal_connect(n.top, "key-press-event", G_CALLBACK(OnTopKey), w);
    g_signal_connect(n.top, "focus-in-event", G_CALLBACK(OnFocusIn), w);
    g_signal_connect(n.top, "map-event", G_CALLBACK(OnTopMapped), nullptr);
    g_signal_connect_after(n.top, "draw", G_CALLBACK(OnTopDrawn), w);
}

void ReadDisplayEvents() { gdk_event_handler_set(OnDisplayEvent, nullptr, nullptr); }

}  // namespace gtkdrv

// The input method shows what it composes by the caret of the text edit that has the keys.
void GtkDriver::ShowCaret(XvtWindow* w, Native& n)
{
    // Keys go to the window itself, or to a pane of it that the program gave the focus.
    XvtWindow* k = xvtp_win(xvtp_core().focus);
    if (k == nullptr || IsControl(k->type) || TopOf(k) != w)
        k = w;
    RCT r;
    if (!xvtp_tx_caret(k, &r))
        return;
    GdkRectangle spot{r.left, r.top, r.right - r.left, r.bottom - r.top};
    for (; k != w; k = k->parent) {
        spot.x += k->outer.left;
        spot.y += k->outer.top;
    }
    if (spot.x != n.imSpot.x || spot.y != n.imSpot.y || spot.width != n.imSpot.width ||
        spot.height != n.imSpot.height) {
        n.imSpot = spot;
        gtk_im_context_set_cursor_location(n.im, &spot);
    }
}

void xvtp_gtk_page_on_trough_press(GtkWidget* scrolled)
{
    for (GtkWidget* bar : {gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled)),
                           gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(scrolled))})
        if (bar != nullptr)
            PageOnTroughPress(bar);
}
