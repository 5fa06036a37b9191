/*
 * Adapts the picture commands to the batch tool's operation signature. Each operation parses its
 * text argument if it has one, runs the command on job.picture in place and lets report turn the
 * outcome into "" or a message. The check functions use the same parsers without touching a
 * picture, so that a bad argument can be refused before any work starts.
 */
#include "cli/ops_processing.h"

#include <charconv>

#include "core/common/messages.h"
#include "core/processing/colourise.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"

namespace vistarel::cli {

namespace {

// Turns an operation's outcome into the batch tool's answer: "" when done, else the text
// (a type the operation does not take, memory). There is no Esc in the batch tool.
std::string report(const common::Outcome& r) {
    if (r.isDone()) return "";
    // A failure without a text of its own must not be returned as "", which would read as success.
    return r.message().empty() ? msg::kNotForPictureType : r.message();
}

// kind is written only when the result is true. Callers pass an uninitialised variable and must
// not use it after false.
bool parseFilter(const std::string& arg, processing::FilterKind& kind) {
    using processing::FilterKind;
    if (arg == "mean")
        kind = FilterKind::Mean;
    else if (arg == "sharpen")
        kind = FilterKind::Sharpen;
    else if (arg == "edge")
        kind = FilterKind::Edge;
    else if (arg == "median")
        kind = FilterKind::Median;
    else
        return false;
    return true;
}

// "R,G,B" with each part 0..255.
bool parseColour(const std::string& arg, processing::ColourValue& colour) {
    int parts[3];
    const char* p = arg.data();
    const char* end = arg.data() + arg.size();
    // For "255,128,0" the first round reads 255 and stops at the comma, and the following rounds
    // step over a comma before reading. "1,,2" fails because no digit follows the first comma.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return false;
            ++p;
        }
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
        // ec is tested first because from_chars leaves parts[i] unset on an error. Parsing as int
        // lets -1 and 300 come through as numbers, to be refused by the range test.
        if (ec != std::errc() || next == p || parts[i] < 0 || parts[i] > 255) return false;
        p = next;
    }
    // Refuses anything after the third number, such as "1,2,3,4" or a trailing blank.
    if (p != end) return false;
    // The range test above guarantees that the casts to uint8_t lose nothing.
    colour = processing::colourValue(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                                     static_cast<uint8_t>(parts[2]));
    return true;
}

}  // namespace

// Shares parseFilter with opFilter, so the check and the operation accept the same names.
std::string checkFilterArg(const std::string& arg) {
    processing::FilterKind kind;
    return parseFilter(arg, kind) ? "" : "--filter: mean, sharpen, edge oder median";
}

std::string checkMirrorArg(const std::string& arg) {
    return arg == "h" || arg == "v" ? "" : "--mirror: h oder v";
}

// Serves both --colourise and --shade, which is why the message names neither option.
std::string checkColourArg(const std::string& arg) {
    processing::ColourValue colour;
    return parseColour(arg, colour) ? "" : "Farbe: R,G,B mit Werten von 0 bis 255";
}

std::string opInvert(Job& job, const std::string&) {
    return report(processing::invertCommand(job.picture));
}

std::string opEqualize(Job& job, const std::string&) {
    return report(processing::equaliseCommand(job.picture, job.progress));
}

std::string opFilter(Job& job, const std::string& arg) {
    processing::FilterKind kind;
    // The argument arrives as text again and is parsed anew; if that fails, the check supplies the
    // usage message.
    if (!parseFilter(arg, kind)) return checkFilterArg(arg);
    return report(processing::filterCommand(job.picture, kind, job.progress));
}

// Everything except "v" selects the horizontal axis, so the argument is expected to have passed
// checkMirrorArg.
std::string opMirror(Job& job, const std::string& arg) {
    const auto axis =
        arg == "v" ? processing::MirrorAxis::Vertical : processing::MirrorAxis::Horizontal;
    return report(processing::mirrorCommand(job.picture, axis));
}

std::string opRotate(Job& job, const std::string&) {
    return report(processing::rotateCommand(job.picture, job.progress));
}

// Differs from opShade only in the command it calls: this one colours uniformly, the other shaded.
std::string opColourise(Job& job, const std::string& arg) {
    processing::ColourValue colour;
    if (!parseColour(arg, colour)) return checkColourArg(arg);
    return report(processing::colouriseUniformCommand(job.picture, colour, job.progress));
}

std::string opShade(Job& job, const std::string& arg) {
    processing::ColourValue colour;
    if (!parseColour(arg, colour)) return checkColourArg(arg);
    return report(processing::colouriseShadedCommand(job.picture, colour, job.progress));
}

}  // namespace vistarel::cli
