// The whole-file saves: they may write and rename by name, and a caller outside them that names a
// file to them goes around the walk as if it called the primitive.
#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

bool ReplaceFile(const char* path, const void* bytes, size_t n, int mode)
{
    const int fd = open("save.tmp", O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool written = fd >= 0 && write(fd, bytes, n) == static_cast<ssize_t>(n);
    return close(fd) == 0 && written && std::rename("save.tmp", path) == 0;
}
