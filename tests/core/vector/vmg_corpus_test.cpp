// Replays the fuzzing seeds as ordinary tests: every seed runs through the fuzz target's
// checks, and the seed's name says whether opening it must succeed ("ok-") or be refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../../fuzz/vmg_fuzz.cpp"
#include "core/common/file_io.h"

// Seeds whose names carry neither prefix still run through the fuzz target and readVmg, but no
// verdict is checked for them.
TEST(VmgCorpus, SeedsReplayAndAreJudgedAsNamed) {
    const std::filesystem::path dir =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "vmg";
    // Stops here with the path in the message, since directory_iterator would throw on a missing
    // directory.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        vistarel::common::ByteBlock bytes;
        ASSERT_TRUE(vistarel::common::readWholeFile(entry.path().string(), bytes)) << name;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        vistarel::vector::Drawing d;
        const bool ok = vistarel::vector::readVmg(bytes, d).isDone();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        if (name.rfind("ok-", 0) == 0) {
            EXPECT_TRUE(ok) << name;
        } else if (name.rfind("bad-", 0) == 0) {
            EXPECT_FALSE(ok) << name;
        }
        ++seeds;
    }
    // Without this an empty directory would pass, because the loop would check nothing.
    EXPECT_GT(seeds, 0);
}

// Bad links are no reason to refuse a file: both seeds must open, with every object's links reset
// to -1.
TEST(VmgCorpus, BrokenSeedLinksAreSplit) {
    const std::filesystem::path dir =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "vmg";
    for (const char* name : {"ok-link-cycle.vmg", "ok-links-out-of-range.vmg"}) {
        vistarel::common::ByteBlock bytes;
        ASSERT_TRUE(vistarel::common::readWholeFile((dir / name).string(), bytes)) << name;
        vistarel::vector::Drawing d;
        ASSERT_TRUE(vistarel::vector::readVmg(bytes, d).isDone()) << name;
        for (const auto& o : d.objects) {
            EXPECT_EQ(o.prevLink, -1) << name;
            EXPECT_EQ(o.nextLink, -1) << name;
        }
    }
}
