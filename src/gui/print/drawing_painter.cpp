/*
 * Draws vector shapes through a QPainter, scaled and shifted from device points to paper.
 * setStyle() must come before the shapes it applies to, as the pen and brush stay set until the
 * next call.
 */
#include "gui/print/drawing_painter.h"

#include <cmath>

namespace vistarel::gui {

namespace {

// Red is in the lowest byte: 0x0000FF is pure red.
QColor colourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// With areaX = 210 and vx = 4200 the scale is 4200 / 2100 = 2, so a point at x = 100 lands 200 to
// the right of ox.
PaperMapping paperMappingOf(const print::DrawingViewport& v) {
    return {double(v.ox), double(v.oy), double(v.vx) / (10.0 * v.areaX),
            double(v.vy) / (10.0 * v.areaY)};
}

void DrawingPainter::setStyle(const vector::RenderStyle& style) {
    style_ = style;
    if (style.noPen) {
        painter_.setPen(Qt::NoPen);
    } else {
        QPen pen(colourOf(style.penColour));
        // A mirrored axis has a negative scale, but a pen width must not be negative.
        pen.setWidthF(std::fabs(double(style.penWidth) * m_.scaleX));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (style.dotted) pen.setStyle(Qt::DotLine);
        painter_.setPen(pen);
    }
    painter_.setBrush(style.fill ? QBrush(colourOf(style.fillColour)) : QBrush(Qt::NoBrush));
}

void DrawingPainter::polyline(std::span<const vector::DevicePoint> p) {
    if (!style_.noPen) painter_.drawPolyline(map(p));
}

void DrawingPainter::polygon(std::span<const vector::DevicePoint> p) {
    // Winding fill keeps overlapping parts of one outline filled where the odd-even rule would
    // leave holes.
    painter_.drawPolygon(map(p), Qt::WindingFill);
}

QPolygonF DrawingPainter::map(std::span<const vector::DevicePoint> p) const {
    QPolygonF out;
    out.reserve(qsizetype(p.size()));
    for (const auto& d : p)
        out << QPointF(m_.originX + d.x * m_.scaleX, m_.originY + d.y * m_.scaleY);
    return out;
}

}  // namespace vistarel::gui
