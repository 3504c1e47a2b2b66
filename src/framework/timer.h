// Software timers driven by the application's single periodic toolkit timer (100 ms ticks).
//
// Every running timer is linked into one global ring (the organisation DVTimerList); each tick
// counts every linked timer down once and, when a count reaches zero, notifies the timer's client
// (or the timer itself) and reloads the period. Timers start when linked and stop when unlinked.
//
// An expiry handler may link, unlink or destroy any timer while a tick walks the ring: unlinking
// moves every walk in progress past the timer that leaves, a timer linked during the walk waits for
// the next tick, and each timer expires at most once per tick.
#pragma once

#include <cstdint>

#include "persistence/zzobj.h"
#include "persistence/zzorg.h"

class DVTimerClient {
public:
    virtual ~DVTimerClient() = default;
    // Called on each expiry with the timer's client data; the default prints "Timer Id: <data>".
    virtual void TimerExpired(int32_t data);
};

class DVTimer {
public:
    ZZ_PERSISTENT(DVTimer, 7)
    ZZ_VIRTUAL_TYPE(DVTimer)
    static void ZZparts(ZZpartRecorder&, const DVTimer*) {}
    static void ZZfields(ZZfieldVisitor&, DVTimer&) {}
    explicit DVTimer(ZZregTag) { ZZrecordLayout(this); }

    DVTimer* aZZfDVTimerList;   // the ring of running timers
    static constexpr auto ZZfirstPtr = &DVTimer::aZZfDVTimerList;

    // A running timer with count-down 0 (it expires at the first tick unless restarted).
    DVTimer();
    DVTimer(DVTimerClient* client, int32_t data);
    DVTimer(const DVTimer&) = delete;
    DVTimer& operator=(const DVTimer&) = delete;
    virtual ~DVTimer();

    // Called on expiry of a timer without client; does nothing here.
    virtual void Expired();

    void Link();
    void Unlink();
    // The reload value in ticks; the current count-down is kept.
    void SetPeriod(int32_t ticks) { Period = ticks; }
    void Restart() { CountDown = Period; }
    // One tick for this timer.
    void Count();

    int32_t GetId() const { return Id; }
    bool IsLinked() const { return Linked != 0; }
    int32_t GetCountDown() const { return CountDown; }
    int32_t GetPeriod() const { return Period; }

    // The toolkit timer that drives all timers (-1 until set or adopted by the first tick).
    static void SetXvtTimerId(long id);
    static long GetXvtTimerId();
    // Called for every timer event of the task window; events of other toolkit timers are ignored.
    static void Tick(long xvtTimerId);
    // The ring handle: the last timer of the ring, null when none runs.
    static DVTimer* RingHandle();

private:
    void Init(DVTimerClient* client, int32_t data);

    int32_t Id;
    uint8_t Linked;
    int32_t CountDown;
    int32_t Period;
    DVTimerClient* Client;
    int32_t ClientData;
};

inline ZZring<DVTimer, &DVTimer::aZZfDVTimerList> DVTimerList{"DVTimerList"};

// Registers DVTimer with the persistence runtime.
void RegisterTimerClass();
