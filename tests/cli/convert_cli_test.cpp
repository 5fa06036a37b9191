// vistarel-convert --convert / --dither / --size, checked with ImageMagick as the referee.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/formats/registry.h"

namespace {

const std::string kTool = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";
constexpr const char* kMagick = "/usr/bin/convert";
constexpr const char* kIdentify = "/usr/bin/identify";
constexpr const char* kCompare = "/usr/bin/compare";

// std::system returns a wait status, not the exit code, so it is unpacked here. A command ended by
// a signal gives -1, which no expected exit code matches.
int run(const std::string& command) {
    const int s = std::system(command.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

class ConvertCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns before dir_ is set, which is why TearDown tests it for being empty.
        if (!vistarel::formats::findReader(".TIF") || !vistarel::formats::findWriter(".TIF"))
            GTEST_SKIP() << "the batch tool reads and writes no TIFF yet";
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vistarel-cli-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters, so it needs the string's own
        // writable buffer.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        rose_ = dir_ + "/rose.tif";
        // "rose:" is a picture built into ImageMagick, 70 x 46 pixels, so the tests need no sample
        // file.
        ASSERT_EQ(
            run(std::string(kMagick) + " rose: -type TrueColor -depth 8 -compress none " + rose_),
            0);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string dir_, rose_;
};

// PSNR that ImageMagick's compare measures between two pictures.
double psnr(const std::string& a, const std::string& b) {
    // compare prints the metric on standard error, hence the redirection. strtod takes the leading
    // number and also understands "inf", the result for identical pictures.
    const std::string out =
        output(std::string(kCompare) + " -metric PSNR " + a + " " + b + " null: 2>&1");
    return std::strtod(out.c_str(), nullptr);
}

TEST_F(ConvertCli, PaletteHasAtMost256ColoursAndHoldsItsOwnAgainstImageMagick) {
    const std::string ours = dir_ + "/ours.tif", theirs = dir_ + "/theirs.tif";
    ASSERT_EQ(run(kTool + " --convert palette " + rose_ + " " + ours), 0);
    ASSERT_EQ(run(std::string(kMagick) + " " + rose_ + " +dither -colors 256 " + theirs), 0);
    const int colours =
        std::stoi(output(std::string(kIdentify) + " -format %k " + ours + " 2>/dev/null"));
    EXPECT_LE(colours, 256);
    // Our palette may be at most 1 dB worse than ImageMagick's own reduction to 256 colours, also
    // without dithering.
    EXPECT_GE(psnr(rose_, ours), psnr(rose_, theirs) - 1.0);
}

TEST_F(ConvertCli, BlackWhiteWithScreenAndSizeInAnyOrder) {
    // The options come in the order size, convert, dither. The expected text means 35 x 23 pixels,
    // half the rose each way, 1 bit deep and 2 colours, so a screen that yields plain black or
    // white fails.
    for (const char* dither : {"fine", "dot", "bayer", "hline", "vline", "stucki"}) {
        const std::string out = dir_ + "/bw-" + dither + ".tif";
        ASSERT_EQ(
            run(kTool + " --size 35x23 --convert bw --dither " + dither + " " + rose_ + " " + out),
            0)
            << dither;
        EXPECT_EQ(output(std::string(kIdentify) + " -format '%w %h %z %k' " + out + " 2>/dev/null"),
                  "35 23 1 2")
            << dither;
    }
}

TEST_F(ConvertCli, GreyIsWithinOneLevelOfTheLumaReferee) {
    const std::string ours = dir_ + "/grey.tif", theirs = dir_ + "/ref.pgm";
    ASSERT_EQ(run(kTool + " --convert grey " + rose_ + " " + ours), 0);
    ASSERT_EQ(run(std::string(kMagick) + " " + rose_ + " -grayscale Rec601Luma -depth 8 " + theirs),
              0);
    // Peak absolute error, in levels of 255.
    const std::string out =
        output(std::string(kCompare) + " -metric PAE " + ours + " " + theirs + " null: 2>&1");
    // A 16-bit ImageMagick reports in steps of 65535, so one 8-bit level is 65535 / 255 = 257.
    EXPECT_LE(std::strtod(out.c_str(), nullptr), 257.0) << out;  // 1 level in 16-bit units
}

TEST_F(ConvertCli, RefusalsWriteNothing) {
    const std::string bw = dir_ + "/bw.tif", out = dir_ + "/out.tif";
    ASSERT_EQ(run(kTool + " --convert bw " + rose_ + " " + bw), 0);
    // Exit code 1 stands for a conversion that is refused, here black and white to grey, and also
    // for the unknown kind "sepia". A zero size or an unknown screen gives 2.
    EXPECT_EQ(run(kTool + " --convert grey " + bw + " " + out + " 2>/dev/null"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(run(kTool + " --convert bw --size 0x10 " + rose_ + " " + out + " 2>/dev/null"), 2);
    EXPECT_EQ(run(kTool + " --convert bw --dither coarse " + rose_ + " " + out + " 2>/dev/null"),
              2);
    EXPECT_EQ(run(kTool + " --convert sepia " + rose_ + " " + out + " 2>/dev/null"), 1);
    // The last three commands share one output name, so this single check covers them all.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
