// The GTK driver: the native windows of the core's windows through their lives, what changed shown
// when the loop waits, timers, and the driver's start and stop. Its other files (gtkint.h) handle
// input, controls, dialogs' keys and scrolling, menus, top-level windows and the test probe.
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

using namespace gtkdrv;

namespace gtkdrv {

bool IsControl(WIN_TYPE t) { return t >= WC_PUSHBUTTON && t <= WC_LISTBUTTON; }
bool IsDialog(WIN_TYPE t) { return t == WD_MODAL || t == WD_MODELESS; }

GtkDriver* gDriver = nullptr;

}  // namespace gtkdrv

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

namespace gtkdrv {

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

}  // namespace gtkdrv

namespace gtkdrv {

unsigned long RasterPaints(XvtWindow* w)
{
    unsigned long n = w->canvas != nullptr ? w->canvas->Paints() : 0;
    for (XvtWindow* k : w->children)
        if (!IsControl(k->type) && !IsDialog(k->type) && !WantsTop(k))
            n += RasterPaints(k);
    return n;
}

}  // namespace gtkdrv

namespace {

// Whether the program has still to draw something of w or of its panes (an update is due).
bool UpdateDue(const XvtWindow* w)
{
    if (w->update_pending)
        return true;
    for (XvtWindow* k : w->children)
        if (!IsControl(k->type) && !IsDialog(k->type) && !WantsTop(k) && UpdateDue(k))
            return true;
    return false;
}

}  // namespace

namespace gtkdrv {

void WillDraw(XvtWindow* w)
{
    Native* n = NativeOf(TopOf(w));
    if (n == nullptr || n->top == nullptr || gtk_widget_in_destruction(n->top))
        return;
    n->toDraw = true;
    gtk_widget_queue_draw_area(n->top, 0, 0, 1, 1);
}

bool Drawn(XvtWindow* w, const Native& n)
{
    return n.shown && n.top != nullptr && gtk_widget_get_mapped(n.top) && !n.toDraw && !n.drawnUnsynced &&
           RasterPaints(w) == n.paints && !UpdateDue(w);
}

}  // namespace gtkdrv

void GtkDriver::Redraw(XvtWindow* w)
{
    Native* n = NativeOf(TopOf(w));
    if (n != nullptr && n->area != nullptr) {
        gtk_widget_queue_draw(n->area);
        WillDraw(w);
    }
}

void GtkDriver::WindowCreated(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || natives.count(w) != 0)
        return;
    if (IsControl(w->type)) {
        MakeControl(w);
        WillDraw(w);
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
        if (IsDialog(w->type))
            HoldMaking(w);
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
        if (XvtWindow* w = xvtp_win(win); w != nullptr && w->parent != nullptr)
            WillDraw(w->parent);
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
    WillDraw(w);
    dirty = true;
}

void GtkDriver::MenuChanged(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    Native* n = NativeOf(win);
    if (w != nullptr && n != nullptr && n->top != nullptr) {
        SyncMenus(w, *n);
        WillDraw(w);
    }
}

void GtkDriver::RasterChanged(WINDOW win, const RCT&)
{
    // Shown when the loop next waits, whatever painted it (a timer, a key handed to the core
    // directly): the window counts as drawn once GTK has drawn its rasters' last paint.
    if (XvtWindow* w = xvtp_win(win)) {
        Redraw(w);
        dirty = true;
    }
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
        // One that another client destroyed shows again only once its close was refused.
        if (!ShowsAgain(w, n))
            continue;
        if (w->visible && !n.shown) {
            n.shown = true;
            mappedBehind = mappedBehind || w != want;
            // A dialog opens with the focus on its first stop that GTK lets take it, unless the
            // program put it on one of its controls (taken once the dialog shows). The focus may
            // be outside the dialog though it was made with it inside: the user's clicks on
            // another window, queued while the dialog was made, moved it there.
            XvtWindow* f = xvtp_win(xvtp_core().focus);
            if (IsDialog(w->type) && (f == nullptr || f->parent != w)) {
                for (XvtWindow* stop : TabStops(w, nullptr))
                    if (GtkWidget* keys = FocusWidget(*NativeOf(stop))) {
                        gtk_window_set_focus(GTK_WINDOW(n.top), keys);
                        break;
                    }
            }
            KeepInFront(w, n);
            n.toDraw = true;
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
            WillDraw(w);
        }
        if (gtk_widget_has_focus(n.area))
            ShowCaret(w, n);
    }
    // The window manager puts a window it maps on top with the keys (the task window that shows
    // once start-up is done, after a box brought the console up): the front window takes the front
    // back. A modal dialog still being made takes it once it shows.
    if (want != front || mappedBehind) {
        Native* n = NativeOf(want);
        if (n != nullptr && n->top != nullptr && n->shown) {
            front = want;
            gtk_window_present(GTK_WINDOW(n->top));
        }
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
    ReadDisplayEvents();
    WatchForeignDestroys();
    xvtp_gtk_install_responder();
    StartProbe();
    return true;
}

void xvtp_gtk_stop()
{
    if (gDriver == nullptr)
        return;
    xvtp_gtk_remove_responder();
    xvtp_gtk_clip_stop();
    gdk_event_handler_set([](GdkEvent* e, gpointer) { gtk_main_do_event(e); }, nullptr, nullptr);
    StopWatchingForeignDestroys();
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
    StopProbe();
    g_object_unref(gDriver->css);
    delete gDriver;
    gDriver = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool xvtp_gtk_running() { return gDriver != nullptr; }

namespace gtkdrv {

XvtWindow* ShownModal()
{
    const XvtCore& c = xvtp_core();
    for (auto it = c.modalStack.rbegin(); it != c.modalStack.rend(); ++it) {
        Native* n = NativeOf(*it);
        if (n != nullptr && n->top != nullptr && n->shown && gtk_widget_get_visible(n->top))
            return xvtp_win(*it);
    }
    return nullptr;
}

}  // namespace gtkdrv

GtkWidget* xvtp_gtk_parent_window()
{
    XvtCore& c = xvtp_core();
    WINDOW f = ShownModal();
    if (f == nullptr)
        f = xvtp_front_window();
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
