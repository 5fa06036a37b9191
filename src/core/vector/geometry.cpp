/*
 * Turns angles, frames and arcs into coordinates through one pair of sine and cosine tables, and
 * fills in new objects from the drawing parameters. An angle in radians becomes a truncated table
 * step, the step picks an entry, and the frame conversions and the arc flattening build on those
 * lookups. Device coordinates of arcs leave through the saturating truncation. The tables are the
 * only shared state and stay constant once built.
 */
#include "core/vector/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vistarel::vector {

namespace {

struct TrigTables {
    std::array<float, kTrigSteps> sine{};
    std::array<float, kTrigSteps> cosine{};
    TrigTables() {
        for (int i = 0; i < kTrigSteps; ++i) {
            const double a = i * kTwoPi / kTrigSteps;
            sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(a));
            cosine[static_cast<size_t>(i)] = static_cast<float>(std::cos(a));
        }
    }
};

// Built on the first call; C++ makes the initialisation of a local static thread-safe, so no
// set-up call is needed.
const TrigTables& tables() {
    static const TrigTables t;
    return t;
}

// The signed table step of an angle. Angles beyond one turn are reduced with fmod: repeated
// subtraction of 2pi stops changing a huge float and would never end.
int tableStep(float angleRad) {
    double a = angleRad;
    if (!std::isfinite(a)) return 0;
    if (a > kTwoPi || a < -kTwoPi) a = std::fmod(a, kTwoPi);
    // Truncation drops the fraction on either side of zero: 1 rad gives 636.62, hence step 636,
    // and -1 rad gives -636.
    return static_cast<int>(a * kStepsPerRadian);  // |a| <= 2pi, so |k| <= 4000
}

}  // namespace

int32_t truncateToInt(double v) {
    // NaN has to be caught first, since it fails both range comparisons and would reach the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int16_t truncateToInt16(double v) {
    return static_cast<int16_t>(std::clamp<int32_t>(truncateToInt(v), -32768, 32767));
}

// A negative i must not be passed: the remainder keeps its sign and the cast would turn it into a
// huge index.
float sinTableEntry(int i) { return tables().sine[static_cast<size_t>(i % kTrigSteps)]; }
float cosTableEntry(int i) { return tables().cosine[static_cast<size_t>(i % kTrigSteps)]; }

float tableSin(float angleRad) {
    const int k = tableStep(angleRad);
    // Sine is odd, so negative steps reuse the positive entries with the sign flipped. A full
    // turn, step 4000, wraps to entry 0.
    if (k > 0) return tables().sine[static_cast<size_t>(k % kTrigSteps)];
    if (k < 0) return -tables().sine[static_cast<size_t>(-k % kTrigSteps)];
    return 0.0f;
}

float tableCos(float angleRad) {
    const int k = tableStep(angleRad);
    if (k == 0) return 1.0f;
    return tables().cosine[static_cast<size_t>(std::abs(k) % kTrigSteps)];
}

PointF toWorld(const VectorObject& o, float u, float v) {
    const float theta = static_cast<float>(o.rotation * kDegToRad);
    const float c = tableCos(theta);
    const float s = tableSin(theta);
    return {o.points[0].x + u * c + v * s, o.points[0].y - u * s + v * c};
}

// Inverse of toWorld: the negated angle flips the sign of s, which turns the same formula into the
// opposite rotation.
PointF toLocal(const VectorObject& o, float x, float y) {
    const float theta = static_cast<float>(-o.rotation * kDegToRad);
    const float c = tableCos(theta);
    const float s = tableSin(theta);
    const float dx = x - o.points[0].x;
    const float dy = y - o.points[0].y;
    return {dx * c + dy * s, -dx * s + dy * c};
}

int arcPoints(float cx, float cy, float startDeg, float endDeg, float radius, int firstIndex,
              int segments, std::span<DevicePoint> out, double scale) {
    const int n = std::max(segments, 0);
    // Checked before the first write, so a refused arc leaves out untouched.
    if (firstIndex < 0 || static_cast<size_t>(firstIndex) + static_cast<size_t>(n) + 1 > out.size())
        return 0;
    static constexpr double kRootTwo = 1.4142135623730951;
    for (int i = 0; i <= n; ++i) {
        // Zero segments would divide by zero; the single point then lies at startDeg.
        const float phi = n == 0 ? startDeg : startDeg + (endDeg - startDeg) * i / n;
        // Sampled a quarter turn further on and recombined: the table's truncation then falls
        // symmetrically on both coordinates.
        const float t = static_cast<float>((phi + 45.0) * kDegToRad);
        const double c = tableCos(t);
        const double s = tableSin(t);
        const double r = scale * radius;
        out[static_cast<size_t>(firstIndex + i)] = {
            truncateToInt(scale * cx + r * (c + s) / kRootTwo),
            truncateToInt(scale * cy - r * (s - c) / kRootTwo)};
    }
    // Callers can advance their index by this: four arcs of 19 segments in flattenRectangle fill
    // entries 0 to 79.
    return n + 1;
}

void initObjectFromParameters(VectorObject& o, ObjectKind kind, const DrawingParameters& p,
                              const ViewFrame& view) {
    if (p.fillShapes != 0) {
        o.filled = o.closed = 1;
        o.fillColour = p.fillColourParam;
    } else {
        o.filled = o.closed = 0;
    }
    // The old kind must be read before it is overwritten below, as it decides whether the frame is
    // kept.
    const auto current = o.objectKind();
    if (current != ObjectKind::Rectangle && current != ObjectKind::Ellipse) {
        const float zoom = static_cast<float>(std::max(view.zoom, 1));
        const float w = static_cast<float>(view.clientWidth) / zoom;
        const float h = static_cast<float>(view.clientHeight) / zoom;
        const float m = std::min(w, h) * 2.0f;
        // Centre of the visible area, with half extents a quarter of its shorter side: 640 x 480
        // at zoom 8 gives w = 80, h = 60, centre (320, 240) plus scroll, and extents of 120.
        o.points[0] = {w * 4.0f + view.scrollX, h * 4.0f + view.scrollY};
        o.points[1] = {m, m};
    }
    o.kind = static_cast<int16_t>(kind);
    o.cornerRadius = truncateToInt16(p.roundingMm * 10.0);
    o.rounded = p.roundingMm != 0.0f ? 1 : 0;
    o.lineWidth = static_cast<float>(p.penWidthMm * 100.0);
    if (p.penColourParam == kNoColour) {
        // Style 5 is drawn without a pen in preview; penColour keeps its former value.
        o.penStyle = 5;
    } else {
        o.penColour = p.penColourParam;
        o.penStyle = 0;
    }
    o.selected = 0;
    o.pointCount = kind == ObjectKind::FreeForm ? 1 : 0;
    o.rotation = p.rotationDeg;
    o.arcStart = 0.0f;
    o.arcEnd = 360.0f;
    o.group = 0;
    o.prevLink = o.nextLink = -1;
}

}  // namespace vistarel::vector
