// The GTK driver: windows, menus, controls, input, timers.
#include "platform/gtk/gtkdrv.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtkint.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"

namespace {

bool IsControl(WIN_TYPE t) { return t >= WC_PUSHBUTTON && t <= WC_LISTBUTTON; }
bool IsDialog(WIN_TYPE t) { return t == WD_MODAL || t == WD_MODELESS; }

// What the driver made for one core window.
struct Native {
    GtkWidget* top = nullptr;       // GtkWindow of a top-level window or dialog
    GtkWidget* fixed = nullptr;     // holds the area and the controls of a window with controls
    GtkWidget* scroller = nullptr;  // scrolls the fixed of a dialog larger than the screen
    GtkWidget* overlay = nullptr;   // holds the area of a resizable window and its panes' controls
    GtkWidget* area = nullptr;      // shows the raster
    GtkIMContext* im = nullptr;     // the area's input method
    bool imShift = false;           // the modifiers of the key the input method last read
    bool imControl = false;
    GdkRectangle imSpot{-1, -1, 0, 0};   // the caret as last told to the input method
    GtkWidget* menubar = nullptr;
    GtkWidget* hbar = nullptr;      // the window's own scroll bars
    GtkWidget* vbar = nullptr;
    GtkAccelGroup* accel = nullptr;
    std::map<MENU_TAG, GtkWidget*> items;
    std::string menuShape;          // tags and nesting the menu widgets were built for
    std::set<MENU_TAG> checkable;   // items that have shown a check mark: they keep its room
    GtkWidget* widget = nullptr;    // a control's widget (the scrolled window of a list box or
                                    // of a multi-line edit field)
    GtkWidget* inner = nullptr;     // a list box's tree view, a multi-line edit field's text view
    GtkWidget* ghost = nullptr;     // a radio button's hidden partner, active while it is not
    GtkWidget* lid = nullptr;       // a pane's raster shown over the widgets of panes under it
    GtkListStore* store = nullptr;
    std::pair<int, int> shownSel{-1, -1};   // an edit field's selection as last shown or taken
    bool takeQueued = false;        // an edit field's change waits for the core
    bool taking = false;            // the core is taking an edit field's change
    bool shown = false;
    int posLeft = 0;                // the position last given to the window manager
    int posTop = 0;
    int viewW = 0;                  // a scrolled dialog's view as last laid out (0: not yet)
    int viewH = 0;
    unsigned long paints = 0;       // the paint count of the rasters the area last showed
};

class GtkDriver : public XvtDriver {
public:
    std::map<WINDOW, Native> natives;
    bool motionQueued = false;
    std::function<void()> motion;   // the newest mouse move not yet delivered
    int syncing = 0;
    bool dirty = true;
    WINDOW front = nullptr;
    gint64 startUs = 0;
    guint timerSource = 0;
    guint probeSource = 0;
    GtkCssProvider* css = nullptr;
    GtkWidget* pendingLabel = nullptr;   // the static text before the next control made
    WINDOW shownFocus = nullptr;         // the core's focus as last given to GTK
    unsigned shownAsks = 0;              // and the core's count of asks for it then

    void WindowCreated(WINDOW win) override;
    void WindowDestroyed(WINDOW win) override;
    void WindowChanged(WINDOW win) override;
    void MenuChanged(WINDOW win) override;
    void RasterChanged(WINDOW win, const RCT& rct) override;
    void Beep() override;
    bool WaitForInput(bool block) override;
    void ClipboardWritten() override { xvtp_gtk_clip_written(); }
    void ClipboardReading() override { xvtp_gtk_clip_reading(); }
    bool Printed(const char* path) override { return xvtp_gtk_printed(path); }
    bool DialogFont(long* avgWidth, long* height) override;

    void Queue(std::function<void()> fn);
    void PutAwayUnshownMenus();
    void Flush();
    void ShowChanges();
    void SyncFocus();
    void ShowCaret(XvtWindow* w, Native& n);
    bool AdvanceClock();
    void ArmTimer();
    void MakeTop(XvtWindow* w);
    void MakeControl(XvtWindow* k);
    void SyncTop(XvtWindow* w, Native& n);
    void KeepInFront(XvtWindow* w, Native& n);
    void FitTitle(XvtWindow* w, Native& n);
    void FitScreen(XvtWindow* w, Native& n);
    void MoveTop(XvtWindow* w, Native& n);
    void SyncControl(XvtWindow* k, Native& n);
    void SyncScroll(GtkWidget* bar, const XvtScrollBar& s, bool windowBar = true);
    void MakePaneBars(XvtWindow* w);
    void SyncLids(XvtWindow* w, Native& n);
    void SyncPaneBars(XvtWindow* w, Native& n);
    void BuildMenus(XvtWindow* w, Native& n);
    void SyncMenus(XvtWindow* w, Native& n);
    void Redraw(XvtWindow* w);
};

GtkDriver* gDriver = nullptr;

// The user's input goes to the core, which takes it one action a step of whichever loop runs (see
// xvtp_queue_input); what an action changed is shown when the loop next waits.
void GtkDriver::Queue(std::function<void()> fn)
{
    xvtp_queue_input([fn = std::move(fn)] {
        fn();
        if (gDriver != nullptr)
            gDriver->dirty = true;
    });
}

// The top-level window (task window, document, dialog) that shows w.
XvtWindow* TopOf(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    while (w != nullptr && w->parent != nullptr && w->parent != c.task && !IsDialog(w->type))
        w = w->parent;
    return w;
}

bool WantsTop(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    if (IsControl(w->type) || w->type == W_PRINT || w->type == W_PIXMAP || w->type == W_SCREEN)
        return false;
    return w == c.task || w->parent == nullptr || w->parent == c.task || IsDialog(w->type);
}

// A child window shown as a region of its parent's area: not a control, nor a window that GTK
// shows on its own (the task window's children are the program's other windows).
bool IsPane(XvtWindow* k)
{
    return !WantsTop(k) && !IsControl(k->type) && k->visible && k->canvas != nullptr;
}

Native* NativeOf(WINDOW win)
{
    if (gDriver == nullptr)
        return nullptr;
    auto it = gDriver->natives.find(win);
    return it != gDriver->natives.end() ? &it->second : nullptr;
}

// What the screen's work area leaves a window: the work area less what the window manager puts
// around a window (as it framed the program's windows shown so far).
struct ScreenRoom {
    int left = 0, top = 0;             // the work area's corner
    int width = INT_MAX, height = INT_MAX;
    int frameW = 0, frameH = 0;        // the window manager's frame, across and down
    // Whether w's client area is larger than the room.
    bool Short(const XvtWindow* w) const { return w->client_width > width || w->client_height > height; }
};

ScreenRoom Room()
{
    ScreenRoom r;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* mon = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (mon == nullptr && display != nullptr)
        mon = gdk_display_get_monitor(display, 0);
    if (mon == nullptr || gDriver == nullptr)
        return r;
    GdkRectangle work;
    gdk_monitor_get_workarea(mon, &work);
    for (auto& [win, n] : gDriver->natives) {
        GdkWindow* gw = n.top != nullptr && gtk_widget_get_mapped(n.top) ? gtk_widget_get_window(n.top) : nullptr;
        if (gw == nullptr)
            continue;
        GdkRectangle frame;
        gdk_window_get_frame_extents(gw, &frame);
        r.frameW = std::max(r.frameW, frame.width - gdk_window_get_width(gw));
        r.frameH = std::max(r.frameH, frame.height - gdk_window_get_height(gw));
    }
    r.left = work.x;
    r.top = work.y;
    r.width = work.width - r.frameW;
    r.height = work.height - r.frameH;
    return r;
}

// A label with the toolkit's '~' mnemonic mark turned into GTK's '_' (literal '_' doubled).
std::string Mnemonic(const std::string& text)
{
    std::string r;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_')
            r += "__";
        else if (text[i] == '~' && i + 1 < text.size())
            r += '_';
        else if (text[i] != '~')
            r += text[i];
    }
    return r;
}

// The title a window shows: a dialog without one of its own shows the program's name.
std::string ShownTitle(XvtWindow* w)
{
    return Utf8Shown(IsDialog(w->type) && w->title.empty() ? xvtp_gtk_untitled() : w->title);
}

// The width a dialog needs for the window manager to show its whole title: the text in the bold
// title font (measured in GTK's font, which is not smaller than a title bar's) and room for the
// frame's icon and three buttons, each about a line high and wide, at its sides.
int TitleRoom(GtkWidget* top, const std::string& title)
{
    PangoLayout* l = gtk_widget_create_pango_layout(top, title.c_str());
    PangoFontDescription* f = pango_font_description_copy(pango_context_get_font_description(
        pango_layout_get_context(l)));
    pango_font_description_set_weight(f, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(l, f);
    pango_font_description_free(f);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(l, &width, &height);
    g_object_unref(l);
    return width + 6 * height;
}

// ---------------------------------------------------------------------------------------------
// Input

bool DialogKey(XvtWindow* w, GtkWidget* top, GdkEventKey* e);
gboolean OnScrolledConfigure(GtkWidget* top, GdkEventConfigure* e, gpointer data);
gboolean OnScrolledFramed(GtkWidget* top, GdkEventProperty* e, gpointer data);
void OnScrolledFocus(GtkWindow* top, GtkWidget* focus, gpointer data);
void OnScrolledSize(GtkWidget* scroller, GdkRectangle* at, gpointer data);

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
    auto* w = static_cast<XvtWindow*>(data);
    if (w == xvtp_task_win())
        gDriver->Queue([] { xvtp_request_quit(); });
    else
        gDriver->Queue([w] { xvtp_close(w); });
    return TRUE;
}

// The message box or modal dialog that is open now, innermost first (null when none is shown).
GtkWidget* OpenModal()
{
    if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q))
        return q;
    XvtCore& c = xvtp_core();
    if (c.modalStack.empty())
        return nullptr;
    Native* n = NativeOf(c.modalStack.back());
    return n != nullptr && n->top != nullptr && n->shown && gtk_widget_get_visible(n->top) ? n->top : nullptr;
}

// The window manager has taken a window (mapped it): the windows shown before it that belong to
// it can now be given it as their parent (see KeepInFront).
gboolean OnTopMapped(GtkWidget*, GdkEvent*, gpointer)
{
    gDriver->dirty = true;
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

// How often the rasters an area shows (the window's and its panes') were painted.
unsigned long RasterPaints(XvtWindow* w)
{
    unsigned long n = w->canvas != nullptr ? w->canvas->Paints() : 0;
    for (XvtWindow* k : w->children)
        if (!IsControl(k->type) && !IsDialog(k->type) && !WantsTop(k))
            n += RasterPaints(k);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Controls

void OnClicked(GtkButton*, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    if (gDriver->syncing != 0)
        return;
    gDriver->Queue([k] {
        xvtp_click(k);
        // The check mark is the window handler's to set: show what it decided.
        xvtp_changed(k);
    });
    // Until the handler answers, keep showing the core's state.
    if (Native* n = NativeOf(k))
        if (xvtp_win(k) != nullptr)
            gDriver->SyncControl(k, *n);
}

std::string BufferText(GtkTextBuffer* b)
{
    GtkTextIter from;
    GtkTextIter to;
    gtk_text_buffer_get_bounds(b, &from, &to);
    gchar* t = gtk_text_buffer_get_text(b, &from, &to, FALSE);
    std::string r = GtkText(t);
    g_free(t);
    return r;
}

// Positions in an edit field: the core counts bytes of its text, GTK the characters it shows
// (Utf8Shown: a byte that is no UTF-8 shows as one character).
int ShownOffset(const std::string& text, int bytes)
{
    size_t at = Utf8Floor(text.data(), text.size(), static_cast<size_t>(std::clamp(bytes, 0, static_cast<int>(text.size()))));
    return static_cast<int>(Utf8Count(text.data(), at));
}

int CoreOffset(const std::string& text, int chars)
{
    return static_cast<int>(Utf8Offset(text.data(), text.size(), static_cast<size_t>(std::max(0, chars))));
}

// What an edit field shows: its text (a multi-line field's lines joined by line feeds) and its
// selection, anchor first, in characters.
struct EditShown {
    std::string text;
    int anchor = 0, cursor = 0;
};

EditShown ShownEdit(Native& n)
{
    EditShown e;
    if (n.inner != nullptr) {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(n.inner));
        e.text = BufferText(b);
        GtkTextIter it;
        gtk_text_buffer_get_iter_at_mark(b, &it, gtk_text_buffer_get_selection_bound(b));
        e.anchor = gtk_text_iter_get_offset(&it);
        gtk_text_buffer_get_iter_at_mark(b, &it, gtk_text_buffer_get_insert(b));
        e.cursor = gtk_text_iter_get_offset(&it);
    } else {
        e.text = GtkText(gtk_entry_get_text(GTK_ENTRY(n.widget)));
        e.cursor = gtk_editable_get_position(GTK_EDITABLE(n.widget));
        int from = 0;
        int to = 0;
        e.anchor = gtk_editable_get_selection_bounds(GTK_EDITABLE(n.widget), &from, &to)
                       ? (from == e.cursor ? to : from)
                       : e.cursor;
    }
    return e;
}

// The user typed or moved in an edit field. The core takes the field as it is when the action
// runs: typing over a selection is two changes in GTK (the selection goes, the character comes),
// and a text that GTK no longer shows must never reach the core and come back.
void TakeEdit(WINDOW ctl)
{
    Native* n = NativeOf(ctl);
    if (n == nullptr || xvtp_win(ctl) == nullptr)
        return;
    n->takeQueued = false;
    EditShown e = ShownEdit(*n);
    // Compared as shown: a text of older Latin-1 bytes keeps its bytes until the user edits it.
    if (Utf8Shown(xvtp_ctl_text(ctl)) != e.text) {
        n->taking = true;
        xvtp_set_text(ctl, e.text.c_str());
        n = NativeOf(ctl);
        if (n == nullptr || xvtp_win(ctl) == nullptr)
            return;
        n->taking = false;
        if (Utf8Shown(xvtp_ctl_text(ctl)) != e.text) {
            // The program answered with a text of its own.
            gDriver->SyncControl(ctl, *n);
            return;
        }
    }
    XvtWindow* k = xvtp_win(ctl);
    k->ctl.sel_first = CoreOffset(k->title, std::min(e.anchor, e.cursor));
    k->ctl.sel_last = CoreOffset(k->title, std::max(e.anchor, e.cursor));
    n->shownSel = {k->ctl.sel_first, k->ctl.sel_last};
}

void QueueTakeEdit(gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(k);
    if (gDriver->syncing != 0 || n == nullptr || n->takeQueued)
        return;
    n->takeQueued = true;
    gDriver->Queue([k] { TakeEdit(k); });
}

void OnEditChanged(GtkEditable*, gpointer data) { QueueTakeEdit(data); }
void OnEditMoved(GObject*, GParamSpec*, gpointer data) { QueueTakeEdit(data); }
void OnBufferChanged(GtkTextBuffer*, gpointer data) { QueueTakeEdit(data); }

void OnBufferMark(GtkTextBuffer* b, GtkTextIter*, GtkTextMark* m, gpointer data)
{
    if (m == gtk_text_buffer_get_insert(b) || m == gtk_text_buffer_get_selection_bound(b))
        QueueTakeEdit(data);
}

void OnComboChanged(GtkComboBox* c, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    if (gDriver->syncing != 0)
        return;
    int index = gtk_combo_box_get_active(c);
    if (index < 0)
        return;
    gDriver->Queue([k, index] {
        if (xvtp_win(k) != nullptr && xvt_list_get_sel_index(k) != index)
            xvtp_list_choose(k, index);
        xvtp_changed(k);
    });
}

gboolean OnEditFocus(GtkWidget*, GdkEventFocus*, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    gDriver->Queue([k] {
        if (xvtp_win(k) != nullptr && xvtp_core().focus != k)
            xvtp_focus(k);
    });
    return FALSE;
}

gboolean OnListButton(GtkWidget* view, GdkEventButton* e, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_2BUTTON_PRESS)
        return e->type == GDK_3BUTTON_PRESS;
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<gint>(e->x),
                                       static_cast<gint>(e->y), &path, nullptr, nullptr, nullptr))
        return TRUE;
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_widget_grab_focus(view);
    // The keys go on from the clicked row (the core's selection follows when the click is taken).
    ++gDriver->syncing;
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
    --gDriver->syncing;
    gtk_tree_path_free(path);
    bool dbl = e->type == GDK_2BUTTON_PRESS;
    bool control = (e->state & GDK_CONTROL_MASK) != 0;
    gDriver->Queue([k, index, dbl, control] {
        // The first press of a double click has already selected the element.
        if (dbl)
            xvtp_list_click(k, index, true, control);
        else
            xvtp_list_click(k, index, false, control);
        xvtp_changed(k);
    });
    return TRUE;
}

// A row activated from the keys (Return or Space on it) is double-clicked.
void OnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    if (gDriver->syncing != 0 || gtk_tree_path_get_depth(path) < 1)
        return;
    const int index = gtk_tree_path_get_indices(path)[0];
    gDriver->Queue([k, index] {
        if (xvtp_win(k) == nullptr)
            return;
        xvtp_list_click(k, index, true, false);
        if (xvtp_win(k) != nullptr)
            xvtp_changed(k);
    });
}

// The user changed a list box's selection with the keys: the core takes the rows GTK shows.
void OnListSelection(GtkTreeSelection* sel, gpointer data)
{
    auto* k = static_cast<XvtWindow*>(data);
    if (gDriver->syncing != 0)
        return;
    std::vector<int> rows;
    GList* paths = gtk_tree_selection_get_selected_rows(sel, nullptr);
    for (GList* p = paths; p != nullptr; p = p->next)
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]);
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    gDriver->Queue([k, rows] {
        XvtWindow* w = xvtp_win(k);
        if (w == nullptr || rows.empty())
            return;
        std::vector<int> held;
        for (size_t i = 0; i < w->ctl.elts.size(); ++i)
            if (w->ctl.elts[i].selected)
                held.push_back(static_cast<int>(i));
        if (held != rows)
            xvtp_list_select(k, rows);
        xvtp_changed(k);
    });
}

// ---------------------------------------------------------------------------------------------
// The keys of a dialog: Tab and Shift+Tab go round its controls in the order of its template,
// a group of radio buttons is one stop whose choice the arrow keys move, and Return presses the
// default button. The dialog's raster never takes the focus, so that it cannot swallow the keys.

// The widget that takes the keyboard focus for a control (a list's tree view, a multi-line
// field's text view).
GtkWidget* FocusWidget(Native& n) { return n.inner != nullptr ? n.inner : n.widget; }

// Whether the user can give control k of a dialog the focus: one that takes keys, shown and
// enabled.
bool TakesFocus(XvtWindow* k)
{
    switch (k->type) {
    case WC_PUSHBUTTON:
    case WC_CHECKBOX:
    case WC_RADIOBUTTON:
    case WC_EDIT:
    case WC_LBOX:
    case WC_LISTBUTTON:
        break;
    default:
        return false;
    }
    Native* n = NativeOf(k);
    return k->visible && k->enabled && n != nullptr && n->widget != nullptr;
}

bool SameGroup(XvtWindow* a, XvtWindow* b)
{
    return a->type == WC_RADIOBUTTON && b->type == WC_RADIOBUTTON && a->ctl.group != 0 &&
           a->ctl.group == b->ctl.group;
}

// The control of dialog w whose widget has the keyboard focus in GTK; null when none has.
XvtWindow* FocusedControl(XvtWindow* w, GtkWidget* top)
{
    GtkWidget* f = gtk_window_get_focus(GTK_WINDOW(top));
    if (f == nullptr)
        return nullptr;
    for (XvtWindow* k : w->children) {
        Native* n = NativeOf(k);
        if (n != nullptr && n->widget != nullptr && (f == n->widget || gtk_widget_is_ancestor(f, n->widget)))
            return k;
    }
    return nullptr;
}

// The dialog's Tab stops in template order. A radio group is one stop, at its first button:
// the button that has the focus, else the one chosen, else the first.
std::vector<XvtWindow*> TabStops(XvtWindow* w, XvtWindow* focused)
{
    std::vector<XvtWindow*> stops;
    for (XvtWindow* k : w->children) {
        if (!TakesFocus(k))
            continue;
        if (!stops.empty() && SameGroup(stops.back(), k)) {
            XvtWindow*& held = stops.back();
            if (held != focused && (k == focused || (k->ctl.checked && !held->ctl.checked)))
                held = k;
            continue;
        }
        stops.push_back(k);
    }
    return stops;
}

// Gives control k the focus on the screen, shown as keyboard focus; the core hears of it as it
// does of a click (an edit field through its focus-in).
void ShowFocusOn(GtkWidget* top, XvtWindow* k)
{
    Native* n = NativeOf(k);
    if (n == nullptr)
        return;
    gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
    gtk_widget_grab_focus(FocusWidget(*n));
}

bool DialogKey(XvtWindow* w, GtkWidget* top, GdkEventKey* e)
{
    if ((e->state & GDK_MOD1_MASK) != 0 || xvtp_win(w) == nullptr)
        return false;
    XvtWindow* focused = FocusedControl(w, top);
    switch (e->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: {
        std::vector<XvtWindow*> stops = TabStops(w, focused);
        if (stops.empty())
            return true;
        const bool back = e->keyval == GDK_KEY_ISO_Left_Tab || (e->state & GDK_SHIFT_MASK) != 0;
        auto at = std::find(stops.begin(), stops.end(), focused);
        size_t next = 0;
        if (at == stops.end())
            next = back ? stops.size() - 1 : 0;
        else if (back)
            next = (static_cast<size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
        else
            next = (static_cast<size_t>(at - stops.begin()) + 1) % stops.size();
        ShowFocusOn(top, stops[next]);
        return true;
    }
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: {
        // Within a radio group the arrows choose the button before or after, round the group.
        if (focused == nullptr || focused->type != WC_RADIOBUTTON ||
            (e->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0)
            return false;
        std::vector<XvtWindow*> group;
        for (XvtWindow* k : w->children)
            if ((k == focused || SameGroup(k, focused)) && TakesFocus(k))
                group.push_back(k);
        const bool back = e->keyval == GDK_KEY_Up || e->keyval == GDK_KEY_KP_Up || e->keyval == GDK_KEY_Left ||
                          e->keyval == GDK_KEY_KP_Left;
        auto at = std::find(group.begin(), group.end(), focused);
        if (at == group.end())
            return true;
        size_t i = static_cast<size_t>(at - group.begin());
        XvtWindow* to = group[back ? (i + group.size() - 1) % group.size() : (i + 1) % group.size()];
        ShowFocusOn(top, to);
        if (to != focused)
            gDriver->Queue([to] {
                if (xvtp_win(to) != nullptr && !to->ctl.checked)
                    xvtp_click(to);
                if (xvtp_win(to) != nullptr)
                    xvtp_changed(to);
            });
        return true;
    }
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        // Return presses the default button wherever the focus is, but a push button that has
        // the focus takes it itself (Return on a focused Cancel cancels, as in GTK's own
        // dialogs); a multi-line field takes it as a line break by the core's one rule
        // (Shift+Return in a name, Return in a text area), and a list activates its row as a
        // double click does.
        if ((e->state & GDK_CONTROL_MASK) != 0)
            return false;
        if (focused != nullptr && xvtp_return_breaks_line(focused, (e->state & GDK_SHIFT_MASK) != 0))
            return false;
        if (focused != nullptr && focused->type == WC_LBOX && xvt_list_get_sel_index(focused) >= 0)
            return false;
        XvtWindow* def = focused != nullptr && focused->type == WC_PUSHBUTTON ? focused
                                                                              : xvtp_win(xvtp_default_button(w));
        if (def == nullptr || !TakesFocus(def))
            return false;
        gDriver->Queue([def] {
            if (xvtp_win(def) != nullptr)
                xvtp_click(def);
        });
        return true;
    }
    default:
        return false;
    }
}

// GTK grabs the keyboard and the pointer for a menu as it shows it (a menu of a menu bar, a
// drop-down list's). While the window manager holds them (it is focusing a window that the user
// clicked meanwhile) the grab fails and GTK shows nothing, yet goes on to select an item of the
// menu as if it showed: that asks for the window of a menu that never got one (a critical) and
// leaves the keys to a menu nobody sees. So every menu has its window before it first shows, and
// one that holds the keys without showing is put away (GtkDriver::PutAwayUnshownMenus).
void ReadyToShow(GtkWidget* menu) { gtk_widget_realize(menu); }

GtkWidget* NewControlWidget(XvtWindow* k, Native& n)
{
    std::string text = Utf8Shown(k->title);
    switch (k->type) {
    case WC_PUSHBUTTON: {
        GtkWidget* b = gtk_button_new_with_mnemonic(Mnemonic(text).c_str());
        g_signal_connect(b, "clicked", G_CALLBACK(OnClicked), k);
        if ((k->ctl.flags & CTL_FLAG_DEFAULT) != 0) {
            gtk_widget_set_can_default(b, TRUE);
            gtk_style_context_add_class(gtk_widget_get_style_context(b), "suggested-action");
        }
        return b;
    }
    case WC_CHECKBOX:
    case WC_RADIOBUTTON: {
        GtkWidget* b = nullptr;
        if (k->type == WC_CHECKBOX) {
            b = gtk_check_button_new_with_mnemonic(Mnemonic(text).c_str());
        } else {
            // The core keeps each radio group; GTK's own group would refuse a button that is off
            // alone, so every button has a hidden partner that is on while the button is off.
            n.ghost = gtk_radio_button_new(nullptr);
            g_object_ref_sink(n.ghost);
            b = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(n.ghost),
                                                               Mnemonic(text).c_str());
        }
        g_signal_connect(b, "clicked", G_CALLBACK(OnClicked), k);
        return b;
    }
    case WC_EDIT: {
        if ((k->ctl.flags & CTL_FLAG_MULTILINE) != 0) {
            GtkWidget* view = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
            gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 3);
            gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 3);
            gtk_text_view_set_editable(GTK_TEXT_VIEW(view), (k->ctl.flags & CTL_FLAG_READONLY) == 0);
            // Tab goes to the next field, as in a one-line field.
            gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
            GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
            gtk_text_buffer_set_text(b, text.c_str(), -1);
            g_signal_connect(b, "changed", G_CALLBACK(OnBufferChanged), k);
            g_signal_connect(b, "mark-set", G_CALLBACK(OnBufferMark), k);
            g_signal_connect(view, "focus-in-event", G_CALLBACK(OnEditFocus), k);
            GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
            gtk_container_add(GTK_CONTAINER(sw), view);
            n.inner = view;
            return sw;
        }
        GtkWidget* e = gtk_entry_new();
        if ((k->ctl.flags & CTL_FLAG_PASSWORD) != 0) {
            gtk_entry_set_visibility(GTK_ENTRY(e), FALSE);
            gtk_entry_set_invisible_char(GTK_ENTRY(e), '*');
            gtk_entry_set_input_purpose(GTK_ENTRY(e), GTK_INPUT_PURPOSE_PASSWORD);
        }
        gtk_editable_set_editable(GTK_EDITABLE(e), (k->ctl.flags & CTL_FLAG_READONLY) == 0);
        gtk_entry_set_activates_default(GTK_ENTRY(e), TRUE);
        gtk_entry_set_width_chars(GTK_ENTRY(e), 1);
        gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
        g_signal_connect(e, "changed", G_CALLBACK(OnEditChanged), k);
        g_signal_connect(e, "notify::cursor-position", G_CALLBACK(OnEditMoved), k);
        g_signal_connect(e, "notify::selection-bound", G_CALLBACK(OnEditMoved), k);
        g_signal_connect(e, "focus-in-event", G_CALLBACK(OnEditFocus), k);
        return e;
    }
    case WC_TEXT: {
        GtkWidget* l = gtk_label_new_with_mnemonic(Mnemonic(text).c_str());
        gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(l), text.size() > 24);
        return l;
    }
    case WC_GROUPBOX:
        return gtk_frame_new(text.empty() ? nullptr : text.c_str());
    case WC_LBOX: {
        n.store = gtk_list_store_new(1, G_TYPE_STRING);
        GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(n.store));
        g_object_unref(n.store);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
        GtkCellRenderer* r = gtk_cell_renderer_text_new();
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", r, "text", 0, nullptr);
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)),
                                    (k->ctl.flags & CTL_FLAG_MULTIPLE) != 0 ? GTK_SELECTION_MULTIPLE
                                                                            : GTK_SELECTION_SINGLE);
        g_signal_connect(view, "button-press-event", G_CALLBACK(OnListButton), k);
        g_signal_connect(view, "row-activated", G_CALLBACK(OnRowActivated), k);
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed", G_CALLBACK(OnListSelection), k);
        GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_container_add(GTK_CONTAINER(sw), view);
        n.inner = view;
        return sw;
    }
    case WC_LISTBUTTON: {
        GtkWidget* c = gtk_combo_box_text_new();
        g_signal_connect(c, "changed", G_CALLBACK(OnComboChanged), k);
        GList* menus = gtk_menu_get_for_attach_widget(c);
        for (GList* m = menus; m != nullptr; m = m->next)
            ReadyToShow(GTK_WIDGET(m->data));
        return c;
    }
    case WC_HSCROLL:
    case WC_VSCROLL: {
        return NewScrollBar(k->type == WC_VSCROLL, k, HVSCROLL);
    }
    default:
        return gtk_label_new("");
    }
}

// ---------------------------------------------------------------------------------------------
// Menus

struct MenuTarget {
    WINDOW win;
    MENU_TAG tag;
};

// How many menu items the user has chosen (a click, a key, an accelerator) and the last one's tag:
// the probe shows them, so that a test knows its click on an item chose it.
unsigned gMenuChoices = 0;
MENU_TAG gLastMenuChoice = 0;

void OnMenuActivate(GtkMenuItem*, gpointer data)
{
    auto* t = static_cast<MenuTarget*>(data);
    if (gDriver->syncing != 0)
        return;
    ++gMenuChoices;
    gLastMenuChoice = t->tag;
    GdkModifierType state{};
    gtk_get_current_event_state(&state);
    bool shift = (state & GDK_SHIFT_MASK) != 0;
    bool control = (state & GDK_CONTROL_MASK) != 0;
    WINDOW win = t->win;
    MENU_TAG tag = t->tag;
    gDriver->Queue([win, tag, shift, control] {
        xvtp_choose(win, tag, shift, control);
        if (xvtp_win(win) != nullptr)
            gDriver->MenuChanged(win);
    });
    // A check item shows the core's mark until the handler changes it.
    if (Native* n = NativeOf(win))
        if (XvtWindow* w = xvtp_win(win))
            gDriver->SyncMenus(w, *n);
}

// "Ctrl+Z", "Shift+Del", "F1" to a GTK key and modifiers; false when not understood.
bool ParseAccel(const std::string& text, guint* key, GdkModifierType* mods)
{
    *mods = GdkModifierType(0);
    std::string rest = text;
    for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size())
            break;
        std::string m = rest.substr(0, plus);
        if (g_ascii_strcasecmp(m.c_str(), "Ctrl") == 0)
            *mods = GdkModifierType(*mods | GDK_CONTROL_MASK);
        else if (g_ascii_strcasecmp(m.c_str(), "Shift") == 0)
            *mods = GdkModifierType(*mods | GDK_SHIFT_MASK);
        else if (g_ascii_strcasecmp(m.c_str(), "Alt") == 0)
            *mods = GdkModifierType(*mods | GDK_MOD1_MASK);
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    static const std::pair<const char*, guint> kNames[] = {
        {"Del", GDK_KEY_Delete}, {"Delete", GDK_KEY_Delete}, {"Ins", GDK_KEY_Insert},
        {"Insert", GDK_KEY_Insert}, {"Bksp", GDK_KEY_BackSpace}, {"Backspace", GDK_KEY_BackSpace},
        {"Esc", GDK_KEY_Escape}, {"Enter", GDK_KEY_Return}, {"Home", GDK_KEY_Home},
        {"End", GDK_KEY_End}, {"PgUp", GDK_KEY_Page_Up}, {"PgDn", GDK_KEY_Page_Down},
        {"Tab", GDK_KEY_Tab},
    };
    for (const auto& [name, k] : kNames) {
        if (g_ascii_strcasecmp(rest.c_str(), name) == 0) {
            *key = k;
            return true;
        }
    }
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
        int f = std::atoi(rest.c_str() + 1);
        if (f >= 1 && f <= 12) {
            *key = GDK_KEY_F1 + static_cast<guint>(f - 1);
            return true;
        }
    }
    if (rest.size() == 1) {
        *key = gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<guchar>(rest[0])));
        return true;
    }
    return false;
}

void Shape(Native& n, const std::vector<XvtMenuItem>& items, std::string* out)
{
    for (const XvtMenuItem& m : items) {
        *out += m.separator ? "-" : std::to_string(m.tag);
        if (m.checked)
            n.checkable.insert(m.tag);
        if (n.checkable.count(m.tag) != 0)
            *out += "c";
        if (!m.items.empty()) {
            *out += "(";
            Shape(n, m.items, out);
            *out += ")";
        }
        *out += ",";
    }
}

GtkWidget* BuildMenu(XvtWindow* w, Native& n, const std::vector<XvtMenuItem>& items, bool bar)
{
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    if (!bar)
        gtk_menu_set_accel_group(GTK_MENU(shell), n.accel);
    for (const XvtMenuItem& m : items) {
        GtkWidget* item = nullptr;
        if (m.separator) {
            item = gtk_separator_menu_item_new();
        } else {
            XvtMenuText t = xvtp_menu_text(m.text);
            std::string label = Mnemonic(m.text.substr(0, m.text.find('\t')));
            if (!m.items.empty() || bar || n.checkable.count(m.tag) == 0) {
                item = gtk_menu_item_new_with_mnemonic(Utf8Shown(label).c_str());
            } else {
                item = gtk_check_menu_item_new_with_mnemonic(Utf8Shown(label).c_str());
            }
            if (!m.items.empty()) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(w, n, m.items, false));
            } else {
                auto* target = new MenuTarget{w, m.tag};
                g_signal_connect_data(item, "activate", G_CALLBACK(OnMenuActivate), target,
                                      [](gpointer p, GClosure*) { delete static_cast<MenuTarget*>(p); },
                                      GConnectFlags(0));
                guint key = 0;
                GdkModifierType mods{};
                if (!t.accel.empty() && ParseAccel(t.accel, &key, &mods))
                    gtk_widget_add_accelerator(item, "activate", n.accel, key, mods, GTK_ACCEL_VISIBLE);
            }
            n.items[m.tag] = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
    if (!bar)
        ReadyToShow(shell);
    return shell;
}

// A window about to go puts its menus away first (opened with a click, F10 or a mnemonic, a
// submenu open, the keyboard held): a menu bar torn out of its window while in use would set the
// mnemonics of the box that held it, which is no window. A window goes with its menu open when the
// user asked to close it while the program waited (for another program's clipboard, say) and went
// on into its menus before the close was done.
void CloseMenus(Native& n)
{
    if (n.menubar != nullptr)
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(n.menubar));
}

void SyncItems(Native& n, const std::vector<XvtMenuItem>& items)
{
    for (const XvtMenuItem& m : items) {
        if (m.separator)
            continue;
        auto it = n.items.find(m.tag);
        if (it == n.items.end())
            continue;
        GtkWidget* item = it->second;
        gtk_widget_set_sensitive(item, m.enabled);
        std::string label = Utf8Shown(Mnemonic(m.text.substr(0, m.text.find('\t'))));
        if (label != gtk_menu_item_get_label(GTK_MENU_ITEM(item)))
            gtk_menu_item_set_label(GTK_MENU_ITEM(item), label.c_str());
        if (GTK_IS_CHECK_MENU_ITEM(item))
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), m.checked);
        SyncItems(n, m.items);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void GtkDriver::BuildMenus(XvtWindow* w, Native& n)
{
    if (n.menubar != nullptr) {
        gtk_widget_destroy(n.menubar);
        n.menubar = nullptr;
    }
    n.items.clear();
    n.menuShape.clear();
    Shape(n, w->menubar, &n.menuShape);
    if (w->menubar.empty())
        return;
    n.menubar = BuildMenu(w, n, w->menubar, true);
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(n.top));
    gtk_box_pack_start(GTK_BOX(box), n.menubar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), n.menubar, 0);
    gtk_widget_show_all(n.menubar);
    SyncMenus(w, n);
}

void GtkDriver::SyncMenus(XvtWindow* w, Native& n)
{
    std::string shape;
    Shape(n, w->menubar, &shape);
    if (shape != n.menuShape) {
        BuildMenus(w, n);
        return;
    }
    ++syncing;
    SyncItems(n, w->menubar);
    --syncing;
}

void GtkDriver::MakeTop(XvtWindow* w)
{
    Native& n = natives[w];
    n.top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    n.accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(n.top), n.accel);
    gtk_window_set_title(GTK_WINDOW(n.top), ShownTitle(w).c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(n.top), box);

    n.area = gtk_drawing_area_new();
    // A dialog's keys are its controls': its raster would hold the focus where nothing shows it.
    gtk_widget_set_can_focus(n.area, !IsDialog(w->type));
    gtk_widget_add_events(n.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_FOCUS_CHANGE_MASK | GDK_SCROLL_MASK);
    g_signal_connect(n.area, "draw", G_CALLBACK(OnDraw), w);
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

    bool hasControls = std::any_of(w->children.begin(), w->children.end(),
                                   [](XvtWindow* k) { return IsControl(k->type); });
    bool fixedSize = IsDialog(w->type) || hasControls;
    GtkWidget* grid = gtk_grid_new();
    gtk_box_pack_start(GTK_BOX(box), grid, TRUE, TRUE, 0);
    if (fixedSize) {
        // Controls sit at their template positions over the raster.
        n.fixed = gtk_fixed_new();
        gtk_widget_set_size_request(n.area, w->client_width, w->client_height);
        gtk_fixed_put(GTK_FIXED(n.fixed), n.area, 0, 0);
        if (IsDialog(w->type) && Room().Short(w)) {
            // A dialog larger than the screen's work area (a large desktop font) scrolls within
            // it, and the keyboard focus brings the control it reaches into view.
            n.scroller = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(n.scroller), FALSE);
            gtk_container_add(GTK_CONTAINER(n.scroller), n.fixed);
            GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(n.scroller));
            if (GTK_IS_VIEWPORT(viewport)) {
                gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
                // The view follows the focus by the dialog's own rule (ShowFocusedControl), not by
                // GTK's, which would cut off a wide field's label.
                gtk_container_set_focus_hadjustment(GTK_CONTAINER(viewport), nullptr);
                gtk_container_set_focus_vadjustment(GTK_CONTAINER(viewport), nullptr);
            }
            // The window's own focus is followed, not its containers': GTK may give a window the
            // focus without telling the containers that hold it (the first control that takes it,
            // when the one the dialog had was disabled before it showed).
            g_signal_connect_after(n.top, "set-focus", G_CALLBACK(OnScrolledFocus), w);
            g_signal_connect_after(n.scroller, "size-allocate", G_CALLBACK(OnScrolledSize), w);
            xvtp_gtk_page_on_trough_press(n.scroller);
            gtk_grid_attach(GTK_GRID(grid), n.scroller, 0, 0, 1, 1);
            g_signal_connect(n.top, "configure-event", G_CALLBACK(OnScrolledConfigure), w);
            g_signal_connect(n.top, "property-notify-event", G_CALLBACK(OnScrolledFramed), w);
        } else {
            gtk_grid_attach(GTK_GRID(grid), n.fixed, 0, 0, 1, 1);
        }
    } else {
        gtk_widget_set_hexpand(n.area, TRUE);
        gtk_widget_set_vexpand(n.area, TRUE);
        // Controls that panes (child windows) make float over the raster at their places.
        n.overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(n.overlay), n.area);
        gtk_grid_attach(GTK_GRID(grid), n.overlay, 0, 0, 1, 1);
    }
    if ((w->flags & WSF_VSCROLL) != 0) {
        n.vbar = NewScrollBar(true, w, VSCROLL);
        gtk_grid_attach(GTK_GRID(grid), n.vbar, 1, 0, 1, 1);
    }
    if ((w->flags & WSF_HSCROLL) != 0) {
        n.hbar = NewScrollBar(false, w, HSCROLL);
        gtk_grid_attach(GTK_GRID(grid), n.hbar, 0, 1, 1, 1);
    }
    gtk_widget_show_all(box);
    FitScreen(w, n);
    BuildMenus(w, n);

    // The window is as large as its client area plus what GTK puts around it.
    int extraH = 0;
    int extraW = 0;
    int minimum = 0;
    int natural = 0;
    if (n.menubar != nullptr) {
        gtk_widget_get_preferred_height(n.menubar, &minimum, &natural);
        extraH += natural;
    }
    if (n.hbar != nullptr) {
        gtk_widget_get_preferred_height(n.hbar, &minimum, &natural);
        extraH += natural;
    }
    if (n.vbar != nullptr) {
        gtk_widget_get_preferred_width(n.vbar, &minimum, &natural);
        extraW += natural;
    }
    if (n.scroller != nullptr) {
        gtk_widget_get_preferred_width(n.scroller, &minimum, &natural);
        extraW += natural - w->client_width;
        gtk_widget_get_preferred_height(n.scroller, &minimum, &natural);
        extraH += natural - w->client_height;
    }
    gtk_window_set_default_size(GTK_WINDOW(n.top), std::max(1, w->client_width + extraW),
                                std::max(1, w->client_height + extraH));
    n.posLeft = w->outer.left;
    n.posTop = w->outer.top;
    MoveTop(w, n);
    bool resizable = !fixedSize && (w->type == W_TASK || (w->flags & WSF_SIZE) != 0 || w->type == W_DOC);
    gtk_window_set_resizable(GTK_WINDOW(n.top), resizable);
    if (IsDialog(w->type)) {
        gtk_window_set_type_hint(GTK_WINDOW(n.top), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_modal(GTK_WINDOW(n.top), w->type == WD_MODAL);
        FitTitle(w, n);
    }
    KeepInFront(w, n);
    dirty = true;
}

// Every window of the program stands in front of the window it belongs to, as the window manager
// keeps a transient window over its parent and raises the two together: a dialog in front of the
// window it was opened over (else the task window), a document's window and the console in front
// of the task window, which holds them. A window shown before the one it belongs to (the console
// that a box at start-up brought up while the task window was being created) is given it once the
// window manager has taken that one.
void GtkDriver::KeepInFront(XvtWindow* w, Native& n)
{
    XvtCore& c = xvtp_core();
    if (w == c.task)
        return;
    XvtWindow* over = c.task;
    if (IsDialog(w->type) && w->owner != nullptr && xvtp_win(w->owner) != nullptr && TopOf(w->owner) != w)
        over = TopOf(w->owner);
    // A window that is going (its record being destroyed, or its GTK window) is no parent: the
    // window manager would be given one that is about to be withdrawn.
    const auto going = [](XvtWindow* x, Native* nx) {
        return nx == nullptr || nx->top == nullptr || x == nullptr || x->destroying ||
               gtk_widget_in_destruction(nx->top);
    };
    Native* on = NativeOf(over);
    if (going(over, on)) {
        over = c.task;
        on = NativeOf(c.task);
    }
    if (going(over, on) || on->top == n.top)
        return;
    if (gtk_window_get_transient_for(GTK_WINDOW(n.top)) == GTK_WINDOW(on->top))
        return;
    // A window that shows already is given only a parent that the window manager has taken
    // (mapped): it does not look again for one it did not know when the window named it.
    GdkWindow* parent = gtk_widget_get_window(on->top);
    if (gtk_widget_get_mapped(n.top) &&
        (parent == nullptr || (gdk_window_get_state(parent) & GDK_WINDOW_STATE_WITHDRAWN) != 0))
        return;
    gtk_window_set_transient_for(GTK_WINDOW(n.top), GTK_WINDOW(on->top));
}

// Dialog units are measured from the font that the dialog's labels and buttons show (the
// desktop's font, as the user set it): the average width of the letters and the height of a line,
// so that a text laid out in dialog units shows whole at any font size.
bool GtkDriver::DialogFont(long* avgWidth, long* height)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GtkWidget* label = g_object_ref_sink(gtk_label_new(nullptr));
    PangoLayout* l = gtk_widget_create_pango_layout(label, kLetters);
    PangoRectangle logical{0, 0, 0, 0};
    pango_layout_get_extents(l, nullptr, &logical);
    g_object_unref(l);
    g_object_unref(label);
    const long letters = static_cast<long>(sizeof kLetters - 1);
    *avgWidth = static_cast<long>(logical.width) * kXvtSubpixel / PANGO_SCALE / letters;
    *height = static_cast<long>(logical.height) * kXvtSubpixel / PANGO_SCALE;
    return *avgWidth > 0 && *height > 0;
}

// A scrolled dialog shows as much of its client area as the work area leaves room for, its
// scroll bars beside it.
void GtkDriver::FitScreen(XvtWindow* w, Native& n)
{
    if (n.scroller == nullptr)
        return;
    const ScreenRoom room = Room();
    auto* sw = GTK_SCROLLED_WINDOW(n.scroller);
    const auto show = [sw](int width, int height) {
        width = std::max(1, width);
        height = std::max(1, height);
        // The minimum may never exceed the maximum.
        gtk_scrolled_window_set_max_content_width(sw, std::max(width, gtk_scrolled_window_get_min_content_width(sw)));
        gtk_scrolled_window_set_min_content_width(sw, width);
        gtk_scrolled_window_set_max_content_width(sw, width);
        gtk_scrolled_window_set_max_content_height(sw, std::max(height, gtk_scrolled_window_get_min_content_height(sw)));
        gtk_scrolled_window_set_min_content_height(sw, height);
        gtk_scrolled_window_set_max_content_height(sw, height);
    };
    // How large GTK shows the scrolled window now.
    const auto shown = [&n](int* width, int* height) {
        int minimum = 0;
        gtk_widget_get_preferred_width(n.scroller, &minimum, width);
        gtk_widget_get_preferred_height(n.scroller, &minimum, height);
    };
    // What the theme puts around the view (edgeW, edgeH) and what its bars take besides.
    int edgeW = 0, edgeH = 0, barW = 0, barH = 0;
    show(1, 1);
    gtk_scrolled_window_set_policy(sw, GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
    shown(&edgeW, &edgeH);
    gtk_scrolled_window_set_policy(sw, GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
    shown(&barW, &barH);
    edgeW -= 1;
    edgeH -= 1;
    barW -= 1 + edgeW;
    barH -= 1 + edgeH;
    // A bar across takes room down, and one down room across.
    bool across = w->client_width + edgeW > room.width;
    bool down = w->client_height + edgeH > room.height;
    down = down || (across && w->client_height + edgeH + barH > room.height);
    across = across || (down && w->client_width + edgeW + barW > room.width);
    gtk_scrolled_window_set_policy(sw, across ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL,
                                   down ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL);
    show(across ? room.width - edgeW - (down ? barW : 0) : w->client_width,
         down ? room.height - edgeH - (across ? barH : 0) : w->client_height);
    // The window takes the size of what it shows, smaller than it first was as well.
    int width = 0, height = 0;
    shown(&width, &height);
    gtk_window_resize(GTK_WINDOW(n.top), std::max(1, width), std::max(1, height));
}

namespace {

// The window manager moved or framed a scrolled dialog: its own frame may take more room than
// those of the windows measured before it.
gboolean OnScrolledConfigure(GtkWidget* top, GdkEventConfigure*, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(w);
    GdkWindow* gw = gtk_widget_get_window(top);
    if (xvtp_win(w) == nullptr || n == nullptr || n->scroller == nullptr || gw == nullptr)
        return FALSE;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    const ScreenRoom room = Room();
    if (frame.x < room.left || frame.y < room.top || frame.x + frame.width > room.left + room.width + room.frameW ||
        frame.y + frame.height > room.top + room.height + room.frameH) {
        gDriver->FitScreen(w, *n);
        gDriver->MoveTop(w, *n);
    }
    return FALSE;
}

gboolean OnScrolledFramed(GtkWidget* top, GdkEventProperty* e, gpointer data)
{
    if (e->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
        OnScrolledConfigure(top, nullptr, data);
    return FALSE;
}

// A span of what a scrolled dialog's adjustment scrolls over: [from, to).
struct Span {
    double from = 0;
    double to = 0;
};

// Moves adjustment a to show a control that spans c, with the spans of the texts that name it
// (names); edge is where the dialog's first column (or row) of controls begins, and what begins
// there comes with the dialog's margin before it. Where the control and its names fit the view
// together they all show. Else, in turn, as far as the view has room: the control from its start
// as far as half of it (or half a view, where that is less), each name whole, nearest to the
// control first, the dialog's margin, the rest of the control, and as much of the nearest name
// that did not fit, on the side nearest the control. The view moves as little as that takes. So a
// dialog that scrolls stays at its top left while the control that has the focus there shows, and
// comes back to it whenever the focus does, however the view was scrolled before.
void ShowSpan(GtkAdjustment* a, Span c, std::vector<Span> names, double edge)
{
    const double lower = gtk_adjustment_get_lower(a);
    const double page = gtk_adjustment_get_page_size(a);
    const double at = gtk_adjustment_get_value(a);
    if (page < 1)
        return;
    const auto gap = [&c](const Span& n) { return std::max({0.0, n.from - c.to, c.from - n.to}); };
    std::stable_sort(names.begin(), names.end(), [&](const Span& x, const Span& y) { return gap(x) < gap(y); });
    Span show{c.from, c.from + std::min((c.to - c.from) / 2, page / 2)};
    // Takes span n into what shows where the two fit the view together.
    const auto whole = [&](const Span& n) {
        const Span both{std::min(show.from, n.from), std::max(show.to, n.to)};
        if (both.to - both.from > page)
            return false;
        show = both;
        return true;
    };
    // Takes as much of span n as the view has room for, from the side nearest what shows.
    const auto part = [&](const Span& n) {
        if (n.from < show.from)
            show.from = std::max(n.from, show.to - page);
        if (n.to > show.to)
            show.to = std::min(n.to, show.from + page);
    };
    const Span* cut = nullptr;
    for (const Span& n : names)
        if (!whole(n)) {
            cut = &n;
            break;
        }
    if (show.from <= edge)
        whole({lower, show.from});
    part(c);
    if (cut != nullptr)
        part(*cut);
    double want = at;
    if (show.from < at)
        want = show.from;
    else if (show.to > at + page)
        want = show.to - page;
    want = std::clamp(want, lower, std::max(lower, gtk_adjustment_get_upper(a) - page));
    if (want != at)
        gtk_adjustment_set_value(a, want);
}

// Where the text of label l shows within it (a label's box may be wider or higher than its text).
GdkRectangle TextOf(GtkWidget* l)
{
    GtkAllocation box;
    gtk_widget_get_allocation(l, &box);
    GdkRectangle text{0, 0, box.width, box.height};
    if (!GTK_IS_LABEL(l))
        return text;
    int x = 0, y = 0;
    gtk_label_get_layout_offsets(GTK_LABEL(l), &x, &y);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(l)), nullptr, &logical);
    GdkRectangle laid{x - box.x + logical.x, y - box.y + logical.y, logical.width, logical.height};
    GdkRectangle within;
    return gdk_rectangle_intersect(&text, &laid, &within) ? within : text;
}

// The static text that is control widget c's mnemonic label (the one before it in the template),
// or null.
GtkWidget* LabelOf(GtkWidget* c)
{
    GtkWidget* keys = GTK_IS_SCROLLED_WINDOW(c) ? gtk_bin_get_child(GTK_BIN(c)) : c;
    GList* labels = keys != nullptr ? gtk_widget_list_mnemonic_labels(keys) : nullptr;
    GtkWidget* label = labels != nullptr ? GTK_WIDGET(labels->data) : nullptr;
    g_list_free(labels);
    return label != nullptr && gtk_widget_get_visible(label) ? label : nullptr;
}

// Whether control k of a dialog is shown (hidden controls name nothing and are named by nothing).
bool ShownControl(XvtWindow* k)
{
    const Native* kn = NativeOf(k);
    return k->visible && kn != nullptr && kn->widget != nullptr && gtk_widget_get_visible(kn->widget);
}

// The innermost shown group box of dialog dlg that holds control k, or null: the one whose
// rectangle holds k's centre, the smallest where they nest.
XvtWindow* GroupOf(XvtWindow* dlg, XvtWindow* k)
{
    const RCT& r = k->outer;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    XvtWindow* group = nullptr;
    long area = 0;
    for (XvtWindow* g : dlg->children) {
        const RCT& b = g->outer;
        if (g == k || g->type != WC_GROUPBOX || !ShownControl(g) || x < b.left || x >= b.right || y < b.top ||
            y >= b.bottom)
            continue;
        const long a = long(b.right - b.left) * (b.bottom - b.top);
        if (group == nullptr || a < area) {
            group = g;
            area = a;
        }
    }
    return group;
}

// The widgets that name control k of dialog dlg, worked out from where the dialog puts its
// controls (their rectangles as the template gives them): its mnemonic label; the static text to
// its left on its row (the row's label, however many controls stand between them); the static text
// that heads its column (the nearest above it that spans it, with whatever stands between them in
// that column); and the title of the group box that holds it. A text names only what shares its
// group box.
std::vector<GtkWidget*> NamesOf(XvtWindow* dlg, XvtWindow* k)
{
    std::vector<GtkWidget*> names;
    const Native* kn = NativeOf(k);
    if (kn == nullptr || kn->widget == nullptr)
        return names;
    if (GtkWidget* label = LabelOf(kn->widget))
        names.push_back(label);
    const RCT& r = k->outer;
    XvtWindow* group = GroupOf(dlg, k);
    const auto between = [](int v, int from, int to) { return from <= v && v < to; };
    XvtWindow* row = nullptr;
    XvtWindow* column = nullptr;
    for (XvtWindow* t : dlg->children) {
        const RCT& b = t->outer;
        if (t == k || t->type != WC_TEXT || !ShownControl(t) || GroupOf(dlg, t) != group)
            continue;
        const bool sameRow =
            between((b.top + b.bottom) / 2, r.top, r.bottom) || between((r.top + r.bottom) / 2, b.top, b.bottom);
        if (sameRow && b.right <= r.left && (row == nullptr || b.right > row->outer.right))
            row = t;
        // A title heads the controls below it that lie within its width: a control between it and
        // k that reaches beyond it is a field the text names, not a column it heads.
        if (b.bottom > r.top || b.right <= r.left || r.right <= b.left ||
            (column != nullptr && b.bottom <= column->outer.bottom))
            continue;
        const bool heads = std::none_of(dlg->children.begin(), dlg->children.end(), [&](XvtWindow* o) {
            const RCT& c = o->outer;
            return o != k && o != t && IsControl(o->type) && o->type != WC_TEXT && o->type != WC_GROUPBOX &&
                   ShownControl(o) && c.top >= b.bottom && c.bottom <= r.top && c.left < r.right &&
                   r.left < c.right && (c.left < b.left || c.right > b.right);
        });
        if (heads)
            column = t;
    }
    for (XvtWindow* t : {row, column})
        if (t != nullptr)
            names.push_back(NativeOf(t)->widget);
    if (group != nullptr)
        if (GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(NativeOf(group)->widget)))
            names.push_back(title);
    return names;
}

// The control of scrolled dialog w that has the keyboard focus brought into view with the texts
// that name it, as far as the view has room for them (ShowSpan).
void ShowFocusedControl(XvtWindow* w, Native& n)
{
    // The control's widget in the layout that holds the window's focus.
    GtkWidget* child = gtk_window_get_focus(GTK_WINDOW(n.top));
    while (child != nullptr && gtk_widget_get_parent(child) != n.fixed)
        child = gtk_widget_get_parent(child);
    if (child == nullptr || !gtk_widget_get_visible(child))
        return;
    // Where a widget lies in what the view scrolls over (a name: where its text shows); false
    // while it is not laid out.
    const auto place = [&n](GtkWidget* wd, GdkRectangle* at, bool text = false) {
        GtkAllocation a;
        gtk_widget_get_allocation(wd, &a);
        int x = 0, y = 0;
        if (!gtk_widget_get_visible(wd) || a.width <= 1 || a.height <= 1 ||
            !gtk_widget_translate_coordinates(wd, n.fixed, 0, 0, &x, &y))
            return false;
        *at = {x, y, a.width, a.height};
        if (text) {
            const GdkRectangle t = TextOf(wd);
            *at = {x + t.x, y + t.y, t.width, t.height};
        }
        return true;
    };
    GdkRectangle at;
    if (!place(child, &at))
        return;   // not laid out yet: the first layout shows it
    std::vector<Span> acrossNames, downNames;
    for (XvtWindow* k : w->children) {
        const Native* kn = NativeOf(k);
        if (kn == nullptr || kn->widget != child)
            continue;
        for (GtkWidget* name : NamesOf(w, k)) {
            GdkRectangle l;
            if (place(name, &l, true)) {
                acrossNames.push_back({double(l.x), double(l.x + l.width)});
                downNames.push_back({double(l.y), double(l.y + l.height)});
            }
        }
        break;
    }
    // Where the dialog's first column and first row of controls begin.
    int edgeX = G_MAXINT, edgeY = G_MAXINT;
    GList* all = gtk_container_get_children(GTK_CONTAINER(n.fixed));
    for (GList* c = all; c != nullptr; c = c->next) {
        auto* k = static_cast<GtkWidget*>(c->data);
        GdkRectangle ka;
        if (k == n.area || !place(k, &ka))
            continue;
        edgeX = std::min(edgeX, ka.x);
        edgeY = std::min(edgeY, ka.y);
    }
    g_list_free(all);
    auto* sw = GTK_SCROLLED_WINDOW(n.scroller);
    ShowSpan(gtk_scrolled_window_get_hadjustment(sw), {double(at.x), double(at.x + at.width)}, acrossNames, edgeX);
    ShowSpan(gtk_scrolled_window_get_vadjustment(sw), {double(at.y), double(at.y + at.height)}, downNames, edgeY);
}

// The keyboard focus moved to another control of a scrolled dialog (Tab, a click, the program).
void OnScrolledFocus(GtkWindow*, GtkWidget*, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(w);
    if (xvtp_win(w) != nullptr && n != nullptr && n->scroller != nullptr && n->fixed != nullptr)
        ShowFocusedControl(w, *n);
}

// When the work area gives a scrolled dialog's view another size (the first layout among them),
// the control that has the focus stays in view.
void OnScrolledSize(GtkWidget* scroller, GdkRectangle*, gpointer data)
{
    auto* w = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(w);
    if (xvtp_win(w) == nullptr || n == nullptr || n->scroller != scroller || n->fixed == nullptr)
        return;
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    const int width = static_cast<int>(gtk_adjustment_get_page_size(h));
    const int height = static_cast<int>(gtk_adjustment_get_page_size(v));
    if (width <= 1 || height <= 1 || (width == n->viewW && height == n->viewH))
        return;
    n->viewW = width;
    n->viewH = height;
    ShowFocusedControl(w, *n);
}

}  // namespace

// The window goes where the program put it; a scrolled dialog, as large as the work area allows,
// stays within it whole.
void GtkDriver::MoveTop(XvtWindow* w, Native& n)
{
    int x = w->outer.left;
    int y = w->outer.top;
    if (n.scroller != nullptr) {
        const ScreenRoom room = Room();
        int minimum = 0, width = 0, height = 0;
        gtk_widget_get_preferred_width(n.scroller, &minimum, &width);
        gtk_widget_get_preferred_height(n.scroller, &minimum, &height);
        x = std::clamp(x, room.left, std::max(room.left, room.left + room.width - width));
        y = std::clamp(y, room.top, std::max(room.top, room.top + room.height - height));
    }
    gtk_window_move(GTK_WINDOW(n.top), x, y);
}

// A dialog too narrow for its title grows about its centre, as the program would have made it.
void GtkDriver::FitTitle(XvtWindow* w, Native& n)
{
    int room = TitleRoom(n.top, ShownTitle(w));
    if (!IsDialog(w->type) || w->client_width >= room)
        return;
    Queue([w, room] {
        XvtWindow* live = xvtp_win(w);
        if (live == nullptr || live->client_width >= room)
            return;
        RCT r = live->outer;
        int grow = room - live->client_width;
        r.left = static_cast<int16_t>(std::max(0, r.left - grow / 2));
        r.right = static_cast<int16_t>(r.left + room);
        xvt_vobj_move(w, &r);
    });
}

// The top window whose layout holds the widgets of child window k (its controls, its scroll
// bars), with the offset of k's parent in that layout; null when there is none yet.
Native* LayoutOf(XvtWindow* k, int* offH, int* offV)
{
    XvtWindow* top = k->parent;
    *offH = 0;
    *offV = 0;
    Native* pn = NativeOf(top);
    while (top != nullptr && (pn == nullptr || (pn->fixed == nullptr && pn->overlay == nullptr)) && !WantsTop(top)) {
        *offH += top->outer.left;
        *offV += top->outer.top;
        top = top->parent;
        pn = NativeOf(top);
    }
    if (pn == nullptr || (pn->fixed == nullptr && pn->overlay == nullptr))
        return nullptr;
    return pn;
}

// Puts wd into a top window's layout at (left, top), or moves it there.
void PutInLayout(Native& top, GtkWidget* wd, int left, int y)
{
    if (top.fixed != nullptr) {
        if (gtk_widget_get_parent(wd) == top.fixed)
            gtk_fixed_move(GTK_FIXED(top.fixed), wd, left, y);
        else
            gtk_fixed_put(GTK_FIXED(top.fixed), wd, left, y);
        return;
    }
    gtk_widget_set_halign(wd, GTK_ALIGN_START);
    gtk_widget_set_valign(wd, GTK_ALIGN_START);
    gtk_widget_set_margin_start(wd, std::max(0, left));
    gtk_widget_set_margin_top(wd, std::max(0, y));
    if (gtk_widget_get_parent(wd) != top.overlay)
        gtk_overlay_add_overlay(GTK_OVERLAY(top.overlay), wd);
}

// A child window that asks for scroll bars (a drawing's canvas) has GTK's along its right and
// bottom edges, outside its rectangle, as thick as the toolkit says scroll bars are (the room
// that the window's parent leaves for them).
void GtkDriver::MakePaneBars(XvtWindow* w)
{
    int offH = 0;
    int offV = 0;
    if ((w->flags & (WSF_HSCROLL | WSF_VSCROLL)) == 0 || natives.count(w) != 0 ||
        LayoutOf(w, &offH, &offV) == nullptr)
        return;
    Native& n = natives[w];
    if ((w->flags & WSF_VSCROLL) != 0)
        n.vbar = g_object_ref_sink(NewScrollBar(true, w, VSCROLL));
    if ((w->flags & WSF_HSCROLL) != 0)
        n.hbar = g_object_ref_sink(NewScrollBar(false, w, HSCROLL));
    for (GtkWidget* bar : {n.vbar, n.hbar})
        if (bar != nullptr)
            gtk_style_context_add_provider(gtk_widget_get_style_context(bar), GTK_STYLE_PROVIDER(css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    SyncPaneBars(w, n);
}

void GtkDriver::SyncPaneBars(XvtWindow* w, Native& n)
{
    int offH = 0;
    int offV = 0;
    Native* pn = LayoutOf(w, &offH, &offV);
    if (pn == nullptr)
        return;
    bool shown = true;
    for (XvtWindow* p = w; p != nullptr && !WantsTop(p); p = p->parent)
        shown = shown && p->visible;
    const RCT& r = w->outer;
    // Panes parked out of sight (a palette's spare columns) show no bars.
    shown = shown && offH + r.left >= 0 && offV + r.top >= 0;
    const int width = std::max(1, r.right - r.left);
    const int height = std::max(1, r.bottom - r.top);
    const int vthick = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH));
    const int hthick = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HSCROLL_HEIGHT));
    // A bar of that size at that place of the layout, showing the scroll state s.
    auto place = [&](GtkWidget* bar, int barWidth, int barHeight, int x, int y, const XvtScrollBar& s) {
        if (bar == nullptr)
            return;
        gtk_widget_set_size_request(bar, barWidth, barHeight);
        PutInLayout(*pn, bar, x, y);
        gtk_widget_set_visible(bar, shown);
        SyncScroll(bar, s);
    };
    ++syncing;
    place(n.vbar, vthick, height, offH + r.right, offV + r.top, w->vscroll);
    place(n.hbar, width, hthick, offH + r.left, offV + r.bottom, w->hscroll);
    --syncing;
}

// A pane raised over another pane (a palette's sub-palette over the zoom pane) is drawn in the
// window's area like every pane, but the other pane's controls and scroll bars are GTK widgets
// over the area: where they lie under the raised pane, a lid (a widget of its own, stacked over
// them) shows the raised pane whole. The lid passes the mouse on to what lies under it.
void GtkDriver::SyncLids(XvtWindow* w, Native& n)
{
    if (n.overlay == nullptr)
        return;
    struct Box {
        int left, top, right, bottom;
        bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    };
    std::vector<Box> over;   // the widgets over the area of the panes met so far, in stacking order
    auto widgetBox = [](GtkWidget* wd, int left, int top, int width, int height, std::vector<Box>& out) {
        if (wd != nullptr && gtk_widget_get_visible(wd))
            out.push_back(Box{left, top, left + width, top + height});
    };
    std::function<void(XvtWindow*, int, int)> walk = [&](XvtWindow* p, int ox, int oy) {
        for (XvtWindow* k : p->children) {
            const int x = ox + k->outer.left;
            const int y = oy + k->outer.top;
            Native* kn = NativeOf(k);
            if (IsControl(k->type)) {
                if (p != w && kn != nullptr)
                    widgetBox(kn->widget, x, y, k->outer.right - k->outer.left, k->outer.bottom - k->outer.top, over);
                continue;
            }
            if (WantsTop(k) || IsDialog(k->type))
                continue;
            const Box at{x, y, x + k->client_width, y + k->client_height};
            const bool needed = IsPane(k) && x >= 0 && y >= 0 && k->client_width > 0 && k->client_height > 0 &&
                                std::any_of(over.begin(), over.end(), [&](const Box& b) { return b.Meets(at); });
            if (needed) {
                Native& own = natives[k];
                if (own.lid == nullptr) {
                    own.lid = g_object_ref_sink(gtk_drawing_area_new());
                    g_signal_connect(own.lid, "draw", G_CALLBACK(OnDraw), k);
                    PutInLayout(n, own.lid, x, y);
                    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(n.overlay), own.lid, TRUE);
                } else {
                    PutInLayout(n, own.lid, x, y);
                }
                gtk_widget_set_size_request(own.lid, k->client_width, k->client_height);
                gtk_widget_show(own.lid);
                gtk_widget_queue_draw(own.lid);
                over.push_back(at);
            } else if (kn != nullptr && kn->lid != nullptr) {
                // Out of the way again (a sub-palette put back off the screen): gone, so that the
                // next lid goes over every widget made meanwhile.
                gtk_widget_destroy(kn->lid);
                g_object_unref(kn->lid);
                kn->lid = nullptr;
            }
            if (Native* bars = NativeOf(k)) {
                const int vthick = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH));
                const int hthick = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HSCROLL_HEIGHT));
                widgetBox(bars->vbar, at.right, at.top, vthick, at.bottom - at.top, over);
                widgetBox(bars->hbar, at.left, at.bottom, at.right - at.left, hthick, over);
            }
            walk(k, x, y);
        }
    };
    walk(w, 0, 0);
}

void GtkDriver::MakeControl(XvtWindow* k)
{
    int offH = 0;
    int offV = 0;
    Native* pn = LayoutOf(k, &offH, &offV);
    if (pn == nullptr)
        return;
    Native& n = natives[k];
    n.widget = NewControlWidget(k, n);
    int width = std::max(1, k->outer.right - k->outer.left);
    int height = std::max(1, k->outer.bottom - k->outer.top);
    gtk_widget_set_size_request(n.widget, width, height);
    // The sizes apply to the widgets a control is built of too (a drop-down list's button).
    std::function<void(GtkWidget*)> style = [&](GtkWidget* wd) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(wd), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GTK_IS_CONTAINER(wd))
            gtk_container_forall(GTK_CONTAINER(wd), [](GtkWidget* c, gpointer f) {
                (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
            }, &style);
    };
    style(n.widget);
    if (GTK_IS_SCROLLED_WINDOW(n.widget))
        xvtp_gtk_page_on_trough_press(n.widget);
    // A static text's mnemonic moves the focus to the control after it.
    if (pendingLabel != nullptr && gtk_widget_get_can_focus(n.inner != nullptr ? n.inner : n.widget))
        gtk_label_set_mnemonic_widget(GTK_LABEL(pendingLabel), n.inner != nullptr ? n.inner : n.widget);
    pendingLabel = k->type == WC_TEXT ? n.widget : nullptr;
    PutInLayout(*pn, n.widget, offH + k->outer.left, offV + k->outer.top);
    gtk_widget_show_all(n.widget);
    if ((k->ctl.flags & CTL_FLAG_DEFAULT) != 0)
        gtk_widget_grab_default(n.widget);
    SyncControl(k, n);
}

// A window's bar spans what the window scrolls over (min to max) with the shown part (the
// proportion) as its thumb, so that the thumb fills the bar when all of it is shown and its last
// position is max - proportion, where the window's own scrolling ends. A scroll-bar control's
// thumb goes on to max itself, its proportion only sizing the thumb.
void GtkDriver::SyncScroll(GtkWidget* bar, const XvtScrollBar& s, bool windowBar)
{
    GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(bar));
    const int top = std::max(s.min, s.max);
    double page = std::max(1, s.proportion);
    double upper = top + page;
    double value = s.pos;
    if (windowBar) {
        page = std::clamp(s.proportion, 1, std::max(1, top - s.min));
        upper = std::max(top, s.min + 1);
        value = std::clamp(value, double(s.min), upper - page);
    }
    if (gtk_adjustment_get_lower(a) != s.min || gtk_adjustment_get_upper(a) != upper ||
        gtk_adjustment_get_page_size(a) != page || gtk_adjustment_get_value(a) != value)
        gtk_adjustment_configure(a, value, s.min, upper, 1, page, page);
}

void GtkDriver::SyncControl(XvtWindow* k, Native& n)
{
    ++syncing;
    GtkWidget* wd = n.widget;
    gtk_widget_set_visible(wd, k->visible);
    gtk_widget_set_sensitive(wd, k->enabled);
    std::string text = Utf8Shown(k->title);
    switch (k->type) {
    case WC_PUSHBUTTON:
    case WC_CHECKBOX:
    case WC_RADIOBUTTON: {
        std::string label = Mnemonic(text);
        const gchar* cur = gtk_button_get_label(GTK_BUTTON(wd));
        if (cur == nullptr || label != cur)
            gtk_button_set_label(GTK_BUTTON(wd), label.c_str());
        if (k->type != WC_PUSHBUTTON &&
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(wd)) != (k->ctl.checked ? TRUE : FALSE)) {
            if (n.ghost != nullptr && !k->ctl.checked)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(n.ghost), TRUE);
            else
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(wd), k->ctl.checked);
        }
        break;
    }
    case WC_EDIT: {
        // A change the core is taking from GTK shows already; one still queued is newer than
        // the core's text.
        if (n.taking || n.takeQueued)
            break;
        bool renew = n.shownSel != std::make_pair(k->ctl.sel_first, k->ctl.sel_last);
        if (n.inner != nullptr) {
            GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(n.inner));
            if (text != BufferText(b)) {
                gtk_text_buffer_set_text(b, text.c_str(), -1);
                renew = true;
            }
            if (renew) {
                GtkTextIter from;
                GtkTextIter to;
                gtk_text_buffer_get_iter_at_offset(b, &from, ShownOffset(k->title, k->ctl.sel_first));
                gtk_text_buffer_get_iter_at_offset(b, &to, ShownOffset(k->title, k->ctl.sel_last));
                gtk_text_buffer_select_range(b, &to, &from);
            }
        } else {
            if (text != gtk_entry_get_text(GTK_ENTRY(wd))) {
                gtk_entry_set_text(GTK_ENTRY(wd), text.c_str());
                renew = true;
            }
            if (renew)
                gtk_editable_select_region(GTK_EDITABLE(wd), ShownOffset(k->title, k->ctl.sel_first),
                                           ShownOffset(k->title, k->ctl.sel_last));
        }
        n.shownSel = {k->ctl.sel_first, k->ctl.sel_last};
        break;
    }
    case WC_LISTBUTTON: {
        if (k->ctl.suspended != 0)
            break;
        GtkTreeModel* m = gtk_combo_box_get_model(GTK_COMBO_BOX(wd));
        int count = gtk_tree_model_iter_n_children(m, nullptr);
        bool same = count == static_cast<int>(k->ctl.elts.size());
        GtkTreeIter it;
        for (int i = 0; same && i < count; ++i) {
            gtk_tree_model_iter_nth_child(m, &it, nullptr, i);
            gchar* s = nullptr;
            gtk_tree_model_get(m, &it, 0, &s, -1);
            same = s != nullptr && Utf8Shown(k->ctl.elts[static_cast<size_t>(i)].text) == s;
            g_free(s);
        }
        if (!same) {
            gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(wd));
            for (const XvtListElt& e : k->ctl.elts)
                gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(wd), Utf8Shown(e.text).c_str());
        }
        int chosen = xvt_list_get_sel_index(k);
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(wd)) != chosen)
            gtk_combo_box_set_active(GTK_COMBO_BOX(wd), chosen);
        break;
    }
    case WC_TEXT:
        if (Mnemonic(text) != gtk_label_get_label(GTK_LABEL(wd)))
            gtk_label_set_text_with_mnemonic(GTK_LABEL(wd), Mnemonic(text).c_str());
        break;
    case WC_GROUPBOX:
        gtk_frame_set_label(GTK_FRAME(wd), text.empty() ? nullptr : text.c_str());
        break;
    case WC_LBOX: {
        if (k->ctl.suspended != 0)
            break;
        GtkTreeModel* m = GTK_TREE_MODEL(n.store);
        int count = gtk_tree_model_iter_n_children(m, nullptr);
        bool same = count == static_cast<int>(k->ctl.elts.size());
        GtkTreeIter it;
        for (int i = 0; same && i < count; ++i) {
            gtk_tree_model_iter_nth_child(m, &it, nullptr, i);
            gchar* s = nullptr;
            gtk_tree_model_get(m, &it, 0, &s, -1);
            same = s != nullptr && Utf8Shown(k->ctl.elts[static_cast<size_t>(i)].text) == s;
            g_free(s);
        }
        if (!same) {
            gtk_list_store_clear(n.store);
            for (const XvtListElt& e : k->ctl.elts)
                gtk_list_store_insert_with_values(n.store, nullptr, -1, 0, Utf8Shown(e.text).c_str(), -1);
        }
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(n.inner));
        for (size_t i = 0; i < k->ctl.elts.size(); ++i) {
            if (!gtk_tree_model_iter_nth_child(m, &it, nullptr, static_cast<gint>(i)))
                break;
            if (k->ctl.elts[i].selected)
                gtk_tree_selection_select_iter(sel, &it);
            else
                gtk_tree_selection_unselect_iter(sel, &it);
        }
        // The keys go on from the row the program selected.
        int chosen = xvt_list_get_sel_index(k);
        if (chosen >= 0 && gtk_widget_get_mapped(n.inner) &&
            gtk_tree_selection_get_mode(sel) != GTK_SELECTION_MULTIPLE) {
            GtkTreePath* cursor = nullptr;
            gtk_tree_view_get_cursor(GTK_TREE_VIEW(n.inner), &cursor, nullptr);
            if (cursor == nullptr || gtk_tree_path_get_indices(cursor)[0] != chosen) {
                GtkTreePath* at = gtk_tree_path_new_from_indices(chosen, -1);
                gtk_tree_view_set_cursor(GTK_TREE_VIEW(n.inner), at, nullptr, FALSE);
                gtk_tree_path_free(at);
            }
            if (cursor != nullptr)
                gtk_tree_path_free(cursor);
        }
        break;
    }
    case WC_HSCROLL:
    case WC_VSCROLL:
        SyncScroll(wd, k->ctl.sbar, false);
        break;
    default:
        break;
    }
    --syncing;
}

void RepaintUncovered(const GdkRectangle& r);

void GtkDriver::SyncTop(XvtWindow* w, Native& n)
{
    ++syncing;
    std::string title = ShownTitle(w);
    if (title != gtk_window_get_title(GTK_WINDOW(n.top))) {
        gtk_window_set_title(GTK_WINDOW(n.top), title.c_str());
        FitTitle(w, n);
    }
    gtk_widget_set_sensitive(n.top, w->enabled);
    if (!w->visible && gtk_widget_get_visible(n.top)) {
        // What it covered is painted again, as when it closes.
        if (GdkWindow* gw = gtk_widget_get_window(n.top); gw != nullptr && gtk_widget_get_mapped(n.top)) {
            GdkRectangle covered;
            gdk_window_get_frame_extents(gw, &covered);
            Queue([covered] { RepaintUncovered(covered); });
        }
        gtk_widget_hide(n.top);
        n.shown = false;
    }
    if (n.vbar != nullptr)
        SyncScroll(n.vbar, w->vscroll);
    if (n.hbar != nullptr)
        SyncScroll(n.hbar, w->hscroll);
    // The program moved the window.
    if (w->outer.left != n.posLeft || w->outer.top != n.posTop) {
        n.posLeft = w->outer.left;
        n.posTop = w->outer.top;
        MoveTop(w, n);
    }
    // The program resized the window: the client area takes the new size.
    if (n.fixed != nullptr) {
        gtk_widget_set_size_request(n.area, w->client_width, w->client_height);
        FitScreen(w, n);
    } else if (gtk_widget_get_realized(n.area)) {
        GtkAllocation a;
        gtk_widget_get_allocation(n.area, &a);
        if (a.width != w->client_width || a.height != w->client_height) {
            int width = 0;
            int height = 0;
            gtk_window_get_size(GTK_WINDOW(n.top), &width, &height);
            gtk_window_resize(GTK_WINDOW(n.top), std::max(1, width + w->client_width - a.width),
                              std::max(1, height + w->client_height - a.height));
        }
    }
    // The cursor shows at once, even while the program works without reading input.
    if (GdkWindow* gw = gtk_widget_get_window(n.area)) {
        const char* name = "default";
        switch (w->cursor) {
        case CURSOR_IBEAM: name = "text"; break;
        case CURSOR_CROSS: name = "crosshair"; break;
        case CURSOR_PLUS: name = "cell"; break;
        case CURSOR_WAIT: name = "wait"; break;
        default: break;
        }
        GdkCursor* cur = gdk_cursor_new_from_name(gdk_window_get_display(gw), name);
        gdk_window_set_cursor(gw, cur);
        if (cur != nullptr)
            g_object_unref(cur);
        gdk_display_flush(gdk_window_get_display(gw));
    }
    --syncing;
}

void GtkDriver::Redraw(XvtWindow* w)
{
    Native* n = NativeOf(TopOf(w));
    if (n != nullptr && n->area != nullptr)
        gtk_widget_queue_draw(n->area);
}

void GtkDriver::WindowCreated(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || natives.count(w) != 0)
        return;
    if (IsControl(w->type)) {
        MakeControl(w);
    } else if (WantsTop(w)) {
        MakeTop(w);
        // Controls that the window's panes made while it was being created, before it was shown.
        std::function<void(XvtWindow*)> panes = [&](XvtWindow* p) {
            for (XvtWindow* k : p->children) {
                if (IsControl(k->type)) {
                    if (p != w && natives.count(k) == 0)
                        MakeControl(k);
                } else if (!WantsTop(k) && !IsDialog(k->type)) {
                    MakePaneBars(k);
                    panes(k);
                }
            }
        };
        panes(w);
    } else {
        MakePaneBars(w);
        Redraw(w);
    }
    dirty = true;
}

namespace {

// A widget about to go takes the keyboard focus and the default of its window with it: GTK would
// otherwise keep them on the freed widget and hand it back when the window goes. A drop-down list
// that the user has open is put away first: its popup holds the keyboard and the pointer, and would
// be handed the next events for a list that is gone.
void LetGoOf(GtkWidget* wd)
{
    if (GTK_IS_COMBO_BOX(wd))
        gtk_combo_box_popdown(GTK_COMBO_BOX(wd));
    GtkWidget* top = gtk_widget_get_toplevel(wd);
    if (!GTK_IS_WINDOW(top) || top == wd)
        return;
    auto within = [wd](GtkWidget* held) { return held != nullptr && (held == wd || gtk_widget_is_ancestor(held, wd)); };
    if (within(gtk_window_get_focus(GTK_WINDOW(top))))
        gtk_window_set_focus(GTK_WINDOW(top), nullptr);
    if (within(gtk_window_get_default_widget(GTK_WINDOW(top))))
        gtk_window_set_default(GTK_WINDOW(top), nullptr);
}

}  // namespace

void GtkDriver::WindowDestroyed(WINDOW win)
{
    if (shownFocus == win)
        shownFocus = nullptr;   // a later window may take the same handle
    auto it = natives.find(win);
    if (it == natives.end()) {
        if (XvtWindow* w = xvtp_win(win))
            if (w->parent != nullptr)
                Redraw(w->parent);
        return;
    }
    Native n = it->second;
    natives.erase(it);
    if (front == win)
        front = nullptr;
    if (n.top != nullptr) {
        CloseMenus(n);
        // What the window covered on the screen is painted again by the windows under it, as
        // every desktop has a program repaint what a closed window uncovers: the program's own
        // drawing decides what shows there, not whatever its raster last held.
        GdkWindow* gw = gtk_widget_get_window(n.top);
        if (n.shown && gw != nullptr && gtk_widget_get_mapped(n.top)) {
            GdkRectangle covered;
            gdk_window_get_frame_extents(gw, &covered);
            Queue([covered] { RepaintUncovered(covered); });
        }
        // A dialog that stood in front of the window going away stands in front of the task
        // window from now on.
        Native* task = NativeOf(xvtp_task_win());
        for (auto& [other, on] : natives)
            if (on.top != nullptr && gtk_window_get_transient_for(GTK_WINDOW(on.top)) == GTK_WINDOW(n.top))
                gtk_window_set_transient_for(GTK_WINDOW(on.top), task != nullptr ? GTK_WINDOW(task->top) : nullptr);
        gtk_widget_destroy(n.top);
        g_object_unref(n.accel);
        g_object_unref(n.im);
    } else if (n.widget != nullptr) {
        LetGoOf(n.widget);
        gtk_widget_destroy(n.widget);
        if (n.ghost != nullptr) {
            gtk_widget_destroy(n.ghost);
            g_object_unref(n.ghost);
        }
    } else {
        // A pane's scroll bars and lid (held: the top window may have gone first).
        for (GtkWidget* bar : {n.vbar, n.hbar, n.lid}) {
            if (bar != nullptr) {
                LetGoOf(bar);
                gtk_widget_destroy(bar);
                g_object_unref(bar);
            }
        }
        if (XvtWindow* w = xvtp_win(win))
            if (w->parent != nullptr)
                Redraw(w->parent);
    }
    dirty = true;
}

// Invalidates, in every shown window and in each of its panes, what lies under the root-window
// rectangle r.
void RepaintUncovered(const GdkRectangle& r)
{
    if (gDriver == nullptr)
        return;
    std::function<void(XvtWindow*, int, int)> invalidate = [&](XvtWindow* w, int x, int y) {
        RCT under{static_cast<int16_t>(std::clamp(r.y - y, -32000, 32000)),
                  static_cast<int16_t>(std::clamp(r.x - x, -32000, 32000)),
                  static_cast<int16_t>(std::clamp(r.y + r.height - y, -32000, 32000)),
                  static_cast<int16_t>(std::clamp(r.x + r.width - x, -32000, 32000))};
        xvt_dwin_invalidate_rect(w, &under);
        for (XvtWindow* k : w->children)
            if (IsPane(k))
                invalidate(k, x + k->outer.left, y + k->outer.top);
    };
    for (auto& [win, n] : gDriver->natives) {
        XvtWindow* w = xvtp_win(win);
        if (w == nullptr || n.top == nullptr || n.area == nullptr || !n.shown || !gtk_widget_get_mapped(n.area))
            continue;
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gtk_widget_get_window(n.area), &x, &y);
        GtkAllocation a;
        gtk_widget_get_allocation(n.area, &a);
        if (gtk_widget_get_has_window(n.area)) {
            a.x = 0;
            a.y = 0;
        }
        invalidate(w, x + a.x, y + a.y);
    }
}

void GtkDriver::WindowChanged(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return;
    Native* n = NativeOf(win);
    if (n == nullptr) {
        Redraw(w);
    } else if (n->top != nullptr) {
        SyncTop(w, *n);
    } else if (n->widget != nullptr) {
        SyncControl(w, *n);
    } else {
        SyncPaneBars(w, *n);
        Redraw(w);
    }
    dirty = true;
}

void GtkDriver::MenuChanged(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    Native* n = NativeOf(win);
    if (w != nullptr && n != nullptr && n->top != nullptr)
        SyncMenus(w, *n);
}

void GtkDriver::RasterChanged(WINDOW win, const RCT&)
{
    if (XvtWindow* w = xvtp_win(win))
        Redraw(w);
}

void GtkDriver::Beep() { gdk_display_beep(gdk_display_get_default()); }

// Shows what changed since the loop last waited: new windows, the front window, every raster
// (drawing outside updates, such as XOR feedback while the mouse moves, tells nobody).
void GtkDriver::Flush()
{
    if (dirty)
        ShowChanges();
    SyncFocus();
}

// The keyboard focus follows the core's: the control that the program or a new dialog gave the
// focus takes it on the screen once its window is shown. A control that the program gives the
// focus again takes it again: the user may have moved it meanwhile to a button, which the core
// does not follow.
void GtkDriver::SyncFocus()
{
    const XvtCore& c = xvtp_core();
    WINDOW f = c.focus;
    XvtWindow* k = xvtp_win(f);
    if (f == shownFocus && (c.focusAsks == shownAsks || k == nullptr || !IsControl(k->type)))
        return;
    Native* n = NativeOf(f);
    if (k == nullptr || n == nullptr || n->widget == nullptr) {
        shownFocus = f;
        shownAsks = c.focusAsks;
        return;
    }
    Native* top = NativeOf(TopOf(k));
    if (top == nullptr || !top->shown)
        return;   // taken when the window shows
    shownFocus = f;
    shownAsks = c.focusAsks;
    ++syncing;
    gtk_widget_grab_focus(n->inner != nullptr ? n->inner : n->widget);
    --syncing;
}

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

void GtkDriver::ShowChanges()
{
    dirty = false;
    // The task window is mapped first: the window manager knows it before the windows that stand
    // in front of it.
    XvtCore& c = xvtp_core();
    std::vector<std::pair<XvtWindow*, Native*>> tops;
    for (auto& [win, n] : natives) {
        XvtWindow* w = xvtp_win(win);
        if (n.top != nullptr && w != nullptr)
            tops.insert(w == c.task ? tops.begin() : tops.end(), {w, &n});
    }
    // A window shown before the one it belongs to was taken by the window manager is given it
    // now, if that one has been since.
    for (auto& [w, np] : tops)
        if (np->shown)
            KeepInFront(w, *np);
    WINDOW want = xvtp_front_window();   // the window that is to stand in front
    if (!c.modalStack.empty())
        want = c.modalStack.back();
    bool mappedBehind = false;   // a window mapped now that is not that one
    for (auto& [w, np] : tops) {
        Native& n = *np;
        if (w->visible && !n.shown) {
            n.shown = true;
            mappedBehind = mappedBehind || w != want;
            // A dialog opens with the focus on its first stop, unless the program put it on one
            // of its controls (taken once the dialog shows).
            XvtWindow* f = xvtp_win(xvtp_core().focus);
            if (IsDialog(w->type) && (f == nullptr || f->parent != w)) {
                std::vector<XvtWindow*> stops = TabStops(w, nullptr);
                if (!stops.empty())
                    gtk_window_set_focus(GTK_WINDOW(n.top), FocusWidget(*NativeOf(stops.front())));
            }
            KeepInFront(w, n);
            gtk_widget_show(n.top);
            if (n.fixed == nullptr)
                gtk_widget_grab_focus(n.area);
        }
        // Only rasters that were painted since they were last shown are shown again: an idle
        // program's timers change nothing on the screen.
        SyncLids(w, n);
        unsigned long paints = RasterPaints(w);
        if (paints != n.paints) {
            n.paints = paints;
            gtk_widget_queue_draw(n.area);
        }
        if (gtk_widget_has_focus(n.area))
            ShowCaret(w, n);
    }
    // The window manager puts a window it maps on top with the keys (the task window that shows
    // once start-up is done, after a box brought the console up): the front window takes the front
    // back.
    if (want != front || mappedBehind) {
        front = want;
        Native* n = NativeOf(want);
        if (n != nullptr && n->top != nullptr && n->shown)
            gtk_window_present(GTK_WINDOW(n->top));
    }
}

bool GtkDriver::AdvanceClock()
{
    long now = static_cast<long>((g_get_monotonic_time() - startUs) / 1000);
    long clock = xvtp_clock_now();
    if (now <= clock)
        return false;
    XvtCore& c = xvtp_core();
    bool due = std::any_of(c.timers.begin(), c.timers.end(),
                           [now](const auto& t) { return t.second.due <= now; });
    xvtp_clock_advance(now - clock);
    if (due)
        dirty = true;
    return due;
}

void GtkDriver::ArmTimer()
{
    if (timerSource != 0) {
        g_source_remove(timerSource);
        timerSource = 0;
    }
    XvtCore& c = xvtp_core();
    if (c.timers.empty())
        return;
    long next = LONG_MAX;
    for (const auto& t : c.timers)
        next = std::min(next, t.second.due);
    long wait = std::max(0L, next - xvtp_clock_now());
    timerSource = g_timeout_add(static_cast<guint>(std::min(wait, 60000L)), [](gpointer) -> gboolean {
        gDriver->timerSource = 0;
        return G_SOURCE_REMOVE;
    }, nullptr);
}

// A menu that holds the keys without showing (GTK could not grab for it, see ReadyToShow) goes,
// with the menus it was opened from: the user's click or key opened nothing, and the next one
// reaches what it is given to.
void GtkDriver::PutAwayUnshownMenus()
{
    GtkWidget* grab = gtk_grab_get_current();
    if (grab == nullptr || !GTK_IS_MENU(grab) || gtk_widget_get_mapped(grab))
        return;
    for (int left = 8; left > 0 && grab != nullptr && GTK_IS_MENU(grab) && !gtk_widget_get_mapped(grab); --left) {
        gtk_menu_shell_cancel(GTK_MENU_SHELL(grab));
        grab = gtk_grab_get_current();
    }
    for (auto& [win, n] : natives)
        CloseMenus(n);
}

bool GtkDriver::WaitForInput(bool block)
{
    Flush();
    if (AdvanceClock())
        return true;
    ArmTimer();
    Flush();
    // Blocks only while the user has nothing queued: what GTK gives now is queued too.
    g_main_context_iteration(nullptr, block && xvtp_input_size() == 0 ? TRUE : FALSE);
    PutAwayUnshownMenus();
    AdvanceClock();
    return xvtp_task_win() != nullptr || !natives.empty();
}


// ---------------------------------------------------------------------------------------------
// Where top-level windows stand on the screen

namespace {

// Where each top-level window was last seen on the root window, since when (ms), and whether that
// is still where it stands. The X server is asked again only after GDK told of a move, a resize,
// a map or an unmap of the window, so that looking up where things are asks the server nothing
// while nothing moves. Forgotten when the window is unmapped or freed.
struct Seen {
    int x, y;
    gint64 since;
    bool current;
};
std::map<GdkWindow*, Seen> gSeen;

void ForgetSeen(gpointer, GObject* gone) { gSeen.erase(reinterpret_cast<GdkWindow*>(gone)); }

void MayHaveMoved(GtkWidget* top, gpointer)
{
    GdkWindow* gw = gtk_widget_get_window(top);
    auto it = gw != nullptr ? gSeen.find(gw) : gSeen.end();
    if (it != gSeen.end())
        it->second.current = false;
}

gboolean OnTopConfigured(GtkWidget* top, GdkEvent*, gpointer)
{
    MayHaveMoved(top, nullptr);
    return FALSE;
}

// Where top shows on the root window, asked of the X server the first time and after each change
// GDK told of; null while it is not shown.
const Seen* Look(GtkWidget* top)
{
    GdkWindow* gw = gtk_widget_get_window(top);
    if (gw == nullptr)
        return nullptr;
    auto it = gSeen.find(gw);
    if (!gtk_widget_get_mapped(top) || (gdk_window_get_state(gw) & GDK_WINDOW_STATE_WITHDRAWN) != 0) {
        if (it != gSeen.end()) {
            g_object_weak_unref(G_OBJECT(gw), ForgetSeen, nullptr);
            gSeen.erase(it);
        }
        return nullptr;
    }
    if (it != gSeen.end() && it->second.current)
        return &it->second;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const gint64 now = g_get_monotonic_time() / 1000;
    if (it == gSeen.end()) {
        it = gSeen.emplace(gw, Seen{x, y, now, true}).first;
        g_object_weak_ref(G_OBJECT(gw), ForgetSeen, nullptr);
        static const char kWatched[] = "brenik-placement-watched";
        if (g_object_get_data(G_OBJECT(top), kWatched) == nullptr) {
            g_object_set_data(G_OBJECT(top), kWatched, GINT_TO_POINTER(1));
            g_signal_connect(top, "configure-event", G_CALLBACK(OnTopConfigured), nullptr);
            g_signal_connect(top, "map", G_CALLBACK(MayHaveMoved), nullptr);
            g_signal_connect(top, "unmap", G_CALLBACK(MayHaveMoved), nullptr);
        }
    } else if (it->second.x != x || it->second.y != y) {
        it->second = Seen{x, y, now, true};
    } else {
        it->second.current = true;
    }
    return &it->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The probe: with BRENIK_GTK_PROBE naming a file, the driver keeps in it, line by line, what the
// core holds and where GTK shows it on the screen, so that a test outside the process can drive
// the program with synthesized X input and check the outcome. Written every 50 ms when it changed,
// whichever loop runs (a GTK message box runs its own), by renaming a complete file into place. A
// tick asks the X server nothing while no window moves (Look): a question that waits for the
// server's answer at each of hundreds of items held the loop for seconds on a loaded machine.

namespace {

std::string gProbePath;
std::string gProbeLast;
// The time of the latest press or key that a widget of the program was given (a menu bar's too),
// as the display stamped it: a probe that shows a time from after a test's click shows what the
// click did. The same of the latest release of a button: what a click on a menu item chose is
// done by then.
guint32 gProbeInput = 0;
guint32 gProbeRelease = 0;

// Notes the time of an event a widget is given into the time that data points to.
gboolean NoteInput(GSignalInvocationHint*, guint n, const GValue* values, gpointer data)
{
    auto* latest = static_cast<guint32*>(data);
    if (n > 1 && G_VALUE_HOLDS(&values[1], GDK_TYPE_EVENT)) {
        const auto* e = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]));
        const guint32 t = e != nullptr ? gdk_event_get_time(e) : GDK_CURRENT_TIME;
        if (t != GDK_CURRENT_TIME && t > *latest)
            *latest = t;
    }
    return TRUE;
}
// Root-window coordinates of a point of a widget (GTK's are the desktop's logical pixels, a
// scaled desktop's root window counts its device pixels); false when it is not on the screen.
bool RootPoint(GtkWidget* w, int h, int v, int* x, int* y)
{
    if (w == nullptr || !gtk_widget_get_mapped(w))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(w);
    GdkWindow* gw = gtk_widget_get_window(top);
    if (gw == nullptr || !xvtp_gtk_placed(top))
        return false;
    const Seen* seen = Look(top);
    if (seen == nullptr)
        return false;
    const int ox = seen->x;
    const int oy = seen->y;
    int tx = 0;
    int ty = 0;
    if (!gtk_widget_translate_coordinates(w, top, h, v, &tx, &ty))
        return false;
    const int scale = gdk_window_get_scale_factor(gw);
    *x = (ox + tx) * scale;
    *y = (oy + ty) * scale;
    return true;
}

// Root-window coordinates of a widget's centre; false when it is not on the screen.
bool RootCentre(GtkWidget* w, int* x, int* y)
{
    if (w == nullptr || !gtk_widget_get_mapped(w))
        return false;
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    return RootPoint(w, a.width / 2, a.height / 2, x, y);
}

// The root-window rectangle of a shown widget, as "left top right bottom" ("-1 -1 -1 -1" when it
// is not on the screen).
std::string ProbeBox(GtkWidget* w)
{
    GtkAllocation a{0, 0, 0, 0};
    if (w != nullptr)
        gtk_widget_get_allocation(w, &a);
    int left = -1, top = -1, right = -1, bottom = -1;
    if (!RootPoint(w, 0, 0, &left, &top) || !RootPoint(w, a.width, a.height, &right, &bottom))
        left = top = right = bottom = -1;
    return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
           std::to_string(bottom);
}

std::string OneLine(std::string s)
{
    for (char& ch : s)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return s;
}

void ProbeMenus(std::string* out, WINDOW win, const std::vector<XvtMenuItem>& items, Native& n)
{
    for (const XvtMenuItem& m : items) {
        if (m.separator)
            continue;
        auto it = n.items.find(m.tag);
        int x = -1;
        int y = -1;
        bool shown = it != n.items.end() && RootCentre(it->second, &x, &y);
        *out += "menu " + std::to_string(m.tag) + " " + std::to_string(m.enabled) + " " +
                std::to_string(m.checked) + " " + std::to_string(shown) + " " + std::to_string(x) + " " +
                std::to_string(y) + " " + OneLine(xvtp_menu_text(m.text).label) + "\n";
        ProbeMenus(out, win, m.items, n);
    }
}

// A text on one line with its line breaks kept: "\n" for each, "\\" for a backslash.
std::string Escaped(const std::string& s)
{
    std::string r;
    for (char ch : s) {
        if (ch == '\n')
            r += "\\n";
        else if (ch == '\\')
            r += "\\\\";
        else if (ch != '\r')
            r += ch;
    }
    return r;
}

void FindEntry(GtkWidget* w, gpointer found)
{
    if (GTK_IS_ENTRY(w))
        *static_cast<GtkWidget**>(found) = w;
    else if (GTK_IS_CONTAINER(w))
        gtk_container_foreach(GTK_CONTAINER(w), FindEntry, found);
}

// Whether a file chooser has caught up with the last change to the text of its field. GTK's
// chooser takes a changed name in a moment after the change (it then tells that its selection
// changed); a Return pressed before that moment is lost. The chooser is followed from the first
// time the probe looks at it.
bool ChooserSettled(GtkWidget* chooser, GtkWidget* field)
{
    static const char* const kFollowed = "brenik-probe-followed";
    static const char* const kUnsettled = "brenik-probe-unsettled";
    if (g_object_get_data(G_OBJECT(field), kFollowed) == nullptr) {
        g_object_set_data(G_OBJECT(field), kFollowed, field);
        g_signal_connect(field, "changed", G_CALLBACK(+[](GtkEditable*, gpointer chooser) {
                             g_object_set_data(G_OBJECT(chooser), kUnsettled, chooser);
                         }),
                         chooser);
    }
    if (g_object_get_data(G_OBJECT(chooser), kFollowed) == nullptr) {
        g_object_set_data(G_OBJECT(chooser), kFollowed, chooser);
        g_signal_connect(chooser, "selection-changed", G_CALLBACK(+[](GtkFileChooser* c, gpointer) {
                             g_object_set_data(G_OBJECT(c), kUnsettled, nullptr);
                         }),
                         nullptr);
    }
    return g_object_get_data(G_OBJECT(chooser), kUnsettled) == nullptr;
}

// What the open question's GTK dialog shows, read from its widgets: "shows <message>" for a
// message box (as its label has it, without the break opportunities added for the layout) and
// "field <text>" for the text in a prompt's field, or in the field of a file chooser that has the
// keys (its name) once the chooser has taken it, both with their line breaks escaped.
void ProbeQuestionShows(std::string* out, GtkWidget* q)
{
    if (GTK_IS_MESSAGE_DIALOG(q)) {
        gchar* text = nullptr;
        g_object_get(q, "text", &text, nullptr);
        std::string shown = text != nullptr ? text : "";
        g_free(text);
        for (size_t at = shown.find("\u200B"); at != std::string::npos; at = shown.find("\u200B", at))
            shown.erase(at, 3);
        *out += "shows " + Escaped(shown) + "\n";
        return;
    }
    GtkWidget* entry = nullptr;
    if (GTK_IS_FILE_CHOOSER(q))
        entry = GTK_IS_WINDOW(q) ? gtk_window_get_focus(GTK_WINDOW(q)) : nullptr;
    else
        FindEntry(q, &entry);
    if (entry != nullptr && GTK_IS_ENTRY(entry) && (!GTK_IS_FILE_CHOOSER(q) || ChooserSettled(q, entry)))
        *out += "field " + Escaped(gtk_entry_get_text(GTK_ENTRY(entry))) + "\n";
}

// The child windows (panes) drawn in a window's area, at any depth: "pane left top right bottom
// title" in root-window coordinates.
void ProbePanes(std::string* out, XvtWindow* w, GtkWidget* area, int dx = 0, int dy = 0)
{
    int ox = 0;
    int oy = 0;
    if (area == nullptr || !RootPoint(area, 0, 0, &ox, &oy))
        return;
    const int scale = gtk_widget_get_scale_factor(area);
    for (XvtWindow* k : w->children) {
        if (k->type != W_PLAIN)
            continue;
        const int left = dx + k->outer.left;
        const int top = dy + k->outer.top;
        *out += "pane " + std::to_string(ox + left * scale) + " " + std::to_string(oy + top * scale) + " " +
                std::to_string(ox + (dx + k->outer.right) * scale) + " " +
                std::to_string(oy + (dy + k->outer.bottom) * scale) + " " + OneLine(k->title) + "\n";
        // Its scroll bars where GTK shows them: "panebar left top right bottom title".
        if (Native* kn = NativeOf(k)) {
            for (GtkWidget* bar : {kn->vbar, kn->hbar}) {
                int bx = 0;
                int by = 0;
                if (bar == nullptr || !gtk_widget_get_visible(bar) || !RootPoint(bar, 0, 0, &bx, &by))
                    continue;
                GtkAllocation a;
                gtk_widget_get_allocation(bar, &a);
                *out += "panebar " + std::to_string(bx) + " " + std::to_string(by) + " " +
                        std::to_string(bx + a.width * scale) + " " + std::to_string(by + a.height * scale) + " " +
                        OneLine(k->title) + "\n";
            }
        }
        ProbePanes(out, k, area, left, top);
    }
}

// The paragraph being typed in a text edit that takes the keys of window w or of one of its panes.
bool Typing(XvtWindow* w, std::string* text)
{
    if (xvtp_tx_typing(w, text))
        return true;
    for (XvtWindow* k : w->children)
        if (!IsControl(k->type) && Typing(k, text))
            return true;
    return false;
}

std::string ProbeState()
{
    std::string out;
    XvtCore& c = xvtp_core();
    out += "modal " + std::to_string(c.modalStack.size()) + "\n";
    out += "input " + std::to_string(gProbeInput) + "\n";
    out += "release " + std::to_string(gProbeRelease) + "\n";
    out += "chosen " + std::to_string(gMenuChoices) + " " + std::to_string(gLastMenuChoice) + "\n";
    for (auto& [win, n] : gDriver->natives) {
        XvtWindow* w = xvtp_win(win);
        if (w == nullptr)
            continue;
        if (n.top != nullptr) {
            int x = -1;
            int y = -1;
            bool shown = RootCentre(n.area, &x, &y);
            out += "window " + std::to_string(w->type) + " " + std::to_string(shown) + " " +
                   std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(win == xvtp_front_window()) + " " + OneLine(w->title) + "\n";
            if (gtk_window_is_active(GTK_WINDOW(n.top)))
                out += "active\n";
            ProbeMenus(&out, win, w->menubar, n);
            ProbePanes(&out, w, n.area);
            // A scrolled dialog's view: the part of its client area on the screen.
            GtkWidget* view = n.scroller != nullptr ? gtk_bin_get_child(GTK_BIN(n.scroller)) : nullptr;
            if (view != nullptr)
                out += "view " + ProbeBox(view) + "\n";
            // The line being typed in a text edit of the window that takes its keys (a name on a
            // diagram's sheet, the console's line).
            if (std::string typing; Typing(w, &typing))
                out += "typing " + Escaped(typing) + "\n";
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(n.top));
            for (XvtWindow* k : w->children) {
                Native* kn = NativeOf(k);
                if (focus != nullptr && kn != nullptr && kn->widget != nullptr &&
                    (kn->widget == focus || gtk_widget_is_ancestor(focus, kn->widget)))
                    out += "focus " + std::to_string(k->ctl.id) + "\n";
            }
        } else if (n.widget != nullptr) {
            int x = -1;
            int y = -1;
            bool shown = RootCentre(n.widget, &x, &y);
            std::string text = w->type == WC_LBOX ? std::to_string(w->ctl.elts.size()) + " elements"
                               : w->type == WC_LISTBUTTON
                                   ? std::to_string(w->ctl.elts.size()) + " elements, " + xvtp_ctl_shown_text(w)
                                   : xvtp_ctl_shown_text(w);
            out += "control " + std::to_string(w->ctl.id) + " " + std::to_string(w->type) + " " +
                   std::to_string(shown) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   OneLine(text) + "\n";
            // Its whole rectangle, scrolled out of a dialog's view or not.
            if (shown)
                out += "box " + std::to_string(w->ctl.id) + " " + ProbeBox(n.widget) + "\n";
            // A list box's rows, each where it shows on the screen (-1 -1 while scrolled out of
            // sight).
            if (w->type == WC_LBOX && shown && n.inner != nullptr && GTK_IS_TREE_VIEW(n.inner) &&
                gtk_widget_get_realized(n.inner)) {
                GtkTreeView* view = GTK_TREE_VIEW(n.inner);
                const int visible = gdk_window_get_height(gtk_tree_view_get_bin_window(view));
                for (size_t i = 0; i < w->ctl.elts.size(); ++i) {
                    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(i), -1);
                    GdkRectangle cell{0, 0, 0, 0};
                    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
                    gtk_tree_path_free(path);
                    int rx = -1;
                    int ry = -1;
                    int vx = 0;
                    int vy = 0;
                    gtk_tree_view_convert_bin_window_to_widget_coords(view, cell.x + cell.width / 2,
                                                                      cell.y + cell.height / 2, &vx, &vy);
                    const bool inSight = cell.height > 0 && cell.y >= 0 && cell.y + cell.height <= visible &&
                                         RootPoint(n.inner, vx, vy, &rx, &ry);
                    out += "row " + std::to_string(w->ctl.id) + " " + std::to_string(inSight ? rx : -1) + " " +
                           std::to_string(inSight ? ry : -1) + " " + OneLine(w->ctl.elts[i].text) + "\n";
                }
            }
            // A scroll-bar control: its position, and its place on the screen, under the title of
            // the pane it belongs to.
            if ((w->type == WC_HSCROLL || w->type == WC_VSCROLL) && shown && w->parent != nullptr) {
                GtkAllocation a;
                gtk_widget_get_allocation(n.widget, &a);
                out += "bar " + std::to_string(w->ctl.sbar.pos) + " " + std::to_string(x - a.width / 2) + " " +
                       std::to_string(y - a.height / 2) + " " + std::to_string(x - a.width / 2 + a.width) + " " +
                       std::to_string(y - a.height / 2 + a.height) + " " + OneLine(w->parent->title) + "\n";
            }
        }
    }
    if (GtkWidget* q = xvtp_gtk_open_question()) {
        int x = -1;
        int y = -1;
        bool shown = RootCentre(q, &x, &y);
        std::string text = c.questions.empty() ? std::string() : c.questions.back().text;
        if (!c.questions.empty() && c.questions.back().kind == XvtAskKind::About)
            text += " " + c.questions.back().default_text;
        out += "question " + std::to_string(shown) + " " + std::to_string(x) + " " + std::to_string(y) +
               " " + OneLine(text) + "\n";
        if (GTK_IS_WINDOW(q) && gtk_window_is_active(GTK_WINDOW(q)))
            out += "questionactive\n";
        ProbeQuestionShows(&out, q);
    }
    out += "end\n";
    return out;
}

gboolean ProbeTick(gpointer)
{
    if (gDriver == nullptr)
        return G_SOURCE_REMOVE;
    std::string state = ProbeState();
    if (state == gProbeLast)
        return G_SOURCE_CONTINUE;
    std::string tmp = gProbePath + ".tmp";
    if (g_file_set_contents(tmp.c_str(), state.data(), static_cast<gssize>(state.size()), nullptr) &&
        std::rename(tmp.c_str(), gProbePath.c_str()) == 0)
        gProbeLast = state;
    return G_SOURCE_CONTINUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool xvtp_gtk_start(int* argc, char*** argv)
{
    if (gDriver != nullptr)
        return true;
    if (!gtk_init_check(argc, argv))
        return false;
    gDriver = new GtkDriver;
    gDriver->startUs = g_get_monotonic_time() - xvtp_clock_now() * 1000L;
    gDriver->css = gtk_css_provider_new();
    // Dialog controls keep the sizes their templates give them.
    gtk_css_provider_load_from_data(gDriver->css,
                                    "button { padding: 0 6px; min-height: 0; }"
                                    "entry { padding: 0 4px; min-height: 0; }"
                                    "combobox button { padding: 0 4px; min-height: 0; }"
                                    "combobox arrow { min-height: 0; }"
                                    "scrollbar slider { min-width: 8px; min-height: 8px; }",
                                    -1, nullptr);
    GdkRectangle geo{0, 0, 0, 0};
    if (GdkMonitor* mon = gdk_display_get_primary_monitor(gdk_display_get_default()))
        gdk_monitor_get_workarea(mon, &geo);
    else if (GdkMonitor* first = gdk_display_get_monitor(gdk_display_get_default(), 0))
        gdk_monitor_get_workarea(first, &geo);
    if (geo.width > 0 && geo.height > 0) {
        xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_WIDTH, geo.width);
        xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_HEIGHT, geo.height);
    }
    xvtp_set_driver(gDriver);
    xvtp_gtk_install_responder();
    const char* probe = g_getenv("BRENIK_GTK_PROBE");
    if (probe != nullptr && probe[0] != '\0') {
        gProbePath = probe;
        gDriver->probeSource = g_timeout_add(50, ProbeTick, nullptr);
        // Once for the process: the hooks stay with the widget classes.
        static bool noting = false;
        if (!noting) {
            noting = true;
            for (const char* signal : {"button-press-event", "key-press-event"})
                g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, NoteInput, &gProbeInput,
                                           nullptr);
            g_signal_add_emission_hook(g_signal_lookup("button-release-event", GTK_TYPE_WIDGET), 0, NoteInput,
                                       &gProbeRelease, nullptr);
        }
    }
    return true;
}

void xvtp_gtk_stop()
{
    if (gDriver == nullptr)
        return;
    xvtp_gtk_remove_responder();
    xvtp_gtk_clip_stop();
    if (xvtp_driver() == gDriver)
        xvtp_set_driver(nullptr);
    for (auto& [win, n] : gDriver->natives) {
        if (n.top != nullptr) {
            gtk_widget_destroy(n.top);
            g_object_unref(n.im);
        }
    }
    if (gDriver->timerSource != 0)
        g_source_remove(gDriver->timerSource);
    if (gDriver->probeSource != 0)
        g_source_remove(gDriver->probeSource);
    g_object_unref(gDriver->css);
    delete gDriver;
    gDriver = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool xvtp_gtk_running() { return gDriver != nullptr; }

void xvtp_gtk_page_on_trough_press(GtkWidget* scrolled)
{
    for (GtkWidget* bar : {gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled)),
                           gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(scrolled))})
        if (bar != nullptr)
            PageOnTroughPress(bar);
}

GtkWidget* xvtp_gtk_toplevel(WINDOW win)
{
    Native* n = NativeOf(win);
    return n != nullptr ? n->top : nullptr;
}

GtkWidget* xvtp_gtk_control(WINDOW ctl)
{
    Native* n = NativeOf(ctl);
    if (n == nullptr)
        return nullptr;
    return n->inner != nullptr ? n->inner : n->widget;
}

GtkWidget* xvtp_gtk_menu_item(WINDOW win, MENU_TAG tag)
{
    Native* n = NativeOf(win);
    if (n == nullptr)
        return nullptr;
    auto it = n->items.find(tag);
    return it != n->items.end() ? it->second : nullptr;
}

GtkWidget* xvtp_gtk_area(WINDOW win)
{
    Native* n = NativeOf(win);
    return n != nullptr ? n->area : nullptr;
}

GtkWidget* xvtp_gtk_parent_window()
{
    XvtCore& c = xvtp_core();
    WINDOW f = !c.modalStack.empty() ? c.modalStack.back() : xvtp_front_window();
    if (f == nullptr)
        f = c.task;
    // A box is never put over a window that is going: the task window holds it then.
    if (XvtWindow* w = xvtp_win(f); w != nullptr && w->destroying)
        f = c.task;
    Native* n = NativeOf(f);
    return n != nullptr && n->shown && n->top != nullptr && !gtk_widget_in_destruction(n->top) ? n->top : nullptr;
}

const char* xvtp_gtk_untitled()
{
    XvtCore& c = xvtp_core();
    return !c.applName.empty() ? c.applName.c_str() : c.taskTitle.c_str();
}

void xvtp_gtk_flush()
{
    if (gDriver != nullptr)
        gDriver->Flush();
}

bool xvtp_gtk_placed(GtkWidget* widget)
{
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    const Seen* seen = top != nullptr ? Look(top) : nullptr;
    // The window manager places a window within moments of its map.
    return seen != nullptr && g_get_monotonic_time() / 1000 - seen->since >= 100;
}

bool xvtp_gtk_write_png(GtkWidget* widget, const char* path)
{
    if (widget == nullptr || path == nullptr)
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!gtk_widget_get_mapped(top))
        return false;
    // Lay out what was just shown or changed before drawing it, at the size the window has now
    // (a window that asked the window manager for another size waits for its answer).
    if (GTK_IS_CONTAINER(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    GtkAllocation now;
    gtk_widget_get_allocation(top, &now);
    if (now.width <= 0 || now.height <= 0)
        return false;
    gtk_widget_size_allocate(top, &now);
    const int width = now.width;
    const int height = now.height;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(top, cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}
