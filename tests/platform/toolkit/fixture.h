// A recording event handler for toolkit tests: each window's app data is a Probe that names the
// window, logs "name:KIND" for every event and may react through a per-probe hook.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/window.h"

// Each window's app data points to one of these; events keeps a copy of every event the handler
// saw, in arrival order, and the hook's return value becomes the handler's result.
struct Probe {
    std::string name;
    std::function<long(WINDOW, EVENT*)> on;   // runs after the event is logged
    std::vector<EVENT> events;
};

inline std::vector<std::string>& EventLog()
{
    // The static log is shared by all probes and outlives a single test, which is why the fixture
    // clears it on both SetUp and TearDown.
    static std::vector<std::string> log;
    return log;
}

inline const char* KindName(EVENT_TYPE t)
{
    static const char* names[] = {"CREATE",  "DESTROY", "FOCUS",   "SIZE",  "UPDATE", "CLOSE",  "DOWN",
                                  "UP",      "MOVE",    "DBL",     "CHAR",  "VSCROLL", "HSCROLL", "COMMAND",
                                  "FONT",    "CONTROL", "TIMER",   "QUIT",  "HELP",   "USER"};
    // The enum value indexes the table directly, so value 2 gives "FOCUS"; anything outside 0 to
    // 19 gives "?".
    return t >= 0 && t < 20 ? names[t] : "?";
}

inline long ProbeHandler(WINDOW win, EVENT* ep)
{
    auto* p = static_cast<Probe*>(xvt_vobj_get_data(win));
    // A window whose data is not bound yet is neither logged nor recorded and answers 0.
    if (p == nullptr)
        return 0;
    EventLog().push_back(p->name + ":" + KindName(ep->type));
    p->events.push_back(*ep);
    return p->on ? p->on(win, ep) : 0;
}

// Logged entries of one kind only, in order.
inline std::vector<std::string> Logged(const char* kind)
{
    std::vector<std::string> r;
    std::string suffix = std::string(":") + kind;
    // For "main:CLOSE" and kind "CLOSE" the tail ":CLOSE" matches and "main" is kept; the strict
    // size check skips an entry with an empty name.
    for (const std::string& s : EventLog())
        if (s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
            r.push_back(s.substr(0, s.size() - suffix.size()));
    return r;
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        // EventLog is a static, so clearing it keeps entries from an earlier test out of this one.
        EventLog().clear();
    }
    void TearDown() override
    {
        xvtp_reset();
        EventLog().clear();
    }

    Probe* NewProbe(const std::string& name)
    {
        // The fixture owns every probe through unique_ptr, so the raw pointer given to a window
        // stays valid for the whole test; vector growth moves the pointers, not the probes.
        probes_.push_back(std::make_unique<Probe>());
        probes_.back()->name = name;
        return probes_.back().get();
    }

    WINDOW StartApp(int menubar = 0)
    {
        app_ = NewProbe("task");
        XVT_CONFIG cfg{};
        cfg.menu_bar_ID = static_cast<int16_t>(menubar);
        cfg.taskwin_title = "Task";
        // As the application does: the task window's data is bound during its first E_CREATE.
        Probe* app = app_;
        // The lambda captures nothing so it converts to a plain EVENT_HANDLER function pointer;
        // that is why the probe travels through the static PendingApp instead of a capture.
        appHandler_ = [](WINDOW win, EVENT* ep) -> long {
            if (ep->type == E_CREATE && xvt_vobj_get_data(win) == nullptr)
                xvt_vobj_set_data(win, PendingApp());
            return ProbeHandler(win, ep);
        };
        // This must be set before xvtp_app_start, because the handler reads it when the first
        // E_CREATE arrives.
        PendingApp() = app;
        return xvtp_app_start(0, nullptr, appHandler_, &cfg);
    }

    WINDOW NewWin(const std::string& name, WINDOW parent = NULL_WIN, WIN_TYPE type = W_DOC,
                  int menubar = 0)
    {
        RCT r{10, 10, 210, 310};
        // The new probe is passed as app data at creation, so ProbeHandler can find it from the
        // window's first event.
        return xvt_win_create(type, &r, name.c_str(), menubar, parent, 0, EM_ALL, ProbeHandler,
                              NewProbe(name));
    }

    static Probe*& PendingApp()
    {
        // Static and shared by every fixture instance; it holds the probe of the most recent
        // StartApp.
        static Probe* p = nullptr;
        return p;
    }

    Probe* app_ = nullptr;
    EVENT_HANDLER appHandler_ = nullptr;
    std::vector<std::unique_ptr<Probe>> probes_;
};
