// Output ".PS": the picture's print job as a PostScript printer would receive it, with the
// print dialog's settings as options: --print-size WxH and --print-origin X,Y (mm), --screen,
// --gradation FILE.GRA and --dpi N.
#pragma once

#include <string>

#include "cli/cli.h"

namespace vistarel::cli {

bool isPrintOption(const std::string& name);
// Checks and keeps one of the options; "" or a usage error.
std::string printOption(Job& job, const std::string& name, const std::string& value, bool& known);
// Writes the print job to path; "" or the message for standard error.
std::string writePrintJob(Job& job, const std::string& path);

}  // namespace vistarel::cli
