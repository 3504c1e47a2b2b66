/*
 * Defines the standard menu bar (20126) and the Drawing Size and Order dialogs. It also exports
 * the Help and colour submenu builders that other resource files use to end and fill their bars.
 * Tags inside a submenu count up one by one from the submenu's tag. Pen widths are 20035..20044,
 * point sizes 20015..20029, and each colour submenu takes the eleven tags after its own. Every
 * call builds new values, and nothing is cached.
 */
#include "resources/framework.h"

#include <cstdio>
#include <string>

namespace {

// The order of these names sets the tags: Red is tag + 1 and White is tag + 11.
const char* const kColorNames[11] = {"Red",       "Green",     "Blue",  "Cyan",
                                     "Magenta",   "Yellow",    "Black", "Dark Gray",
                                     "Gray",      "Light Gray", "White"};

ResMenuItem ColorMenu(int32_t tag, const char* title) { return FrameworkColorMenu(tag, title); }

ResMenuBar StandardMenuBar()
{
    ResMenuBar bar;
    bar.id = 20126;

    bar.menus.push_back(ResSubmenu(32000, "~File",
                                   {ResItem(32001, "~New"), ResItem(32002, "~Open..."),
                                    ResSeparator(), ResItem(32004, "~Save"),
                                    ResItem(32005, "Save ~As..."), ResItem(32006, "~Revert to Saved"),
                                    ResSeparator(), ResItem(32007, "P~rint Setup..."),
                                    ResItem(32008, "~Print"), ResSeparator(), ResItem(32009, "E~xit")}));

    // The third argument true creates Undo as disabled.
    bar.menus.push_back(ResSubmenu(32025, "~Edit",
                                   {ResItem(32026, "~Undo\tCtrl+Z", true), ResSeparator(),
                                    ResItem(32027, "Cu~t\tCtrl+X"), ResItem(32028, "~Copy\tCtrl+C"),
                                    ResItem(32029, "~Paste\tCtrl+V"), ResItem(32030, "C~lear\tDel"),
                                    ResSeparator(), ResItem(32031, "Select ~All")}));

    std::vector<ResMenuItem> widths;
    // k = 1 gives tag 20035 with text "1", and k = 10 gives tag 20044 with text "10". This fills
    // the gap between Pen Width (20034) and Pen Pattern (20045).
    for (int k = 1; k <= 10; ++k)
        widths.push_back(ResItem(20034 + k, std::to_string(k).c_str()));
    // The colour submenus fit exactly between their neighbours. Pen Color 20052 takes 20053..20063
    // before Fill Pattern 20064. Fill Color 20073 takes 20074..20084 before Background Color
    // 20085, which takes 20086..20096.
    bar.menus.push_back(ResSubmenu(
        20030, "~Object",
        {ResItem(20032, "Bring to ~Front"), ResItem(20033, "Send to ~Back"), ResSeparator(),
         ResSubmenu(20034, "Pen Width", widths),
         ResSubmenu(20045, "Pen Pattern", {ResItem(20046, "Hollow"), ResItem(20047, "Solid")}),
         ResSubmenu(20048, "Pen Style",
                    {ResItem(20049, "Solid"), ResItem(20050, "Dot"), ResItem(20051, "Dash")}),
         ColorMenu(20052, "Pen Color"),
         ResSubmenu(20064, "Fill Pattern",
                    {ResItem(20065, "Hollow"), ResItem(20066, "Solid"), ResItem(20067, "Horizontal"),
                     ResItem(20068, "Vertical"), ResItem(20069, "Fwd Diagonal"),
                     ResItem(20070, "Bwd Diagonal"), ResItem(20071, "Cross"),
                     ResItem(20072, "Diagonal Cross")}),
         ColorMenu(20073, "Fill Color"), ColorMenu(20085, "Background Color"),
         ResSubmenu(20102, "Text", {ResItem(20103, "Clear"), ResItem(20104, "Opaque")}),
         ColorMenu(20105, "Text Color")}));

    // The fifteen sizes become tags 20015..20029, one after the other, after the font names
    // 20002..20005.
    static const int sizes[15] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};
    std::vector<ResMenuItem> font = {ResItem(20002, "S~ystem"), ResItem(20003, "~Fixed"),
                                     ResItem(20004, "T~imes"), ResItem(20005, "~Helvetica"),
                                     ResSeparator()};
    for (int k = 0; k < 15; ++k) {
        char text[16];
        // The %2d format pads one-digit sizes with a space, so 6 gives " 6 Point" and 72 gives "72
        // Point". The longest text fits well inside the 16 bytes.
        snprintf(text, sizeof text, "%2d Point", sizes[k]);
        font.push_back(ResItem(20015 + k, text));
    }
    bar.menus.push_back(ResSubmenu(20001, "Fon~t", font));

    bar.menus.push_back(ResSubmenu(20006, "~Style",
                                   {ResItem(20007, "~Normal"), ResSeparator(), ResItem(20009, "~Bold"),
                                    ResItem(20010, "~Italic"), ResSeparator(),
                                    ResItem(20012, "Best ~Appearance"),
                                    ResItem(20013, "Conform to Si~ze")}));
    // Every bar built in these files ends with this same Help menu.
    bar.menus.push_back(FrameworkHelpMenu());
    return bar;
}

ResTemplate DrawingSizeDialog()
{
    using K = ResCtlKind;
    // The Printer column is plain text with empty captions (ids 8 and 9), while the Diagram column
    // and the page counts are edit fields. kResCtlGroup marks the first radio button of each pair
    // (inch, Down).
    return ResDialog(8007, "Drawing Size Specification", 232, 196,
                     {ResCtl(K::GroupBox, 3, "Page Size", 6, 6, 220, 58),
                      ResCtl(K::Text, 4, "Printer", 70, 16, 60, 10),
                      ResCtl(K::Text, 5, "Diagram", 150, 16, 60, 10),
                      ResCtl(K::Text, 6, "Width:", 12, 30, 50, 10),
                      ResCtl(K::Text, 7, "Height:", 12, 46, 50, 10),
                      ResCtl(K::Text, 8, "", 70, 30, 60, 10),
                      ResCtl(K::Text, 9, "", 70, 46, 60, 10),
                      ResCtl(K::Edit, 10, "", 150, 28, 60, 12),
                      ResCtl(K::Edit, 11, "", 150, 44, 60, 12),
                      ResCtl(K::GroupBox, 12, "Number of Pages", 6, 68, 220, 42),
                      ResCtl(K::Text, 13, "Across:", 12, 80, 50, 10),
                      ResCtl(K::Text, 14, "Down:", 12, 94, 50, 10),
                      ResCtl(K::Edit, 15, "", 150, 78, 60, 12),
                      ResCtl(K::Edit, 16, "", 150, 92, 60, 12),
                      ResCtl(K::GroupBox, 17, "Units", 6, 114, 106, 40),
                      ResCtl(K::RadioButton, 18, "inch", 12, 124, 90, 12, kResCtlGroup),
                      ResCtl(K::RadioButton, 19, "cm", 12, 138, 90, 12),
                      ResCtl(K::GroupBox, 20, "Printing Order", 120, 114, 106, 40),
                      ResCtl(K::RadioButton, 21, "Down", 126, 124, 90, 12, kResCtlGroup),
                      ResCtl(K::RadioButton, 22, "Across", 126, 138, 90, 12),
                      ResCtl(K::CheckBox, 23, "Print page overlap", 12, 158, 110, 12),
                      ResCtl(K::CheckBox, 24, "Print footer", 126, 158, 100, 12),
                      ResCtl(K::PushButton, 1, "OK", 62, 176, 50, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 120, 176, 50, 14)});
}

ResTemplate OrderDialog()
{
    using K = ResCtlKind;
    // Two multiple-selection lists, Old and New, with the >>> button (id 7) between them.
    return ResDialog(8008, "Order", 236, 150,
                     {ResCtl(K::Text, 3, "Old", 6, 6, 96, 10),
                      ResCtl(K::ListBox, 4, "", 6, 18, 96, 100, kResCtlMultiple),
                      ResCtl(K::Text, 5, "New", 134, 6, 96, 10),
                      ResCtl(K::ListBox, 6, "", 134, 18, 96, 100, kResCtlMultiple),
                      ResCtl(K::PushButton, 7, ">>>", 106, 60, 24, 14),
                      ResCtl(K::PushButton, 1, "OK", 62, 128, 50, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 124, 128, 50, 14)});
}

}  // namespace

ResMenuItem FrameworkColorMenu(int32_t tag, const char* title)
{
    std::vector<ResMenuItem> items;
    // k = 0 gives Red at tag + 1, and k = 10 gives White at tag + 11. For example, tag 20052
    // covers 20053..20063.
    for (int k = 0; k < 11; ++k)
        items.push_back(ResItem(tag + 1 + k, kColorNames[k]));
    return ResSubmenu(tag, title, items);
}

ResMenuItem FrameworkHelpMenu() { return ResSubmenu(32040, "~Help", {ResItem(32041, "~About...")}); }

// This builds a new bar each time, so callers get their own copy, which they can change freely.
ResMenuBar FrameworkStandardMenuBar() { return StandardMenuBar(); }

std::vector<ResMenuBar> FrameworkMenuBars()
{
    return {StandardMenuBar()};
}

std::vector<ResTemplate> FrameworkTemplates()
{
    return {DrawingSizeDialog(), OrderDialog()};
}
