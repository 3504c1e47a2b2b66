// The walk: it may open and examine files by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int WalkOpen(const char* name)
{
    struct stat st;
    if (lstat(name, &st) != 0)
        return -1;
    return open(name, O_RDONLY | O_NOFOLLOW);
}
