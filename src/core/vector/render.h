// Turning drawing objects into device primitives, and drawing those primitives on a surface.
//
// Flattening is pure: every object (and, for the first member of a contour, the whole contour)
// becomes a short list of polylines and polygons in device units, which are drawing units x 10
// truncated to 32-bit integers. A backend then draws the list on its surface: the canvas (in
// the gui), a 1-bit bitmap (masks, the EPS preview) or a recorder for tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/vector/geometry.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

// Draw modes: 0 and 1 the normal wire frame, 2 a selected object (dotted), 3 a mask outline.
inline constexpr int kModeRubberBand = 0;
inline constexpr int kModeNormal = 1;
inline constexpr int kModeSelected = 2;
inline constexpr int kModeMask = 3;

inline constexpr uint32_t kOverlayRed = 0x000000FFu;  // 0x00BBGGRR
inline constexpr uint32_t kOverlayWhite = 0x00FFFFFFu;

struct RenderSettings {
    bool previewMode = false;      // real pens and fills instead of the exclusive-or wire frame
    bool drawColourWhite = false;  // wire frame in white instead of red
    int zoom = 8;                  // the view's zoom in eighths: sizes the templates' handle line
    bool shiftEnds = true;         // move open outlines' last point by one unit (GDI leaves it out)
};

// How a backend is to draw the primitives of one object.
struct RenderStyle {
    bool exclusiveOr = true;           // exclusive-or with the surface, else plain copy
    bool dotted = false;               // dotted pen
    bool noPen = false;                // outlines not drawn (pen style 5 in preview)
    uint32_t penColour = kOverlayRed;  // 0x00BBGGRR
    int32_t penWidth = 0;              // device units; 0 = one surface pixel
    bool fill = false;                 // polygons filled with the winding rule
    uint32_t fillColour = 0;           // 0x00BBGGRR
    bool operator==(const RenderStyle&) const = default;
};

// The pen and brush of an object in a mode. The mask mode always gives a one-pixel white
// copy pen without fill, whatever the preview switch says.
RenderStyle styleFor(const VectorObject& o, int mode, const RenderSettings& s);

struct Primitive {
    bool polygon = false;  // closed and fillable, else an open polyline
    std::vector<DevicePoint> points;
    bool operator==(const Primitive&) const = default;
};

// Flattens one object. Links are followed in `table` (the drawing the object belongs to, or
// whose contour it heads); a contour whose links leave the table, loop, or need more than
// kPointBufferSize points draws nothing. `filledAllowed` is false for the wire frame: fills
// count as unset and every closed shape comes out as a polyline.
// `shiftEnds` false keeps every point where it is (files that are read back).
void flattenObject(const Drawing& table, const VectorObject& o, int zoom, bool filledAllowed,
                   std::vector<Primitive>& out, bool shiftEnds = true);

// The outline of one object for a file export, as one list of points: what flattenObject
// gives, but in drawing units x `scale` truncated toward zero and without the screen's
// end-point shift, so closed outlines stay closed. Later contour members and templates give
// no points.
std::vector<DevicePoint> outlinePoints(const Drawing& table, const VectorObject& o, double scale);

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void setStyle(const RenderStyle& style) = 0;
    virtual void polyline(std::span<const DevicePoint> points) = 0;
    virtual void polygon(std::span<const DevicePoint> points) = 0;
};

// Draws one object in a mode (see above). Later members of a contour draw nothing: the first
// member draws the contour.
void drawObject(RenderBackend& backend, const Drawing& table, const VectorObject& o, int mode,
                const RenderSettings& s);

// The whole drawing as the canvas shows it: every object in mode 1, and each selected one
// right after in mode 2 (with the exclusive-or pens the dotted pen cancels every other dot).
void drawDrawing(RenderBackend& backend, const Drawing& drawing, const RenderSettings& s);

// Keeps every call for tests.
class RecordingBackend : public RenderBackend {
public:
    struct Call {
        RenderStyle style;
        Primitive primitive;
    };
    std::vector<Call> calls;
    void setStyle(const RenderStyle& style) override { style_ = style; }
    void polyline(std::span<const DevicePoint> p) override {
        calls.push_back({style_, {false, {p.begin(), p.end()}}});
    }
    void polygon(std::span<const DevicePoint> p) override {
        calls.push_back({style_, {true, {p.begin(), p.end()}}});
    }

private:
    RenderStyle style_;
};

// A 1-bit surface: one bit a pixel, most significant bit leftmost, rows `stride` bytes apart,
// stored bottom-up when `bottomUp` (as picture and mask rows are). Device points are divided
// by `unitsPerPixel` (10 for drawing coordinates on a picture-sized bitmap) and rounded.
// Lines are one pixel wide and include both ends; polygons are drawn as closed outlines, never
// filled; everything outside the bitmap is clipped. A plain style sets the bits to `ink`; an
// exclusive-or style inverts them pixel by pixel.
class BitRasteriser : public RenderBackend {
public:
    BitRasteriser(uint8_t* bits, int width, int height, size_t stride, bool bottomUp,
                  double unitsPerPixel = 10.0, bool ink = true);
    void setStyle(const RenderStyle& style) override { style_ = style; }
    void polyline(std::span<const DevicePoint> points) override;
    void polygon(std::span<const DevicePoint> points) override;
    // One line in pixel coordinates, both ends included.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);

private:
    void plot(int64_t x, int64_t y);
    int64_t toPixel(int32_t v) const;
    uint8_t* bits_;
    int width_, height_;
    size_t stride_;
    bool bottomUp_;
    double unitsPerPixel_;
    bool ink_;
    RenderStyle style_;
};

// Draws the outlines of all objects into a 1-bit bitmap in mask mode: one-pixel white lines,
// no fill, never the preview pens. This is what masks and previews made from the drawing use.
void rasteriseOutlines(const Drawing& drawing, BitRasteriser& raster);

}  // namespace vistarel::vector
