#include "foundation/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parts of a shortened quote: its start, the bytes it says were left out, its end.
struct Parts {
    std::string head, tail;
    size_t leftOut = 0;
};

bool Split(const std::string& q, Parts& p)
{
    const size_t open = q.find("...(");
    const size_t close = q.find(" bytes left out)...", open);
    if (open == std::string::npos || close == std::string::npos)
        return false;
    p.head = q.substr(0, open);
    p.leftOut = std::stoul(q.substr(open + 4, close - open - 4));
    p.tail = q.substr(close + 19);
    return true;
}

TEST(QuotedText, AShortTextIsQuotedAsItIs)
{
    EXPECT_EQ(QuotedText("Account"), "Account");
    EXPECT_EQ(QuotedText(static_cast<const char*>(nullptr)), "");
    const std::string full(kQuotedTextMax, 'a');
    EXPECT_EQ(QuotedText(full), full);
    EXPECT_EQ(QuotedText(std::string(60, 'b'), 60), std::string(60, 'b'));
}

// A region label of 1 MB keeps its start and its end, and says how much was left out between.
TEST(QuotedText, ALongTextKeepsItsStartAndEndAndSaysHowMuchWasLeftOut)
{
    const std::string label = "Foo::" + std::string(1 << 20, 'A') + "::end";
    const std::string q = QuotedText(label);
    EXPECT_LE(q.size(), kQuotedTextMax);
    Parts p;
    ASSERT_TRUE(Split(q, p)) << q;
    EXPECT_EQ(p.head.rfind("Foo::AAA", 0), 0u) << q;
    EXPECT_EQ(p.tail.substr(p.tail.size() - 9), "AAAA::end") << q;
    EXPECT_EQ(p.head.size() + p.leftOut + p.tail.size(), label.size()) << q;
    EXPECT_GT(p.head.size() + p.tail.size(), kQuotedTextMax / 2) << "most of the room goes to the text: " << q;
}

// Wherever the cuts fall, no character is cut in two: text of 2- and 4-byte characters, shifted by
// 0 to 3 ASCII bytes, within several sizes.
TEST(QuotedText, NoCharacterIsCutInTwo)
{
    for (const std::string ch : {"\xC3\xA9", "\xF0\x9F\x98\x80"}) {
        for (size_t shift = 0; shift < 4; ++shift) {
            std::string text(shift, 'x');
            for (int i = 0; i < 400; ++i)
                text += ch;
            for (size_t max : {kQuotedTextLeast, size_t{60}, size_t{61}, size_t{62}, size_t{63}, kQuotedTextMax}) {
                SCOPED_TRACE(testing::Message() << ch.size() << "-byte characters, shift " << shift << ", max " << max);
                const std::string q = QuotedText(text, max);
                EXPECT_LE(q.size(), max);
                Parts p;
                ASSERT_TRUE(Split(q, p)) << q;
                ASSERT_GE(p.head.size(), shift);
                EXPECT_EQ(p.head.substr(0, shift), std::string(shift, 'x'));
                EXPECT_EQ((p.head.size() - shift) % ch.size(), 0u) << q;
                EXPECT_EQ(p.tail.size() % ch.size(), 0u) << q;
                EXPECT_EQ(p.head.size() + p.leftOut + p.tail.size(), text.size());
            }
        }
    }
}

}  // namespace
