// The canvas as everything above the picture sees it: how canvas pixels map to picture pixels,
// and the exclusive-or feedback drawn on it. The drawing renderer, the tools and the display
// all build on this, so it sits below each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistarel::document {

// Exclusive-or feedback on the canvas, in canvas pixels.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void xorLine(int x0, int y0, int x1, int y1) = 0;
    virtual void xorRect(int x0, int y0, int x1, int y1) = 0;     // outline, corners inclusive
    virtual void xorEllipse(int x0, int y0, int x1, int y1) = 0;  // in the bounding box
    // The picture under a canvas rectangle changed: convert it again (picture pixels).
    virtual void pictureChanged(int px0, int py0, int px1, int py1) = 0;
    virtual void fullRepaint() = 0;
    // An exclusive-or polyline through canvas points (x, y pairs), solid or dotted, in a pen
    // colour 0x00BBGGRR. Drawn twice it cancels out.
    virtual void xorPolyline(std::span<const int> xy, bool dotted, uint32_t colour) {
        (void)dotted;
        (void)colour;
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            xorLine(xy[i - 2], xy[i - 1], xy[i], xy[i + 1]);
    }
};

// Records feedback; a shape drawn twice cancels out, so after a complete interaction the
// record must be empty.
class RecordingFeedback : public Feedback {
public:
    struct Shape {
        char kind;
        int a, b, c, d;
        bool operator==(const Shape&) const = default;
    };
    std::vector<Shape> shown;
    int pictureChanges = 0;
    int fullRepaints = 0;
    void xorLine(int x0, int y0, int x1, int y1) override { toggle({'L', x0, y0, x1, y1}); }
    void xorRect(int x0, int y0, int x1, int y1) override { toggle({'R', x0, y0, x1, y1}); }
    void xorEllipse(int x0, int y0, int x1, int y1) override { toggle({'E', x0, y0, x1, y1}); }
    void pictureChanged(int, int, int, int) override { ++pictureChanges; }
    void fullRepaint() override { ++fullRepaints; }
    // Each segment is kept on its own, dotted ones as 'D'.
    void xorPolyline(std::span<const int> xy, bool dotted, uint32_t) override {
        if (xy.size() == 2) toggle({dotted ? 'd' : 'p', xy[0], xy[1], xy[0], xy[1]});
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            toggle({dotted ? 'D' : 'L', xy[i - 2], xy[i - 1], xy[i], xy[i + 1]});
    }

private:
    void toggle(const Shape& s) {
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (*it == s) {
                shown.erase(it);
                return;
            }
        shown.push_back(s);
    }
};

// How canvas pixels map to picture pixels: picture = canvas * 8 / zoom + scroll, after the
// rulers' 20 pixels are taken off.
struct CanvasMapping {
    int zoom = 8;
    int scrollX = 0, scrollY = 0;
    int rulerOffset = 0;  // 20 with rulers shown
    double pictureX(int cx) const { return double(cx - rulerOffset) * 8.0 / zoom + scrollX; }
    double pictureY(int cy) const { return double(cy - rulerOffset) * 8.0 / zoom + scrollY; }
    int canvasX(double px) const { return int((px - scrollX) * zoom / 8.0) + rulerOffset; }
    int canvasY(double py) const { return int((py - scrollY) * zoom / 8.0) + rulerOffset; }
};

// The map from drawing coordinates (picture pixels as floats) to canvas pixels:
// canvas = origin + scale * drawing. The full repaint and the tools' feedback both use it, so
// that an overlay always meets the pixels it is to cancel.
struct DrawingTransform {
    double scale = 1;
    double originX = 0, originY = 0;
};

inline DrawingTransform drawingTransform(const CanvasMapping& m) {
    // Floating point throughout: integer products of zoom and picture size overflow 16 bits at
    // high zooms and misplace the drawing.
    DrawingTransform t;
    const double r = m.rulerOffset;
    t.scale = m.zoom / 8.0;
    t.originX = r - m.scrollX * t.scale;
    t.originY = r - m.scrollY * t.scale;
    return t;
}

}  // namespace vistarel::document
