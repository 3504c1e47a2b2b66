// The whole-file saves: they may write and rename by name, and a caller outside them that names a
// file to them goes around the walk as if it called the primitive: the one that the list knows
// (ReplaceFile), and one that it does not (CopyWholeFile), which the check finds by what it does.
// The save of a file that the walk reached is no primitive for its callers (the list's exemption).
#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int WalkOpen(const char* name);

bool ReplaceFile(const char* path, const void* bytes, size_t n, int mode)
{
    const int fd = open("save.tmp", O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool written = fd >= 0 && write(fd, bytes, n) == static_cast<ssize_t>(n);
    return close(fd) == 0 && written && std::rename("save.tmp", path) == 0;
}

bool CopyWholeFile(const char* from, const char* to)
{
    char buffer[4096];
    const int in = open(from, O_RDONLY);
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool copied = in >= 0 && out >= 0;
    for (ssize_t n; copied && (n = read(in, buffer, sizeof buffer)) > 0;)
        copied = write(out, buffer, static_cast<size_t>(n)) == n;
    return (in < 0 || close(in) == 0) && (out < 0 || close(out) == 0) && copied;
}

int ReplaceReachedFile(const char* path)
{
    const int folder = WalkOpen(path);
    return folder < 0 ? -1 : openat(folder, "save.tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
}
