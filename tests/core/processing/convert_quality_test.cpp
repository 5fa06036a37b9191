// Colour reduction against an outside quantiser on real pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert_fixtures.h"
#include "core/processing/convert.h"

using namespace convert_test;
using namespace vistarel;

namespace {

constexpr const char* kMagick = "/usr/bin/convert";

// ImageMagick's built-in sample pictures (the photograph among them has about 3000 colours, the
// others 256 or fewer and must come back without loss), a seeded fractal and a colour-cube
// table, written out as PPM by ImageMagick itself.
TEST(ColourReductionQuality, PsnrWithinOneDecibelOfImageMagick) {
    const std::string dir = tempDir();
    for (const char* sample : {"rose:", "logo:", "wizard:", "netscape:", "granite:",
                               "-seed 7 -size 200x150 plasma:fractal", "hald:6"}) {
        SCOPED_TRACE(sample);
        const std::string in = dir + "/in.ppm", ref = dir + "/ref.ppm";
        ASSERT_EQ(run(std::string(kMagick) + " " + sample + " -type TrueColor -depth 8 " + in), 0);
        ASSERT_EQ(run(std::string(kMagick) + " " + in +
                      " +dither -colors 256 -type TrueColor -depth 8 " + ref),
                  0);
        Picture original, reference;
        ASSERT_TRUE(readPpm(in, original));
        ASSERT_TRUE(readPpm(ref, reference));
        Picture reduced = original;
        common::Progress progress;
        ASSERT_EQ(processing::trueColourToPalette(reduced, progress), common::Outcome::done());
        const double ours = psnr(original, reduced), theirs = psnr(original, reference);
        std::printf("%s: ours %.2f dB, ImageMagick %.2f dB\n", sample, ours, theirs);
        EXPECT_GE(ours, theirs - 1.0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
