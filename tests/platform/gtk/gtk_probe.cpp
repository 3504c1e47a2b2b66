// The parts of the probe helpers that need Xlib, kept out of the header (Xlib's macros would reach
// every test).
#include "gtk_probe.h"

#include <X11/Xlib.h>

namespace gtkprobe {

bool MapKeysyms(const std::vector<std::string>& names)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    bool ok = map != nullptr;
    auto empty = [&](int c) {
        for (int k = 0; k < per; ++k)
            if (map[(c - lo) * per + k] != NoSymbol)
                return false;
        return true;
    };
    int code = hi;
    for (const std::string& name : names) {
        KeySym ks = XStringToKeysym(name.c_str());
        if (!ok || ks == NoSymbol) {
            ok = false;
            break;
        }
        if (XKeysymToKeycode(d, ks) != 0)
            continue;
        while (code >= lo && !empty(code))
            --code;
        if (code < lo) {
            ok = false;
            break;
        }
        KeySym both[2] = {ks, ks};   // the same with and without shift
        XChangeKeyboardMapping(d, code, 2, both, 1);
        --code;
    }
    XSync(d, False);
    if (map != nullptr)
        XFree(map);
    XCloseDisplay(d);
    return ok;
}

}  // namespace gtkprobe
