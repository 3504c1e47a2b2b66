// Menu-bar resources: the menus of a window, by resource id.
//
// An item's text marks its mnemonic with '~' and carries its accelerator text after a tab
// ("~Undo\tCtrl+Z"). A submenu is an item with items; its tag addresses its title. A separator has
// tag 0 and no text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ResMenuItem {
    int32_t tag = 0;
    std::string text;
    bool separator = false;
    bool disabled = false;
    bool checked = false;
    std::vector<ResMenuItem> items;
};

struct ResMenuBar {
    int32_t id = 0;
    std::vector<ResMenuItem> menus;   // the top-level menus, left to right
};

// Shorthands for tables of menus.
ResMenuItem ResItem(int32_t tag, const char* text, bool disabled = false, bool checked = false);
ResMenuItem ResSeparator();
ResMenuItem ResSubmenu(int32_t tag, const char* text, std::vector<ResMenuItem> items);

// The menu bar id, or null.
const ResMenuBar* ResFindMenuBar(int32_t id);
// Adds or replaces a menu bar.
void ResAddMenuBar(const ResMenuBar& bar);
void ResRemoveMenuBar(int32_t id);
