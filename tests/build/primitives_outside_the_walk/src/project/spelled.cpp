// Calls spelled so that no search of the source for a name finds them: a macro, and a function's
// address kept in a table. A path's own operations and a call on a descriptor are no primitives.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#define REACH(name) ::readlink(name, buffer, sizeof buffer)

long Target(const char* name)
{
    char buffer[256];
    return REACH(name);
}

using Examine = int (*)(const char*, struct stat*);
extern const Examine kExaminers[] = {stat};

bool Sized(int fd, const char* name)
{
    struct stat st;
    const std::filesystem::path p(name);
    return fstat(fd, &st) == 0 && !p.filename().empty();
}
