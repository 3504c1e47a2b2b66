// What the rule of names (Utf8AsName) and the escaped form of model text (Utf8Escaped) hold for any
// bytes, text from before UTF-8 and broken text among them: the rule applied again gives the same
// name; the name keeps no character that draws nothing but the blank and the line break, and no
// combining mark without a character that draws before it on its line; the escaped form shows
// every character, holding nothing unseen.
#pragma once

#include <string>

#include "platform/os/utf8.h"

// The first of these that bytes break, told in words; empty when all hold.
inline std::string NameRuleFault(const std::string& bytes)
{
    const std::string name = Utf8AsName(bytes.data(), bytes.size());
    if (Utf8AsName(name.data(), name.size()) != name)
        return "the rule applied again gives another name";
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
    return std::string();
}
