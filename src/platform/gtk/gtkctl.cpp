// The widgets of child windows: dialogs' controls, made and kept in step with the core and taking
// the user's changes, and the scroll bars and lids of panes, in their top window's layout.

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

}  // namespace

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
                    ShowsRaster(own.lid, k);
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
