// What the files of the record database (dbase.h) share: the bounds of their waits for a lock,
// and the guard that keeps a pending code while the cleanup after a failure runs. The index is
// dbindex.cpp, the order of the versions dborder.cpp, the database dbase.cpp.
#pragma once

#include <cstdint>

#include "foundation/error.h"

namespace dbase {

constexpr int32_t kLockRounds = 1000;
constexpr int32_t kLockTicks = 1;

// Sets the pending code aside while fn runs, so that locks are released and blocks freed after a
// failure; the code that was pending before wins over one that fn sets.
template <typename Fn>
void WithCodeSetAside(Fn fn)
{
    int32_t saved = gError.GetCode();
    gError.Clear();
    fn();
    if (saved != 0)
        gError.SetCode(saved);
}

}  // namespace dbase
