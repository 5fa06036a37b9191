#include "core/common/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/file_window.h"

namespace fs = std::filesystem;
using vistarel::common::MappedFile;

namespace {

class Folder {
public:
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vistarel-map-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

void put(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// Every byte read once, as a reader would; the sum goes where the optimiser must keep it.
volatile uint64_t lastSum = 0;
uint64_t touchAll(std::span<const uint8_t> bytes) {
    uint64_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    lastSum = sum;
    return sum;
}

// Resident bytes of the mapping that starts at `start`, from /proc/self/smaps; -1 if not found.
long residentKb(const void* start) {
    char head[32];
    std::snprintf(head, sizeof head, "%08lx-", reinterpret_cast<unsigned long>(start));
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        if (line.rfind(head, 0) == 0) inside = true;
        if (inside && line.rfind("Rss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return -1;
}

TEST(MappedFile, ReadsFilesByteExactAndEmptyOnesAsEmpty) {
    Folder dir;
    // Sizes around page boundaries and one of several megabytes.
    for (size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        const auto data = noise(size, static_cast<uint32_t>(size));
        put(dir.file("f.bin"), data);
        MappedFile f;
        ASSERT_TRUE(f.open(dir.file("f.bin")));
        EXPECT_TRUE(std::equal(f.bytes().begin(), f.bytes().end(), data.begin(), data.end()));
        EXPECT_FALSE(f.damaged());
    }
    put(dir.file("empty.bin"), {});
    MappedFile empty;
    ASSERT_TRUE(empty.open(dir.file("empty.bin")));
    EXPECT_TRUE(empty.bytes().empty());
    EXPECT_FALSE(empty.damaged());
    EXPECT_FALSE(empty.open(dir.file("f.bin"), 1000));  // over the caller's limit
    EXPECT_FALSE(empty.open(dir.file("missing.bin")));
}

// Another program cuts the file short while it is mapped: the pages past the new end read as
// zeros instead of ending the program with SIGBUS, and the read counts as damaged, also when
// the cut lies inside the last page (where no fault happens at all).
TEST(MappedFile, FileCutShortWhileMappedIsDamagedNotACrash) {
    Folder dir;
    const size_t size = size_t{1} << 20;
    const auto data = noise(size, 7);
    for (size_t cut : {size_t{0}, size_t{5000}, size - 10}) {
        SCOPED_TRACE(cut);
        put(dir.file("f.bin"), data);
        MappedFile f;
        ASSERT_TRUE(f.open(dir.file("f.bin")));
        touchAll(f.bytes().first(4096));  // the first page read before the cut
        ASSERT_EQ(::truncate(dir.file("f.bin").c_str(), static_cast<off_t>(cut)), 0);
        touchAll(f.bytes());
        EXPECT_TRUE(f.damaged());
        EXPECT_EQ(f.bytes()[size - 1], 0);
        // Pages handed back after a cut are simply zeros again.
        f.releaseBefore(f.bytes().data() + size);
        EXPECT_EQ(touchAll(f.bytes().subspan(cut)), 0u);
    }
    // A mapping opened after all that is sound.
    put(dir.file("g.bin"), data);
    MappedFile g;
    ASSERT_TRUE(g.open(dir.file("g.bin")));
    EXPECT_EQ(touchAll(g.bytes()), touchAll(data));
    EXPECT_FALSE(g.damaged());
}

// A SIGBUS that is none of ours (a mapping made elsewhere) still ends the program.
TEST(MappedFileDeathTest, ForeignBusErrorsStillEndTheProgram) {
    Folder dir;
    put(dir.file("mine.bin"), noise(8192, 1));
    put(dir.file("foreign.bin"), noise(8192, 2));
    MappedFile mine;
    ASSERT_TRUE(mine.open(dir.file("mine.bin")));  // the handler is in place
    EXPECT_DEATH(
        {
            const int fd = ::open(dir.file("foreign.bin").c_str(), O_RDONLY);
            auto* p = static_cast<volatile const uint8_t*>(
                ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0));
            ::ftruncate(::open(dir.file("foreign.bin").c_str(), O_WRONLY), 0);
            std::printf("%d\n", p[4096]);
            std::exit(0);
        },
        "");
    EXPECT_FALSE(mine.damaged());
}

// Released pages leave the process; touched again they read the file once more.
TEST(MappedFile, ReleasedPagesLeaveAndComeBackIntact) {
    Folder dir;
    const size_t size = size_t{8} << 20;
    const auto data = noise(size, 3);
    put(dir.file("f.bin"), data);
    MappedFile f;
    ASSERT_TRUE(f.open(dir.file("f.bin")));
    const uint64_t sum = touchAll(f.bytes());
    EXPECT_GE(residentKb(f.bytes().data()), 7 * 1024);
    f.releaseBefore(f.bytes().data() + size / 2);
    const long half = residentKb(f.bytes().data());
    EXPECT_LE(half, 4 * 1024 + 64);
    EXPECT_GE(half, 3 * 1024);
    f.releaseBefore(f.bytes().data() + size);
    EXPECT_LE(residentKb(f.bytes().data()), 64);
    // A hint that was wrong costs a second read, not the data.
    EXPECT_EQ(touchAll(f.bytes()), sum);
    EXPECT_TRUE(std::equal(f.bytes().begin(), f.bytes().end(), data.begin(), data.end()));
    // Hints outside the file or below what is released change nothing.
    const uint8_t elsewhere = 0;
    f.releaseBefore(&elsewhere);
    f.releaseBefore(f.bytes().data());
    EXPECT_EQ(touchAll(f.bytes()), sum);
}

}  // namespace

// A window on the file gives exactly the file's bytes wherever it is put, from a file as from
// memory, and nothing past the end.
TEST(FileWindow, GivesTheFilesBytesWhereverItIsPut) {
    Folder dir;
    const size_t size = 300001;
    const auto data = noise(size, 5);
    put(dir.file("f.bin"), data);
    vistarel::common::FileWindow onFile;
    ASSERT_TRUE(onFile.open(dir.file("f.bin")));
    vistarel::common::FileWindow inMemory(data);
    struct Window {
        uint64_t offset;
        size_t n, expected;
    };
    for (auto* w : {&onFile, &inMemory}) {
        EXPECT_EQ(w->size(), size);
        for (const Window c : {Window{0, 10, 10}, Window{123457, 65536, 65536},
                               Window{0, size, size}, Window{size - 11, 100, 11},
                               Window{size, 5, 0}, Window{size + 7, 5, 0}, Window{4096, 1, 1}}) {
            SCOPED_TRACE(c.offset);
            const auto got = w->bytes(c.offset, c.n);
            ASSERT_EQ(got.size(), c.expected);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + c.offset));
        }
        EXPECT_FALSE(w->failed());
    }
    vistarel::common::FileWindow refused;
    EXPECT_FALSE(refused.open(dir.file("f.bin"), 1000));  // over the caller's limit
    EXPECT_FALSE(refused.open(dir.file("missing.bin")));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(refused.open(dir.file("pipe")));  // refused at once, without waiting
    EXPECT_FALSE(refused.open(dir.file("")));      // the folder
}

// Another program cuts the file short while it is read: the window ends where the file now
// ends and says that it failed.
TEST(FileWindow, FileCutShortWhileReadFails) {
    Folder dir;
    const auto data = noise(100000, 9);
    put(dir.file("f.bin"), data);
    vistarel::common::FileWindow w;
    ASSERT_TRUE(w.open(dir.file("f.bin")));
    ASSERT_EQ(w.bytes(0, 1000).size(), 1000u);
    ASSERT_EQ(::truncate(dir.file("f.bin").c_str(), 50000), 0);
    EXPECT_FALSE(w.failed());
    const auto got = w.bytes(40000, 20000);
    EXPECT_EQ(got.size(), 10000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 40000));
    EXPECT_TRUE(w.failed());
}
