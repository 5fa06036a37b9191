// The writers' output: a sink on a file must end with exactly the bytes a sink in memory
// holds, however the appends, drains and patches fall, and must say when writing failed.
#include "core/common/byte_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using vistarel::common::ByteBlock;
using vistarel::common::ByteSink;

namespace {

// Appends in pieces of random size (some far over the flush size), draining after each, and
// patches spots behind the end, some of them long written out, some straddling the border.
void play(ByteSink& sink, uint32_t seed) {
    std::mt19937 rnd(seed);
    std::vector<uint64_t> marks;
    for (int i = 0; i < 40; ++i) {
        const size_t n = rnd() % 5 == 0 ? ByteSink::kFlushBytes + rnd() % 70000 : rnd() % 90000;
        marks.push_back(sink.size());
        const uint8_t step = static_cast<uint8_t>(rnd() | 1);
        uint8_t v = static_cast<uint8_t>(rnd());
        for (size_t k = 0; k < n; ++k) sink.buffer().push_back(v += step);
        ASSERT_TRUE(sink.drain());
        // Where a drain wrote everything out, a patch across the mark straddles the border.
        const uint64_t mark = marks[rnd() % marks.size()];
        const uint64_t at = mark >= 3 ? mark - 3 : mark;
        std::vector<uint8_t> bytes(std::min<uint64_t>(sink.size() - at, 1 + rnd() % 8));
        for (auto& b : bytes) b = static_cast<uint8_t>(rnd());
        ASSERT_TRUE(sink.patch(at, bytes));
        sink.patchLE32(0, static_cast<uint32_t>(i));
    }
}

}  // namespace

TEST(ByteSink, AFileEndsWithWhatMemoryHolds) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        ByteSink memory;
        play(memory, seed);
        const uint64_t size = memory.size();
        const ByteBlock expected = memory.take();
        ASSERT_EQ(expected.size(), size);

        char name[] = "/tmp/vistarel-sink-XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::unlink(name);
        ByteSink file(fd);
        play(file, seed);
        EXPECT_GT(file.base(), 0u) << "the bytes went out on the way";
        EXPECT_LT(file.buffer().capacity(), 4 * ByteSink::kFlushBytes);
        ASSERT_TRUE(file.finish());
        EXPECT_EQ(file.size(), size);
        std::vector<uint8_t> back(size);
        ASSERT_EQ(::pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(size));
        ::close(fd);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin())) << seed;
    }
}

TEST(ByteSink, AFailedWriteIsToldAndStaysTold) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    ByteSink sink(fd);
    sink.buffer().resize(ByteSink::kFlushBytes - 1, 7);
    EXPECT_TRUE(sink.drain()) << "nothing written yet";
    sink.buffer().push_back(1);
    EXPECT_FALSE(sink.drain());
    EXPECT_TRUE(sink.failed());
    EXPECT_FALSE(sink.finish());
    ::close(fd);
    // A refusing sink fails at the first drain, however little it holds.
    ByteSink refusing = ByteSink::refusing();
    refusing.buffer().push_back(1);
    EXPECT_FALSE(refusing.drain());
    // Bytes that were never appended cannot be patched.
    ByteSink memory;
    memory.buffer().resize(4);
    EXPECT_FALSE(memory.patch(2, std::vector<uint8_t>{1, 2, 3}));
}
