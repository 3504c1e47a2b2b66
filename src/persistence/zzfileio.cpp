/*
 * Moves object-file bytes either through fread and fwrite or through the caller's read and write
 * hooks, as ZZioMode selects, and reports short transfers.
 */
#include "persistence/zzfileio.h"

#include <cstdio>

int32_t ZZioMode = 1;

namespace {

// Reads and writes use only the read and write hooks; the open and close hooks matter here only to
// ZZuserIOInstalled.
ZZopenHook gOpen = nullptr;
ZZreadHook gRead = nullptr;
ZZwriteHook gWrite = nullptr;
ZZcloseHook gClose = nullptr;

} // namespace

void ZZsetUserIO(ZZopenHook open, ZZreadHook read, ZZwriteHook write, ZZcloseHook close)
{
    gOpen = open;
    gRead = read;
    gWrite = write;
    gClose = close;
}

int ZZuserIOReady() { return gRead && gWrite ? 1 : 0; }

int ZZuserIOInstalled() { return (gOpen && gClose) || (gRead && gWrite) ? 1 : 0; }

int ZZfileRead(void* file, void* buffer, int n)
{
    if (ZZioMode == 2 && ZZuserIOReady())
        return gRead(file, buffer, n);
    int got = 0;
    if (file && n > 0)
        got = fread(buffer, static_cast<size_t>(n), 1, static_cast<FILE*>(file)) == 1 ? n : 0;
    else if (n == 0)
        got = 0;
    if (got == -1)
        ZZmsg(45);
    else if (got != n)
        ZZmsgDD(2, n, got);
    return got;
}

int ZZfileWrite(void* file, const void* buffer, int n)
{
    if (ZZioMode == 2 && ZZuserIOReady()) {
        int put = gWrite(file, buffer, n);
        if (put != n)
            ZZstatus |= kZZioFailed;
        return put;
    }
    int put = 0;
    if (file && n > 0)
        put = fwrite(buffer, static_cast<size_t>(n), 1, static_cast<FILE*>(file)) == 1 ? n : 0;
    if (put != n) {
        ZZmsgDD(3, n, put);
        ZZstatus |= kZZioFailed;
    }
    return put;
}
