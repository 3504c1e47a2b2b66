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

// A name shown whole, as a list, a tree or a window's title shows it: QuotedName's max.
constexpr size_t kWholeName = std::string_view::npos;

// The one way a name of the model (of a class, a category, a diagram, a project, a relation, an
// object, a link, a message, an attribute, an operation) reaches a message, a question, a note, a
// window's title, a tree or a list: stored, whatever a store holds, as the rule of names makes it
// (Utf8AsName: what the canvas draws and the code holds), its lines joined by blanks, quoted in at
// most max bytes (QuotedText), and isolated (Utf8AsDrawnAlone) when it is written from right to
// left, so that no name reorders the words around it or turns the sentence's direction.
std::string QuotedName(std::string_view stored, size_t max = kQuotedTextMax);
std::string QuotedName(const char* stored, size_t max = kQuotedTextMax);
// What a store holds for a name that the rule makes otherwise, as the note that names it shows it
// beside the name: every character that draws nothing, a combining mark with no base and a byte
// that is not UTF-8 written as text (Utf8HeldShown), quoted in at most max bytes, on one line.
std::string QuotedHeld(std::string_view stored, size_t max = kQuotedTextMax);
std::string QuotedHeld(const char* stored, size_t max = kQuotedTextMax);
