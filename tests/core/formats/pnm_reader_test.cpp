/*
 * Checks the reader of binary PGM and PPM files against outside tools and hand-made data. Headers
 * in several layouts are read both here and by netpbm, whose plain text output serves as the
 * reference, and files written by ImageMagick must give the same pixels. Pixel data that ends
 * early is padded with black, whereas a faulty header is refused with a reason that depends on the
 * fault.
 */
#include "core/formats/pnm_reader.h"

#include <sstream>

#include "format_test_support.h"

using namespace fmt_test;
using vistarel::formats::PictureFile;
using vistarel::formats::readPnmPicture;

namespace {

// Reduces the outcome to success or failure, for tests that expect a readable file. The refusal
// tests call readWith themselves because they compare the reason.
bool readPnm(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readPnmPicture, file, out).isDone();
}

// Joins the header and pixels with nothing between them, so the header must bring its own closing
// white space. Leaving that out is how some broken files below are made.
std::vector<uint8_t> bytesOf(const std::string& header, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> f(header.begin(), header.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// netpbm's plain form (P2, P3) as RGB.
Rgb parsePlain(const std::vector<uint8_t>& d) {
    std::string text(d.begin(), d.end());
    std::istringstream in(text);
    // The stream splits the text at white space and knows nothing of # comments, so this suits a
    // tool's plain output but not the hand-made headers. Maxval is read to get past it and is not
    // used for scaling.
    std::string magic;
    long w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    Rgb out;
    out.width = static_cast<uint32_t>(w);
    out.height = static_cast<uint32_t>(h);
    for (long i = 0; i < w * h; ++i) {
        int r, g, b;
        if (magic == "P2") {
            in >> r;
            // A grey value is repeated in all three channels so that both kinds of picture compare
            // as RGB.
            g = b = r;
        } else {
            in >> r >> g >> b;
        }
        out.rgb.insert(out.rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    }
    return out;
}

}  // namespace

TEST(PnmReader, HeadersOfAnyLayoutAgreeWithNetpbm) {
    REQUIRE_TOOL("/usr/bin/pnmtoplainpnm");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Pixels that look like white space and digits right after the header.
    const std::vector<uint8_t> grey = {' ', '\n', '1', '#', 9, 200};
    std::vector<uint8_t> colour;
    // The first byte is a newline right after the header. A reader that skipped more than one
    // white-space character there would shift the pixels.
    for (int i = 0; i < 18; ++i) colour.push_back(static_cast<uint8_t>(i == 0 ? '\n' : i * 13));
    const std::pair<std::string, const std::vector<uint8_t>*> cases[] = {
        {"P5 3 2 255\n", &grey},
        {"P5\n3\n2\n255\n", &grey},
        {"P5\n3 2\n255 ", &grey},
        {"P5\n# made by hand\n3 2 # size\n255\n", &grey},
        {"P5\t3\t2\t255\t", &grey},
        {"P6 3 2 255\n", &colour},
        {"P6\n# two\n# comments\n3 2\n255\n", &colour},
    };
    for (const auto& [header, pixels] : cases) {
        SCOPED_TRACE(header);
        const auto file = bytesOf(header, *pixels);
        writeFile(dir.file("a.pnm"), file);
        ASSERT_EQ(run("/usr/bin/pnmtoplainpnm " + dir.file("a.pnm") + " > " + dir.file("b.pnm")),
                  0);
        PictureFile out;
        ASSERT_TRUE(readPnm(file, out));
        // The second character of the header is the digit of the magic number, 5 for grey and 6
        // for colour.
        EXPECT_EQ(out.picture.pictureType,
                  header[1] == '5' ? PictureType::Grey : PictureType::TrueColour);
        EXPECT_TRUE(pictureRgb(out.picture) == parsePlain(readFile(dir.file("b.pnm"))));
    }
}

TEST(PnmReader, ReadsImageMagickOutputAndShortData) {
    REQUIRE_TOOL("/usr/bin/convert");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const Rgb src = pattern(21, 5, 0);
    writeFile(dir.file("in.ppm"), ppmBytes(src));
    ASSERT_EQ(run("/usr/bin/convert " + dir.file("in.ppm") +
                  " -colorspace Gray PGM:" + dir.file("g.pgm")),
              0);
    // Two flips cancel out, so ImageMagick writes a new file whose pixels must still equal the
    // source.
    ASSERT_EQ(
        run("/usr/bin/convert " + dir.file("in.ppm") + " -flip -flip PPM:" + dir.file("c.ppm")), 0);
    PictureFile g, c;
    ASSERT_TRUE(readPnm(readFile(dir.file("g.pgm")), g));
    EXPECT_TRUE(pictureRgb(g.picture) == readPnmFile(dir.file("g.pgm")));
    ASSERT_TRUE(readPnm(readFile(dir.file("c.ppm")), c));
    EXPECT_TRUE(pictureRgb(c.picture) == src);
    const auto h = vistarel::document::readBitmapHeader(g.picture.bitmapInfo);
    // The format carries no resolution, so the reader supplies 300 dots per inch, which is 11811
    // pixels per metre.
    EXPECT_EQ(h.coloursUsed, 256u);
    EXPECT_EQ(h.xPixelsPerMetre, 11811);

    // Data ending inside row 1: row 0 whole, the rest of row 1 and row 2 black.
    PictureFile s;
    // Three of the six bytes due are present, and the read still succeeds.
    ASSERT_TRUE(readPnm(bytesOf("P5 2 3 255\n", {5, 6, 7}), s));
    EXPECT_EQ(s.picture.pictureRow(0)[1], 6);
    EXPECT_EQ(s.picture.pictureRow(1)[0], 7);
    EXPECT_EQ(s.picture.pictureRow(1)[1], 0);
    EXPECT_EQ(s.picture.pictureRow(2)[0], 0);
}

TEST(PnmReader, RefusesOtherVariantsAndBrokenHeaders) {
    // Four bytes, 1 to 4, follow each header. After "P5 2 2 255" the byte 1 stands where white
    // space is due, so the header is corrupt. Depths other than 255 are valid in the format but
    // unsupported here.
    const struct {
        const char* header;
        Reason reason;
    } bad[] = {
        {"P2 2 2 255\n", Reason::UnsupportedVariant},
        {"P3 2 2 255\n", Reason::UnsupportedVariant},
        {"P4 2 2\n", Reason::UnsupportedVariant},
        {"P7 2 2 255\n", Reason::UnsupportedVariant},
        {"Q5 2 2 255\n", Reason::CorruptData},
        {"P5 2 2 65535\n", Reason::UnsupportedVariant},
        {"P5 2 2 15\n", Reason::UnsupportedVariant},
        {"P5 0 2 255\n", Reason::CorruptData},
        {"P5 2 0 255\n", Reason::CorruptData},
        {"P5 -2 2 255\n", Reason::CorruptData},
        {"P52 2 255\n", Reason::CorruptData},
        {"P5 2 2", Reason::CorruptData},  // the pixels run into the header
        {"P5 2 2 255", Reason::CorruptData},
        {"P5 99999999 2 255\n", Reason::CorruptData},
        {"P5 2x 2 255\n", Reason::CorruptData},
        {"P5", Reason::CorruptData},
        {"", Reason::CorruptData},
        {"P5 70000 2 255\n", Reason::TooLarge},
        {"P5 2 2 255#c\n", Reason::CorruptData},
    };
    for (const auto& b : bad) {
        PictureFile out;
        EXPECT_EQ(readWith(readPnmPicture, bytesOf(b.header, {1, 2, 3, 4}), out),
                  unreadable(b.reason))
            << b.header;
        EXPECT_FALSE(out.picture.hasPicture);
    }
    // With nothing after it, the same "P5 2 2" that is corrupt above counts as truncated, since
    // more bytes could have completed it.
    for (const char* cut : {"P5 2 2", "P6\n3 2\n25", "P"}) {
        PictureFile out;
        EXPECT_EQ(readWith(readPnmPicture, bytesOf(cut, {}), out), unreadable(Reason::Truncated))
            << cut;
    }
    readEveryPrefix(readPnmPicture, bytesOf("P6\n# c\n3 2\n255\n", std::vector<uint8_t>(18, 7)));
}
