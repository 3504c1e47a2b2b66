// Numeric helpers of the shapes: row-pointer float matrices, their product, a Gauss-Jordan solver,
// the curve fitter that smooths a polygon, and a 2-D affine transform in homogeneous 3 x 3 form.
//
// Nothing here keeps state between calls or reports errors: failures are return values. The
// fitter and the solver work in single precision, and their results (the worked numbers of the
// drawings) depend on it: keep every intermediate a float.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/geometry.h"

// ---- float matrices -------------------------------------------------------------------------
//
// A matrix is an array of `rows` row pointers into one contiguous zero-filled block of
// rows x columns elements; row i starts at block + i x columns x elementSize. It is freed by
// freeing the block (row 0's pointer) and then the pointer array.

// A zero-filled block of count x size bytes, or null.
void* AllocZeroed(std::size_t count, std::size_t size);
// A zero-filled rows x columns matrix of elements of elementSize bytes (4 for floats), or null.
float** AllocMatrix(int rows, int columns, std::size_t elementSize = sizeof(float));
void FreeMatrix(float** matrix);

// R (m x p) = A (m x n) x B (n x p), every product added and stored in single precision.
void MatrixMultiply(int m, int n, int p, float** A, float** B, float** R);

// Solves A X = B in place for an n x n A and an n x m B (full pivoting): true with A holding the
// inverse and B the solution; false when A is singular or the work storage cannot be had.
bool GaussJordan(float** A, int n, float** B, int m);

// The interpolating cubic spline through points[0..n-1], parameterised by chord length:
// counts[i] samples for segment i (>= 1), and the last point. out has room for
// counts[0] + ... + counts[n-2] + 1 points. A closed curve (closed != 0) is passed with its first
// point repeated as the last. Answers the number of points written, 0 on failure.
// Consecutive equal points are dropped first (a closed curve keeps its closing point); with too
// few distinct points left to fit, the points left are written unsmoothed, as the straight
// drawing shows them.
int FitCurve(int n, const DVWPoint* points, const int* counts, DVWPoint* out, uint8_t closed);

// ---- affine transform -----------------------------------------------------------------------

// Nine doubles, m[row][col], applied to row vectors [h v 1]:
//   h' = h m[0][0] + v m[1][0] + m[2][0],  v' = h m[0][1] + v m[1][1] + m[2][1].
struct AffineMatrix {
    double m[3][3];
    AffineMatrix();   // the identity
};

void AffineIdentity(AffineMatrix& matrix);
// matrix = matrix x other: other applies after what matrix already does.
void AffineMultiply(AffineMatrix& matrix, const AffineMatrix& other);
void AffineTranslate(AffineMatrix& matrix, const DVWPoint& offset);
void AffineScale(AffineMatrix& matrix, double sh, double sv, const DVWPoint& fixed);
// Angle in radians, turning from +h towards +v (clockwise on the screen).
void AffineRotate(AffineMatrix& matrix, double angle, const DVWPoint& centre);
// Carries segment a1-b1 onto a2-b2: moved, turned, and stretched along its own direction only.
void AffineFromSegments(AffineMatrix& matrix, const DVWPoint& a1, const DVWPoint& b1, const DVWPoint& a2,
                        const DVWPoint& b2);
void AffineTransformPoint(const AffineMatrix& matrix, DVWPoint& point);

// x >= 0 ? x + 0.5 : x - 0.5 in single precision, truncated toward zero; clamped to 32 bits
// (a NaN gives 0).
int32_t RoundHalfAway(float x);
// Truncation toward zero, clamped to 32 bits (a NaN gives 0).
int32_t TruncToLong(float x);
