// vistarel-convert with a drawing as input: read a .VMG drawing, write it in the format
// the output's extension names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::cli {

// Turns a drawing into the bytes of one output format; false when it cannot be written.
using DrawingWriter = bool (*)(const vector::Drawing& drawing, std::vector<uint8_t>& out);

struct DrawingFormat {
    const char* extension;  // ".VMG"
    DrawingWriter writer;
};

// Null when no drawing format is written with that extension.
DrawingWriter findDrawingWriter(const std::string& upperExtension);

// Runs the drawing path; returns the exit status (0 done, 1 refused input or failed output,
// 2 usage error). Picture operations do not apply to drawings.
int convertDrawing(const std::string& input, const std::string& output, bool hasOperations);

}  // namespace vistarel::cli
