/*
 * Precomputes, for one screen depth and three gamma settings, the look-up tables that turn channel
 * and grey values into screen values. A single call fills them all and returns them by value, with
 * no shared state. The cube tables split a channel value into the nearest of six levels and a
 * leftover error, whose shares for four neighbouring pixels are stored ready to add. The scroll
 * arithmetic at the end is independent of the tables.
 */
#include "core/display/display_tables.h"

#include <algorithm>
#include <cmath>

#include "core/display/view.h"

namespace vistarel::display {

namespace {

void buildGamma(std::array<uint8_t, 256>& table, int screenBits, int setting) {
    // The clamp keeps the divisor at 10 or more. A setting of 127 gives exponent 1, and larger
    // settings brighten the middle values.
    const double exponent = 127.0 / clampScreenGamma(setting);
    for (int e = 0; e < 256; ++e) {
        table[e] =
            screenBits >= 8
                ? static_cast<uint8_t>(static_cast<int>(255.0 * std::pow(e / 255.0, exponent)))
                : static_cast<uint8_t>(e);
    }
}

// Each quotient truncates on its own, so part of the error can be lost: 24 gives 10, 4, 7 and 1,
// together 22.
void fillSpread(ErrorSpread& s, int v, int error) {
    s.right[v] = static_cast<int16_t>(error * 7 / 16);
    s.belowLeft[v] = static_cast<int16_t>(error * 3 / 16);
    s.below[v] = static_cast<int16_t>(error * 5 / 16);
    s.belowRight[v] = static_cast<int16_t>(error / 16);
}

template <class T>
void repeatLast(std::array<T, kErrorTableSize>& a) {
    std::fill(a.begin() + 256, a.end(), a[255]);
}

void repeatLast(ErrorSpread& s) {
    repeatLast(s.right);
    repeatLast(s.belowLeft);
    repeatLast(s.below);
    repeatLast(s.belowRight);
}

}  // namespace

int clampScreenGamma(int value) { return std::clamp(value, kMinScreenGamma, kMaxScreenGamma); }

DisplayTables buildDisplayTables(int screenBits, int screenRed, int screenGreen, int screenBlue) {
    DisplayTables t;
    t.screenBits = screenBits;
    buildGamma(t.gammaRed, screenBits, screenRed);
    buildGamma(t.gammaGreen, screenBits, screenGreen);
    buildGamma(t.gammaBlue, screenBits, screenBlue);
    for (int e = 0; e < 256; ++e) {
        t.greyIndex[e] = static_cast<uint8_t>(117 * e / 255 + 10);
        // Capped at 16 so that white stays on the last grey (17 * 255 / 255 would be one past).
        t.videoLevel[e] = static_cast<int8_t>(std::min(17 * e / 255, 16) - 30);
    }
    for (int v = 0; v < 256; ++v) {
        const int level = (v + 26) / 51;
        // Adding 26 picks the nearest multiple of 51: 24 stays at level 0 with error 24, while 25
        // goes to level 1 with error -26.
        fillSpread(t.cubeError, v, (v + 26) % 51 - 26);
        // One entry from each of the three tables adds up to a palette index, at most 190 + 30 + 5
        // = 225.
        t.cubeBlue[v] = static_cast<uint8_t>(36 * level + 10);
        t.cubeGreen[v] = static_cast<uint8_t>(6 * level);
        t.cubeRed[v] = static_cast<uint8_t>(level);
        fillSpread(t.sixteenError, v, v <= 128 ? v : v - 255);
    }
    // Has to follow the loop, because it copies the finished entry 255 into 256 to 275.
    repeatLast(t.cubeError);
    repeatLast(t.cubeBlue);
    repeatLast(t.cubeGreen);
    repeatLast(t.cubeRed);
    repeatLast(t.sixteenError);
    return t;
}

int calibrationScroll(int value, int code, int thumbPosition) {
    switch (code) {
        case kScrollLineBack:
            value -= 1;
            break;
        case kScrollLineForward:
            value += 1;
            break;
        case kScrollPageBack:
            value -= 10;
            break;
        case kScrollPageForward:
            value += 10;
            break;
        case kScrollThumbPosition:
        case kScrollThumbTrack:
            value = thumbPosition;
            break;
        default:
            break;
    }
    // Codes not handled above leave the value alone, but it is still clamped.
    return std::clamp(value, 0, 255);
}

}  // namespace vistarel::display
