// The view of the canvas: zoom, scroll position, visible extent and everything that follows
// from them by plain arithmetic (coordinate mapping, scroll steps, the visible part of a repaint,
// ruler ticks, auto-scrolling, the zoom tools). No drawing happens here; the canvas widget asks
// these functions and paints what they say.
//
// Coordinates: "canvas" pixels count from the canvas's top-left corner, including the 20-pixel
// ruler band when rulers are shown. "Area" pixels count from the picture's origin on the canvas,
// i.e. canvas pixels less the ruler band. One picture pixel covers zoom / 8 canvas pixels.
// Rectangles have exclusive right and bottom edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/canvas.h"

namespace vistarel::display {

inline constexpr int kUnitZoom = 8;    // 1:1
inline constexpr int kMinZoom = 1;     // 1:8
inline constexpr int kMaxZoom = 256;   // 32:1
inline constexpr int kRulerBand = 20;  // width of the rulers along the top and left edge
inline constexpr int kLineStep = 16;   // picture pixels per scroll-bar arrow click

// Scroll-bar codes as the canvas receives them from its scroll bars and from the tools.
inline constexpr int kScrollLineBack = 0;
inline constexpr int kScrollLineForward = 1;
inline constexpr int kScrollPageBack = 2;
inline constexpr int kScrollPageForward = 3;
inline constexpr int kScrollThumbPosition = 4;
inline constexpr int kScrollThumbTrack = 5;
inline constexpr int kScrollHalfForward = 32000;  // forward by half the visible extent
inline constexpr int kScrollHalfBack = 32001;     // back by half the visible extent

// What the next canvas repaint draws.
inline constexpr int kRepaintAll = -1;
inline constexpr int kRepaintBackground = -2;
inline constexpr int kRepaintOverlay = -3;

struct View {
    int zoom = kUnitZoom;  // eighths; a power of two from 1 to 256
    int scrollX = 0;       // picture column at the left edge of the picture area
    int scrollY = 0;       // picture row (from the top) at the top edge
    int visibleWidth = 0;  // picture columns and rows that fit, at most the picture's size
    int visibleHeight = 0;
    int scrollMaxX = 0;  // scroll ranges are 0 ... scrollMax
    int scrollMaxY = 0;
    int pictureWidth = 768;  // the size the view was laid out for (768x576 until a picture exists)
    int pictureHeight = 576;
    bool rulersShown = false;
    bool previewMode = false;
    int repaintMode = kRepaintAll;
    bool toolActive = false;
};

enum class Axis { Horizontal, Vertical };

struct CanvasRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return left >= right || top >= bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct PointF {
    double x = 0, y = 0;
};

// A zoom forced into the valid set: the largest power of two not above it, within 1 ... 256.
int normaliseZoom(int zoom);

// 20 with rulers, else 0.
inline int rulerOffset(const View& v) { return v.rulersShown ? kRulerBand : 0; }

// Recomputes visible extent and scroll ranges for a canvas client size and picture size and
// keeps the scroll position within the new ranges. Call after every change of client size,
// zoom, picture size or rulers.
void layoutView(View& v, int clientWidth, int clientHeight, int pictureWidth, int pictureHeight);

// One scroll-bar step along one axis.
struct ScrollStep {
    int oldPosition = 0;
    int newPosition = 0;
    // Canvas pixels the shown contents move: (old - new) * zoom / 8. When not exact (zoom
    // below 8 and a step that is not a multiple of 8 / zoom) the moved pixels would sample
    // other columns than a fresh repaint, so the caller repaints the whole area instead.
    int shiftPixels = 0;
    bool exactShift = true;
    bool changed() const { return oldPosition != newPosition; }
};
ScrollStep scrollView(View& v, Axis axis, int code, int thumbPosition = 0);

// Canvas pixel <-> picture pixel (floating point, as the tools and the position display use).
PointF canvasToPicture(const View& v, double canvasX, double canvasY);
PointF pictureToCanvas(const View& v, double pictureX, double pictureY);

// The tools' view of the canvas: zoom, scroll position and ruler offset.
document::CanvasMapping canvasMapping(const View& v);

// The map from drawing coordinates (picture pixels as floats) to canvas pixels:
// canvas = origin + scale * drawing.
using document::DrawingTransform;
DrawingTransform drawingTransform(const View& v);
// The clip of drawing output: everything right of and below the ruler band.
CanvasRect drawingClip(const View& v, int clientWidth, int clientHeight);

// The part of a repaint that shows picture pixels, in area pixels: the invalid rectangle (canvas
// pixels) less the ruler band, cut to the columns and rows that show a picture pixel at the
// current scroll position. Empty when nothing of the picture is there.
CanvasRect pictureArea(const View& v, CanvasRect invalid, int pictureWidth, int pictureHeight);

// Picture column and row that an area pixel shows (clamped into the picture).
int pictureColumnAt(const View& v, int areaX, int pictureWidth);
int pictureRowAt(const View& v, int areaY, int pictureHeight);

// Rulers. A tick is a line across the ruler band at `position` (x for the top ruler, y for the
// left one), drawn from `from` towards `to` with `to` itself not drawn.
struct RulerTick {
    int step = 0;  // 10, 50 or 100 picture pixels
    int position = 0;
    int from = 0, to = 0;
};
struct RulerLabel {
    enum class Anchor { CentreTop, LeftBaseline };
    int x = 0, y = 0;
    Anchor anchor = Anchor::CentreTop;
    std::string text;
};
struct RulerMarks {
    std::vector<RulerTick> ticks;
    std::vector<RulerLabel> labels;
};
// Fixed parts: the ruler line runs from (20, 32000) up to (19, 19) and on to (32000, 19);
// the unit text "mm" is centred at (10, 1).
inline constexpr const char* kRulerUnitText = "mm";
RulerMarks rulerMarks(const View& v, Axis axis);

// The scroll a dragging tool asks for when the mouse leaves the picture area. `areaX`/`areaY`
// are the mouse position in area pixels, `client` the canvas client rectangle. Sets
// repaintMode to kRepaintAll; the caller then applies the step with scrollView.
struct AutoScroll {
    bool requested = false;
    Axis axis = Axis::Horizontal;
    int code = 0;
};
AutoScroll autoScroll(View& v, int areaX, int areaY, CanvasRect client, int uiScale);

// Zoom tools. Both re-lay the view for the given client size; the caller rebuilds the display
// tables and repaints everything, also when the zoom did not change.
void zoomOut(View& v, int clientWidth, int clientHeight);
// Magnifier click: doubles the zoom up to 256 and centres on the picture position given.
void magnify(View& v, double cursorPosX, double cursorPosY, int clientWidth, int clientHeight);

// The largest zoom at which the whole picture fits into the client size (at least 1).
int fitZoom(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);

}  // namespace vistarel::display
