/*
 * Checks that ShapeArea answers 2, which is FoundationBase's 1 plus one.
 */
#include <gtest/gtest.h>

int ShapeArea();

TEST(Drawing, Area) { EXPECT_EQ(ShapeArea(), 2); }
