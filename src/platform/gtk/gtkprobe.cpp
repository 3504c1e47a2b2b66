// Looking at what the driver shows, for tests: the widgets of windows, where top-level windows stand
// on the screen, pictures of windows, and the probe file that a test outside the process reads.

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

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

using namespace gtkdrv;

// ---------------------------------------------------------------------------------------------
// Where top-level windows stand on the screen

namespace {

// Where each top-level window was last seen on the root window, since when (ms), and whether that
// is still where it stands. The X server is asked again only after GDK told of a move, a resize,
// a map or an unmap of the window, so that looking up where things are asks the server nothing
// while nothing moves. Forgotten when the window is unmapped or freed.
//
// Besides, how far the window has settled (xvtp_gtk_settled): its place and size as last looked
// at (the root origin, the allocation of its GtkWindow and the size of its X window) and the frame
// of the window's clock at which they, or anything the display told of the window, last changed.
// GTK holds the frames of a window back while it waits for the window manager to answer a change
// of its size, so that a window whose place and size stayed the same across the two frames after
// the last change waits for no answer: GTK has laid it out at the size that it has.
struct Seen {
    struct Geometry {
        int x = 0, y = 0;                  // the root origin
        int width = 0, height = 0;         // the GtkWindow's allocation
        int outerW = 0, outerH = 0;        // its X window's size, as the last configure told it
        bool operator==(const Geometry&) const = default;
    };
    int x, y;
    gint64 since;
    bool current;
    Geometry geometry{};
    gint64 changedAt = 0;     // the frame at which the geometry or the display's word last changed
    bool framed = false;      // the window manager has framed it (where one frames windows)
    bool settled = false;     // found settled since the last change
};
std::map<GdkWindow*, Seen> gSeen;

int64_t (*gClock)() = nullptr;   // a test's clock in place of GLib's monotonic one
gint64 gMoment = -1;             // the moment of the probe being taken (ms), -1 between probes

// The time (ms) by which a window is judged placed: while the probe is taken, the one moment it
// is taken at, so that it shows every widget of a window on the screen or none of them (judged
// each at its own time, the widgets looked at once the window's hundredth millisecond had passed
// showed and those looked at before did not: a dialog showed one button of four).
gint64 NowMs()
{
    if (gMoment >= 0)
        return gMoment;
    return (gClock != nullptr ? gClock() : g_get_monotonic_time()) / 1000;
}

void ForgetSeen(gpointer, GObject* gone) { gSeen.erase(reinterpret_cast<GdkWindow*>(gone)); }

gint64 FrameOf(GdkWindow* gw)
{
    GdkFrameClock* clock = gw != nullptr ? gdk_window_get_frame_clock(gw) : nullptr;
    return clock != nullptr ? gdk_frame_clock_get_frame_counter(clock) : 0;
}

void MayHaveMoved(GtkWidget* top, gpointer)
{
    GdkWindow* gw = gtk_widget_get_window(top);
    auto it = gw != nullptr ? gSeen.find(gw) : gSeen.end();
    if (it == gSeen.end())
        return;
    it->second.current = false;
    it->second.changedAt = FrameOf(gw);
    it->second.settled = false;
}

gboolean OnTopConfigured(GtkWidget* top, GdkEvent*, gpointer)
{
    MayHaveMoved(top, nullptr);
    return FALSE;
}

// A property that the window manager sets on a window as it frames, maximizes or withdraws it.
gboolean OnTopProperty(GtkWidget* top, GdkEventProperty* e, gpointer)
{
    for (const char* name : {"_NET_FRAME_EXTENTS", "_NET_WM_STATE", "WM_STATE"})
        if (e->atom == gdk_atom_intern_static_string(name))
            MayHaveMoved(top, nullptr);
    return FALSE;
}

// Where top shows on the root window, asked of the X server the first time and after each change
// GDK told of; null while it is not shown.
Seen* Look(GtkWidget* top)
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
    const gint64 now = NowMs();
    if (it == gSeen.end()) {
        it = gSeen.emplace(gw, Seen{x, y, now, true}).first;
        it->second.changedAt = FrameOf(gw);
        g_object_weak_ref(G_OBJECT(gw), ForgetSeen, nullptr);
        static const char kWatched[] = "brenik-placement-watched";
        if (g_object_get_data(G_OBJECT(top), kWatched) == nullptr) {
            g_object_set_data(G_OBJECT(top), kWatched, GINT_TO_POINTER(1));
            // What the display tells of the window (a move, a resize, a property that the window
            // manager set on it: its frame's extents, its state) may move or resize it.
            g_signal_connect(top, "configure-event", G_CALLBACK(OnTopConfigured), nullptr);
            g_signal_connect(top, "window-state-event", G_CALLBACK(OnTopConfigured), nullptr);
            g_signal_connect(top, "property-notify-event", G_CALLBACK(OnTopProperty), nullptr);
            g_signal_connect(top, "map", G_CALLBACK(MayHaveMoved), nullptr);
            g_signal_connect(top, "unmap", G_CALLBACK(MayHaveMoved), nullptr);
        }
    } else if (it->second.x != x || it->second.y != y) {
        it->second.x = x;
        it->second.y = y;
        it->second.since = now;
        it->second.current = true;
    } else {
        it->second.current = true;
    }
    return &it->second;
}

// Whether a window manager runs that frames the windows it manages and tells how (it sets the
// frame's extents on each window).
bool ManagerFrames(GdkWindow* gw)
{
    GdkDisplay* d = gdk_window_get_display(gw);
    return GDK_IS_X11_DISPLAY(d) &&
           gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(gw),
                                               gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
}

// Whether the window manager has framed gw: it told the frame's extents on it.
bool Framed(GdkWindow* gw)
{
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const bool told = gdk_property_get(gw, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                       gdk_atom_intern_static_string("CARDINAL"), 0, 4, FALSE, &type, &format,
                                       &length, &data) &&
                      data != nullptr && length > 0;
    g_free(data);
    return told;
}

}  // namespace

namespace gtkdrv {

void Unsettle(GtkWidget* top)
{
    if (top != nullptr)
        MayHaveMoved(top, nullptr);
}

}  // namespace gtkdrv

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
guint gProbeSource = 0;
// With BRENIK_GTK_HOLD naming a file, the making of each dialog holds while that file is there
// (HoldMaking).
std::string gHoldPath;
XvtWindow* gHeld = nullptr;   // the dialog whose making holds

}  // namespace

namespace gtkdrv {

void HoldMaking(XvtWindow* dialog)
{
    if (gHoldPath.empty() || !g_file_test(gHoldPath.c_str(), G_FILE_TEST_EXISTS))
        return;
    gHeld = dialog;
    while (gDriver != nullptr && g_file_test(gHoldPath.c_str(), G_FILE_TEST_EXISTS))
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(5000);
    gHeld = nullptr;
}

}  // namespace gtkdrv

namespace {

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
// title" in root-window coordinates. A pane that scrolls over a world of its own (a diagram's
// sheet) tells also "sheet left top right bottom" where the world lies; "sheettext left top right
// bottom text" for each text drawn on it that still shows (a name, a label), its box from its ascent
// to its descent; and "typingbox left top right bottom" for the box of a text edit of the pane that
// takes the keys: a test tells from them that a text shows whole on the sheet, and the typing box
// stays on it.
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
        // A rectangle of the pane's own coordinates.
        const auto box = [&](const RCT& r) {
            return std::to_string(ox + (left + r.left) * scale) + " " + std::to_string(oy + (top + r.top) * scale) +
                   " " + std::to_string(ox + (left + r.right) * scale) + " " +
                   std::to_string(oy + (top + r.bottom) * scale);
        };
        const RCT whole{0, 0, int16_t(k->outer.bottom - k->outer.top), int16_t(k->outer.right - k->outer.left)};
        *out += "pane " + box(whole) + " " + OneLine(k->title) + "\n";
        if (k->hasWorld) {
            *out += "sheet " + box(k->world) + "\n";
            for (const XvtWindow::DrawnText& d : k->drawn)
                *out += "sheettext " + box(d.box) + " " + OneLine(d.text) + "\n";
            if (RCT typing{}; xvtp_tx_box(k, &typing))
                *out += "typingbox " + box(typing) + "\n";
        }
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

// The window or pane of window w that has a text edit that takes the keys, and the paragraph being
// typed in it; null when there is none.
XvtWindow* Typing(XvtWindow* w, std::string* text)
{
    if (xvtp_tx_typing(w, text))
        return w;
    for (XvtWindow* k : w->children)
        if (!IsControl(k->type))
            if (XvtWindow* in = Typing(k, text))
                return in;
    return nullptr;
}

// The rows of a list box, each where it shows on the screen (-1 -1 while scrolled out of sight):
// only the rows that GTK shows are measured, however many the list holds.
void ProbeRows(std::string* out, XvtWindow* w, Native& n)
{
    if (n.inner == nullptr || !GTK_IS_TREE_VIEW(n.inner) || !gtk_widget_get_realized(n.inner))
        return;
    GtkTreeView* view = GTK_TREE_VIEW(n.inner);
    const int visible = gdk_window_get_height(gtk_tree_view_get_bin_window(view));
    int first = 0;
    int last = -1;
    GtkTreePath* from = nullptr;
    GtkTreePath* to = nullptr;
    if (gtk_tree_view_get_visible_range(view, &from, &to)) {
        first = gtk_tree_path_get_indices(from)[0];
        last = gtk_tree_path_get_indices(to)[0];
        gtk_tree_path_free(from);
        gtk_tree_path_free(to);
    }
    for (size_t i = 0; i < w->ctl.elts.size(); ++i) {
        int rx = -1;
        int ry = -1;
        if (int(i) >= first && int(i) <= last) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(i), -1);
            GdkRectangle cell{0, 0, 0, 0};
            gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
            gtk_tree_path_free(path);
            int vx = 0;
            int vy = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(view, cell.x + cell.width / 2, cell.y + cell.height / 2,
                                                              &vx, &vy);
            if (!(cell.height > 0 && cell.y >= 0 && cell.y + cell.height <= visible &&
                  RootPoint(n.inner, vx, vy, &rx, &ry)))
                rx = ry = -1;
        }
        *out += "row " + std::to_string(w->ctl.id) + " " + std::to_string(rx) + " " + std::to_string(ry) + " " +
                OneLine(w->ctl.elts[i].text) + "\n";
    }
}

// What the program has to do and what the user last did: the probe's first lines.
void ProbeHead(std::string* out)
{
    const XvtCore& c = xvtp_core();
    *out += "modal " + std::to_string(c.modalStack.size()) + "\n";
    // What the display gave the program and it has not yet done: a test that saw the release of
    // its click taken waits for 0 before it acts on what the click did.
    *out += "busy " + std::to_string(xvtp_input_size() + xvtp_queue_size()) + "\n";
    *out += "input " + std::to_string(gProbeInput) + "\n";
    *out += "release " + std::to_string(gProbeRelease) + "\n";
    MENU_TAG last = 0;
    const unsigned chosen = MenuChoices(&last);
    *out += "chosen " + std::to_string(chosen) + " " + std::to_string(last) + "\n";
    // A menu that GTK has opened holds the keys and the pointer: told at once, while its items
    // show only once its window is placed, so that a test that clicked a menu's title knows the
    // click opened one and waits for its items rather than clicking again (which would close it).
    if (GtkWidget* grab = gtk_grab_get_current(); grab != nullptr && GTK_IS_MENU_SHELL(grab))
        *out += "menuopen\n";
}

// What the probe measures of what top-level window w draws: the line being typed in a text edit of
// the window that takes its keys (a name on a diagram's sheet, the console's line), the lines of
// that text that show in its box and its window, and whether its caret shows. Taken again once the
// window's rasters were painted (a text edit draws every change of its text, its view and its
// caret) or its size changed since the last tick, and once the typing changed (its text, its
// caret, its box, or whether one goes on at all), which a reading tells at once though the window
// draws it later: the typing's lines and its box (ProbePanes) tell the same moment, and a typing
// that a key ended has none of them from then on (the window counts as not drawn until it has
// drawn the change). A window that did not change costs a tick nothing, however much it holds (a
// console of long lines). The edit keeps what it measured of each line while the line stays, so
// that a change measures only the lines it changed.
const std::string& ProbeDrawing(XvtWindow* w, Native& n)
{
    const unsigned long paints = RasterPaints(w);
    Native::Typed typed;
    typed.in = Typing(w, &typed.paragraph);
    if (typed.in != nullptr) {
        xvtp_tx_caret(typed.in, &typed.caret);
        xvtp_tx_box(typed.in, &typed.box);
    }
    if (n.probed.paints == paints && n.probed.width == w->client_width && n.probed.height == w->client_height &&
        n.probed.typed == typed)
        return n.probed.text;
    n.probed = Native::Probed{paints, w->client_width, w->client_height, typed, std::string()};
    std::string& out = n.probed.text;
    if (XvtWindow* in = typed.in) {
        out += "typing " + Escaped(typed.paragraph) + "\n";
        std::string lines;
        bool caret = false;
        if (xvtp_tx_in_view(in, &lines, &caret))
            out += "inview " + Escaped(lines) + "\n" + (caret ? "caretshown\n" : "");
    }
    return out;
}

// A top-level window (a document, a dialog, the task window): where it shows, whether it has the
// keyboard, its menus, panes and view, what is typed in it and which control has its focus.
void ProbeTop(std::string* out, XvtWindow* w, Native& n)
{
    int x = -1;
    int y = -1;
    bool shown = RootCentre(n.area, &x, &y);
    *out += "window " + std::to_string(w->type) + " " + std::to_string(shown) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(w == xvtp_front_window()) + " " + OneLine(w->title) + "\n";
    if (gtk_window_is_active(GTK_WINDOW(n.top)))
        *out += "active\n";
    // The window shows what it holds (see Drawn): a test judges a picture of it once it does.
    if (Drawn(w, n))
        *out += "drawn\n";
    // Its place and size are settled (xvtp_gtk_settled): a test judges them once they are.
    if (shown && xvtp_gtk_settled(n.top))
        *out += "settled\n";
    ProbeMenus(out, w, w->menubar, n);
    ProbePanes(out, w, n.area);
    // A scrolled dialog's view: the part of its client area on the screen.
    GtkWidget* view = n.scroller != nullptr ? gtk_bin_get_child(GTK_BIN(n.scroller)) : nullptr;
    if (view != nullptr)
        *out += "view " + ProbeBox(view) + "\n";
    *out += ProbeDrawing(w, n);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(n.top));
    for (XvtWindow* k : w->children) {
        Native* kn = NativeOf(k);
        if (focus != nullptr && kn != nullptr && kn->widget != nullptr &&
            (kn->widget == focus || gtk_widget_is_ancestor(focus, kn->widget)))
            *out += "focus " + std::to_string(k->ctl.id) + "\n";
    }
}

// A control: where it shows and what, its rectangle, a list's rows and a scroll bar's position.
void ProbeControl(std::string* out, XvtWindow* w, Native& n)
{
    int x = -1;
    int y = -1;
    bool shown = RootCentre(n.widget, &x, &y);
    std::string text = w->type == WC_LBOX ? std::to_string(w->ctl.elts.size()) + " elements"
                       : w->type == WC_LISTBUTTON
                           ? std::to_string(w->ctl.elts.size()) + " elements, " + xvtp_ctl_shown_text(w)
                           : xvtp_ctl_shown_text(w);
    *out += "control " + std::to_string(w->ctl.id) + " " + std::to_string(w->type) + " " + std::to_string(shown) +
            " " + std::to_string(x) + " " + std::to_string(y) + " " + OneLine(text) + "\n";
    // Its whole rectangle, scrolled out of a dialog's view or not.
    if (shown)
        *out += "box " + std::to_string(w->ctl.id) + " " + ProbeBox(n.widget) + "\n";
    if (w->type == WC_LBOX && shown)
        ProbeRows(out, w, n);
    // A scroll-bar control: its position, and its place on the screen, under the title of the pane
    // it belongs to.
    if ((w->type == WC_HSCROLL || w->type == WC_VSCROLL) && shown && w->parent != nullptr) {
        GtkAllocation a;
        gtk_widget_get_allocation(n.widget, &a);
        *out += "bar " + std::to_string(w->ctl.sbar.pos) + " " + std::to_string(x - a.width / 2) + " " +
                std::to_string(y - a.height / 2) + " " + std::to_string(x - a.width / 2 + a.width) + " " +
                std::to_string(y - a.height / 2 + a.height) + " " + OneLine(w->parent->title) + "\n";
    }
}

// What waits (a dialog's making, closes, the end of the run) and the open question: the last
// lines.
void ProbeTail(std::string* out)
{
    const XvtCore& c = xvtp_core();
    // A dialog whose making holds, with the count of the user's actions queued meanwhile.
    if (gHeld != nullptr && xvtp_win(gHeld) != nullptr)
        *out += "holding " + std::to_string(xvtp_input_size()) + " " + OneLine(gHeld->title) + "\n";
    // The closes that wait: for the modal dialogs to return (held by the core), or for a click going
    // on in their window (held by the driver until the click is over); and the end of the run that
    // waits for the dialogs.
    for (const XvtWindow* w : c.closesWait)
        *out += "closing " + OneLine(w->title) + "\n";
    for (const XvtWindow* w : ClosesHeld())
        if (std::find(c.closesWait.begin(), c.closesWait.end(), w) == c.closesWait.end())
            *out += "closing " + OneLine(w->title) + "\n";
    if (c.quitWaits)
        *out += "quitting\n";
    if (GtkWidget* q = xvtp_gtk_open_question()) {
        int x = -1;
        int y = -1;
        bool shown = RootCentre(q, &x, &y);
        std::string text = c.questions.empty() ? std::string() : c.questions.back().text;
        if (!c.questions.empty() && c.questions.back().kind == XvtAskKind::About)
            text += " " + c.questions.back().default_text;
        *out += "question " + std::to_string(shown) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                OneLine(text) + "\n";
        if (GTK_IS_WINDOW(q) && gtk_window_is_active(GTK_WINDOW(q)))
            *out += "questionactive\n";
        if (shown && xvtp_gtk_settled(q))
            *out += "questionsettled\n";
        ProbeQuestionShows(out, q);
    }
    *out += "end\n";
}

// The controls of top-level window w and of its panes, each under w, in the order w holds them:
// a reader finds every control of a window after the window's line, never under another window
// (the driver's windows are kept by address, and a dialog's controls may take addresses before its
// own or another window's).
void ProbeControlsOf(std::string* out, XvtWindow* w)
{
    for (XvtWindow* k : w->children) {
        if (IsControl(k->type)) {
            if (Native* kn = NativeOf(k); kn != nullptr && kn->widget != nullptr)
                ProbeControl(out, k, *kn);
        } else if (!WantsTop(k)) {
            ProbeControlsOf(out, k);
        }
    }
}

// The probe's text at this moment: the head, each top-level window of the driver with the lines
// that belong to it and its controls, the tail.
std::string ProbeState()
{
    gMoment = -1;
    gMoment = NowMs();
    struct Taken {
        ~Taken() { gMoment = -1; }
    } taken;
    // What GTK drew since the last tick is on the screen once the display has taken it: asked once,
    // and only after a drawing, so that the probe asks the display nothing while nothing changes.
    bool drew = false;
    for (auto& [win, n] : gDriver->natives)
        drew = drew || n.drawnUnsynced;
    if (drew) {
        gdk_display_sync(gdk_display_get_default());
        for (auto& [win, n] : gDriver->natives)
            n.drawnUnsynced = false;
    }
    std::string out;
    ProbeHead(&out);
    for (auto& [win, n] : gDriver->natives) {
        XvtWindow* w = xvtp_win(win);
        if (w == nullptr || n.top == nullptr)
            continue;
        ProbeTop(&out, w, n);
        ProbeControlsOf(&out, w);
    }
    ProbeTail(&out);
    return out;
}

// Takes the probe and, when it shows anything other than the file holds, writes it: a complete
// file renamed into place, so that a reader never sees half of one.
gboolean ProbeTick(gpointer)
{
    if (gDriver == nullptr) {
        gProbeSource = 0;
        return G_SOURCE_REMOVE;
    }
    // A window half destroyed (its record still there, its widgets going) is not looked at: a loop
    // may run meanwhile (the next window's reading of the clipboard, as the focus passes on), and
    // the probe taken then would walk what is being freed. The next tick after the destruction
    // tells.
    if (xvtp_core().destroyDepth != 0)
        return G_SOURCE_CONTINUE;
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

namespace gtkdrv {

void StartProbe()
{
    if (const char* hold = g_getenv("BRENIK_GTK_HOLD"))
        gHoldPath = hold;
    const char* probe = g_getenv("BRENIK_GTK_PROBE");
    if (probe == nullptr || probe[0] == '\0')
        return;
    gProbePath = probe;
    gProbeLast.clear();
    gProbeSource = g_timeout_add(50, ProbeTick, nullptr);
    // Once for the process: the hooks stay with the widget classes.
    static bool noting = false;
    if (!noting) {
        noting = true;
        for (const char* signal : {"button-press-event", "key-press-event"})
            g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, NoteInput, &gProbeInput, nullptr);
        g_signal_add_emission_hook(g_signal_lookup("button-release-event", GTK_TYPE_WIDGET), 0, NoteInput,
                                   &gProbeRelease, nullptr);
    }
}

void StopProbe()
{
    if (gProbeSource != 0)
        g_source_remove(gProbeSource);
    gProbeSource = 0;
}

}  // namespace gtkdrv

bool xvtp_gtk_take_probe()
{
    if (gProbePath.empty() || gDriver == nullptr)
        return false;
    ProbeTick(nullptr);
    return true;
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

bool xvtp_gtk_placed(GtkWidget* widget)
{
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    const Seen* seen = top != nullptr ? Look(top) : nullptr;
    // The window manager places a window within moments of its map.
    return seen != nullptr && NowMs() - seen->since >= 100;
}

bool xvtp_gtk_settled(GtkWidget* widget)
{
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    if (top == nullptr || !xvtp_gtk_placed(top))
        return false;
    Seen* seen = Look(top);
    GdkWindow* gw = gtk_widget_get_window(top);
    GtkAllocation a{0, 0, 0, 0};
    gtk_widget_get_allocation(top, &a);
    const Seen::Geometry now{seen->x, seen->y, a.width, a.height, gdk_window_get_width(gw), gdk_window_get_height(gw)};
    const gint64 frame = FrameOf(gw);
    if (!(now == seen->geometry)) {
        seen->geometry = now;
        seen->changedAt = frame;
        seen->settled = false;
    }
    if (seen->settled)
        return true;
    // Two frames since the last change: GTK has laid the window out after it and waits for no
    // answer of the window manager (it holds the frames back while it does). The frames are asked
    // for: a window that nothing changes draws none.
    if (frame < seen->changedAt + 2) {
        if (GdkFrameClock* clock = gdk_window_get_frame_clock(gw))
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
        return false;
    }
    // The window manager has framed it, and the program has taken everything that the display
    // told it so far: what the framing made it do (a dialog that scrolls fits its frame into the
    // work area) is done, or has changed the window since.
    seen->framed = seen->framed || !ManagerFrames(gw) || Framed(gw);
    if (!seen->framed)
        return false;
    if (EventsWaiting())
        return false;
    seen->settled = true;
    return true;
}

void xvtp_gtk_set_clock(int64_t (*clock)()) { gClock = clock; }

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
