// vistarel-convert with a drawing as input: read a .VMG drawing or a .WMF metafile and write it
// in the drawing format the output's extension names.
#pragma once

#include <string>

namespace vistarel::cli {

// Runs the drawing path; returns the exit status (0 done, 1 refused input or failed output,
// 2 usage error). Picture operations do not apply to drawings.
int convertDrawing(const std::string& input, const std::string& output, bool hasOperations);

}  // namespace vistarel::cli
