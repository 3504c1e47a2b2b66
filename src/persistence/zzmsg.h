// Runtime messages of the persistence layer and its status word.
//
// Failing runtime and organisation operations print a numbered message through one of nine
// printers, named by the kinds of their arguments after the code (S a string, D an int). While
// ZZstatus is 0 the message goes to the console; while any bit is set it goes to ZZprintError
// together with the status and the code text ("SD3", "55"...). Messages are diagnostics only.
//
// Every message is formatted into one 256-character buffer; a text that would not fit (names and
// texts that come from files or from the user) is cut at the buffer's end, never overrun.
#pragma once

#include <cstdint>

// Failure bits of ZZstatus.
enum : int32_t {
    kZZallocFailed = 0x01,
    kZZarrayState = 0x02,
    kZZhashState = 0x04,
    kZZnotDisconnected = 0x08,
    kZZbadData = 0x10,
    kZZbadClass = 0x20,
    kZZopenFailed = 0x40,
};

// The runtime's word of failure bits; 0 at start, cleared only by callers.
extern int32_t ZZstatus;

// The product's message callback: prints "errLevel=%d errCode=%s: %s" on the console and adds no
// line end of its own. Its result is not used.
int ZZprintError(int level, const char* codeText, const char* message);

void ZZmsg(int code);
void ZZmsgS(int code, const char* s);
void ZZmsgD(int code, int d);
void ZZmsgSS(int code, const char* s1, const char* s2);
void ZZmsgDD(int code, int d1, int d2);
void ZZmsgSD(int code, const char* s, int d);
void ZZmsgDDD(int code, int d1, int d2, int d3);
void ZZmsgSSD(int code, const char* s1, const char* s2, int d);
void ZZmsgSDDD(int code, const char* s, int d1, int d2, int d3);

// Some messages take an object or a number in a string argument and print it as a number (the
// object of SS 23, SS 24 and SS 30, the ptr of SD 12, the old ptr of SSD 0, the count behind SD 15).
inline const char* ZZobjArg(const void* object) { return static_cast<const char*>(object); }

// The text of the last message printed (the shared buffer), for diagnostics and tests.
const char* ZZlastMessage();
