// The reader on hand-made files: both byte orders, strip layouts, sample layouts, colour
// maps, masks, stored objects, and the files it must refuse.
#include "core/formats/tiff_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/formats/stored_objects.h"
#include "core/formats/tiff_writer.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::PictureType;
using tifftest::TiffBuilder;

namespace {

using common::Outcome;
using common::Reason;

// existing stands for the number of objects already in the drawing; a value above 0 brings out the
// conflict that StoredObjects tests.
Outcome read(std::span<const uint8_t> file, formats::PictureFile& out, int existing = 0) {
    common::Progress progress;
    return formats::readTiffPicture(file, out, progress, {existing});
}

// Drops the reason for a refusal. Tests that care why a file was refused call read instead.
bool load(std::span<const uint8_t> file, formats::PictureFile& out, int existing = 0) {
    return read(file, out, existing).isDone();
}

// Neighbouring bytes differ by 31 or 32 modulo 256, and the i / 13 term keeps the sequence from
// repeating every 256 bytes. A row or strip put in the wrong place therefore shows up in a
// comparison. It starts 7, 38, 69.
std::vector<uint8_t> pattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed * 7 + i / 13);
    return v;
}

// Grey rows of a strip-by-strip file: w x h, rowsPerStrip (0: tag left out), strips as
// SHORT or LONG offsets.
std::vector<uint8_t> stripFile(bool big, uint32_t w, uint32_t h, uint32_t strips, uint32_t rps,
                               uint16_t offsetType, const std::vector<uint8_t>& rows) {
    TiffBuilder b(big);
    // Without RowsPerStrip the height is shared out rounded up: 100 rows in 3 strips give (100 +
    // 2) / 3 = 34.
    const uint32_t per = rps ? rps : (h + strips - 1) / strips;
    std::vector<uint32_t> offsets;
    for (uint32_t j = 0; j < strips; ++j) {
        // The last strip takes what is left, for example 100 - 68 = 32 rows. The subtraction is
        // unsigned, so no strip may start beyond h; one that starts exactly at h comes out empty.
        const uint32_t first = j * per, n = std::min(per, h - first);
        offsets.push_back(b.blob({rows.begin() + first * w, rows.begin() + (first + n) * w}));
    }
    b.addShort(256, w);
    b.addShort(257, h);
    b.addShort(258, 8);
    b.addShort(262, 1);
    // No StripByteCounts tag is written, so the reader has to work out the strip lengths from the
    // rows.
    b.add(273, offsetType, offsets);
    if (rps) b.addLong(278, rps);
    return b.finish();
}

}  // namespace

TEST(TiffReader, BothByteOrdersReadTheSame) {
    struct Case {
        uint32_t spp, bps, photometric;
        PictureType type;
    } cases[] = {{1, 8, 1, PictureType::Grey},
                 {3, 8, 2, PictureType::TrueColour},
                 {1, 1, 1, PictureType::BlackWhite}};
    for (const auto& c : cases) {
        const uint32_t w = 13, h = 5;
        // Rows are padded to whole bytes: 13 one-bit pixels take (13 + 7) / 8 = 2 bytes, so 5 rows
        // take 10.
        const auto rows = pattern((w * c.spp * c.bps + 7) / 8 * h);
        formats::PictureFile little, big;
        ASSERT_TRUE(
            load(tifftest::simpleTiff(false, w, h, c.spp, c.bps, c.photometric, rows), little));
        ASSERT_TRUE(load(tifftest::simpleTiff(true, w, h, c.spp, c.bps, c.photometric, rows), big));
        EXPECT_EQ(little.picture.pictureType, c.type);
        EXPECT_EQ(big.picture.pictureType, c.type);
        EXPECT_EQ(tifftest::topDownRows(little.picture), tifftest::topDownRows(big.picture));
        // The descriptor keeps the byte order mark of the file, "MM", although the pixels come out
        // the same for both orders.
        EXPECT_EQ(big.picture.descriptor.byteOrder, 0x4D4D);
        if (c.spp == 1) {
            // Samples with photometric 1 pass through unchanged. For the one-bit case this covers
            // the three padding bits of each row too.
            EXPECT_EQ(tifftest::topDownRows(big.picture), rows);
        } else {  // red, green, blue in the file; blue, green, red in memory
            const auto got = tifftest::topDownRows(big.picture);
            EXPECT_EQ(got[0], rows[2]);
            EXPECT_EQ(got[2], rows[0]);
        }
    }
}

TEST(TiffReader, StripLayouts) {
    const uint32_t w = 7, h = 100;
    const auto rows = pattern(w * h);
    struct Case {
        bool big;
        uint32_t strips, rps;
        uint16_t type;
        uint32_t expectRps;
    } cases[] = {
        {false, 3, 0, 4, 34},  // no RowsPerStrip: ceil(100 / 3), the last strip 32 rows
        {true, 3, 0, 3, 34},   // SHORT offsets, big-endian
        {false, 2, 0, 3, 50},  // two SHORT offsets fit in the entry itself
        {true, 2, 0, 3, 50},   {false, 1, 0, 4, 100},  // a single offset in the entry
        {false, 100, 1, 4, 1},                         // a strip per row
        {false, 4, 30, 4, 30},                         // the last strip holds the 10 rows left
    };
    for (const auto& c : cases) {
        formats::PictureFile in;
        ASSERT_TRUE(load(stripFile(c.big, w, h, c.strips, c.rps, c.type, rows), in)) << c.strips;
        // The descriptor must hold the derived number of rows even where the file has no such tag.
        EXPECT_EQ(in.picture.descriptor.rowsPerStrip, c.expectRps);
        EXPECT_EQ(in.picture.descriptor.stripCount, c.strips);
        EXPECT_EQ(tifftest::topDownRows(in.picture), rows) << c.strips << " " << c.type;
    }
}

TEST(TiffReader, StripCountsThatDoNotMatchTheRows) {
    const uint32_t w = 4, h = 25;
    const auto rows = pattern(w * h);
    // Five strips of 10 rows for 25 rows: strips past the end are ignored.
    TiffBuilder b;
    // Strips 0 to 2 hold 10, 10 and 5 rows; 3 and 4 are empty. Clamping both ends to h keeps the
    // iterators inside the 100 bytes.
    std::vector<uint32_t> offsets;
    for (uint32_t j = 0; j < 5; ++j)
        offsets.push_back(b.blob(
            {rows.begin() + std::min(j * 10, h) * w, rows.begin() + std::min(j * 10 + 10, h) * w}));
    b.addShort(256, w);
    b.addShort(257, h);
    b.addShort(258, 8);
    b.addShort(262, 1);
    b.add(273, 4, offsets);
    b.addShort(278, 10);
    formats::PictureFile in;
    ASSERT_TRUE(load(b.finish(), in));
    EXPECT_EQ(tifftest::topDownRows(in.picture), rows);
    // More strips than rows is refused.
    EXPECT_EQ(read(stripFile(false, w, 3, 4, 1, 4, pattern(w * 4)), in),
              formats::unreadable(Reason::CorruptData));
}

TEST(TiffReader, PaletteColourMaps) {
    const uint32_t w = 6, h = 2;
    // Colour maps should hold 16-bit values, but some hold 8-bit ones. The reader has to tell them
    // apart by the values, since both maps here are stored as SHORT.
    for (bool wide : {true, false}) {
        TiffBuilder b;
        const uint32_t at = b.blob(pattern(w * h));
        // All 256 reds come first, then the greens, then the blues.
        std::vector<uint32_t> map(768);
        for (uint32_t i = 0; i < 256; ++i) {
            // A wide entry counts by its high byte: 200 * 257 = 0xC8C8 gives 200, 0xFF00 gives 255
            // and 0x0100 gives 1. In the narrow map no value exceeds 255, and each must be taken
            // as it stands.
            map[i] = wide ? i * 257 : i;
            map[256 + i] = wide ? 0xFF00 : 3;
            map[512 + i] = wide ? 0x0100 : 255;
        }
        b.addShort(256, w);
        b.addShort(257, h);
        b.addShort(258, 8);
        b.addShort(262, 3);
        b.addLong(273, at);
        b.add(320, 3, map);
        formats::PictureFile in;
        ASSERT_TRUE(load(b.finish(), in));
        const auto& p = in.picture;
        EXPECT_EQ(p.pictureType, PictureType::Palette);
        EXPECT_EQ(p.paletteEntry(200).red, 200);
        EXPECT_EQ(p.paletteEntry(200).green, wide ? 255 : 3);
        EXPECT_EQ(p.paletteEntry(200).blue, wide ? 1 : 255);
        // The header counts 236 important colours for a full map of 256 entries, not 256; the
        // four-bit test below expects 16.
        EXPECT_EQ(document::readBitmapHeader(p.bitmapInfo).coloursImportant, 236u);
    }
    // Palette data without a colour map is refused.
    formats::PictureFile in;
    // The same kind of data loads above with tag 320, so the absent map is the only cause of this
    // refusal.
    EXPECT_EQ(read(tifftest::simpleTiff(false, w, h, 1, 8, 3, pattern(w * h)), in),
              formats::unreadable(Reason::CorruptData));
}

TEST(TiffReader, FourBitPicturesBecomeEightBitPalettes) {
    const uint32_t w = 5, h = 3;  // 3 bytes a row
    const auto rows = pattern(3 * h);
    TiffBuilder b;
    const uint32_t at = b.blob(rows);
    // Three runs of 16 entries, as four bits can name only 16 colours. i * 0x1111 spreads them
    // over the 16-bit range: entry 1 has the high byte 0x11, entry 15 has 0xFF.
    std::vector<uint32_t> map(48);
    for (uint32_t i = 0; i < 16; ++i) map[i] = map[16 + i] = map[32 + i] = i * 0x1111;
    b.addShort(256, w);
    b.addShort(257, h);
    b.addShort(258, 4);
    b.addShort(262, 3);
    b.addLong(273, at);
    b.add(320, 3, map);
    formats::PictureFile pal, grey;
    ASSERT_TRUE(load(b.finish(), pal));
    // The same samples as grey, without a map: the reader has to make the palette itself, and it
    // must agree with the map above.
    ASSERT_TRUE(load(tifftest::simpleTiff(false, w, h, 1, 4, 1, rows), grey));
    for (auto* f : {&pal, &grey}) {
        const auto& p = f->picture;
        EXPECT_EQ(p.pictureType, PictureType::Palette);
        EXPECT_EQ(p.descriptor.bitsPerSample, 8);
        // The high half of a byte is the left pixel. Row 1 starts at byte 3: 0x64, 0x83 give the
        // pixels 6, 4, 8, so pixel 1 is 4 and pixel 2 is 8.
        EXPECT_EQ(p.pictureRow(1)[1], rows[3] & 0x0F);
        EXPECT_EQ(p.pictureRow(1)[2], rows[4] >> 4);
        EXPECT_EQ(p.paletteEntry(1).red, 0x11);
        // The table is filled up to 256 entries because the samples are now eight bits wide, while
        // the important colours stay at 16.
        EXPECT_EQ(document::readBitmapHeader(p.bitmapInfo).coloursUsed, 256u);
    }
    EXPECT_EQ(document::readBitmapHeader(pal.picture.bitmapInfo).coloursImportant, 16u);
    EXPECT_EQ(grey.picture.paletteEntry(15).red, 255);  // 15 * 255 / 15
}

TEST(TiffReader, WhiteIsZeroIsNormalised) {
    for (uint32_t bps : {8u, 1u}) {
        const uint32_t w = 9, h = 4;
        const auto rows = pattern((w * bps + 7) / 8 * h);
        auto inverted = rows;
        // ~ works on int, so the result is cut back to a byte. The padding bits of the one-bit
        // rows flip as well, which keeps whole rows comparable.
        for (auto& b : inverted) b = static_cast<uint8_t>(~b);
        formats::PictureFile whiteIsZero, blackIsZero;
        // The same picture stored in two ways: samples with white as zero, and their complement
        // with black as zero. Both must give the same rows in memory.
        ASSERT_TRUE(load(tifftest::simpleTiff(true, w, h, 1, bps, 0, rows), whiteIsZero));
        ASSERT_TRUE(load(tifftest::simpleTiff(true, w, h, 1, bps, 1, inverted), blackIsZero));
        EXPECT_EQ(tifftest::topDownRows(whiteIsZero.picture),
                  tifftest::topDownRows(blackIsZero.picture));
        // The descriptor says 0 for both files, so this field does not tell how the file stored
        // its samples.
        EXPECT_EQ(whiteIsZero.picture.descriptor.photometric, 0);
        EXPECT_EQ(blackIsZero.picture.descriptor.photometric, 0);
    }
}

TEST(TiffReader, CcittModifiedHuffman) {
    const uint32_t w = 37, h = 6;
    // 37 pixels need 5 bytes, the last of which carries only pixels 32 to 36 in its top five bits;
    // 0xF8 below keeps just these.
    const size_t bpr = 5;
    auto rows = pattern(bpr * h);
    for (size_t y = 0; y < h; ++y) rows[y * bpr + 4] &= 0xF8;  // bits past the width
    std::vector<uint8_t> code;
    for (size_t y = 0; y < h; ++y) tifftest::ccittEncodeRow(&rows[y * bpr], w, code);
    formats::PictureFile in;
    ASSERT_TRUE(load(tifftest::simpleTiff(false, w, h, 1, 1, 0, code, 2), in));
    // An empty notice shows that the data was decoded to the end, because a bad code also counts
    // as a success, as the second half of this test shows.
    EXPECT_TRUE(in.notice.empty());
    EXPECT_EQ(in.picture.pictureType, PictureType::BlackWhite);
    // Black runs are 1 bits in the data; with white-is-zero the white pixels end as 1 bits.
    const auto got = tifftest::topDownRows(in.picture);
    // Compared pixel by pixel rather than by whole rows, so the three padding bits do not matter.
    for (size_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool black = (rows[y * bpr + x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(((got[y * bpr + x / 8] >> (7 - x % 8)) & 1) != 0, !black) << y << " " << x;
        }

    // A bad code in row 3: the message, the first rows kept, success.
    std::vector<uint8_t> broken;
    for (size_t y = 0; y < 3; ++y) tifftest::ccittEncodeRow(&rows[y * bpr], w, broken);
    // 32 zero bits begin no valid run code, so decoding has to stop right after the three good
    // rows.
    broken.insert(broken.end(), {0, 0, 0, 0});
    formats::PictureFile partial;
    ASSERT_TRUE(load(tifftest::simpleTiff(false, w, h, 1, 1, 0, broken, 2), partial));
    EXPECT_EQ(partial.notice, "ERROR ! Code 8192");
    const auto kept = tifftest::topDownRows(partial.picture);
    // Only the first 15 bytes are compared; the test leaves open what the rows after the bad code
    // hold.
    EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + 3 * bpr, got.begin()));
}

TEST(TiffReader, PredictorForEightBitSamples) {
    const uint32_t w = 10, h = 3;
    for (uint32_t spp : {1u, 3u}) {
        const auto plain = pattern(w * spp * h);
        auto diff = plain;
        // Each sample becomes the difference to the same channel one pixel to the left, and the
        // first pixel of a row stays as it is. Differences wrap at 256: for one channel, samples 8
        // and 9 are 255 and 30, so 30 - 255 is stored as 31, and 255 + 31 gives 30 again.
        for (uint32_t y = 0; y < h; ++y)
            for (size_t i = w * spp - 1; i >= spp; --i)
                diff[y * w * spp + i] =
                    static_cast<uint8_t>(plain[y * w * spp + i] - plain[y * w * spp + i - spp]);
        auto file = [&](const std::vector<uint8_t>& rows, uint32_t predictor, uint32_t bps) {
            TiffBuilder b;
            const uint32_t at = b.blob(rows);
            b.addShort(256, w);
            b.addShort(257, h);
            // BitsPerSample needs one value for each channel, so colour files carry 8, 8, 8.
            b.add(258, 3, std::vector<uint32_t>(spp, bps));
            b.addShort(262, spp == 3 ? 2 : 1);
            b.addLong(273, at);
            b.addShort(277, spp);
            b.addShort(317, predictor);
            return b.finish();
        };
        formats::PictureFile a, b;
        ASSERT_TRUE(load(file(diff, 2, 8), a));
        ASSERT_TRUE(load(file(plain, 1, 8), b));
        // Undoing the differences must lead to the same rows as reading the plain data with
        // predictor 1.
        EXPECT_EQ(tifftest::topDownRows(a.picture), tifftest::topDownRows(b.picture));
        if (spp == 1) {
            const auto variant = formats::unreadable(Reason::UnsupportedVariant);
            // The rows hold more than enough bytes for one-bit data, so the refusal comes from the
            // predictor and not from a short strip.
            EXPECT_EQ(read(file(plain, 2, 1), a), variant);  // never for 1-bit data
            EXPECT_EQ(read(file(plain, 3, 8), a), variant);
        }
    }
}

// Unit 2 is the inch and 3 the centimetre, so 118 per centimetre is 11800 per metre and a third
// per centimetre is 33. A zero numerator or a zero denominator must not reach the header or a
// division: both fall back to 39, which is one pixel per inch.
TEST(TiffReader, Resolution) {
    struct Case {
        uint32_t num, den, unit;
        int32_t ppm;
    } cases[] = {
        {300, 1, 2, 11810}, {118, 1, 3, 11800}, {0, 1, 2, 39}, {72, 0, 2, 39}, {1, 3, 3, 33}};
    for (const auto& c : cases) {
        TiffBuilder b;
        // Two samples for a 2 x 1 picture. The file has no photometric, compression or
        // samples-per-pixel tag, so it also needs the reader's defaults.
        const uint32_t at = b.blob({1, 2});
        b.addShort(256, 2);
        b.addShort(257, 1);
        b.addShort(258, 8);
        b.addLong(273, at);
        b.addRational(282, c.num, c.den);
        b.addRational(283, c.num, c.den);
        b.addShort(296, c.unit);
        formats::PictureFile in;
        ASSERT_TRUE(load(b.finish(), in));
        EXPECT_EQ(document::readBitmapHeader(in.picture.bitmapInfo).xPixelsPerMetre, c.ppm)
            << c.num;
    }
}

TEST(TiffReader, RefusesWhatItCannotShow) {
    const std::vector<uint8_t> rows = pattern(64);
    // Stores the rows first, because the tweak needs their offset for the strip tag. Each case
    // then differs from a readable file only in the tags that its tweak writes.
    auto base = [&](auto&& tweak, bool big = false) {
        TiffBuilder b(big);
        const uint32_t at = b.blob(rows);
        tweak(b, at);
        return b.finish();
    };
    // Writes a 4 x 2 picture with the given layout. The 64 bytes of rows are enough for each of
    // the pixel layouts passed with a valid offset, so those cases cannot fail for lack of data.
    auto grey = [](TiffBuilder& b, uint32_t at, uint32_t compression, uint32_t spp, uint32_t bps,
                   uint32_t photometric) {
        b.addShort(256, 4);
        b.addShort(257, 2);
        b.add(258, 3, std::vector<uint32_t>(spp, bps));
        b.addShort(259, compression);
        b.addShort(262, photometric);
        b.addLong(273, at);
        b.addShort(277, spp);
    };
    struct Case {
        const char* what;
        Reason reason;
        // The file is built while the table is initialised, so the lambdas may refer to the locals
        // above.
        std::vector<uint8_t> file;
    } cases[] = {
        {"g3", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 3, 1, 1, 0); })},
        {"g4", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 4, 1, 1, 0); })},
        {"jpeg", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 7, 1, 8, 1); })},
        {"zip", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 8, 1, 8, 1); })},
        {"rgba", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 4, 8, 2); })},
        {"16 bit", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 1, 16, 1); })},
        {"2 bit", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 1, 2, 1); })},
        {"rgb 16", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 3, 16, 2); })},
        {"cmyk", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 1, 8, 5); })},
        {"ycbcr", Reason::UnsupportedVariant,
         base([&](TiffBuilder& b, uint32_t at) { grey(b, at, 1, 3, 8, 6); })},
        {"mixed depths", Reason::UnsupportedVariant, base([&](TiffBuilder& b, uint32_t at) {
             grey(b, at, 1, 3, 8, 2);
             // Replaces the 8, 8, 8 that grey has set. This case and those for size rely on the
             // later value of a tag being the one the reader sees.
             b.add(258, 3, {8, 8, 16});
         })},
        {"tiled", Reason::UnsupportedVariant, base([&](TiffBuilder& b, uint32_t) {
             // Tags 322 to 324 describe tiles. There is no strip offset at all, and the reader
             // must name the variant as the reason instead of calling the file corrupt.
             b.addShort(256, 4);
             b.addShort(257, 2);
             b.addShort(258, 8);
             b.addShort(322, 16);
             b.addShort(323, 16);
             b.addLong(324, 8);
         })},
        {"wide", Reason::TooLarge, base([&](TiffBuilder& b, uint32_t at) {
             grey(b, at, 1, 1, 8, 1);
             // 70000 does not fit in a SHORT, so the width has to be written as a LONG.
             b.addLong(256, 70000);
         })},
        {"strip past end", Reason::Truncated,
         base([&](TiffBuilder& b, uint32_t) { grey(b, 100000, 1, 1, 8, 1); })},
        {"short strip", Reason::Truncated, base([&](TiffBuilder& b, uint32_t) {
             // Offset 0 lies inside the file, but 4 x 64 samples need 256 bytes, more than this
             // small file holds. The start of a strip is therefore not enough to check.
             grey(b, 0, 1, 1, 8, 1);
             b.addLong(257, 64);
         })},
        {"huge", Reason::TooLarge, base([&](TiffBuilder& b, uint32_t at) {
             // 60000 x 60000 x 3 is 10.8 thousand million bytes, too many for 32 bits. The data is
             // marked as LZW, so its stored length says nothing about the size of the picture, and
             // the limit has to come from the dimensions.
             grey(b, at, 5, 3, 8, 2);
             b.addLong(256, 60000);
             b.addLong(257, 60000);
         })},
        {"byte order", Reason::CorruptData, {'I', 'M', 42, 0, 8, 0, 0, 0}},
        {"version", Reason::UnsupportedVariant, {'I', 'I', 43, 0, 8, 0, 0, 0}},
        {"directory past end", Reason::Truncated, {'I', 'I', 42, 0, 0xFF, 0, 0, 0}},
        {"entries past end", Reason::Truncated, {'I', 'I', 42, 0, 8, 0, 0, 0, 50, 0}},
        {"empty", Reason::Truncated, {}},
    };
    for (const auto& c : cases) {
        formats::PictureFile in;
        EXPECT_EQ(read(c.file, in), formats::unreadable(c.reason)) << c.what;
        // A refusal must not leave a half-read picture behind for the caller to show.
        EXPECT_FALSE(in.picture.hasPicture) << c.what;
    }
    // Planar configuration 2 gets its own text.
    formats::PictureFile in;
    // The layout is otherwise that of a readable colour file, so the text can only come from tag
    // 284.
    EXPECT_EQ(read(base([&](TiffBuilder& b, uint32_t at) {
                       grey(b, at, 1, 3, 8, 2);
                       b.addShort(284, 2);
                   }),
                   in),
              Outcome::refused(Reason::UnsupportedVariant, msg::kPlanarConfig));
}

TEST(TiffReader, SecondDirectoryIsAMaskOnlyWhenItFits) {
    const uint32_t w = 12, h = 4;
    const auto rows = pattern(w * h);
    // 12 pixels take 2 bytes a row; the low four bits of each second byte are padding and are zero
    // here.
    const std::vector<uint8_t> maskRows = {0xF0, 0x10, 0, 0, 0xFF, 0xF0, 0x12, 0x30};
    struct Case {
        uint32_t mw, mh, bps;
        // A mask needs the width and height of the picture and one bit per sample. The rejected
        // ones are four times too large, eight bits deep and half as wide.
        bool accepted;
    } cases[] = {{w, h, 1, true}, {w * 4, h * 4, 1, false}, {w, h, 8, false}, {w / 2, h, 1, false}};
    for (const auto& c : cases) {
        TiffBuilder b;
        const uint32_t at = b.blob(rows);
        // The rejected directories get more bytes than their layout needs, so they are turned down
        // for their shape and not for missing data.
        const uint32_t maskAt = b.blob(c.accepted ? maskRows : pattern(c.mw * c.mh * c.bps));
        b.addShort(256, w);
        b.addShort(257, h);
        b.addShort(258, 8);
        b.addShort(262, 1);
        b.addLong(273, at);
        // Tags added from here on belong to the second directory.
        b.nextDirectory();
        b.addShort(256, c.mw);
        b.addShort(257, c.mh);
        b.addShort(258, c.bps);
        b.addLong(273, maskAt);
        formats::PictureFile in;
        // A second directory that does not fit is passed over: the file still loads and the
        // picture is untouched.
        ASSERT_TRUE(load(b.finish(), in));
        EXPECT_EQ(tifftest::topDownRows(in.picture), rows);
        EXPECT_EQ(in.picture.hasMask(), c.accepted) << c.mw;
        if (c.accepted) {
            EXPECT_EQ(tifftest::maskRows(in.picture), maskRows);
        }
    }
}

TEST(TiffReader, StoredObjects) {
    auto p = tifftest::testPicture(PictureType::Grey, 5, 5);
    tifftest::addTestMask(p);
    vector::Drawing d;
    for (const auto& o : tifftest::testObjects(4)) d.appendObject(o);
    // Object 1 gets a link to object 0 and a fill flag. Both are written to the file, but the
    // reader must hand them back cleared, as checked below.
    d.objects[1].prevLink = 0;
    d.objects[1].filled = 1;
    vistarel::common::ByteBlock file;
    common::Progress progress;
    ASSERT_EQ(formats::writeTiffPicture(p, d, {}, file, progress), Outcome::done());
    // The records are found through the header's directory pointer, as a reader finds them.
    const uint32_t ifd = common::getLE32(&file[4]);
    const uint32_t n = common::getLE16(&file[ifd]);
    // 0 means not found: it would point at the file header, so no records can be there.
    uint32_t records = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (common::getLE16(&file[ifd + 2 + 12 * i]) == 32700)
            records = common::getLE32(&file[ifd + 2 + 12 * i + 8]);
    ASSERT_NE(records, 0u);

    formats::PictureFile in;
    ASSERT_TRUE(load(file, in));
    ASSERT_EQ(in.objects.size(), 4u);
    EXPECT_EQ(in.objects[1].prevLink, -1);
    EXPECT_EQ(in.objects[1].nextLink, -1);
    EXPECT_EQ(in.objects[1].filled, 0);

    // Objects already in the drawing: picture only, and the notice.
    formats::PictureFile conflict;
    // With one object already present the load still succeeds, but it leaves out the mask as well
    // as the objects.
    ASSERT_TRUE(load(file, conflict, 1));
    EXPECT_EQ(conflict.notice, msg::kVectorsPresent);
    EXPECT_TRUE(conflict.objects.empty());
    EXPECT_FALSE(conflict.picture.hasMask());
    EXPECT_EQ(tifftest::topDownRows(conflict.picture), tifftest::topDownRows(p));

    // One impossible point count: the picture loads, no object does.
    auto bad = file;
    // The point count sits 32 bytes into a 208-byte record, so this changes the third one, at 416
    // + 32 = 448 from the first. It is written low byte first, like the rest of this file.
    common::putLE16(&bad[records + 208 * 2 + 32], 21);
    formats::PictureFile none;
    ASSERT_TRUE(load(bad, none));
    // The two good records before the bad one must go too: the objects are taken all together or
    // not at all.
    EXPECT_TRUE(none.objects.empty());
    EXPECT_TRUE(none.picture.hasPicture);

    // Records that would not fit beside the objects present: none (the picture-part path).
    std::vector<vector::VectorObject> out;
    // The limit is 2000 objects in all: 1996 + 4 just fits, 1997 + 4 does not. The refused call
    // must leave out as it was, with the four objects of the first call.
    EXPECT_TRUE(formats::readStoredObjects(file, records, 4, 0, 0, 1996, out));
    EXPECT_FALSE(formats::readStoredObjects(file, records, 4, 0, 0, 1997, out));
    EXPECT_EQ(out.size(), 4u);
    // A shift moves all points of lines and polylines, the centre of ellipses.
    out.clear();
    ASSERT_TRUE(formats::readStoredObjects(file, records, 2, 1.5f, -2.0f, 0, out));
    EXPECT_EQ(out[0].points[0].x, d.objects[0].points[0].x + 1.5f);
    EXPECT_EQ(out[1].points[2].y, d.objects[1].points[2].y - 2.0f);
}

TEST(TiffReader, FileWithoutPictureCarriesOnlyObjects) {
    const auto objects = tifftest::testObjects(2);
    std::vector<uint8_t> records(416);
    vector::encodeObject(objects[0], records.data());
    vector::encodeObject(objects[1], records.data() + 208);
    for (bool big : {false, true}) {
        TiffBuilder b(big);
        const uint32_t at = b.blob(records);
        b.addShort(256, 0);
        b.addShort(257, 0);
        // Count 2 means two records, although type 3 would make it two SHORTs. The same record
        // bytes serve both byte orders, so the records do not follow the order of the file.
        b.addRaw(32700, 3, 2, at);
        formats::PictureFile in;
        ASSERT_TRUE(load(b.finish(), in));
        EXPECT_FALSE(in.picture.hasPicture);
        EXPECT_EQ(in.objects.size(), 2u);
    }
    // Records that run past the end of the file: none.
    TiffBuilder b;
    const uint32_t at = b.blob(records);
    b.addShort(256, 0);
    // Three records are claimed but only two stored. The third would need 208 bytes, and after the
    // second there is only the short directory. The file still loads, just without objects.
    b.addRaw(32700, 3, 3, at);
    formats::PictureFile in;
    ASSERT_TRUE(load(b.finish(), in));
    EXPECT_TRUE(in.objects.empty());
}

TEST(TiffReader, SurvivesTruncatedAndScrambledFiles) {
    // Prefixes of every length and byte flips of files of every kind: refused or read, never
    // a fault (the sanitizers watch).
    std::vector<std::vector<uint8_t>> files;
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour})
        for (auto c : {formats::TiffCompression::None, formats::TiffCompression::Lzw,
                       formats::TiffCompression::PackBits}) {
            auto p = tifftest::testPicture(t, 19, 7);
            // With a mask and an object, the shortened files also break off inside the second
            // directory and the records.
            tifftest::addTestMask(p);
            vector::Drawing d;
            d.appendObject(tifftest::testObjects(1)[0]);
            formats::WriteOptions opt;
            opt.tiffCompression = c;
            common::Progress progress;
            vistarel::common::ByteBlock f;
            ASSERT_EQ(formats::writeTiffPicture(p, d, opt, f, progress), Outcome::done());
            files.emplace_back(f.begin(), f.end());
        }
    std::vector<uint8_t> code;
    const auto rows = pattern(3 * 8);
    // 20 pixels take 3 bytes a row. This adds the one kind of file that the writer loop above does
    // not make, and in big-endian order.
    for (int y = 0; y < 8; ++y) tifftest::ccittEncodeRow(&rows[3 * y], 20, code);
    files.push_back(tifftest::simpleTiff(true, 20, 8, 1, 1, 0, code, 2));

    // A fixed start value gives the same changes in each run, so a failure can be repeated.
    uint32_t seed = 99;
    for (const auto& f : files) {
        // Each length up to 400 bytes, where small files keep much of their structure, then each
        // 37th to limit the running time.
        for (size_t n = 0; n < f.size(); n += (n < 400 ? 1 : 37)) {
            formats::PictureFile in;
            // The result does not matter here; a shortened file may be refused or may still be
            // readable.
            load({f.begin(), f.begin() + n}, in);
        }
        for (int k = 0; k < 300; ++k) {
            // A fresh copy each time, so that no more than four bytes differ from the good file.
            auto g = f;
            for (int m = 0; m < 4; ++m) {
                seed = seed * 1103515245u + 12345u;
                // The position comes from bits 8 and up and the value from the top eight, because
                // the lowest bits of such a generator repeat after a few steps.
                g[(seed >> 8) % g.size()] = static_cast<uint8_t>(seed >> 24);
            }
            formats::PictureFile in;
            // Success alone does not promise a picture, as a file may carry only objects. If there
            // is one, its buffer must cover all the rows that the header claims, or later row
            // access would run past the end.
            if (load(g, in) && in.picture.hasPicture) {
                EXPECT_GE(in.picture.pixels.size(), in.picture.stride() * in.picture.height());
            }
        }
    }
}
