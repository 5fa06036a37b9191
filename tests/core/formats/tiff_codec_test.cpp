// LZW, PackBits and CCITT on their own.
#include <gtest/gtest.h>

#include <numeric>

#include "../../../fuzz/lzw_reference.h"
#include "core/formats/ccitt.h"
#include "core/formats/lzw.h"
#include "core/formats/packbits.h"
#include "tiff_fixtures.h"

using namespace vistarel::formats;

namespace {

std::vector<uint8_t> mixedBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = (i / 300) % 2 ? static_cast<uint8_t>(s >> 16) : static_cast<uint8_t>(i / 7);
    }
    return v;
}

// Decodes a whole stream and says whether it ended with End of Information.
std::vector<uint8_t> lzwDecodeAll(std::span<const uint8_t> code, size_t expected, bool& ended) {
    std::vector<uint8_t> out(expected + 1);
    LzwDecoder d(code);
    const LzwStatus s = d.read(out);
    ended = s == LzwStatus::Truncated && d.reachedEnd();
    return out;
}

}  // namespace

TEST(Lzw, RoundTripsAndEndsWithEndOfInformation) {
    // 254 distinct pairs make the last code the one after which the decoder widens to 10 bits;
    // 100000 mixed bytes pass several table clears.
    std::vector<uint8_t> widening(254);
    std::iota(widening.begin(), widening.end(), 0);
    for (const auto& data :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{42}, widening, std::vector<uint8_t>(5000, 9),
          mixedBytes(100000, 3), mixedBytes(777, 11)}) {
        vistarel::common::ByteBlock code;
        lzwStrip(data, code);
        bool ended = false;
        const auto out = lzwDecodeAll(code, data.size(), ended);
        EXPECT_TRUE(ended) << data.size();
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << data.size();
    }
}

TEST(Lzw, EndCodeWidensLikeTheDecoder) {
    // Every length around the width steps: the end code must come at the decoder's width.
    for (size_t n : {252u, 253u, 254u, 255u, 256u, 508u, 509u, 510u, 766u}) {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
        vistarel::common::ByteBlock code;
        lzwStrip(data, code);
        bool ended = false;
        lzwDecodeAll(code, n, ended);
        EXPECT_TRUE(ended) << n;
    }
}

TEST(Lzw, DecoderStopsAtTheOutputAndRefusesBadCodes) {
    const auto data = mixedBytes(3000, 5);
    vistarel::common::ByteBlock code;
    lzwStrip(data, code);
    // Short output: exactly the bytes asked for, in pieces of any size.
    LzwDecoder d(code);
    std::vector<uint8_t> got;
    for (size_t piece : {1u, 7u, 300u, 1u, 1000u}) {
        std::vector<uint8_t> part(piece);
        ASSERT_EQ(d.read(part), LzwStatus::Ok);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    // Cut input: truncated, never more.
    std::vector<uint8_t> cut(code.begin(), code.begin() + code.size() / 2);
    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(lzwDecode(cut, out), LzwStatus::Truncated);
    // Clear, 'A', then code 300 while the next free code is 258.
    const std::vector<uint8_t> bad = {0x80, 0x10, 0x65, 0x80};
    EXPECT_EQ(lzwDecode(bad, out), LzwStatus::Corrupt);
    // A first code after Clear above 255.
    const std::vector<uint8_t> bad2 = {0x80, 0x4B, 0x00};
    EXPECT_EQ(lzwDecode(bad2, out), LzwStatus::Corrupt);
}

TEST(Lzw, FullTableWithoutClearKeepsDecoding) {
    // Hand-made 12-bit stream that never clears: the decoder must not grow the table past
    // 4096 entries and must keep emitting.
    std::vector<uint8_t> code;
    uint64_t acc = 0;
    int bits = 0, width = 9;
    auto put = [&](uint32_t c) {
        acc = (acc << width) | c;
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            code.push_back(static_cast<uint8_t>(acc >> bits));
        }
    };
    put(256);
    uint32_t next = 258;
    put(0);
    for (int i = 1; i < 5000; ++i) {
        put(static_cast<uint32_t>(i & 0xFF));
        if (next < 4096) ++next;
        if (next == (1u << width) - 1 && width < 12) ++width;
    }
    if (bits) code.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    std::vector<uint8_t> out(5000);
    ASSERT_EQ(lzwDecode(code, out), LzwStatus::Ok);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(out[i], i & 0xFF) << i;
}

TEST(Lzw, DecoderMatchesThePrefixWalkingDecoderOnAnyStream) {
    // Valid strips of every kind of content, the same strips damaged, and noise behind a
    // Clear, read in pieces of changing size by a reused decoder and by the reference: the
    // same bytes, the same status at every read, the same end.
    std::vector<std::vector<uint8_t>> streams;
    uint32_t s = 7;
    auto rnd = [&] { return s = s * 1103515245u + 12345u, s >> 8; };
    for (const auto& data : {mixedBytes(200000, 1), std::vector<uint8_t>(300000, 4),
                             mixedBytes(5000, 9), std::vector<uint8_t>{1}}) {
        vistarel::common::ByteBlock code;
        lzwStrip(data, code);
        streams.emplace_back(code.begin(), code.end());
        for (int k = 0; k < 6; ++k) {
            std::vector<uint8_t> bad(code.begin(), code.end());
            for (int f = 0; f < 1 + k; ++f)
                bad[rnd() % bad.size()] ^= static_cast<uint8_t>(1 << (rnd() % 8));
            streams.push_back(bad);
        }
    }
    for (int k = 0; k < 20; ++k) {
        std::vector<uint8_t> noise(500 + rnd() % 5000);
        for (auto& b : noise) b = static_cast<uint8_t>(rnd());
        noise[0] = 0x80;   // Clear
        noise[1] &= 0x3F;  // and a byte
        streams.push_back(noise);
    }
    LzwDecoder fast({});
    for (size_t i = 0; i < streams.size(); ++i) {
        reference::ReferenceLzwDecoder ref(streams[i]);
        fast.restart(streams[i]);
        for (int r = 0; r < 40; ++r) {
            const size_t piece = r % 3 == 0 ? rnd() % 70000 : rnd() % 700;
            std::vector<uint8_t> a(piece, 0xA5), b(piece, 0x5A);
            const LzwStatus sa = fast.read(a), sb = ref.read(b);
            ASSERT_EQ(sa, sb) << "stream " << i << " read " << r;
            if (sa == LzwStatus::Ok) {
                ASSERT_EQ(a, b) << "stream " << i << " read " << r;
            } else {
                // The fast decoder works ahead; End of Information is compared once reads stop.
                ASSERT_EQ(fast.reachedEnd(), ref.reachedEnd()) << "stream " << i;
            }
        }
    }
}

TEST(PackBits, CodesRowsAsTheFileFormatFixes) {
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> coded;
    };
    std::vector<uint8_t> hundred(100, 5);
    std::vector<uint8_t> hundredCoded = {0xB9, 5, 27};
    hundredCoded.insert(hundredCoded.end(), 28, 5);
    hundredCoded.push_back(128);
    const Case cases[] = {
        {std::vector<uint8_t>(10, 0x33), {0xF7, 0x33}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{1, 2}, {1, 1, 2, 128}},
        {{7}, {0, 7}},
        {{4, 4}, {0xFF, 4}},
        {{1, 2, 2, 2, 3}, {0, 1, 0xFE, 2, 0, 3}},
        {hundred, hundredCoded},
    };
    for (const auto& c : cases) {
        vistarel::common::ByteBlock out;
        EXPECT_EQ(packBitsRow(c.row, out), c.coded.size());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.coded) << c.row.size();
    }
}

TEST(PackBits, RoundTripsRowsOfEveryLengthAndDecodesRowByRow) {
    vistarel::common::ByteBlock stream;
    std::vector<std::vector<uint8_t>> rows;
    for (size_t len = 1; len <= 300; len += 7) {
        auto row = mixedBytes(len, static_cast<uint32_t>(len));
        for (size_t i = 0; i < len; i += 11) row[i] = row[len / 2];
        rows.push_back(row);
        const size_t n = packBitsRow(row, stream);
        EXPECT_EQ(n % 2, 0u);
    }
    size_t pos = 0;
    for (const auto& row : rows) {
        std::vector<uint8_t> got(row.size());
        ASSERT_TRUE(packBitsDecodeRow(stream, pos, got));
        EXPECT_EQ(got, row);
    }
}

TEST(PackBits, DecoderCutsRunsAtTheRowEndAndStopsAtTheInputEnd) {
    // A run of 10 into a row of 4: the row gets 4, the next row starts after the run.
    const std::vector<uint8_t> in = {0xF7, 0xAA, 128, 1, 0x10, 0x20};
    size_t pos = 0;
    std::vector<uint8_t> row(4);
    ASSERT_TRUE(packBitsDecodeRow(in, pos, row));
    EXPECT_EQ(row, (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA}));
    std::vector<uint8_t> row2(2);
    ASSERT_TRUE(packBitsDecodeRow(in, pos, row2));
    EXPECT_EQ(row2, (std::vector<uint8_t>{0x10, 0x20}));
    EXPECT_FALSE(packBitsDecodeRow(in, pos, row2));
    // A literal that claims more bytes than the input has.
    const std::vector<uint8_t> shortLiteral = {5, 1, 2};
    pos = 0;
    std::vector<uint8_t> row3(6);
    EXPECT_FALSE(packBitsDecodeRow(shortLiteral, pos, row3));
}

TEST(Ccitt, RoundTripsRowsOfManyWidths) {
    for (uint32_t width :
         {1u, 2u, 7u, 8u, 9u, 31u, 63u, 64u, 65u, 70u, 1728u, 1792u, 2600u, 5200u}) {
        const size_t bytes = (width + 7) / 8;
        std::vector<uint8_t> rows, code;
        for (int r = 0; r < 4; ++r) {
            auto row = mixedBytes(bytes, width + r);
            if (r == 1) std::fill(row.begin(), row.end(), 0);     // all white
            if (r == 2) std::fill(row.begin(), row.end(), 0xFF);  // all black
            if (width & 7) row.back() &= static_cast<uint8_t>(0xFF << (8 - (width & 7)));
            rows.insert(rows.end(), row.begin(), row.end());
            tifftest::ccittEncodeRow(row.data(), width, code);
        }
        std::vector<uint8_t> out(rows.size(), 0x55);
        size_t pos = 0;
        const CcittResult r = ccittDecode(code, pos, out.data(), bytes, width, 4);
        ASSERT_EQ(r.status, CcittResult::Ok) << width;
        EXPECT_EQ(out, rows) << width;
        EXPECT_EQ(pos, code.size());
    }
}

TEST(Ccitt, ClampsLongRunsAndReportsBadCodes) {
    // White 64 + white 0 in a row of 10: clamped to the width, the row ends white.
    std::vector<uint8_t> out(2, 0xFF);
    size_t pos = 0;
    const std::vector<uint8_t> longRun = {0xD9, 0xA8};  // 11011 00110101 + padding
    CcittResult r = ccittDecode(longRun, pos, out.data(), 2, 10, 1);
    EXPECT_EQ(r.status, CcittResult::Ok);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0}));
    // Eight zero bits and more are no code.
    const std::vector<uint8_t> zeros = {0x00, 0x00, 0x00};
    pos = 0;
    r = ccittDecode(zeros, pos, out.data(), 2, 10, 1);
    EXPECT_EQ(r.status, CcittResult::BadCode);
    EXPECT_EQ(r.rowsDone, 0u);
    EXPECT_EQ(r.code, 1 << 13);
    // A row that stops in the middle.
    const std::vector<uint8_t> cut = {0x70};  // white 2, then nothing
    pos = 0;
    r = ccittDecode(cut, pos, out.data(), 2, 10, 1);
    EXPECT_EQ(r.status, CcittResult::Truncated);
}
