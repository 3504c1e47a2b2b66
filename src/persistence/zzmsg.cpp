/*
 * Formats diagnostic messages by code into one shared buffer and prints them. Each function stands
 * for an argument pattern (S a text, D a number, in order) and looks its code up in that pattern's
 * table. A code missing from the table gives a generic line that carries every argument, and a few
 * codes are built inline. Emit then builds the code text from the pattern letters and the code. It
 * prints through ZZprintError, with the status word as level, when a status bit is set, and
 * plainly otherwise. ZZlastMessage answers the buffer, which the next message overwrites.
 */
#include "persistence/zzmsg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/console.h"
#include "foundation/quoted.h"

// Error bits shared by the persistence code; while any bit is set, messages print in the
// errLevel/errCode form.
int32_t ZZstatus = 0;

namespace {

constexpr int kMsgSize = 256;
// Holds the longest code text: "SDDD" followed by "-2147483648" is 15 characters plus the
// terminator.
constexpr int kCodeSize = 16;
char gMsg[kMsgSize];
char gCode[kCodeSize];

struct Text {
    int code;
    const char* text;
};

// Only main-thread code prints; the buffers are shared like the status word.
const char* Find(const Text* table, int n, int code)
{
    for (int i = 0; i < n; ++i)
        if (table[i].code == code)
            return table[i].text;
    return nullptr;
}

// The count comes from sizeof, so table must be an array, not a pointer.
#define ZZ_FIND(table, code) Find(table, static_cast<int>(sizeof(table) / sizeof(table[0])), code)

// Codes are unique within a table but not across tables: 44 is both a plain and an S message, told
// apart by the function called.
const Text kPlain[] = {
    {37, "error: attempt to access array without forming it first\n"},
    {41, "error: short beginning of the ASCII file\n"},
    {44, "error in binary format when readBind()\n"},
    {45, "error in binary disk read\n"},
    {50, "unable to handle this size of (char *) and int\n"},
    {51, "internal error: unable to convert (char *) to int\n"},
    {54, "error: OPENNING incompatible data\n"},
    {55, "should never happen: called ZZdelObj(NULL)\n"},
    {56, "internal error: there is a header array and mode=0\n"},
    {63, "internal error: sweap stack allocation\n"},
    {65, "mode error: userIO functions not provided\n"},
};

const Text kS[] = {
    {0, "problem to open file: %s\n"},
    {1, "allocation problem for: %s\n"},
    {11, "internal error in %s\n"},
    {18, "old %s not in the new organization\n"},
    {21, "error in type for the key entry in SAVE: %s\n"},
    {26, "error: forming %s before freeing it\n"},
    {27, "error: cannot add to %s, not formed or missing header\n"},
    {29, "internal error in bind: ptr type=%c\n"},
    {35, "error in ZZ_OPEN when reading type=%s\n  for different memory models, use ASCII format\n"},
    {40, "error: attempt to close file=%s, is not open\n"},
    {44, "error: cannot insert into empty collection %s\n"},
};

const Text kD[] = {
    {7, "array error - negative index %d\n"},
    {8, "unable to allocate array, index=%d\n"},
    {10, "internal error: %d strange code type\n"},
    {11, "%d errors in binding\n"},
    {12, "error %d: wrong beginning of the binary file\n"},
    {13, "error %d: wrong records on the bind file\n"},
    {15, "allocation problem bs.size=%d in readBind()\n"},
    {16, "allocation problem tempConv=%d in readBind()\n"},
    {17, "error: %d wrong structure index in readBind()\n"},
    {18, "%d errors when setting up the sweap list\n"},
    {22, "%d internal errors in converting the key entries\n"},
    {26, "error: closing file pointer/handle=%d, not open\n"},
    {27, "internal error: wrong type=%d in ZZvSet()\n"},
};

const Text kSS[] = {
    {8, "error in %s: cannot write to %s\n"},
    {12, "...error in array %s of objects %s\n"},
    {15, "line:%s FORMAT for object=%s used before ZZ_EXT \n"},
    {23, "cannot add to %s, object %d not disconnected\n"},
    {24, "cannot insert %s, object %d not disconnected\n"},
    {30, "error: cannot add object=%u, hash table=%s\n"},
};

const Text kDD[] = {
    {1, "array size=%d index=%d out of range\n"},
    {2, "error: reading %d bytes, but only %d read in\n"},
    {3, "error: write for %d bytes, only %d written\n"},
    {5, "wrong internal setting, ZZnTbType=%d ZZpTbType=%d\n"},
};

const Text kSD[] = {
    {3, "cannot free object=%s, pointer No.%d not disconnected\n"},
    {12, "error in ASCII format when readBind(), type=%d ptr=%d\n"},
    {13, "error: cannot allocate %d Bytes in %s\n"},
    {15, "unable to allocate sweap table for %d objects, %d entries\n"},
};

// A null argument prints as "(null)" wherever a text is expected.
const char* Str(const char* s) { return s ? s : "(null)"; }

// A name or file name as a message quotes it: two quotes and their sentence fit in the buffer.
constexpr size_t kMsgQuote = 96;
std::string Quoted(const char* s, size_t max = kMsgQuote) { return QuotedText(Str(s), max); }

// A string argument that stands for an object or a number: its low 32 bits.
uint32_t AsNumber(const char* s) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s)); }

// Formats a number or text into the code buffer and hands the message on.
void Emit(const char* letters, int code)
{
    // Letters "SS" with code 23 give "SS23".
    snprintf(gCode, sizeof gCode, "%s%d", letters, code);
    // ZZstatus is read at print time, so a bit the caller sets before the message makes it print
    // as an error.
    if (ZZstatus != 0)
        ZZprintError(ZZstatus, gCode, gMsg);
    else
        ConsolePrintf("%s", gMsg);
}

} // namespace

// The formats below come from the tables above, never from callers, so the arguments always
// match their conversions; snprintf cuts whatever does not fit into the buffer.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

int ZZprintError(int level, const char* codeText, const char* message)
{
    // Emit passes the status word as level.
    return ConsolePrintf("errLevel=%d errCode=%s: %s", level, Str(codeText), Str(message));
}

// Valid until the next message overwrites it.
const char* ZZlastMessage() { return gMsg; }

void ZZmsg(int code)
{
    if (const char* t = ZZ_FIND(kPlain, code))
        snprintf(gMsg, sizeof gMsg, "%s", t);
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=%d\n", code);
    Emit("", code);
}

void ZZmsgS(int code, const char* s)
{
    const char* t = ZZ_FIND(kS, code);
    // Unknown codes are handled first; format 29 takes %c, so only the first character of s is
    // passed, or '?' when s is null.
    if (!t)
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=S%d/%s\n", code, Quoted(s).c_str());
    else if (code == 29)
        snprintf(gMsg, sizeof gMsg, t, s ? s[0] : '?');
    else
        snprintf(gMsg, sizeof gMsg, t, Quoted(s).c_str());
    Emit("S", code);
}

void ZZmsgD(int code, int d)
{
    if (const char* t = ZZ_FIND(kD, code))
        snprintf(gMsg, sizeof gMsg, t, d);
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=D%d/%d\n", code, d);
    Emit("D", code);
}

void ZZmsgSS(int code, const char* s1, const char* s2)
{
    // Codes 23 and 24 pass a number as their second pointer, printed as its low 32 bits, and code
    // 30 passes the object number first and the table name second.
    const char* t = ZZ_FIND(kSS, code);
    // Code 10 has no entry in kSS and is built here; its three names get a limit of 48 each
    // instead of 96, because one message carries three of them.
    if (code == 10)
        snprintf(gMsg, sizeof gMsg,
                 "error: name not initialized when setting new name=%s   or: name=%s must be deleted, "
                 "before adding new name=%s",
                 Quoted(s2, 48).c_str(), Quoted(s1, 48).c_str(), Quoted(s2, 48).c_str());
    else if (!t)
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=SS%d/%s/%s\n", code, Quoted(s1).c_str(),
                 Quoted(s2).c_str());
    else if (code == 23 || code == 24)
        snprintf(gMsg, sizeof gMsg, t, Quoted(s1).c_str(), static_cast<int>(AsNumber(s2)));
    else if (code == 30)
        snprintf(gMsg, sizeof gMsg, t, AsNumber(s1), Quoted(s2).c_str());
    else
        snprintf(gMsg, sizeof gMsg, t, Quoted(s1).c_str(), Quoted(s2).c_str());
    Emit("SS", code);
}

void ZZmsgDD(int code, int d1, int d2)
{
    if (const char* t = ZZ_FIND(kDD, code))
        snprintf(gMsg, sizeof gMsg, t, d1, d2);
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=DD%d/%d/%d\n", code, d1, d2);
    Emit("DD", code);
}

void ZZmsgSD(int code, const char* s, int d)
{
    const char* t = ZZ_FIND(kSD, code);
    if (!t) {
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=SD%d/%s/%d\n", code, Quoted(s).c_str(), d);
    } else if (code == 12) {
        // The format prints type before ptr, so d comes first and s is printed as a number.
        snprintf(gMsg, sizeof gMsg, t, d, static_cast<int>(AsNumber(s)));
    } else if (code == 13) {
        // The byte count comes before the name in this format, so d leads.
        snprintf(gMsg, sizeof gMsg, t, d, Quoted(s).c_str());
    } else if (code == 15) {
        // Here s points at a 32-bit count, read with memcpy so its alignment does not matter; null
        // gives 0.
        int32_t count = 0;
        if (s)
            memcpy(&count, s, sizeof count);
        snprintf(gMsg, sizeof gMsg, t, count, d);
    } else {
        snprintf(gMsg, sizeof gMsg, t, Quoted(s).c_str(), d);
    }
    Emit("SD", code);
}

void ZZmsgDDD(int code, int d1, int d2, int d3)
{
    // Each of the remaining patterns has a single known code, written inline instead of in a
    // table.
    if (code == 1)
        snprintf(gMsg, sizeof gMsg, "problem to fit oldType=%d offset=%d into newType=%d\n", d1, d2, d3);
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=DDD%d/%d/%d/%d\n", code, d1, d2, d3);
    Emit("DDD", code);
}

void ZZmsgSSD(int code, const char* s1, const char* s2, int d)
{
    // The old pointer is printed as the low 32 bits of s2.
    if (code == 0)
        snprintf(gMsg, sizeof gMsg, "error in binding, type=%s, ptr offset=%d, old ptr=%du\n", Quoted(s1).c_str(), d,
                 static_cast<int>(AsNumber(s2)));
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=SSD%d/%s/%du/%d\n", code, Quoted(s1).c_str(),
                 static_cast<int>(AsNumber(s2)), d);
    Emit("SSD", code);
}

void ZZmsgSDDD(int code, const char* s, int d1, int d2, int d3)
{
    if (code == 0)
        snprintf(gMsg, sizeof gMsg, "error for %s, start=%d numPtr=%d selfIndex=%d\n", Quoted(s).c_str(), d1, d2, d3);
    else
        snprintf(gMsg, sizeof gMsg, "strange error detected, code=SDDD%d/%s/%d/%d/%d\n", code, Quoted(s).c_str(),
                 d1, d2, d3);
    Emit("SDDD", code);
}
