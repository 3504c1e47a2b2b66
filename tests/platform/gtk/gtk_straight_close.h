// A close sent straight to a top-level window (see gtk_straight_close.cpp).
#pragma once

#include <string>

namespace gtkprobe {

// Sends the client message WM_PROTOCOLS / WM_DELETE_WINDOW to the window of that X id (as xprop
// writes it) itself, as a tool of the desktop does without the window manager. False when it
// could not be sent.
bool SendDeleteWindow(const std::string& id);

}  // namespace gtkprobe
