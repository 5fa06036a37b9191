/*
 * Checks the PCX reader in two ways. Files written by ppmtopcx and ImageMagick must decode to the
 * pixels they were made from, and headers built by hand reach padding, runs, resolution, palettes
 * and refusals that need exact bytes. The hand-made files start with a 128-byte header, to which
 * each test appends its own line data. Refused files must name the expected reason and leave no
 * picture behind.
 */
#include "core/formats/pcx_reader.h"

#include "core/common/endian.h"
#include "format_test_support.h"

using namespace fmt_test;
using vistarel::common::putLE16;
using vistarel::document::readBitmapHeader;
using vistarel::formats::PictureFile;
using vistarel::formats::readPcxPicture;

namespace {

bool readPcx(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readPcxPicture, file, out).isDone();
}

std::vector<uint8_t> pcxHeader(uint16_t w, uint16_t h, uint8_t bits, uint8_t planes,
                               uint16_t bytesPerLine, bool encoded = true, uint16_t dpi = 0) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10, f[1] = 5, f[2] = encoded ? 1 : 0, f[3] = bits;
    // The header stores the last column and row, not the size: a width of 3 is written as 2. The
    // first column and row stay 0 from the fill.
    putLE16(&f[8], static_cast<uint16_t>(w - 1));
    putLE16(&f[10], static_cast<uint16_t>(h - 1));
    putLE16(&f[12], dpi);
    putLE16(&f[14], dpi);
    f[65] = planes;
    putLE16(&f[66], bytesPerLine);
    return f;
}

}  // namespace

TEST(PcxReader, ReadsNetpbmAndImageMagickFilesAtOddWidths) {
    REQUIRE_TOOL("/usr/bin/ppmtopcx");
    REQUIRE_TOOL("/usr/bin/convert");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    struct Case {
        int colours;
        std::string command;
        PictureType type;
    } cases[] = {
        {2, "/usr/bin/ppmtopcx {in} > {out} 2>/dev/null", PictureType::BlackWhite},
        {16, "/usr/bin/ppmtopcx -planes=4 {in} > {out} 2>/dev/null", PictureType::Palette},
        {256, "/usr/bin/ppmtopcx -8bit {in} > {out} 2>/dev/null", PictureType::Palette},
        {16, "/usr/bin/ppmtopcx -8bit {in} > {out} 2>/dev/null", PictureType::Palette},
        {0, "/usr/bin/ppmtopcx {in} > {out} 2>/dev/null", PictureType::TrueColour},
        {256, "/usr/bin/ppmtopcx -24bit {in} > {out} 2>/dev/null", PictureType::TrueColour},
        {0, "/usr/bin/convert {in} PCX:{out}", PictureType::TrueColour},
        {256, "/usr/bin/convert {in} -type Palette PCX:{out}", PictureType::Palette},
    };
    for (const auto& c : cases) {
        // Widths 1, 7 and 13 do not fill whole bytes at one bit per pixel, so they exercise the
        // padding at line ends.
        for (uint32_t w : {1u, 7u, 13u, 64u}) {
            SCOPED_TRACE(testing::Message() << c.command << " width " << w);
            const Rgb src = pattern(w, 9, c.colours, w);
            writeFile(dir.file("in.ppm"), ppmBytes(src));
            std::string cmd = c.command;
            cmd.replace(cmd.find("{in}"), 4, dir.file("in.ppm"));
            cmd.replace(cmd.find("{out}"), 5, dir.file("out.pcx"));
            ASSERT_EQ(run(cmd), 0);
            PictureFile out;
            ASSERT_TRUE(readPcx(readFile(dir.file("out.pcx")), out));
            // At width 1 the picture has only 9 pixels, too few for 16 or 256 colours, so the type
            // may differ there. The pixels are compared at each width.
            if (w == 64) {
                EXPECT_EQ(out.picture.pictureType, c.type);
            }
            EXPECT_TRUE(pictureRgb(out.picture) == src);
        }
    }
}

TEST(PcxReader, LinesFollowBytesPerLineAndRunsCrossLines) {
    // 3 x 2, 8 bits, lines padded to 6 bytes; one run covers the end of line 0 and line 1.
    auto f = pcxHeader(3, 2, 8, 1, 6);
    f.insert(f.end(), {1, 2, 0xC1, 3, 0xC9, 9});
    PictureFile out;
    ASSERT_TRUE(readPcx(f, out));
    EXPECT_EQ(std::vector<uint8_t>(out.picture.pictureRow(0), out.picture.pictureRow(0) + 3),
              (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(out.picture.pictureRow(1), out.picture.pictureRow(1) + 3),
              (std::vector<uint8_t>{9, 9, 9}));
    // No 12 marker at the end: the palette stays black.
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(out.picture.paletteEntry(i).red, 0);

    // True colour of odd width 3 with even BytesPerLine 4: planes R, G, B each 4 bytes.
    auto t = pcxHeader(3, 1, 8, 3, 4, false, 300);
    // Not encoded, so the bytes are taken as they stand. The fourth byte of each plane is padding
    // and must not reach the picture; pixel 0 is 10, 20, 30.
    t.insert(t.end(), {10, 11, 12, 0, 20, 21, 22, 0, 30, 31, 32, 0});
    PictureFile tc;
    ASSERT_TRUE(readPcx(t, tc));
    EXPECT_EQ(pictureRgb(tc.picture).rgb,
              (std::vector<uint8_t>{10, 20, 30, 11, 21, 31, 12, 22, 32}));
    EXPECT_EQ(readBitmapHeader(tc.picture.bitmapInfo).xPixelsPerMetre, 11811);
}

// Dots per inch become pixels per metre with the fraction cut: 72 / 0.0254 = 2834.6 gives 2834. A
// resolution of 0 is read as 300 dpi, hence 11811.
TEST(PcxReader, ResolutionAndPalettes) {
    struct Case {
        uint16_t dpi;
        int32_t ppm;
    } cases[] = {{300, 11811}, {72, 2834}, {0, 11811}};
    for (const auto& c : cases) {
        auto f = pcxHeader(2, 1, 8, 1, 2, true, c.dpi);
        // One run fills the whole two-pixel line, so the palette marker comes directly after the
        // picture data.
        f.insert(f.end(), {0xC2, 1});
        f.push_back(12);
        for (int i = 0; i < 256; ++i)
            f.insert(f.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
        PictureFile out;
        ASSERT_TRUE(readPcx(f, out));
        const auto h = readBitmapHeader(out.picture.bitmapInfo);
        EXPECT_EQ(h.xPixelsPerMetre, c.ppm);
        EXPECT_EQ(h.yPixelsPerMetre, c.ppm);
        // Entry 5 was written as 5, 10, 250; checking green shows that the three-byte steps are
        // kept.
        EXPECT_EQ(out.picture.paletteEntry(5).green, 10);
    }
}

TEST(PcxReader, RefusesBadHeadersAndSurvivesTruncation) {
    // Four lines of four planes with 2 bytes each need 32 decoded bytes.
    auto good = pcxHeader(5, 4, 1, 4, 2);
    // The sixth step gives 222, or 0xDE, a run of 30. With the six literals before it that is 36
    // bytes, enough for the picture.
    for (int i = 0; i < 40; ++i) good.push_back(static_cast<uint8_t>(i * 37));
    PictureFile ok;
    ASSERT_TRUE(readPcx(good, ok));
    struct Bad {
        const char* what;
        Reason reason;
        std::vector<uint8_t> file;
    };
    std::vector<Bad> bad;
    // Each case changes a fresh copy of the file that was just accepted, so a refusal can come
    // only from that change.
    auto changed = [&](const char* what, Reason reason, auto change) {
        auto f = good;
        change(f);
        bad.push_back({what, reason, f});
    };
    changed("magic", Reason::CorruptData, [](auto& f) { f[0] = 11; });
    // Xmax is 4 here and Ymax 3, so 9 lies above both.
    changed("Xmin above Xmax", Reason::CorruptData, [](auto& f) { putLE16(&f[4], 9); });
    changed("Ymin above Ymax", Reason::CorruptData, [](auto& f) { putLE16(&f[6], 9); });
    changed("lines shorter than a row", Reason::CorruptData, [](auto& f) { putLE16(&f[66], 0); });
    changed("two planes", Reason::UnsupportedVariant, [](auto& f) { f[65] = 2; });
    changed("four bits", Reason::UnsupportedVariant, [](auto& f) { f[3] = 4; });
    bad.push_back({"header cut", Reason::Truncated, {good.begin(), good.begin() + 100}});
    auto huge = pcxHeader(1, 1, 8, 3, 65535);
    // Written directly because pcxHeader() takes 16-bit sizes, which cannot hold 65536. The last
    // column 65535 with the first at 0 makes 65536.
    putLE16(&huge[8], 65535);
    putLE16(&huge[10], 65535);
    bad.push_back({"65536 x 65536", Reason::TooLarge, huge});
    for (const auto& b : bad) {
        PictureFile out;
        EXPECT_EQ(readWith(readPcxPicture, b.file, out), unreadable(b.reason)) << b.what;
        EXPECT_FALSE(out.picture.hasPicture) << b.what;
    }
    readEveryPrefix(readPcxPicture, good);
}
