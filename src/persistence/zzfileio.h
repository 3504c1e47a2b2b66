// How the object files move their bytes: standard-library streams or the caller's hooks.
//
// ZZioMode 1 (the initial value) reads and writes the caller's FILE with fread and fwrite; mode 2
// hands every transfer to the read and write hooks installed with ZZsetUserIO, which interpret
// the file handle themselves (the framework passes one of its own streams). Mode 2 with either of
// the two hooks missing falls back to the standard-library path.
//
// A short or failed write sets bit kZZioFailed of ZZstatus in both modes, so that a save on a full
// disk never looks like success; mode 1 also reports it (DD 3). Short reads are reported in mode 1
// (message 45, DD 2) and returned to the reader, which decides.
#pragma once

#include <cstdint>

#include "persistence/zzmsg.h"

// Set when the bytes of an object file could not be moved (a short or failed write or flush).
constexpr int32_t kZZioFailed = kZZopenFailed;

typedef void* (*ZZopenHook)(const char* name, const char* access);
typedef int (*ZZreadHook)(void* file, void* buffer, int count);
typedef int (*ZZwriteHook)(void* file, const void* buffer, int count);
typedef int (*ZZcloseHook)(void* file);

extern int32_t ZZioMode;

// Stores the four hooks, replacing those stored before; null is allowed for each.
void ZZsetUserIO(ZZopenHook open, ZZreadHook read, ZZwriteHook write, ZZcloseHook close);
// Non-zero when both the read and the write hook are installed (mode 2 then uses them).
int ZZuserIOReady();
// Non-zero when the open and close pair or the read and write pair is installed.
int ZZuserIOInstalled();

// Reads n bytes; the number read, or -1 (only a hook answers -1).
int ZZfileRead(void* file, void* buffer, int n);
// Writes n bytes; the number written. Anything short of n sets kZZioFailed.
int ZZfileWrite(void* file, const void* buffer, int n);
