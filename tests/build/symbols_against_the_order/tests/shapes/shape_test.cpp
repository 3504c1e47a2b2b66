#include <gtest/gtest.h>

int ShapeArea();
int DiagramsCount();
// The test's own helper, which it needs from no part.
int Twice(int n) { return 2 * n; }

TEST(Shapes, AreaAndCount)
{
    EXPECT_EQ(Twice(ShapeArea()), 4);
    EXPECT_EQ(DiagramsCount(), 0);
}
