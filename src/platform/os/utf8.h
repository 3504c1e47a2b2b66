// Text is UTF-8 throughout: in the toolkit, in names, in files read and written. These helpers
// step, cut and measure such text by whole characters.
//
// A character is one well-formed UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF)
// or, where the bytes are not one, a single byte on its own. Text written before it was UTF-8
// (Latin-1 bytes) thus still steps, cuts and shows byte by byte, each byte as the Latin-1
// character it was, and its stored bytes never change.
#pragma once

#include <cstddef>
#include <string>

// Bytes of the character that starts at s[i] (1 to 4; 0 at or past n).
size_t Utf8CharLen(const char* s, size_t n, size_t i);
// The code point of the character at s[i]; a lone byte answers its Latin-1 value.
char32_t Utf8CharAt(const char* s, size_t n, size_t i);
// The start of the character after the one at i (n at most), and of the one before i (0 at least).
size_t Utf8Next(const char* s, size_t n, size_t i);
size_t Utf8Prev(const char* s, size_t n, size_t i);
// i itself when a character starts there, else the start of the character that holds it.
size_t Utf8Floor(const char* s, size_t n, size_t i);
// The longest prefix of s[0..n) of at most max bytes that ends on a character's end.
size_t Utf8Fit(const char* s, size_t n, size_t max);
// Characters in s[0..n), and where the character numbered chars (from 0) starts (n past the end).
size_t Utf8Count(const char* s, size_t n);
size_t Utf8Offset(const char* s, size_t n, size_t chars);
// The bytes of code point c (nothing for a surrogate or a value past U+10FFFF).
std::string Utf8Encode(char32_t c);
// s as well-formed UTF-8 for a display: well-formed text unchanged, a lone byte as its Latin-1
// character, NUL as a blank.
std::string Utf8Shown(const char* s, size_t n);
inline std::string Utf8Shown(const std::string& s) { return Utf8Shown(s.data(), s.size()); }

// Whether code point c draws nothing where it stands: a blank or a line break, another control
// character, a format character (direction marks, zero-width spaces and joiners, the soft hyphen,
// tags), a variation selector or another character that Unicode makes ignorable by default, and
// the Braille blank; by Unicode 15's categories Zs, Zl, Zp, Cc and Cf and its
// Default_Ignorable_Code_Point. The format characters that draw a sign over the digits after them
// (the Arabic number signs and their like) draw.
bool Utf8DrawsNothing(char32_t c);
// Whether no character of s[0..n) draws (an empty text draws nothing).
bool Utf8ShowsNothing(const char* s, size_t n);
// Whether c ends a line: a line feed, a carriage return, a vertical tab, a form feed, a next-line,
// a line or a paragraph separator.
bool Utf8EndsLine(char32_t c);
// s[0..n) without the lines before its first line that shows a character and after its last one,
// nor the line break that ends that last line: empty when no character of it draws.
std::string Utf8WithoutBlankLines(const char* s, size_t n);

// Whether c is a combining mark (Unicode 14's categories Mn, Mc and Me): it draws over or beside
// the character before it, and with none before it only a placeholder of the font's.
bool Utf8IsCombiningMark(char32_t c);
// s[0..n) as a name: the one rule that every name field keeps, for names become C++ identifiers
// and file names. A character that draws nothing is left out (the format characters among them:
// the direction marks, embeddings, overrides and isolates, the zero-width characters, the soft
// hyphen, variation selectors, tags; and the control characters, NUL too), as is a combining mark
// with no character that draws before it on its line; a blank that draws a gap (a tab, a no-break
// or another wide space) becomes ' ' and a line end (CR LF as one) '\n'; then the blank lines
// around the name go, as Utf8WithoutBlankLines drops them. Empty when nothing of s draws. A lone
// byte counts as the Latin-1 character it is, and one that draws is written as that character in
// UTF-8, as a display draws it: the name is well-formed UTF-8 whatever s holds, so it is drawn,
// shown and generated alike, and the rule applied to it again gives it back. Each character left
// out of the lines kept is appended to leftOut when given.
std::string Utf8AsName(const char* s, size_t n, std::u32string* leftOut = nullptr);
// s[0..n) with each character that draws nothing written as text, "\u202E" (or "\U000E0041"
// past U+FFFF), but the blank, the tab and the ASCII line ends, and each lone byte as the Latin-1
// character that it draws: the one form in which model text other than names shows in generated
// code and reports, well-formed UTF-8, so that no editor shows the text in another order or with
// other words than the compiler reads.
std::string Utf8Escaped(const char* s, size_t n);
inline std::string Utf8Escaped(const std::string& s) { return Utf8Escaped(s.data(), s.size()); }
// s[0..n), what a store holds, as a message shows it beside the name that the rule makes of it:
// each character that draws nothing but the blank written as text ("\u202E", "\u000A"), and so
// is a combining mark with no character that draws just before it (it would sit on the message's
// quote mark), and each byte that is not UTF-8 as "\xFF". Well-formed UTF-8 that holds no
// direction control, so that what is held disturbs none of the message's other words.
std::string Utf8HeldShown(const char* s, size_t n);
inline std::string Utf8HeldShown(const std::string& s) { return Utf8HeldShown(s.data(), s.size()); }
// s as a message shows a text of the model alone: a text that holds a direction control (a mark,
// an embedding, an override, an isolate), a character written from right to left or an Arabic
// digit stands between a first-strong isolate and its pop (U+2068, U+2069), so that it acts inside
// the text only and the message's other words keep their order and their direction; any other
// text is s.
std::string Utf8AsDrawnAlone(const std::string& s);
// Whether s[0..n) holds a character that Utf8Escaped writes as text.
bool Utf8HoldsUnseen(const char* s, size_t n);

// Copies at most size - 1 bytes of text into buf, never cutting a character, and ends it with a
// NUL; answers the bytes copied. Does nothing with a null buf or a size of 0.
size_t Utf8CopyBounded(char* buf, size_t size, const char* text, size_t n);
inline size_t Utf8CopyBounded(char* buf, size_t size, const std::string& text)
{
    return Utf8CopyBounded(buf, size, text.data(), text.size());
}
