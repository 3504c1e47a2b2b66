// General utilities: character case and comparison, character replacement, pauses, the
// multiplicative hash of hash tables and the line reader of every text file.
//
// None of these reports; none sets a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Characters are taken as bytes 0-255 whatever the signedness of char, so that bytes above 127
// never reach the runtime's character tables as negative values.
int ToUpper(int ch);
int ToLower(int ch);
void StrLower(char* text);
// 0 when equal regardless of case; else -1 or 1 by the upper-cased bytes at the first difference
// (a text that ends first is smaller). A null text compares as "".
int StrCmpNoCase(const char* a, const char* b);
void ReplaceChar(char* text, char a, char b);
void ReplaceChars(char* text, const char* set, char c);

// Pauses over DosSleep: n seconds, or n ticks of 17 milliseconds.
void SleepSeconds(uint32_t n);
void SleepTicks(uint32_t n);
constexpr uint32_t kTickMilliseconds = 17;

// Slot of key in a table of n slots (n >= 1) by the multiplicative method; always 0..n-1, and
// the same for key and -key. Table sizes need not be prime.
int HashIndex(int32_t key, int n);

// Reads one line of at most n - 1 characters (n >= 2) into buffer and answers buffer, or null at
// the end of the file or on a read error. CR LF and a lone CR come back as one LF; a Ctrl-Z that
// ends the text is dropped. A longer line comes back in pieces over successive calls, only the
// last ending in LF, each ending between UTF-8 characters; the last line of a file may have no LF.
char* ReadLine(char* buffer, int n, FILE* file);
// Reads one line of any length into line, without its line end: CR LF, a lone CR and LF each end
// a line, and a Ctrl-Z that ends the file is dropped (a last line holding only it is no line).
// False at the end of the file or on a read error.
bool ReadLineString(FILE* file, std::string* line);
