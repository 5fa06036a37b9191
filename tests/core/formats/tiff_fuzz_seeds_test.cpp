// The fuzzing seeds run as ordinary tests. The seeds themselves are made by the disabled test
// below: VISTAREL_WRITE_SEEDS=fuzz/corpus core_tiff --gtest_also_run_disabled_tests
// --gtest_filter='*WriteSeeds*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../../../fuzz/tiff_fuzz_check.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::PictureType;

namespace {

// The test data directory lies two levels below the root that holds fuzz, hence the two steps up.
const std::filesystem::path kCorpus =
    std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";

// Returns how many files were checked, so that the caller can tell an empty corpus from one that
// passed. A missing directory makes directory_iterator throw, which fails the test.
size_t replay(const std::string& name, void (*check)(const uint8_t*, size_t)) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(kCorpus / name)) {
        const auto bytes = tifftest::readFile(e.path().string());
        check(bytes.data(), bytes.size());
        ++n;
    }
    return n;
}

}  // namespace

TEST(FuzzSeeds, ReplayEveryCorpus) {
    // Lower bounds rather than exact counts, so seeds can be added without touching the test.
    // WriteSeeds makes 17 files for tiff (12 in the loop, 5 by hand) and 2 for each codec.
    EXPECT_GE(replay("tiff", fuzz::checkTiff), 10u);
    EXPECT_GE(replay("lzw", fuzz::checkLzw), 2u);
    EXPECT_GE(replay("packbits", fuzz::checkPackBits), 2u);
    EXPECT_GE(replay("ccitt", fuzz::checkCcitt), 2u);
}

TEST(FuzzSeeds, DISABLED_WriteSeeds) {
    const char* dir = std::getenv("VISTAREL_WRITE_SEEDS");
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path root(dir);
    for (const char* sub : {"tiff", "lzw", "packbits", "ccitt"})
        std::filesystem::create_directories(root / sub);
    // Puts one mode byte in front of the contents. The ccitt seeds are written without it because
    // they start with two bytes of their own.
    auto put = [&](const std::string& sub, const std::string& name, uint8_t mode,
                   std::span<const uint8_t> bytes) {
        // The braces make one element with the value mode; round brackets would make that many
        // zero bytes.
        std::vector<uint8_t> v{mode};
        v.insert(v.end(), bytes.begin(), bytes.end());
        tifftest::writeFile((root / sub / name).string(), v);
    };
    // Indexed by int(t), so the four types must have the values 1 to 4; the empty name only fills
    // slot 0.
    const char* typeNames[] = {"", "bw", "grey", "palette", "colour"};
    const char* compNames[] = {"none", "lzw", "packbits"};
    int k = 0;
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour})
        for (int c = 0; c < 3; ++c) {
            // k runs from 0 to 11, which gives widths 9 to 20. Odd k adds a mask and multiples of
            // 3 add an object, so k = 3 has both.
            auto p = tifftest::testPicture(t, 9 + k, 5, k);
            if (k % 2) tifftest::addTestMask(p);
            vector::Drawing d;
            if (k % 3 == 0) d.appendObject(tifftest::testObjects(1)[0]);
            formats::WriteOptions o;
            o.tiffCompression = c == 0   ? formats::TiffCompression::None
                                : c == 1 ? formats::TiffCompression::Lzw
                                         : formats::TiffCompression::PackBits;
            vistarel::common::ByteBlock f;
            common::Progress progress;
            ASSERT_EQ(formats::writeTiffPicture(p, d, o, f, progress), common::Outcome::done());
            // The mode runs from 0 to 5: k = 5 is a PackBits file (c = 2) with a mask, so 1 + 2 *
            // 2 = 5.
            put("tiff", std::string(typeNames[int(t)]) + "-" + compNames[c] + ".tif",
                static_cast<uint8_t>(k % 2 + 2 * c), f);
            ++k;
        }
    // Big-endian, strips without RowsPerStrip, four bits, CCITT, objects only.
    std::vector<uint8_t> rows(3 * 12);
    // The 36 bytes fit both files below: 6 rows of 6 eight-bit samples, and 12 rows of 5 four-bit
    // samples at 3 bytes a row.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 29);
    put("tiff", "big-endian-grey.tif", 0, tifftest::simpleTiff(true, 6, 6, 1, 8, 0, rows));
    put("tiff", "four-bit.tif", 0, tifftest::simpleTiff(false, 5, 12, 1, 4, 1, rows));
    {
        tifftest::TiffBuilder b(true);
        const uint32_t s0 = b.blob({rows.begin(), rows.begin() + 12});
        const uint32_t s1 = b.blob({rows.begin() + 12, rows.end()});
        b.addShort(256, 4);
        b.addShort(257, 9);
        b.addShort(258, 8);
        b.addShort(262, 1);
        b.add(273, 3, {s0, s1});
        put("tiff", "two-strips.tif", 1, b.finish());
    }
    std::vector<uint8_t> code;
    // 21 pixels take 3 bytes, so the six rows use the first 18 of the 36 bytes.
    for (int y = 0; y < 6; ++y) tifftest::ccittEncodeRow(&rows[3 * y], 21, code);
    put("tiff", "ccitt.tif", 0, tifftest::simpleTiff(false, 21, 6, 1, 1, 0, code, 2));
    {
        tifftest::TiffBuilder b;
        std::vector<uint8_t> rec(208);
        vector::encodeObject(tifftest::testObjects(2)[1], rec.data());
        const uint32_t at = b.blob(rec);
        b.addShort(256, 0);
        // The count is in records, not in values of the given type: one 208-byte record is count
        // 1. The width of 0 above marks a file without a picture.
        b.addRaw(32700, 3, 1, at);
        put("tiff", "objects-only.tif", 0, b.finish());
    }
    // Codec seeds: the first bytes size the output.
    std::vector<uint8_t> data(600);
    // Runs of nine equal bytes up to 300, then bytes that change at each step, so the coder meets
    // both repeats and fresh strings.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i < 300 ? i / 9 : i * 71);
    vistarel::common::ByteBlock lzw;
    formats::lzwStrip(data, lzw);
    put("lzw", "mixed.lzw", 6, lzw);
    lzw.clear();
    formats::lzwStrip(std::vector<uint8_t>(200, 7), lzw);
    put("lzw", "run.lzw", 2, lzw);
    vistarel::common::ByteBlock pb;
    formats::packBitsRow({data.begin(), data.begin() + 100}, pb);
    // Each row is packed by itself: the run of 11s at 99 to 107 is split at the row boundary.
    formats::packBitsRow({data.begin() + 100, data.begin() + 200}, pb);
    // 99 is the row length less one, as 39 is for the 40-byte run below.
    put("packbits", "rows.pb", 99, pb);
    pb.clear();
    formats::packBitsRow(std::vector<uint8_t>(40, 1), pb);
    put("packbits", "run.pb", 39, pb);
    code.clear();
    for (int y = 0; y < 8; ++y) tifftest::ccittEncodeRow(&data[y * 7], 50, code);
    // The width less one, high byte first: 49 for 50 pixels. It goes in after the rows are coded
    // because the encoder appends to code.
    code.insert(code.begin(), {0, 49});
    tifftest::writeFile((root / "ccitt" / "rows.mh").string(), code);
    code.clear();
    std::vector<uint8_t> wide(400, 0);
    // Byte 100 makes each row 800 white, 8 black and 2392 white pixels, so both white runs need
    // make-up codes. 0x0C7F below is 3199, again the width less one.
    wide[100] = 0xFF;
    for (int y = 0; y < 8; ++y) tifftest::ccittEncodeRow(wide.data(), 3200, code);
    code.insert(code.begin(), {0x0C, 0x7F});
    tifftest::writeFile((root / "ccitt" / "wide.mh").string(), code);
}
