// Batch-tool operations on the whole picture: inversion, equalisation, the 3x3 filters,
// mirrors, rotation and colourising, with the program's rules on which picture types each
// takes.
#pragma once

#include <string>

#include "cli/cli.h"

namespace vistarel::cli {

std::string opInvert(Job& job, const std::string& arg);
std::string opEqualize(Job& job, const std::string& arg);
std::string opFilter(Job& job, const std::string& arg);  // mean|sharpen|edge|median
std::string opMirror(Job& job, const std::string& arg);  // h|v
std::string opRotate(Job& job, const std::string& arg);
std::string opColourise(Job& job, const std::string& arg);  // R,G,B
std::string opShade(Job& job, const std::string& arg);      // R,G,B

// Argument checks, run while the command line is read ("" = fine, else the usage error).
std::string checkFilterArg(const std::string& arg);
std::string checkMirrorArg(const std::string& arg);
std::string checkColourArg(const std::string& arg);

}  // namespace vistarel::cli
