/*
 * Checks that window timers fire only when the test clock is advanced, in time order, that a zero
 * interval or no window is refused with -1, and that timers stop once a handler destroys them or
 * their window goes.
 */
#include "platform/toolkit/fixture.h"

using ::testing::ElementsAre;

TEST_F(ToolkitTest, TimersTickOnTheAdvancedClockInTimeOrder)
{
    StartApp();
    WINDOW a = NewWin("a");
    WINDOW b = NewWin("b");
    long ta = xvt_timer_create(a, 100);
    long tb = xvt_timer_create(b, 250);
    EXPECT_EQ(xvt_timer_create(a, 0), -1);
    EXPECT_EQ(xvt_timer_create(NULL_WIN, 10), -1);
    // Creation-time events are delivered and then cleared so the log holds only timer ticks.
    xvtp_run_pending();
    EventLog().clear();

    xvtp_clock_advance(99);
    EXPECT_TRUE(Logged("TIMER").empty());
    xvtp_clock_advance(401);   // to 500: a at 100..500, b at 250 and 500 (ties by creation)
    EXPECT_THAT(Logged("TIMER"), ElementsAre("a", "a", "b", "a", "a", "a", "b"));
    EXPECT_EQ(xvtp_clock_now(), 500);
    Probe* pb = static_cast<Probe*>(xvt_vobj_get_data(b));
    EXPECT_EQ(pb->events.back().v.timer.id, tb);

    // A handler may destroy timers while ticks are delivered; a destroyed window's timers stop.
    Probe* pa = static_cast<Probe*>(xvt_vobj_get_data(a));
    pa->on = [&](WINDOW, EVENT* ep) {
        if (ep->type == E_TIMER)
            xvt_timer_destroy(ep->v.timer.id);
        return 0L;
    };
    EventLog().clear();
    xvtp_clock_advance(1000);
    xvt_vobj_destroy(b);
    xvtp_clock_advance(1000);
    // From 500 to 1500, a ticks once at 600 and its handler destroys it; b ticks at 750, 1000,
    // 1250 and 1500, then is destroyed with its window.
    EXPECT_THAT(Logged("TIMER"), ElementsAre("a", "b", "b", "b", "b"));
    (void)ta;
}
