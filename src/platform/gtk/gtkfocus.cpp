// Dialogs: the keys that go round their controls and the focus the core gives, and a dialog larger
// than the work area, which scrolls and brings the control with the focus into view.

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

// ---------------------------------------------------------------------------------------------
// The keys of a dialog: Tab and Shift+Tab go round its controls in the order of its template,
// a group of radio buttons is one stop whose choice the arrow keys move, and Return presses the
// default button. The dialog's raster never takes the focus, so that it cannot swallow the keys.

namespace {

// The first widget at or within w (its own parts included) that GTK lets take the keyboard focus
// now: one that can, and is sensitive.
GtkWidget* TakerOfKeys(GtkWidget* w)
{
    if (!gtk_widget_is_sensitive(w))
        return nullptr;
    if (gtk_widget_get_can_focus(w))
        return w;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget* k, gpointer data) {
            auto* taker = static_cast<GtkWidget**>(data);
            if (*taker == nullptr)
                *taker = TakerOfKeys(k);
        }, &found);
    return found;
}

}  // namespace

GtkWidget* FocusWidget(Native& n)
{
    GtkWidget* w = n.inner != nullptr ? n.inner : n.widget;
    return w != nullptr ? TakerOfKeys(w) : nullptr;
}

}  // namespace gtkdrv

namespace {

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
    // GTK makes a drop-down list with nothing to choose insensitive: it takes no focus.
    if (k->type == WC_LISTBUTTON && k->ctl.elts.empty())
        return false;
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

}  // namespace

namespace gtkdrv {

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

}  // namespace gtkdrv

namespace {

// Gives control k the focus on the screen, shown as keyboard focus; the core hears of it as it
// does of a click (an edit field through its focus-in).
void ShowFocusOn(GtkWidget* top, XvtWindow* k)
{
    Native* n = NativeOf(k);
    GtkWidget* keys = n != nullptr ? FocusWidget(*n) : nullptr;
    if (keys == nullptr)
        return;
    gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
    gtk_widget_grab_focus(keys);
}

}  // namespace

namespace gtkdrv {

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

}  // namespace gtkdrv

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
    Unsettle(n.top);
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

}  // namespace

namespace {

// A span of what a scrolled dialog's adjustment scrolls over: [from, to).
struct Span {
    double from = 0;
    double to = 0;
};

// Moves adjustment a to show a control that spans c, with the spans of the texts that name it
// (names); edge is where the dialog's first column (or row) of controls begins, and what begins
// there comes with the dialog's margin before it. Where the control and its names fit the view
// together they all show. Else, in turn, as far as the view has room: the control whole (from its
// start, where it is larger than the view), each name whole, nearest to the control first, the
// dialog's margin, and as much of the nearest name that did not fit, on the side nearest the
// control. The view moves as little as that takes. So a dialog that scrolls stays at its top left
// while the control that has the focus there shows, and comes back to it whenever the focus does,
// however the view was scrolled before; the control that has the focus is never cut.
void ShowSpan(GtkAdjustment* a, Span c, std::vector<Span> names, double edge)
{
    const double lower = gtk_adjustment_get_lower(a);
    const double page = gtk_adjustment_get_page_size(a);
    const double at = gtk_adjustment_get_value(a);
    if (page < 1)
        return;
    const auto gap = [&c](const Span& n) { return std::max({0.0, n.from - c.to, c.from - n.to}); };
    std::stable_sort(names.begin(), names.end(), [&](const Span& x, const Span& y) { return gap(x) < gap(y); });
    Span show{c.from, c.from + std::min(c.to - c.from, page)};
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

// Whether a dialog that scrolls, opened with the focus on a control that spans c of what adjustment
// a scrolls over, opens at its start (the labels of its first column and its first row in view):
// where the control shows there whole or, one larger than half the view, with at least half a view
// of it from its start. A control that does not brings the view to it (ShowSpan).
bool ShowsAtStart(GtkAdjustment* a, Span c)
{
    const double lower = gtk_adjustment_get_lower(a);
    const double page = gtk_adjustment_get_page_size(a);
    return page >= 1 && c.from >= lower && c.from + std::min(c.to - c.from, page / 2) <= lower + page;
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
// that name it, as far as the view has room for them (ShowSpan). Until the user moves the focus by
// the keyboard, the dialog stays at its start wherever that control shows there (ShowsAtStart): it
// opens with the labels of its first column in view.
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
    const auto show = [&n](GtkAdjustment* a, Span c, const std::vector<Span>& names, double edge) {
        if (!n.focusMoved && ShowsAtStart(a, c))
            gtk_adjustment_set_value(a, gtk_adjustment_get_lower(a));
        else
            ShowSpan(a, c, names, edge);
    };
    show(gtk_scrolled_window_get_hadjustment(sw), {double(at.x), double(at.x + at.width)}, acrossNames, edgeX);
    show(gtk_scrolled_window_get_vadjustment(sw), {double(at.y), double(at.y + at.height)}, downNames, edgeY);
}

// The kind of event that GTK handles now (GDK_NOTHING: none).
GdkEventType CurrentEventType()
{
    GdkEvent* e = gtk_get_current_event();
    if (e == nullptr)
        return GDK_NOTHING;
    const GdkEventType type = e->type;
    gdk_event_free(e);
    return type;
}

// Whether GTK handles a press or release of the pointer now (the focus that moves now moves to
// what the pointer pressed).
bool ByPointer()
{
    switch (CurrentEventType()) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END:
        return true;
    default:
        return false;
    }
}

// Whether GTK handles a key now (the focus that moves now moves by the keyboard: Tab, a mnemonic,
// the arrows).
bool ByKeyboard()
{
    const GdkEventType type = CurrentEventType();
    return type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE;
}

// The keyboard focus moved to another control of a scrolled dialog: the view follows it where the
// keyboard (Tab, a mnemonic, the arrows) or the program moved it. A click never moves what is under
// the pointer: the control that a press gave the focus stays where it is, so that the second click
// of a double click lands where the first did.
void OnScrolledFocus(GtkWindow*, GtkWidget*, gpointer data)
{
    if (ByPointer())
        return;
    auto* w = static_cast<XvtWindow*>(data);
    Native* n = NativeOf(w);
    if (xvtp_win(w) == nullptr || n == nullptr || n->scroller == nullptr || n->fixed == nullptr)
        return;
    if (ByKeyboard())
        n->focusMoved = true;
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

namespace gtkdrv {

void FollowScrolled(XvtWindow* w, Native& n)
{
    // The window's own focus is followed, not its containers': GTK may give a window the focus
    // without telling the containers that hold it (the first control that takes it, when the one
    // the dialog had was disabled before it showed).
    g_signal_connect_after(n.top, "set-focus", G_CALLBACK(OnScrolledFocus), w);
    g_signal_connect_after(n.scroller, "size-allocate", G_CALLBACK(OnScrolledSize), w);
    g_signal_connect(n.top, "configure-event", G_CALLBACK(OnScrolledConfigure), w);
    g_signal_connect(n.top, "property-notify-event", G_CALLBACK(OnScrolledFramed), w);
}

}  // namespace gtkdrv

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
    if (GtkWidget* keys = FocusWidget(*n)) {
        ++syncing;
        gtk_widget_grab_focus(keys);
        --syncing;
        WillDraw(k);
    }
}
