/*
 * Connects option names with the code behind them. Picture operations sit in a table with their
 * argument count, function and, for some, an argument check. Options that only set something up go
 * through applyWriterOption, which handles compression and quality itself and passes the others to
 * the convert and print modules. All of these functions answer "" for success and a message
 * otherwise.
 */
#include <cinttypes>
#include <cstdio>

#include "cli/cli.h"
#include "cli/ops_convert.h"
#include "cli/ops_print.h"
#include "cli/ops_processing.h"
#include "core/common/messages.h"

namespace vistarel::cli {

namespace {

std::string info(Job& job, const std::string&) {
    const auto& p = job.picture;
    const auto h = document::readBitmapHeader(p.bitmapInfo);
    char line[160];
    // Only the horizontal resolution is reported, rounded to whole dpi; snprintf cuts the text at
    // the buffer's end.
    std::snprintf(line, sizeof line, "%s %ux%u %.0f dpi", document::typeText(p.pictureType),
                  p.width(), p.height(), h.xPixelsPerMetre * document::kDpiPerPixelsPerMetre);
    // The line is collected in the job, not printed here, and describes the picture as it is at
    // this moment.
    job.infoLines.push_back(line);
    return "";
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid.
const std::vector<Operation>& operations() {
    // Each operation adds its line here.
    static const std::vector<Operation> ops = {
        {"--info", 0, info},
        {"--invert", 0, opInvert},
        {"--equalize", 0, opEqualize},
        {"--filter", 1, opFilter, checkFilterArg},
        {"--mirror", 1, opMirror, checkMirrorArg},
        {"--rotate", 0, opRotate},
        {"--colourise", 1, opColourise, checkColourArg},
        {"--shade", 1, opShade, checkColourArg},
        {"--convert", 1, convertOperation},
    };
    return ops;
}

// An empty answer has two meanings, told apart by known: true for an option accepted, false for a
// name that belongs to none of these groups.
std::string applyWriterOption(Job& job, const std::string& name, const std::string& value,
                              bool& known) {
    known = true;
    if (name == "--compression") {
        // Keeps prepareOutput from replacing the user's choice with the default for the picture
        // type.
        job.compressionGiven = true;
        if (value == "none")
            job.writeOptions.tiffCompression = formats::TiffCompression::None;
        else if (value == "lzw")
            job.writeOptions.tiffCompression = formats::TiffCompression::Lzw;
        else if (value == "packbits")
            job.writeOptions.tiffCompression = formats::TiffCompression::PackBits;
        else
            return "--compression: none, lzw oder packbits";
        return "";
    }
    if (name == "--quality") {
        // Only these exact texts reach stoi, so it cannot throw; "075" is refused.
        if (value == "30" || value == "75" || value == "100") {
            job.writeOptions.jpegQuality = std::stoi(value);
            return "";
        }
        return "--quality: 30, 75 oder 100";
    }
    if (name == "--dither" || name == "--size") return convertOption(job, name, value, known);
    if (isPrintOption(name)) return printOption(job, name, value, known);
    known = false;
    return "";
}

}  // namespace vistarel::cli
