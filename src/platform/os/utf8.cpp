#include "platform/os/utf8.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned char Byte(const char* s, size_t i) { return static_cast<unsigned char>(s[i]); }

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at s[i], or 0 when the bytes there are not one.
size_t SequenceLen(const char* s, size_t n, size_t i)
{
    unsigned char b = Byte(s, i);
    if (b < 0x80)
        return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;   // no overlong forms
        else if (b == 0xED)
            hi = 0x9F;   // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;   // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (n - i < len)
        return 0;
    unsigned char second = Byte(s, i + 1);
    if (second < lo || second > hi)
        return 0;
    for (size_t k = 2; k < len; ++k)
        if (!Continuation(Byte(s, i + k)))
            return 0;
    return len;
}

}  // namespace

size_t Utf8CharLen(const char* s, size_t n, size_t i)
{
    if (i >= n)
        return 0;
    size_t len = SequenceLen(s, n, i);
    return len == 0 ? 1 : len;
}

char32_t Utf8CharAt(const char* s, size_t n, size_t i)
{
    if (i >= n)
        return 0;
    size_t len = SequenceLen(s, n, i);
    unsigned char b = Byte(s, i);
    if (len <= 1)
        return b;
    char32_t c = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k)
        c = (c << 6) | (Byte(s, i + k) & 0x3F);
    return c;
}

size_t Utf8Next(const char* s, size_t n, size_t i) { return i >= n ? n : i + Utf8CharLen(s, n, i); }

size_t Utf8Floor(const char* s, size_t n, size_t i)
{
    if (i >= n)
        return n;
    if (!Continuation(Byte(s, i)))
        return i;
    // A continuation byte belongs to the well-formed sequence that starts up to 3 bytes before
    // it and reaches it; where there is none it is a character of its own.
    for (size_t back = 1; back <= 3 && back <= i; ++back) {
        size_t at = i - back;
        if (SequenceLen(s, n, at) > back)
            return at;
        if (!Continuation(Byte(s, at)))
            break;
    }
    return i;
}

size_t Utf8Prev(const char* s, size_t n, size_t i)
{
    if (i == 0)
        return 0;
    if (i > n)
        i = n;
    return Utf8Floor(s, n, i - 1);
}

size_t Utf8Fit(const char* s, size_t n, size_t max)
{
    if (n <= max)
        return n;
    return Utf8Floor(s, n, max);
}

size_t Utf8Count(const char* s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i = Utf8Next(s, n, i))
        ++count;
    return count;
}

size_t Utf8Offset(const char* s, size_t n, size_t chars)
{
    size_t i = 0;
    for (; chars > 0 && i < n; --chars)
        i = Utf8Next(s, n, i);
    return i;
}

std::string Utf8Encode(char32_t c)
{
    std::string r;
    if (c < 0x80) {
        r += char(c);
    } else if (c < 0x800) {
        r += char(0xC0 | (c >> 6));
        r += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return r;
        r += char(0xE0 | (c >> 12));
        r += char(0x80 | ((c >> 6) & 0x3F));
        r += char(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        r += char(0xF0 | (c >> 18));
        r += char(0x80 | ((c >> 12) & 0x3F));
        r += char(0x80 | ((c >> 6) & 0x3F));
        r += char(0x80 | (c & 0x3F));
    }
    return r;
}

std::string Utf8Shown(const char* s, size_t n)
{
    std::string r;
    r.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len = SequenceLen(s, n, i);
        if (len == 0) {
            r += Utf8Encode(Byte(s, i));
            ++i;
        } else if (s[i] == '\0') {
            r += ' ';   // a NUL inside counted text would end a display's text early
            ++i;
        } else {
            r.append(s + i, len);
            i += len;
        }
    }
    return r;
}

size_t Utf8CopyBounded(char* buf, size_t size, const char* text, size_t n)
{
    if (buf == nullptr || size == 0)
        return 0;
    size_t k = text != nullptr ? Utf8Fit(text, n, size - 1) : 0;
    if (k > 0)
        std::memmove(buf, text, k);
    buf[k] = '\0';
    return k;
}

namespace {

// The code points that draw nothing, as ranges in order (see Utf8DrawsNothing).
struct Range {
    char32_t first, last;
};
constexpr Range kDrawNothing[] = {
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
    {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

}  // namespace

bool Utf8DrawsNothing(char32_t c)
{
    const Range* end = kDrawNothing + sizeof kDrawNothing / sizeof kDrawNothing[0];
    const Range* r = std::upper_bound(kDrawNothing, end, c, [](char32_t v, const Range& x) { return v < x.first; });
    return r != kDrawNothing && c <= (r - 1)->last;
}

bool Utf8ShowsNothing(const char* s, size_t n)
{
    for (size_t i = 0; i < n; i = Utf8Next(s, n, i))
        if (!Utf8DrawsNothing(Utf8CharAt(s, n, i)))
            return false;
    return true;
}

bool Utf8EndsLine(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string Utf8WithoutBlankLines(const char* s, size_t n)
{
    // From the start of the first line that shows a character to the end of the last one's
    // characters.
    size_t from = n, to = 0, line = 0;
    bool shows = false;
    for (size_t i = 0; i <= n; i = Utf8Next(s, n, i)) {
        const bool end = i == n || Utf8EndsLine(Utf8CharAt(s, n, i));
        if (end) {
            if (shows) {
                from = std::min(from, line);
                to = i;
            }
            if (i == n)
                break;
            line = Utf8Next(s, n, i);
            shows = false;
        } else if (!Utf8DrawsNothing(Utf8CharAt(s, n, i))) {
            shows = true;
        }
    }
    return from < to ? std::string(s + from, to - from) : std::string();
}
