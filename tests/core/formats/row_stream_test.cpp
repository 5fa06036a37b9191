// A conversion that streams rows from reader to writer must write exactly the file that
// reading into a picture and saving it writes, and must end the same way when it cannot.
#include "core/formats/row_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/picture_document.h"
#include "format_test_support.h"
#include "jpeg_test_support.h"

using namespace vistarel;
using common::Outcome;
using common::Reason;
using fmt_test::TempDir;

namespace {

// What a conversion through a whole picture gives: the outcome (of reading, else of saving)
// and the bytes written.
struct Converted {
    Outcome outcome;
    bool read = false;
    std::vector<uint8_t> bytes;
};

Converted throughPicture(const std::string& in, const std::string& out,
                         const formats::WriteOptions& options) {
    document::Picture picture;
    vector::Drawing drawing;
    common::Progress progress;
    std::string notice;
    Converted c;
    c.outcome = formats::openPictureFile(in, picture, drawing, progress, notice);
    if (!c.outcome.isDone()) return c;
    c.read = true;
    c.outcome = formats::savePictureAs(out, picture, drawing, options, progress);
    c.bytes = fmt_test::readFile(out);
    return c;
}

std::optional<Outcome> streamed(const std::string& in, const std::string& out,
                                const formats::WriteOptions& options) {
    common::Progress progress;
    std::string notice, statusNotice;
    return formats::streamPictureFile(in, out, options, {}, progress, notice, statusNotice);
}

std::vector<uint8_t> jpegOf(const fmt_test::Rgb& img, bool grey, int quality) {
    const fmt_test::Rgb src = grey ? fmt_test::greyOf(img) : img;
    const std::vector<uint8_t> pnm = grey ? fmt_test::pgmBytes(src) : fmt_test::ppmBytes(src);
    formats::PictureFile read;
    common::Progress progress;
    EXPECT_EQ(formats::findReader(grey ? ".PGM" : ".PPM")(pnm, read, progress), Outcome::done());
    common::ByteBlock out;
    EXPECT_EQ(formats::encodeJpegPicture(read.picture, quality, out, progress), Outcome::done());
    return {out.begin(), out.end()};
}

}  // namespace

// Every pair of a streaming reader and writer, on sizes that are and are not whole MCUs,
// colour and grey, and a netpbm file cut short in the middle of a pixel.
TEST(RowStream, WritesTheSameBytesAsAWholePicture) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    struct Size {
        uint32_t w, h;
    };
    std::vector<std::string> inputs;
    for (const Size s : {Size{1, 1}, Size{17, 9}, Size{33, 31}, Size{48, 32}}) {
        const fmt_test::Rgb img = fmt_test::pattern(s.w, s.h, 0, s.w + s.h);
        const std::string base = dir.file(std::to_string(s.w) + "x" + std::to_string(s.h));
        fmt_test::writeFile(base + ".ppm", fmt_test::ppmBytes(img));
        fmt_test::writeFile(base + "-grey.pgm", fmt_test::pgmBytes(fmt_test::greyOf(img)));
        fmt_test::writeFile(base + ".jpg", jpegOf(img, false, 75));
        fmt_test::writeFile(base + "-grey.jpg", jpegOf(img, true, 75));
        inputs.insert(inputs.end(),
                      {base + ".ppm", base + "-grey.pgm", base + ".jpg", base + "-grey.jpg"});
    }
    {
        // Cut after 7 rows and 4 bytes of a 17-pixel row: the partial pixel and black rows.
        std::vector<uint8_t> ppm = fmt_test::ppmBytes(fmt_test::pattern(17, 12, 0, 4));
        const size_t head = ppm.size() - 17 * 3 * 12;
        ppm.resize(head + 17 * 3 * 7 + 4);
        fmt_test::writeFile(dir.file("cut.ppm"), ppm);
        inputs.push_back(dir.file("cut.ppm"));
    }
    {
        // A header longer than the first window the reader takes.
        const std::vector<uint8_t> ppm = fmt_test::ppmBytes(fmt_test::pattern(7, 5, 0, 9));
        std::vector<uint8_t> commented = {'P', '6', '\n', '#'};
        commented.insert(commented.end(), 70000, 'x');
        commented.push_back('\n');
        commented.insert(commented.end(), ppm.begin() + 3, ppm.end());
        fmt_test::writeFile(dir.file("comment.ppm"), commented);
        inputs.push_back(dir.file("comment.ppm"));
    }
    if (fmt_test::haveTool(jpegtest::kCjpeg)) {
        // Samplings our writer does not make: 4:4:4 and 4:2:2.
        fmt_test::writeFile(dir.file("ref.ppm"), fmt_test::ppmBytes(fmt_test::pattern(37, 21, 0)));
        for (const char* sampling : {"1x1", "2x1"}) {
            const std::string jpg = dir.file(std::string("ref-") + sampling + ".jpg");
            ASSERT_EQ(fmt_test::run(std::string(jpegtest::kCjpeg) + " -sample " + sampling +
                                    " -outfile '" + jpg + "' '" + dir.file("ref.ppm") + "'"),
                      0);
            inputs.push_back(jpg);
        }
    }

    formats::WriteOptions options;
    int streamedPairs = 0;
    for (const std::string& in : inputs) {
        for (const char* ext : {".jpg", ".ppm", ".pgm", ".pbm"}) {
            for (const int quality : {30, 100}) {
                if (quality == 100 && std::string(ext) != ".jpg") continue;
                options.jpegQuality = quality;
                SCOPED_TRACE(in + " -> " + ext + " q" + std::to_string(quality));
                const std::string classic = dir.file(std::string("classic") + ext);
                const std::string rows = dir.file(std::string("rows") + ext);
                std::remove(classic.c_str());
                std::remove(rows.c_str());
                const Converted expected = throughPicture(in, classic, options);
                const std::optional<Outcome> got = streamed(in, rows, options);
                if (!expected.read || expected.outcome.isDone()) {
                    // A file that reads, converted into a format that takes it, streams.
                    ASSERT_TRUE(got.has_value());
                    EXPECT_EQ(*got, expected.outcome);
                    EXPECT_EQ(fmt_test::readFile(rows), expected.bytes);
                    ++streamedPairs;
                } else {
                    // A writer's refusal (colour into a grey map) is left to the whole
                    // picture's save, which says so; nothing was written.
                    EXPECT_FALSE(got.has_value());
                    EXPECT_FALSE(common::fileExists(rows));
                }
            }
        }
    }
    EXPECT_GT(streamedPairs, 40);
}

// A file that cannot be read ends as reading it says; the old output stays as it was.
TEST(RowStream, UnreadableInputKeepsTheOldFile) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::vector<uint8_t> jpg = jpegOf(fmt_test::pattern(64, 48, 0), false, 75);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"cut.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + jpg.size() / 2),
         Reason::Truncated},
        {"none.jpg", {'n', 'o', 'n', 'e'}, Reason::CorruptData},
        {"p3.ppm",
         {'P', '3', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', '0', ' ', '0', ' ', '0', '\n'},
         Reason::UnsupportedVariant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmt_test::writeFile(dir.file(c.name), c.bytes);
        for (const char* out : {"out.ppm", "out.jpg"}) {
            fmt_test::writeFile(dir.file(out), old);
            const auto got = streamed(dir.file(c.name), dir.file(out), {});
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(got->isRefused());
            EXPECT_EQ(got->reason(), c.reason);
            EXPECT_EQ(got->message(), msg::kCannotRead);
            EXPECT_EQ(fmt_test::readFile(dir.file(out)), old);
        }
    }
}

// Pairs that do not stream, and outputs that cannot be written, are left to the whole picture.
TEST(RowStream, LeavesOtherConversionsToTheWholePicture) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    fmt_test::writeFile(dir.file("in.ppm"), fmt_test::ppmBytes(fmt_test::pattern(9, 5, 0)));
    EXPECT_FALSE(streamed(dir.file("in.ppm"), dir.file("out.tif"), {}).has_value());
    EXPECT_FALSE(streamed(dir.file("in.ppm"), dir.file("missing/out.jpg"), {}).has_value());
    EXPECT_FALSE(streamed(dir.file("nothing.ppm"), dir.file("out.jpg"), {}).has_value());
    EXPECT_FALSE(common::fileExists(dir.file("out.jpg")));
}
