// The resources of the Booch diagrams: the class diagram's menu bar (20312).
#pragma once

#include <vector>

#include "resources/menus.h"

std::vector<ResMenuBar> BoochMenuBars();
