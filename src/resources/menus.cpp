/*
 * Builds menu items and keeps one table of menu bars by id. The table is filled on first use from
 * the framework, console, product and Booch bars. After that it can be looked up, changed and
 * pruned.
 */
#include "resources/menus.h"

#include "resources/booch.h"
#include "resources/console.h"
#include "resources/framework.h"
#include "resources/product.h"

#include <map>

namespace {

// The program's menu bars; the parts of the program that own them add their tables here.
std::vector<ResMenuBar> BuiltInMenuBars()
{
    std::vector<ResMenuBar> bars;
    for (ResMenuBar& b : FrameworkMenuBars())
        bars.push_back(std::move(b));
    for (ResMenuBar& b : ConsoleMenuBars())
        bars.push_back(std::move(b));
    for (ResMenuBar& b : ProductMenuBars())
        bars.push_back(std::move(b));
    for (ResMenuBar& b : BoochMenuBars())
        bars.push_back(std::move(b));
    return bars;
}

std::map<int32_t, ResMenuBar>& Table()
{
    // The lambda runs only once, on the first call to Table, so the built-in bars are built once.
    static std::map<int32_t, ResMenuBar> table = [] {
        std::map<int32_t, ResMenuBar> t;
        // A bar whose id is already present replaces the earlier one. The order of collection
        // therefore decides the winner, and the Booch bars win over all the others.
        for (ResMenuBar& b : BuiltInMenuBars())
            t[b.id] = std::move(b);
        return t;
    }();
    return table;
}

}  // namespace

ResMenuItem ResItem(int32_t tag, const char* text, bool disabled, bool checked)
{
    ResMenuItem m;
    m.tag = tag;
    // A null text becomes an empty string.
    m.text = text != nullptr ? text : "";
    m.disabled = disabled;
    m.checked = checked;
    return m;
}

ResMenuItem ResSeparator()
{
    ResMenuItem m;
    m.separator = true;
    return m;
}

ResMenuItem ResSubmenu(int32_t tag, const char* text, std::vector<ResMenuItem> items)
{
    ResMenuItem m = ResItem(tag, text);
    m.items = std::move(items);
    return m;
}

const ResMenuBar* ResFindMenuBar(int32_t id)
{
    auto& t = Table();
    auto it = t.find(id);
    return it == t.end() ? nullptr : &it->second;
}

// An existing id is replaced, and pointers already returned by ResFindMenuBar then show the new
// bar.
void ResAddMenuBar(const ResMenuBar& bar) { Table()[bar.id] = bar; }

void ResRemoveMenuBar(int32_t id) { Table().erase(id); }
