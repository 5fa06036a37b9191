/*
 * Moves a query point onto a nearby feature of the drawing, or onto the strongest brightness
 * detail near it in a grey picture. For the drawing, snapPoint runs one Search through the
 * vertices of the current object and then through the objects from the last to the first, with one
 * search function per kind. These share the running best distance, so a later candidate has to
 * beat what earlier ones found, and the order of the calls decides ties. The picture search is
 * independent of all this.
 */
#include "core/vector/snap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/vector/geometry.h"
#include "core/vector/spline.h"

namespace vistarel::vector {

namespace {

// Distances are squared throughout. Since best starts at the snap radius, a point outside the
// radius is never accepted, and index stays -1 until something is found.
struct Search {
    PointF p;
    float best = kSnapRadiusSquared;
    PointF found{};
    int index = -1;

    static float dist2(PointF a, PointF b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
    void offerPoint(PointF c, int idx) {
        const float d = dist2(p, c);
        if (d < best) {
            best = d;
            found = c;
            index = idx;
        }
    }
    // Projects the query onto the endless line through a and b, then clamps the foot to the
    // segment's box. A segment has to beat the current best by more than the penalty, but the
    // distance stored is the one without it. When a and b coincide, a itself is the foot, which
    // avoids dividing by zero.
    void offerSegment(PointF a, PointF b, int idx) {
        const float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
        const float minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
        if (!(p.x > minX - kSnapBoxMargin && p.x < maxX + kSnapBoxMargin &&
              p.y > minY - kSnapBoxMargin && p.y < maxY + kSnapBoxMargin))
            return;
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float l2 = ex * ex + ey * ey;
        PointF f = a;
        if (l2 > 0.0f) {
            const float t = ((p.x - a.x) * ex + (p.y - a.y) * ey) / l2;
            f = {a.x + t * ex, a.y + t * ey};
        }
        if (!(dist2(p, f) + kSnapSegmentPenalty < best)) return;
        f.x = std::clamp(f.x, minX, maxX);
        f.y = std::clamp(f.y, minY, maxY);
        best = dist2(p, f);
        found = f;
        index = idx;
    }
};

// Limits a stored count to 0..kMaxPoints, so that loops over the points stay bounded whatever the
// object holds.
int countOf(const VectorObject& o) { return std::clamp<int>(o.pointCount, 0, kMaxPoints); }

void searchLines(Search& s, const VectorObject& o, int idx, bool excluded, const SnapSwitches& sw) {
    const int n = countOf(o);
    for (int k = 0; k < n; ++k) {
        const auto& v = o.points[static_cast<size_t>(k)];
        if (sw.vertices && !excluded) s.offerPoint(v, idx);
        if (sw.segments && !excluded && k < n - 1)
            s.offerSegment(v, o.points[static_cast<size_t>(k + 1)], idx);
    }
    // The loop above joins only neighbours, so a closed outline still needs its last point joined
    // to the first.
    if (o.closed != 0 && n > 1 && sw.segments && !excluded)
        s.offerSegment(o.points[static_cast<size_t>(n - 1)], o.points[0], idx);
}

void searchRectangle(Search& s, const VectorObject& o, int idx) {
    const float dx = o.points[1].x, dy = o.points[1].y;
    const PointF l = toLocal(o, s.p.x, s.p.y);
    // Working in the object's own frame makes the sides parallel to the axes, with points[1] as
    // the half extents; only the winning position is converted back.
    const float u = l.x, v = l.y;
    if (!(u >= -dx - kSnapBoxMargin && u <= dx + kSnapBoxMargin && v >= -dy - kSnapBoxMargin &&
          v <= dy + kSnapBoxMargin))
        return;
    const float vc = std::clamp(v, -dy, dy), uc = std::clamp(u, -dx, dx);
    struct Side {
        float d;
        PointF local;
    };
    // Each d is measured across its side only. With dx 10, dy 5 and the query at (12, 0), the
    // right side gives 4 and the local point (10, 0). At equal distances the side listed first
    // wins.
    const std::array<Side, 4> sides{
        Side{(u + dx) * (u + dx), {-dx, vc}}, Side{(v + dy) * (v + dy), {uc, -dy}},
        Side{(u - dx) * (u - dx), {dx, vc}}, Side{(v - dy) * (v - dy), {uc, dy}}};
    for (const auto& side : sides) {
        if (side.d < s.best) {
            s.best = side.d;
            s.found = toWorld(o, side.local.x, side.local.y);
            s.index = idx;
        }
    }
}

void searchEllipse(Search& s, const VectorObject& o, int idx, bool excluded,
                   const SnapSwitches& sw) {
    const float dx = o.points[1].x, dy = o.points[1].y;
    const PointF l = toLocal(o, s.p.x, s.p.y);
    const float u = l.x, v = l.y;
    if (!(u > -dx - kSnapBoxMargin && u < dx + kSnapBoxMargin && v > -dy - kSnapBoxMargin &&
          v < dy + kSnapBoxMargin))
        return;
    if (sw.segments && !excluded) {
        // Scaling (u, v) by dx * dy / rho puts it on the ellipse along the ray from the centre.
        // With dx 4, dy 2 and the query at (5, 0), rho is 10, the factor 0.8, the hit (4, 0) and d
        // 1. At the centre rho is 0 and there is no direction to follow.
        const float rho = std::sqrt((dx * v) * (dx * v) + (dy * u) * (dy * u));
        if (rho > 0.0f) {
            const float m = 1.0f - dx * dy / rho;
            const float d = (m * u) * (m * u) + (m * v) * (m * v);
            if (d < s.best) {
                s.best = d;
                s.found = toWorld(o, dx * dy * u / rho, dx * dy * v / rho);
                s.index = idx;
            }
        }
    }
    if (sw.vertices) {
        s.offerPoint(toWorld(o, dx, 0.0f), idx);
        s.offerPoint(toWorld(o, 0.0f, -dy), idx);
        s.offerPoint(toWorld(o, -dx, 0.0f), idx);
        s.offerPoint(toWorld(o, 0.0f, dy), idx);
    }
}

void searchFreeForm(Search& s, const VectorObject& o, int idx, bool excluded,
                    const SnapSwitches& sw) {
    if (excluded) return;
    const int n = countOf(o);
    if (sw.vertices)
        for (int k = 0; k < n; ++k) s.offerPoint(o.points[static_cast<size_t>(k)], idx);
    if (!sw.segments || n < 2) return;
    // The curve stays near its control points: sample it only when the query is close to them.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < n; ++k) {
        const double x = truncateToInt(o.points[static_cast<size_t>(k)].x);
        const double y = truncateToInt(o.points[static_cast<size_t>(k)].y);
        if (k == 0 || x < minX) minX = x;
        if (k == 0 || y < minY) minY = y;
        if (k == 0 || x > maxX) maxX = x;
        if (k == 0 || y > maxY) maxY = y;
    }
    if (!(s.p.x > minX - kSnapFreeFormMargin && s.p.x < maxX + kSnapFreeFormMargin &&
          s.p.y > minY - kSnapFreeFormMargin && s.p.y < maxY + kSnapFreeFormMargin))
        return;
    // Room for kSplineStepsPerSegment + 1 samples on each of at most kMaxPoints - 1 segments. If
    // the spline cannot be built, count stays 0 and no curve samples are offered.
    std::array<DevicePoint, (kSplineStepsPerSegment + 1) * (kMaxPoints - 1)> buf{};
    int count = 0;
    if (n == 2) {
        buf[0] = {truncateToInt(o.points[0].x), truncateToInt(o.points[0].y)};
        buf[1] = {truncateToInt(o.points[1].x), truncateToInt(o.points[1].y)};
        count = 2;
    } else {
        Spline sp;
        if (buildSpline(sp, n, o.points.data(), 1))
            count = sampleSpline(sp, 1, n, 0, kSplineStepsPerSegment, 1.0f, 1.0f, buf);
    }
    for (int i = 0; i < count; ++i)
        s.offerPoint({static_cast<float>(buf[static_cast<size_t>(i)].x),
                      static_cast<float>(buf[static_cast<size_t>(i)].y)},
                     idx);
}

}  // namespace

int snapPoint(const Drawing& drawing, PointF& point, int excludedObject, int excludedVertex,
              const SnapSwitches& sw) {
    Search s;
    s.p = point;
    const int count = drawing.objectCount();
    const auto& cur = drawing.currentObject;
    const auto curKind = cur.objectKind();
    if ((curKind == ObjectKind::Polyline || curKind == ObjectKind::FreeForm) && sw.vertices) {
        const int n = countOf(cur);
        // The current object's last point is left out. Its hits return count + 1, which no stored
        // object's index can equal.
        for (int k = 0; k < n - 1; ++k)
            if (k != excludedVertex) s.offerPoint(cur.points[static_cast<size_t>(k)], count + 1);
    }
    for (int i = count - 1; i >= 0; --i) {
        const auto& o = drawing.objectAt(i);
        const bool excluded = i == excludedObject;
        switch (o.objectKind()) {
            case ObjectKind::Line:
            case ObjectKind::Polyline:
                searchLines(s, o, i, excluded, sw);
                break;
            case ObjectKind::Rectangle:
                if (sw.vertices || sw.segments) searchRectangle(s, o, i);
                break;
            case ObjectKind::Ellipse:
                searchEllipse(s, o, i, excluded, sw);
                break;
            case ObjectKind::FreeForm:
                searchFreeForm(s, o, i, excluded, sw);
                break;
            default:
                break;
        }
    }
    // The radius is tested again because clamping in offerSegment can raise best: for a segment
    // from (0, 0) to (10, 0) and a query at (12, 0), the foot is at distance 0, but the clamped
    // point is at squared distance 4. On -1 the caller's point is unchanged.
    if (s.index < 0 || !(s.best < kSnapRadiusSquared)) return -1;
    point = s.found;
    return s.index;
}

int snapToPictureEdge(const document::Picture& picture, PointF& point) {
    if (!picture.hasPicture) return 0;
    const double w = static_cast<double>(picture.width());
    const double h = static_cast<double>(picture.height());
    // With a width of 100, x may run from 3 to 96, so candidates lie in 1..98 and their neighbours
    // in 0..99. Pictures under 7 pixels either way never pass.
    if (!(point.x >= 3 && point.y >= 3 && point.x <= w - 4 && point.y <= h - 4)) return 0;
    const int64_t px = std::llround(point.x);  // halves away from zero
    const int64_t py = std::llround(point.y);
    int64_t bestX = px, bestY = py;
    if (picture.pictureType == document::PictureType::Grey) {
        // A second difference across the pixel, horizontal plus vertical, in picture
        // orientation. The ring of 5 x 5 candidates and their neighbours stays inside the
        // picture by the border test above.
        auto g = [&](int64_t x, int64_t y) {
            return static_cast<int>(picture.pictureRow(static_cast<size_t>(y))[x]);
        };
        int best = 0;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                const int64_t x = px - 2 + j, y = py - 2 + i;
                // A pixel of 200 among four neighbours of 100 scores 800 - 400 = 400, and a flat
                // area scores 0. Only a strictly larger score replaces the best, so a flat area
                // keeps the rounded query pixel.
                const int r = 4 * g(x, y) - g(x - 1, y) - g(x + 1, y) - g(x, y - 1) - g(x, y + 1);
                if (std::abs(r) > best) {
                    best = std::abs(r);
                    bestX = x;
                    bestY = y;
                }
            }
        }
    }
    point = {static_cast<float>(bestX), static_cast<float>(bestY)};
    return 0;
}

}  // namespace vistarel::vector
