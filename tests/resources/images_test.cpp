/*
 * Checks that ResAddImage accepts an image whose pixel count equals width times height with
 * indices up to 15, and refuses short data or index 16.
 */
#include <gtest/gtest.h>

#include "resources/images.h"

TEST(ResourcesImages, OnlyConsistentImagesAreTaken)
{
    // A 2 × 2 image needs four pixels; 15 is the highest index used.
    ResImage ok{42, 2, 2, {0, 1, 15, 3}};
    EXPECT_TRUE(ResAddImage(ok));
    ASSERT_NE(ResFindImage(42), nullptr);
    EXPECT_EQ(ResFindImage(42)->pixels[2], 15);
    // Three values for a 2 × 2 image, one short.
    ResImage shortData{43, 2, 2, {0, 1, 2}};
    ResImage badIndex{44, 1, 1, {16}};
    EXPECT_FALSE(ResAddImage(shortData));
    EXPECT_FALSE(ResAddImage(badIndex));
    // A refused image leaves nothing registered under its id.
    EXPECT_EQ(ResFindImage(43), nullptr);
}
