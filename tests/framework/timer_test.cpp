#include "framework/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "support/capture_console.h"

namespace {

// Records expiries as (tick, data) and runs an optional action on each.
struct Log : DVTimerClient {
    int tick = 0;
    std::vector<std::pair<int, int32_t>> seen;
    std::map<int32_t, std::function<void()>> actions;
    void TimerExpired(int32_t data) override
    {
        seen.push_back({tick, data});
        if (auto it = actions.find(data); it != actions.end() && it->second)
            it->second();
    }
    int Expiries(int32_t data) const
    {
        int n = 0;
        for (auto& s : seen)
            n += s.second == data;
        return n;
    }
    void Tick(long id = 1)
    {
        ++tick;
        DVTimer::Tick(id);
    }
};

long OnTaskEvent(WINDOW, EVENT* ev)
{
    if (ev->type == E_TIMER)
        DVTimer::Tick(ev->v.timer.id);
    return 0;
}

struct Timers : ::testing::Test {
    Log log;
    void SetUp() override
    {
        DVTimer::SetXvtTimerId(1);
        ASSERT_EQ(DVTimer::RingHandle(), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(DVTimer::RingHandle(), nullptr) << "every test destroys its timers";
        DVTimer::SetXvtTimerId(-1);
        xvtp_reset();
    }
};

TEST_F(Timers, PeriodsCountOnTheToolkitClock)
{
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    WINDOW task = xvtp_app_start(0, nullptr, OnTaskEvent, &cfg);
    ASSERT_NE(task, NULL_WIN);
    long id = xvt_timer_create(task, 100);
    ASSERT_NE(id, -1);
    DVTimer::SetXvtTimerId(id);

    DVTimer two(&log, 2), three(&log, 3);
    two.SetPeriod(2);
    three.SetPeriod(3);
    two.Restart();
    three.Restart();
    for (int t = 1; t <= 6; ++t) {
        log.tick = t;
        xvtp_clock_advance(100);
    }
    std::vector<std::pair<int, int32_t>> want = {{2, 2}, {3, 3}, {4, 2}, {6, 3}, {6, 2}};
    EXPECT_EQ(log.seen, want) << "the newest timer is counted first in a tick";
    EXPECT_EQ(xvtp_clock_now(), 600);
}

TEST_F(Timers, NewTimersAndPeriodsChangedWhileRunning)
{
    DVTimer fresh(&log, 1);   // count-down 0: expires at the first tick
    DVTimer zero(&log, 2);
    zero.SetPeriod(0);
    log.Tick();
    log.Tick();
    EXPECT_EQ(log.Expiries(1), 2) << "period 0 expires on every tick";
    EXPECT_EQ(log.Expiries(2), 2);
    fresh.Unlink();
    zero.Unlink();

    DVTimer t(&log, 3);
    t.SetPeriod(2);
    t.Restart();
    log.seen.clear();
    log.tick = 0;
    log.Tick();
    t.SetPeriod(5);   // the current count-down of 1 still runs out first
    log.Tick();
    for (int i = 0; i < 5; ++i)
        log.Tick();
    std::vector<std::pair<int, int32_t>> want = {{2, 3}, {7, 3}};
    EXPECT_EQ(log.seen, want);

    t.Unlink();
    EXPECT_FALSE(t.IsLinked());
    int32_t kept = t.GetCountDown();
    log.Tick();
    EXPECT_EQ(t.GetCountDown(), kept) << "a stopped timer keeps its count";
    t.Link();
    EXPECT_EQ(t.GetCountDown(), kept);
}

TEST_F(Timers, OtherToolkitTimersAreIgnoredOnceAnIdIsKnown)
{
    DVTimer::SetXvtTimerId(-1);
    DVTimer t(&log, 1);
    t.SetPeriod(1);
    log.Tick(42);
    EXPECT_EQ(DVTimer::GetXvtTimerId(), 42) << "the first tick's timer is adopted";
    log.Tick(43);
    log.Tick(43);
    EXPECT_EQ(log.Expiries(1), 1);
    EXPECT_EQ(t.GetCountDown(), 1);
}

TEST_F(Timers, IdsGrowByOnePerTimer)
{
    DVTimer a;
    DVTimer b(&log, 9);
    DVTimer* c = new DVTimer;
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(c->GetId(), a.GetId() + 2);
    delete c;
    DVTimer d;
    EXPECT_EQ(d.GetId(), a.GetId() + 3) << "ids are never reused";
}

TEST_F(Timers, DefaultExpiryPrintsTheData)
{
    CaptureConsole console;
    DVTimerClient plain;
    DVTimer t(&plain, 7);
    DVTimer::Tick(1);
    EXPECT_EQ(console.Text(), "Timer Id: 7\n");
    gConsoleIO = gErrorSink = nullptr;
}

// The ring walks newest first; the first timer made is the ring's last.
TEST_F(Timers, TheLastTimerStoppingItselfLeavesTheOthersCountedOnce)
{
    DVTimer a(&log, 1), b(&log, 2), c(&log, 3);
    ASSERT_EQ(DVTimer::RingHandle(), &a);
    log.actions[1] = [&] { a.Unlink(); };
    log.Tick();
    EXPECT_EQ(log.Expiries(1), 1);
    EXPECT_EQ(log.Expiries(2), 1);
    EXPECT_EQ(log.Expiries(3), 1);
    EXPECT_FALSE(a.IsLinked());
    log.Tick();
    EXPECT_EQ(log.Expiries(1), 1) << "a stopped timer is not called again";
    EXPECT_EQ(log.Expiries(2), 2);
    EXPECT_EQ(log.Expiries(3), 2);
}

TEST_F(Timers, StoppingOrDestroyingOthersDuringExpiry)
{
    DVTimer a(&log, 1), b(&log, 2), c(&log, 3);   // walk order: c, b, a
    std::vector<int32_t> order;

    // c stops b, its successor: b is not counted in that tick.
    log.actions[3] = [&] { b.Unlink(); };
    log.Tick();
    EXPECT_EQ(log.Expiries(3), 1);
    EXPECT_EQ(log.Expiries(2), 0);
    EXPECT_EQ(log.Expiries(1), 1);
    log.actions.clear();
    b.Link();   // b is now the newest: walk order b, c, a

    // c stops a, the ring's last: c becomes last and the walk ends with it, nothing counted twice.
    log.seen.clear();
    log.actions[3] = [&] { a.Unlink(); };
    log.Tick();
    log.actions.clear();
    log.Tick();
    EXPECT_EQ(log.Expiries(1), 0);
    EXPECT_EQ(log.Expiries(2), 2);
    EXPECT_EQ(log.Expiries(3), 2);

    // A timer made during expiry waits for the next tick.
    log.seen.clear();
    DVTimer* late = nullptr;
    log.actions[3] = [&] {
        if (!late)
            late = new DVTimer(&log, 4);
    };
    log.Tick();
    EXPECT_EQ(log.Expiries(4), 0);
    log.Tick();
    EXPECT_EQ(log.Expiries(4), 1);
    EXPECT_EQ(log.Expiries(3), 2);
    log.actions.clear();
    delete late;
}

TEST_F(Timers, DestroyingTimersDuringExpiryEndsTheWalkWhenNoneIsLeft)
{
    DVTimer* a = new DVTimer(&log, 1);
    DVTimer* b = new DVTimer(&log, 2);   // walk order: b, a

    // b destroys itself and a: the ring is empty and the walk ends.
    log.actions[2] = [&] {
        delete a;
        a = nullptr;
        delete b;
        b = nullptr;
    };
    log.Tick();
    EXPECT_EQ(log.Expiries(2), 1);
    EXPECT_EQ(log.Expiries(1), 0);
    EXPECT_EQ(DVTimer::RingHandle(), nullptr);

    // The last remaining timer destroys itself.
    DVTimer* only = new DVTimer(&log, 5);
    log.actions[5] = [&] {
        delete only;
        only = nullptr;
    };
    log.Tick();
    EXPECT_EQ(log.Expiries(5), 1);
    EXPECT_EQ(only, nullptr);
    log.Tick();
    EXPECT_EQ(log.Expiries(5), 1);
}

TEST_F(Timers, ATickInsideAnExpiryCountsEachTimerOnce)
{
    DVTimer a(&log, 1), b(&log, 2), c(&log, 3);   // walk order: c, b, a
    bool nested = false;
    // As when c's handler runs a modal loop that takes the next tick.
    log.actions[3] = [&] {
        if (!nested) {
            nested = true;
            DVTimer::Tick(1);
        }
    };
    log.Tick();
    EXPECT_EQ(log.Expiries(1), 2);
    EXPECT_EQ(log.Expiries(2), 2);
    EXPECT_EQ(log.Expiries(3), 2);
    log.actions.clear();
}

}  // namespace
