// Tables through which the picture becomes screen pixels: per-channel gamma, the grey palette
// index, the live-video level and the error-diffusion tables of the palette and 16-colour
// screens. All inner loops of the display conversion are look-ups into these.
#pragma once

#include <array>
#include <cstdint>

namespace vistarel::display {

inline constexpr int kDefaultScreenGamma = 160;
inline constexpr int kMinScreenGamma = 10;
inline constexpr int kMaxScreenGamma = 255;
// Error tables reach 20 entries past 255; the converters clamp before every look-up anyway.
inline constexpr int kErrorTableSize = 256 + 20;

// The quotients of one error spread, per channel value (truncated toward zero).
struct ErrorSpread {
    std::array<int16_t, kErrorTableSize> right{};       // 7/16 to the next pixel in the row
    std::array<int16_t, kErrorTableSize> belowLeft{};   // 3/16
    std::array<int16_t, kErrorTableSize> below{};       // 5/16
    std::array<int16_t, kErrorTableSize> belowRight{};  // 1/16
};

struct DisplayTables {
    int screenBits = 24;
    std::array<uint8_t, 256> gammaRed{}, gammaGreen{}, gammaBlue{};
    std::array<uint8_t, 256> greyIndex{};  // grey level -> entry of the grey screen palette
    std::array<int8_t, 256> videoLevel{};  // live video: grey level -> offset of its grey entry
    // Palette screens: error after showing the nearest cube level, and the index parts
    // 36 * level + 10 (blue), 6 * level (green) and level (red).
    ErrorSpread cubeError;
    std::array<uint8_t, kErrorTableSize> cubeBlue{}, cubeGreen{}, cubeRed{};
    // 16-colour screens: error after showing the channel off (v <= 128) or on.
    ErrorSpread sixteenError;
};

// Clamps a screen gamma setting into 10 ... 255 (the gamma exponent divides by it).
int clampScreenGamma(int value);

// Builds every table for the screen depth and the three screen gamma settings (the 50 % points
// measured by the calibration dialog). Below 8 screen bits the gamma tables are the identity.
// Both error-table sets are always built, so either dithering path can run on any screen.
DisplayTables buildDisplayTables(int screenBits, int screenRed, int screenGreen, int screenBlue);

// The calibration dialog's arithmetic: one scroll-bar step on a channel value (line -1/+1,
// page -10/+10, thumb position and tracking set it), always within 0 ... 255; and the value
// stored on OK.
int calibrationScroll(int value, int code, int thumbPosition);
inline int calibrationResult(int value) { return clampScreenGamma(value); }

}  // namespace vistarel::display
