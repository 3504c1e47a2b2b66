// Names in which no character draws, as a user may paste them into a name field: a direction mark,
// a zero-width space, a soft hyphen, a word joiner and a variation selector, alone and with blanks
// and line breaks around them, and combining marks with no character before them to combine with
// (they draw only the font's placeholder). A name field takes each as an empty name.
#pragma once

inline constexpr const char* kNamesThatDrawNothing[] = {
    "\xE2\x80\x8E",                          // U+200E left-to-right mark
    "\xE2\x80\x8F",                          // U+200F right-to-left mark
    "\xE2\x80\x8B",                          // U+200B zero-width space
    "\xC2\xAD",                              // U+00AD soft hyphen
    "\xE2\x81\xA0",                          // U+2060 word joiner
    "\xEF\xB8\x8F",                          // U+FE0F variation selector-16
    " \xE2\x80\x8E ",                        // blanks around a mark
    "\n\xE2\x80\x8F\t\n",                    // line breaks and a tab around one
    "\xC2\xA0\xE2\x81\xA0\xE2\x80\x8B\xC2\xAD\xEF\xB8\x8F\xE3\x80\x80",   // all of them between wide blanks
    "\xCC\x81",                              // U+0301 combining acute accent
    " \xCC\x81\xCC\x88\n\xE2\x83\x9D",          // marks after a blank, two at once, an enclosing one
};
