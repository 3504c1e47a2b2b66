/*
 * Numeric helpers for shapes: zero-filled allocation, float matrices kept as an array of row
 * pointers into one element block, a full-pivot Gauss-Jordan solver, a cubic Hermite curve fit
 * that samples smooth points through a polyline, and 3x3 affine transforms on row vectors.
 * FitCurve thins repeated points and hands the rest to FitDistinct. FitDistinct builds a linear
 * system for the tangent at each point, solves it with GaussJordan, and turns each segment into
 * cubic coefficients with MatrixMultiply before sampling. The affine helpers multiply a new step
 * onto the right, so each step acts after the ones already in the matrix.
 */
#include "shapes/shputil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/viewxfrm.h"

// ---- float matrices -------------------------------------------------------------------------

void* AllocZeroed(std::size_t count, std::size_t size)
{
    // A zero-sized request still asks for one byte, so a null result can only mean the allocation
    // failed.
    if (count == 0 || size == 0)
        return std::calloc(1, 1);
    return std::calloc(count, size);
}

float** AllocMatrix(int rows, int columns, std::size_t elementSize)
{
    if (rows <= 0 || columns <= 0 || elementSize == 0)
        return nullptr;
    auto* block = static_cast<char*>(AllocZeroed(static_cast<std::size_t>(rows) * columns, elementSize));
    if (block == nullptr)
        return nullptr;
    // The element block and the row-pointer array are separate allocations, and m[0] ends up equal
    // to block, which FreeMatrix relies on.
    auto** m = static_cast<float**>(AllocZeroed(rows, sizeof(float*)));
    if (m == nullptr) {
        std::free(block);
        return nullptr;
    }
    for (int i = 0; i < rows; ++i)
        m[i] = reinterpret_cast<float*>(block + static_cast<std::size_t>(i) * columns * elementSize);
    return m;
}

void FreeMatrix(float** matrix)
{
    if (matrix == nullptr)
        return;
    // matrix[0] is the start of the element block, so this one free releases every row.
    std::free(matrix[0]);
    std::free(matrix);
}

// R = A(m x n) times B(n x p); R must not share storage with A or B, because entries already
// written would be read back as inputs.
void MatrixMultiply(int m, int n, int p, float** A, float** B, float** R)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k)
                sum = sum + A[i][k] * B[k][j];
            R[i][j] = sum;
        }
}

// On success, A is replaced by its inverse and B's m columns by the solution of A X = B. It
// returns false for n <= 0, a failed allocation or a singular matrix, leaving A and B partly
// reduced.
bool GaussJordan(float** A, int n, float** B, int m)
{
    if (n <= 0)
        return false;
    int* used = static_cast<int*>(AllocZeroed(n, sizeof(int)));
    int* pivRow = static_cast<int*>(AllocZeroed(n, sizeof(int)));
    int* pivCol = static_cast<int*>(AllocZeroed(n, sizeof(int)));
    bool ok = used != nullptr && pivRow != nullptr && pivCol != nullptr;
    // used[k] counts how often column k has been taken as a pivot column.
    for (int step = 0; ok && step < n; ++step) {
        float big = 0.0f;
        int row = 0, col = 0;
        for (int j = 0; ok && j < n; ++j) {
            if (used[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (used[k] == 0) {
                    // The >= lets an all-zero remainder still choose a pivot, which the zero test
                    // further down then rejects.
                    if (std::fabs(A[j][k]) >= big) {
                        big = std::fabs(A[j][k]);
                        row = j;
                        col = k;
                    }
                } else if (used[k] > 1) {
                    ok = false;
                    break;
                }
            }
        }
        if (!ok)
            break;
        ++used[col];
        // Moves the pivot onto the diagonal; the row and column are recorded so the swap can be
        // undone as a column swap at the end.
        if (row != col) {
            for (int l = 0; l < n; ++l)
                std::swap(A[row][l], A[col][l]);
            for (int l = 0; l < m; ++l)
                std::swap(B[row][l], B[col][l]);
        }
        pivRow[step] = row;
        pivCol[step] = col;
        if (A[col][col] == 0.0f) {
            ok = false;
            break;
        }
        float inv = 1.0f / A[col][col];
        // The pivot entry is set to 1 before the row is scaled, so it ends up holding 1/pivot, its
        // entry in the inverse, and A is inverted in place.
        A[col][col] = 1.0f;
        for (int l = 0; l < n; ++l)
            A[col][l] = A[col][l] * inv;
        for (int l = 0; l < m; ++l)
            B[col][l] = B[col][l] * inv;
        for (int r = 0; r < n; ++r) {
            if (r == col)
                continue;
            float d = A[r][col];
            // The same in-place step: zeroing before the subtraction leaves -pivotRow[col]*d, the
            // inverse's entry, in column col.
            A[r][col] = 0.0f;
            for (int l = 0; l < n; ++l)
                A[r][l] = A[r][l] - A[col][l] * d;
            for (int l = 0; l < m; ++l)
                B[r][l] = B[r][l] - B[col][l] * d;
        }
    }
    // Undoes the row interchanges, in reverse order, as column swaps so the inverse's columns come
    // out in the right order.
    if (ok)
        for (int step = n - 1; step >= 0; --step)
            if (pivRow[step] != pivCol[step])
                for (int k = 0; k < n; ++k)
                    std::swap(A[k][pivRow[step]], A[k][pivCol[step]]);
    std::free(used);
    std::free(pivRow);
    std::free(pivCol);
    return ok;
}

namespace {

// Rows of the cubic Hermite basis (start point, end point, start tangent, end tangent), to be
// multiplied by the column [t^3, t^2, t, 1].
const float kHermite[4][4] = {{2, -3, 0, 1}, {-2, 3, 0, 0}, {1, -2, 1, 0}, {1, -1, 0, 0}};

// The fit proper over points that are pairwise distinct where consecutive.
int FitDistinct(int n, const DVWPoint* P, const int* K, DVWPoint* out, bool closed)
{
    // G[i] is the reciprocal of segment i's length; consecutive points must differ or this divides
    // by zero.
    float* G = static_cast<float*>(AllocZeroed(n, sizeof(float)));
    float** rhs = AllocMatrix(n, 2);
    float** A = AllocMatrix(n, n);
    float** geom = AllocMatrix(2, 4);
    float** basis = AllocMatrix(4, 4);
    float** Q = AllocMatrix(2, 4);
    auto release = [&] {
        std::free(G);
        FreeMatrix(rhs);
        FreeMatrix(A);
        FreeMatrix(geom);
        FreeMatrix(basis);
        FreeMatrix(Q);
    };
    if (G == nullptr || rhs == nullptr || A == nullptr || geom == nullptr || basis == nullptr || Q == nullptr) {
        release();
        return 0;
    }
    auto dh = [&](int i, int j) { return static_cast<float>(P[j].h - P[i].h); };
    auto dv = [&](int i, int j) { return static_cast<float>(P[j].v - P[i].v); };

    for (int i = 0; i + 1 < n; ++i) {
        float h = dh(i, i + 1), v = dv(i, i + 1);
        G[i] = 1.0f / std::sqrt(h * h + v * v);
    }
    // Each row of A ties a point's tangent to its neighbours' tangents, weighted by reciprocal
    // segment lengths, giving a tridiagonal system. An open curve's rows 0 and n-1 use one
    // neighbour only.
    float f0 = 3.0f * (G[0] * G[0]);
    A[0][0] = 2.0f * G[0];
    A[0][1] = G[0];
    if (!closed) {
        rhs[0][0] = f0 * dh(0, 1);
        rhs[0][1] = f0 * dv(0, 1);
    } else {
        // A closed curve's last point equals its first, so row 0 also draws on the closing segment
        // n-2. Row n-1 is built the same way with the same right-hand side, so the tangents at the
        // two ends agree.
        float g = 3.0f * (G[n - 2] * G[n - 2]);
        A[0][0] = A[0][0] + G[n - 2];
        A[0][n - 1] = G[n - 2];
        A[0][n - 2] = G[n - 2];
        rhs[0][0] = g * dh(n - 2, 0) + f0 * dh(0, 1);
        rhs[0][1] = g * dv(n - 2, 0) + f0 * dv(0, 1);
    }
    for (int i = 1; i + 1 < n; ++i) {
        float fp = 3.0f * (G[i - 1] * G[i - 1]);
        float f = 3.0f * (G[i] * G[i]);
        A[i][i - 1] = G[i - 1];
        A[i][i] = 2.0f * (G[i - 1] + G[i]);
        A[i][i + 1] = G[i];
        rhs[i][0] = fp * dh(i - 1, i) + f * dh(i, i + 1);
        rhs[i][1] = fp * dv(i - 1, i) + f * dv(i, i + 1);
    }
    A[n - 1][n - 2] = G[n - 2];
    A[n - 1][n - 1] = 2.0f * G[n - 2];
    if (!closed) {
        float f = 3.0f * (G[n - 2] * G[n - 2]);
        rhs[n - 1][0] = f * dh(n - 2, n - 1);
        rhs[n - 1][1] = f * dv(n - 2, n - 1);
    } else {
        A[n - 1][n - 1] = A[n - 1][n - 1] + G[0];
        A[n - 1][1] = G[0];
        A[n - 1][0] = G[0];
        rhs[n - 1][0] = rhs[0][0];
        rhs[n - 1][1] = rhs[0][1];
    }
    // After the solve, rhs row i holds the tangent at point i, with h in column 0 and v in column
    // 1.
    if (!GaussJordan(A, n, rhs, 2)) {
        release();
        return 0;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            basis[r][c] = kHermite[r][c];

    int written = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // Tangents are scaled by the segment length to give Hermite tangents for a parameter
        // running from 0 to 1.
        float len = 1.0f / G[i];
        geom[0][0] = static_cast<float>(P[i].h);
        geom[0][1] = static_cast<float>(P[i + 1].h);
        geom[0][2] = len * rhs[i][0];
        geom[0][3] = len * rhs[i + 1][0];
        geom[1][0] = static_cast<float>(P[i].v);
        geom[1][1] = static_cast<float>(P[i + 1].v);
        geom[1][2] = len * rhs[i][1];
        geom[1][3] = len * rhs[i + 1][1];
        // Q = geom times basis gives, for h and v, the cubic's coefficients of t^3, t^2, t and 1.
        MatrixMultiply(2, 4, 4, geom, basis, Q);
        // Each segment writes K[i] samples with t from 0 up to but not including 1; K=4 gives t =
        // 0, 0.25, 0.5 and 0.75. out must hold the sum of all K plus one point.
        for (int j = 0; j < K[i]; ++j) {
            float t = static_cast<float>(j) / static_cast<float>(K[i]);
            float t2 = t * t;
            float t3 = t2 * t;
            float T[4] = {t3, t2, t, 1.0f};
            float h = 0.0f, v = 0.0f;
            for (int k = 0; k < 4; ++k) {
                h = h + Q[0][k] * T[k];
                v = v + Q[1][k] * T[k];
            }
            out[written].h = TruncToLong(h);
            out[written].v = TruncToLong(v);
            ++written;
        }
    }
    // The final point is copied exactly rather than evaluated.
    out[written++] = P[n - 1];
    release();
    return written;
}

}  // namespace

// Returns the number of points written to out, or 0 for bad arguments or a failed fit.
int FitCurve(int n, const DVWPoint* points, const int* counts, DVWPoint* out, uint8_t closed)
{
    if (n < 1 || points == nullptr || counts == nullptr || out == nullptr)
        return 0;
    // Keep each point that differs from the one kept before it; a kept point takes the sample
    // count of the segment that ends at it. A closed curve's vertices (all but the closing point)
    // are thinned the same way, also dropping trailing ones equal to the first, and get their
    // closing point back.
    const bool isClosed = closed != 0 && n >= 2;
    const int vertices = isClosed ? n - 1 : n;
    std::vector<DVWPoint> P;
    std::vector<int> K;
    P.reserve(n);
    K.reserve(n);
    for (int i = 0; i < vertices; ++i) {
        // Example: points A, A, B with counts 2, 3. The first A is kept, the second is skipped,
        // and B is kept with K = counts[1] = 3.
        if (!P.empty() && points[i] == P.back())
            continue;
        if (!P.empty())
            K.push_back(counts[i - 1] < 1 ? 1 : counts[i - 1]);
        P.push_back(points[i]);
    }
    if (isClosed) {
        // Example: closed input A, B, A, A. The vertices A, B, A thin to [A, B, A]; the trailing A
        // is popped, leaving [A, B]; then counts[2] and A are appended, giving [A, B, A].
        while (P.size() > 1 && P.back() == P.front()) {
            P.pop_back();
            K.pop_back();
        }
        K.push_back(counts[n - 2] < 1 ? 1 : counts[n - 2]);
        P.push_back(P.front());
    }
    const int m = static_cast<int>(P.size());
    // With fewer points than a fit needs, the thinned points are copied out unchanged.
    const int needed = isClosed ? 4 : 2;   // a closed fit needs three distinct vertices
    if (m < needed) {
        for (int i = 0; i < m; ++i)
            out[i] = P[i];
        return m;
    }
    return FitDistinct(m, P.data(), K.data(), out, isClosed);
}

// ---- affine transform -----------------------------------------------------------------------

AffineMatrix::AffineMatrix()
{
    AffineIdentity(*this);
}

void AffineIdentity(AffineMatrix& matrix)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix.m[r][c] = r == c ? 1.0 : 0.0;
}

// matrix = matrix x other, so for row vectors, other's transform applies after the existing one.
void AffineMultiply(AffineMatrix& matrix, const AffineMatrix& other)
{
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum = sum + matrix.m[i][k] * other.m[k][j];
            r[i][j] = sum;
        }
    std::memcpy(matrix.m, r, sizeof r);
}

void AffineTranslate(AffineMatrix& matrix, const DVWPoint& offset)
{
    AffineMatrix x;
    x.m[2][0] = offset.h;
    x.m[2][1] = offset.v;
    AffineMultiply(matrix, x);
}

void AffineScale(AffineMatrix& matrix, double sh, double sv, const DVWPoint& fixed)
{
    AffineMatrix x;
    x.m[0][0] = sh;
    x.m[1][1] = sv;
    // The fixed point maps to itself. With sh = 2 and fixed.h = 10, h' = 2h - 10, so h = 10 stays
    // at 10.
    x.m[2][0] = fixed.h * (1.0 - sh);
    x.m[2][1] = fixed.v * (1.0 - sv);
    AffineMultiply(matrix, x);
}

void AffineRotate(AffineMatrix& matrix, double angle, const DVWPoint& centre)
{
    double c = std::cos(angle), s = std::sin(angle);
    AffineMatrix x;
    x.m[0][0] = c;
    x.m[0][1] = s;
    x.m[1][0] = -s;
    x.m[1][1] = c;
    // These entries give h' = h c - v s + e and v' = h s + v c + f, with the offsets chosen so
    // that centre stays put.
    x.m[2][0] = centre.h * (1.0 - c) + centre.v * s;
    x.m[2][1] = centre.v * (1.0 - c) - centre.h * s;
    AffineMultiply(matrix, x);
}

void AffineFromSegments(AffineMatrix& matrix, const DVWPoint& a1, const DVWPoint& b1, const DVWPoint& a2,
                        const DVWPoint& b2)
{
    // Moves a1 onto a2, then turns the first segment's direction onto the second's. When a1
    // differs from b1, it also stretches along the a2-b2 direction by the ratio of the lengths:
    // rotate that direction onto the h axis, scale h, rotate back.
    AffineTranslate(matrix, a2 - a1);
    auto angle = [](const DVWPoint& a, const DVWPoint& b) {
        // A segment whose ends coincide counts as having angle 0.
        return b == a ? 0.0 : std::atan2(static_cast<double>(b.v) - a.v, static_cast<double>(b.h) - a.h);
    };
    double t1 = angle(a1, b1), t2 = angle(a2, b2);
    AffineRotate(matrix, t2 - t1, a2);
    if (b1 != a1) {
        AffineRotate(matrix, -t2, a2);
        AffineScale(matrix, a2.Distance(b2) / a1.Distance(b1), 1.0, a2);
        AffineRotate(matrix, t2, a2);
    }
}

void AffineTransformPoint(const AffineMatrix& matrix, DVWPoint& point)
{
    const double h = point.h, v = point.v;
    const auto& m = matrix.m;
    point.h = RoundHalfAway(static_cast<float>(h * m[0][0] + v * m[1][0] + m[2][0]));
    point.v = RoundHalfAway(static_cast<float>(h * m[0][1] + v * m[1][1] + m[2][1]));
}

int32_t RoundHalfAway(float x)
{
    return NearF(x);
}

int32_t TruncToLong(float x)
{
    // NaN is the only value unequal to itself and maps to 0; values beyond the int32 range
    // saturate. Anything else truncates toward zero, so -2.7 gives -2.
    if (x != x)
        return 0;
    if (!(x > -2147483648.0f))
        return INT32_MIN;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}
