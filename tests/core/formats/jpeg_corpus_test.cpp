// Replays the fuzz seeds through the fuzz target's own body, and checks what each seed is
// meant to show.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../../fuzz/jpeg_fuzz.cpp"
#include "jpeg_test_support.h"

using namespace jpegtest;

TEST(JpegCorpus, EverySeedRunsThroughTheFuzzTarget) {
    const auto dir = std::filesystem::path(VISTAREL_TEST_DATA) / "../../fuzz/corpus/jpeg";
    int seeds = 0, decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = readFile(entry.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
        vistarel::formats::PictureFile out;
        const bool ok = decode(bytes, out);
        const std::string name = entry.path().filename().string();
        const bool refused = name.rfind("refused_", 0) == 0 || name.rfind("truncated", 0) == 0;
        EXPECT_EQ(ok, !refused) << name;
        ++seeds;
        decoded += ok;
    }
    EXPECT_GE(seeds, 10);
    EXPECT_GE(decoded, 8);
}
