// Files that declare more picture than their data can fill: padded up to the limit, refused
// above it unless the data, expanded as far as the format's coding allows, could fill it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"
#include "core/common/progress.h"
#include "core/formats/registry.h"
#include "core/formats/tiff_reader.h"
#include "tiff_fixtures.h"

namespace {

using vistarel::common::Outcome;
using vistarel::common::Reason;
using vistarel::formats::PictureFile;
namespace common = vistarel::common;
namespace formats = vistarel::formats;
namespace msg = vistarel::msg;

using Bytes = std::vector<uint8_t>;

void le16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void le32(Bytes& b, uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
void be16(Bytes& b, uint32_t v) {
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}

Bytes netpbm(const char* magic, uint32_t w, uint32_t h, const Bytes& data) {
    const std::string head =
        std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One image, no colour table, minimum code size 8, the data in one sub-block.
Bytes gif(uint32_t w, uint32_t h, const Bytes& data) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    le16(b, w);
    le16(b, h);
    b.insert(b.end(), {0, 0, 0, ','});
    le16(b, 0);
    le16(b, 0);
    le16(b, w);
    le16(b, h);
    b.insert(b.end(), {0, 8, static_cast<uint8_t>(data.size())});
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, ';'});
    return b;
}

// 8 bits, one plane (a palette picture), run-length coded or not.
Bytes pcx(uint32_t w, uint32_t h, bool encoded, const Bytes& data) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = encoded ? 1 : 0;
    b[3] = 8;
    b[8] = (w - 1) & 0xFF, b[9] = (w - 1) >> 8;
    b[10] = (h - 1) & 0xFF, b[11] = (h - 1) >> 8;
    b[65] = 1;
    b[66] = w & 0xFF, b[67] = w >> 8;
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes gem(uint32_t w, uint32_t h, const Bytes& data) {
    Bytes b;
    for (uint32_t v : {1u, 8u, 1u, 1u, 85u, 85u, w, h}) be16(b, v);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// 8-bit run-length coded bitmap with a grey palette.
Bytes bmpRle8(uint32_t w, uint32_t h, const Bytes& data) {
    Bytes b = {'B', 'M'};
    const uint32_t offBits = 14 + 40 + 1024;
    le32(b, offBits + static_cast<uint32_t>(data.size()));
    le32(b, 0);
    le32(b, offBits);
    for (uint32_t v : {40u, w, h}) le32(b, v);
    le16(b, 1);
    le16(b, 8);
    for (uint32_t v : {1u, static_cast<uint32_t>(data.size()), 0u, 0u, 256u, 0u}) le32(b, v);
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct Format {
    const char* name;
    formats::PictureReader read;
    std::function<Bytes(uint32_t w, uint32_t h)> shortFile;
};

const Bytes kFew = {0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};

// Each format with a file that holds a dozen bytes of data for the size it declares.
std::vector<Format> shortFiles() {
    return {
        {"PGM", formats::findReader(".PGM"),
         [](uint32_t w, uint32_t h) { return netpbm("P5", w, h, kFew); }},
        {"PPM", formats::findReader(".PPM"),
         [](uint32_t w, uint32_t h) { return netpbm("P6", w, h, kFew); }},
        {"GIF", formats::findReader(".GIF"),
         [](uint32_t w, uint32_t h) { return gif(w, h, kFew); }},
        {"PCX raw", formats::findReader(".PCX"),
         [](uint32_t w, uint32_t h) { return pcx(w, h, false, kFew); }},
        {"PCX runs", formats::findReader(".PCX"),
         [](uint32_t w, uint32_t h) {
             return pcx(w, h, true, {0xFF, 1, 0xFF, 2, 0xFF, 3, 0xFF, 4, 0xFF, 5, 0xFF, 6});
         }},
        {"GEM", formats::findReader(".IMG"),
         [](uint32_t w, uint32_t h) {
             // Replicated solid runs: the most rows a few bytes can reach.
             return gem(w, h, {0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F});
         }},
        {"BMP RLE8", formats::findReader(".BMP"),
         [](uint32_t w, uint32_t h) {
             return bmpRle8(w, h, {0xFF, 9, 0xFF, 9, 0xFF, 9, 0xFF, 9, 0, 0, 0, 1});
         }},
    };
}

Outcome readWith(const Format& f, const Bytes& file, uint64_t maxPaddedPixels, PictureFile& out) {
    out.limits.maxPaddedPixels = maxPaddedPixels;
    common::Progress progress;
    return f.read(file, out, progress);
}

}  // namespace

// 2048 x 1024 is two megapixels: refused under a one-megapixel limit, padded under the default.
TEST(ReadLimits, ShortDataIsPaddedBelowTheLimitAndRefusedAboveIt) {
    for (const Format& f : shortFiles()) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.read, nullptr);
        const Bytes file = f.shortFile(2048, 1024);
        PictureFile refused;
        const Outcome r = readWith(f, file, common::kMinMaxPaddedPixels, refused);
        EXPECT_EQ(r, Outcome::refused(Reason::DataTooShort, msg::kPictureDataTooShort));
        EXPECT_FALSE(refused.picture.hasPicture);
        EXPECT_TRUE(refused.picture.pixels.empty());

        PictureFile padded;
        ASSERT_EQ(readWith(f, file, common::kDefaultMaxPaddedPixels, padded), Outcome::done());
        EXPECT_EQ(padded.picture.width(), 2048u);
        EXPECT_EQ(padded.picture.height(), 1024u);
    }
}

// Files of a few dozen bytes that declare pictures near the 1 GiB the program holds.
TEST(ReadLimits, BombsAreRefusedUnderTheDefaultLimit) {
    const struct {
        const char* name;
        const char* ext;
        Bytes file;
    } cases[] = {
        {"PGM 32000x32000", ".PGM", netpbm("P5", 32000, 32000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"PPM 18000x18000", ".PPM", netpbm("P6", 18000, 18000, kFew)},
        {"GIF 32000x32000", ".GIF", gif(32000, 32000, Bytes(250, 0xAA))},
        {"PCX 32000x32000", ".PCX", pcx(32000, 32000, true, Bytes(700, 0xFF))},
        {"GEM 65535x65535", ".IMG", gem(65535, 65535, Bytes(900, 0))},
        {"BMP RLE8 30000x30000", ".BMP", bmpRle8(30000, 30000, Bytes(600, 0xFF))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFile out;
        common::Progress progress;
        EXPECT_EQ(formats::findReader(c.ext)(c.file, out, progress).reason(), Reason::DataTooShort);
        EXPECT_TRUE(out.picture.pixels.empty());
    }
}

// Data that compresses well is no bomb: a file that can fill its picture is read at any size.
TEST(ReadLimits, CompressedDataThatFillsThePictureIsRead) {
    // White rows of 256 bytes, replicated 255 times a line: seven bytes for 255 rows.
    Bytes gemData;
    for (int i = 0; i < 5; ++i) gemData.insert(gemData.end(), {0, 0, 0xFF, 0xFF, 0x7F, 0x7F, 2});
    // Runs of 63 bytes of colour 9, as many as the picture takes.
    Bytes pcxData;
    for (int i = 0; i < (2048 * 1024 + 62) / 63; ++i) pcxData.insert(pcxData.end(), {0xFF, 9});
    const struct {
        const char* name;
        const char* ext;
        Bytes file;
    } cases[] = {
        {"GEM", ".IMG", gem(2048, 1024, gemData)},
        {"PCX", ".PCX", pcx(2048, 1024, true, pcxData)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFile out;
        out.limits.maxPaddedPixels = common::kMinMaxPaddedPixels;
        common::Progress progress;
        ASSERT_EQ(formats::findReader(c.ext)(c.file, out, progress), Outcome::done());
        const auto& p = out.picture;
        const uint8_t expected = c.ext == std::string(".IMG") ? 0xFF : 9;
        EXPECT_EQ(p.pictureRow(0)[0], expected);
        EXPECT_EQ(p.pictureRow(1023)[p.width() / (c.ext == std::string(".IMG") ? 8 : 1) - 1],
                  expected);
    }
}

// Fax-coded TIFF: a bad code ends the picture and leaves the rest empty, so a large picture
// needs codes that could fill it; a white one coded properly is read under any limit.
TEST(ReadLimits, FaxCodedTiffPadsOnlyWhatItsCodesCouldFill) {
    constexpr uint32_t kWidth = 8192, kHeight = 1024;
    const Bytes junk(1100, 0x00);  // no valid code at all
    Bytes white;
    const Bytes whiteRow(kWidth / 8, 0x00);
    for (uint32_t y = 0; y < kHeight; ++y) tifftest::ccittEncodeRow(whiteRow.data(), kWidth, white);
    const struct {
        const char* name;
        Bytes rows;
        uint64_t limit;
        Reason reason;
    } cases[] = {
        {"junk above the limit", junk, common::kMinMaxPaddedPixels, Reason::DataTooShort},
        {"junk below the limit", junk, common::kDefaultMaxPaddedPixels, Reason::None},
        {"white above the limit", white, common::kMinMaxPaddedPixels, Reason::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = tifftest::simpleTiff(false, kWidth, kHeight, 1, 1, 0, c.rows, 2);
        PictureFile out;
        out.limits.maxPaddedPixels = c.limit;
        common::Progress progress;
        const Outcome r = formats::readTiffFile(file, out, progress);
        EXPECT_EQ(r.reason(), c.reason) << r;
        EXPECT_EQ(out.picture.hasPicture, c.reason == Reason::None);
    }
}
