// Gradation files (".GRA"): a printed grey curve given by eleven control levels.
//
// The file is text; only its first 80 bytes count. Tokens are separated by blanks, tabs,
// commas and line ends; the first eleven are the levels p0 .. p10 (0 .. 100, in percent of
// white) at the grey levels 0, 25.5, 51, ... 255. Entry d of the table is
//     trunc(2.5 * pe + 0.1 * (d - 25 * e) * (pe+1 - pe)),  e = trunc(d / 25.5),
// with a missing twelfth level taken as 0, and entries 254 and 255 are white.
//
// Levels outside 0 .. 255 and table entries outside 0 .. 255 are clamped: letting them wrap as
// bytes printed near-white areas black. Fewer than eleven numbers, or a path that is not a
// readable regular file, give the identity table.
#pragma once

#include <string>
#include <string_view>

#include "core/processing/halftone.h"

namespace vistarel::print {

inline constexpr size_t kGradationFileBytes = 80;

processing::GradationTable gradationFromText(std::string_view text);
processing::GradationTable loadGradation(const std::string& path);

}  // namespace vistarel::print
