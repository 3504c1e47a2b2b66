/*
 * Implements the byte-wise case helpers, in-place character replacement, pauses over DosSleep, a
 * multiplicative hash and two line readers over stdio. Each function stands alone and shares no
 * state with the others.
 */
#include "foundation/utility.h"

#include <cassert>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/os/dossleep.h"

int ToUpper(int ch) { return toupper(static_cast<unsigned char>(ch)); }
int ToLower(int ch) { return tolower(static_cast<unsigned char>(ch)); }

void StrLower(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = static_cast<char>(ToLower(*text));
}

int StrCmpNoCase(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        int ca = ToUpper(*a);
        int cb = ToUpper(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // The bytes are equal here, so a zero means both texts ended together.
        if (ca == 0)
            return 0;
    }
}

void ReplaceChar(char* text, char a, char b)
{
    if (!text || a == b)
        return;
    for (; *text; ++text)
        if (*text == a)
            *text = b;
}

void ReplaceChars(char* text, const char* set, char c)
{
    if (!text || !set)
        return;
    for (; *text; ++text)
        for (const char* s = set; *s; ++s)
            if (*text == *s) {
                *text = c;
                break;
            }
}

void SleepSeconds(uint32_t n) { DosSleep(n * 1000); }
void SleepTicks(uint32_t n) { DosSleep(n * kTickMilliseconds); }

int HashIndex(int32_t key, int n)
{
    if (n < 1)
        return 0;
    // In double precision |key| is exact, also for the most negative key.
    double x = std::fabs(static_cast<double>(key)) * 0.6125423371;
    // The fraction of key times the constant picks the slot: key 5 gives x ≈ 3.0627 and f ≈
    // 0.0627, so with n = 10 the slot is 0.
    double f = x - std::trunc(x);
    int slot = static_cast<int>(n * f);
    // This clamp keeps the slot below n if n * f ever rounds up to n.
    return slot >= n ? n - 1 : slot;
}

char* ReadLine(char* buffer, int n, FILE* file)
{
    assert(n >= 2 && "ReadLine: the buffer must hold a character and the NUL");
    if (n < 2 || feof(file))
        return nullptr;
    int stored = 0;
    int ch = 0;
    while (stored < n - 1) {
        ch = fgetc(file);
        if (ch == EOF)
            break;
        // A character whose bytes would not all fit waits whole for the next call.
        int need = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC2 ? 2 : 1;
        if (stored > 0 && stored + need > n - 1 && ch <= 0xF4) {
            ungetc(ch, file);
            break;
        }
        buffer[stored++] = static_cast<char>(ch);
        if (ch == '\n' || ch == '\r')
            break;
    }
    if (stored == 0 && ch == EOF)
        return nullptr;
    buffer[stored] = '\0';
    if (stored > 0) {
        char& last = buffer[stored - 1];
        if (last == '\r') {
            last = '\n';
            // An LF right after the CR is taken too, so CR LF ends one line and does not leave an
            // empty line behind.
            int next = fgetc(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
        } else if (last == 26) {
            last = '\0';
        }
    }
    return ferror(file) ? nullptr : buffer;
}

bool ReadLineString(FILE* file, std::string* line)
{
    line->clear();
    // This first read tells the end of the file apart from an empty line.
    int ch = getc_unlocked(file);
    if (ch == EOF)
        return false;
    for (; ch != EOF; ch = getc_unlocked(file)) {
        if (ch == '\n')
            return true;
        if (ch == '\r') {
            int next = getc_unlocked(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
            return true;
        }
        if (ch == 26) {
            // A Ctrl-Z is dropped only when the file ends right after it. Anywhere else it is
            // pushed back and kept in the line.
            int next = getc_unlocked(file);
            if (next == EOF)
                return !line->empty() && !ferror(file);
            ungetc(next, file);
        }
        line->push_back(static_cast<char>(ch));
    }
    return !ferror(file);
}
