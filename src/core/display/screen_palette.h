// The two 256-entry screen palettes used on palette screens, and the 16 colours of the
// 16-colour screen. Entries 0-9 and 246-255 are the screen's static colours; the rest is ours.
#pragma once

#include <array>
#include <cstdint>

#include "core/document/picture.h"

namespace vistarel::display {

struct ScreenColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool reserved = false;  // may be animated (the calibration dialog changes 243-245)
    bool operator==(const ScreenColour&) const = default;
};
using ScreenPalette = std::array<ScreenColour, 256>;

// The twenty static colours of a standard 256-colour screen: 0-9, then 246-255.
extern const std::array<ScreenColour, 20> kStaticColours;

inline constexpr int kCubeFirst = 10;          // 6x6x6 colour cube, 10-225
inline constexpr int kGreyRampFirst = 226;     // 17 greys of the colour palette, 226-242
inline constexpr int kCalibrationFirst = 243;  // red, green, blue of the calibration dialog
inline constexpr int kGreyLevelsFirst = 10;    // 118 greys of the grey palette, 10-127
inline constexpr int kGreyLevelCount = 118;

struct ScreenPalettes {
    ScreenPalette colour;  // for palette and true-colour pictures
    ScreenPalette grey;    // for black-and-white and grey pictures
};

// `drawColour` is the overlay colour setting: 0 red, otherwise white. The upper half of the grey
// palette shows in that colour's scheme (black and white, or red).
ScreenPalettes buildScreenPalettes(int drawColour,
                                   const std::array<ScreenColour, 20>& statics = kStaticColours);

// Which palette a picture of this type is shown through.
const ScreenPalette& paletteFor(const ScreenPalettes& p, document::PictureType t);

// Sets entries 243, 244, 245 to (red, 0, 0), (0, green, 0), (0, 0, blue).
void animateCalibration(ScreenPalette& p, int red, int green, int blue);

// The colours of the 16-colour screen as the 16-colour path addresses them.
extern const std::array<ScreenColour, 16> kSixteenColours;

}  // namespace vistarel::display
