// vistarel-convert with .JPG on either side: the registry line, --quality, refusals.

#include <gtest/gtest.h>

#include "jpeg_test_support.h"

using namespace jpegtest;

namespace {

// Runs the converter from the build tree on JPEG files that cjpeg has just made in a scratch
// directory. It is judged by the value run returns, the error text and the files left behind.
const std::string kConvert = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

}  // namespace

TEST(JpegConvert, ReadsAndWritesJpgWithEachQuality) {
    ASSERT_TRUE(haveTool(kConvert.c_str()) && haveTool(kCjpeg) && haveTool(kDjpeg));
    ScratchDir dir;
    writePnm(dir.path("in.ppm"), photoLike(64, 48, 3));
    ASSERT_EQ(run(std::string(kCjpeg) + " -quality 95 -outfile " + dir.path("in.jpg") + " " +
                      dir.path("in.ppm"),
                  dir),
              0);
    size_t previous = 0;
    // The qualities must stay in falling order, because each file is compared with the one before
    // it.
    for (const char* quality : {"100", "75", "30"}) {
        const std::string out = dir.path(std::string("out") + quality + ".JPG");
        ASSERT_EQ(
            run(kConvert + " --quality " + quality + " " + dir.path("in.jpg") + " " + out, dir), 0);
        const auto bytes = readFile(out);
        // Zero marks the first round, which has no earlier size to compare with.
        if (previous) {
            EXPECT_LT(bytes.size(), previous) << quality;  // coarser is smaller
        }
        previous = bytes.size();
        std::string err;
        EXPECT_EQ(run(std::string(kDjpeg) + " -outfile /dev/null " + out, dir, &err), 0);
        // Any text from djpeg fails the test, even when it returns 0.
        EXPECT_EQ(err, "");
    }
}

TEST(JpegConvert, RefusedInputLeavesNoOutput) {
    ASSERT_TRUE(haveTool(kConvert.c_str()) && haveTool(kCjpeg));
    ScratchDir dir;
    writePnm(dir.path("in.ppm"), photoLike(16, 16, 3));
    // A progressive file is a well-formed JPEG that the converter is expected to refuse.
    ASSERT_EQ(run(std::string(kCjpeg) + " -progressive -outfile " + dir.path("p.jpg") + " " +
                      dir.path("in.ppm"),
                  dir),
              0);
    std::string err;
    EXPECT_EQ(run(kConvert + " " + dir.path("p.jpg") + " " + dir.path("out.JPG"), dir, &err), 1);
    EXPECT_EQ(err, "Diese Datei kann nicht gelesen werden !\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.JPG")));
    // The same refused input gives 2 instead of 1 once --quality is on the command line.
    EXPECT_EQ(run(kConvert + " --quality 50 " + dir.path("p.jpg") + " " + dir.path("out.JPG"), dir),
              2);
}
