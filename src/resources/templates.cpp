/*
 * Keeps every dialog and window template in one map keyed by kind and id. The map is built from
 * each part's tables on first use and then takes additions, replacements and removals. ResCtl and
 * ResDialog are the shorthands those tables are written with.
 */
#include "resources/templates.h"

#include "resources/application.h"
#include "resources/boochdlg.h"
#include "resources/console.h"
#include "resources/framework.h"
#include "resources/product.h"

#include <map>
#include <utility>

namespace {

// The program's dialogs and windows; the parts of the program that own them add their tables here.
std::vector<ResTemplate> BuiltInTemplates()
{
    // The order counts. When two tables give the same kind and id, Table keeps the one gathered
    // later.
    std::vector<ResTemplate> templates;
    for (ResTemplate& t : FrameworkTemplates())
        templates.push_back(std::move(t));
    for (ResTemplate& t : ApplicationTemplates())
        templates.push_back(std::move(t));
    for (ResTemplate& t : ConsoleTemplates())
        templates.push_back(std::move(t));
    for (ResTemplate& t : ProductTemplates())
        templates.push_back(std::move(t));
    for (ResTemplate& t : BoochTemplates())
        templates.push_back(std::move(t));
    return templates;
}

using Key = std::pair<int, int32_t>;

std::map<Key, ResTemplate>& Table()
{
    // Built once, on the first lookup, add or remove; the entries of the gathered vector are moved
    // into the map.
    static std::map<Key, ResTemplate> table = [] {
        std::map<Key, ResTemplate> t;
        for (ResTemplate& r : BuiltInTemplates())
            t[{static_cast<int>(r.kind), r.id}] = std::move(r);
        return t;
    }();
    return table;
}

}  // namespace

ResControl ResCtl(ResCtlKind kind, int32_t id, const char* text, int x, int y, int width, int height,
                  uint32_t flags)
{
    ResControl c;
    c.kind = kind;
    c.id = id;
    // A null text or title becomes an empty string. Positions and sizes are stored as 16-bit
    // values.
    c.text = text != nullptr ? text : "";
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(y);
    c.width = static_cast<int16_t>(width);
    c.height = static_cast<int16_t>(height);
    c.flags = flags;
    return c;
}

ResTemplate ResDialog(int32_t id, const char* title, int width, int height,
                      std::vector<ResControl> controls)
{
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = id;
    t.title = title != nullptr ? title : "";
    t.width = static_cast<int16_t>(width);
    t.height = static_cast<int16_t>(height);
    t.controls = std::move(controls);
    return t;
}

const ResTemplate* ResFindTemplate(ResKind kind, int32_t id)
{
    auto& t = Table();
    auto it = t.find({static_cast<int>(kind), id});
    // The pointer points into the map and stays valid until that template is replaced or removed.
    return it == t.end() ? nullptr : &it->second;
}

void ResAddTemplate(const ResTemplate& r) { Table()[{static_cast<int>(r.kind), r.id}] = r; }

void ResRemoveTemplate(ResKind kind, int32_t id) { Table().erase({static_cast<int>(kind), id}); }
