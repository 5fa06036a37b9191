/*
 * Builds two 256-entry palettes that share the same static colours at both ends and differ in
 * between. The colour palette is filled first and the grey one starts as a copy of it, so the
 * order matters. Callers then pick one by picture type, and the calibration entries can be changed
 * in place afterwards.
 */
#include "core/display/screen_palette.h"

#include <algorithm>

namespace vistarel::display {

const std::array<ScreenColour, 20> kStaticColours = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

// From entry 8 on, the index is 8 plus 1 for red, 2 for green and 4 for blue: 8 + 1 + 2 = 11 is
// yellow.
const std::array<ScreenColour, 16> kSixteenColours = {{
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

namespace {

ScreenColour greyOf(int v, bool reserved) {
    const auto c = static_cast<uint8_t>(v);
    return {c, c, c, reserved};
}

}  // namespace

ScreenPalettes buildScreenPalettes(int drawColour, const std::array<ScreenColour, 20>& statics) {
    ScreenPalettes p;
    ScreenPalette& c = p.colour;
    for (int i = 0; i < 10; ++i) {
        c[i] = statics[i];
        c[246 + i] = statics[10 + i];
        // Cleared even if the caller's static colours have the flag set, so these entries never
        // count as animatable.
        c[i].reserved = c[246 + i].reserved = false;
    }
    for (int i = 0; i < 216; ++i) {
        // Red varies fastest and blue slowest, which matches the index parts level, 6 * level and
        // 36 * level + 10 of the display tables.
        c[kCubeFirst + i] = {static_cast<uint8_t>((i % 6) * 51),
                             static_cast<uint8_t>(((i / 6) % 6) * 51),
                             static_cast<uint8_t>((i / 36) * 51), true};
    }
    for (int k = 0; k <= 16; ++k) c[kGreyRampFirst + k] = greyOf(255 * k / 16, true);
    // Black until animateCalibration sets them.
    for (int i = kCalibrationFirst; i <= 245; ++i) c[i] = {0, 0, 0, true};

    ScreenPalette& g = p.grey;
    // Only the static colours survive from this copy, since the two loops below overwrite 10 to
    // 245.
    g = c;
    for (int k = 0; k < kGreyLevelCount; ++k) g[kGreyLevelsFirst + k] = greyOf(255 * k / 117, true);
    for (int i = 128; i <= 245; ++i) {
        // With a white overlay the 118 entries split evenly: 59 black (128 to 186) and 59 white
        // (187 to 245).
        if (drawColour != 0)
            g[i] = greyOf(i <= 186 ? 0 : 255, true);
        else
            g[i] = {255, 0, 0, true};
    }
    return p;
}

const ScreenPalette& paletteFor(const ScreenPalettes& p, document::PictureType t) {
    using document::PictureType;
    // The result refers into p, so p must outlive it.
    return t == PictureType::BlackWhite || t == PictureType::Grey ? p.grey : p.colour;
}

void animateCalibration(ScreenPalette& p, int red, int green, int blue) {
    auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    p[kCalibrationFirst] = {level(red), 0, 0, true};
    p[kCalibrationFirst + 1] = {0, level(green), 0, true};
    p[kCalibrationFirst + 2] = {0, 0, level(blue), true};
}

}  // namespace vistarel::display
