/*
 * Turns drawing primitives and loose lines into exclusive-or calls on the tools' feedback, in
 * canvas pixels. An object goes through showObjectOverlay into drawObject, which hands its style
 * and points to a FeedbackBackend that maps them and passes them on. Plain lines and vertex
 * markers skip the backend and map their drawing positions themselves.
 */
#include "core/vector/render_overlay.h"

#include <algorithm>
#include <cmath>

namespace vistarel::vector {

CanvasPoint deviceToCanvas(const document::DrawingTransform& t, DevicePoint p) {
    auto one = [&](double origin, int32_t d) {
        const double v = std::floor(origin + t.scale * (d / 10.0));
        // Far outside any canvas: keep it representable, the surface clips it anyway.
        return static_cast<int>(std::clamp(v, -1.0e8, 1.0e8));
    };
    return {one(t.originX, p.x), one(t.originY, p.y)};
}

// The transform is computed once here, so a changed scroll or zoom needs a new backend; the
// feedback is held by reference and must outlive it.
FeedbackBackend::FeedbackBackend(document::Feedback& f, const document::CanvasMapping& m)
    : feedback_(f), transform_(document::drawingTransform(m)) {}

void FeedbackBackend::polyline(std::span<const DevicePoint> points) {
    if (points.empty()) return;
    xy_.clear();
    for (const auto& p : points) {
        const CanvasPoint c = deviceToCanvas(transform_, p);
        xy_.push_back(c.x);
        xy_.push_back(c.y);
    }
    feedback_.xorPolyline(xy_, dotted_, colour_);
}

void FeedbackBackend::polygon(std::span<const DevicePoint> points) {
    if (points.empty()) return;
    std::vector<DevicePoint> closed(points.begin(), points.end());
    // Corners A, B, C go out as A, B, C, A; a list already ending on A stays as it is.
    if (!(closed.front() == closed.back())) closed.push_back(closed.front());
    polyline(closed);
}

void showObjectOverlay(document::Feedback& f, const document::CanvasMapping& m,
                       const Drawing& table, const VectorObject& o, int mode,
                       const RenderSettings& s) {
    FeedbackBackend b(f, m);
    RenderSettings wire = s;
    wire.previewMode = false;  // tools only run over the wire frame
    wire.zoom = m.zoom;
    drawObject(b, table, o, mode == kModeMask ? kModeNormal : mode, wire);
}

void drawXorLine(document::Feedback& f, const document::CanvasMapping& m, float x1, float y1,
                 float x2, float y2) {
    auto cx = [&](float x) {
        // Zoom counts eighths: x 100, scroll 20, zoom 16 and ruler offset 20 give 80 * 2 + 20 =
        // 180.
        return truncateToInt((x - m.scrollX) * m.zoom * 0.125) + m.rulerOffset;
    };
    auto cy = [&](float y) {
        return truncateToInt((y - m.scrollY) * m.zoom * 0.125) + m.rulerOffset;
    };
    f.xorLine(cx(x1), cy(y1), cx(x2), cy(y2));
}

void drawVertexMarker(document::Feedback& f, const document::CanvasMapping& m, float x, float y) {
    // Zoom 8 gives 3 units and zoom 16 gives 1.5, both 3 pixels; the max prevents division by
    // zero.
    const float h = 24.0f / static_cast<float>(std::max(m.zoom, 1));
    drawXorLine(f, m, x - h, y - h, x - h, y + h);  // left
    drawXorLine(f, m, x - h, y + h, x + h, y + h);  // bottom
    drawXorLine(f, m, x + h, y + h, x + h, y - h);  // right
    drawXorLine(f, m, x + h, y - h, x - h, y - h);  // top
}

}  // namespace vistarel::vector
