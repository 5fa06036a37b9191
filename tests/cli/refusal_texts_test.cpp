// What the batch tool says when it will not write an output or read an input: a usage error
// for an output it cannot write at all, the program's own texts for a format the picture does
// not take and for a file that declares far more picture than it holds, and "Disk voll" only
// when writing failed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "process_guard.h"

namespace fs = std::filesystem;
namespace msg = vistarel::msg;

namespace {

const std::string kTool = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

struct ToolRun {
    int status = -1;
    std::string err;
    long peakKiB = 0;  // the tool's peak resident memory, when measured
};

// Measures a program's peak memory from outside. A child forked from the test carries the
// test's own resident pages into its figure until it execs, so the tool is started by
// time(1), whose small image is what the tool is forked from.
constexpr const char* kTime = "/usr/bin/time";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RefusalTexts : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vistarel-refusal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ + "/out");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // A grey PGM whose pixel data holds `bytes` bytes of 0x80, whatever size it declares.
    std::string pgm(const std::string& name, int w, int h, size_t bytes) const {
        std::ofstream f(file(name), std::ios::binary);
        f << "P5\n" << w << " " << h << "\n255\n" << std::string(bytes, '\x80');
        return file(name);
    }

    ToolRun convert(std::vector<std::string> args, bool measure = false) const {
        args.insert(args.begin(), kTool);
        if (measure) args.insert(args.begin(), {kTime, "-f", "%M", "-o", file("peak")});
        ToolRun r;
        const pid_t pid = testguard::spawn(args, file("err"));
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readText(file("err"));
        if (measure) {
            // The figure is the last line; a failing status is noted above it.
            std::string peak = readText(file("peak"));
            while (!peak.empty() && peak.back() == '\n') peak.pop_back();
            r.peakKiB = std::atol(peak.substr(peak.rfind('\n') + 1).c_str());
        }
        return r;
    }

    std::string dir_;
};

}  // namespace

TEST_F(RefusalTexts, OutputsTheToolCannotWrite) {
    const std::string grey = pgm("grau.pgm", 64, 48, 64 * 48);
    const std::string drawing = file("leer.vmg");
    std::ofstream(drawing, std::ios::binary).write("\0\0", 2);  // a drawing without objects
    fs::create_directory(file("out/ordner.tif"));
    const std::string full = msg::kFormatNotOffered + std::string("\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // "" for a usage error, which names itself
    } cases[] = {
        {{grey, file("out/bild.xyz")}, 2, ""},
        {{grey, file("out/bild")}, 2, ""},
        {{grey, file("out/ordner.tif")}, 2, ""},
        {{drawing, file("out/grafik.xyz")}, 2, ""},
        {{drawing, file("out/grafik.tif")}, 2, ""},
        // Types the writer does not take, as the program does not offer them.
        {{"--convert", "bw", grey, file("out/sw.jpg")}, 1, full},
        {{"--convert", "colour", "--convert", "palette", grey, file("out/pal.jpg")}, 1, full},
        {{grey, file("out/klein.vid")}, 1, full},
        {{"--convert", "colour", grey, file("out/farbe.pgm")}, 1, full},
        // A picture that brought no drawing has none to save.
        {{grey, file("out/grafik.vmg")}, 1, full},
        // Only a write that fails is a failed save.
        {{grey, file("out/fehlt/bild.tif")}, 1, msg::kSaveFailed + std::string("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ToolRun r = convert(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2)
            EXPECT_NE(r.err.find("Aufruf: vistarel-convert"), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testguard::folderContents(file("out")).size(), 1u) << "an output was left";
    }
}

// The 32-byte file of the report: refused before anything of its size is allocated.
TEST_F(RefusalTexts, TinyFileDeclaringAGigabyteIsRefusedInLittleMemory) {
    if (::access(kTime, X_OK) != 0) GTEST_SKIP() << "no time(1) to measure with";
    const std::string bomb = pgm("bombe.pgm", 32000, 32000, 13);
    ASSERT_EQ(fs::file_size(bomb), 32u);
    const ToolRun r = convert({bomb, file("out/bombe.tif")}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(msg::kPictureDataTooShort + std::string("\n"), 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--max-pixels"), std::string::npos) << r.err;
    EXPECT_GT(r.peakKiB, 0);
    EXPECT_LT(r.peakKiB, 100 * 1024) << "peak memory of the refusal";
    EXPECT_TRUE(fs::is_empty(file("out")));
    std::printf("peak memory refusing a 32-byte 32000x32000 PGM: %ld KiB\n", r.peakKiB);
}

// Short data is padded below the limit, refused above it; --max-pixels moves the limit.
TEST_F(RefusalTexts, MaxPixelsMovesTheLimit) {
    const std::string shortPgm = pgm("kurz.pgm", 2048, 1024, 1000);
    const std::string out = file("out/kurz.pgm");
    const struct {
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {{}, 0},
        {{"--max-pixels", "1048576"}, 1},
        {{"--max-pixels", "2097152"}, 0},
        {{"--max-pixels", "1048575"}, 2},
        {{"--max-pixels", "8589934593"}, 2},
        {{"--max-pixels", "2e6"}, 2},
        {{"--max-pixels", "-1"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {shortPgm, out});
        SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
        fs::remove(out);
        const ToolRun r = convert(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(fs::exists(out), c.status == 0);
        if (c.status == 0) {
            // The 1000 bytes there are, then black to the end.
            const std::string written = readText(out);
            const std::string pixels = written.substr(written.size() - 2048 * 1024);
            EXPECT_EQ(pixels.substr(0, 1000), std::string(1000, '\x80'));
            EXPECT_EQ(pixels.substr(1000), std::string(2048 * 1024 - 1000, '\0'));
        }
    }
}
