// The Booch diagrams' dialogs: the specifications of classes and their members.
#pragma once

#include <vector>

#include "resources/templates.h"

std::vector<ResTemplate> BoochTemplates();
