/*
 * Tests the fixed-size arrays of longs, floats and strings. Every Get and Set checks its index: a
 * failed read returns zero or null and leaves kErrInvalidOperation in gError. Copies keep storage
 * of their own. The string array holds its own copies of text, and its Sort and Find accept null
 * entries. A code left by one check must be cleared before the next check reads gError.
 */
#include "foundation/dvarray.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"

namespace {

// Clearing in both SetUp and TearDown stops a code pending in one test from reaching the next one
// through the shared gError.
struct ArrayTest : ::testing::Test {
    void SetUp() override { gError.Clear(); }
    void TearDown() override { gError.Clear(); }
};

TEST_F(ArrayTest, NumberArraysCheckTheirIndex)
{
    DVLongArray longs(3);
    EXPECT_EQ(longs.Count(), 3);
    EXPECT_EQ(longs.Get(2), 0);  // new arrays hold zeros
    EXPECT_EQ(longs.Set(1, -7), 0);
    EXPECT_EQ(longs.Get(1), -7);
    // -1 and 3 lie just outside the valid range 0..2 of a three-entry array. A failed Get returns
    // 0 and sets the code, and a failed Set also returns that code.
    for (int32_t bad : {-1, 3}) {
        EXPECT_EQ(longs.Get(bad), 0);
        EXPECT_EQ(gError.GetCode(), kErrInvalidOperation);
        gError.Clear();
        EXPECT_EQ(longs.Set(bad, 5), kErrInvalidOperation);
        gError.Clear();
    }
    // Changing the original after the copy shows that the copy has its own storage, because copy
    // still reads -7.
    DVLongArray copy(longs);
    longs.Set(1, 9);
    EXPECT_EQ(copy.Get(1), -7);

    DVFloatArray floats(2);
    floats.Set(0, 1.5f);
    EXPECT_EQ(DVFloatArray(floats).Get(0), 1.5f);
    EXPECT_EQ(floats.Get(2), 0.0f);
    EXPECT_EQ(gError.GetCode(), kErrInvalidOperation);
    gError.Clear();

    EXPECT_EQ(DVLongArray(0).Count(), 0);
    // A zero-size array has no valid index, so even Get(0) fails. TearDown clears the code it
    // leaves.
    EXPECT_EQ(DVFloatArray(0).Get(0), 0.0f);
}

TEST_F(ArrayTest, StringsAreOwnedCopies)
{
    DVStringArray a(3);
    EXPECT_EQ(a.Get(0), nullptr);
    std::string text = "alpha";
    a.Set(0, text.c_str());
    text[0] = 'X';
    EXPECT_STREQ(a.Get(0), "alpha");
    // The entry's old text is also the source here, so Set must copy it before freeing it, or the
    // entry would read freed memory.
    a.Set(0, a.Get(0));  // replacing an entry by its own text
    EXPECT_STREQ(a.Get(0), "alpha");
    a.Set(2, "gamma");

    DVStringArray copy(a);
    a.Set(2, "changed");
    EXPECT_STREQ(copy.Get(2), "gamma");
    EXPECT_EQ(copy.Get(1), nullptr);

    EXPECT_EQ(a.Get(3), nullptr);
    EXPECT_EQ(gError.GetCode(), kErrInvalidOperation);
    gError.Clear();
    EXPECT_EQ(a.Set(-1, "x"), kErrInvalidOperation);
    gError.Clear();

    // Assign copies only as many strings as the target holds; the count stays.
    DVStringArray small(2);
    EXPECT_EQ(small.Assign(copy), 0);
    EXPECT_EQ(small.Count(), 2);
    EXPECT_STREQ(small.Get(0), "alpha");
    DVStringArray big(5);
    big.Set(4, "kept");
    // small has two entries, so only big's entries 0 and 1 are written, and index 4 still reads
    // "kept".
    big.Assign(small);
    EXPECT_STREQ(big.Get(0), "alpha");
    EXPECT_STREQ(big.Get(4), "kept");

    // Clear sets every entry to null but leaves the count at 5.
    big.Clear();
    EXPECT_EQ(big.Count(), 5);
    EXPECT_EQ(big.Get(4), nullptr);
}

TEST_F(ArrayTest, NullEntriesSortFirstAndNeverMatch)
{
    // A list cut short leaves null entries; sorting and searching must take them.
    DVStringArray a(5);
    a.Set(0, "pear");
    a.Set(2, "Apple");
    a.Set(3, "fig");
    // The two null entries, at 1 and 4, move to the front, and the three texts follow in order.
    a.Sort();
    EXPECT_EQ(a.Get(0), nullptr);
    EXPECT_EQ(a.Get(1), nullptr);
    EXPECT_STREQ(a.Get(2), "Apple");
    EXPECT_STREQ(a.Get(3), "fig");
    EXPECT_STREQ(a.Get(4), "pear");

    EXPECT_EQ(a.Find("fig"), 3);
    // Find is case-sensitive, so "apple" misses "Apple", while FindNoCase finds it at index 2.
    EXPECT_EQ(a.Find("apple"), -1);
    EXPECT_EQ(a.FindNoCase("apple"), 2);
    EXPECT_EQ(a.FindNoCase("PEAR"), 4);
    // An empty key and a null key both miss, and so do the null entries. A miss returns -1.
    EXPECT_EQ(a.Find(""), -1);
    EXPECT_EQ(a.Find(nullptr), -1);
    EXPECT_EQ(a.FindNoCase(nullptr), -1);
}

}  // namespace
