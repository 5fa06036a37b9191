// --convert bw|grey|palette|colour, with --dither and --size for black-and-white.
#pragma once

#include <string>

#include "cli/cli.h"

namespace vistarel::cli {

// The --convert operation.
std::string convertOperation(Job& job, const std::string& target);

// --dither fine|dot|bayer|hline|vline|stucki and --size WxH. They hold wherever they stand on
// the command line. Sets known; returns "" or a usage error.
std::string convertOption(Job& job, const std::string& name, const std::string& value, bool& known);

}  // namespace vistarel::cli
