/*
 * Builds the menu bars of the class diagram (20312) and the object diagram (20355). Each bar mixes
 * menus copied by tag from the framework's standard menu bar with submenus of its own, and ends
 * with the framework's help menu. The menus stand in the order they are pushed. The object
 * diagram's bar is the class diagram's without the Actions and Options menus, and without the last
 * View item.
 */
#include "resources/booch.h"

#include "resources/framework.h"

namespace {

// The standard menu bar's menu with that tag.
ResMenuItem StandardMenu(int32_t tag)
{
    // Takes the first menu with a matching tag and returns a copy of it, because the return type
    // is a value.
    for (ResMenuItem& m : FrameworkStandardMenuBar().menus)
        if (m.tag == tag)
            return m;
    // A tag that the standard bar lacks still yields an item with that tag and no text, so the bar
    // keeps its slot rather than failing.
    return ResItem(tag, "");
}

ResMenuBar ClassDiagramMenuBar()
{
    // The standard menus 32000 and 32025 come first, then this bar's Project menu.
    ResMenuBar bar;
    bar.id = 20312;
    bar.menus.push_back(StandardMenu(32000));
    bar.menus.push_back(StandardMenu(32025));
    // These command ids (20148 to 20151 and 20155) are the same in both bars; only the submenu's
    // own id differs (20313 here, 20356 in the object diagram).
    bar.menus.push_back(ResSubmenu(20313, "~Project",
                                   {ResItem(20148, "~Data Source..."), ResItem(20149, "Project ~List..."),
                                    ResItem(20155, "Project ~Manager..."), ResSeparator(),
                                    ResItem(20150, "Check ~Out"), ResItem(20151, "Check ~In")}));
    bar.menus.push_back(StandardMenu(20030));
    bar.menus.push_back(ResSubmenu(20314, "~Actions",
                                   {ResItem(20315, "~Generate Code"), ResItem(20316, "Generate ~Specifications"),
                                    ResSeparator(), ResItem(20317, "Open ~Header"), ResItem(20318, "Open ~Body"),
                                    ResSeparator(), ResItem(20319, "~Attach Class"),
                                    ResItem(20320, "~Export Class", true)}));
    // Items 20118 to 20124 are the same in both bars; 20125 appears only in this bar.
    bar.menus.push_back(ResSubmenu(20321, "~View",
                                   {ResItem(20118, "Zoom In"), ResItem(20119, "Zoom Out"),
                                    ResItem(20120, "Actual Size"), ResSeparator(),
                                    ResItem(20121, "Show Page Breaks"), ResItem(20122, "Drawing Size..."),
                                    ResSeparator(), ResItem(20123, "Refresh"), ResItem(20124, "Parent"),
                                    ResItem(20125, "De~fining Instance(s)")}));
    bar.menus.push_back(ResSubmenu(
        20322, "Optio~ns",
        {ResItem(20323, "Source ~Directory..."), ResItem(20324, "Source File ~Extentions..."),
         ResSubmenu(20325, "~Copyright Files", {ResItem(20326, "~Header..."), ResItem(20327, "~Body...")}),
         ResSeparator(), ResItem(20328, "Make ~Backups"), ResItem(20329, "~Generate Clean Code"),
         ResItem(20330, "~Attributes First")}));
    // The standard menus 20001 and 20006 come next, then the help menu last.
    bar.menus.push_back(StandardMenu(20001));
    bar.menus.push_back(StandardMenu(20006));
    bar.menus.push_back(FrameworkHelpMenu());
    return bar;
}

// Has the same layout as the class diagram's bar, but with no Actions or Options menu.
ResMenuBar ObjectDiagramMenuBar()
{
    ResMenuBar bar;
    bar.id = 20355;
    bar.menus.push_back(StandardMenu(32000));
    bar.menus.push_back(StandardMenu(32025));
    bar.menus.push_back(ResSubmenu(20356, "~Project",
                                   {ResItem(20148, "~Data Source..."), ResItem(20149, "Project ~List..."),
                                    ResItem(20155, "Project ~Manager..."), ResSeparator(),
                                    ResItem(20150, "Check ~Out"), ResItem(20151, "Check ~In")}));
    bar.menus.push_back(StandardMenu(20030));
    bar.menus.push_back(ResSubmenu(20357, "~View",
                                   {ResItem(20118, "Zoom In"), ResItem(20119, "Zoom Out"),
                                    ResItem(20120, "Actual Size"), ResSeparator(),
                                    ResItem(20121, "Show Page Breaks"), ResItem(20122, "Drawing Size..."),
                                    ResSeparator(), ResItem(20123, "Refresh"), ResItem(20124, "Parent")}));
    bar.menus.push_back(StandardMenu(20001));
    bar.menus.push_back(StandardMenu(20006));
    bar.menus.push_back(FrameworkHelpMenu());
    return bar;
}

}  // namespace

// Builds both bars anew on each call, the class diagram's first.
std::vector<ResMenuBar> BoochMenuBars() { return {ClassDiagramMenuBar(), ObjectDiagramMenuBar()}; }
