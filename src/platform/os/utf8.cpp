#include "platform/os/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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

namespace {

// The combining marks, as ranges in order (see Utf8IsCombiningMark).
constexpr Range kMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
    {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3},
    {0x07FD, 0x07FD}, {0x0816, 0x0819}, {0x081B, 0x0823}, {0x0825, 0x0827}, {0x0829, 0x082D}, {0x0859, 0x085B},
    {0x0898, 0x089F}, {0x08CA, 0x08E1}, {0x08E3, 0x0903}, {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09C4}, {0x09C7, 0x09C8}, {0x09CB, 0x09CD},
    {0x09D7, 0x09D7}, {0x09E2, 0x09E3}, {0x09FE, 0x09FE}, {0x0A01, 0x0A03}, {0x0A3C, 0x0A3C}, {0x0A3E, 0x0A42},
    {0x0A47, 0x0A48}, {0x0A4B, 0x0A4D}, {0x0A51, 0x0A51}, {0x0A70, 0x0A71}, {0x0A75, 0x0A75}, {0x0A81, 0x0A83},
    {0x0ABC, 0x0ABC}, {0x0ABE, 0x0AC5}, {0x0AC7, 0x0AC9}, {0x0ACB, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0AFA, 0x0AFF},
    {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B44}, {0x0B47, 0x0B48}, {0x0B4B, 0x0B4D}, {0x0B55, 0x0B57},
    {0x0B62, 0x0B63}, {0x0B82, 0x0B82}, {0x0BBE, 0x0BC2}, {0x0BC6, 0x0BC8}, {0x0BCA, 0x0BCD}, {0x0BD7, 0x0BD7},
    {0x0C00, 0x0C04}, {0x0C3C, 0x0C3C}, {0x0C3E, 0x0C44}, {0x0C46, 0x0C48}, {0x0C4A, 0x0C4D}, {0x0C55, 0x0C56},
    {0x0C62, 0x0C63}, {0x0C81, 0x0C83}, {0x0CBC, 0x0CBC}, {0x0CBE, 0x0CC4}, {0x0CC6, 0x0CC8}, {0x0CCA, 0x0CCD},
    {0x0CD5, 0x0CD6}, {0x0CE2, 0x0CE3}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D44}, {0x0D46, 0x0D48},
    {0x0D4A, 0x0D4D}, {0x0D57, 0x0D57}, {0x0D62, 0x0D63}, {0x0D81, 0x0D83}, {0x0DCA, 0x0DCA}, {0x0DCF, 0x0DD4},
    {0x0DD6, 0x0DD6}, {0x0DD8, 0x0DDF}, {0x0DF2, 0x0DF3}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
    {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD}, {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37},
    {0x0F39, 0x0F39}, {0x0F3E, 0x0F3F}, {0x0F71, 0x0F84}, {0x0F86, 0x0F87}, {0x0F8D, 0x0F97}, {0x0F99, 0x0FBC},
    {0x0FC6, 0x0FC6}, {0x102B, 0x103E}, {0x1056, 0x1059}, {0x105E, 0x1060}, {0x1062, 0x1064}, {0x1067, 0x106D},
    {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x108F}, {0x109A, 0x109D}, {0x135D, 0x135F}, {0x1712, 0x1715},
    {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773}, {0x17B4, 0x17D3}, {0x17DD, 0x17DD}, {0x180B, 0x180D},
    {0x180F, 0x180F}, {0x1885, 0x1886}, {0x18A9, 0x18A9}, {0x1920, 0x192B}, {0x1930, 0x193B}, {0x1A17, 0x1A1B},
    {0x1A55, 0x1A5E}, {0x1A60, 0x1A7C}, {0x1A7F, 0x1A7F}, {0x1AB0, 0x1ACE}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44},
    {0x1B6B, 0x1B73}, {0x1B80, 0x1B82}, {0x1BA1, 0x1BAD}, {0x1BE6, 0x1BF3}, {0x1C24, 0x1C37}, {0x1CD0, 0x1CD2},
    {0x1CD4, 0x1CE8}, {0x1CED, 0x1CED}, {0x1CF4, 0x1CF4}, {0x1CF7, 0x1CF9}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20F0},
    {0x2CEF, 0x2CF1}, {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xA66F, 0xA672},
    {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA802, 0xA802}, {0xA806, 0xA806}, {0xA80B, 0xA80B},
    {0xA823, 0xA827}, {0xA82C, 0xA82C}, {0xA880, 0xA881}, {0xA8B4, 0xA8C5}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA8FF},
    {0xA926, 0xA92D}, {0xA947, 0xA953}, {0xA980, 0xA983}, {0xA9B3, 0xA9C0}, {0xA9E5, 0xA9E5}, {0xAA29, 0xAA36},
    {0xAA43, 0xAA43}, {0xAA4C, 0xAA4D}, {0xAA7B, 0xAA7D}, {0xAAB0, 0xAAB0}, {0xAAB2, 0xAAB4}, {0xAAB7, 0xAAB8},
    {0xAABE, 0xAABF}, {0xAAC1, 0xAAC1}, {0xAAEB, 0xAAEF}, {0xAAF5, 0xAAF6}, {0xABE3, 0xABEA}, {0xABEC, 0xABED},
    {0xFB1E, 0xFB1E}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x101FD, 0x101FD}, {0x102E0, 0x102E0}, {0x10376, 0x1037A},
    {0x10A01, 0x10A03}, {0x10A05, 0x10A06}, {0x10A0C, 0x10A0F}, {0x10A38, 0x10A3A}, {0x10A3F, 0x10A3F},
    {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27}, {0x10EAB, 0x10EAC}, {0x10F46, 0x10F50}, {0x10F82, 0x10F85},
    {0x11000, 0x11002}, {0x11038, 0x11046}, {0x11070, 0x11070}, {0x11073, 0x11074}, {0x1107F, 0x11082},
    {0x110B0, 0x110BA}, {0x110C2, 0x110C2}, {0x11100, 0x11102}, {0x11127, 0x11134}, {0x11145, 0x11146},
    {0x11173, 0x11173}, {0x11180, 0x11182}, {0x111B3, 0x111C0}, {0x111C9, 0x111CC}, {0x111CE, 0x111CF},
    {0x1122C, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112EA}, {0x11300, 0x11303}, {0x1133B, 0x1133C},
    {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11366, 0x1136C}, {0x11370, 0x11374}, {0x11435, 0x11446}, {0x1145E, 0x1145E}, {0x114B0, 0x114C3},
    {0x115AF, 0x115B5}, {0x115B8, 0x115C0}, {0x115DC, 0x115DD}, {0x11630, 0x11640}, {0x116AB, 0x116B7},
    {0x1171D, 0x1172B}, {0x1182C, 0x1183A}, {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193E},
    {0x11940, 0x11940}, {0x11942, 0x11943}, {0x119D1, 0x119D7}, {0x119DA, 0x119E0}, {0x119E4, 0x119E4},
    {0x11A01, 0x11A0A}, {0x11A33, 0x11A39}, {0x11A3B, 0x11A3E}, {0x11A47, 0x11A47}, {0x11A51, 0x11A5B},
    {0x11A8A, 0x11A99}, {0x11C2F, 0x11C36}, {0x11C38, 0x11C3F}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6},
    {0x11D31, 0x11D36}, {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D45}, {0x11D47, 0x11D47},
    {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91}, {0x11D93, 0x11D97}, {0x11EF3, 0x11EF6}, {0x16AF0, 0x16AF4},
    {0x16B30, 0x16B36}, {0x16F4F, 0x16F4F}, {0x16F51, 0x16F87}, {0x16F8F, 0x16F92}, {0x16FE4, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x1BC9D, 0x1BC9E}, {0x1CF00, 0x1CF2D}, {0x1CF30, 0x1CF46}, {0x1D165, 0x1D169},
    {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244},
    {0x1DA00, 0x1DA36}, {0x1DA3B, 0x1DA6C}, {0x1DA75, 0x1DA75}, {0x1DA84, 0x1DA84}, {0x1DA9B, 0x1DA9F},
    {0x1DAA1, 0x1DAAF}, {0x1E000, 0x1E006}, {0x1E008, 0x1E018}, {0x1E01B, 0x1E021}, {0x1E023, 0x1E024},
    {0x1E026, 0x1E02A}, {0x1E130, 0x1E136}, {0x1E2AE, 0x1E2AE}, {0x1E2EC, 0x1E2EF}, {0x1E8D0, 0x1E8D6},
    {0x1E944, 0x1E94A}, {0xE0100, 0xE01EF},
};

bool InRanges(const Range* first, const Range* end, char32_t c)
{
    const Range* r = std::upper_bound(first, end, c, [](char32_t v, const Range& x) { return v < x.first; });
    return r != first && c <= (r - 1)->last;
}

// A blank that draws a gap where it stands: the tab and the spaces of Unicode (category Zs).
bool DrawsAGap(char32_t c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Whether Utf8Escaped keeps c as it is among the characters that draw nothing.
bool PlainBlank(char32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// c written as text: "\u202E", or "\U000E0041" past U+FFFF.
std::string CodePointAsText(char32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace

bool Utf8IsCombiningMark(char32_t c) { return InRanges(kMarks, kMarks + sizeof kMarks / sizeof kMarks[0], c); }

std::string Utf8AsName(const char* s, size_t n, std::u32string* leftOut)
{
    std::string name;
    name.reserve(n);
    // What is left out, with the line of the name it stood on: a character on a blank line around
    // the name goes with that line and is not told.
    std::vector<std::pair<size_t, char32_t>> left;
    size_t line = 0;
    bool base = false;   // a character that draws stands before on this line: a mark combines with it
    for (size_t i = 0; i < n;) {
        const size_t next = Utf8Next(s, n, i);
        const char32_t c = Utf8CharAt(s, n, i);
        if (c == '\r' && next < n && s[next] == '\n') {
            i = next;   // CR LF ends one line
            continue;
        }
        if (Utf8EndsLine(c)) {
            name += '\n';
            ++line;
            base = false;
        } else if (DrawsAGap(c)) {
            name += ' ';
            base = false;
        } else if (Utf8DrawsNothing(c) || (!base && Utf8IsCombiningMark(c))) {
            left.emplace_back(line, c);
        } else {
            // A lone byte is written as the Latin-1 character it counts as, as it is drawn: the
            // name is well-formed UTF-8, and nothing left out can join lone bytes into another
            // character.
            if (SequenceLen(s, n, i) == 0)
                name += Utf8Encode(c);
            else
                name.append(s + i, next - i);
            base = true;
        }
        i = next;
    }
    // Only blanks and line breaks are left that draw nothing: the lines from the first that holds
    // anything else to the last.
    size_t first = std::string::npos, last = 0, from = 0, to = 0;
    line = 0;
    for (size_t start = 0; start <= name.size(); ++line) {
        size_t end = name.find('\n', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.find_first_not_of(' ', start) < end) {
            if (first == std::string::npos) {
                first = line;
                from = start;
            }
            last = line;
            to = end;
        }
        start = end + 1;
    }
    if (first == std::string::npos)
        return std::string();
    if (leftOut != nullptr)
        for (const auto& [at, c] : left)
            if (at >= first && at <= last)
                leftOut->push_back(c);
    return name.substr(from, to - from);
}

std::string Utf8Escaped(const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        const size_t next = Utf8Next(s, n, i);
        const char32_t c = Utf8CharAt(s, n, i);
        if (Utf8DrawsNothing(c) && !PlainBlank(c))
            out += CodePointAsText(c);
        else if (SequenceLen(s, n, i) == 0)
            out += Utf8Encode(c);   // a lone byte as the Latin-1 character that it draws
        else
            out.append(s + i, next - i);
        i = next;
    }
    return out;
}

std::string Utf8HeldShown(const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    bool base = false;   // a character that draws stands just before: a mark combines with it
    for (size_t i = 0; i < n;) {
        const size_t next = Utf8Next(s, n, i);
        const char32_t c = Utf8CharAt(s, n, i);
        if (SequenceLen(s, n, i) == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(Byte(s, i)));
            out += buf;
            base = false;
        } else if (c == ' ') {
            out += ' ';
            base = false;
        } else if (Utf8DrawsNothing(c) || (!base && Utf8IsCombiningMark(c))) {
            out += CodePointAsText(c);
            base = false;
        } else {
            out.append(s + i, next - i);
            base = true;
        }
        i = next;
    }
    return out;
}

bool Utf8HoldsUnseen(const char* s, size_t n)
{
    for (size_t i = 0; i < n; i = Utf8Next(s, n, i)) {
        const char32_t c = Utf8CharAt(s, n, i);
        if (Utf8DrawsNothing(c) && !PlainBlank(c))
            return true;
    }
    return false;
}

namespace {

// The characters written from right to left and the Arabic digits, by their blocks (Hebrew to
// Arabic Extended-A, the Hebrew and Arabic presentation forms, and the right-to-left blocks of the
// supplementary planes): beside a message's words and digits they reorder them, and first in a
// message they turn its direction. A block that also holds marks or neutral characters counts
// whole: one more name isolated changes nothing that shows.
constexpr Range kRightToLeft[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
};

bool ChangesDirection(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           InRanges(kRightToLeft, kRightToLeft + sizeof kRightToLeft / sizeof kRightToLeft[0], c);
}

}  // namespace

std::string Utf8AsDrawnAlone(const std::string& s)
{
    for (size_t i = 0; i < s.size(); i = Utf8Next(s.data(), s.size(), i))
        if (ChangesDirection(Utf8CharAt(s.data(), s.size(), i)))
            return "\xE2\x81\xA8" + s + "\xE2\x81\xA9";
    return s;
}
