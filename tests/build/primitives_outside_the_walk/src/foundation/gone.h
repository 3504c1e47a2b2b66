// A header whose inline function removes a file by name: named where the call is written.
#pragma once
#include <unistd.h>

inline bool Gone(const char* name)
{
    return unlink(name) == 0;
}
