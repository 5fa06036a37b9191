/*
 * Implements --convert in two stages. convertOption checks the raster and size values and keeps
 * them as text in job.settings; convertOperation reads them back, adds the target type and calls
 * convertPicture. The second stage uses the same parsers as the first and relies on their having
 * accepted the text.
 */
#include "cli/ops_convert.h"

#include <charconv>

#include "core/common/messages.h"
#include "core/processing/convert.h"

namespace vistarel::cli {

namespace {

using document::PictureType;
using processing::ScreenType;

// The value is a plain int so that one lookUp serves tables of two different enum types; the user
// of an entry casts it back.
struct Named {
    const char* name;
    int value;
};

// "stucki" names the same error diffusion as "fine": its weights are Stucki's.
constexpr Named kScreens[] = {
    {"fine", static_cast<int>(ScreenType::Fine)},   {"stucki", static_cast<int>(ScreenType::Fine)},
    {"dot", static_cast<int>(ScreenType::Dot)},     {"bayer", static_cast<int>(ScreenType::Bayer)},
    {"hline", static_cast<int>(ScreenType::HLine)}, {"vline", static_cast<int>(ScreenType::VLine)},
};

constexpr Named kTargets[] = {
    {"bw", static_cast<int>(PictureType::BlackWhite)},
    {"grey", static_cast<int>(PictureType::Grey)},
    {"palette", static_cast<int>(PictureType::Palette)},
    {"colour", static_cast<int>(PictureType::TrueColour)},
};

// Compares exactly, case included. The result points into the constant table and needs no release;
// null means the name is unknown.
template <size_t N>
const Named* lookUp(const Named (&table)[N], const std::string& name) {
    for (const auto& n : table)
        if (name == n.name) return &n;
    return nullptr;
}

bool parseSide(const char* first, const char* last, uint32_t& out) {
    if (first == last) return false;
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

// "WxH" with both sides 1 .. 65535.
bool parseSize(const std::string& s, uint32_t& w, uint32_t& h) {
    // The first x divides the text: "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" for
    // the height, which fails.
    const size_t x = s.find('x');
    if (x == std::string::npos) return false;
    const char* b = s.data();
    // The width may already be written when the height is refused, so the outputs count only if
    // the result is true.
    return parseSide(b, b + x, w) && parseSide(b + x + 1, b + s.size(), h) && w >= 1 && h >= 1 &&
           w <= processing::kMaxConvertSide && h <= processing::kMaxConvertSide;
}

}  // namespace

std::string convertOption(Job& job, const std::string& name, const std::string& value,
                          bool& known) {
    known = true;
    if (name == "--dither") {
        if (!lookUp(kScreens, value)) return "--dither: fine, dot, bayer, hline, vline oder stucki";
    } else if (name == "--size") {
        uint32_t w = 0, h = 0;
        if (!parseSize(value, w, h)) return "--size: BREITExHÖHE, je 1 bis 65535";
    } else {
        known = false;
        return "";
    }
    // Only checked text gets here. If the option is repeated, the last value wins.
    job.settings[name] = value;
    return "";
}

std::string convertOperation(Job& job, const std::string& target) {
    const Named* t = lookUp(kTargets, target);
    if (!t) return "--convert: bw, grey, palette oder colour";
    // Settings not given keep the defaults of BlackWhiteOptions.
    processing::BlackWhiteOptions options;
    // The lookup is dereferenced without a null test because convertOption stores only names found
    // in the same table.
    if (auto it = job.settings.find("--dither"); it != job.settings.end())
        options.screen = static_cast<ScreenType>(lookUp(kScreens, it->second)->value);
    // The result can be ignored for the same reason: the stored text has already passed parseSize.
    if (auto it = job.settings.find("--size"); it != job.settings.end())
        parseSize(it->second, options.width, options.height);
    const auto converted = processing::convertPicture(
        job.picture, static_cast<PictureType>(t->value), options, job.progress);
    return converted.message();
}

}  // namespace vistarel::cli
