/*
 * Builds the product's menu bars and its two scope dialogs as data. The application bar copies the
 * framework's standard bar and splices in a Project menu. The project manager's bar is put
 * together menu by menu, reusing standard menus by tag. Each call builds fresh copies.
 */
#include "resources/product.h"

#include "resources/framework.h"

namespace {

using K = ResCtlKind;

// Copies the standard bar's top-level menu with that tag. When no menu has the tag, an empty item
// with that tag takes its place, so the bar still has an entry at that position.
ResMenuItem StandardMenu(int32_t tag)
{
    for (ResMenuItem& m : FrameworkStandardMenuBar().menus)
        if (m.tag == tag)
            return m;
    return ResItem(tag, "");
}

// The standard bar with "~Project" after "~Edit".
ResMenuBar ApplicationBar()
{
    ResMenuBar bar = FrameworkStandardMenuBar();
    bar.id = 20127;
    for (size_t k = 0; k < bar.menus.size(); ++k) {
        // Inserts after the menu tagged 32025, the tag the project manager's bar gives "~Edit". If
        // no menu has that tag, nothing is inserted; the break limits it to one insertion.
        if (bar.menus[k].tag != 32025)
            continue;
        bar.menus.insert(bar.menus.begin() + static_cast<long>(k) + 1,
                         ResSubmenu(20147, "~Project",
                                    {ResItem(20148, "~Data Source..."), ResItem(20149, "Project ~List...")}));
        break;
    }
    return bar;
}

// The project manager's bar: File (its Print item is retitled when the window is made), Edit with
// Select All, Project, Actions, View, Font, Style and Help.
ResMenuBar ProjectManagerBar()
{
    ResMenuBar bar;
    bar.id = 20301;
    bar.menus.push_back(StandardMenu(32000));
    bar.menus.push_back(ResSubmenu(32025, "~Edit", {ResItem(32031, "Select ~All")}));
    // Tags 20148 and 20149 repeat the items of the application bar's Project menu, so both bars
    // carry the same two entries.
    bar.menus.push_back(ResSubmenu(
        20147, "~Project",
        {ResItem(20150, "Check ~Out"), ResItem(20151, "Check ~In"), ResSeparator(),
         ResSubmenu(20303, "~New",
                    {ResItem(20304, "~Class Diagram"), ResItem(20305, "~Object Diagram"),
                     ResItem(20306, "Ca~tegory")}),
         ResItem(20152, "O~pen"), ResItem(20153, "~Delete..."), ResItem(20154, "Rena~me..."), ResSeparator(),
         ResItem(20148, "~Data Source..."), ResItem(20149, "Project ~List...")}));
    bar.menus.push_back(ResSubmenu(20307, "~Actions",
                                   {ResItem(20308, "~Generate Code\tCtrl+G"),
                                    ResItem(20309, "Generate ~Specifications")}));
    bar.menus.push_back(ResSubmenu(20310, "~View", {ResItem(20311, "~Expand Branch")}));
    bar.menus.push_back(StandardMenu(20001));
    bar.menus.push_back(StandardMenu(20006));
    bar.menus.push_back(FrameworkHelpMenu());
    return bar;
}

}  // namespace

std::vector<ResMenuBar> ProductMenuBars() { return {ApplicationBar(), ProjectManagerBar()}; }

// The radio buttons take the width of the frame; OK and Cancel stand below them.
std::vector<ResTemplate> ProductTemplates()
{
    // The radios sit 12 units apart inside the group box, and the first one carries kResCtlGroup.
    // OK (id 1) is the default button. With the default font metrics, 200 by 75 units come to 300
    // by 131 pixels (200*3/2, and 75*7/4 truncated).
    return {
        ResDialog(8065, "Print", 200, 75,
                  {ResCtl(K::GroupBox, 3, "", 6, 3, 188, 52),
                   ResCtl(K::RadioButton, 4, "Selected diagrams", 12, 7, 176, 12, kResCtlGroup),
                   ResCtl(K::RadioButton, 5, "Selected category", 12, 19, 176, 12),
                   ResCtl(K::RadioButton, 6, "Selected category and sub-categories", 12, 31, 176, 12),
                   ResCtl(K::RadioButton, 7, "Entire model", 12, 43, 176, 12),
                   ResCtl(K::PushButton, 1, "OK", 84, 58, 50, 14, kResCtlDefault),
                   ResCtl(K::PushButton, 2, "Cancel", 140, 58, 50, 14)}),
        ResDialog(8066, "", 200, 65,
                  {ResCtl(K::GroupBox, 3, "", 6, 3, 188, 41),
                   ResCtl(K::RadioButton, 4, "Selected category", 12, 7, 176, 12, kResCtlGroup),
                   ResCtl(K::RadioButton, 5, "Selected category and sub-categories", 12, 19, 176, 12),
                   ResCtl(K::RadioButton, 6, "Entire model", 12, 31, 176, 12),
                   ResCtl(K::PushButton, 1, "OK", 84, 47, 50, 14, kResCtlDefault),
                   ResCtl(K::PushButton, 2, "Cancel", 140, 47, 50, 14)}),
    };
}
