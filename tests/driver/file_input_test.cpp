// Files the driver reads: the configuration, the simulated board's frames and QXIFF images.
// A named pipe (or anything else that is not a regular file) in their place is refused at
// once; opening a pipe without a writer would otherwise wait for ever. And the fuzzing seeds
// of the configuration and frame parsers replay here.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../../fuzz/driver_fuzz_check.h"
#include "driver_fixture.h"
#include "process_guard.h"

using namespace std::chrono_literals;
using drivertest::Board;
using drivertest::TempDir;

TEST(DriverFiles, PipeAsConfigurationIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.file("vcapini.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.ini"));
    for (const std::string& path : {fifo, dir.file("folder.ini")}) {
        SCOPED_TRACE(path);
        const int code = testguard::exitCodeWithin(2000ms, [&] {
            uint16_t error = 0;
            DEV_T* dev = _qxOpenDevice(path.c_str(), 0, 0, &error, _vcapLibInit);
            if (dev) _qxCloseDevice(dev);
            return dev ? 100 : error;
        });
        EXPECT_EQ(code, QXERR_CONFIG_OPEN) << "-1: the open hung";
    }
}

// The frame source is listed when the board opens and read at every grab: a file replaced by
// a pipe meanwhile gives the test scene, and a pipe as QXIFF image a file error.
TEST(DriverFiles, PipeAsFrameOrImageIsRefusedAtOnce) {
    const int code = testguard::exitCodeWithin(5000ms, [] {
        TempDir dir;
        const std::string frame = dir.write("frame.pgm", "P5 2 1 255 \x10\x10");
        Board b("SIMSOURCE " + frame + "\n");
        if (b.openError() != 0 || b.sim().sourceFiles().size() != 1) return 10;
        std::filesystem::remove(frame);
        if (::mkfifo(frame.c_str(), 0600) != 0) return 11;
        b->SelVideoMode(b.dev(), VCAP_MODE_GREY50);
        b->SingleSnap(b.dev(), 1);
        if (b.sim().framesGrabbed() != 1 || (b.sim().word(10, 20) >> 8) <= 150) return 12;
        b->ErrorCode = 0;
        b->LoadFromFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 4, 2, frame.c_str(), 1);
        return b->ErrorCode == QXERR_FILE_OPEN ? 0 : 13;
    });
    EXPECT_EQ(code, 0) << "-1: hung; 12: no test scene; 13: wrong error";
}

TEST(DriverFiles, FrameFilesDecodeToTheirPixels) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const std::string ppm = std::string("P6\n# c\n2 1\n65535\n") +
                            std::string("\xFF\xFF\0\0\0\0", 6) + std::string("\0\0\0\0\x80\x00", 6);
    ASSERT_TRUE(norgrab::decodeSimFrame({ppm.begin(), ppm.end()}, w, h, rgb));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 0, 127}));
    const std::string cut = "P5 4 2 255 abc";
    EXPECT_FALSE(norgrab::decodeSimFrame({cut.begin(), cut.end()}, w, h, rgb));
}

TEST(DriverFiles, FuzzSeedsReplay) {
    const auto root = std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";
    struct Corpus {
        const char* folder;
        void (*check)(const uint8_t*, size_t);
    };
    for (const Corpus& c : {Corpus{"driver_config", norgrab::fuzz::checkBoardConfig},
                            Corpus{"sim_frame", norgrab::fuzz::checkSimFrame}}) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(std::filesystem::is_directory(root / c.folder));
        int seeds = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / c.folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            c.check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++seeds;
        }
        EXPECT_GE(seeds, 3);
    }
}
