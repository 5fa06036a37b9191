// Output ".PS" of the batch tool: the print job, with the print dialog's settings as options.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/common/messages.h"
#include "core/formats/registry.h"
#include "core/print/gradation.h"
#include "core/print/print_job.h"
#include "core/processing/test_util.h"

namespace vistarel::print {
namespace {

using document::Picture;
using document::PictureType;
using processing::test::TempDir;

// Runs vistarel-convert as a child process with a PostScript output and checks the job file, the
// exit status and the text on stderr. For a grey picture the test builds the job itself with
// makePostScriptJob and expects identical text, so both sides must start from the same file and
// the same settings. Status 2 stands for a usage error, 1 for a refusal with a message.
const std::string kConvert = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

struct Outcome {
    int status = -1;
    std::string err;
};

// A file that cannot be opened gives an empty string, so a missing job shows up as a failed
// comparison.
std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

Outcome convert(const TempDir& dir, const std::string& args) {
    const std::string errFile = dir.file("stderr.txt");
    // The shell splits args at spaces, so paths in it must hold no spaces or shell characters. The
    // result is a wait status, from which the exit code still has to be taken.
    const int rc = std::system((kConvert + " " + args + " 2> " + errFile).c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readText(errFile)};
}

// The picture as the batch tool reads it back from the file.
Picture readBack(const std::string& path) {
    std::vector<uint8_t> bytes;
    formats::PictureFile file;
    common::Progress progress;
    std::ifstream f(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
    // EXPECT, because gtest's ASSERT macros do not compile in a function that returns a value.
    EXPECT_EQ(formats::findReader(".PGM")(bytes, file, progress), common::Outcome::done());
    return std::move(file.picture);
}

std::string expectedJob(const Picture& p, const PrintOptions& o) {
    std::string job;
    common::Progress progress;
    EXPECT_EQ(makePostScriptJob(p, o, job, progress), common::Outcome::done());
    return job;
}

TEST(PrintCli, WritesTheJobWithTheDialogSettings) {
    TempDir dir;
    const Picture p = processing::test::randomPicture(PictureType::Grey, 30, 20, 4);
    const std::string in = dir.file("in.pgm"), out = dir.file("out.PS"),
                      gra = dir.file("curve.GRA");
    processing::test::writeNetpbm(p, in);
    std::ofstream(gra) << "0,5,15,30,45,55,65,75,85,95,100\n";
    // A PGM stores no resolution, so the expected job is built from the picture read back and not
    // from p.
    const Picture read = readBack(in);

    ASSERT_EQ(convert(dir,
                      "--print-size 40.5x30 --print-origin 12,-3.5 --screen stucki "
                      "--gradation " +
                          gra + " --dpi 150 " + in + " " + out)
                  .status,
              0);
    PrintOptions o;
    // Origin first, then size, the reverse of the command line above. An origin may be negative, a
    // size may not.
    o.placement = {12, -3.5, 40.5, 30};
    o.resolution = {150, 150};
    o.screen = processing::ScreenType::Fine;
    o.gradation = loadGradation(gra);
    EXPECT_EQ(readText(out), expectedJob(read, o));

    // Defaults: 10,10, 50 mm wide with the picture's proportions, the "Punkt" screen, 300 dpi.
    ASSERT_EQ(convert(dir, in + " " + out).status, 0);
    PrintOptions d;
    d.placement.height = proportionalHeight(read, 50);
    EXPECT_EQ(readText(out), expectedJob(read, d));
}

TEST(PrintCli, BadOptionsAreUsageErrors) {
    TempDir dir;
    // With the last entry the command reads "--dpi in.pgm out.PS", so the input's name stands
    // where the number belongs.
    for (const char* args :
         {"--print-size 0x10", "--print-size -5x10", "--print-size 10x", "--print-size 10,10",
          "--print-size 3000x10", "--print-size nanx10", "--print-origin 1", "--print-origin 1,x",
          "--screen coarse", "--dpi 0", "--dpi 72.5", "--dpi 100000", "--dpi"}) {
        EXPECT_EQ(convert(dir, std::string(args) + " in.pgm out.PS").status, 2) << args;
    }
}

TEST(PrintCli, TinyBoxesAndHugeBitmapsAreRefusedWithoutOutput) {
    TempDir dir;
    const std::string in = dir.file("in.pgm"), out = dir.file("out.PS");
    processing::test::writeNetpbm(processing::test::randomPicture(PictureType::Grey, 8, 8, 1), in);
    struct Case {
        const char* args;
        const char* message;
    };
    // These sizes parse, unlike the 3000 above, and are refused with status 1. In the last case
    // 2000 mm at 9600 dpi is 2000 / 25.4 * 9600, about 755906 dots a side or 5.7e11 in all.
    const Case cases[] = {
        {"--print-size 0.5x10", msg::kPrintTooSmall},
        {"--print-size 10x0.1", msg::kPrintTooSmall},
        {"--print-size 2000x2000 --dpi 9600", msg::kPrintSizeRefused},
    };
    for (const Case& c : cases) {
        const Outcome o = convert(dir, std::string(c.args) + " " + in + " " + out);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, std::string(c.message) + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(PrintCli, ColourPicturesArePrintedScaled) {
    TempDir dir;
    const Picture p = processing::test::randomPicture(PictureType::TrueColour, 6, 4, 5);
    const std::string in = dir.file("in.ppm"), out = dir.file("out.ps");
    processing::test::writeNetpbm(p, in);
    ASSERT_EQ(convert(dir, "--print-size 20x10 " + in + " " + out).status, 0);
    const std::string job = readText(out);
    EXPECT_NE(job.find("  gs 224 118 118 118 CB\n"), std::string::npos);
    EXPECT_NE(job.find("false 3 colorimage"), std::string::npos);
    // Ghostscript executes the whole job on a device that draws nothing, which reaches PostScript
    // errors the two text searches cannot show.
    processing::test::runReferee("/usr/bin/gs",
                                 "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + out);
}

}  // namespace
}  // namespace vistarel::print
