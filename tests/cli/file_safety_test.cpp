// The batch tool with inputs that are no files and saves that are killed halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "process_guard.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kTool = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vistarel-safety-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ + "/in");
        fs::create_directory(dir_ + "/out");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string dir_;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A named pipe without a writer: the tool must not wait for one.
TEST_F(FileSafety, PipeAsInputIsRefusedWithinASecond) {
    const std::string fifo = dir_ + "/in/bild.pgm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string err = dir_ + "/err";
    const pid_t pid = testguard::spawn({kTool, fifo, dir_ + "/out/bild.tif"}, err);
    const int status = testguard::waitWithin(pid, 1000ms);
    ASSERT_NE(status, -1) << "the batch tool hung on a named pipe";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readText(err), "Diese Datei kann nicht gelesen werden !\n");
    EXPECT_TRUE(fs::is_empty(dir_ + "/out"));
}

// SIGKILL while a 100 MB picture is being written: no partial file, the old one untouched.
TEST_F(FileSafety, KilledMidSaveLeavesTheFolderAsItWas) {
    const std::string input = dir_ + "/in/gross.pgm";
    {
        std::ofstream f(input, std::ios::binary);
        f << "P5\n10240 10240\n255\n";
        const std::string row(10240, '\x80');
        for (int y = 0; y < 10240; ++y) f << row;
    }
    const std::string output = dir_ + "/out/gross.pgm";
    std::ofstream(output, std::ios::binary) << "the old picture";
    const auto before = testguard::folderContents(dir_ + "/out");

    const pid_t pid = testguard::spawn({kTool, input, output});
    bool caught = false;
    const auto end = std::chrono::steady_clock::now() + 120s;
    int status = 0;
    bool ended = false;
    // Writing has begun once the tool holds a file in the folder or one appears there.
    while (!caught && !ended && std::chrono::steady_clock::now() < end) {
        caught = testguard::holdsUnnamedFileIn(pid, dir_ + "/out") ||
                 std::distance(fs::directory_iterator(dir_ + "/out"), fs::directory_iterator{}) > 1;
        ended = !caught && ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(caught) << "the save ended before it could be killed";
    EXPECT_EQ(testguard::folderContents(dir_ + "/out"), before);
}
