/*
 * Checks the pixel store of a Picture: row size, allocation, release, the single undo copy,
 * conversions of the pixel bytes and the default palette. Rows lie in memory from the bottom up,
 * which is what separates pictureRow from storageRow.
 */
#include "core/document/picture.h"

#include <gtest/gtest.h>

using namespace vistarel::document;

// Rows are rounded up to a multiple of 4 bytes: 33 one-bit pixels need 5 bytes and take 8, 3
// true-colour pixels need 9 and take 12.
TEST(Picture, RowStrideCases) {
    struct Case {
        uint32_t w;
        PictureType t;
        uint64_t stride;
    } cases[] = {
        {1, PictureType::BlackWhite, 4},  {33, PictureType::BlackWhite, 8},
        {3, PictureType::TrueColour, 12}, {5, PictureType::Grey, 8},
        {4, PictureType::Grey, 4},        {32, PictureType::BlackWhite, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowStrideFor(c.w, samplesFor(c.t), bitsFor(c.t)), c.stride) << c.w;
}

TEST(Picture, NewPictureIsWhiteWithTopRowAtLastMemoryRow) {
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::TrueColour}) {
        Picture p;
        ASSERT_TRUE(newPicture(p, t, 3, 2));
        EXPECT_TRUE(p.hasPicture);
        EXPECT_EQ(p.descriptor.imageBytes, p.stride() * 2);
        EXPECT_EQ(p.pictureRow(0), p.storageRow(1));
        for (size_t i = 0; i < p.imageBytes(); ++i) ASSERT_EQ(p.pixels[i], 0xFF);
        // The buffer must hold more than the picture: room for 15 further columns and 15 further
        // rows plus 4 bytes. For Grey that is 20 x 17 + 4 = 344.
        EXPECT_GE(p.pixels.size(), rowStrideFor(3 + 15, samplesFor(t), bitsFor(t)) * 17 + 4);
        const auto h = readBitmapHeader(p.bitmapInfo);
        EXPECT_EQ(h.bitCount, bitCountFor(t));
        EXPECT_EQ(h.xPixelsPerMetre, 11811);
        EXPECT_EQ(p.currentPath, "Neu");
    }
}

TEST(Picture, RefusesZeroAndOversizedPictures) {
    Picture p;
    EXPECT_FALSE(newPicture(p, PictureType::Grey, 0, 5));
    EXPECT_FALSE(newPicture(p, PictureType::Grey, 5, 0));
    EXPECT_FALSE(p.hasPicture);
    // allocatePicture must refuse a zero width too, since callers can fill the descriptor without
    // newPicture, as the four-bit test does.
    p.descriptor.width = 0;
    EXPECT_FALSE(allocatePicture(p));
    EXPECT_FALSE(p.hasPicture);
}

TEST(Picture, FreeingDropsTheUndoCopy) {
    Picture p;
    ASSERT_TRUE(newPicture(p, PictureType::Grey, 4, 4));
    saveUndo(p);
    EXPECT_TRUE(p.undoValid);
    p.pixels[0] = 7;
    freePicture(p);
    EXPECT_FALSE(p.undoValid);
    restoreUndo(p);  // no picture: nothing happens, nothing crashes
    EXPECT_FALSE(p.hasPicture);
}

TEST(Picture, UndoRestoresOnceThenIsGone) {
    Picture p;
    ASSERT_TRUE(newPicture(p, PictureType::Grey, 4, 4));
    saveUndo(p);
    p.pixels[0] = 7;
    restoreUndo(p);
    EXPECT_EQ(p.pixels[0], 0xFF);
    EXPECT_FALSE(p.undoValid);
    // This second change must survive, because restoreUndo does nothing once the copy is used up.
    p.pixels[0] = 9;
    restoreUndo(p);
    EXPECT_EQ(p.pixels[0], 9);
}

TEST(Picture, FlipRowsAndSwapRedBlue) {
    uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(flipRows(rows, 3, 9));
    EXPECT_EQ((std::vector<uint8_t>(rows, rows + 9)),
              (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    uint8_t px[] = {1, 2, 3, 4, 5, 6, 0, 0};
    swapRedBlue(px, 2, 1, 3, 8);
    EXPECT_EQ((std::vector<uint8_t>(px, px + 8)), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 0, 0}));
}

TEST(Picture, ExpandFourBitUnpacksNibblesAndOddWidth) {
    Picture p;
    p.pictureType = PictureType::Palette;
    p.descriptor.width = 3;
    p.descriptor.height = 2;
    p.descriptor.samplesPerPixel = 1;
    p.descriptor.bitsPerSample = 4;
    // Three 4-bit pixels take 2 bytes, rounded up to 4, so two rows need 8. The second row
    // therefore starts at pixels[4], and the low nibbles of 0x30 and 0xC0 are only filler.
    p.descriptor.imageBytes = 8;
    ASSERT_TRUE(allocatePicture(p));
    p.pixels[0] = 0x12;
    p.pixels[1] = 0x30;
    p.pixels[4] = 0xAB;
    p.pixels[5] = 0xC0;
    ASSERT_TRUE(expandFourBit(p));
    EXPECT_EQ(p.pictureType, PictureType::Palette);
    EXPECT_EQ(p.descriptor.bitsPerSample, 8);
    EXPECT_EQ(p.stride(), 4u);
    EXPECT_EQ(p.storageRow(0)[0], 1);
    EXPECT_EQ(p.storageRow(0)[1], 2);
    EXPECT_EQ(p.storageRow(0)[2], 3);
    EXPECT_EQ(p.storageRow(1)[0], 0xA);
    EXPECT_EQ(p.storageRow(1)[2], 0xC);
    EXPECT_EQ(readBitmapHeader(p.bitmapInfo).coloursUsed, 256u);
}

TEST(Picture, DefaultPalettes) {
    Picture p;
    ASSERT_TRUE(newPicture(p, PictureType::TrueColour, 1, 1));
    // The checks fit a cube of six levels, 51 apart, with red changing fastest: index = red + 6 x
    // green + 36 x blue. Entry 215 is 5 + 30 + 180, hence white, and entry 220 lies past the cube.
    auto e = p.paletteEntry(215);
    EXPECT_EQ(e.red, 255);
    EXPECT_EQ(e.green, 255);
    EXPECT_EQ(e.blue, 255);
    e = p.paletteEntry(1);
    EXPECT_EQ(e.red, 51);
    EXPECT_EQ(e.blue, 0);
    e = p.paletteEntry(36);
    EXPECT_EQ(e.blue, 51);
    EXPECT_EQ(p.paletteEntry(220).red, 0);
}
