/*
 * Checks painting a picture with one colour in two ways: shaded, where the paint is scaled by the
 * pixel's own brightness, and uniform, where the paint itself, its grey level, its nearest table
 * entry or plain white is written, depending on the picture type. The pictures are small enough to
 * work out by hand; each is changed in place by the call and then read back. Where the old pixels
 * matter, a copy is taken before the call. Channel 0 is blue and channel 2 red, while colourValue
 * takes red first.
 */
#include "core/processing/colourise.h"

#include "test_util.h"

namespace vistarel::processing::test {
namespace {

// Brightness is Y = (30 R + 59 G + 11 B) / 100 in integers, and each channel becomes paint * Y /
// 255, cut off rather than rounded. In the last case Y = 30, so blue is 50 * 30 / 255 = 5.88 -> 5,
// green 11.76 -> 11 and red 23.5 -> 23.
TEST(Colourise, ShadedCases) {
    struct Case {
        uint8_t b, g, r;     // pixel
        ColourValue paint;   //
        uint8_t eb, eg, er;  // expected
    } cases[] = {
        {255, 255, 255, colourValue(255, 128, 0), 0, 128, 255},
        {10, 200, 40, colourValue(255, 255, 255), 131, 131, 131},  // (110 + 11800 + 1200) / 100
        {10, 200, 40, colourValue(0, 0, 0), 0, 0, 0},
        {0, 0, 100, colourValue(200, 100, 50), 5, 11, 23},  // Y = 30
    };
    for (const auto& c : cases) {
        Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 1, 1));
        at(p, 0, 0, 0) = c.b, at(p, 0, 0, 1) = c.g, at(p, 0, 0, 2) = c.r;
        common::Progress progress;
        ASSERT_EQ(colouriseShadedCommand(p, c.paint, progress), common::Outcome::done());
        EXPECT_EQ(at(p, 0, 0, 0), c.eb);
        EXPECT_EQ(at(p, 0, 0, 1), c.eg);
        EXPECT_EQ(at(p, 0, 0, 2), c.er);
        EXPECT_TRUE(p.undoValid);
    }
}

// The other types are refused before anything is touched: neither the pixels nor the undo state
// may change.
TEST(Colourise, ShadedOnlyForTrueColour) {
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette}) {
        Picture p = randomPicture(t, 4, 4, 1);
        const auto before = p.pixels;
        common::Progress progress;
        EXPECT_EQ(colouriseShadedCommand(p, 0xFFFFFF, progress), notForThisPicture());
        EXPECT_EQ(p.pixels, before);
        EXPECT_FALSE(p.undoValid);
    }
}

TEST(Colourise, UniformWritesTheColourToTheSelectedPixels) {
    const ColourValue paint = colourValue(200, 23, 9);
    for (bool masked : {false, true}) {
        Picture p = randomPicture(PictureType::TrueColour, 5, 3, 2);
        if (masked) randomMask(p, 3);
        // The command overwrites the pixels in place, so the unselected ones can be checked only
        // against this copy.
        const Picture before = p;
        ScriptedProgress screen;
        common::Progress progress(&screen);
        ASSERT_EQ(colouriseUniformCommand(p, paint, progress), common::Outcome::done());
        EXPECT_EQ(screen.titles, std::vector<std::string>{"Bild konvertieren"});
        for (size_t y = 0; y < 3; ++y)
            for (size_t x = 0; x < 5; ++x) {
                // Without a mask every pixel counts as selected; with one, the unselected pixels
                // must keep all three channels.
                const bool sel = !masked || p.maskBit(x, y);
                EXPECT_EQ(at(p, x, y, 0), sel ? 9 : before.pictureRow(y)[3 * x]);
                EXPECT_EQ(at(p, x, y, 1), sel ? 23 : before.pictureRow(y)[3 * x + 1]);
                EXPECT_EQ(at(p, x, y, 2), sel ? 200 : before.pictureRow(y)[3 * x + 2]);
            }
    }
}

// The level is the same integer weighing as in the shaded case, cut off: 255 * 30 / 100 = 76.5 ->
// 76 for red, 150.45 -> 150 for green and 28.05 -> 28 for blue.
TEST(Colourise, UniformGreyUsesTheExactIntegerLevel) {
    // 0.30, 0.59 and 0.11 in floating point give 22 for (23, 23, 23).
    struct Case {
        ColourValue paint;
        uint8_t grey;
    } cases[] = {{colourValue(23, 23, 23), 23},
                 {colourValue(255, 0, 0), 76},
                 {colourValue(0, 255, 0), 150},
                 {colourValue(0, 0, 255), 28},
                 {colourValue(255, 255, 255), 255}};
    for (const auto& c : cases) {
        Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 2, 2));
        common::Progress progress;
        ASSERT_EQ(colouriseUniform(p, c.paint, progress), common::Outcome::done());
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(at(p, i % 2, i / 2), c.grey);
    }
}

TEST(Colourise, NearestPaletteEntry) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Palette, 2, 1));
    // Clears the whole table, so that the entries set below are the only ones that differ from
    // black.
    for (int i = 0; i < 256; ++i) p.setPaletteEntry(i, 0, 0, 0);
    p.setPaletteEntry(7, 255, 255, 255);
    p.setPaletteEntry(9, 100, 100, 100);
    p.setPaletteEntry(12, 100, 100, 100);  // same distance as 9: the lower index wins
    p.setPaletteEntry(40, 250, 0, 0);
    EXPECT_EQ(nearestPaletteIndex(p, colourValue(255, 255, 255)), 7);  // exact entry
    // Both entries are 10 + 5 + 0 = 15 away, so a search that replaced its best entry on equal
    // distance would return 12.
    EXPECT_EQ(nearestPaletteIndex(p, colourValue(110, 95, 100)), 9);   // tie between 9 and 12
    EXPECT_EQ(nearestPaletteIndex(p, colourValue(255, 0, 0)), 40);
    // Sums above 255 are compared in full: 455 beats 600 (in a byte they would be 199 and 88).
    for (int i = 0; i < 256; ++i) p.setPaletteEntry(i, 0, 0, 0);
    p.setPaletteEntry(6, 0, 0, 255);
    EXPECT_EQ(nearestPaletteIndex(p, colourValue(200, 200, 200)), 6);
    // The table was cleared again above, so 200 is now the only white entry and the expected
    // result of painting white.
    p.setPaletteEntry(200, 255, 255, 255);

    at(p, 0, 0) = 1;
    at(p, 1, 0) = 2;
    // Selects the right pixel alone; the left one must keep its index 1.
    setMaskBit(p, 1, 0);
    common::Progress progress;
    ASSERT_EQ(colouriseUniform(p, colourValue(255, 255, 255), progress), common::Outcome::done());
    EXPECT_EQ(at(p, 0, 0), 1);
    EXPECT_EQ(at(p, 1, 0), 200);
}

TEST(Colourise, UniformBlackWhiteTurnsSelectedPixelsWhite) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::BlackWhite, 12, 2));
    std::fill(p.pixels.begin(), p.pixels.begin() + p.imageBytes(), 0);
    setMaskBit(p, 0, 0);
    setMaskBit(p, 11, 1);
    common::Progress progress;
    // The paint is black, yet the selected pixels turn white: the colour has no say in a
    // black-and-white picture.
    ASSERT_EQ(colouriseUniform(p, colourValue(0, 0, 0), progress), common::Outcome::done());
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 12; ++x)
            EXPECT_EQ(bwAt(p, x, y), (x == 0 && y == 0) || (x == 11 && y == 1)) << x << "," << y;
    // With the mask switched off the bits set earlier no longer limit the painting. Whole bytes
    // are compared, so the spare bits after pixel 11 and the row padding must be set as well.
    p.maskState = 0;
    ASSERT_EQ(colouriseUniform(p, colourValue(0, 0, 0), progress), common::Outcome::done());
    for (size_t i = 0; i < p.imageBytes(); ++i) EXPECT_EQ(p.pixels[i], 0xFF);
}

}  // namespace
}  // namespace vistarel::processing::test
