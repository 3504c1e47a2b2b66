// Text of a file or of the model quoted in a message (a console line, a box).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a message quotes at most unless it says otherwise: three such quotes and their sentence
// fit in one console line (ConsolePrintf formats into 1024 bytes).
constexpr size_t kQuotedTextMax = 256;
// The least room a caller may give a quote: the mark of what was left out and a little of the text.
constexpr size_t kQuotedTextLeast = 48;

// text as a message quotes it: as it is when it has at most max bytes (max >= kQuotedTextLeast);
// else its start and its end, whole characters only, with how many bytes were left out between
// them, in at most max bytes: "Foo::AAAA...(1048576 bytes left out)...AAAA::end". So whatever
// the file or the model holds, the message's explanation after the quote is read whole.
std::string QuotedText(std::string_view text, size_t max = kQuotedTextMax);
// The same for a text that may be null (quoted as "").
std::string QuotedText(const char* text, size_t max = kQuotedTextMax);
