// Menus: per-window state built from menu-bar resources, items addressed by tag.
#include "platform/toolkit/core.h"
#include "resources/menus.h"

namespace {

// Copies a resource item and its submenus recursively. enabled is the inverse of the resource's
// disabled flag.
XvtMenuItem Build(const ResMenuItem& r)
{
    XvtMenuItem m;
    m.tag = static_cast<MENU_TAG>(r.tag);
    m.text = r.text;
    m.separator = r.separator;
    m.enabled = !r.disabled;
    m.checked = r.checked;
    for (const ResMenuItem& k : r.items)
        m.items.push_back(Build(k));
    return m;
}

// The item tag (a separator is never found), with the chain of submenus above it.
XvtMenuItem* Find(std::vector<XvtMenuItem>& items, MENU_TAG tag, std::vector<XvtMenuItem*>* path)
{
    for (XvtMenuItem& m : items) {
        if (m.separator)
            continue;
        if (m.tag == tag)
            return &m;
        if (path != nullptr)
            path->push_back(&m);
        if (XvtMenuItem* f = Find(m.items, tag, path))
            return f;
        if (path != nullptr)
            path->pop_back();
    }
    return nullptr;
}

// Only win's own bar is searched, not those of its parents; an unknown handle gives null.
XvtMenuItem* Item(WINDOW win, MENU_TAG tag)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? Find(w->menubar, tag, nullptr) : nullptr;
}

void Changed(WINDOW win)
{
    XvtDriver* d = xvtp_core().driver;
    if (d != nullptr)
        d->MenuChanged(win);
}

}  // namespace

void xvtp_menu_build(XvtWindow* w, int rid)
{
    // menu_rid is recorded and the bar emptied even when the resource is missing, which leaves the
    // window with no menu bar.
    w->menu_rid = rid;
    w->menubar.clear();
    const ResMenuBar* bar = ResFindMenuBar(rid);
    if (bar == nullptr)
        return;
    for (const ResMenuItem& m : bar->menus)
        w->menubar.push_back(Build(m));
}

void xvt_menu_set_item_checked(WINDOW win, MENU_TAG tag, BOOLEAN check)
{
    // An unknown tag changes nothing and tells the driver nothing; the same holds for the two
    // setters below.
    if (XvtMenuItem* m = Item(win, tag)) {
        m->checked = check != 0;
        Changed(win);
    }
}

void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, BOOLEAN enable)
{
    if (XvtMenuItem* m = Item(win, tag)) {
        m->enabled = enable != 0;
        Changed(win);
    }
}

void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title)
{
    if (XvtMenuItem* m = Item(win, tag)) {
        // A null title becomes empty text.
        m->text = title != nullptr ? title : "";
        Changed(win);
    }
}

void xvt_menu_update(WINDOW win)
{
    // Tells the driver of a live window's bar even when nothing in it changed.
    if (xvtp_win(win) != nullptr)
        Changed(win);
}

bool xvtp_menu_item(WINDOW win, MENU_TAG tag, XvtMenuState* state)
{
    XvtMenuItem* m = Item(win, tag);
    if (m == nullptr)
        return false;
    if (state != nullptr) {
        state->text = m->text;
        state->enabled = m->enabled;
        state->checked = m->checked;
        state->separator = m->separator;
        state->has_items = !m->items.empty();
    }
    return true;
}

bool xvtp_choose(WINDOW win, MENU_TAG tag, bool shift, bool control)
{
    // The menu bar is that of the window or of the nearest window above it that has one.
    XvtWindow* w = xvtp_win(win);
    // Walks up the parents while the bar is empty, so a child without a menu chooses from its
    // ancestor's bar.
    while (w != nullptr && w->menubar.empty())
        w = w->parent;
    if (w == nullptr || !xvtp_reachable(w) || !w->enabled)
        return false;
    std::vector<XvtMenuItem*> path;
    XvtMenuItem* m = Find(w->menubar, tag, &path);
    // A submenu title (an item with items) cannot be chosen, nor a disabled item.
    if (m == nullptr || !m->enabled || !m->items.empty())
        return false;
    // A disabled submenu anywhere above the item blocks it too.
    for (XvtMenuItem* p : path)
        if (!p->enabled)
            return false;
    if (tag == M_HELP_ABOUT) {
        // The toolkit's own item: the About box names the program and its version.
        XvtCore& c = xvtp_core();
        XvtQuestion q;
        q.kind = XvtAskKind::About;
        // Falls back to the task window's title when no application name was configured.
        q.text = !c.applName.empty() ? c.applName : c.taskTitle;
        q.default_text = c.applVersion;
        xvtp_ask(q);
        return true;
    }
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    ev.v.cmd.shift = shift ? TRUE : FALSE;
    ev.v.cmd.control = control ? TRUE : FALSE;
    // The command goes to the window that owns the bar, which may be an ancestor of win.
    xvtp_dispatch(w, ev);
    return true;
}

// Example: "~Open\tCtrl+O" gives label "Open", mnemonic 'O' and accel "Ctrl+O". Every '~' is
// dropped; only the first one that has a following character sets the mnemonic, and that character
// stays in the label. A trailing '~' sets none.
XvtMenuText xvtp_menu_text(const std::string& text)
{
    XvtMenuText t;
    size_t tab = text.find('\t');
    std::string label = text.substr(0, tab);
    if (tab != std::string::npos)
        t.accel = text.substr(tab + 1);
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '~') {
            t.label += label[i];
            continue;
        }
        if (i + 1 < label.size() && t.mnemonic == 0)
            t.mnemonic = label[i + 1];
    }
    return t;
}
