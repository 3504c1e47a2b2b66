// Timers on the layer's clock, and the reset of the whole core between tests.
#include <algorithm>

#include "platform/toolkit/core.h"

long xvt_timer_create(WINDOW win, long interval_ms)
{
    XvtCore& c = xvtp_core();
    if (xvtp_win(win) == nullptr || interval_ms <= 0)
        return -1;
    long id = c.nextTimerId++;
    c.timers[id] = XvtTimer{win, interval_ms, c.clock + interval_ms};
    return id;
}

void xvt_timer_destroy(long id)
{
    XvtCore& c = xvtp_core();
    c.timers.erase(id);
    // A tick already queued for a timer that is gone is not delivered.
    auto& q = c.queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [id](const XvtQueued& e) {
                               return e.ev.type == E_TIMER && e.ev.v.timer.id == id;
                           }),
            q.end());
}

long xvtp_clock_now() { return xvtp_core().clock; }

void xvtp_clock_advance(long ms)
{
    XvtCore& c = xvtp_core();
    if (ms < 0)
        return;
    long target = c.clock + ms;
    // One tick at a time, in time order (ties by timer id), each delivered before the next is due,
    // so a handler may create or destroy timers as it goes.
    for (;;) {
        auto next = c.timers.end();
        for (auto it = c.timers.begin(); it != c.timers.end(); ++it)
            if (it->second.due <= target && (next == c.timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == c.timers.end())
            break;
        c.clock = next->second.due;
        next->second.due += next->second.interval;
        EVENT ev{};
        ev.type = E_TIMER;
        ev.v.timer.id = static_cast<int32_t>(next->first);
        xvtp_post(next->second.win, ev);
        xvtp_run_pending();
    }
    c.clock = target;
    xvtp_run_pending();
}

void xvtp_reset()
{
    XvtCore& c = xvtp_core();
    c.idle = nullptr;
    c.responder = nullptr;
    xvtp_app_shutdown();
    c.queue.clear();
    c.input.clear();
    c.modalStack.clear();
    c.zOrder.clear();
    c.focus = nullptr;
    c.trap = nullptr;
    c.quitQuery = false;
    c.quitAllowed = false;
    c.quitWaits = false;
    c.closesWait.clear();
    c.beeps = 0;
    c.attrs.clear();
    c.clock = 0;
    c.nextTimerId = 1;
    c.timers.clear();
    c.questions.clear();
    c.heldErrors = nullptr;
    c.appHandler = nullptr;
    c.argc = 0;
    c.argv = nullptr;
    xvtp_clipboard_reset();
    xvtp_fsys_reset();
}
