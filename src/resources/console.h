// The resources of the console and text editor: the menu bars of console and editor windows with
// their Options menus, the Edit List dialog and the Event Printer Configuration window.
#pragma once

#include <vector>

#include "resources/menus.h"
#include "resources/templates.h"

std::vector<ResMenuBar> ConsoleMenuBars();
std::vector<ResTemplate> ConsoleTemplates();
