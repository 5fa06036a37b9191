// Output preparation for picture files: the writer options that follow the picture (the
// TIFF compression the program's dialog would preselect).
#pragma once

#include "cli/cli.h"

namespace vistarel::cli {

// Called right before the picture is written.
void prepareOutput(Job& job);

}  // namespace vistarel::cli
