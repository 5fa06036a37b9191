// Screen feedback of the drawing tools: objects, rubber-band lines and vertex markers drawn with
// exclusive-or on the canvas, so that drawing the same thing twice removes it again.
#pragma once

#include <vector>

#include "core/document/canvas.h"
#include "core/vector/render.h"

namespace vistarel::vector {

// A device point (drawing units x 10) on the canvas: floor(origin + scale * point / 10). Every
// path that puts the drawing on the canvas uses this, so an overlay always meets the pixels
// of the full repaint it is to cancel.
struct CanvasPoint {
    int x = 0, y = 0;
};
CanvasPoint deviceToCanvas(const document::DrawingTransform& t, DevicePoint p);

// A backend that draws through the tools' feedback in canvas pixels, always as exclusive-or
// wire frames (polygons as closed outlines).
class FeedbackBackend : public RenderBackend {
public:
    FeedbackBackend(document::Feedback& f, const document::CanvasMapping& m);
    void setStyle(const RenderStyle& style) override {
        dotted_ = style.dotted;
        colour_ = style.penColour;
    }
    void polyline(std::span<const DevicePoint> points) override;
    void polygon(std::span<const DevicePoint> points) override;

private:
    document::Feedback& feedback_;
    document::DrawingTransform transform_;
    bool dotted_ = false;
    uint32_t colour_ = kOverlayRed;
    std::vector<int> xy_;
};

// Draws one object on the canvas at once in a mode (0 rubber band, 1 normal, 2 dotted).
// Twice with the same object and mode leaves the canvas as it was.
void showObjectOverlay(document::Feedback& f, const document::CanvasMapping& m,
                       const Drawing& table, const VectorObject& o, int mode,
                       const RenderSettings& s);

// An exclusive-or line between two drawing positions.
void drawXorLine(document::Feedback& f, const document::CanvasMapping& m, float x1, float y1,
                 float x2, float y2);

// A square of 3 screen pixels half side around a drawing position: left, bottom, right, top.
void drawVertexMarker(document::Feedback& f, const document::CanvasMapping& m, float x, float y);

}  // namespace vistarel::vector
