// The application's dialogs: list selection, user name, connect, project list.
#pragma once

#include <vector>

#include "resources/templates.h"

std::vector<ResTemplate> ApplicationTemplates();
