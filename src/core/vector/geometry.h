// Geometry shared by every part of the drawing: the 4000-step sine and cosine tables, the
// rotated local frame of rectangles and ellipses, circular arcs flattened to device points,
// and new objects made from the drawing parameters.
//
// All trigonometry of the drawing goes through the tables, not through exact functions, so
// that the renderers, the exporters and the tools agree on every truncated device point.
#pragma once

#include <cstdint>
#include <span>

#include "core/vector/vector_object.h"

namespace vistarel::vector {

// One flattened point in device units (drawing units x 10 on the canvas).
struct DevicePoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// Size of the shared flattening buffer; contours that would need more are refused.
inline constexpr int kPointBufferSize = 6000;

inline constexpr int kTrigSteps = 4000;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kStepsPerRadian = 636.6197723675394;  // 4000 / 2pi
inline constexpr double kDegToRad = 0.017453292519944444;

// Truncation toward zero that never overflows: NaN gives 0, values beyond the range of
// int32 saturate. Device coordinates from hostile files must not reach a plain cast.
int32_t truncateToInt(double v);
int16_t truncateToInt16(double v);

// Table lookups. Angles in radians; non-finite angles count as 0.
float tableSin(float angleRad);
float tableCos(float angleRad);
// The raw table entry i (0 <= i < 4000) of sin(i * 2pi / 4000) and of the cosine.
float sinTableEntry(int i);
float cosTableEntry(int i);

// The local frame of a Rectangle or Ellipse: centre points[0], rotation in degrees.
PointF toWorld(const VectorObject& o, float u, float v);
PointF toLocal(const VectorObject& o, float x, float y);

// Writes segments+1 device points of the arc of radius r around (cx, cy) from startDeg to
// endDeg (counter-clockwise on the screen) into out from firstIndex on. Returns the number
// written, 0 when they do not fit. `scale` turns drawing units into the points' units (10 for
// device units; file exports take their own).
int arcPoints(float cx, float cy, float startDeg, float endDeg, float radius, int firstIndex,
              int segments, std::span<DevicePoint> out, double scale = 10.0);

// What a new template needs to know of the canvas: its client size in screen pixels and the
// view's zoom (in eighths) and scroll position (in picture pixels).
struct ViewFrame {
    int clientWidth = 640;
    int clientHeight = 480;
    int zoom = 8;
    float scrollX = 0.0f;
    float scrollY = 0.0f;
};

// Prepares o (normally the drawing's currentObject) as a new object of the given kind from
// the drawing parameters. A record that already is a placed Rectangle or Ellipse keeps its
// frame, so the next template appears where the last one was placed.
void initObjectFromParameters(VectorObject& o, ObjectKind kind, const DrawingParameters& p,
                              const ViewFrame& view);

}  // namespace vistarel::vector
