// The drawing on paper: a QPainter backend for the core renderer that draws the objects with
// their own pens, widths and fills (winding rule), in device units (drawing units x 10) mapped
// onto the painter's pixels by a scale and an offset. The printer and the PDF export use it.
#pragma once

#include <QPainter>
#include <QPolygonF>
#include <span>

#include "core/print/drawing_print.h"
#include "core/vector/render.h"

namespace vistarel::gui {

// Painter pixel = origin + device unit x scale, per axis.
struct PaperMapping {
    double originX = 0.0, originY = 0.0;
    double scaleX = 1.0, scaleY = 1.0;
};

// The mapping of a printed page: the drawing's origin at (ox, oy), the picture's area filling
// the viewport.
PaperMapping paperMappingOf(const print::DrawingViewport& v);

class DrawingPainter : public vector::RenderBackend {
public:
    DrawingPainter(QPainter& painter, const PaperMapping& mapping)
        : painter_(painter), m_(mapping) {}
    void setStyle(const vector::RenderStyle& style) override;
    void polyline(std::span<const vector::DevicePoint> p) override;
    void polygon(std::span<const vector::DevicePoint> p) override;

private:
    QPolygonF map(std::span<const vector::DevicePoint> p) const;
    QPainter& painter_;
    PaperMapping m_;
    vector::RenderStyle style_;
};

}  // namespace vistarel::gui
