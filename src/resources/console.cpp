/*
 * Builds the menu bars of the console and text editor windows and two of their templates, the Edit
 * List dialog and the Event Printer Configuration window. Each menu bar takes copies of the
 * standard bar's File, Edit, Font and Style menus by tag. It may add a Project menu, then its own
 * Options menu, and ends with the Help menu. Both Options menus start from the same editor items
 * and then add their own. Every call builds fresh values, and no state is kept between calls.
 */
#include "resources/console.h"

#include "resources/framework.h"

namespace {

using K = ResCtlKind;

// The standard menu bar's menu with that tag.
ResMenuItem StandardMenu(int32_t tag)
{
    // FrameworkStandardMenuBar rebuilds the whole standard bar on each call, so each menu taken
    // from it costs a full build of the bar.
    for (ResMenuItem& m : FrameworkStandardMenuBar().menus)
        if (m.tag == tag)
            return m;
    // An unknown tag still yields a menu that has the tag, no text and no items, so the bar keeps
    // its length.
    return ResItem(tag, "");
}

ResMenuItem ProjectMenu()
{
    // Only bars 20142 and 20146 get this menu, through the project flag of Bar.
    return ResSubmenu(20147, "~Project", {ResItem(20148, "~Data Source..."), ResItem(20149, "Project ~List...")});
}

// The items both Options menus share: wrap, overtype, file type and the two colours.
std::vector<ResMenuItem> EditorOptions()
{
    // The two colour submenus take tags 20106..20116 and 20086..20096, the same tags that the Text
    // Color and Background Color submenus of the standard Object menu use.
    return {ResItem(20130, "Wrap"),
            ResItem(20131, "Overtype"),
            ResSubmenu(20132, "File Type",
                       {ResItem(20133, "UNIX"), ResItem(20134, "MS-DOS"), ResItem(20135, "Mac")}),
            FrameworkColorMenu(20105, "Text Color"),
            FrameworkColorMenu(20085, "Background Color")};
}

ResMenuItem ConsoleOptions()
{
    std::vector<ResMenuItem> items = EditorOptions();
    items.push_back(ResSeparator());
    items.push_back(ResSubmenu(20136, "Debug Level", {ResItem(20137, "Low"), ResItem(20138, "High")}));
    items.push_back(ResItem(20139, "Console At Startup"));
    items.push_back(ResItem(20140, "Global Configuration..."));
    items.push_back(ResItem(20141, "Save Configuration On Exit"));
    // This and the editor's Options menu share a title but have different tags (20129 and 20144).
    return ResSubmenu(20129, "Optio~ns", items);
}

ResMenuItem EditorOptionsMenu()
{
    std::vector<ResMenuItem> items = EditorOptions();
    items.push_back(ResSeparator());
    items.push_back(ResItem(20145, "Text File Extensions..."));
    return ResSubmenu(20144, "Optio~ns", items);
}

// The menus run File, Edit, then Project if asked for, then the given Options menu, Font, Style
// and Help.
ResMenuBar Bar(int32_t id, bool project, const ResMenuItem& options)
{
    ResMenuBar bar;
    bar.id = id;
    bar.menus.push_back(StandardMenu(32000));
    bar.menus.push_back(StandardMenu(32025));
    if (project)
        bar.menus.push_back(ProjectMenu());
    bar.menus.push_back(options);
    bar.menus.push_back(StandardMenu(20001));
    bar.menus.push_back(StandardMenu(20006));
    bar.menus.push_back(FrameworkHelpMenu());
    return bar;
}

ResTemplate EditListDialog()
{
    // The control ids are 1 for OK, 2 for Cancel, 3 for Delete, 4 for Add, 5 for the list and 6
    // for the edit field, so they do not follow the order of the layout.
    return ResDialog(8005, "Edit List", 200, 150,
                     {ResCtl(K::Edit, 6, "", 6, 6, 128, 12),
                      ResCtl(K::PushButton, 4, "Add", 142, 5, 52, 14),
                      ResCtl(K::ListBox, 5, "", 6, 24, 128, 120),
                      ResCtl(K::PushButton, 3, "Delete", 142, 24, 52, 14),
                      ResCtl(K::PushButton, 1, "OK", 142, 112, 52, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 142, 130, 52, 14)});
}

// Read top-down as given: the switches at the top, OK, Cancel and EhTree at the bottom.
ResTemplate EventPrinterWindow()
{
    ResTemplate t;
    t.kind = ResKind::Window;
    t.id = 8001;
    t.title = "Event Printer Configuration";
    t.x = 20;
    t.y = 15;
    t.width = 213;
    t.height = 205;
    t.winFlags = 0x83;   // sizeable, closeable, iconizable
    t.controls = {ResCtl(K::PushButton, 1, "OK", 80, 185, 53, 12, kResCtlDefault),
                  ResCtl(K::PushButton, 2, "Cancel", 146, 185, 53, 12),
                  ResCtl(K::CheckBox, 3, "Event Printer Enabled", 13, 10, 186, 9),
                  ResCtl(K::CheckBox, 4, "Exit Message Enabled", 13, 25, 186, 9),
                  ResCtl(K::GroupBox, 27, "Enabled Events", 13, 40, 186, 135),
                  ResCtl(K::PushButton, 5, "None", 33, 55, 53, 12),
                  ResCtl(K::PushButton, 6, "All", 126, 55, 53, 12)};
    // The left column is ids 7..16 at x 20, one row every 10 units from y 70. For example, k = 9
    // puts MouseDbl, id 16, at y 160.
    static const char* const left[10] = {"Create", "Destroy", "Focus",   "Size",      "Update",
                                         "Close",  "MouseDown", "MouseUp", "MouseMove", "MouseDbl"};
    for (int k = 0; k < 10; ++k)
        t.controls.push_back(ResCtl(K::CheckBox, 7 + k, left[k], 20, 70 + 10 * k, 86, 9));
    // The right column starts at y 70: Char is id 17, VScroll id 18 at y 80, and HScroll id 19 at
    // y 90.
    static const char* const right[3] = {"Char", "VScroll", "HScroll"};
    for (int k = 0; k < 3; ++k)
        t.controls.push_back(ResCtl(K::CheckBox, 17 + k, right[k], 113, 70 + 10 * k, 80, 9));
    // Command (id 20, y 110) goes in before Font (id 21, y 100). On screen Font sits between
    // HScroll and Command, even though the vector does not keep that order.
    t.controls.push_back(ResCtl(K::CheckBox, 20, "Command", 113, 110, 80, 9));
    t.controls.push_back(ResCtl(K::CheckBox, 21, "Font", 113, 100, 80, 9));
    // These are ids 22..25 at y 120, 130, 140 and 150, the last of them ending just above the
    // group box's bottom at y 175.
    static const char* const last[4] = {"Control", "Timer", "Quit", "User"};
    for (int k = 0; k < 4; ++k)
        t.controls.push_back(ResCtl(K::CheckBox, 22 + k, last[k], 113, 120 + 10 * k, 80, 9));
    // EhTree takes id 26 and shares row y 185 with OK and Cancel, to their left.
    t.controls.push_back(ResCtl(K::PushButton, 26, "EhTree", 13, 185, 53, 12));
    return t;
}

}  // namespace

std::vector<ResMenuBar> ConsoleMenuBars()
{
    // The bars are the console (20128), the console with Project (20142), the editor (20143) and
    // the editor with Project (20146).
    return {Bar(20128, false, ConsoleOptions()), Bar(20142, true, ConsoleOptions()),
            Bar(20143, false, EditorOptionsMenu()), Bar(20146, true, EditorOptionsMenu())};
}

std::vector<ResTemplate> ConsoleTemplates() { return {EditListDialog(), EventPrinterWindow()}; }
