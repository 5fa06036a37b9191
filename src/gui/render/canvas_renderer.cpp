/*
 * Turns the application state into the view and settings that the core renderer takes, and carries
 * out that renderer's drawing calls with a QPainter on the canvas image. paintDrawing() sets up
 * the backend and starts the core renderer, which calls back into it. setStyle() has to come
 * before the shapes it applies to, since the painter keeps pen, brush and composition mode, and
 * polygon() consults the stored style.
 */
#include "gui/render/canvas_renderer.h"

#include "core/vector/render_overlay.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

namespace {

// Colours are 0x00BBGGRR with red in the lowest byte, so 0x000000FF gives QColor(255, 0, 0).
QColor colourOf(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

display::View viewOf(const AppState& state) {
    display::View v;
    // A zoom below 1 is raised to 1 here and in renderSettingsOf(), so transform and renderer work
    // with the same value.
    v.zoom = std::max(1, state.view.zoom);
    v.scrollX = state.view.scrollX;
    v.scrollY = state.view.scrollY;
    v.rulersShown = state.view.rulersShown;
    v.previewMode = state.view.previewMode;
    return v;
}

vector::RenderSettings renderSettingsOf(const AppState& state) {
    vector::RenderSettings s;
    s.previewMode = state.view.previewMode;
    s.drawColourWhite = state.settings.drawColour != 0;
    s.zoom = std::max(1, state.view.zoom);
    return s;
}

PainterBackend::PainterBackend(QImage& image, const display::View& view)
    : painter_(&image), transform_(display::drawingTransform(view)) {
    const auto clip = display::drawingClip(view, image.width(), image.height());
    painter_.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
    // Exclusive-or drawing removes a line by drawing the same pixels again, which needs hard edges
    // without blended pixels.
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PainterBackend::setStyle(const vector::RenderStyle& style) {
    style_ = style;
    if (style.exclusiveOr) {
        // Exactly the pen of the tools' exclusive-or feedback, so overlays meet these pixels.
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transform.
        painter_.setPen(QPen(colourOf(style.penColour), 0,
                             style.dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
        painter_.setBrush(Qt::NoBrush);
        return;
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (style.noPen) {
        painter_.setPen(Qt::NoPen);
    } else {
        // Pen widths are in device units (1/100 mm = a tenth of a picture pixel).
        const double w = style.penWidth / 10.0 * transform_.scale;
        // Below one pixel the width becomes 0, Qt's one-pixel pen, so thin lines stay visible. A
        // penWidth of 35 at scale 1 gives 3.5 pixels; at scale 0.25 it gives 0.875 and hence the
        // one-pixel pen.
        QPen pen(colourOf(style.penColour), w < 1.0 ? 0.0 : w,
                 style.dotted ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter_.setPen(pen);
    }
    if (style.fill)
        painter_.setBrush(colourOf(style.fillColour));
    else
        painter_.setBrush(Qt::NoBrush);
}

QPolygon PainterBackend::toCanvas(std::span<const vector::DevicePoint> points) const {
    QPolygon poly;
    poly.reserve(int(points.size()));
    for (const auto& p : points) {
        const auto c = vector::deviceToCanvas(transform_, p);
        poly << QPoint(c.x, c.y);
    }
    return poly;
}

void PainterBackend::polyline(std::span<const vector::DevicePoint> points) {
    if (points.empty()) return;
    const QPolygon poly = toCanvas(points);
    // A polyline needs two points to draw anything, so a single point is drawn as a dot.
    if (poly.size() == 1)
        painter_.drawPoint(poly[0]);
    else
        painter_.drawPolyline(poly);
}

void PainterBackend::polygon(std::span<const vector::DevicePoint> points) {
    if (points.empty()) return;
    if (style_.exclusiveOr) {
        // The wire frame never fills: a closed outline, closed as the tools' overlay closes it.
        std::vector<vector::DevicePoint> closed(points.begin(), points.end());
        // Points A, B, C become A, B, C, A. An outline that already ends on its first point is
        // left as it is, so no extra segment of zero length is added.
        if (!(closed.front() == closed.back())) closed.push_back(closed.front());
        polyline(closed);
        return;
    }
    painter_.drawPolygon(toCanvas(points), Qt::WindingFill);
}

void paintDrawing(QImage& image, const AppState& state) {
    // A painter cannot be opened on a null image, and an empty drawing needs none.
    if (image.isNull() || state.drawing.objectCount() == 0) return;
    PainterBackend b(image, viewOf(state));
    vector::drawDrawing(b, state.drawing, renderSettingsOf(state));
}

}  // namespace vistarel::gui
