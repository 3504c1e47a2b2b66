// What the rule of names (Utf8AsName), the escaped form of model text (Utf8Escaped) and the form
// of what a store holds (Utf8HeldShown) hold for any bytes, text from before UTF-8 and broken text
// among them: the rule applied again gives the same name; the name is well-formed UTF-8 and keeps
// no character that draws nothing but the blank and the line break, and no combining mark without
// a character that draws before it on its line; the escaped form is well-formed and shows every
// character, holding nothing unseen; the held form is well-formed and holds nothing that draws
// nothing but the blank, and no combining mark at its start or after a blank.
#pragma once

#include <cstring>
#include <string>

#include "platform/os/utf8.h"

// Whether s is well-formed UTF-8 without NUL: as a display shows it, unchanged.
inline bool Utf8WellFormed(const std::string& s)
{
    return std::memchr(s.data(), '\0', s.size()) == nullptr && Utf8Shown(s) == s;
}

// The first of these that bytes break, told in words; empty when all hold.
inline std::string NameRuleFault(const std::string& bytes)
{
    const std::string name = Utf8AsName(bytes.data(), bytes.size());
    if (Utf8AsName(name.data(), name.size()) != name)
        return "the rule applied again gives another name";
    if (!Utf8WellFormed(name))
        return "the name is not well-formed UTF-8";
    char32_t before = '\n';
    for (size_t i = 0; i < name.size(); i = Utf8Next(name.data(), name.size(), i)) {
        const char32_t c = Utf8CharAt(name.data(), name.size(), i);
        if (c != ' ' && c != '\n' && Utf8DrawsNothing(c))
            return "the name keeps a character that draws nothing at byte " + std::to_string(i);
        if (Utf8IsCombiningMark(c) && (before == ' ' || before == '\n'))
            return "the name keeps a combining mark without a base at byte " + std::to_string(i);
        before = c;
    }
    const std::string escaped = Utf8Escaped(bytes);
    if (Utf8HoldsUnseen(escaped.data(), escaped.size()))
        return "the escaped text holds a character that draws nothing";
    if (!Utf8WellFormed(escaped))
        return "the escaped text is not well-formed UTF-8";
    const std::string held = Utf8HeldShown(bytes);
    if (!Utf8WellFormed(held))
        return "the held text is not well-formed UTF-8";
    before = ' ';
    for (size_t i = 0; i < held.size(); i = Utf8Next(held.data(), held.size(), i)) {
        const char32_t c = Utf8CharAt(held.data(), held.size(), i);
        if (c != ' ' && Utf8DrawsNothing(c))
            return "the held text keeps a character that draws nothing at byte " + std::to_string(i);
        if (Utf8IsCombiningMark(c) && before == ' ')
            return "the held text keeps a combining mark without a base at byte " + std::to_string(i);
        before = c;
    }
    return std::string();
}
