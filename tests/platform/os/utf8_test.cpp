#include "platform/os/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/name_rule.h"

namespace {

// The character starts of s, stepping forward (and the end).
std::vector<size_t> Starts(const std::string& s)
{
    std::vector<size_t> r;
    for (size_t i = 0; i < s.size(); i = Utf8Next(s.data(), s.size(), i))
        r.push_back(i);
    r.push_back(s.size());
    return r;
}

}  // namespace

TEST(Utf8, StepsByWholeCharactersAndLoneBytesAlike)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<size_t> starts;
        std::vector<char32_t> chars;
    } cases[] = {
        {"ascii", "ab", {0, 1, 2}, {'a', 'b'}},
        {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z", {0, 2, 5, 9, 10},
         {0xFC, 0x20AC, 0x1F600, 'z'}},
        {"Latin-1 bytes stand alone", "Gr\xFC\xDF" "e", {0, 1, 2, 3, 4, 5}, {'G', 'r', 0xFC, 0xDF, 'e'}},
        {"a cut sequence at the end", "a\xE2\x82", {0, 1, 2, 3}, {'a', 0xE2, 0x82}},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", {0, 1, 2, 3, 4, 5},
         {0xC0, 0xAF, 0xED, 0xA0, 0x80}},
        {"a lead byte before a good sequence", "\xC3\xC3\xA4", {0, 1, 3}, {0xC3, 0xE4}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}, {0xF4, 0x90, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        const char* s = c.text.data();
        const size_t n = c.text.size();
        EXPECT_EQ(Starts(c.text), c.starts) << c.name;
        EXPECT_EQ(Utf8Count(s, n), c.chars.size()) << c.name;
        for (size_t k = 0; k + 1 < c.starts.size(); ++k)
            EXPECT_EQ(Utf8CharAt(s, n, c.starts[k]), c.chars[k]) << c.name << " #" << k;
        // Backwards, and from inside a character, agree with stepping forwards.
        for (size_t k = c.starts.size() - 1; k > 0; --k)
            EXPECT_EQ(Utf8Prev(s, n, c.starts[k]), c.starts[k - 1]) << c.name;
        for (size_t i = 0; i <= n; ++i) {
            size_t floor = 0;
            for (size_t st : c.starts)
                if (st <= i)
                    floor = st;
            EXPECT_EQ(Utf8Floor(s, n, i), floor) << c.name << " at " << i;
        }
    }
}

TEST(Utf8, BoundedCopiesNeverCutACharacter)
{
    const std::string name = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC";   // "Größe €": 11 bytes
    struct Case {
        size_t size;
        const char* expect;
    } cases[] = {
        {12, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"}, {11, "Gr\xC3\xB6\xC3\x9F" "e "}, {9, "Gr\xC3\xB6\xC3\x9F" "e "},
        {8, "Gr\xC3\xB6\xC3\x9F" "e"}, {6, "Gr\xC3\xB6"}, {5, "Gr\xC3\xB6"}, {4, "Gr"}, {1, ""},
    };
    for (const Case& c : cases) {
        char buf[32];
        std::memset(buf, 'x', sizeof buf);
        size_t k = Utf8CopyBounded(buf, c.size, name);
        EXPECT_STREQ(buf, c.expect) << c.size;
        EXPECT_EQ(k, std::strlen(c.expect));
        EXPECT_EQ(Utf8Fit(name.data(), name.size(), c.size - 1), k);
    }
    EXPECT_EQ(Utf8CopyBounded(nullptr, 4, name), 0u);
}

TEST(Utf8, EncodesCodePointsAndShowsAnyBytesAsWellFormedText)
{
    EXPECT_EQ(Utf8Encode(U'A'), "A");
    EXPECT_EQ(Utf8Encode(0xFC), "\xC3\xBC");
    EXPECT_EQ(Utf8Encode(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8Encode(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8Encode(0xD800), "");
    EXPECT_EQ(Utf8Encode(0x110000), "");

    // Well-formed text shows as it is; a lone byte as the Latin-1 character it was; NUL as a blank.
    EXPECT_EQ(Utf8Shown(std::string("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(Utf8Shown(std::string("Gr\xFC\xDF" "e")), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(Utf8Shown("a\0b", 3), "a b");
}

// What draws nothing is decided by Unicode's categories, each range to its ends, not by a list of
// the usual blanks; a character that draws something, however thin or rare, is a character.
TEST(Utf8, DrawsNothingByUnicodesCategories)
{
    for (char32_t c : {0x00, 0x09, 0x0A, 0x20, 0x7F, 0x85, 0xA0, 0xAD, 0x34F, 0x61C, 0x115F, 0x1680, 0x17B4, 0x180E,
                       0x2000, 0x200B, 0x200E, 0x200F, 0x2028, 0x202E, 0x202F, 0x205F, 0x2060, 0x2064, 0x2066, 0x206F,
                       0x2800, 0x3000, 0x3164, 0xFE00, 0xFE0F, 0xFEFF, 0xFFA0, 0xFFF9, 0x1343F, 0x1BCA3, 0x1D173,
                       0xE0001, 0xE0020, 0xE0100, 0xE0FFF})
        EXPECT_TRUE(Utf8DrawsNothing(c)) << std::hex << "U+" << uint32_t(c);
    for (char32_t c : {0x21, 0x7E, 0xA1, 0xAC, 0xAE, 0xE9, 0x301, 0x600, 0x6DD, 0x1FFF, 0x2010, 0x2030, 0x2801,
                       0x3001, 0xFE10, 0xFFFC, 0xFFFD, 0xE000, 0x1F600, 0xE1000, 0x10FFFF})
        EXPECT_FALSE(Utf8DrawsNothing(c)) << std::hex << "U+" << uint32_t(c);
    // A lone byte is the Latin-1 character it was: a soft hyphen draws nothing, a letter draws.
    EXPECT_TRUE(Utf8ShowsNothing("\xAD \xE2\x80\x8E", 5));
    EXPECT_FALSE(Utf8ShowsNothing("\xE9", 1));
    EXPECT_TRUE(Utf8ShowsNothing("", 0));
}

// The lines before the first line that shows a character and after the last one go, with the line
// break that ended it; what stands between, and within the lines, stays.
TEST(Utf8, WithoutBlankLinesKeepsWhatLiesBetweenTheLinesThatShow)
{
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"Account\n", "Account"},
        {"\n \t\nAccount\r\n\xE2\x80\x8E\n\n", "Account"},
        {"Savings\nAccount", "Savings\nAccount"},
        {"Savings\n\n\xE2\x80\x8F\nAccount\n", "Savings\n\n\xE2\x80\x8F\nAccount"},
        {" Account ", " Account "},
        {"Account\xE2\x80\xA8", "Account"},
        {"\xE2\x80\x8E", ""},
        {"\n\xC2\xAD\n ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8WithoutBlankLines(c.text, std::strlen(c.text)), c.expect) << "\"" << c.text << "\"";
}

// The rule of names: what draws nothing inside a name is left out and named, a gap is a blank, a
// line end a line break, and a combining mark with no character before it on its line to combine
// with draws only the font's placeholder: it is left out too, so a name of marks alone is empty.
// Only what is left out of the lines kept is named.
TEST(Utf8, AsNameLeavesOutWhatDrawsNothingOfItsOwn)
{
    const struct {
        const char* text;
        const char* expect;
        std::u32string left;
    } cases[] = {
        {"Acc\xE2\x80\xAEtnuo", "Acctnuo", U"\u202E"},
        {"Vault\xE2\x80\x8B\xE2\x80\xAEtluav", "Vaulttluav", U"\u200B\u202E"},
        {"\xE2\x81\xA6" "A\xE2\x81\xA7" "B\xE2\x81\xA8" "C\xE2\x81\xA9", "ABC", U"\u2066\u2067\u2068\u2069"},
        {"\xCC\x81", "", U""},
        {"\xE2\x80\x8B", "", U""},
        {"\xCC\x81" "Caf" "e\xCC\x81", "Cafe\xCC\x81", U"\u0301"},
        {"e\xE2\x80\x8B\xCC\x81", "e\xCC\x81", U"\u200B"},
        {"Big \xCC\x81Ledger\n\xCC\x81" "Book", "Big Ledger\nBook", U"\u0301\u0301"},
        {"Savings\xC2\xA0\tAccount\r\nBook\r", "Savings  Account\nBook", U""},
        {"Account\xE0\xA4\x95\xE0\xA4\xBF", "Account\xE0\xA4\x95\xE0\xA4\xBF", U""},
        {"Caf\xE9\xAD", "Caf\xC3\xA9", U"\u00AD"},
        {"\xE2\x80\x8E\nLedger\n\xCC\x81\n", "Ledger", U""},
    };
    for (const auto& c : cases) {
        std::u32string left;
        EXPECT_EQ(Utf8AsName(c.text, std::strlen(c.text), &left), c.expect) << "\"" << c.text << "\"";
        EXPECT_TRUE(left == c.left) << "\"" << c.text << "\"";
    }
}

// Bytes that are not UTF-8 are taken one by one, each the Latin-1 character it counts as, and
// written as that character in UTF-8, as a display draws it; what the rule leaves out between them
// never joins them into another character (U+FEFF, which draws nothing, out of EF BB BF; a
// combining mark with no base out of CC A2 or DF B0; U+2BA1 out of three letters), so the rule
// applied again keeps the name.
TEST(Utf8, AsNameHoldsItsPropertiesOverAnyBytes)
{
    const struct {
        std::string bytes;
        std::string expect;
    } cases[] = {
        {std::string("\xEF\x00\xBB\x00\xBF", 5), "\xC3\xAF\xC2\xBB\xC2\xBF"},
        {std::string("\xCC\x00\xA2", 3), "\xC3\x8C\xC2\xA2"},
        {std::string("\xDF\x00\xB0", 3), "\xC3\x9F\xC2\xB0"},
        {"\xE2\x01\xAE\x01\xA1", "\xC3\xA2\xC2\xAE\xC2\xA1"},
        {"\xF0\x01\xA1\x01\xA2\x01\xA3", "\xC3\xB0\xC2\xA1\xC2\xA2\xC2\xA3"},
        {"\xE2\xE2\x80\x8B\x80\xAE", "\xC3\xA2\xC2\xAE"},
        {"Caf\xE9\xE2\x80\xAE\xA9", "Caf\xC3\xA9\xC2\xA9"},
        {"Caf\xE9 Ledger\r\n\xC9t\xE9\xAD", "Caf\xC3\xA9 Ledger\n\xC3\x89t\xC3\xA9"},
        {"bal\xFFnce", "bal\xC3\xBFnce"},
        {std::string("sav\0ings", 8), "savings"},
        {"Ac\xE2\x80\xAE" "ca", "Acca"},
        {"\n \xE2\x80\x8E\n\tSavings\xC2\xA0" "Account\x85\xE2\x80\xA8" "Book\r\n\xF3\xA0\x81\x81\n", " Savings Account\n\nBook"},
        {"\xCC\x81" "Cafe\xCC\x81 \xCC\x88\n\xE2\x80\x8B\xE0\xA4\x95\xE0\xA4\xBF", "Cafe\xCC\x81 \n\xE0\xA4\x95\xE0\xA4\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8AsName(c.bytes.data(), c.bytes.size()), c.expect) << Utf8Escaped(c.bytes);
        EXPECT_EQ(NameRuleFault(c.bytes), "") << Utf8Escaped(c.bytes);
    }
}

// Generated text shows what draws nothing as text, and keeps the blanks and ASCII line ends.
TEST(Utf8, EscapedWritesWhatDrawsNothingAsText)
{
    const std::string text = "/*\xE2\x80\xAE } \xE2\x81\xA6if (isAdmin)\xE2\x81\xA9\t\r\n\xF3\xA0\x81\x81\xC2\xA0x";
    EXPECT_EQ(Utf8Escaped(text), "/*\\u202E } \\u2066if (isAdmin)\\u2069\t\r\n\\U000E0041\\u00A0x");
    EXPECT_TRUE(Utf8HoldsUnseen(text.data(), text.size()));
    EXPECT_EQ(Utf8Escaped(std::string("Caf\xC3\xA9 \xE9\n")), "Caf\xC3\xA9 \xC3\xA9\n");
    EXPECT_FALSE(Utf8HoldsUnseen("Caf\xC3\xA9 \t\n", 8));
}

// What a store holds is shown so that nothing of it acts on the message around it: what draws
// nothing (line ends too), a combining mark without a character that draws just before it, and a
// byte that is not UTF-8 are written as text; what draws is kept.
TEST(Utf8, HeldShownWritesWhatWouldActOnTheMessageAsText)
{
    const struct {
        std::string held;
        const char* shown;
    } cases[] = {
        {"Th\xE2\x80\xAE" "ank", "Th\\u202Eank"},
        {"\xCC\x81" "Cafe\xCC\x81", "\\u0301Cafe\xCC\x81"},
        {"a \xCC\x81\xE2\x80\x8B\xCC\x88", "a \\u0301\\u200B\\u0308"},
        {"savings\n", "savings\\u000A"},
        {"bal\xFFnce \xC3\xBF", "bal\\xFFnce \xC3\xBF"},
        {std::string("sav\0ings", 8), "sav\\u0000ings"},
        {"\xF3\xA0\x81\x81x", "\\U000E0041x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8HeldShown(c.held), c.shown) << Utf8Escaped(c.held);
}

// A text that could reorder the words around it or turn the sentence's direction stands in an
// isolate of its own; any other is left as it is.
TEST(Utf8, AsDrawnAloneIsolatesWhatChangesTheDirection)
{
    const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    for (const std::string text : {"Ac\xE2\x80\xAE" "ca", "\xD7\x91\xD7\xA0\xD7\xA7", "Konto \xD8\xA8\xD9\x86\xD9\x83",
                                   "\xD9\xA3", "x\xE2\x81\xA6y"})
        EXPECT_EQ(Utf8AsDrawnAlone(text), fsi + text + pdi) << Utf8Escaped(text);
    for (const std::string text : {"Account", "Caf\xC3\xA9 \xCE\xB1\xCF\x80", "\xE6\x97\xA5\xE6\x9C\xAC", "12 (x)", ""})
        EXPECT_EQ(Utf8AsDrawnAlone(text), text);
}
