// The reader against an independent decoder: files made by cjpeg and ImageMagick in the
// usual variants, decoded by us and by djpeg with the accurate integer transform and plain
// (replicating) upsampling.

#include <gtest/gtest.h>

#include "core/common/messages.h"
#include "jpeg_test_support.h"

using namespace jpegtest;
using vistarel::formats::PictureFile;

namespace {

// Checks our reader by decoding each file twice, once with djpeg and once with decode, and
// comparing the two rasters. makeWithCjpeg produces the file and its reference together as a Made,
// and expectCloseToReference does the comparison. The ImageMagick test fills a Made by hand, since
// its files come from another encoder. The results need only be close, not equal.
struct Made {
    std::vector<uint8_t> jpeg;
    Raster reference;  // what djpeg decodes
};

// Compresses a photo-like raster with cjpeg (or the given command) and decodes it with djpeg.
Made makeWithCjpeg(const ScratchDir& dir, int width, int height, int channels,
                   const std::string& options) {
    Made m;
    // The ASSERT macros return without a value, so they can't be used in a function returning
    // Made. A missing tool is recorded as a failure and an empty Made goes back, which the caller
    // then tries to decode.
    if (!haveTool(kCjpeg) || !haveTool(kDjpeg)) {
        ADD_FAILURE() << "cjpeg/djpeg missing";
        return m;
    }
    // The last argument changes with the size, for example 64 * 131 + 48 = 8432, so the cases
    // don't all share one value.
    writePnm(dir.path("in.pnm"), photoLike(width, height, channels, width * 131 + height));
    EXPECT_EQ(run(std::string(kCjpeg) + " " + options + " -outfile " + dir.path("in.jpg") + " " +
                      dir.path("in.pnm"),
                  dir),
              0);
    m.jpeg = readFile(dir.path("in.jpg"));
    EXPECT_EQ(run(std::string(kDjpeg) + " -dct int -nosmooth -pnm -outfile " + dir.path("ref.pnm") +
                      " " + dir.path("in.jpg"),
                  dir),
              0);
    m.reference = readPnm(dir.path("ref.pnm"));
    return m;
}

void expectCloseToReference(const Made& m, int tolerance, const std::string& what) {
    PictureFile out;
    // A failed ASSERT leaves only this function, so the caller's loop goes on to its next case.
    ASSERT_TRUE(decode(m.jpeg, out)) << what;
    ASSERT_TRUE(out.picture.hasPicture) << what;
    const Difference d = compare(fromPicture(out.picture), m.reference);
    // The two limits catch different faults. With a peak of 255, 45 dB allows a mean squared error
    // of about 2, so being off by 3 everywhere (about 38.6 dB) would pass the first limit and fail
    // the second.
    EXPECT_LE(d.maxError, tolerance) << what;
    EXPECT_GE(d.psnr, 45.0) << what;
}

}  // namespace

TEST(JpegDecoder, MatchesDjpegOnCjpegFiles) {
    struct Case {
        int width, height, channels;
        const char* options;
    } cases[] = {
        {64, 48, 1, "-grayscale"},
        {61, 37, 1, "-grayscale -quality 95"},
        {40, 40, 1, "-grayscale -sample 2x2"},  // one component stating 2x2: still 1 block/MCU
        {33, 19, 1, "-grayscale -sample 1x2 -optimize"},
        {64, 48, 3, ""},  // 4:2:0
        {100, 30, 3, ""},
        {101, 31, 3, "-quality 90"},
        {57, 43, 3, "-sample 2x1"},  // 4:2:2
        {57, 43, 3, "-sample 1x2"},
        {57, 43, 3, "-sample 1x1"},  // 4:4:4
        {50, 27, 3, "-sample 2x2,2x1,2x1"},
        {50, 27, 3, "-sample 1x1,1x2,1x2 -quality 60"},
        {77, 29, 3, "-optimize -quality 30"},
        {64, 64, 3, "-quality 100 -baseline"},
        {48, 40, 3, "-dct float -quality 85"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const Made m = makeWithCjpeg(dir, c.width, c.height, c.channels, c.options);
        // Colour gets one more step of tolerance, since its samples also pass through the YCbCr
        // conversion with its own rounding.
        expectCloseToReference(m, c.channels == 1 ? 2 : 3, c.options);
    }
}

TEST(JpegDecoder, MatchesDjpegOnAllSmallWidths) {
    // The widths run from a single column to one past a 16-sample MCU. The heights, width + 3, run
    // from 4 to 20 and cross the same block edges at other moments.
    for (int width = 1; width <= 17; ++width) {
        for (int channels : {1, 3}) {
            ScratchDir dir;
            const Made m =
                makeWithCjpeg(dir, width, width + 3, channels, channels == 1 ? "-grayscale" : "");
            expectCloseToReference(
                m, channels == 1 ? 2 : 3,
                "width " + std::to_string(width) + " channels " + std::to_string(channels));
        }
    }
}

TEST(JpegDecoder, MatchesDjpegOnImageMagickFiles) {
    ASSERT_TRUE(haveTool(kMagick) && haveTool(kDjpeg));
    for (const char* options : {"-quality 85", "-quality 70 -sampling-factor 4:2:2",
                                "-colorspace Gray -quality 80", "-quality 95 -interlace none"}) {
        ScratchDir dir;
        writePnm(dir.path("in.ppm"), photoLike(93, 71, 3, 7));
        ASSERT_EQ(run(std::string(kMagick) + " " + dir.path("in.ppm") + " " + options + " " +
                          dir.path("im.jpg"),
                      dir),
                  0);
        ASSERT_EQ(run(std::string(kDjpeg) + " -dct int -nosmooth -pnm -outfile " +
                          dir.path("ref.pnm") + " " + dir.path("im.jpg"),
                      dir),
                  0);
        Made m{readFile(dir.path("im.jpg")), readPnm(dir.path("ref.pnm"))};
        // The input is always colour, but -colorspace Gray makes a one-component file, so the
        // tolerance follows the channels djpeg reports.
        expectCloseToReference(m, m.reference.channels == 1 ? 2 : 3, options);
    }
}
