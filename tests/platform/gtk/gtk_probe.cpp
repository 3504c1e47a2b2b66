// The parts of the probe helpers that need Xlib, kept out of the header (Xlib's macros would reach
// every test), and the GTK tests' rule that a GLib or GTK critical ends the run.
#include "gtk_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gtkprobe {

namespace {

// A critical is GTK's word for a program that handed it what it must not (a freed widget, a wrong
// type): in these tests it aborts, in this process as in every program the tests start, which
// take G_DEBUG from this process's environment. The value is read when GLib loads, so this
// process is told directly as well.
class CriticalsFatal : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* was = g_getenv("G_DEBUG");
        std::string debug = was != nullptr ? was : "";
        if (debug.find("fatal-criticals") == std::string::npos) {
            debug += debug.empty() ? "fatal-criticals" : ",fatal-criticals";
            g_setenv("G_DEBUG", debug.c_str(), TRUE);
        }
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    }
};

[[maybe_unused]] ::testing::Environment* const kCriticalsFatal =
    ::testing::AddGlobalTestEnvironment(new CriticalsFatal);

}  // namespace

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

namespace {

// The connection the fake devices use: one of its own, so that what this process's GTK does on
// its connection does not hold the input back.
Display* InputDisplay()
{
    static Display* d = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        d = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (d != nullptr && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            XCloseDisplay(d);
            d = nullptr;
        }
    }
    return d;
}

}  // namespace

bool FakeKey(const std::string& key)
{
    Display* d = InputDisplay();
    if (d == nullptr)
        return false;
    std::vector<KeyCode> held;
    size_t from = 0;
    for (;;) {
        const size_t plus = key.find('+', from);
        std::string name = key.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        if (name == "alt" || name == "ctrl" || name == "shift")
            name = name == "alt" ? "Alt_L" : name == "ctrl" ? "Control_L" : "Shift_L";
        const KeySym ks = XStringToKeysym(name.c_str());
        const KeyCode code = ks != NoSymbol ? XKeysymToKeycode(d, ks) : 0;
        if (code == 0)
            return false;
        held.push_back(code);
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    for (KeyCode k : held)
        XTestFakeKeyEvent(d, k, True, CurrentTime);
    for (auto k = held.rbegin(); k != held.rend(); ++k)
        XTestFakeKeyEvent(d, *k, False, CurrentTime);
    XSync(d, False);   // the server has made the events: a later reading of GTK's state sees them
    return true;
}

bool FakeClick(int x, int y, int count)
{
    Display* d = InputDisplay();
    if (d == nullptr)
        return false;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    XSync(d, False);
    return true;
}

unsigned long ServerTime()
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 0;
    // The display stamps the change of a property of a window of this connection.
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    const Atom stamp = XInternAtom(d, "BRENIK_TEST_TIME", False);
    unsigned char byte = 0;
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeReplace, &byte, 1);
    XEvent e;
    XWindowEvent(d, w, PropertyChangeMask, &e);
    const unsigned long t = e.xproperty.time;
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return t;
}

namespace {

// Sends the client message of that type about the top-level window of X id (as xprop writes it),
// its data the atom named first (none: CurrentTime) and second: to the root window, where the
// window manager takes it, or to the window itself.
bool SendClientMessage(const std::string& id, const char* type, const char* first, long second, bool toRoot)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<::Window>(std::strtoul(id.c_str(), nullptr, 0));
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first != nullptr ? static_cast<long>(XInternAtom(d, first, False)) : CurrentTime;
    e.xclient.data.l[1] = second;
    const Status sent = toRoot ? XSendEvent(d, DefaultRootWindow(d), False,
                                            SubstructureRedirectMask | SubstructureNotifyMask, &e)
                               : XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

}  // namespace

bool DoubleClickAndCloseStraight(int x, int y, const std::string& id, int closeAtMs, int gapMs)
{
    Display* d = InputDisplay();
    if (d == nullptr)
        return false;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = static_cast<::Window>(std::strtoul(id.c_str(), nullptr, 0));
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // The two clicks of a double click, each press held a moment, the second press well within the
    // desktop's double-click time; the close at its moment among them.
    struct Step {
        int atMs;
        int button;   // 1: a press, 0: a release, -1: the close
    };
    const int hold = std::min(kDoubleClickHoldMs, gapMs / 2);
    std::vector<Step> steps{{0, 1}, {hold, 0}, {gapMs, 1}, {gapMs + hold, 0}, {closeAtMs, -1}};
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.atMs < b.atMs; });
    const gint64 start = g_get_monotonic_time() - gint64(steps.front().atMs) * 1000;
    bool sent = true;
    for (const Step& s : steps) {
        const gint64 due = start + gint64(s.atMs) * 1000;
        if (const gint64 now = g_get_monotonic_time(); now < due)
            g_usleep(gulong(due - now));
        if (s.button < 0)
            sent = XSendEvent(d, close.xclient.window, False, NoEventMask, &close) != 0 && sent;
        else
            XTestFakeButtonEvent(d, 1, s.button == 1 ? True : False, CurrentTime);
        XSync(d, False);
    }
    return sent;
}

bool DestroyFromOutside(const std::string& id)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    XDestroyWindow(d, static_cast<::Window>(std::strtoul(id.c_str(), nullptr, 0)));
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

bool ManagerCloses(const std::string& id)
{
    // Asked by the user through a tool of the desktop (2).
    return SendClientMessage(id, "_NET_CLOSE_WINDOW", nullptr, 2, true);
}

bool ClosesStraight(const std::string& id)
{
    return SendClientMessage(id, "WM_PROTOCOLS", "WM_DELETE_WINDOW", CurrentTime, false);
}

}  // namespace gtkprobe
