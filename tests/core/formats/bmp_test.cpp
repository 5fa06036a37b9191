/*
 * Tests the BMP reader and writer in three ways: by round trip, against netpbm and ImageMagick,
 * and with files put together byte by byte. Test images are turned into pictures of a chosen type,
 * written or read through thin wrappers, and mostly compared as plain RGB, so that differences in
 * storage do not count. The hand-built files start from a small valid 8-bit bitmap whose fields a
 * test changes, which reaches run lengths, bit masks and broken headers. Stored rows run from the
 * bottom up unless the height is negative, and expected values depend on that order.
 */
#include "core/formats/bmp.h"

#include <cstring>

#include "core/common/endian.h"
#include "format_test_support.h"

using namespace fmt_test;
using vistarel::common::getLE32;
using vistarel::common::putLE16;
using vistarel::common::putLE32;
using vistarel::document::readBitmapHeader;
using vistarel::formats::PictureFile;
using vistarel::formats::readBmpPicture;
using vistarel::formats::writeBmpPicture;

namespace {

// A picture of the type holding `img` (grey: the red samples; black-and-white: red < 128).
Picture pictureOf(const Rgb& img, PictureType t) {
    Picture p;
    EXPECT_TRUE(vistarel::document::newPicture(p, t, img.width, img.height));
    if (t == PictureType::Palette) {
        // Entry i holds i, 255 - i and 3i modulo 256, so entry 100 is 100, 155, 44. This must not
        // be a grey ramp, because the reader would then return a Grey picture and the round trip
        // would lose its type.
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 3));
    }
    for (uint32_t y = 0; y < img.height; ++y) {
        uint8_t* row = p.pictureRow(y);
        for (uint32_t x = 0; x < img.width; ++x) {
            const uint8_t* s = img.at(x, y);
            switch (t) {
                case PictureType::BlackWhite:
                    // Only black pixels are written, by clearing their bit, so this counts on a
                    // new picture starting with its bits set. The leftmost pixel is the highest
                    // bit: x = 10 clears 0x20 in byte 1.
                    if (s[0] < 128) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
                    break;
                case PictureType::Grey:
                case PictureType::Palette:
                    row[x] = s[0];
                    break;
                case PictureType::TrueColour:
                    // True colour samples are stored as blue, green, red, the reverse of the test
                    // image.
                    row[3 * x] = s[2], row[3 * x + 1] = s[1], row[3 * x + 2] = s[0];
                    break;
            }
        }
    }
    return p;
}

std::vector<uint8_t> writeBmp(const Picture& p) {
    vistarel::common::ByteBlock out;
    vistarel::vector::Drawing drawing;
    vistarel::common::Progress progress;
    EXPECT_EQ(writeBmpPicture(p, drawing, {}, out, progress), Outcome::done());
    return {out.begin(), out.end()};
}

// Reduces the outcome to success or failure; the test of bad headers calls readWith itself because
// it compares the reason.
bool readBmp(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readBmpPicture, file, out).isDone();
}

// A bitmap file built field by field.
struct BmpSpec {
    uint32_t headerSize = 40;
    // A negative height marks rows stored from the top down.
    int32_t width = 3, height = 2;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    // 0 stands for the full palette of the bit depth, so 256 entries at 8 bits.
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> palette;  // B G R 0 entries
    std::vector<uint8_t> extra;    // between the header and the palette (bit-field masks)
    std::vector<uint8_t> rows;     // as stored
};

std::vector<uint8_t> buildBmp(const BmpSpec& s) {
    // At least 40 header bytes are laid out even when headerSize claims fewer, because the fixed
    // offsets below reach up to byte 49.
    std::vector<uint8_t> f(14 + std::max<uint32_t>(s.headerSize, 40), 0);
    f[0] = 'B', f[1] = 'M';
    // Has to be worked out while f holds the headers alone. With a 256-entry palette and no masks
    // it is 54 + 1024 = 1078. The inserts below must keep the order masks, palette, rows for it to
    // point at the pixels.
    const uint32_t off = static_cast<uint32_t>(f.size() + s.extra.size() + s.palette.size());
    putLE32(&f[2], off + static_cast<uint32_t>(s.rows.size()));
    putLE32(&f[10], off);
    putLE32(&f[14], s.headerSize);
    putLE32(&f[18], static_cast<uint32_t>(s.width));
    putLE32(&f[22], static_cast<uint32_t>(s.height));
    putLE16(&f[26], 1);
    putLE16(&f[28], s.bitCount);
    putLE32(&f[30], s.compression);
    putLE32(&f[46], s.coloursUsed);
    f.insert(f.end(), s.extra.begin(), s.extra.end());
    f.insert(f.end(), s.palette.begin(), s.palette.end());
    f.insert(f.end(), s.rows.begin(), s.rows.end());
    return f;
}

std::vector<uint8_t> greyPalette(int n) {
    std::vector<uint8_t> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return p;
}

}  // namespace

TEST(Bmp, EveryTypeRoundTripsAtOddWidths) {
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour}) {
        // These widths leave rows that need padding to a multiple of 4 bytes. At 33 pixels, a
        // black-and-white row has 5 bytes and is stored as 8, a grey one takes 36 and a true
        // colour one 100.
        for (uint32_t w : {1u, 3u, 7u, 33u}) {
            SCOPED_TRACE(testing::Message() << "type " << int(t) << " width " << w);
            const Picture p =
                pictureOf(pattern(w, 5, t == PictureType::TrueColour ? 0 : 256, w), t);
            const auto file = writeBmp(p);
            // Palette entries take 4 bytes, so 2 colours need 8 bytes and 256 need 1024. The 54
            // below is the 14-byte file header plus the 40-byte info header.
            const uint32_t palette = t == PictureType::BlackWhite   ? 8
                                     : t == PictureType::TrueColour ? 0
                                                                    : 1024;
            ASSERT_EQ(file.size(), 54 + palette + p.stride() * 5);
            EXPECT_EQ(getLE32(&file[2]), file.size());
            EXPECT_EQ(getLE32(&file[10]), 54 + palette);
            PictureFile back;
            ASSERT_TRUE(readBmp(file, back));
            EXPECT_EQ(back.picture.pictureType, t);
            EXPECT_TRUE(pictureRgb(back.picture) == pictureRgb(p));
            // Rows and padding come back byte for byte, and writing again gives the same file.
            EXPECT_EQ(0, std::memcmp(back.picture.pixels.data(), p.pixels.data(), p.stride() * 5));
            EXPECT_EQ(writeBmp(back.picture), file);
        }
    }
}

TEST(Bmp, WrittenFilesReadTheSameInNetpbmAndImageMagick) {
    // Two decoders from outside judge the written file, so a mistake that our writer and reader
    // share cannot cancel itself out as it could in a round trip.
    REQUIRE_TOOL("/usr/bin/bmptopnm");
    REQUIRE_TOOL("/usr/bin/convert");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour}) {
        SCOPED_TRACE(int(t));
        const Picture p = pictureOf(pattern(13, 7, t == PictureType::TrueColour ? 0 : 256), t);
        writeFile(dir.file("ours.bmp"), writeBmp(p));
        ASSERT_EQ(run("/usr/bin/bmptopnm " + dir.file("ours.bmp") + " > " + dir.file("n.pnm") +
                      " 2>/dev/null"),
                  0);
        ASSERT_EQ(
            run("/usr/bin/convert " + dir.file("ours.bmp") + " -depth 8 PPM:" + dir.file("m.ppm")),
            0);
        EXPECT_TRUE(readPnmFile(dir.file("n.pnm")) == pictureRgb(p));
        EXPECT_TRUE(readPnmFile(dir.file("m.ppm")) == pictureRgb(p));
    }
}

TEST(Bmp, ReadsWhatNetpbmAndImageMagickWrite) {
    REQUIRE_TOOL("/usr/bin/ppmtobmp");
    REQUIRE_TOOL("/usr/bin/convert");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The expected type follows from the number of colours: 0 goes with TrueColour, 2 with
    // BlackWhite, and 16 or 256 with Palette, whatever bit depth or header the tool writes.
    struct Case {
        int colours;
        uint32_t w;
        std::string command;  // {in} {out}
        PictureType type;
    } cases[] = {
        {2, 13, "/usr/bin/ppmtobmp -windows -bpp 1 {in} > {out} 2>/dev/null",
         PictureType::BlackWhite},
        {16, 13, "/usr/bin/ppmtobmp -windows -bpp 4 {in} > {out} 2>/dev/null",
         PictureType::Palette},
        {256, 13, "/usr/bin/ppmtobmp -windows -bpp 8 {in} > {out} 2>/dev/null",
         PictureType::Palette},
        {0, 13, "/usr/bin/ppmtobmp -windows -bpp 24 {in} > {out} 2>/dev/null",
         PictureType::TrueColour},
        {0, 13, "/usr/bin/convert {in} BMP3:{out}", PictureType::TrueColour},
        {0, 13, "/usr/bin/convert {in} BMP:{out}", PictureType::TrueColour},  // 124-byte header
        {0, 6, "/usr/bin/convert {in} -define bmp:format=bmp4 BMP:{out}", PictureType::TrueColour},
        {0, 7, "/usr/bin/convert {in} -alpha set BMP:{out}", PictureType::TrueColour},  // 32 bits
        {256, 9, "/usr/bin/convert {in} -type Palette BMP3:{out}", PictureType::Palette},  // runs
        {16, 9, "/usr/bin/convert {in} -type Palette BMP3:{out}", PictureType::Palette},
        {2, 17, "/usr/bin/convert {in} -type Bilevel BMP:{out}", PictureType::BlackWhite},
        {0, 5, "/usr/bin/convert {in} BMP2:{out}", PictureType::TrueColour},  // 12-byte header
        {256, 5, "/usr/bin/convert {in} -type Palette BMP2:{out}", PictureType::Palette},
        {16, 11, "/usr/bin/ppmtobmp -os2 -bpp 4 {in} > {out} 2>/dev/null", PictureType::Palette},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Rgb src = pattern(c.w, 11, c.colours, c.w + c.colours);
        writeFile(dir.file("in.ppm"), ppmBytes(src));
        std::string cmd = c.command;
        // 4 and 5 are the lengths of the placeholders. Each is replaced once, so a command must
        // contain both of them exactly once.
        cmd.replace(cmd.find("{in}"), 4, dir.file("in.ppm"));
        cmd.replace(cmd.find("{out}"), 5, dir.file("out.bmp"));
        ASSERT_EQ(run(cmd), 0);
        PictureFile out;
        ASSERT_TRUE(readBmp(readFile(dir.file("out.bmp")), out));
        EXPECT_EQ(out.picture.pictureType, c.type);
        EXPECT_TRUE(pictureRgb(out.picture) == src);
        const auto h = readBitmapHeader(out.picture.bitmapInfo);
        // Whatever header the file had, the picture carries a 40-byte one. Its palette size
        // follows the picture type, so a file of 16 colours also ends up with 256 entries.
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.coloursUsed, c.type == PictureType::BlackWhite   ? 2u
                                 : c.type == PictureType::TrueColour ? 0u
                                                                     : 256u);
        EXPECT_EQ(h.imageSize, out.picture.stride() * 11);
    }
}

TEST(Bmp, SixteenBitFieldsAndTopDownRows) {
    // 2 x 2, 5-6-5 masks, stored top-down: red, green / blue, white.
    BmpSpec s;
    s.width = 2, s.height = -2, s.bitCount = 16, s.compression = 3;
    // Three little-endian masks of 4 bytes: 0xF800 for red, 0x07E0 for green and 0x001F for blue.
    // Full fields of 31 or 63 must widen to 255. Two pixels of 2 bytes fill a row exactly, so no
    // padding follows.
    s.extra = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    s.rows = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    PictureFile out;
    ASSERT_TRUE(readBmp(buildBmp(s), out));
    const Rgb rgb = pictureRgb(out.picture);
    EXPECT_EQ(rgb.rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    // The sign is gone: the picture holds its rows bottom-up, so its header has to say 2 and not
    // -2.
    EXPECT_EQ(readBitmapHeader(out.picture.bitmapInfo).height, 2);
}

TEST(Bmp, RunLengthRowsWithDeltasAndClipping) {
    // 8 bits, 5 x 3, bottom row first.
    BmpSpec s;
    s.width = 5, s.height = 3, s.compression = 1;
    s.palette = greyPalette(256);
    // The pair 0 3 announces three literal bytes, 1 2 3, and a pad byte keeps the stream on even
    // offsets. The run before it has filled three of the five columns, so the literal 3 falls
    // outside and is dropped. The pair 0 0 ends a row.
    s.rows = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0,  // row 0: 9 9 9 1 2 (absolute run padded)
              9, 7, 0, 0,                    // row 1: a run of 9 clipped to 5
              0, 2, 2, 0, 1, 4, 0, 1};       // delta 2 right in row 2, one 4, end
    PictureFile out;
    ASSERT_TRUE(readBmp(buildBmp(s), out));
    const auto& p = out.picture;
    EXPECT_EQ(std::vector<uint8_t>(p.storageRow(0), p.storageRow(0) + 5),
              (std::vector<uint8_t>{9, 9, 9, 1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(p.storageRow(1), p.storageRow(1) + 5),
              (std::vector<uint8_t>{7, 7, 7, 7, 7}));
    // Pixels jumped over by the delta, and those after the end mark, are expected to be 0.
    EXPECT_EQ(std::vector<uint8_t>(p.storageRow(2), p.storageRow(2) + 5),
              (std::vector<uint8_t>{0, 0, 4, 0, 0}));

    // 4 bits, 5 x 1: a run alternating two nibbles, then an absolute run of 3.
    BmpSpec f;
    f.width = 5, f.height = 1, f.bitCount = 4, f.compression = 2;
    f.palette = greyPalette(16);
    // The run 2 0x12 gives pixels 1 and 2. The literal run takes 3, 4 and 5 from the nibbles of
    // 0x34 and 0x50 and ignores the last nibble; its two bytes need no padding. Each nibble
    // becomes a whole byte in the picture.
    f.rows = {2, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    PictureFile four;
    ASSERT_TRUE(readBmp(buildBmp(f), four));
    EXPECT_EQ(std::vector<uint8_t>(four.picture.storageRow(0), four.picture.storageRow(0) + 5),
              (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    readEveryPrefix(readBmpPicture, buildBmp(s));
}

TEST(Bmp, PaletteMeaningDecidesTypeAndBits) {
    // An 8-bit grey ramp is a grey picture; one entry off makes it a palette picture.
    BmpSpec grey;
    grey.palette = greyPalette(256);
    grey.rows = {1, 2, 3, 0, 4, 5, 6, 0};
    PictureFile a, b;
    ASSERT_TRUE(readBmp(buildBmp(grey), a));
    EXPECT_EQ(a.picture.pictureType, PictureType::Grey);
    // Byte 800 is the blue of entry 200, which no pixel uses, so the type must depend on the
    // palette and not on the colours that occur.
    grey.palette[4 * 200] = 7;
    ASSERT_TRUE(readBmp(buildBmp(grey), b));
    EXPECT_EQ(b.picture.pictureType, PictureType::Palette);

    // 1 bit with white as colour 0: the picture still shows white where the file does.
    BmpSpec bw;
    bw.bitCount = 1;
    bw.width = 3;
    bw.height = 1;
    bw.palette = {255, 255, 255, 0, 0, 0, 0, 0};
    // The bits 0, 1, 0 select white, black, white through the reversed palette. Only the visible
    // colours are compared, so it does not matter whether the reader flips the bits or keeps the
    // palette order.
    bw.rows = {0b01000000, 0, 0, 0};  // white, black, white
    PictureFile c;
    ASSERT_TRUE(readBmp(buildBmp(bw), c));
    EXPECT_EQ(c.picture.pictureType, PictureType::BlackWhite);
    EXPECT_EQ(pictureRgb(c.picture).rgb,
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 255, 255, 255}));

    // The same in the old 12-byte header with 3-byte palette entries.
    std::vector<uint8_t> core = {'B', 'M', 36,  0,   0,   0, 0, 0, 0,          0, 32, 0,
                                 0,   0,   12,  0,   0,   0, 3, 0, 1,          0, 1,  0,
                                 1,   0,   255, 255, 255, 0, 0, 0, 0b01000000, 0, 0,  0};
    PictureFile e;
    ASSERT_TRUE(readBmp(core, e));
    EXPECT_EQ(pictureRgb(e.picture).rgb,
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 255, 255, 255}));
    readEveryPrefix(readBmpPicture, core);

    // 4 bits with a short palette become 8-bit palette pixels; missing entries are black.
    BmpSpec four;
    four.bitCount = 4;
    four.coloursUsed = 2;
    four.palette = {10, 20, 30, 0, 40, 50, 60, 0};
    // The first four bytes are the bottom row, so pictureRow(1) holds 1, 0, 2. Index 2 lies beyond
    // the two stored colours and still has to be accepted.
    four.rows = {0x10, 0x20, 0, 0, 0x01, 0x00, 0, 0};
    PictureFile d;
    ASSERT_TRUE(readBmp(buildBmp(four), d));
    EXPECT_EQ(d.picture.pictureType, PictureType::Palette);
    EXPECT_EQ(d.picture.descriptor.bitsPerSample, 8);
    EXPECT_EQ(d.picture.pictureRow(1)[0], 1);
    EXPECT_EQ(d.picture.pictureRow(1)[2], 2);
    EXPECT_EQ(d.picture.paletteEntry(1).red, 60);
    EXPECT_EQ(d.picture.paletteEntry(2).red, 0);
    const auto h = readBitmapHeader(d.picture.bitmapInfo);
    EXPECT_EQ(h.coloursUsed, 256u);
    // 300 dots per inch, as 300 / 0.0254 is about 11811, fills in for a missing resolution.
    EXPECT_EQ(h.xPixelsPerMetre, 11811);  // 0 in the file
}

TEST(Bmp, RefusesHostileHeadersWithoutTouchingMemoryOutside) {
    BmpSpec base;
    base.palette = greyPalette(256);
    base.rows.assign(8, 1);
    // The unchanged base has to be readable; otherwise the refusals below could come from it and
    // not from the one change each case makes.
    ASSERT_TRUE([&] {
        PictureFile o;
        return readBmp(buildBmp(base), o);
    }());

    struct Bad {
        const char* what;
        Reason reason;
        std::vector<uint8_t> file;
    };
    std::vector<Bad> bad;
    // Each case changes its own copy of the base and stores the finished bytes, so cases do not
    // affect one another.
    auto with = [&](const char* what, Reason reason, auto change) {
        BmpSpec s = base;
        change(s);
        bad.push_back({what, reason, buildBmp(s)});
    };
    with("16-byte header", Reason::UnsupportedVariant, [](BmpSpec& s) { s.headerSize = 16; });
    with("64-byte header", Reason::UnsupportedVariant, [](BmpSpec& s) { s.headerSize = 64; });
    with("negative width", Reason::CorruptData, [](BmpSpec& s) { s.width = -3; });
    with("width 0", Reason::CorruptData, [](BmpSpec& s) { s.width = 0; });
    with("height 0", Reason::CorruptData, [](BmpSpec& s) { s.height = 0; });
    // INT32_MIN has no positive counterpart in 32 bits, so plain negation to get the row count
    // would overflow.
    with("height INT32_MIN", Reason::TooLarge, [](BmpSpec& s) { s.height = INT32_MIN; });
    with("width 70000", Reason::TooLarge, [](BmpSpec& s) { s.width = 70000; });
    // 40000 rows of 4 bytes would need 160000 bytes where 8 are present. The expected reason is
    // Truncated, so this height must still pass the size limit that the width of 70000 breaks.
    with("rows beyond the file", Reason::Truncated, [](BmpSpec& s) { s.height = 40000; });
    with("2 bits", Reason::UnsupportedVariant, [](BmpSpec& s) { s.bitCount = 2; });
    with("4-bit runs in an 8-bit bitmap", Reason::UnsupportedVariant,
         [](BmpSpec& s) { s.compression = 2; });
    with("runs top-down", Reason::CorruptData,
         [](BmpSpec& s) { s.compression = 1, s.height = -2; });
    with("JPEG inside", Reason::UnsupportedVariant, [](BmpSpec& s) { s.compression = 4; });
    with("bit fields of 8 bits", Reason::UnsupportedVariant, [](BmpSpec& s) { s.compression = 3; });
    // At 4 bytes an entry, this count comes to 2^32, which wraps to 0 in 32-bit arithmetic and
    // would make the palette seem to fit.
    with("colours used beyond the palette", Reason::CorruptData,
         [](BmpSpec& s) { s.coloursUsed = 0x40000000; });
    // The masks 1, 6 and 8 are each unbroken, so the refusal has to come from the rows: 3 x 2
    // pixels of 4 bytes need 24 bytes and 8 are there.
    with("32-bit rows beyond the file", Reason::Truncated, [](BmpSpec& s) {
        s.bitCount = 32, s.compression = 3, s.extra = {1, 0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0};
    });
    // The mask 5 is binary 101, with a gap between its bits. The rows are enlarged to the full 24
    // bytes so that the file is not refused as truncated instead.
    with("split mask", Reason::CorruptData, [](BmpSpec& s) {
        s.bitCount = 32, s.compression = 3, s.extra = {5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        s.rows.assign(24, 1);
    });
    // The missing byte is only padding of the last row, yet the file counts as truncated.
    with("a row byte short", Reason::Truncated, [](BmpSpec& s) { s.rows.resize(7); });
    auto offBeyond = buildBmp(base);
    putLE32(&offBeyond[10], 0xFFFFFFF0u);
    bad.push_back({"pixel offset beyond the file", Reason::Truncated, offBeyond});
    auto offInside = buildBmp(base);
    // Offset 5 lies within the 14 bytes of the file header, so the pixels would overlap it.
    putLE32(&offInside[10], 5);
    bad.push_back({"pixel offset inside the file header", Reason::CorruptData, offInside});
    auto notBm = buildBmp(base);
    notBm[1] = 'A';
    bad.push_back({"no BM", Reason::CorruptData, notBm});
    for (const auto& b : bad) {
        PictureFile out;
        EXPECT_EQ(readWith(readBmpPicture, b.file, out), unreadable(b.reason)) << b.what;
        // A refused file must not leave a picture behind in the result.
        EXPECT_FALSE(out.picture.hasPicture) << b.what;
    }
    // A file size field of any value is ignored.
    auto sizeLies = buildBmp(base);
    putLE32(&sizeLies[2], 0xFFFFFFFFu);
    PictureFile out;
    EXPECT_TRUE(readBmp(sizeLies, out));
    readEveryPrefix(readBmpPicture, buildBmp(base));
}
