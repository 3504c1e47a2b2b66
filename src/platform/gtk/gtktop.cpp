// Top-level windows (the task window, documents, dialogs): their GtkWindows made and kept in step
// with the core, where they stand and how large they are within the work area, and their titles.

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

namespace gtkdrv {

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

}  // namespace gtkdrv

namespace {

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

}  // namespace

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
    TakeInput(w, n);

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
            FollowScrolled(w, n);
            xvtp_gtk_page_on_trough_press(n.scroller);
            gtk_grid_attach(GTK_GRID(grid), n.scroller, 0, 0, 1, 1);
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
    Unsettle(n.top);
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
            Unsettle(n.top);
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
