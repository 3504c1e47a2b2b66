// Menu bars: built from the window's menus with their mnemonics and accelerators, kept in step
// with the core, and the user's choices queued with it.

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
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
// Menus

struct MenuTarget {
    WINDOW win;
    MENU_TAG tag;
};

}  // namespace

namespace gtkdrv {

// GTK grabs the keyboard and the pointer for a menu as it shows it (a menu of a menu bar, a
// drop-down list's). While the window manager holds them (it is focusing a window that the user
// clicked meanwhile) the grab fails and GTK shows nothing, yet goes on to select an item of the
// menu as if it showed: that asks for the window of a menu that never got one (a critical) and
// leaves the keys to a menu nobody sees. So every menu has its window before it first shows, and
// one that holds the keys without showing is put away (GtkDriver::PutAwayUnshownMenus).
void ReadyToShow(GtkWidget* menu) { gtk_widget_realize(menu); }

}  // namespace gtkdrv

namespace {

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

// A menu item that goes is dropped from its window's items as it goes, whatever takes it down (its
// bar made anew, its window destroyed): nothing of the driver (the probe, a later sync) may reach
// it after, even from a loop that runs while its window is half destroyed.
void ForgetItem(GtkWidget* item, gpointer win)
{
    Native* n = NativeOf(static_cast<WINDOW>(win));
    if (n == nullptr)
        return;
    for (auto it = n->items.begin(); it != n->items.end();)
        it = it->second == item ? n->items.erase(it) : std::next(it);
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
            g_signal_connect(item, "destroy", G_CALLBACK(ForgetItem), w);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
    if (!bar)
        ReadyToShow(shell);
    return shell;
}

}  // namespace

namespace gtkdrv {

// A window about to go puts its menus away first (opened with a click, F10 or a mnemonic, a
// submenu open, the keyboard held): a menu bar torn out of its window while in use would set the
// mnemonics of the box that held it, which is no window. A window goes with its menu open when the
// user asked to close it while the program waited (for another program's clipboard, say) and went
// on into its menus before the close was done.
unsigned MenuChoices(MENU_TAG* last)
{
    *last = gLastMenuChoice;
    return gMenuChoices;
}

void CloseMenus(Native& n)
{
    if (n.menubar != nullptr)
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(n.menubar));
}

}  // namespace gtkdrv

namespace {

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
    n.items.clear();
    if (n.menubar != nullptr) {
        gtk_widget_destroy(n.menubar);
        n.menubar = nullptr;
    }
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
