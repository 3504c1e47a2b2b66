/*
 * Checks the point and rectangle arithmetic against worked examples, then border inclusion,
 * outcodes and the RCT helpers. The first two tests are tables: each row holds a label, a lambda
 * that builds the value only when the loop runs it, and the expected result. This lets each row
 * read as one specification line. Rectangles are built as (left, top, right, bottom), so
 * DVWRect(0, 0, 10, 10).Inset(1, 2) moves left and right by 1 and top and bottom by 2.
 */
#include "framework/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

// One expected point. The label is streamed into both checks so a failing row names itself.
struct PointCase {
    const char* what;
    std::function<DVWPoint()> run;
    int32_t h, v;
};

// The worked examples of point and rectangle arithmetic, one row each.
TEST(Geometry, WorkedPointExamples)
{
    // Anchor for the constraint rows; those lambdas capture it by reference, which is fine because
    // the table never outlives this scope.
    const DVWPoint o(0, 0);
    // In the 45-degree rows the offset (10, 4) snaps to the horizontal and (10, 5) to the
    // diagonal, so half the run is where the snap changes. The anchored row has the offset (10, 4)
    // from (100, 200) and lands at (110, 200).
    const PointCase cases[] = {
        {"stored v first, built h first", [] { return DVWPoint(3, 7); }, 3, 7},
        {"square max widens v, zero v counts negative",
         [&] { return DVWPoint(5, 0).ConstrainSquareMax(o); }, 5, -5},
        {"square max widens h, keeps sign", [&] { return DVWPoint(-2, 9).ConstrainSquareMax(o); },
         -9, 9},
        {"square max, zero h counts negative", [&] { return DVWPoint(0, 4).ConstrainSquareMax(o); },
         -4, 4},
        {"square min lowers v", [&] { return DVWPoint(3, -8).ConstrainSquareMin(o); }, 3, -3},
        {"square min lowers h, zero v gives zero", [&] { return DVWPoint(6, 0).ConstrainSquareMin(o); },
         0, 0},
        {"45: (1,0) -> (1,1)", [&] { return DVWPoint(1, 0).Constrain45(o); }, 1, 1},
        {"45: (10,4) -> (10,0)", [&] { return DVWPoint(10, 4).Constrain45(o); }, 10, 0},
        {"45: (10,5) -> (10,10)", [&] { return DVWPoint(10, 5).Constrain45(o); }, 10, 10},
        {"45: (-10,-6) -> (-10,-10)", [&] { return DVWPoint(-10, -6).Constrain45(o); }, -10, -10},
        {"45 around an anchor", [] { return DVWPoint(110, 204).Constrain45(DVWPoint(100, 200)); },
         110, 200},
        {"centre rounds -1.5 away from zero", [] { return DVWRect(-3, 0, 0, 0).Center(); }, -2, 0},
        {"centre rounds 1.5 away from zero", [] { return DVWRect(0, 0, 3, 3).Center(); }, 2, 2},
        {"transpose", [] { return DVWPoint(1, 2).Transpose(); }, 2, 1},
        {"sum", [] { return DVWPoint(1, 2) + DVWPoint(10, 20); }, 11, 22},
        {"negation", [] { return -DVWPoint(1, -2); }, -1, 2},
        {"size of a reversed rectangle", [] { return DVWRect(10, 10, 4, 1).Size(); }, 6, 9},
        {"wraps at 32 bits", [] { return DVWPoint(INT32_MAX, 0) + DVWPoint(1, 0); }, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        // Runs the lambda once, so both axis checks see the same value.
        DVWPoint p = c.run();
        EXPECT_EQ(p.h, c.h) << c.what;
        EXPECT_EQ(p.v, c.v) << c.what;
    }
}

// One expected rectangle, compared whole with operator==.
struct RectCase {
    const char* what;
    std::function<DVWRect()> run;
    DVWRect expect;
};

TEST(Geometry, WorkedRectangleExamples)
{
    const DVWRect a(0, 0, 10, 10);
    // Default-constructed, used as the zero rectangle on either side of & and |.
    const DVWRect zero;
    // |= treats the zero rectangle as empty on both sides, but | does not: (5,6,7,8) | zero grows
    // to take in (0,0). CenterAt keeps the signed width: (5,0,0,0) has width -5 and centred at 0
    // gives left 2 and right -3.
    const RectCase cases[] = {
        {"touching edges intersect in the edge", [&] { return a & DVWRect(10, 2, 20, 8); },
         DVWRect(10, 2, 10, 8)},
        {"disjoint gives the zero rectangle", [&] { return a & DVWRect(11, 0, 20, 10); }, zero},
        {"|= with zero on the right", [&] { DVWRect r(a); return r |= zero; }, a},
        {"|= with zero on the left", [&] { DVWRect r; return r |= DVWRect(5, 6, 7, 8); },
         DVWRect(5, 6, 7, 8)},
        {"| with zero includes the origin", [&] { return DVWRect(5, 6, 7, 8) | zero; },
         DVWRect(0, 0, 7, 8)},
        {"CenterAt keeps an odd width", [] { return DVWRect(0, 0, 5, 3).CenterAt(DVWPoint(10, 10)); },
         DVWRect(8, 9, 13, 12)},
        {"CenterAt with a reversed width", [] { return DVWRect(5, 0, 0, 0).CenterAt(DVWPoint(0, 0)); },
         DVWRect(2, 0, -3, 0)},
        {"inset", [&] { return DVWRect(a).Inset(1, 2); }, DVWRect(1, 2, 9, 8)},
        {"outset", [&] { return DVWRect(a).Outset(DVWPoint(1, 2)); }, DVWRect(-1, -2, 11, 12)},
        {"move to", [&] { return DVWRect(a).MoveTo(DVWPoint(-5, 5)); }, DVWRect(-5, 5, 5, 15)},
        {"moved by a point", [&] { return a + DVWPoint(1, 2); }, DVWRect(1, 2, 11, 12)},
        {"normalize", [] { return DVWRect(10, 20, 0, 5).Normalize(); }, DVWRect(0, 5, 10, 20)},
        {"enclose points", [] {
             DVWPoint pts[] = {{-3, 4}, {20, -1}};
             // Grows (0,0,1,1) to take in both points: left -3 from the first, top -1 from the
             // second, right 20, bottom 4.
             return DVWRect(0, 0, 1, 1).Enclose(pts, 2);
         },
         DVWRect(-3, -1, 20, 4)},
        {"enclose no points", [] { return DVWRect(0, 0, 1, 1).Enclose(nullptr, 0); },
         DVWRect(0, 0, 1, 1)},
        {"from two corners, not normalised", [] { return DVWRect(DVWPoint(5, 6), DVWPoint(1, 2)); },
         DVWRect(5, 6, 1, 2)},
    };
    // On failure run() is called a second time for the message. The lambdas work only on local
    // copies, so the value is the same.
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expect) << c.what << ": got " << c.run().ToString();
}

TEST(Geometry, BordersCountAsInside)
{
    DVWRect r(0, 0, 10, 10);
    // Points on the right and bottom edges count as inside.
    EXPECT_TRUE(r.Contains(DVWPoint(0, 10)));
    EXPECT_TRUE(r.Contains(DVWPoint(10, 0)));
    EXPECT_FALSE(r.Contains(DVWPoint(11, 5)));
    EXPECT_TRUE(r.Contains(DVWRect(0, 0, 10, 10)));
    EXPECT_FALSE(r.Contains(DVWRect(0, 0, 10, 11)));
    // Sharing only the corner (10, 10) is enough to intersect.
    EXPECT_TRUE(r.Intersects(DVWRect(10, 10, 20, 20)));
    EXPECT_FALSE(r.Intersects(DVWRect(11, 0, 20, 20)));

    // The border point (10, 0) gets code 0, the same as the interior point (5, 5).
    struct { DVWPoint p; int code; } outcodes[] = {
        {{-1, -1}, 6}, {{11, 11}, 9}, {{5, 5}, 0}, {{11, -1}, 5}, {{-1, 11}, 10}, {{10, 0}, 0},
    };
    for (auto& c : outcodes)
        EXPECT_EQ(r.OutCode(c.p), c.code) << c.p.h << "," << c.p.v;

    // Width and Height are absolute: |0 - 10| = 10 and |3 - 10| = 7 for this reversed rectangle.
    EXPECT_EQ(DVWRect(10, 10, 0, 3).Width(), 10);
    EXPECT_EQ(DVWRect(10, 10, 0, 3).Height(), 7);
    // A 3-4-5 triangle, so the exact double comparison holds.
    EXPECT_EQ(DVWPoint(0, 0).Distance(DVWPoint(-3, 4)), 5.0);
    // The comparison yields a plain 0 or 1.
    EXPECT_EQ(DVWPoint(3, 4) >= DVWPoint(3, 5), 0);
    EXPECT_EQ(DVWPoint(3, 5) >= DVWPoint(3, 5), 1);
}

TEST(Geometry, TextFormsAndRctHelpers)
{
    EXPECT_STREQ(DVWRect(1, 2, 3, -4).ToString(), "DVWRect(1,2,3,-4)");
    RCT r{20, 10, 5, 1};   // top, left, bottom, right
    // The text shows left, top, right, bottom, so the aggregate above prints as 10, 20, 1, 5.
    EXPECT_STREQ(RctToString(r), "RCT(10,20,1,5)");
    // Swaps each pair into order: top 20 and bottom 5 become 5 and 20, and left 10 and right 1
    // become 1 and 10.
    NormalizeRct(r);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 10);
    RCT s = r;
    EXPECT_TRUE(EqualRct(r, s));
    // The first amount is horizontal: left 1 + 1 = 2 and right 10 - 1 = 9. The second is vertical:
    // top 5 + 2 = 7 and bottom 20 - 2 = 18.
    InsetRct(s, 1, 2);
    EXPECT_EQ(s.top, 7);
    EXPECT_EQ(s.left, 2);
    EXPECT_EQ(s.bottom, 18);
    EXPECT_EQ(s.right, 9);
    EXPECT_FALSE(EqualRct(r, s));
    // Halves round away from zero in both directions, while -2.49 still goes to -2.
    EXPECT_EQ(RoundFloat(2.5), 3);
    EXPECT_EQ(RoundFloat(-2.5), -3);
    EXPECT_EQ(RoundFloat(-2.49), -2);
    EXPECT_EQ(MaxLong(-1, 3), 3);
    EXPECT_EQ(MinLong(-1, 3), -1);
}

}  // namespace
