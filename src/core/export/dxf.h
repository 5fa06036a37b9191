// ASCII DXF export of the drawing: a HEADER section with the extents and an ENTITIES section
// with one POLYLINE (or a POINT) per object. Curves and frames are flattened in drawing units;
// colours, fills and groups are not carried over, the pen width becomes the polyline width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::exporting {

// DXF units per drawing unit, and per 1/100 mm of pen width.
inline constexpr double kDxfUnit = 0.0125;
inline constexpr double kDxfWidthUnit = 0.00039;

// The whole file in `out`, every line ended by CR LF. Cancelled when Esc was pressed in the
// progress window: the bytes are then incomplete and must not replace a file.
common::Outcome writeDxf(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress);

}  // namespace vistarel::exporting
