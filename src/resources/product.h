// The product's own resources: the application's menu bar with its Project menu, the project
// manager's menu bar and the two scope dialogs of printing and generation.
#pragma once

#include <vector>

#include "resources/menus.h"
#include "resources/templates.h"

std::vector<ResMenuBar> ProductMenuBars();
std::vector<ResTemplate> ProductTemplates();
