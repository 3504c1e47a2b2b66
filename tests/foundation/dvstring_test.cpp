/*
 * Tests the reference-counted string. After a copy or an assignment, handles share one
 * representation, exposed by Rep with its buffer, capacity and refCount. A modifying call first
 * gives the changed handle a representation of its own, so other handles keep their text. The
 * tests also check the empty forms, exact growth on append, appending a string's own text,
 * comparison, and Adopt taking over a heap buffer.
 */
#include "foundation/dvstring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Returns a new[] copy of text for Adopt to take over. The tests never delete it themselves.
char* HeapText(const char* text)
{
    char* p = new char[strlen(text) + 1];
    strcpy(p, text);
    return p;
}

TEST(DVStringTest, ConstructionAndEmptyForms)
{
    DVString fromNull(static_cast<const char*>(nullptr));
    DVString fromEmpty("");
    DVString withCapacity(0);
    DVString withRoom(16);
    // Null and "" give a string with its own one-byte buffer; capacity 0 gives the static "".
    ASSERT_NE(fromNull.Rep(), nullptr);
    EXPECT_EQ(fromNull.CStr(), fromNull.Rep()->buffer);
    EXPECT_EQ(fromEmpty.CStr(), fromEmpty.Rep()->buffer);
    EXPECT_STREQ(withCapacity.CStr(), "");
    // Capacity 0 leaves buffer null, while CStr still returns "".
    EXPECT_EQ(withCapacity.Rep()->buffer, nullptr);
    EXPECT_EQ(withRoom.Rep()->capacity, 16u);
    for (const DVString* s : {&fromNull, &fromEmpty, &withCapacity, &withRoom})
        EXPECT_EQ(s->Length(), 0);

    DVString hello("hello");
    EXPECT_EQ(hello.Length(), 5);
    // Capacity counts the terminator, so five letters need six bytes.
    EXPECT_EQ(hello.Rep()->capacity, 6u);
    EXPECT_STREQ(hello.CStr(), "hello");
}

TEST(DVStringTest, CopiesShareUntilWritten)
{
    DVString a("abc");
    DVString b(16);
    // Assignment drops b's own 16-byte representation and shares a's, which raises its count to 2.
    b = a;
    EXPECT_EQ(a.Rep(), b.Rep());
    EXPECT_EQ(a.Rep()->refCount, 2);

    // The first write to a shared representation copies it, so a's count falls back to 1.
    b.Append('d');
    EXPECT_STREQ(a.CStr(), "abc");
    EXPECT_STREQ(b.CStr(), "abcd");
    EXPECT_NE(a.Rep(), b.Rep());
    EXPECT_EQ(a.Rep()->refCount, 1);
    EXPECT_EQ(b.Rep()->refCount, 1);

    // Self-assignment keeps text and count.
    DVString& same = a;
    // Both sides are the same object here, so the assignment must not release the representation
    // before taking it again.
    a = same;
    EXPECT_STREQ(a.CStr(), "abc");
    EXPECT_EQ(a.Rep()->refCount, 1);

    // Each modifying operation isolates the handle it changes.
    struct Op {
        const char* what;
        void (*apply)(DVString&);
        const char* result;
    };
    const Op ops[] = {
        {"Append text", [](DVString& s) { s.Append("xy"); }, "aBc-xy"},
        {"Append string", [](DVString& s) { s.Append(DVString("!")); }, "aBc-!"},
        {"ReplaceChar", [](DVString& s) { s.ReplaceChar('-', '+'); }, "aBc+"},
        {"ReplaceChars", [](DVString& s) { s.ReplaceChars("aB", '_'); }, "__c-"},
        {"ToUpper", [](DVString& s) { s.ToUpper(); }, "ABC-"},
        {"ToLower", [](DVString& s) { s.ToLower(); }, "abc-"},
        {"Adopt", [](DVString& s) { s.Adopt(HeapText("new")); }, "new"},
    };
    // Each operation starts from a fresh pair sharing "aBc-". An original count of 1 afterwards
    // shows that the copy split off.
    for (const Op& op : ops) {
        DVString original("aBc-");
        DVString copy(original);
        op.apply(copy);
        EXPECT_STREQ(copy.CStr(), op.result) << op.what;
        EXPECT_STREQ(original.CStr(), "aBc-") << op.what;
        EXPECT_EQ(original.Rep()->refCount, 1) << op.what;
    }
}

TEST(DVStringTest, NoOpChangesDoNotUnshare)
{
    DVString a("text");
    DVString b(a);
    // Appending "", a NUL char, an empty string or null, and replacing a char with itself leave
    // the text as it was, so the handles stay shared.
    b.Append("");
    b.Append('\0');
    b.Append(DVString(""));
    b.Append(static_cast<const char*>(nullptr));
    b.ReplaceChar('x', 'x');
    EXPECT_EQ(a.Rep(), b.Rep());
    // ReplaceChars copies even when nothing matches.
    b.ReplaceChars("q", 'z');
    EXPECT_NE(a.Rep(), b.Rep());
    EXPECT_STREQ(b.CStr(), "text");
}

TEST(DVStringTest, AppendGrowsExactlyAndMayUseItsOwnText)
{
    DVString s(0);
    s.Append("ab");
    // Growth is exact: "ab" needs 3 bytes, and one more char makes 4, with no spare room.
    EXPECT_EQ(s.Rep()->capacity, 3u);
    s.Append('c');
    EXPECT_EQ(s.Rep()->capacity, 4u);
    EXPECT_STREQ(s.CStr(), "abc");

    // The appended text lives in the very buffer being grown, so it must be read before the old
    // buffer is released.
    s.Append(s);  // the source is the text being grown
    EXPECT_STREQ(s.CStr(), "abcabc");
    // s.CStr() + 3 points into s's own buffer ("abc" of "abcabc"), which gives nine letters.
    s.Append(s.CStr() + 3);
    EXPECT_STREQ(s.CStr(), "abcabcabc");
    EXPECT_EQ(s.Length(), 9);

    DVString a("x");
    // Concat returns a new string and leaves a unchanged.
    DVString c = a.Concat(DVString("yz"));
    EXPECT_STREQ(c.CStr(), "xyz");
    EXPECT_STREQ(a.CStr(), "x");
}

TEST(DVStringTest, Comparison)
{
    // CompareNoCase gives exactly -1 here, while Compare is only checked for its sign.
    EXPECT_EQ(DVString("abc").CompareNoCase(DVString("ABD")), -1);
    EXPECT_EQ(DVString("ABC").CompareNoCase(DVString("abc")), 0);
    EXPECT_GT(DVString("b").Compare(DVString("a")), 0);
    EXPECT_NE(DVString("ABC").Compare(DVString("abc")), 0);
    // Empty forms are equal and sort first.
    EXPECT_EQ(DVString(0).Compare(DVString("")), 0);
    EXPECT_EQ(DVString(static_cast<const char*>(nullptr)).CompareNoCase(DVString(0)), 0);
    EXPECT_LT(DVString(0).Compare(DVString("a")), 0);
}

TEST(DVStringTest, AdoptTakesTheBuffer)
{
    char* text = HeapText("owned");
    DVString s("old");
    const DVStringRep* rep = s.Rep();
    s.Adopt(text);
    // With refCount 1, the same representation is kept and only its buffer is replaced, so CStr
    // returns text's own pointer.
    EXPECT_EQ(s.Rep(), rep);  // an unshared representation is reused
    EXPECT_EQ(s.CStr(), text);
    EXPECT_EQ(s.Length(), 5);
    s.Append("!");
    EXPECT_STREQ(s.CStr(), "owned!");

    DVString shared(s);
    // Adopting on a shared handle gives it a fresh representation, and s keeps "owned!".
    shared.Adopt(HeapText("mine"));
    EXPECT_STREQ(s.CStr(), "owned!");
    EXPECT_STREQ(shared.CStr(), "mine");
}

}  // namespace
