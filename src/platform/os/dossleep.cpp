#include "platform/os/dossleep.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {
uint32_t gSleepPercent = 100;
}

uint32_t DosSleep(uint32_t msec)
{
    uint64_t ms = static_cast<uint64_t>(msec) * gSleepPercent / 100;
    if (ms == 0) {
        sched_yield();
        return 0;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal must not cut a pause short: the callers' retry timing depends on it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

void DosSetSleepPercent(uint32_t percent) { gSleepPercent = percent; }
uint32_t DosGetSleepPercent() { return gSleepPercent; }
