// The framework's own resources: the standard menu bar with the attribute menus, the Drawing Size
// dialog and the Order dialog.
#pragma once

#include <vector>

#include "resources/menus.h"
#include "resources/templates.h"

std::vector<ResMenuBar> FrameworkMenuBars();
// The standard menu bar (20126), whose menus other menu bars take over.
ResMenuBar FrameworkStandardMenuBar();
// The Help menu (32040) that ends every menu bar: its items (About, 32041) are the toolkit's own.
ResMenuItem FrameworkHelpMenu();
// A colour submenu: tag, then its eleven colours at tag + 1 .. tag + 11.
ResMenuItem FrameworkColorMenu(int32_t tag, const char* title);
std::vector<ResTemplate> FrameworkTemplates();
