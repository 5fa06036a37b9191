/*
 * Turns a list of points into a smooth curve and samples that curve into device points.
 * buildSpline spaces the knots by chord length, solves for the curvature coefficients of x and
 * then of y, and fillSegments rewrites them as one cubic per segment. sampleSpline evaluates those
 * cubics, so it needs a Spline that buildSpline has filled; after a failed build the knot count is
 * 0 and it writes nothing. flattenedPointCount runs both steps just to learn how many points come
 * out.
 */
#include "core/vector/spline.h"

#include <algorithm>
#include <cmath>

namespace vistarel::vector {

namespace {

constexpr int kMaxKnots = kMaxPoints;

// Second-derivative coefficients c of one coordinate. The natural case is the symmetric
// tridiagonal system solved by forward elimination and back substitution. The periodic case
// has the wrap-around terms in the corners; with at most 19 unknowns a dense elimination
// with partial pivoting is exact enough and needs no special cases for two segments.
void naturalCoefficients(int n, const double* h, const double* y, double* c) {
    // With two knots there are no interior unknowns, so both coefficients stay zero and the
    // segment becomes a straight line.
    c[0] = c[n - 1] = 0.0;
    const int m = n - 2;  // interior unknowns c[1..n-2]
    if (m <= 0) return;
    double diag[kMaxKnots], rhs[kMaxKnots];
    for (int k = 1; k <= m; ++k) {
        // One row per interior knot, making the slopes of its two segments agree. For knots 0, 1,
        // 2 with values 0, 1, 0 the row is 4 * c[1] = -6, so c[1] = -1.5.
        diag[k] = 2.0 * (h[k - 1] + h[k]);
        rhs[k] = 3.0 * ((y[k + 1] - y[k]) / h[k] - (y[k] - y[k - 1]) / h[k - 1]);
    }
    // Needs no pivoting: with positive h each diagonal entry outweighs its neighbours and stays
    // positive through the elimination.
    for (int k = 2; k <= m; ++k) {
        const double f = h[k - 1] / diag[k - 1];
        diag[k] -= f * h[k - 1];
        rhs[k] -= f * rhs[k - 1];
    }
    c[m] = rhs[m] / diag[m];
    for (int k = m - 1; k >= 1; --k) c[k] = (rhs[k] - h[k] * c[k + 1]) / diag[k];
}

void periodicCoefficients(int n, const double* h, const double* y, double* c) {
    const int m = n - 1;  // segments = unknowns c[0..m-1], c[m] = c[0]
    double a[kMaxKnots][kMaxKnots + 1] = {};
    for (int k = 0; k < m; ++k) {
        const int prev = (k + m - 1) % m;
        const int next = (k + 1) % m;
        const double hp = h[prev];
        // Relies on y[m] being equal to y[0]: the chord before knot 0 is the last one, running
        // from y[m-1] to the shared closing point.
        const double yPrev = k == 0 ? y[m - 1] : y[k - 1];
        // Added rather than assigned, because with two segments prev and next are the same column
        // and both terms must land there.
        a[k][prev] += hp;
        a[k][k] += 2.0 * (hp + h[k]);
        a[k][next] += h[k];
        a[k][m] = 3.0 * ((y[k + 1] - y[k]) / h[k] - (y[k] - yPrev) / hp);
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (pivot != col)
            for (int j = 0; j <= m; ++j) std::swap(a[col][j], a[pivot][j]);
        if (a[col][col] == 0.0) continue;  // cannot happen for positive chords
        for (int r = col + 1; r < m; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int j = col; j <= m; ++j) a[r][j] -= f * a[col][j];
        }
    }
    // Back substitution; column m holds the right-hand side.
    for (int k = m - 1; k >= 0; --k) {
        double v = a[k][m];
        for (int j = k + 1; j < m; ++j) v -= a[k][j] * c[j];
        c[k] = a[k][k] != 0.0 ? v / a[k][k] : 0.0;
    }
    c[m] = c[0];
}

void fillSegments(int n, const double* h, const double* y, const double* c, float* a, float* b,
                  float* cc, float* d) {
    for (int k = 0; k < n; ++k) {
        a[k] = static_cast<float>(y[k]);
        cc[k] = static_cast<float>(c[k]);
    }
    // b and d belong to a segment, not to a knot, so the entries of the last knot are not written.
    // Continuing the values 0, 1, 0 above, b[0] = 1.5 and d[0] = -0.5, which gives 0 + 1.5 - 0.5 =
    // 1 at the end of the first segment.
    for (int k = 0; k + 1 < n; ++k) {
        b[k] = static_cast<float>((y[k + 1] - y[k]) / h[k] - h[k] * (2.0 * c[k] + c[k + 1]) / 3.0);
        d[k] = static_cast<float>((c[k + 1] - c[k]) / (3.0 * h[k]));
    }
}

// Horner form; s is the distance from the segment's own start knot, not the global t.
float evaluate(float a, float b, float c, float d, float s) {
    return a + s * (b + s * (c + s * d));
}

}  // namespace

bool buildSpline(Spline& s, int n, const PointF* points, int mode) {
    // Cleared first and set again only at the very end, so every early return leaves an empty
    // curve.
    s.count = 0;
    if (mode != 0 && mode != 1) return false;
    n = std::clamp(n, 0, kMaxPoints);
    if (n < 1 || points == nullptr) return false;

    // Chord-length knots; a point whose knot does not advance in float is dropped, so every
    // h below is positive.
    double xs[kMaxKnots], ys[kMaxKnots];
    int count = 0;
    float t = 0.0f;
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        if (count > 0) {
            const float next =
                static_cast<float>(t + std::hypot(x - xs[count - 1], y - ys[count - 1]));
            if (!std::isfinite(next)) return false;
            // The next point is then measured from the last kept one. Points (0,0), (3,4), (3,4),
            // (3,10) give the knots 0, 5, 11.
            if (!(next > t)) continue;
            t = next;
        }
        s.t[static_cast<size_t>(count)] = t;
        xs[count] = x;
        ys[count] = y;
        ++count;
    }
    if (count < 2 || (mode == 0 && count < 3)) return false;

    double h[kMaxKnots], c[kMaxKnots];
    // Taken from the stored float knots instead of the exact chords, so the cubics fit the same
    // differences that sampleSpline computes from s.t.
    for (int k = 0; k + 1 < count; ++k)
        h[k] = static_cast<double>(s.t[static_cast<size_t>(k + 1)]) - s.t[static_cast<size_t>(k)];
    auto solve = [&](const double* y) {
        if (mode == 1)
            naturalCoefficients(count, h, y, c);
        else
            periodicCoefficients(count, h, y, c);
    };
    // Both solves share the buffer c, so the x coefficients must be copied out before y is solved.
    solve(xs);
    fillSegments(count, h, xs, c, s.ax.data(), s.bx.data(), s.cx.data(), s.dx.data());
    solve(ys);
    fillSegments(count, h, ys, c, s.ay.data(), s.by.data(), s.cy.data(), s.dy.data());
    s.count = count;
    return true;
}

int sampleSpline(const Spline& s, int firstSegment, int n, int firstIndex, int steps, float scaleX,
                 float scaleY, std::span<DevicePoint> out) {
    // A firstIndex equal to the size passes and simply leaves no capacity.
    if (firstIndex < 0 || static_cast<size_t>(firstIndex) > out.size()) return 0;
    const size_t capacity = out.size() - static_cast<size_t>(firstIndex);
    // n counts the caller's points, which can exceed the knots kept when repeated points were
    // dropped.
    const int last = std::min(n, s.count);
    steps = std::max(steps, 1);
    size_t written = 0;
    auto put = [&](int k, float t) {
        if (written >= capacity) return false;
        const float u = t - s.t[static_cast<size_t>(k)];
        const auto i = static_cast<size_t>(k);
        const float x = evaluate(s.ax[i], s.bx[i], s.cx[i], s.dx[i], u);
        const float y = evaluate(s.ay[i], s.by[i], s.cy[i], s.dy[i], u);
        out[static_cast<size_t>(firstIndex) + written++] = {truncateToInt(scaleX * x),
                                                            truncateToInt(scaleY * y)};
        return true;
    };
    for (int seg = std::max(firstSegment, 1); seg < last; ++seg) {
        const int k = seg - 1;  // segments are counted from 1
        const float t0 = s.t[static_cast<size_t>(k)];
        const float t1 = s.t[static_cast<size_t>(k + 1)];
        const float step = (t1 - t0) / static_cast<float>(steps);
        float t = t0;
        // At most `steps` samples before the end point: a step lost in the float's resolution
        // would otherwise never reach t1.
        for (int i = 0; i < steps && t < t1; ++i, t += step)
            if (!put(k, t)) return static_cast<int>(written);
        // Written from t1 itself, so rounding in the summed t cannot shift the end of the segment.
        // The next segment starts at the same knot, so inner knots appear twice: three knots at 30
        // steps give at most 2 * 31 = 62 points.
        if (!put(k, t1)) return static_cast<int>(written);
    }
    return static_cast<int>(written);
}

int flattenedPointCount(const VectorObject& o) {
    const int n = std::clamp<int>(o.pointCount, 0, kMaxPoints);
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
            return n;
        case ObjectKind::FreeForm: {
            if (n <= 2) return 2;
            Spline s;
            if (!buildSpline(s, n, o.points.data(), 1)) return 0;
            // Each segment gives at most steps + 1 points; sample into a buffer that large.
            std::array<DevicePoint, (kSplineStepsPerSegment + 1) * (kMaxPoints - 1)> scratch;
            // The scales change only the coordinates written; the count depends on the knots and
            // the steps.
            return sampleSpline(s, 1, n, 0, kSplineStepsPerSegment, 10.0f, 10.0f, scratch);
        }
        default:
            return 0;
    }
}

}  // namespace vistarel::vector
