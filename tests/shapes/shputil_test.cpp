// Numeric helpers: rounding, the solver, the curve fitter and the affine transform, with the worked
// numbers that stored drawings depend on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shapes/shputil.h"

namespace {

TEST(RoundHalfAway, HalvesGoAwayFromZero)
{
    struct {
        float x;
        int32_t r;
    } rows[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-2.49f, -2}, {0.0f, 0}, {-0.5f, -1}, {1e12f, INT32_MAX},
                {NAN, 0}};
    for (auto& r : rows)
        EXPECT_EQ(RoundHalfAway(r.x), r.r) << r.x;
}

// A 3 x 3 system with a zero on the diagonal: full pivoting solves it and leaves the inverse.
TEST(GaussJordan, SolvesInPlaceAndLeavesTheInverse)
{
    float** A = AllocMatrix(3, 3);
    float** B = AllocMatrix(3, 1);
    const float a[3][3] = {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}};
    const float b[3] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            A[i][j] = a[i][j];
        B[i][0] = b[i];
    }
    ASSERT_TRUE(GaussJordan(A, 3, B, 1));
    const float x[3] = {6, 15, -23};
    const float inv[3][3] = {{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(B[i][0], x[i], 1e-4) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(A[i][j], inv[i][j], 1e-5) << i << "," << j;
    }
    FreeMatrix(A);
    FreeMatrix(B);
}

TEST(GaussJordan, IdentityKeepsBAndAZeroRowIsSingular)
{
    float** A = AllocMatrix(2, 2);
    float** B = AllocMatrix(2, 2);
    A[0][0] = A[1][1] = 1;
    B[0][0] = 3, B[0][1] = -1, B[1][0] = 7, B[1][1] = 0.25f;
    ASSERT_TRUE(GaussJordan(A, 2, B, 2));
    EXPECT_EQ(B[0][0], 3.0f);
    EXPECT_EQ(B[0][1], -1.0f);
    EXPECT_EQ(B[1][0], 7.0f);
    EXPECT_EQ(B[1][1], 0.25f);

    A[0][0] = 1, A[0][1] = 2, A[1][0] = 0, A[1][1] = 0;
    EXPECT_FALSE(GaussJordan(A, 2, B, 2));
    FreeMatrix(A);
    FreeMatrix(B);
}

TEST(MatrixMultiply, RowsTimesColumns)
{
    float** A = AllocMatrix(2, 3);
    float** B = AllocMatrix(3, 1);
    float** R = AllocMatrix(2, 1);
    const float a[2][3] = {{1, 2, 3}, {-1, 0, 4}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            A[i][j] = a[i][j];
    B[0][0] = 1, B[1][0] = 10, B[2][0] = 100;
    R[0][0] = 99;   // every element starts again at 0
    MatrixMultiply(2, 3, 1, A, B, R);
    EXPECT_EQ(R[0][0], 321.0f);
    EXPECT_EQ(R[1][0], 399.0f);
    FreeMatrix(A);
    FreeMatrix(B);
    FreeMatrix(R);
}

std::vector<DVWPoint> Fit(std::vector<DVWPoint> pts, std::vector<int> counts, bool closed)
{
    int room = 1;
    for (int k : counts)
        room += k;
    std::vector<DVWPoint> out(room);
    int n = FitCurve(static_cast<int>(pts.size()), pts.data(), counts.data(), out.data(), closed ? 1 : 0);
    out.resize(n);
    return out;
}

void ExpectPoints(const std::vector<DVWPoint>& got, const std::vector<std::pair<int, int>>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].h, want[i].first) << "point " << i;
        EXPECT_EQ(got[i].v, want[i].second) << "point " << i;
    }
}

// Written (h, v). The spline through three points, four samples a segment: symmetric about the
// middle point, through every input point, truncated toward zero.
TEST(FitCurve, ThreePointsOpen)
{
    auto out = Fit({{0, 0}, {1000, 1000}, {2000, 0}}, {4, 4}, false);
    ExpectPoints(out, {{0, 0}, {250, 367}, {500, 687}, {750, 914}, {1000, 1000}, {1250, 914}, {1500, 687},
                       {1750, 367}, {2000, 0}});
}

// A closed square bulges evenly past each side and returns to its start.
TEST(FitCurve, ClosedSquare)
{
    auto out = Fit({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, {2, 2, 2, 2}, true);
    ExpectPoints(out, {{0, 0}, {500, -187}, {1000, 0}, {1187, 500}, {1000, 1000}, {500, 1187}, {0, 1000},
                       {-187, 500}, {0, 0}});
}

TEST(FitCurve, TwoPointsLieOnTheSegment)
{
    auto out = Fit({{100, 200}, {1100, 700}}, {5}, false);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out.front(), DVWPoint(100, 200));
    EXPECT_EQ(out.back(), DVWPoint(1100, 700));
    for (auto& p : out)   // on the line v = 200 + (h - 100) / 2, within truncation
        EXPECT_NEAR(p.v, 200 + (p.h - 100) / 2.0, 1.0) << p.h;
}

// Equal consecutive points used to give a zero chord (a division by zero, NaN coordinates): they
// are dropped, the fit runs over what is left, and too few distinct points come back as they are.
TEST(FitCurve, RepeatedPointsAreDroppedBeforeTheFit)
{
    auto clean = Fit({{0, 0}, {1000, 1000}, {2000, 0}}, {4, 4}, false);
    auto repeated = Fit({{0, 0}, {0, 0}, {1000, 1000}, {1000, 1000}, {2000, 0}}, {3, 4, 2, 4}, false);
    EXPECT_EQ(repeated.size(), clean.size());
    for (size_t i = 0; i < clean.size() && i < repeated.size(); ++i)
        EXPECT_EQ(repeated[i], clean[i]) << i;

    auto square = Fit({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 1000}, {0, 0}}, {2, 2, 2, 1, 2}, true);
    ExpectPoints(square, {{0, 0}, {500, -187}, {1000, 0}, {1187, 500}, {1000, 1000}, {500, 1187}, {0, 1000},
                          {-187, 500}, {0, 0}});

    struct {
        std::vector<DVWPoint> pts;
        bool closed;
        std::vector<std::pair<int, int>> want;
    } few[] = {
        {{{5, 5}, {5, 5}}, false, {{5, 5}}},
        {{{5, 5}, {5, 5}, {5, 5}}, true, {{5, 5}, {5, 5}}},
        {{{0, 0}, {900, 0}, {900, 0}, {0, 0}}, true, {{0, 0}, {900, 0}, {0, 0}}},
    };
    for (auto& f : few) {
        std::vector<int> counts(f.pts.size() - 1, 3);
        ExpectPoints(Fit(f.pts, counts, f.closed), f.want);
    }
}

TEST(Affine, SegmentsMapEndToEndAndKeepDistancesAcross)
{
    // b2 - a2 = 2 (b1 - a1), turned a quarter: b1 lands on b2, and a point 300 beside the
    // segment stays 300 beside it.
    AffineMatrix m;
    AffineFromSegments(m, DVWPoint(0, 0), DVWPoint(1000, 0), DVWPoint(500, 500), DVWPoint(500, 2500));
    DVWPoint b1(1000, 0), a1(0, 0), beside(500, 300);
    AffineTransformPoint(m, b1);
    AffineTransformPoint(m, a1);
    AffineTransformPoint(m, beside);
    EXPECT_EQ(b1, DVWPoint(500, 2500));
    EXPECT_EQ(a1, DVWPoint(500, 500));
    EXPECT_EQ(beside, DVWPoint(200, 1500));

    // A degenerate first segment is turned by the second one's angle only: here none, so it moves.
    AffineMatrix t;
    AffineFromSegments(t, DVWPoint(10, 10), DVWPoint(10, 10), DVWPoint(40, -20), DVWPoint(90, -20));
    DVWPoint p(15, 12);
    AffineTransformPoint(t, p);
    EXPECT_EQ(p, DVWPoint(45, -18));
}

TEST(Affine, OperationsApplyInCallOrder)
{
    AffineMatrix m;
    AffineScale(m, 2.0, 3.0, DVWPoint(0, 0));
    AffineTranslate(m, DVWPoint(5, -5));
    DVWPoint p(10, 10);
    AffineTransformPoint(m, p);
    EXPECT_EQ(p, DVWPoint(25, 25));

    AffineMatrix r;
    AffineRotate(r, std::acos(-1.0) / 2, DVWPoint(100, 100));   // a quarter turn about (100, 100)
    DVWPoint q(200, 100);
    AffineTransformPoint(r, q);
    EXPECT_EQ(q, DVWPoint(100, 200));
}

}  // namespace
