/*
 * Checks the cubic splines behind free-form curves, both through their coefficients and through
 * the device points sampled from them. buildSpline turns control points into knots t and
 * per-segment coefficients a, b, c and d for x and y; sampleSpline then walks the segments and
 * writes scaled points into a caller's buffer. Mode 1 builds a natural curve with open ends, mode
 * 0 a periodic one whose last point repeats the first. A build must succeed before there is
 * anything to sample: after a refused one the count of samples is 0.
 */
#include "core/vector/spline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "vector_test_util.h"

using namespace vistarel::vector;
using namespace vistarel::vector::testing;

namespace {

// Builds and samples a whole curve in one go, 30 steps per segment. The result is cut to the
// number of points written, so its size can be compared directly; a refused build gives an empty
// vector.
std::vector<DevicePoint> sample(const std::vector<PointF>& pts, int mode, float scale = 10.0f,
                                size_t capacity = kPointBufferSize) {
    Spline s;
    std::vector<DevicePoint> out(capacity);
    if (!buildSpline(s, static_cast<int>(pts.size()), pts.data(), mode)) return {};
    out.resize(static_cast<size_t>(
        sampleSpline(s, 1, static_cast<int>(pts.size()), 0, 30, scale, scale, out)));
    return out;
}

// First derivative of one coordinate at the end of the last segment.
float endSlope(const Spline& s, const std::array<float, kMaxPoints>& b,
               const std::array<float, kMaxPoints>& c, const std::array<float, kMaxPoints>& d) {
    // count points bound count - 1 segments, so the last one starts at index count - 2: with 5
    // points it runs from t[3] to t[4].
    const int k = s.count - 2;
    const float h = s.t[static_cast<size_t>(k + 1)] - s.t[static_cast<size_t>(k)];
    const auto i = static_cast<size_t>(k);
    // Derivative of a + b*h + c*h^2 + d*h^3 at the segment's far end.
    return b[i] + h * (2 * c[i] + 3 * h * d[i]);
}

}  // namespace

TEST(Spline, TwoPointsGiveThirtyOneSamplesOnTheStraightLine) {
    const auto out = sample({{0, 0}, {30, 60}}, 1);
    ASSERT_EQ(out.size(), 31u);
    EXPECT_EQ(out.front(), (DevicePoint{0, 0}));
    EXPECT_EQ(out.back(), (DevicePoint{300, 600}));
    for (size_t i = 0; i < out.size(); ++i) {
        // 30 steps over 300 device units are 10 units each; the tolerance leaves room for rounding
        // to the device grid.
        EXPECT_NEAR(out[i].x, 10.0 * i, 1.0) << i;
        EXPECT_NEAR(out[i].y, 2.0 * out[i].x, 2.0) << i;
    }
}

TEST(Spline, SampleCountIsThirtyOnePerSegment) {
    for (int n = 3; n <= 20; ++n) {
        std::vector<PointF> pts;
        // The x values 0, 37, 74, 10 and so on do not repeat within 20 points, so no point is
        // dropped as a duplicate and the count depends on n alone.
        for (int i = 0; i < n; ++i)
            pts.push_back(
                {static_cast<float>(i * 37 % 101), static_cast<float>(i * i % 53) + 0.5f});
        EXPECT_EQ(sample(pts, 1).size(), static_cast<size_t>(31 * (n - 1))) << n;
    }
}

TEST(Spline, NaturalCurvePassesThroughItsPointsWithStraightEnds) {
    const std::vector<PointF> pts = {{0, 0}, {50, 80}, {120, 10}, {200, 90}};
    Spline s;
    ASSERT_TRUE(buildSpline(s, 4, pts.data(), 1));
    // A natural curve has no curvature at its ends, and c is half the second derivative.
    EXPECT_EQ(s.cx[0], 0.0f);
    EXPECT_EQ(s.cy[3], 0.0f);
    const auto out = sample(pts, 1);
    ASSERT_EQ(out.size(), 93u);
    // Segment ends are the control points (each segment starts at index 31k).
    for (int k = 0; k < 3; ++k) {
        // Segment k fills indices 31k to 31k + 30, so an inner control point appears twice: as the
        // end of one segment and the start of the next.
        EXPECT_NEAR(out[31 * k].x, 10 * pts[k].x, 1) << k;
        EXPECT_NEAR(out[31 * k].y, 10 * pts[k].y, 1) << k;
        EXPECT_NEAR(out[31 * k + 30].x, 10 * pts[k + 1].x, 1) << k;
        EXPECT_NEAR(out[31 * k + 30].y, 10 * pts[k + 1].y, 1) << k;
    }
    // Sampling from the second segment on skips the first.
    std::vector<DevicePoint> part(100);
    // Points are numbered from 1 here: 2 to 4 covers two segments, 2 * 31 = 62 samples. Writing
    // starts at slot 5 of the buffer, and the returned count leaves those five slots out.
    EXPECT_EQ(sampleSpline(s, 2, 4, 5, 30, 10, 10, part), 62);
    EXPECT_EQ(part[5], out[31]);
}

TEST(Spline, PeriodicCurveClosesSmoothly) {
    const std::vector<PointF> pts = {{0, 0}, {100, 0}, {130, 70}, {40, 120}, {0, 0}};
    Spline s;
    ASSERT_TRUE(buildSpline(s, 5, pts.data(), 0));
    // The slope at the end of the last segment must equal the slope at the start of the first,
    // otherwise the closed outline shows a kink at the seam.
    EXPECT_NEAR(endSlope(s, s.bx, s.cx, s.dx), s.bx[0], 1e-3f);
    EXPECT_NEAR(endSlope(s, s.by, s.cy, s.dy), s.by[0], 1e-3f);
    EXPECT_NEAR(s.cx[4], s.cx[0], 1e-6f);
    // The natural spline of the same points has a corner there.
    Spline open;
    ASSERT_TRUE(buildSpline(open, 5, pts.data(), 1));
    EXPECT_GT(std::fabs(endSlope(open, open.bx, open.cx, open.dx) - open.bx[0]), 0.1f);
    // Two segments: the smallest closed curve.
    const std::vector<PointF> lens = {{0, 0}, {10, 5}, {0, 0}};
    const auto out = sample(lens, 0);
    EXPECT_EQ(out.size(), 62u);
}

TEST(Spline, UnusableInputBuildsNothing) {
    const std::vector<PointF> pts = {{1, 1}, {1, 1}, {1, 1}};
    Spline s;
    // Without its repeats this input is a single point, which has no segment to build.
    EXPECT_FALSE(buildSpline(s, 3, pts.data(), 1));
    EXPECT_EQ(s.count, 0);
    const std::vector<PointF> line = {{0, 0}, {5, 5}};
    EXPECT_FALSE(buildSpline(s, 2, line.data(), 2));  // unknown mode
    EXPECT_FALSE(buildSpline(s, 2, line.data(), 0));  // too short to close
    const std::vector<PointF> bad = {{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 5}};
    EXPECT_FALSE(buildSpline(s, 2, bad.data(), 1));
    std::vector<DevicePoint> out(10);
    EXPECT_EQ(sampleSpline(s, 1, 2, 0, 30, 10, 10, out), 0);
}

TEST(Spline, RepeatedPointsAreDroppedInsteadOfDividingByZero) {
    const std::vector<PointF> pts = {{0, 0}, {0, 0}, {40, 40}, {40, 40}, {80, 0}, {80, 0}};
    Spline s;
    ASSERT_TRUE(buildSpline(s, 6, pts.data(), 1));
    // Three of the six points survive, giving two segments. sample still asks for points 1 to 6,
    // yet only 2 * 31 = 62 samples come out.
    EXPECT_EQ(s.count, 3);
    const auto out = sample(pts, 1);
    ASSERT_EQ(out.size(), 62u);
    EXPECT_EQ(out.back(), (DevicePoint{800, 0}));
}

TEST(Spline, StepBelowFloatResolutionEndsAndStaysInTheBuffer) {
    // The second chord is far below the resolution of its knot: t += step never moves.
    const std::vector<PointF> pts = {{0, 0}, {900000, 0}, {900000.0625f, 0}};
    const auto start = std::chrono::steady_clock::now();
    const auto out = sample(pts, 1, 1.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LE(out.size(), 62u);
    // 31 samples from the first segment and at least one from the second.
    EXPECT_GE(out.size(), 32u);
    // A full buffer stops the sampling.
    EXPECT_EQ(sample({{0, 0}, {10, 10}, {20, 0}}, 1, 10.0f, 7).size(), 7u);
}

TEST(Spline, FlattenedPointCounts) {
    VectorObject line = polyline({{0, 0}, {5, 5}});
    line.kind = static_cast<int16_t>(ObjectKind::Line);
    EXPECT_EQ(flattenedPointCount(line), 2);
    EXPECT_EQ(flattenedPointCount(polyline({{0, 0}, {5, 5}, {9, 1}})), 3);
    VectorObject ff = polyline({{0, 0}, {5, 5}, {9, 1}, {20, 7}});
    ff.kind = static_cast<int16_t>(ObjectKind::FreeForm);
    // Four points make three segments of 31 samples each. With only two points, as below, a free
    // form counts as a straight line and needs just those two.
    EXPECT_EQ(flattenedPointCount(ff), 93);
    ff.pointCount = 2;
    EXPECT_EQ(flattenedPointCount(ff), 2);
    EXPECT_EQ(flattenedPointCount(frame(ObjectKind::Ellipse, 0, 0, 5, 5)), 0);
}

// The defining properties, checked from the coefficients: each segment ends where the next
// begins, with the same first and second derivative; periodic curves also across the seam.
TEST(Spline, SegmentsJoinWithContinuousFirstAndSecondDerivatives) {
    const std::vector<PointF> open = {{0, 0},    {13, 40},  {50, 45},  {70, -10}, {120, 5},
                                      {125, 60}, {90, 100}, {40, 110}, {10, 70}};
    std::vector<PointF> closed = open;
    closed.push_back(open.front());
    for (int mode : {1, 0}) {
        const auto& pts = mode == 1 ? open : closed;
        Spline s;
        ASSERT_TRUE(buildSpline(s, static_cast<int>(pts.size()), pts.data(), mode));
        const int m = s.count - 1;  // segments
        // Compares the end of segment k with the start of segment next. With h the segment's
        // length in t, the three lines evaluate the value, the first derivative and half the
        // second derivative, the last matching how c is stored.
        auto check = [&](const auto& a, const auto& b, const auto& c, const auto& d, int k,
                         int next) {
            const auto i = static_cast<size_t>(k), j = static_cast<size_t>(next);
            const float h = s.t[i + 1] - s.t[i];
            EXPECT_NEAR(a[i] + h * (b[i] + h * (c[i] + h * d[i])), a[j], 2e-3f)
                << mode << " value " << k;
            EXPECT_NEAR(b[i] + h * (2 * c[i] + 3 * h * d[i]), b[j], 2e-4f)
                << mode << " slope " << k;
            EXPECT_NEAR(c[i] + 3 * h * d[i], c[j], 2e-5f) << mode << " curvature " << k;
        };
        // Inner joints only: the last segment has no successor. In periodic mode its successor is
        // segment 0, checked below; a natural curve must instead run out with zero curvature.
        for (int k = 0; k + 1 < m; ++k) {
            check(s.ax, s.bx, s.cx, s.dx, k, k + 1);
            check(s.ay, s.by, s.cy, s.dy, k, k + 1);
        }
        if (mode == 0) {
            check(s.ax, s.bx, s.cx, s.dx, m - 1, 0);
            check(s.ay, s.by, s.cy, s.dy, m - 1, 0);
        } else {
            const auto last = static_cast<size_t>(m - 1);
            const float h = s.t[last + 1] - s.t[last];
            EXPECT_EQ(s.cx[0], 0.0f);
            EXPECT_NEAR(s.cx[last] + 3 * h * s.dx[last], 0.0f, 1e-5f);
            EXPECT_NEAR(s.cy[last] + 3 * h * s.dy[last], 0.0f, 1e-5f);
        }
    }
}
