#include "foundation/utility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A stdio file holding bytes, read back from the start.
FILE* FileOf(const std::string& bytes)
{
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// Every line ReadLine gives with a buffer of n bytes, until it answers null.
std::vector<std::string> Lines(const std::string& bytes, int n)
{
    FILE* f = FileOf(bytes);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(n));
    while (ReadLine(buffer.data(), n, f))
        lines.emplace_back(buffer.data());
    fclose(f);
    return lines;
}

using Strings = std::vector<std::string>;

TEST(ReadLineTest, LineEndsAndPieces)
{
    struct Case {
        const char* what;
        std::string bytes;
        int n;
        Strings lines;
    };
    const Case cases[] = {
        {"CR LF, lone CR, last line without end", "a\r\nb\rc", 512, {"a\n", "b\n", "c"}},
        {"LF only", "one\ntwo\n", 512, {"one\n", "two\n"}},
        {"short buffer cuts a long line", "abcdef\nxy\n", 4, {"abc", "def", "\n", "xy\n"}},
        {"CR as the last byte of a piece", "ab\r\ncd", 4, {"ab\n", "cd"}},
        {"lone Ctrl-Z line is empty, not the end", "a\n\x1a", 512, {"a\n", ""}},
        {"Ctrl-Z ending a line is dropped", "ab\x1a", 512, {"ab"}},
        {"Ctrl-Z inside a line stays", "a\x1a" "b\n", 512, {"a\x1a" "b\n"}},
        {"CR CR is two lines", "a\r\rb", 512, {"a\n", "\n", "b"}},
        {"empty file", "", 512, {}},
        {"blank lines", "\n\r\n", 512, {"\n", "\n"}},
        // A piece never ends inside a UTF-8 character: "Grüße €" with room for 3 and 4 bytes.
        {"pieces end between characters", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n", 4,
         {"Gr", "\xC3\xBC", "\xC3\x9F" "e", " ", "\xE2\x82\xAC", "\n"}},
        {"a character just fits", "a\xE2\x82\xAC" "b", 5, {"a\xE2\x82\xAC", "b"}},
        {"a buffer smaller than a character takes it bytewise", "\xE2\x82\xAC", 2, {"\xE2", "\x82", "\xAC"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.bytes, c.n), c.lines) << c.what;
}

TEST(ReadLineTest, BytesAbove127SurviveAndReadErrorIsNull)
{
    EXPECT_EQ(Lines("\xe4\xff\n", 16), Strings{"\xe4\xff\n"});

    // A stream opened for writing only fails to read: that is a null result, not a line.
    FILE* f = tmpfile();
    FILE* w = fdopen(dup(fileno(f)), "w");
    char buffer[16];
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, w), nullptr);
    fclose(w);
    fclose(f);
}

TEST(HashIndexTest, RangeAndSymmetry)
{
    EXPECT_EQ(HashIndex(0, 17), 0);
    const int32_t keys[] = {1, 7, 1000, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1, -1, -4242};
    for (int n : {1, 2, 16, 17, 1000, INT_MAX}) {
        for (int32_t k : keys) {
            int slot = HashIndex(k, n);
            EXPECT_GE(slot, 0) << k << " " << n;
            EXPECT_LT(slot, n) << k << " " << n;
            if (k != INT32_MIN) {
                EXPECT_EQ(slot, HashIndex(-k, n)) << k;
            }
        }
    }
    // |key| * 0.6125423371 for key 1 has fraction .6125...: in 10 slots that is slot 6.
    EXPECT_EQ(HashIndex(1, 10), 6);
    EXPECT_EQ(HashIndex(-1, 10), 6);
    // The most negative key is hashed as 2^31, not as an overflowed value.
    double x = 2147483648.0 * 0.6125423371;
    EXPECT_EQ(HashIndex(INT32_MIN, 1000), static_cast<int>(1000 * (x - static_cast<long long>(x))));
}

TEST(CharacterTest, CaseAndComparison)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1},   {"", "", 0},
        {"abc", "ABD", -1}, {"a", "", 1},     {"\xe4", "a", 1}, {"a", "\xe4", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCmpNoCase(c.a, c.b), c.result) << c.a << " vs " << c.b;

    // Bytes above 127 are characters 128-255, never negative values.
    EXPECT_EQ(ToUpper(static_cast<char>(0xE4)), 0xE4);
    EXPECT_EQ(ToUpper('q'), 'Q');
    EXPECT_EQ(ToLower('Q'), 'q');

    char text[] = "MiXeD \xc4";
    StrLower(text);
    EXPECT_STREQ(text, "mixed \xc4");

    char path[] = "a\\b\\c.d";
    ReplaceChar(path, '\\', '/');
    EXPECT_STREQ(path, "a/b/c.d");
    ReplaceChars(path, "/.", '_');
    EXPECT_STREQ(path, "a_b_c_d");
}

}  // namespace
