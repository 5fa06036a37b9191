/*
 * Turns the print options into a PostScript job file. printOption validates each value while it is
 * still text and keeps it in job.settings; writePrintJob later converts the stored texts into
 * PrintOptions, has the job built in memory and writes it to the path. The second step parses
 * without checking again, so whatever is stored under these names must have gone through
 * printOption.
 */
#include "cli/ops_print.h"

#include <charconv>
#include <cmath>
#include <new>
#include <optional>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/print/gradation.h"
#include "core/print/print_job.h"

namespace vistarel::cli {

namespace {

using processing::ScreenType;

struct NamedScreen {
    const char* name;
    ScreenType screen;
};

// "stucki" names the error diffusion of "fine", as --dither does.
constexpr NamedScreen kScreens[] = {
    {"fine", ScreenType::Fine},   {"stucki", ScreenType::Fine}, {"dot", ScreenType::Dot},
    {"bayer", ScreenType::Bayer}, {"hline", ScreenType::HLine}, {"vline", ScreenType::VLine},
};

// Names must match exactly; nullopt marks an unknown one.
std::optional<ScreenType> screenNamed(const std::string& name) {
    for (const auto& s : kScreens)
        if (name == s.name) return s.screen;
    return std::nullopt;
}

// A decimal number in the C locale, the whole text.
bool parseNumber(std::string_view s, double& out) {
    // from_chars does not accept a leading plus sign, so one is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // The fixed format leaves out exponents: "1e3" stops at the e and fails the end test. The
    // words "inf" and "nan" do parse, which is why isfinite is needed.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Splits at the first separator, so "10.5,20" gives 10.5 and 20. The first output may be set even
// when the second part fails.
bool parsePair(const std::string& s, char separator, double& a, double& b) {
    const size_t at = s.find(separator);
    if (at == std::string::npos) return false;
    const std::string_view v(s);
    return parseNumber(v.substr(0, at), a) && parseNumber(v.substr(at + 1), b);
}

// Both ends belong to the range.
bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

// Must name the same options as the branches of printOption, since applyWriterOption passes on
// only what is accepted here.
bool isPrintOption(const std::string& name) {
    return name == "--print-size" || name == "--print-origin" || name == "--screen" ||
           name == "--gradation" || name == "--dpi";
}

std::string printOption(Job& job, const std::string& name, const std::string& value, bool& known) {
    known = true;
    // The messages below spell out the limits as fixed text, so a changed constant needs changed
    // messages too.
    const double limit = print::kMaxPrintMillimetres;
    double a = 0, b = 0;
    if (name == "--print-size") {
        // Zero is refused for a size, but an origin may be zero or negative: "0x50" fails here
        // while "0,0" passes below.
        if (!parsePair(value, 'x', a, b) || !(a > 0) || !(b > 0) || a > limit || b > limit)
            return "--print-size: BREITExHÖHE in mm, je über 0 bis 2000";
    } else if (name == "--print-origin") {
        if (!parsePair(value, ',', a, b) || !inRange(a, -limit, limit) ||
            !inRange(b, -limit, limit))
            return "--print-origin: X,Y in mm, je -2000 bis 2000";
    } else if (name == "--screen") {
        if (!screenNamed(value)) return "--screen: fine, dot, bayer, hline, vline oder stucki";
    } else if (name == "--dpi") {
        int dpi = 0;
        // The whole text must be a number, so "", "600dpi" and values too large for an int are
        // refused. writePrintJob can therefore call stoi without expecting an exception.
        const auto r = std::from_chars(value.data(), value.data() + value.size(), dpi);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || dpi < 1 ||
            dpi > print::kMaxPrintDpi)
            return "--dpi: 1 bis 9600";
    } else if (name == "--gradation") {
        // Only an empty name is refused at this point; loadGradation is not called until the job
        // is written.
        if (value.empty()) return "--gradation: DATEI.GRA";
    } else {
        known = false;
        return "";
    }
    // A repeated option replaces the earlier value.
    job.settings[name] = value;
    return "";
}

// Starts from the defaults of PrintOptions and overrides what was given. The job is completed in
// memory before the path is touched, so a failure while building it leaves an existing file as it
// was.
std::string writePrintJob(Job& job, const std::string& path) {
    print::PrintOptions options;
    const auto& s = job.settings;
    // One number sets both axes.
    if (auto it = s.find("--dpi"); it != s.end())
        options.resolution.x = options.resolution.y = std::stoi(it->second);
    if (auto it = s.find("--print-origin"); it != s.end())
        parsePair(it->second, ',', options.placement.x0, options.placement.y0);
    // Without a size the dialog's first proposal: 50 mm wide, proportional height.
    options.placement.height = print::proportionalHeight(job.picture, options.placement.width);
    // Has to come after the proportional height, which would otherwise overwrite the height the
    // user asked for.
    if (auto it = s.find("--print-size"); it != s.end())
        parsePair(it->second, 'x', options.placement.width, options.placement.height);
    // The optional is dereferenced untested because printOption stored only known names.
    if (auto it = s.find("--screen"); it != s.end()) options.screen = *screenNamed(it->second);
    if (auto it = s.find("--gradation"); it != s.end())
        options.gradation = print::loadGradation(it->second);

    std::string text;
    const auto made = print::makePostScriptJob(job.picture, options, text, job.progress);
    if (!made.isDone()) return made.message();
    // The span built from this pointer refers to text itself, without its terminating zero, so
    // text must live until the write is done.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!common::writeFileAtomically(path, std::span<const uint8_t>(bytes, text.size())))
        return msg::kSaveFailed;
    return "";
}

}  // namespace vistarel::cli
