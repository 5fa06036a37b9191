// Binary CGM export of the drawing (version 1 elements): the metafile and picture
// descriptors, then per object its colours, widths and fill and one POLYLINE or POLYGON.
// Frames and curves are flattened first. Virtual device coordinates are 16-bit integers,
// y pointing up: 5 per drawing unit, or fewer when the drawing would not fit in 16 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::exporting {

// VDC units per drawing unit when the drawing fits.
inline constexpr double kCgmUnitsPerDrawingUnit = 5.0;
// The VDC extent written for drawings inside it: (0, -5000) to (5000, 0).
inline constexpr int kCgmDefaultExtent = 5000;

// The whole file in `out`. Esc is not looked at: the file is always complete.
common::Outcome writeCgm(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress);

// VDC units per drawing unit for a drawing whose points reach `maxAbs` drawing units from the
// origin: 5, or less so that every coordinate fits a signed 16-bit integer.
double cgmScaleFor(double maxAbs);

}  // namespace vistarel::exporting
