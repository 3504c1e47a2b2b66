// The whole-file saves: they may write and rename by name, and a caller outside them that names a
// file to them goes around the walk as if it called the primitive: the one that the list knows
// (ReplaceFile), and one that it does not (CopyWholeFile), which the check finds by what it does.
// The save of a file that the walk reached is no primitive for its callers (the list's exemption).
// So are the saves that take their name in another string than a pointer to constant characters
// (one that they may write, the project's string, a container of the C++ library's strings), and
// the function that answers a primitive's address, with which its caller reaches a file by name as
// if it called the primitive; a count that each thread keeps for itself leaves the object readable.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/dvstring.h"

int WalkOpen(const char* name);

thread_local int tSaves = 0;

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

bool KeepWholeFile(char* path)
{
    ++tSaves;
    return std::rename("keep.tmp", path) == 0;
}

bool MoveWholeFile(DVString& path)
{
    ++tSaves;
    return unlink(path.CStr()) == 0;
}

using DVOpener = int (*)(const char*, int, ...);
DVOpener PlainOpener() { return open; }

bool RemoveWholeFiles(const std::vector<std::string>& paths)
{
    bool removed = true;
    for (const std::string& path : paths)
        removed = unlink(path.c_str()) == 0 && removed;
    return removed;
}
