/*
 * Checks the MacPaint reader on a picture packed by pbmtomacp and on a small hand-made one. Both
 * get a 128-byte MacBinary header in front before the reader sees them, and the decoded rows are
 * compared with the source. Wrong types and cut files must be refused with the right reason.
 */
#include "core/formats/macpaint_reader.h"

#include <cstring>

#include "format_test_support.h"

using namespace fmt_test;
using vistarel::formats::PictureFile;
using vistarel::formats::readMacPaintPicture;

namespace {

bool readMac(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readMacPaintPicture, file, out).isDone();
}

// A MacBinary header in front of a MacPaint file.
std::vector<uint8_t> withMacBinary(const std::vector<uint8_t>& paint, const char* type = "PNTG") {
    std::vector<uint8_t> f(128, 0);
    // The name's length, for the four letters that follow it.
    f[1] = 4;
    std::memcpy(&f[2], "test", 4);
    std::memcpy(&f[65], type, 4);
    std::memcpy(&f[69], "MPNT", 4);
    const uint32_t n = static_cast<uint32_t>(paint.size());
    // The length of the data is stored high byte first: 530 bytes give 0, 0, 2, 18.
    f[83] = uint8_t(n >> 24), f[84] = uint8_t(n >> 16), f[85] = uint8_t(n >> 8), f[86] = uint8_t(n);
    f.insert(f.end(), paint.begin(), paint.end());
    return f;
}

}  // namespace

TEST(MacPaintReader, ReadsNetpbmFilesWrappedInMacBinary) {
    REQUIRE_TOOL("/usr/bin/pbmtomacp");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    Rgb src = pattern(576, 720, 2);
    for (uint32_t y = 300; y < 720; ++y)  // a plain part gives long runs
        for (uint32_t x = 0; x < 576; ++x)
            for (int c = 0; c < 3; ++c)
                src.rgb[(size_t(y) * 576 + x) * 3 + c] = (y / 40 + x / 100) % 2 ? 255 : 0;
    writeFile(dir.file("in.pbm"), pbmBytes(src));
    ASSERT_EQ(run("/usr/bin/pbmtomacp " + dir.file("in.pbm") + " > " + dir.file("out.mac") +
                  " 2>/dev/null"),
              0);
    const auto file = withMacBinary(readFile(dir.file("out.mac")));
    PictureFile out;
    ASSERT_TRUE(readMac(file, out));
    EXPECT_EQ(out.picture.pictureType, PictureType::BlackWhite);
    // 576 pixels take 72 bytes, and 72 * 720 = 51840.
    EXPECT_EQ(out.picture.descriptor.imageBytes, 51840u);
    EXPECT_TRUE(pictureRgb(out.picture) == src);

    // Not a MacPaint document, or too short for the headers.
    PictureFile a, b;
    EXPECT_EQ(
        readWith(readMacPaintPicture, withMacBinary(readFile(dir.file("out.mac")), "TEXT"), a),
        unreadable(Reason::CorruptData));
    // One byte less than the two headers together, 128 + 512 = 640.
    EXPECT_EQ(readWith(readMacPaintPicture, {file.begin(), file.begin() + 639}, b),
              unreadable(Reason::Truncated));
    readEveryPrefix(readMacPaintPicture, file, 331);
}

TEST(MacPaintReader, RunsCrossRowsAndMissingRowsStayWhite) {
    std::vector<uint8_t> paint(512, 0);
    // One run of 129 zero bytes (MacPaint white) fills row 0 and 57 bytes of row 1; then
    // 15 literal 0xFF bytes (black) end row 1. The file ends there.
    paint.insert(paint.end(), {0x80, 0x00, 14});
    // The count byte 14 announces 15 literals, which complete row 1: 57 + 15 = 72.
    paint.insert(paint.end(), 15, 0xFF);
    PictureFile out;
    ASSERT_TRUE(readMac(withMacBinary(paint), out));
    const uint8_t* r1 = out.picture.pictureRow(1);
    // Set bits are white in the picture, so MacPaint bytes come out inverted. Byte 56 is the last
    // of the run, byte 57 the first literal.
    EXPECT_EQ(r1[56], 0xFF);
    EXPECT_EQ(r1[57], 0x00);
    EXPECT_EQ(r1[71], 0x00);
    EXPECT_EQ(out.picture.pictureRow(0)[0], 0xFF);
    EXPECT_EQ(out.picture.pictureRow(719)[71], 0xFF);
}
