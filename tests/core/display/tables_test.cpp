/*
 * Checks the numbers behind the screen output: gamma curves, index and error tables, the colour
 * and grey palettes, and the calibration controls. Tables and palettes have to agree, because the
 * indices that buildDisplayTables produces address entries laid out by buildScreenPalettes. The
 * cube sums reach 10 to 225 and the grey indices 10 to 127, and the palette tests expect the
 * matching colours at those places. A change to one side therefore needs the same change on the
 * other. Each test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/display/display_tables.h"
#include "core/display/screen_palette.h"
#include "core/display/view.h"

using namespace vistarel::display;

TEST(DisplayTables, GammaFromTheScreenSettings) {
    const DisplayTables t = buildDisplayTables(24, 127, 160, 255);
    for (int e = 0; e < 256; ++e) EXPECT_EQ(t.gammaRed[e], e);  // 127: the identity
    // The exponent is 127 / setting, here 127 / 160 = 0.79375, and the result is truncated: 146.6
    // becomes 146.
    EXPECT_EQ(t.gammaGreen[127], static_cast<int>(255 * std::pow(127 / 255.0, 0.79375)));
    EXPECT_EQ(t.gammaGreen[0], 0);
    EXPECT_EQ(t.gammaGreen[255], 255);
    EXPECT_GT(t.gammaBlue[127], 127);  // a screen whose 50 % point lies high gets brightened
    // Fewer than 8 screen bits: no gamma at all.
    const DisplayTables low = buildDisplayTables(4, 10, 160, 255);
    // Red setting 10 would mean an exponent of 12.7 and a nearly black curve, so the identity
    // shows that the setting was ignored.
    for (int e = 0; e < 256; ++e) EXPECT_EQ(low.gammaRed[e], e);
}

TEST(DisplayTables, ScreenSettingsOutsideTheRangeAreClamped) {
    // The exponent divides by the setting: 0 must not divide by zero, and values beyond a
    // byte act as 255.
    const DisplayTables lo = buildDisplayTables(8, 0, -5, 9);
    // Eight screen bits are needed here: with fewer the curves would be the identity and the
    // comparison would prove nothing.
    const DisplayTables ten = buildDisplayTables(8, 10, 10, 10);
    EXPECT_EQ(lo.gammaRed, ten.gammaRed);
    EXPECT_EQ(lo.gammaGreen, ten.gammaGreen);
    EXPECT_EQ(lo.gammaBlue, ten.gammaBlue);
    const DisplayTables hi = buildDisplayTables(8, 1000, 255, 255);
    // Red was built from 1000 and green from 255, so equal curves show the upper clamp.
    EXPECT_EQ(hi.gammaRed, hi.gammaGreen);
    EXPECT_EQ(clampScreenGamma(3), 10);
    EXPECT_EQ(clampScreenGamma(300), 255);
}

TEST(DisplayTables, GreyIndexAndVideoLevel) {
    const DisplayTables t = buildDisplayTables(8, 160, 160, 160);
    EXPECT_EQ(t.greyIndex[0], 10);
    EXPECT_EQ(t.greyIndex[255], 127);
    // 117 * 128 / 255 is 58 in integer arithmetic, so the index is 68.
    EXPECT_EQ(t.greyIndex[128], 117 * 128 / 255 + 10);
    // Modulo 256, -30 is 226 and -14 is 242, the first and last of the 17 greys in the colour
    // palette; -13 would be 243.
    EXPECT_EQ(t.videoLevel[0], -30);
    EXPECT_EQ(t.videoLevel[254], 16 - 30);
    // White stays on the last grey: 17 * 255 / 255 - 30 would address a calibration colour.
    EXPECT_EQ(t.videoLevel[255], -14);
    for (int e = 1; e < 256; ++e) EXPECT_GE(t.videoLevel[e], t.videoLevel[e - 1]);
}

TEST(DisplayTables, ErrorTables) {
    const DisplayTables t = buildDisplayTables(8, 160, 160, 160);
    for (int v = 0; v < 256; ++v) {
        // Rounds to the nearest of six levels 51 apart: 24 gives level 0 and 25 gives level 1, so
        // the error runs from -26 to 24.
        const int level = (v + 26) / 51;
        const int error = v - 51 * level;  // what the cube shows is 51 * level
        // The Floyd-Steinberg weights 7, 3, 5 and 1 are truncated separately, so the parts may add
        // up to less than the error: 10 gives 4 + 1 + 3 + 0 = 8.
        ASSERT_EQ(t.cubeError.right[v], error * 7 / 16) << v;
        ASSERT_EQ(t.cubeError.belowLeft[v], error * 3 / 16) << v;
        ASSERT_EQ(t.cubeError.below[v], error * 5 / 16) << v;
        ASSERT_EQ(t.cubeError.belowRight[v], error / 16) << v;
        // One level step adds 1 for red, 6 for green and 36 for blue, 43 together. The base of 10
        // must be counted once only, giving 225 at level 5.
        ASSERT_EQ(t.cubeBlue[v] + t.cubeGreen[v] + t.cubeRed[v], 10 + 43 * level) << v;
        // Here a channel is either 0 or 255. 128 still counts as dark with error 128, and 129 as
        // bright with error -126.
        const int e16 = v <= 128 ? v : v - 255;
        ASSERT_EQ(t.sixteenError.right[v], e16 * 7 / 16) << v;
        ASSERT_EQ(t.sixteenError.belowRight[v], e16 / 16) << v;
    }
    // -182 / 16 is -11.375, so the entry is -11; a right shift would give -12.
    EXPECT_EQ(t.cubeError.right[25], -26 * 7 / 16);  // 25 shows as 51: truncated toward zero
    // Entries beyond 255 repeat the last one, so a value pushed above the byte range acts like
    // 255, whose error is 0.
    for (int v = 256; v < kErrorTableSize; ++v) {
        EXPECT_EQ(t.cubeError.below[v], t.cubeError.below[255]);
        EXPECT_EQ(t.cubeBlue[v], t.cubeBlue[255]);
        EXPECT_EQ(t.sixteenError.right[v], t.sixteenError.right[255]);
    }
}

TEST(ScreenPalettes, ColourPalette) {
    const ScreenPalettes p = buildScreenPalettes(0);
    const ScreenPalette& c = p.colour;
    // The 20 static colours are split, ten at each end of the palette.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(c[i], kStaticColours[i]);
        EXPECT_EQ(c[246 + i], kStaticColours[10 + i]);
    }
    EXPECT_EQ(c[10], (ScreenColour{0, 0, 0, true}));
    // Red varies fastest: the index is 10 + red + 6 * green + 36 * blue with levels 0 to 5, so 16
    // is the first green step and 46 the first blue one.
    EXPECT_EQ(c[11], (ScreenColour{51, 0, 0, true}));
    EXPECT_EQ(c[16], (ScreenColour{0, 51, 0, true}));
    EXPECT_EQ(c[46], (ScreenColour{0, 0, 51, true}));
    EXPECT_EQ(c[225], (ScreenColour{255, 255, 255, true}));
    // Apart from the first, the greys are 16 * k - 1, not evenly divided 255ths, so they are
    // spelled out.
    const int greys[] = {0,   15,  31,  47,  63,  79,  95,  111, 127,
                         143, 159, 175, 191, 207, 223, 239, 255};
    for (int k = 0; k <= 16; ++k)
        EXPECT_EQ(c[226 + k],
                  (ScreenColour{uint8_t(greys[k]), uint8_t(greys[k]), uint8_t(greys[k]), true}));
    for (int i = 243; i <= 245; ++i) EXPECT_TRUE(c[i].reserved);
}

TEST(ScreenPalettes, GreyPaletteFollowsTheDrawColour) {
    const ScreenPalettes red = buildScreenPalettes(0);
    const ScreenPalettes bw = buildScreenPalettes(1);
    for (int k = 0; k < 118; ++k) {
        // Undoes the grey index: value 128 gets index 68, so k = 58, which shows as 255 * 58 / 117
        // = 126.
        const auto v = static_cast<uint8_t>(255 * k / 117);
        EXPECT_EQ(red.grey[10 + k], (ScreenColour{v, v, v, true}));
    }
    EXPECT_EQ(red.grey[127], (ScreenColour{255, 255, 255, true}));
    for (int i = 128; i <= 245; ++i) {
        EXPECT_EQ(red.grey[i], (ScreenColour{255, 0, 0, true})) << i;
        // The 118 entries split into halves of 59: 128 to 186 black, 187 to 245 white.
        const uint8_t v = i <= 186 ? 0 : 255;
        EXPECT_EQ(bw.grey[i], (ScreenColour{v, v, v, true})) << i;
    }
    EXPECT_EQ(red.grey[0], kStaticColours[0]);
    EXPECT_EQ(red.grey[255], kStaticColours[19]);
    // Comparing addresses requires a reference into the given palettes; a returned copy would
    // fail.
    EXPECT_EQ(&paletteFor(red, vistarel::document::PictureType::Grey), &red.grey);
    EXPECT_EQ(&paletteFor(red, vistarel::document::PictureType::TrueColour), &red.colour);
}

TEST(Calibration, ScrollAndResult) {
    struct Case {
        int value, code, thumb, result;
    } cases[] = {
        {160, kScrollLineBack, 0, 159},
        {160, kScrollLineForward, 0, 161},
        {5, kScrollPageBack, 0, 0},
        {250, kScrollPageForward, 0, 255},
        {160, kScrollThumbPosition, 77, 77},
        {160, kScrollThumbTrack, 300, 255},
        {160, 7, 0, 160},
    };
    // Results stay in 0 to 255 and the unhandled code 7 changes nothing. Unlike scrollView, the
    // calibration follows thumb tracking too.
    for (const Case& c : cases)
        EXPECT_EQ(calibrationScroll(c.value, c.code, c.thumb), c.result) << c.code;
    // The scroll bar reaches down to 0, but the result has the same lower limit of 10 as
    // clampScreenGamma.
    EXPECT_EQ(calibrationResult(0), 10);
    EXPECT_EQ(calibrationResult(9), 10);
    EXPECT_EQ(calibrationResult(127), 127);

    ScreenPalette p = buildScreenPalettes(0).colour;
    // The blue setting 300 is beyond a byte and has to arrive as 255, not wrapped to 44.
    animateCalibration(p, 200, 100, 300);
    EXPECT_EQ(p[243], (ScreenColour{200, 0, 0, true}));
    EXPECT_EQ(p[244], (ScreenColour{0, 100, 0, true}));
    EXPECT_EQ(p[245], (ScreenColour{0, 0, 255, true}));
}
