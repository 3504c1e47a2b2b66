// A report written by name, around the walk.
#include <cstdio>

bool WriteReport(const char* name)
{
    FILE* f = std::fopen(name, "w");
    if (f == nullptr)
        return false;
    std::fputs("report\n", f);
    return std::fclose(f) == 0;
}
