// A close sent straight to a window, as some window managers and desktop tools send it: the
// client message WM_PROTOCOLS / WM_DELETE_WINDOW to the window itself, not a request to the
// window manager. Kept apart from the tests' sources, as Xlib's macros would reach them.
#include "gtk_straight_close.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace gtkprobe {

bool SendDeleteWindow(const std::string& id)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<::Window>(std::strtoul(id.c_str(), nullptr, 0));
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

}  // namespace gtkprobe
