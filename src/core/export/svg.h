// SVG export of the drawing.
//
// Every object goes through the drawing renderer exactly as the preview draws it (real pens,
// widths and fills, dotted pens, closed shapes filled with the winding rule), and each
// polyline or polygon it gives becomes one <polyline> or <polygon>. Coordinates are drawing
// units (a tenth of a millimetre) with the origin at the top left and y downwards, as in the
// EPS export; the width and height of the file are given in millimetres, so that the drawing
// keeps its size in other programs. Runs of consecutive objects of one group become a <g>.
//
// The page (also that of the PDF export) reaches from the origin, or from the leftmost and
// topmost mark where something lies beyond it, to the rightmost and lowest mark plus 5 units,
// every mark counting with half its pen. The x axis is stretched by the picture's vertical over
// horizontal resolution, as the EPS export stretches it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::exporting {

// The thinnest pen written, in device units (drawing units x 10): one picture pixel, the line
// the preview draws at 1:1 for a pen of width 0.
inline constexpr int32_t kThinnestPen = 10;

// In device units (drawing units x 10), whole drawing units; right > left and bottom > top.
struct DrawingPage {
    int64_t left = 0, top = 0, right = 10, bottom = 10;
    double aspect = 1.0;  // multiplies x on paper
    double widthMm() const { return double(right - left) * 0.01 * aspect; }
    double heightMm() const { return double(bottom - top) * 0.01; }
};

// The page of the drawing (see above); aspect as epsAspect gives it, 1 when not positive.
DrawingPage drawingPage(const vector::Drawing& drawing, double aspect);

// The whole file in `out`; the title names the file of `path` (without its folder). Cancelled
// when Esc was pressed in the progress window (the bytes are then incomplete).
common::Outcome writeSvg(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress);

// The writer with the aspect given directly; false when cancelled.
bool writeSvgBytes(const vector::Drawing& drawing, double aspect, const std::string& path,
                   std::vector<uint8_t>& out, common::Progress& progress);

// Text as XML character data or attribute value: markup characters escaped, control
// characters XML cannot carry and bytes that are not UTF-8 replaced by U+FFFD.
std::string xmlText(const std::string& text);

}  // namespace vistarel::exporting
