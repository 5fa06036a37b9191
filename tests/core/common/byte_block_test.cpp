#include "core/common/byte_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using vistarel::common::ByteBlock;
using vistarel::common::FreshZeroByteBlock;
using vistarel::common::UninitialisedByteBlock;

TEST(ByteBlock, MappedBlocksAreAlignedZeroedAndWritableToTheLastByte) {
    constexpr size_t kHuge = size_t{2} << 20;
    for (size_t bytes : {size_t{1}, kHuge - 1, kHuge, kHuge + 1, size_t{36'000'017}}) {
        auto* p = static_cast<uint8_t*>(vistarel::common::mapBlock(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHuge, 0u) << bytes;
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[bytes - 1], 0);
        std::memset(p, 0xA5, bytes);
        EXPECT_EQ(p[bytes / 2], 0xA5);
        vistarel::common::unmapBlock(p, bytes);
    }
    EXPECT_THROW(vistarel::common::mapBlock(SIZE_MAX - 1), std::bad_alloc);
}

TEST(ByteBlock, GrowthZeroesUnlessAskedNotTo) {
    // Across the size where blocks move from malloc to mappings.
    for (size_t n : {size_t{100}, vistarel::common::kLargeBlockBytes + 3}) {
        ByteBlock b(n);
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; })) << n;
        b.assign(n, 7);
        b.resize(n / 2);
        b.resize(n);  // within capacity: the new elements are zeroed again
        EXPECT_EQ(b[n / 2 - 1], 7);
        EXPECT_TRUE(std::all_of(b.begin() + n / 2, b.end(), [](uint8_t v) { return v == 0; }));
        ByteBlock copy = b;
        EXPECT_EQ(copy, b);
        UninitialisedByteBlock u;
        u.resize(n);
        std::memset(u.data(), 1, n);
        EXPECT_EQ(u[n - 1], 1);
        // Fresh storage reads as zeros even though nothing clears it, also after earlier
        // blocks of the same size were dirtied and given back.
        for (int round = 0; round < 3; ++round) {
            FreshZeroByteBlock f(n);
            EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint8_t v) { return v == 0; }))
                << n << " " << round;
            std::memset(f.data(), 0xEE, n);
            FreshZeroByteBlock g;
            g.resize(n);
            EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](uint8_t v) { return v == 0; }));
        }
    }
}

}  // namespace
