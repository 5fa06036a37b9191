/*
 * Checks how a Picture is packed into a device-independent bitmap block and how such blocks are
 * unpacked. Pictures with a known pixel pattern go through packPicture and unpackPicture and back.
 * Hand-built blocks, whose header, palette and rows may contradict each other, go through
 * unpackPicture alone, and a refused block must leave the existing picture untouched.
 */
#include "core/document/clipboard_dib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/common/endian.h"

using namespace vistarel::document;
using vistarel::common::getLE32;
using vistarel::common::putLE16;
using vistarel::common::putLE32;

namespace {

// The factor 37 is odd, so 256 consecutive bytes all differ (11, 48, 85 and so on) and a shifted
// row shows up.
Picture sample(PictureType t, uint32_t w, uint32_t h) {
    Picture p;
    EXPECT_TRUE(newPicture(p, t, w, h));
    for (size_t i = 0; i < p.imageBytes(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    // Red, green and blue must differ, since a full grey ramp would come back as Grey. Entry 10 is
    // 10, 5, 190; blue wraps from entry 201 on.
    if (t == PictureType::Palette)
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, uint8_t(i), uint8_t(i / 2), uint8_t(200 - i));
    return p;
}

// A 40-byte header block: bits, palette entries, rows.
std::vector<uint8_t> block(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                           uint32_t coloursUsed, size_t paletteEntries,
                           const std::vector<uint8_t>& rows) {
    // The image size at offset 20 stays zero, so unpackPicture has to work out the row size from
    // width and bit count.
    std::vector<uint8_t> b(40, 0);
    putLE32(&b[0], 40);
    putLE32(&b[4], static_cast<uint32_t>(w));
    putLE32(&b[8], static_cast<uint32_t>(h));
    putLE16(&b[12], 1);
    putLE16(&b[14], bits);
    putLE32(&b[16], compression);
    putLE32(&b[32], coloursUsed);
    // The count is separate from coloursUsed so that a test can announce one palette size and
    // supply another.
    for (size_t i = 0; i < paletteEntries; ++i)
        b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

}  // namespace

TEST(ClipboardDib, EveryTypeRoundTripsAtOddWidths) {
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour}) {
        for (uint32_t w : {1u, 3u, 5u, 33u}) {
            SCOPED_TRACE(testing::Message() << int(t) << " " << w);
            const Picture p = sample(t, w, 4);
            vistarel::common::ByteBlock b;
            ASSERT_TRUE(packPicture(p, b));
            // Two 4-byte entries for black and white, 256 for the 8-bit types. Black and white at
            // width 33 has 8-byte rows: 40 + 8 + 4 x 8 = 80 bytes.
            const size_t palette = t == PictureType::BlackWhite   ? 8
                                   : t == PictureType::TrueColour ? 0
                                                                  : 1024;
            ASSERT_EQ(b.size(), 40 + palette + p.stride() * 4);
            Picture q;
            ASSERT_TRUE(unpackPicture(b, q));
            EXPECT_EQ(q.pictureType, t);
            EXPECT_EQ(q.width(), w);
            EXPECT_EQ(0, std::memcmp(q.pixels.data(), p.pixels.data(), p.imageBytes()));
            EXPECT_EQ(0, std::memcmp(q.bitmapInfo.data() + 40, p.bitmapInfo.data() + 40, palette));
            vistarel::common::ByteBlock again;
            ASSERT_TRUE(packPicture(q, again));
            EXPECT_EQ(again, b);
        }
    }
}

TEST(ClipboardDib, PackWritesACleanHeaderWhateverBitmapInfoHolds) {
    Picture p = sample(PictureType::Grey, 7, 3);
    // packPicture must take none of these values over but derive the header from the picture: 7
    // grey pixels give 8-byte rows, so the image size is 24.
    BitmapHeader foreign = readBitmapHeader(p.bitmapInfo);
    foreign.size = 124;
    foreign.coloursUsed = 7;
    foreign.coloursImportant = 300;
    foreign.compression = 1;
    foreign.imageSize = 5;
    foreign.xPixelsPerMetre = 0;
    writeBitmapHeader(p.bitmapInfo, foreign);
    vistarel::common::ByteBlock b;
    ASSERT_TRUE(packPicture(p, b));
    EXPECT_EQ(getLE32(&b[0]), 40u);
    EXPECT_EQ(getLE32(&b[16]), 0u);
    EXPECT_EQ(getLE32(&b[20]), 8u * 3);
    EXPECT_EQ(getLE32(&b[24]), 11811u);
    EXPECT_EQ(getLE32(&b[32]), 256u);
    EXPECT_EQ(getLE32(&b[36]), 0u);
    Picture none;
    EXPECT_FALSE(packPicture(none, b));
}

TEST(ClipboardDib, ForeignBlocksBecomeTheRightPictures) {
    // In 0x5A the high nibble is the left pixel, hence 5. 0x7FFF has all five bits of each colour
    // set, hence 255. The pair 3, 4 is a run of three pixels of value 4, and 0, 1 ends the bitmap.
    // Three grey entries are no complete ramp, so that block becomes Palette.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        PictureType type;
        uint8_t firstPixel;  // top-left, as stored
    } cases[] = {
        {"grey ramp", block(2, 1, 8, 0, 0, 256, {9, 8, 0, 0}), PictureType::Grey, 9},
        {"short palette", block(2, 1, 8, 0, 3, 3, {2, 1, 0, 0}), PictureType::Palette, 2},
        {"4 bits", block(3, 1, 4, 0, 0, 16, {0x5A, 0x30, 0, 0}), PictureType::Palette, 5},
        {"top-down", block(1, -2, 8, 0, 0, 256, {7, 0, 0, 0, 6, 0, 0, 0}), PictureType::Grey, 7},
        {"16 bits, no palette", block(1, 1, 16, 0, 0, 0, {0xFF, 0x7F, 0, 0}),
         PictureType::TrueColour, 255},
        {"32 bits, no palette", block(1, 1, 32, 0, 0, 0, {1, 2, 3, 4}), PictureType::TrueColour, 1},
        {"run-length", block(3, 1, 8, 1, 0, 256, {3, 4, 0, 1}), PictureType::Grey, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        ASSERT_TRUE(unpackPicture(c.data, p));
        EXPECT_EQ(p.pictureType, c.type);
        EXPECT_EQ(p.pictureRow(0)[0], c.firstPixel);
        const BitmapHeader h = readBitmapHeader(p.bitmapInfo);
        EXPECT_EQ(h.size, 40u);
        EXPECT_GT(h.height, 0);
        EXPECT_EQ(h.xPixelsPerMetre, 11811);
        EXPECT_EQ(h.coloursUsed, c.type == PictureType::TrueColour ? 0u : 256u);
        EXPECT_EQ(h.imageSize, p.stride() * p.height());
    }
}

TEST(ClipboardDib, HostileBlocksAreRefusedAndThePictureKept) {
    Picture current = sample(PictureType::TrueColour, 5, 5);
    const std::vector<uint8_t> before(current.pixels.begin(), current.pixels.end());
    // 255 entries give 1020 of the 1024 palette bytes, and two 4-byte rows get 4 of their 8 bytes.
    // 65535 x 65535 x 4 is about 17 thousand million bytes, a size that no longer fits 32 bits.
    const std::vector<std::vector<uint8_t>> bad = {
        block(2, 1, 8, 0, 0, 255, {}),              // palette cut short
        block(2, 2, 8, 0, 0, 256, {1, 2, 0, 0}),    // rows cut short
        block(2, 1, 8, 0, 512, 256, {1, 2, 0, 0}),  // more colours than 8 bits index
        block(100000, 1, 24, 0, 0, 0, {}),          // too wide
        block(65535, 65535, 32, 0, 0, 0, {0}),      // rows far beyond the block
        block(2, 1, 8, 4, 0, 256, {1, 2, 0, 0}),    // JPEG body
        block(2, -1, 8, 1, 0, 256, {2, 1, 0, 1}),   // top-down runs
        block(2, 1, 32, 3, 0, 0, {}),               // bit fields without masks
        block(2, 1, 7, 0, 0, 128, {1, 0, 0, 0}),    // bit count 7
        {40, 0, 0},
        {},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(unpackPicture(bad[i], current)) << i;
        ASSERT_TRUE(current.hasPicture);
        EXPECT_EQ(current.pictureType, PictureType::TrueColour);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), current.pixels.begin())) << i;
    }
    vistarel::common::ByteBlock good;
    ASSERT_TRUE(packPicture(sample(PictureType::Palette, 3, 3), good));
    // Every shorter prefix must fail, from the empty one to the one that lacks only the last byte,
    // which is row padding. The whole block has 40 + 1024 + 3 x 4 = 1076 bytes.
    for (size_t n = 0; n < good.size(); ++n) {
        Picture p;
        EXPECT_FALSE(unpackPicture(std::span(good).first(n), p)) << n;
    }
}
