// Cross-checks with libtiff's tools and ImageMagick: they read what we write to the same
// pixels, and we read what they write to the same pixels as tifftopnm.
#include <gtest/gtest.h>

#include <sstream>

#include "core/formats/netpbm_writer.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::PictureType;
using formats::TiffCompression;

namespace {

// Fixed paths: the tests need these programs in exactly these places, and nothing here skips a
// test when one of them is not installed.
const char* const kTiffToPnm = "/usr/bin/tifftopnm";
const char* const kTiffInfo = "/usr/bin/tiffinfo";
const char* const kTiffCp = "/usr/bin/tiffcp";
const char* const kMagick = "/usr/bin/convert";

// Any binary netpbm file as RGB triples (grey and bitmaps spread, maxval scaled to 255).
struct Rgb {
    // The sizes take part in the comparison, so a 2 x 8 and an 8 x 2 picture with equal bytes
    // still differ.
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> data;
    bool operator==(const Rgb&) const = default;
};

// Handles P4, P5 and otherwise P6, with one byte per sample, so maxval must not exceed 255. Input
// that is too short or has no numbers ends in an exception from at() or stoul, which fails the
// test.
Rgb parsePnm(const std::vector<uint8_t>& f) {
    Rgb r;
    size_t pos = 0;
    // Skips blanks and # comments before a word and stops at the blank after it without consuming
    // it. Calls share pos, so they must be made in the order of the header fields.
    auto token = [&]() {
        std::string t;
        while (pos < f.size()) {
            const char c = static_cast<char>(f[pos]);
            if (c == '#') {
                while (pos < f.size() && f[pos] != '\n') ++pos;
            } else if (isspace(static_cast<unsigned char>(c))) {
                if (!t.empty()) break;
                ++pos;
            } else {
                t += c;
                ++pos;
            }
        }
        return t;
    };
    const std::string magic = token();
    r.w = static_cast<uint32_t>(std::stoul(token()));
    r.h = static_cast<uint32_t>(std::stoul(token()));
    // Bitmaps have no maxval in the header. Asking for one would swallow samples.
    const uint32_t maxval = magic == "P4" ? 1 : static_cast<uint32_t>(std::stoul(token()));
    // Exactly one byte is skipped, since the first sample may itself have the value of a blank.
    ++pos;  // the single blank before the samples
    for (uint32_t y = 0; y < r.h; ++y) {
        for (uint32_t x = 0; x < r.w; ++x) {
            if (magic == "P4") {
                // Bitmap rows are padded to whole bytes: with 13 pixels, row 1 starts 2 bytes
                // after row 0.
                const uint8_t b = f.at(pos + y * ((r.w + 7) / 8) + x / 8);
                // A 1 bit is black in a bitmap, so it becomes 0.
                const uint8_t v = (b >> (7 - x % 8)) & 1 ? 0 : 255;
                r.data.insert(r.data.end(), {v, v, v});
            } else if (magic == "P5") {
                // Scales in whole numbers: with maxval 15 a sample of 7 becomes 7 * 255 / 15 =
                // 119, and 15 becomes 255. size_t keeps the offset from overflowing 32 bits.
                const auto v = static_cast<uint8_t>(f.at(pos + size_t{y} * r.w + x) * 255 / maxval);
                r.data.insert(r.data.end(), {v, v, v});
            } else {
                for (int c = 0; c < 3; ++c)
                    r.data.push_back(static_cast<uint8_t>(
                        f.at(pos + (size_t{y} * r.w + x) * 3 + c) * 255 / maxval));
            }
        }
    }
    return r;
}

// Takes the way through our own netpbm writer, so that our picture and a tool's output meet in the
// same form. A fault in that writer would therefore show up here as a difference too.
Rgb pictureRgb(const document::Picture& p) {
    vistarel::common::ByteBlock ppm;
    common::Progress progress;
    EXPECT_EQ(formats::writePpm(p, {}, {}, ppm, progress), common::Outcome::done());
    return parsePnm({ppm.begin(), ppm.end()});
}

std::vector<uint8_t> save(const document::Picture& p, TiffCompression c, int objects = 0) {
    vector::Drawing d;
    for (const auto& o : tifftest::testObjects(objects)) d.appendObject(o);
    formats::WriteOptions opt;
    opt.tiffCompression = c;
    common::Progress progress;
    vistarel::common::ByteBlock out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result.
    EXPECT_EQ(formats::writeTiffPicture(p, d, opt, out, progress), common::Outcome::done());
    return {out.begin(), out.end()};
}

common::Outcome read(std::span<const uint8_t> file, formats::PictureFile& out) {
    common::Progress progress;
    return formats::readTiffFile(file, out, progress);
}

bool load(std::span<const uint8_t> file, formats::PictureFile& out) {
    return read(file, out).isDone();
}

Rgb tifftopnm(const std::string& path) {
    // Each call has its own directory, so output left by an earlier call cannot be taken for this
    // one.
    tifftest::TempDir t;
    const std::string out = t.path("out.pnm");
    EXPECT_EQ(
        tifftest::run(std::string(kTiffToPnm) + " '" + path + "' > '" + out + "' 2>/dev/null"), 0)
        << path;
    return parsePnm(tifftest::readFile(out));
}

// tifftopnm's pixels of a file and ours must agree.
void expectSameAsTifftopnm(const std::string& path, const std::string& what) {
    // ASSERT below leaves only this helper; a loop that calls it goes on with the next file.
    formats::PictureFile in;
    ASSERT_TRUE(load(tifftest::readFile(path), in)) << what;
    EXPECT_TRUE(pictureRgb(in.picture) == tifftopnm(path)) << what;
}

}  // namespace

TEST(TiffReferee, OthersReadWhatWeWrite) {
    tifftest::TempDir t;
    const std::string path = t.path("ours.tif");
    for (PictureType type : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                             PictureType::TrueColour})
        for (TiffCompression c :
             {TiffCompression::None, TiffCompression::Lzw, TiffCompression::PackBits})
            for (uint32_t w : {1u, 8u, 9u, 17u, 70u, 100u, 2047u}) {
                const std::string what = std::to_string(int(type)) + "/" + std::to_string(int(c)) +
                                         "/" + std::to_string(w);
                // Small heights that vary with the width: 9 gives 2 + 2 = 4 and 70 gives 2. The
                // widest picture gets 30 rows, 2047 x 30 samples, for a longer stretch of data.
                const uint32_t h = w == 2047 ? 30 : 2 + w % 7;
                auto p = tifftest::testPicture(type, w, h, w + 3);
                // Widths 1, 9, 17 and 2047 carry a mask and two objects; 8, 70 and 100 are plain.
                // The other programs thus see files both with and without our additions.
                const bool extras = w % 2 == 1;
                if (extras) tifftest::addTestMask(p);
                tifftest::writeFile(path, save(p, c, extras ? 2 : 0));
                EXPECT_TRUE(pictureRgb(p) == tifftopnm(path)) << what;
                std::string info;
                // The error stream is sent into info as well, because the warnings searched for
                // below are printed there.
                EXPECT_EQ(tifftest::run(std::string(kTiffInfo) + " '" + path + "' 2>&1", &info), 0)
                    << what << "\n"
                    << info;
                // No complaint either, apart from not knowing our private objects tag
                // (libtiff warns, for one, about unsorted tags and missing byte counts).
                EXPECT_EQ(info.find("Error"), std::string::npos) << what << "\n" << info;
                const std::string unknownTag = "Unknown field with tag 32700";
                // Each unknown-tag message is itself a warning, so equal counts mean that there
                // was no other. For the plain files both are 0.
                size_t warnings = 0, unknown = 0;
                for (size_t at = info.find("Warning"); at != std::string::npos;
                     at = info.find("Warning", at + 1))
                    ++warnings;
                for (size_t at = info.find(unknownTag); at != std::string::npos;
                     at = info.find(unknownTag, at + 1))
                    ++unknown;
                EXPECT_EQ(warnings, unknown) << what << "\n" << info;
            }
}

TEST(TiffReferee, ImageMagickReadsWhatWeWrite) {
    tifftest::TempDir t;
    const std::string path = t.path("ours.tif"), ppm = t.path("magick.ppm");
    for (PictureType type : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                             PictureType::TrueColour})
        for (TiffCompression c :
             {TiffCompression::None, TiffCompression::Lzw, TiffCompression::PackBits}) {
            auto p = tifftest::testPicture(type, 45, 11, 5);
            tifftest::addTestMask(p);
            tifftest::writeFile(path, save(p, c, 1));
            // [0] picks the first directory; the mask is a second image in the file and would
            // otherwise be converted as well. -depth 8 keeps the samples at one byte, as parsePnm
            // needs.
            ASSERT_EQ(tifftest::run(std::string(kMagick) + " '" + path + "[0]' -depth 8 ppm:'" +
                                    ppm + "' 2>/dev/null"),
                      0)
                << int(type) << " " << int(c);
            EXPECT_TRUE(pictureRgb(p) == parsePnm(tifftest::readFile(ppm)))
                << int(type) << " " << int(c);
        }
}

TEST(TiffReferee, WeReadWhatTiffcpWrites) {
    tifftest::TempDir t;
    const std::string plain = t.path("plain.tif"), copy = t.path("copy.tif");
    // lzw:2 adds differencing, -B and -L set the byte order, and -r the rows per strip. With 29
    // rows, -r 7 leaves one row for the last strip and -r 1 makes a strip of each row.
    const char* variants[] = {"-c none",         "-c lzw",      "-c lzw:2",
                              "-c packbits",     "-B -c none",  "-B -c lzw:2",
                              "-B -c packbits",  "-r 1 -c lzw", "-r 7 -c packbits",
                              "-s -r 5 -c none", "-L -c lzw"};
    for (PictureType type : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                             PictureType::TrueColour}) {
        const auto p = tifftest::testPicture(type, 53, 29, 9);
        // Saved without mask or objects, so that only the layout chosen by tiffcp changes between
        // the variants.
        tifftest::writeFile(plain, save(p, TiffCompression::None));
        for (const char* v : variants) {
            const std::string what = std::to_string(int(type)) + " " + v;
            // This passes over palette pictures too, so differencing is tried with grey and colour
            // only.
            if (type != PictureType::Grey && type != PictureType::TrueColour &&
                std::string(v).find("lzw:2") != std::string::npos)
                continue;  // libtiff has no differencing for 1-bit data either
            ASSERT_EQ(tifftest::run(std::string(kTiffCp) + " " + v + " '" + plain + "' '" + copy +
                                    "' 2>/dev/null"),
                      0)
                << what;
            formats::PictureFile in;
            ASSERT_TRUE(load(tifftest::readFile(copy), in)) << what;
            // First against the picture we started from, then against tifftopnm. The first check
            // also catches an error that both readers might share.
            EXPECT_EQ(tifftest::topDownRows(in.picture), tifftest::topDownRows(p)) << what;
            expectSameAsTifftopnm(copy, what);
        }
    }
}

TEST(TiffReferee, WeReadWhatImageMagickWrites) {
    tifftest::TempDir t;
    const std::string src = t.path("src.ppm"), tif = t.path("magick.tif");
    // A picture with few colours, so that ImageMagick may pick each layout.
    auto p = tifftest::testPicture(PictureType::TrueColour, 61, 17, 4);
    // Keeping the top two bits leaves 4 levels a channel, so at most 64 colours. Only the 183
    // sample bytes of a row are touched.
    for (uint32_t y = 0; y < 17; ++y)
        for (size_t i = 0; i < 61 * 3; ++i) p.pictureRow(y)[i] &= 0xC0;
    vistarel::common::ByteBlock ppm;
    common::Progress progress;
    ASSERT_EQ(formats::writePpm(p, {}, {}, ppm, progress), common::Outcome::done());
    tifftest::writeFile(src, ppm);
    // min-is-white stores bilevel data with white as zero, and the last entry asks for four-bit
    // grey, so the reader's conversions of both are compared with another program's.
    const char* types[] = {"-type truecolor",
                           "-type palette",
                           "-type grayscale -depth 8",
                           "-type bilevel",
                           "-type bilevel -define quantum:polarity=min-is-white",
                           "-type grayscale -depth 4"};
    for (const char* type : types)
        for (const char* comp : {"none", "lzw", "rle"}) {
            const std::string what = std::string(type) + " " + comp;
            ASSERT_EQ(tifftest::run(std::string(kMagick) + " '" + src + "' " + type +
                                    " -compress " + comp + " '" + tif + "' 2>/dev/null"),
                      0)
                << what;
            // The conversion may change the colours, so the result is not compared with p;
            // tifftopnm's view of the same file is the measure.
            expectSameAsTifftopnm(tif, what);
        }
}

TEST(TiffReferee, CcittFilesMatchTifftopnm) {
    tifftest::TempDir t;
    const std::string path = t.path("fax.tif");
    // 64 is the first width at which a run needs a make-up code, and 1728 and 2600 give long rows.
    // Widths 1 and 13 end inside a byte.
    for (uint32_t w : {1u, 13u, 64u, 200u, 1728u, 2600u}) {
        const uint32_t h = 9;
        const size_t bpr = (w + 7) / 8;
        std::vector<uint8_t> rows(bpr * h);
        // Eight zero bytes and then nine changing ones: stretches of 64 or more white pixels,
        // unless a row ends, between short mixed runs.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>((i % 17 < 8) ? 0 : i * 37);
        std::vector<uint8_t> code;
        for (uint32_t y = 0; y < h; ++y) tifftest::ccittEncodeRow(&rows[y * bpr], w, code);
        for (uint32_t photometric : {0u, 1u}) {
            // The same code is read with both meanings of 0, so the two results must be opposites
            // in both readers. Odd widths, 1 and 13, are written big-endian.
            tifftest::writeFile(path,
                                tifftest::simpleTiff(w % 2 == 1, w, h, 1, 1, photometric, code, 2));
            expectSameAsTifftopnm(path, std::to_string(w));
        }
    }
}

TEST(TiffReferee, WeRefuseWhatWeDoNotRead) {
    tifftest::TempDir t;
    const std::string plain = t.path("plain.tif"), other = t.path("other.tif"),
                      src = t.path("src.ppm");
    // The fax compressions take only one-bit data, so the tiffcp commands start from a
    // black-and-white picture.
    const auto bw = tifftest::testPicture(PictureType::BlackWhite, 40, 20);
    tifftest::writeFile(plain, save(bw, TiffCompression::None));
    const auto tc = tifftest::testPicture(PictureType::TrueColour, 40, 20);
    vistarel::common::ByteBlock ppm;
    common::Progress progress;
    ASSERT_EQ(formats::writePpm(tc, {}, {}, ppm, progress), common::Outcome::done());
    tifftest::writeFile(src, ppm);
    const std::string commands[] = {
        std::string(kTiffCp) + " -c g4 '" + plain + "' '" + other + "'",
        std::string(kTiffCp) + " -c g3 '" + plain + "' '" + other + "'",
        std::string(kTiffCp) + " -c zip '" + plain + "' '" + other + "'",
        std::string(kTiffCp) + " -t -w 16 -l 16 '" + plain + "' '" + other + "'",
        std::string(kMagick) + " '" + src + "' -alpha set -compress none '" + other + "'",
        std::string(kMagick) + " '" + src + "' -depth 16 -compress none '" + other + "'",
        std::string(kMagick) + " '" + src + "' -type grayscale -depth 16 -compress lzw '" + other +
            "'",
    };
    for (const auto& cmd : commands) {
        // Must succeed: otherwise other might still be the file of the command before, and the
        // check below would pass on it.
        ASSERT_EQ(tifftest::run(cmd + " 2>/dev/null"), 0) << cmd;
        formats::PictureFile in;
        EXPECT_EQ(read(tifftest::readFile(other), in),
                  formats::unreadable(common::Reason::UnsupportedVariant))
            << cmd;
        EXPECT_FALSE(in.picture.hasPicture);
    }
    // Separate planes: refused with its own text.
    tifftest::writeFile(plain, save(tc, TiffCompression::None));
    ASSERT_EQ(tifftest::run(std::string(kTiffCp) + " -p separate '" + plain + "' '" + other +
                            "' 2>/dev/null"),
              0);
    formats::PictureFile in;
    // The text is spelled out here, while the reader test uses the message constant, so a change
    // of wording shows up in this test.
    EXPECT_EQ(read(tifftest::readFile(other), in),
              common::Outcome::refused(common::Reason::UnsupportedVariant,
                                       "Es wird nur PLANARCONFIG = 1 unterstützt !"));
}
