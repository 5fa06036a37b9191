#include "core/vector/render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/vector/spline.h"

namespace vistarel::vector {

namespace {

constexpr double kRootTwo = 1.4142135623730951;

DevicePoint device(PointF p) { return {truncateToInt(10.0 * p.x), truncateToInt(10.0 * p.y)}; }

DevicePoint shifted(DevicePoint p) {
    // GDI leaves out the last pixel of a polyline; the shift makes it draw the end point.
    // Saturated coordinates stay where they are instead of overflowing.
    auto up = [](int32_t v) { return v == INT32_MAX ? v : v + 1; };
    return {up(p.x), up(p.y)};
}

int clampedCount(const VectorObject& o) { return std::clamp<int>(o.pointCount, 0, kMaxPoints); }

// Drawing units to output points: the screen's device units (x 10, the last point shifted for
// GDI) or a file's own units (any scale, every point where it is).
struct Units {
    double scale = 10.0;
    bool shiftEnd = true;
    DevicePoint point(PointF p) const {
        return {truncateToInt(scale * p.x), truncateToInt(scale * p.y)};
    }
    DevicePoint end(DevicePoint p) const { return shiftEnd ? shifted(p) : p; }
};

void emit(std::vector<Primitive>& out, bool polygon, std::span<const DevicePoint> pts) {
    out.push_back({polygon, {pts.begin(), pts.end()}});
}

// The short line from the frame's right edge out to the rotation handle of a template.
void emitHandleLine(const VectorObject& o, float tau, std::vector<Primitive>& out) {
    const float dx = o.points[1].x;
    const DevicePoint a = device(toWorld(o, dx + tau, 0.0f));
    const DevicePoint b = shifted(device(toWorld(o, dx, 0.0f)));
    const std::array<DevicePoint, 2> l{a, b};
    emit(out, false, l);
}

// Four corners, or with rounded corners four quarter arcs of 20 points each.
void flattenRectangle(const VectorObject& o, bool filled, const Units& u,
                      std::vector<Primitive>& out) {
    const float dx = o.points[1].x;
    const float dy = o.points[1].y;
    const float theta = o.rotation;
    if (o.rounded == 0) {
        const std::array<DevicePoint, 5> c{
            u.point(toWorld(o, dx, dy)), u.point(toWorld(o, dx, -dy)),
            u.point(toWorld(o, -dx, -dy)), u.point(toWorld(o, -dx, dy)),
            u.point(toWorld(o, dx, dy))};
        emit(out, filled, c);
        return;
    }
    const double m = std::min(dx, dy);
    int r = std::isfinite(m) ? truncateToInt(m) : 0;
    r = std::max(0, std::min<int>(r, o.cornerRadius));
    const float rf = static_cast<float>(r);
    std::array<DevicePoint, 81> p{};
    struct Arc {
        float u, v, from, to;
    };
    const std::array<Arc, 4> arcs{Arc{dx - rf, dy - rf, theta - 90.0f, theta},
                                  Arc{dx - rf, -(dy - rf), theta, theta + 90.0f},
                                  Arc{-(dx - rf), -(dy - rf), theta + 90.0f, theta + 180.0f},
                                  Arc{-(dx - rf), dy - rf, theta - 180.0f, theta - 90.0f}};
    int k = 0;
    for (const auto& a : arcs) {
        const PointF c = toWorld(o, a.u, a.v);
        k += arcPoints(c.x, c.y, a.from, a.to, rf, k, 19, p, u.scale);
    }
    p[80] = u.end(p[0]);
    emit(out, filled, p);
}

// The arc from arcStart to arcEnd in n steps.
void flattenEllipse(const VectorObject& o, int n, bool filled, const Units& u,
                    std::vector<Primitive>& out) {
    const float dx = o.points[1].x;
    const float dy = o.points[1].y;
    std::array<DevicePoint, 81> p{};
    for (int i = 0; i <= n; ++i) {
        const float phi = o.arcStart + (o.arcEnd - o.arcStart) * static_cast<float>(i) / n;
        // Sampled a quarter turn on and recombined, as arcPoints does.
        const float t = static_cast<float>((phi + 45.0) * kDegToRad);
        const double c = tableCos(t);
        const double s = tableSin(t);
        const double cosPhi = (c + s) / kRootTwo;
        const double sinPhi = (s - c) / kRootTwo;
        p[static_cast<size_t>(i)] =
            u.point(toWorld(o, static_cast<float>(dx * cosPhi), static_cast<float>(-dy * sinPhi)));
    }
    emit(out, filled, std::span<const DevicePoint>(p.data(), static_cast<size_t>(n + 1)));
}

// The frame-based kinds: rectangles, ellipses and their templates. Templates add the handle
// line (and an ellipse template its vertical axis) and sample their ellipse coarser.
void flattenFramed(const VectorObject& o, int zoom, bool filled, const Units& u,
                   std::vector<Primitive>& out) {
    const auto kind = o.objectKind();
    const float tau = 80.0f / static_cast<float>(std::max(zoom, 1));
    if (kind == ObjectKind::Rectangle || kind == ObjectKind::RectangleTemplate) {
        flattenRectangle(o, filled, u, out);
        if (kind == ObjectKind::RectangleTemplate) emitHandleLine(o, tau, out);
        return;
    }
    const bool isTemplate = kind == ObjectKind::EllipseTemplate;
    if (isTemplate) {
        const float dy = o.points[1].y;
        emitHandleLine(o, tau, out);
        const std::array<DevicePoint, 2> axis{device(toWorld(o, 0.0f, dy)),
                                              shifted(device(toWorld(o, 0.0f, -dy)))};
        emit(out, false, axis);
    }
    flattenEllipse(o, isTemplate ? 20 : 80, filled, u, out);
}

// Spline samples of a free-form record with n >= 3 points into buf from `first`; the count
// written (0 when no curve could be built).
int splineSamples(const VectorObject& o, int n, std::span<DevicePoint> buf, int first,
                  const Units& u) {
    Spline s;
    if (!buildSpline(s, n, o.points.data(), 1)) return 0;
    const auto scale = static_cast<float>(u.scale);
    return sampleSpline(s, 1, n, first, kSplineStepsPerSegment, scale, scale, buf);
}

void flattenPlain(const VectorObject& o, int zoom, bool filled, const Units& u,
                  std::vector<Primitive>& out) {
    const int n = clampedCount(o);
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline: {
            if (n == 0) return;
            std::array<DevicePoint, kMaxPoints> p{};
            for (int i = 0; i < n; ++i)
                p[static_cast<size_t>(i)] = u.point(o.points[static_cast<size_t>(i)]);
            p[static_cast<size_t>(n - 1)] = u.end(p[static_cast<size_t>(n - 1)]);
            emit(out, filled, std::span<const DevicePoint>(p.data(), static_cast<size_t>(n)));
            return;
        }
        case ObjectKind::Rectangle:
        case ObjectKind::RectangleTemplate:
        case ObjectKind::Ellipse:
        case ObjectKind::EllipseTemplate:
            flattenFramed(o, zoom, filled, u, out);
            return;
        case ObjectKind::FreeForm: {
            if (n <= 1) return;
            int m = n;
            const auto& a = o.points[static_cast<size_t>(n - 1)];
            const auto& b = o.points[static_cast<size_t>(n - 2)];
            // While the tool rubber-bands, the last point repeats the one before it.
            if (a.x == b.x && a.y == b.y) m = n - 1;
            if (m <= 1) return;
            std::array<DevicePoint, (kSplineStepsPerSegment + 1) * (kMaxPoints - 1)> buf{};
            int count;
            if (m == 2) {
                buf[0] = u.point(o.points[0]);
                buf[1] = u.point(o.points[1]);
                count = 2;
            } else {
                count = splineSamples(o, m, buf, 0, u);
            }
            if (count <= 0) return;
            buf[static_cast<size_t>(count - 1)] = u.end(buf[static_cast<size_t>(count - 1)]);
            emit(out, filled, std::span<const DevicePoint>(buf.data(), static_cast<size_t>(count)));
            return;
        }
        default:
            return;
    }
}

// Appends a contour member's points; false when they do not fit.
bool appendMember(const VectorObject& m, const Units& u, std::vector<DevicePoint>& buf) {
    const int n = clampedCount(m);
    const auto kind = m.objectKind();
    if (kind == ObjectKind::Line || kind == ObjectKind::Polyline ||
        (kind == ObjectKind::FreeForm && n == 2)) {
        if (buf.size() + static_cast<size_t>(n) > static_cast<size_t>(kPointBufferSize))
            return false;
        for (int i = 0; i < n; ++i) buf.push_back(u.point(m.points[static_cast<size_t>(i)]));
        return true;
    }
    if (kind == ObjectKind::FreeForm && n > 2) {
        std::array<DevicePoint, (kSplineStepsPerSegment + 1) * (kMaxPoints - 1)> tmp{};
        const int count = splineSamples(m, n, tmp, 0, u);
        if (buf.size() + static_cast<size_t>(count) > static_cast<size_t>(kPointBufferSize))
            return false;
        buf.insert(buf.end(), tmp.begin(), tmp.begin() + count);
    }
    return true;
}

void flattenContour(const Drawing& table, const VectorObject& head, bool filled, const Units& u,
                    std::vector<Primitive>& out) {
    std::vector<DevicePoint> buf;
    if (!appendMember(head, u, buf)) return;
    // Links come from files and the clipboard: stop at a link that leaves the table or comes
    // back to a member already taken, so a broken chain cannot run away.
    std::vector<bool> seen(static_cast<size_t>(table.objectCount()), false);
    int next = head.nextLink;
    while (next >= 0 && next < table.objectCount() && !seen[static_cast<size_t>(next)]) {
        seen[static_cast<size_t>(next)] = true;
        const VectorObject& m = table.objectAt(next);
        if (!appendMember(m, u, buf)) return;  // more than the point buffer holds: refused
        next = m.nextLink;
    }
    if (buf.size() > 1) emit(out, filled, buf);
}

}  // namespace

RenderStyle styleFor(const VectorObject& o, int mode, const RenderSettings& s) {
    RenderStyle st;
    if (mode == kModeMask) {
        st.exclusiveOr = false;
        st.penColour = kOverlayWhite;
        return st;
    }
    if (s.previewMode) {
        st.exclusiveOr = false;
        st.noPen = o.penStyle == 5;
        st.dotted = o.penStyle == 2;
        st.penColour = o.penColour;
        const double w = o.lineWidth;
        st.penWidth = std::max(0, truncateToInt(std::isfinite(w) ? w : 0.0));
        st.fill = o.fillColour != kNoColour;
        st.fillColour = o.fillColour;
        return st;
    }
    st.dotted = mode == kModeSelected;
    st.penColour = s.drawColourWhite ? kOverlayWhite : kOverlayRed;
    return st;
}

void flattenObject(const Drawing& table, const VectorObject& o, int zoom, bool filledAllowed,
                   std::vector<Primitive>& out, bool shiftEnds) {
    const bool filled = filledAllowed && o.filled != 0;
    if (o.prevLink != -1) return;  // the first member draws the contour
    const Units screen{10.0, shiftEnds};
    if (o.nextLink != -1)
        flattenContour(table, o, filled, screen, out);
    else
        flattenPlain(o, zoom, filled, screen, out);
}

std::vector<DevicePoint> outlinePoints(const Drawing& table, const VectorObject& o, double scale) {
    std::vector<DevicePoint> points;
    const auto kind = o.objectKind();
    if (o.prevLink != -1 || kind == ObjectKind::RectangleTemplate ||
        kind == ObjectKind::EllipseTemplate)
        return points;
    const Units file{scale, false};
    std::vector<Primitive> prims;
    if (o.nextLink != -1)
        flattenContour(table, o, false, file, prims);
    else
        flattenPlain(o, 8, false, file, prims);
    if (!prims.empty()) points = std::move(prims.front().points);
    return points;
}

void drawObject(RenderBackend& backend, const Drawing& table, const VectorObject& o, int mode,
                const RenderSettings& s) {
    const RenderStyle st = styleFor(o, mode, s);
    std::vector<Primitive> prims;
    flattenObject(table, o, s.zoom, s.previewMode && mode != kModeMask, prims, s.shiftEnds);
    if (prims.empty()) return;
    backend.setStyle(st);
    for (const auto& p : prims) {
        if (p.polygon)
            backend.polygon(p.points);
        else
            backend.polyline(p.points);
    }
}

void drawDrawing(RenderBackend& backend, const Drawing& drawing, const RenderSettings& s) {
    for (int i = 0; i < drawing.objectCount(); ++i) {
        const auto& o = drawing.objectAt(i);
        drawObject(backend, drawing, o, kModeNormal, s);
        if (o.selected != 0) drawObject(backend, drawing, o, kModeSelected, s);
    }
}

BitRasteriser::BitRasteriser(uint8_t* bits, int width, int height, size_t stride, bool bottomUp,
                             double unitsPerPixel, bool ink)
    : bits_(bits),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(stride),
      bottomUp_(bottomUp),
      unitsPerPixel_(unitsPerPixel > 0 ? unitsPerPixel : 1.0),
      ink_(ink) {}

int64_t BitRasteriser::toPixel(int32_t v) const {
    return static_cast<int64_t>(std::floor(v / unitsPerPixel_ + 0.5));
}

void BitRasteriser::plot(int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const size_t row = static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y);
    uint8_t& b = bits_[row * stride_ + static_cast<size_t>(x >> 3)];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    if (style_.exclusiveOr)
        b ^= bit;
    else if (ink_)
        b |= bit;
    else
        b &= static_cast<uint8_t>(~bit);
}

namespace {

// Cuts the segment to the box [lo, hi] in both axes (Liang-Barsky); false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double lox, double loy, double hix,
                 double hiy) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lox, hix - x0, y0 - loy, hiy - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

}  // namespace

// Both ends included. Segments far outside are cut to the bitmap (plus a pixel) first, so a
// hostile coordinate costs no more steps than the bitmap is wide.
void BitRasteriser::line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const bool exact = x0 >= -1 && y0 >= -1 && x1 >= -1 && y1 >= -1 && x0 <= width_ &&
                       x1 <= width_ && y0 <= height_ && y1 <= height_;
    if (!exact) {
        double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
        if (!clipSegment(ax, ay, bx, by, -1, -1, width_, height_)) return;
        x0 = std::llround(ax);
        y0 = std::llround(ay);
        x1 = std::llround(bx);
        y1 = std::llround(by);
    }
    const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void BitRasteriser::polyline(std::span<const DevicePoint> pts) {
    if (pts.empty() || (style_.noPen && !style_.fill)) return;
    if (pts.size() == 1) {
        plot(toPixel(pts[0].x), toPixel(pts[0].y));
        return;
    }
    // Each segment without its end pixel, then the very last point: no pixel is set twice at
    // a joint, so exclusive-or drawing stays symmetric.
    const bool savedXor = style_.exclusiveOr;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const int64_t ax = toPixel(pts[i].x), ay = toPixel(pts[i].y);
        const int64_t bx = toPixel(pts[i + 1].x), by = toPixel(pts[i + 1].y);
        if (ax == bx && ay == by) continue;
        // Draw the whole segment, then undo its end pixel by toggling it back (xor) or leave it
        // (copy: setting a bit twice is harmless).
        line(ax, ay, bx, by);
        if (savedXor) plot(bx, by);
    }
    const int64_t ex = toPixel(pts.back().x), ey = toPixel(pts.back().y);
    // The end pixel, unless it closes onto the start pixel, which is already set.
    if (savedXor && (ex != toPixel(pts.front().x) || ey != toPixel(pts.front().y))) plot(ex, ey);
}

void BitRasteriser::polygon(std::span<const DevicePoint> pts) {
    if (pts.empty()) return;
    std::vector<DevicePoint> closed(pts.begin(), pts.end());
    if (!(closed.front() == closed.back())) closed.push_back(closed.front());
    polyline(closed);
}

void rasteriseOutlines(const Drawing& drawing, BitRasteriser& raster) {
    RenderSettings s;  // preview off: the mask mode never takes the real pens
    for (int i = 0; i < drawing.objectCount(); ++i)
        drawObject(raster, drawing, drawing.objectAt(i), kModeMask, s);
}

}  // namespace vistarel::vector
