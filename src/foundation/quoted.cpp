/*
 * Shortens text for messages. QuotedText keeps a head and a tail of whole UTF-8 characters around
 * a mark that counts the omitted bytes. The name and held forms pass stored text through the UTF-8
 * helpers before and after it, and the pointer overloads quote null as empty.
 */
#include "foundation/quoted.h"

#include <algorithm>
#include <cassert>

#include "platform/os/utf8.h"

std::string QuotedText(std::string_view text, size_t max)
{
    assert(max >= kQuotedTextLeast && "QuotedText: too little room for a shortened text");
    if (text.size() <= max)
        return std::string(text);
    const char* s = text.data();
    const size_t n = text.size();
    // The bytes left out have no more digits than n: what the mark leaves of max is shared by the
    // start and the end.
    const std::string open = "...(", close = " bytes left out)...";
    // For example, n = 1000000 gives a mark of 4 + 7 + 19 = 30 bytes, so max 256 leaves room 226,
    // with 113 for the head and 113 for the tail.
    const size_t mark = open.size() + std::to_string(n).size() + close.size();
    const size_t room = max > mark ? max - mark : 0;
    const size_t head = Utf8Fit(s, n, (room + 1) / 2);
    size_t tail = n - room / 2;
    // A tail that starts inside a character is moved forward to the next character's start, so no
    // character is split and the tail only shrinks.
    if (Utf8Floor(s, n, tail) != tail)
        tail = Utf8Next(s, n, Utf8Floor(s, n, tail));
    return std::string(s, head) + open + std::to_string(tail - head) + close + std::string(s + tail, n - tail);
}

std::string QuotedText(const char* text, size_t max)
{
    return QuotedText(std::string_view(text != nullptr ? text : ""), max);
}

std::string QuotedName(std::string_view stored, size_t max)
{
    std::string name = Utf8AsName(stored.data(), stored.size());
    std::replace(name.begin(), name.end(), '\n', ' ');
    return Utf8AsDrawnAlone(QuotedText(name, max));
}

std::string QuotedName(const char* stored, size_t max)
{
    return QuotedName(std::string_view(stored != nullptr ? stored : ""), max);
}

std::string QuotedHeld(std::string_view stored, size_t max)
{
    return Utf8AsDrawnAlone(QuotedText(Utf8HeldShown(stored.data(), stored.size()), max));
}

std::string QuotedHeld(const char* stored, size_t max)
{
    return QuotedHeld(std::string_view(stored != nullptr ? stored : ""), max);
}
