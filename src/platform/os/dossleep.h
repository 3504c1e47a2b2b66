// The operating system's pause: DosSleep(milliseconds).
#pragma once

#include <cstdint>

// Suspends the calling thread for at least msec milliseconds (scaled, see below); 0 yields.
// Always answers 0.
uint32_t DosSleep(uint32_t msec);

// Test builds may shorten every pause: each DosSleep lasts msec * percent / 100 milliseconds.
// The program never changes the default of 100.
void DosSetSleepPercent(uint32_t percent);
uint32_t DosGetSleepPercent();
