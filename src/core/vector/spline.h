// The curve of a FreeForm object: a parametric cubic spline through its control points,
// parametrised by chord length, with x(t) and y(t) interpolated separately.
//
// Mode 1 is the natural spline of open curves (second derivative zero at both ends); mode 0
// the periodic spline of closed curves (the last point equals the first). Any other mode
// builds nothing. Consecutive equal points are dropped first: a chord of length zero would
// divide by zero and adds nothing to the curve.
//
// Segments are counted from 1 as the callers do: sampleSpline(1, n, ...) walks all of them.
#pragma once

#include <array>
#include <span>

#include "core/vector/geometry.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

// Coefficients of one built curve; room for the 20 points a record can hold.
struct Spline {
    int count = 0;  // knots kept after dropping repeated points; 0 when nothing was built
    std::array<float, kMaxPoints> t{};
    std::array<float, kMaxPoints> ax{}, bx{}, cx{}, dx{};
    std::array<float, kMaxPoints> ay{}, by{}, cy{}, dy{};
};

inline constexpr int kSplineStepsPerSegment = 30;

// Builds the spline through points[0..n-1] (n is clamped to 0..20). Returns false when
// nothing usable was built (unknown mode, fewer than two distinct points, or a periodic
// curve with too few points).
bool buildSpline(Spline& s, int n, const PointF* points, int mode);

// Samples segments firstSegment..n-1 with `steps` steps each, writing
// (truncate(scaleX * x(t)), truncate(scaleY * y(t))) to out from firstIndex on. Each segment
// gives at most steps + 1 points (its start and the interior samples, then its end point), so
// a step below the float resolution cannot loop forever. Writing stops when out is full.
// Returns the number of points written.
int sampleSpline(const Spline& s, int firstSegment, int n, int firstIndex, int steps, float scaleX,
                 float scaleY, std::span<DevicePoint> out);

// How many device points an object contributes when a contour is flattened: Line and
// Polyline their points, FreeForm with more than two points its spline samples (30 steps),
// with two points 2; anything else 0.
int flattenedPointCount(const VectorObject& o);

}  // namespace vistarel::vector
