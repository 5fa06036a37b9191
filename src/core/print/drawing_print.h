// Printing the drawing: its printed size for a magnification, the viewport that maps it onto
// the page, and the page's PostScript with the objects' own pens, widths and fills.
//
// One drawing unit is 0.1 mm at factor 1. The printed scale follows the picture's width and
// height (or the drawing area's without a picture), mapped onto a viewport of
// trunc(a x width x factor) x dpi / 254 device pixels across, a being the picture's vertical
// over horizontal resolution; objects beyond that area print beyond the viewport at the same
// scale. Everything is computed in 64 bits or doubles, so no factor overflows.
#pragma once

#include <cstdint>
#include <string>

#include "core/document/picture.h"
#include "core/print/print_job.h"
#include "core/vector/vector_object.h"

namespace vistarel::print {

// The largest coordinates of the drawing, measured from its origin: every point of lines,
// polylines and free forms, the centre plus the larger half extent of rectangles and ellipses
// (their rotation not considered).
struct DrawingReach {
    double maxX = 0.0, maxY = 0.0;
};
DrawingReach drawingReach(const vector::Drawing& drawing);

// Vertical over horizontal pixels per metre of the picture; 1 without a picture or when either
// resolution is not positive.
double resolutionRatio(const document::Picture& picture);

// The factor field (its first 8 characters) as a decimal number; 0 when it does not start with
// one or when the value is not finite.
double readFactor(const std::string& field);
// An origin field (its first 8 characters): the whole millimetres of its leading digits, so
// 12.5 reads 12; 0 without digits.
int64_t readOriginMm(const std::string& field);

// The size the dialog shows, in mm: 0.1 x ratio x maxX x factor across, 0.1 x maxY x factor
// down.
struct PrintedSize {
    double widthMm = 0.0, heightMm = 0.0;
};
PrintedSize printedSize(const DrawingReach& reach, double factor, double ratio);

// Device pixels on the page: the drawing's origin at (ox, oy); `areaX` x `areaY` drawing units
// (the picture's width and height) fill `vx` x `vy` pixels.
struct DrawingViewport {
    int64_t ox = 0, oy = 0, vx = 0, vy = 0;
    double areaX = 1.0, areaY = 1.0;
};
DrawingViewport drawingViewport(const document::Picture& picture, double factor, int64_t originXmm,
                                int64_t originYmm, Resolution r);

// The page's PostScript (after the job's prologue, which makes one unit one device pixel with
// y down): every object in table order as the preview draws it. An empty drawing or a
// viewport of size zero gives an empty page.
std::string drawingPostScript(const vector::Drawing& drawing, const DrawingViewport& viewport);

}  // namespace vistarel::print
