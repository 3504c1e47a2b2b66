#include "framework/timer.h"

#include "foundation/console.h"

namespace {

DVTimer* gRing = nullptr;   // the ring handle: the last timer of the ring
int32_t gNextId = 1;
long gXvtTimerId = -1;

// One per tick in progress (ticks nest when an expiry handler runs a modal loop). next is the timer
// the walk takes next; current the one being counted, cleared when it leaves the ring.
struct Walk {
    Walk* outer;
    DVTimer* next;
    DVTimer* current;
};
Walk* gWalks = nullptr;

// One per expiry in progress: a timer destroyed by its own handler is marked gone, so the reload
// that follows the handler does not touch it.
struct Expiry {
    Expiry* outer;
    DVTimer* timer;
    bool alive;
};
Expiry* gExpiries = nullptr;

}  // namespace

void DVTimerClient::TimerExpired(int32_t data) { ConsolePrintf("Timer Id: %d\n", static_cast<int>(data)); }

DVTimer::DVTimer() { Init(nullptr, 0); }

DVTimer::DVTimer(DVTimerClient* client, int32_t data) { Init(client, data); }

void DVTimer::Init(DVTimerClient* client, int32_t data)
{
    ZZconstructed(this);
    Id = gNextId++;
    Linked = 0;
    CountDown = 0;
    Period = 0;
    Client = client;
    ClientData = data;
    Link();
}

DVTimer::~DVTimer()
{
    for (Expiry* e = gExpiries; e; e = e->outer)
        if (e->timer == this)
            e->alive = false;
    Unlink();
    ZZdestructed(this);
}

void DVTimer::Expired() {}

void DVTimer::Link()
{
    if (Linked)
        return;
    gRing = DVTimerList.Add(gRing, this);
    Linked = 1;
}

void DVTimer::Unlink()
{
    if (!Linked)
        return;
    for (Walk* w = gWalks; w; w = w->outer) {
        if (w->next == this)
            w->next = aZZfDVTimerList != this ? aZZfDVTimerList : nullptr;
        if (w->current == this)
            w->current = nullptr;
    }
    gRing = DVTimerList.Delete(gRing, this);
    Linked = 0;
}

void DVTimer::Count()
{
    if (--CountDown >= 1)
        return;
    Expiry expiry{gExpiries, this, true};
    gExpiries = &expiry;
    if (Client)
        Client->TimerExpired(ClientData);
    else
        Expired();
    gExpiries = expiry.outer;
    if (expiry.alive)
        CountDown = Period;
}

void DVTimer::SetXvtTimerId(long id) { gXvtTimerId = id; }

long DVTimer::GetXvtTimerId() { return gXvtTimerId; }

DVTimer* DVTimer::RingHandle() { return gRing; }

void DVTimer::Tick(long xvtTimerId)
{
    if (gXvtTimerId == -1)
        gXvtTimerId = xvtTimerId;
    if (xvtTimerId != gXvtTimerId || !gRing)
        return;
    Walk walk{gWalks, DVTimerList.Next(gRing), nullptr};
    gWalks = &walk;
    while (walk.next && gRing) {
        DVTimer* current = walk.next;
        walk.current = current;
        walk.next = DVTimerList.Next(current);
        // The walk ends after the last timer. That is the one that was last when its turn came,
        // even when it leaves the ring during its expiry (the ring then has a new last timer that
        // was counted already), or the one that became last while it was being counted.
        bool wasLast = current == gRing;
        current->Count();
        if (wasLast || (walk.current && walk.current == gRing))
            walk.next = nullptr;
    }
    gWalks = walk.outer;
}

void RegisterTimerClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVTimer>();
}
