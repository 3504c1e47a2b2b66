// Registration of live window records (core only).
#pragma once

#include "platform/toolkit/window.h"

void xvtp_registry_add(XvtWindow* w);
void xvtp_registry_remove(XvtWindow* w);
// Every live record, in no particular order.
std::vector<XvtWindow*> xvtp_registry_all();
