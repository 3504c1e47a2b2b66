// What the files of the record database (dbase.h) share: the guard that keeps a pending code while
// the cleanup after a failure runs. The index is dbindex.cpp, the order of the versions
// dborder.cpp, the database dbase.cpp.
#pragma once

#include <cstdint>

#include "foundation/error.h"

namespace dbase {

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
