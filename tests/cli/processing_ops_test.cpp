// The batch tool's picture operations, end to end through vistarel-convert.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/common/messages.h"
#include "core/formats/registry.h"
#include "core/processing/colourise.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/test_util.h"

namespace vistarel::processing::test {
namespace {

// Runs vistarel-convert with picture operations as options and judges the result by exit status,
// stderr and pixels. Random pictures go out as netpbm files, and the tool's output is read back
// and compared with what ImageMagick or the core commands make of the same picture. Operations are
// applied in the order of the options, so the reference steps must keep that order too.
const std::string kConvert = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome convert(const TempDir& dir, const std::string& args) {
    const std::string errFile = dir.file("stderr.txt");
    const int rc = std::system((kConvert + " " + args + " 2> " + errFile).c_str());
    Outcome o;
    // Stays -1 when there was no normal exit, a value that matches none of the expected statuses.
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream f(errFile);
    std::stringstream s;
    s << f.rdbuf();
    o.err = s.str();
    return o;
}

TEST(ProcessingOps, BadArgumentsAreUsageErrors) {
    TempDir dir;
    // The bare --filter is followed by in.pgm, which then stands where the filter's name belongs.
    // 256 is one past the largest colour component.
    for (const char* args :
         {"--filter blur", "--filter", "--mirror d", "--colourise 1,2", "--colourise 1,2,3,4",
          "--shade 256,0,0", "--shade -1,0,0", "--colourise 1,,3"}) {
        const Outcome o = convert(dir, std::string(args) + " in.pgm out.pgm");
        EXPECT_EQ(o.status, 2) << args;
    }
}

// The end-to-end cases need the netpbm reader and writer of the picture formats.
bool haveNetpbm() {
    // Both extensions are asked for because the grey tests use .pgm files and the colour test .ppm
    // files.
    return formats::findReader(".PGM") && formats::findReader(".PPM") &&
           formats::findWriter(".PGM") && formats::findWriter(".PPM");
}

TEST(ProcessingOps, RefusesPictureTypesTheOperationDoesNotTake) {
    if (!haveNetpbm()) GTEST_SKIP() << "this build has no PGM/PPM reader and writer";
    TempDir dir;
    Picture grey = randomPicture(PictureType::Grey, 5, 4, 1);
    writeNetpbm(grey, dir.file("in.pgm"));
    const std::string out = dir.file("out.pgm");
    const Outcome o = convert(dir, "--shade 255,0,0 " + dir.file("in.pgm") + " " + out);
    // 1 and not 2: 255,0,0 is a well-formed argument, and only the picture read from the file
    // shows that its type does not fit.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string(msg::kNotForPictureType) + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));  // no partial output
}

TEST(ProcessingOps, OperationsRunInOrderAndMatchTheReferees) {
    if (!haveNetpbm()) GTEST_SKIP() << "this build has no PGM/PPM reader and writer";
    TempDir dir;
    Picture p = randomPicture(PictureType::TrueColour, 9, 6, 2);
    const std::string in = dir.file("in.ppm"), ours = dir.file("ours.ppm"),
                      theirs = dir.file("theirs.ppm");
    writeNetpbm(p, in);
    // The order matters: mirroring and then turning differs by half a turn from turning and then
    // mirroring. Inverting could stand anywhere. The 9x6 picture is not square, so the quarter
    // turn shows in the width, which becomes 6.
    ASSERT_EQ(convert(dir, "--invert --mirror h --rotate " + in + " " + ours).status, 0);
    runReferee("/usr/bin/convert", in + " -negate -flop -rotate 90 " + theirs);
    Picture a, b;
    ASSERT_TRUE(readNetpbm(ours, a));
    ASSERT_TRUE(readNetpbm(theirs, b));
    EXPECT_EQ(a.width(), 6u);
    EXPECT_EQ(pixelBytes(a), pixelBytes(b));
}

TEST(ProcessingOps, FilterEqualizeAndColouriseMatchTheCore) {
    if (!haveNetpbm()) GTEST_SKIP() << "this build has no PGM/PPM reader and writer";
    TempDir dir;
    Picture p = randomPicture(PictureType::Grey, 11, 7, 3);
    const std::string in = dir.file("in.pgm"), out = dir.file("out.pgm");
    writeNetpbm(p, in);
    // Three equal components keep the tint grey, which suits the PGM output.
    ASSERT_EQ(
        convert(dir, "--equalize --filter median --mirror v --colourise 23,23,23 " + in + " " + out)
            .status,
        0);
    common::Progress progress;
    // These commands change p in place, so they may run only after p has been written as the
    // tool's input, and in the order of the options above.
    ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    ASSERT_EQ(filterCommand(p, FilterKind::Median, progress), common::Outcome::done());
    ASSERT_EQ(mirrorCommand(p, MirrorAxis::Vertical), common::Outcome::done());
    ASSERT_EQ(colouriseUniformCommand(p, colourValue(23, 23, 23), progress),
              common::Outcome::done());
    Picture got;
    ASSERT_TRUE(readNetpbm(out, got));
    EXPECT_EQ(pixelBytes(got), pixelBytes(p));
}

}  // namespace
}  // namespace vistarel::processing::test
