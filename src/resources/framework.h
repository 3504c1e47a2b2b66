// The framework's own resources: the standard menu bar with the attribute menus, the Drawing Size
// dialog and the Order dialog.
#pragma once

#include <vector>

#include "resources/menus.h"
#include "resources/templates.h"

std::vector<ResMenuBar> FrameworkMenuBars();
std::vector<ResTemplate> FrameworkTemplates();
