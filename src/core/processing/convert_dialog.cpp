/*
 * Turns button indexes and edit texts into conversion targets, screens and a new S/W size. The
 * free functions are stateless lookups, while BlackWhiteSize holds the size being typed. An edit
 * is parsed and, while proportional, the other side is scaled from it. Unusable input raises no
 * error there but leaves a value that valid() refuses, so check valid() before using the size.
 */
#include "core/processing/convert_dialog.h"

#include <algorithm>
#include <limits>

#include "core/processing/convert.h"

namespace vistarel::processing {

using document::PictureType;

namespace {

// Truncates: width 321 of a 640 x 480 picture gives height 321 * 480 / 640 = 240. The 64-bit
// product cannot overflow, and a result past 32 bits saturates instead of wrapping.
uint32_t scaled(uint32_t value, uint32_t num, uint32_t den) {
    if (den == 0) return 0;
    const uint64_t v = uint64_t{value} * num / den;
    return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

ConvertDialogState convertDialogState(PictureType current) {
    ConvertDialogState s;
    s.currentText = document::typeText(current);
    for (size_t i = 0; i < kConvertTargets.size(); ++i)
        s.enabled[i] = conversionOffered(current, kConvertTargets[i]);
    return s;
}

PictureType convertTarget(int index) { return kConvertTargets[size_t(std::clamp(index, 0, 3))]; }

// Button order differs from the ScreenType codes (index 1 is HLine, code 4), so the index cannot
// simply be cast.
ScreenType ditherScreen(int index) {
    switch (index) {
        case 0:
            return ScreenType::Dot;
        case 1:
            return ScreenType::HLine;
        case 2:
            return ScreenType::Bayer;
        case 3:
            return ScreenType::VLine;
        default:
            return ScreenType::Fine;
    }
}

BlackWhiteSize::BlackWhiteSize(uint32_t pictureWidth, uint32_t pictureHeight)
    : pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight),
      width_(pictureWidth),
      height_(pictureHeight) {}

bool BlackWhiteSize::widthEdited(std::string_view text) {
    width_ = parseField(text);
    if (!proportional_) return false;
    // Scales from the picture's own size, not the previous values, so truncation does not build up
    // over edits.
    height_ = scaled(width_, pictureHeight_, pictureWidth_);
    return true;
}

bool BlackWhiteSize::heightEdited(std::string_view text) {
    height_ = parseField(text);
    if (!proportional_) return false;
    // The height edit is disabled while "Proportional" is on, so this only happens when a
    // caller passes a change of its own; the width edit then shows what will be used.
    width_ = scaled(height_, pictureWidth_, pictureHeight_);
    return true;
}

// Also catches a side scaled down to 0, such as height 1 * 1000 / 2000.
bool BlackWhiteSize::valid() const {
    return width_ >= 1 && height_ >= 1 && width_ <= kMaxConvertSide && height_ <= kMaxConvertSide;
}

std::string BlackWhiteSize::fieldText(uint32_t value) {
    std::string s = std::to_string(value);
    if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
    return s;
}

uint32_t BlackWhiteSize::parseField(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    // Rejects leftovers as in "12x" or "-5", and blank text.
    if (j != text.size() || i == text.size()) return 0;
    uint64_t v = 0;
    for (size_t k = i; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        v = v * 10 + static_cast<unsigned>(text[k] - '0');
        // Saturating keeps 4294967297 from wrapping to a valid 1.
        if (v > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(v);
}

}  // namespace vistarel::processing
