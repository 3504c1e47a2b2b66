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

// Every name reaches a message as the rule of names makes it, on one line, and isolated only when it
// is written from right to left: whatever a store holds, no name reorders or turns the sentence
// around it, and what the canvas draws is what the message says.
TEST(QuotedName, ShowsTheNameAsTheRuleMakesItAndNeverReordersTheMessage)
{
    const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    const struct {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"Th\xE2\x80\xAE" "ank", "Thank"},
        {"Top \xE2\x80\xAELevCategory", "Top LevCategory"},
        {"savings\n", "savings"},
        {"Savings\nAccount", "Savings Account"},
        {"\xCC\x81Ledger", "Ledger"},
        {"bal\xFFnce", "bal\xC3\xBFnce"},
        {std::string("sav\0ings", 8), "savings"},
        {"\xD7\x91\xD7\xA0\xD7\xA7 1", fsi + "\xD7\x91\xD7\xA0\xD7\xA7 1" + pdi},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedName(c.stored), c.shown) << c.shown;
    EXPECT_EQ(QuotedName(static_cast<const char*>(nullptr)), "");

    const std::string longName = "Ac\xE2\x80\xAE" + std::string(1000, 'c');
    EXPECT_EQ(QuotedName(longName, 60), QuotedText("Ac" + std::string(1000, 'c'), 60));
    EXPECT_EQ(QuotedName(longName, kWholeName), "Ac" + std::string(1000, 'c'));
}

// What a store holds is shown beside the name with whatever would act on the message as text.
TEST(QuotedName, HeldShowsWhatIsHeldAsText)
{
    EXPECT_EQ(QuotedHeld("Th\xE2\x80\xAE" "ank"), "Th\\u202Eank");
    EXPECT_EQ(QuotedHeld("\xCC\x81Ledger\n"), "\\u0301Ledger\\u000A");
    EXPECT_EQ(QuotedHeld("bal\xFFnce"), "bal\\xFFnce");
    const std::string q = QuotedHeld(std::string(300, '\xFF'));
    EXPECT_LE(q.size(), kQuotedTextMax);
    EXPECT_EQ(q.rfind("\\xFF\\xFF", 0), 0u) << q;
}

}  // namespace
