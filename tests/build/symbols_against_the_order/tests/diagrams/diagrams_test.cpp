/*
 * Checks that DiagramsCount answers 2 after DiagramsStartUp, which is ShapeArea's 1 + 1.
 */
#include <gtest/gtest.h>

void DiagramsStartUp();
int DiagramsCount();

TEST(Diagrams, StartUp)
{
    DiagramsStartUp();
    EXPECT_EQ(DiagramsCount(), 2);
}
