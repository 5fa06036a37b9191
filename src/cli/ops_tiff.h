// Output preparation for picture files: the writer options that follow the picture (the
// TIFF compression the program's dialog would preselect) and the checks of the netpbm kinds.
#pragma once

#include <string>

#include "cli/cli.h"

namespace vistarel::cli {

// Called right before the writer runs; "" when the output can be written, else the message.
std::string prepareOutput(Job& job, const std::string& upperExtension);

}  // namespace vistarel::cli
