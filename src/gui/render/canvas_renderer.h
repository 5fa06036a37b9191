// The drawing on the canvas: a QPainter backend for the core renderer that draws exclusive-or
// wire frames (red or white, dotted for selected objects) or, in preview mode, the objects'
// real pens and winding-rule fills.
#pragma once

#include <QImage>
#include <QPainter>

#include "core/display/view.h"
#include "core/vector/render.h"

namespace vistarel::gui {

struct AppState;

class PainterBackend : public vector::RenderBackend {
public:
    // Draws in canvas pixels of `image` for the view; clip: the area right of and below the
    // rulers.
    PainterBackend(QImage& image, const display::View& view);
    void setStyle(const vector::RenderStyle& style) override;
    void polyline(std::span<const vector::DevicePoint> points) override;
    void polygon(std::span<const vector::DevicePoint> points) override;

private:
    QPolygon toCanvas(std::span<const vector::DevicePoint> points) const;
    QPainter painter_;
    display::DrawingTransform transform_;
    vector::RenderStyle style_;
};

// The view of the application state as the core display code describes it.
display::View viewOf(const AppState& state);
// What the renderer needs of the settings and the view.
vector::RenderSettings renderSettingsOf(const AppState& state);

// Draws the whole drawing over the converted picture (the canvas's overlay hook).
void paintDrawing(QImage& image, const AppState& state);

}  // namespace vistarel::gui
