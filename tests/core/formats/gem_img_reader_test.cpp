#include "core/formats/gem_img_reader.h"

#include "core/common/endian.h"
#include "format_test_support.h"

using namespace fmt_test;
using vistarel::common::putBE16;
using vistarel::formats::PictureFile;
using vistarel::formats::readGemPicture;

namespace {

bool readGem(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readGemPicture, file, out).isDone();
}

std::vector<uint8_t> gemHeader(uint16_t w, uint16_t h, uint16_t patternLength = 2,
                               uint16_t micrometres = 85) {
    std::vector<uint8_t> f(16, 0);
    putBE16(&f[0], 1);
    putBE16(&f[2], 8);
    putBE16(&f[4], 1);
    putBE16(&f[6], patternLength);
    putBE16(&f[8], micrometres);
    putBE16(&f[10], micrometres);
    putBE16(&f[12], w);
    putBE16(&f[14], h);
    return f;
}

// Row y of a black-and-white picture as bytes, 1 = white.
std::vector<uint8_t> row(const Picture& p, uint32_t y) {
    return std::vector<uint8_t>(p.pictureRow(y), p.pictureRow(y) + (p.width() + 7) / 8);
}

}  // namespace

TEST(GemImgReader, ReadsNetpbmFiles) {
    REQUIRE_TOOL("/usr/bin/pbmtogem");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (uint32_t w : {100u, 7u, 33u, 300u}) {
        SCOPED_TRACE(w);
        // Plain rows (runs and repeated lines) and noise (bit strings).
        Rgb src = pattern(w, 23, 2, w);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    src.rgb[(size_t(y) * w + x) * 3 + c] = (x / 11) % 2 ? 255 : 0;
        writeFile(dir.file("in.pbm"), pbmBytes(src));
        ASSERT_EQ(run("/usr/bin/pbmtogem " + dir.file("in.pbm") + " > " + dir.file("out.img") +
                      " 2>/dev/null"),
                  0);
        PictureFile out;
        ASSERT_TRUE(readGem(readFile(dir.file("out.img")), out));
        EXPECT_EQ(out.picture.pictureType, PictureType::BlackWhite);
        EXPECT_TRUE(pictureRgb(out.picture) == src);
    }
}

TEST(GemImgReader, RunsAreClippedToTheLineAndReplicationToThePicture) {
    // 12 x 3, 2 bytes a line, pattern length 2.
    auto f = gemHeader(12, 3);
    f.insert(f.end(),
             {
                 0x00, 0x00, 0xFF, 9,     // the next line stands for 9 lines (only 3 exist)
                 0x00, 3, 0xF0, 0x0F,     // pattern run of 3 x 2 bytes into a 2-byte line
                 0x80, 5, 1, 2, 3, 4, 5,  // bit string of 5 bytes: the line is already full
             });
    PictureFile out;
    ASSERT_TRUE(readGem(f, out));
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(row(out.picture, y), (std::vector<uint8_t>{0x0F, 0xF0})) << y;

    // Solid runs: 0x81 one black byte, 0x05 five white bytes clipped to the one left; a bit
    // string that overruns the line keeps its first byte; a bit string cut short by the end
    // of the file keeps what is there.
    auto g = gemHeader(16, 3);
    g.insert(g.end(), {0x81, 0x05, 0x80, 3, 0xAA, 0xBB, 0xCC, 0x80, 2, 0x0F});
    PictureFile out2;
    ASSERT_TRUE(readGem(g, out2));
    EXPECT_EQ(row(out2.picture, 0), (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_EQ(row(out2.picture, 1), (std::vector<uint8_t>{0x55, 0x44}));
    EXPECT_EQ(row(out2.picture, 2), (std::vector<uint8_t>{0xF0, 0xFF}));
    EXPECT_EQ(out2.picture.stride(), 4u);
    const auto h = vistarel::document::readBitmapHeader(out2.picture.bitmapInfo);
    EXPECT_EQ(h.xPixelsPerMetre, 11765);  // 85 micrometres a pixel
    EXPECT_EQ(h.coloursUsed, 2u);
    EXPECT_EQ(h.coloursImportant, 2u);
}

TEST(GemImgReader, RefusesOtherHeadersAndSurvivesTruncation) {
    auto good = gemHeader(20, 6, 3, 0);
    good.insert(good.end(), {0x00, 0x00, 0xFF, 2, 0x83, 0x80, 4,    1, 2,    3,    4,   0x00,
                             200,  7,    8,    9, 0x00, 0x00, 0xFF, 0, 0x7F, 0x80, 255, 1});
    PictureFile ok;
    ASSERT_TRUE(readGem(good, ok));
    EXPECT_EQ(vistarel::document::readBitmapHeader(ok.picture.bitmapInfo).xPixelsPerMetre, 11811);
    struct Change {
        size_t at;
        uint16_t value;
        Reason reason;
    } changes[] = {{0, 2, Reason::CorruptData},         // version
                   {2, 9, Reason::CorruptData},         // header words
                   {4, 4, Reason::UnsupportedVariant},  // four planes
                   {12, 0, Reason::CorruptData},        // width 0
                   {14, 0, Reason::CorruptData}};       // height 0
    for (const auto& c : changes) {
        auto f = good;
        putBE16(&f[c.at], c.value);
        PictureFile out;
        EXPECT_EQ(readWith(readGemPicture, f, out), unreadable(c.reason)) << c.at;
        EXPECT_FALSE(out.picture.hasPicture);
    }
    PictureFile cut;
    EXPECT_EQ(readWith(readGemPicture, {good.begin(), good.begin() + 15}, cut),
              unreadable(Reason::Truncated));
    readEveryPrefix(readGemPicture, good);
}
