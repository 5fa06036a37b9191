// The fast paths of the histogram equalisation against the plain formulas, over the whole
// input range: every weighted sum and every (B, G, R) triple for the level, every (table
// value, level, byte) for the scaling, and the row split over several threads against a
// one-thread reference of the whole operation.
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "core/common/row_bands.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/histogram_equalise_kernels.h"
#include "test_util.h"

namespace vistarel::processing::test {
namespace {

namespace eq = equalise;

TEST(EqualiseKernels, LevelMultiplyShiftIsTheDivisionForEveryWeightedSum) {
    // The weights 11, 59 and 30 add up to 100, so the largest sum is 100 * 255 = 25500 and the
    // level is at most 255. Both ends are included; sums above 25500 are not checked.
    for (uint32_t w = 0; w <= 11 * 255 + 59 * 255 + 30 * 255; ++w)
        ASSERT_EQ(eq::levelOfWeighted(w), w / 100) << w;
}

// All 16.7 million (B, G, R) triples, one row of 65536 pixels per red value, at row lengths
// that leave every remainder of the vector steps.
TEST(EqualiseKernels, LevelRowsAgreeWithTheFormulaForEveryColour) {
    std::vector<uint8_t> row(3 * 65536), fast(65536), plain(65536);
    for (unsigned red = 0; red < 256; ++red) {
        // The low byte of i is the blue value and the high byte the green one, so i = 0x1234 gives
        // B 0x34 and G 0x12.
        for (unsigned i = 0; i < 65536; ++i) {
            row[3 * i] = static_cast<uint8_t>(i);
            row[3 * i + 1] = static_cast<uint8_t>(i >> 8);
            row[3 * i + 2] = static_cast<uint8_t>(red);
        }
        // The width runs from 65504 to 65536. These 33 neighbouring lengths leave a different tail
        // for the scalar end of a vector loop to finish.
        const size_t width = 65536 - red % 33;
        eq::levelRow(row.data(), width, fast.data());
        eq::levelRowPlain(row.data(), width, plain.data());
        // The formula is written out here once more, so that a mistake shared by both row
        // functions would still show. B 10, G 20, R 30 gives 110 + 1180 + 900 = 2190 and the level
        // 21.
        for (size_t x = 0; x < width; ++x)
            ASSERT_EQ(fast[x], (11u * row[3 * x] + 59u * row[3 * x + 1] + 30u * red) / 100)
                << "pixel " << x << " red " << red;
        ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + width, fast.begin()));
    }
}

TEST(EqualiseKernels, ScaleFactorsGiveTheQuotientForEveryTableValueLevelAndByte) {
    for (unsigned t = 0; t < 256; ++t) {
        std::array<uint8_t, 256> table;
        // With the same value t in each entry, one table serves for the quotients of all levels,
        // and the outer loop covers the table values.
        table.fill(static_cast<uint8_t>(t));
        const auto f = eq::scaleFactors(table, false);
        // At level 0 there is no quotient to form, so the byte has to come back unchanged whatever
        // the table says.
        for (unsigned b = 0; b < 256; ++b)
            ASSERT_EQ(eq::scaleByte(static_cast<uint8_t>(b), 0, f), b);
        // The quotient is truncated and then capped: t 100, b 2, level 3 gives 66, while t 200, b
        // 100, level 50 gives 400 and so 255.
        for (unsigned level = 1; level < 256; ++level)
            for (unsigned b = 0; b < 256; ++b)
                ASSERT_EQ(eq::scaleByte(static_cast<uint8_t>(b), static_cast<uint8_t>(level), f),
                          std::min(255u, t * b / level))
                    << "t " << t << " level " << level << " b " << b;
    }
}

TEST(EqualiseKernels, ScaleRowsAgreeWithThePlainRowsForEveryColour) {
    std::mt19937 rng(5);
    std::array<uint8_t, 256> tables[3];
    // The first table maps each level to itself, so the quotient returns the byte as it was. The
    // second is in no order, and the third lifts every level to 255, which drives many bytes into
    // the cap.
    for (unsigned i = 0; i < 256; ++i) {
        tables[0][i] = static_cast<uint8_t>(i);
        tables[1][i] = static_cast<uint8_t>(rng());
        tables[2][i] = 255;
    }
    // The vector rows, the plain rows by factor and the plain rows by lookup table.
    std::vector<uint8_t> row(3 * 65536), fast, plain, looked;
    for (const auto& table : tables) {
        const auto f = eq::scaleFactors(table, false), withLookup = eq::scaleFactors(table, true);
        for (unsigned red = 0; red < 256; ++red) {
            for (unsigned i = 0; i < 65536; ++i) {
                row[3 * i] = static_cast<uint8_t>(i);
                row[3 * i + 1] = static_cast<uint8_t>(i >> 8);
                row[3 * i + 2] = static_cast<uint8_t>(red);
            }
            const size_t width = 65536 - red % 33;
            // All three buffers start as the full row and are compared in full, so a path that
            // changes pixels past the width differs from the others.
            fast = plain = looked = row;
            eq::scaleRow(fast.data(), width, f);
            eq::scaleRowPlain(plain.data(), width, f);
            eq::scaleRowPlain(looked.data(), width, withLookup);
            ASSERT_EQ(fast, plain) << "red " << red;
            ASSERT_EQ(looked, plain) << "red " << red;
        }
    }
}

TEST(EqualiseKernels, MapRowsAtEveryLengthAndOffset) {
    std::array<uint8_t, 256> table;
    // 37 is odd, so i * 37 + 11 modulo 256 takes each byte value exactly once. A lookup at a wrong
    // index therefore gives a wrong byte.
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> in(300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
    // Lengths start at 0, which must change nothing. 13 is odd, so the 23 or 24 lengths at each
    // offset leave every remainder modulo 16, and the offsets shift the start off alignment.
    for (size_t offset = 0; offset < 3; ++offset)
        for (size_t n = 0; n + offset <= in.size(); n += 13) {
            std::vector<uint8_t> out = in;
            eq::mapRow(out.data() + offset, n, table);
            // Bytes before the offset and from offset + n on must keep their input value.
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], i >= offset && i < offset + n ? table[in[i]] : in[i])
                    << offset << " " << n << " " << i;
        }
}

// The operation as the formulas state it, one pixel after another.
void equaliseReference(Picture& p) {
    const bool grey = p.pictureType == PictureType::Grey;
    const int s = grey ? 1 : 3;
    // No mask means that every pixel is selected. Mask bits run from the high bit down: x = 10 is
    // bit 5 of byte 1. Mask and pixels both use the storage row r, so the direction of the rows
    // does not matter.
    auto selected = [&](size_t x, size_t r) {
        return !p.hasMask() || ((p.maskBits[r * p.maskStride() + x / 8] >> (7 - x % 8)) & 1);
    };
    auto level = [&](const uint8_t* px) {
        return grey ? px[0] : (11u * px[0] + 59u * px[1] + 30u * px[2]) / 100;
    };
    Histogram h;
    for (size_t r = 0; r < p.height(); ++r)
        for (size_t x = 0; x < p.width(); ++x) {
            const unsigned l = level(p.storageRow(r) + s * x);
            // Levels 0, 1, 254 and 255 are kept out of the histogram, but their pixels still go
            // through the second pass.
            if (selected(x, r) && l >= 2 && l <= 253) ++h.counts[l], ++h.total;
        }
    // With nothing counted, for example under an empty mask, the picture stays as it is and no
    // table is built.
    if (h.total == 0) return;
    const auto table = equalisationTable(h);
    for (size_t r = 0; r < p.height(); ++r)
        for (size_t x = 0; x < p.width(); ++x) {
            uint8_t* px = p.storageRow(r) + s * x;
            if (!selected(x, r)) continue;
            if (grey) {
                px[0] = table[px[0]];
                continue;
            }
            // The level is taken before any of the three bytes is overwritten. B 40, G 60, R 80
            // has level 63; if the table holds 126 there, the pixel becomes 80, 120, 160.
            const unsigned l = level(px);
            // Level 0 would divide by zero. It covers more than pure black: B 9 alone gives 99 /
            // 100 = 0.
            if (l == 0) continue;
            for (int k = 0; k < 3; ++k)
                px[k] = static_cast<uint8_t>(std::min(255u, table[l] * px[k] / l));
        }
}

// Large enough for the rows to be split over the cores (odd widths leave vector remainders).
TEST(EqualiseKernels, WholeOperationMatchesTheReferenceOnLargePictures) {
    for (auto t : {PictureType::Grey, PictureType::TrueColour})
        for (bool masked : {false, true}) {
            Picture p = randomPicture(t, t == PictureType::Grey ? 2047 : 1283, 1111, 9);
            // A skewed histogram: most levels in a narrow band.
            for (size_t i = 0; i < p.imageBytes(); ++i)
                p.pixels[i] = static_cast<uint8_t>(60 + p.pixels[i] % 90);
            if (masked) randomMask(p, 4);
            // The copy has to be taken before the command runs, because both versions work in
            // place.
            Picture expected = p;
            equaliseReference(expected);
            common::Progress progress;
            ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
            EXPECT_TRUE(pixelBytes(p) == pixelBytes(expected)) << int(t) << " mask " << masked;
        }
}

TEST(EqualiseKernels, EscapeOnALargePictureRestoresIt) {
    // Escape arrives once early and once later, so the rows rewritten up to then must be put back
    // in both cases.
    for (int look : {2, 15}) {
        Picture p = randomPicture(PictureType::TrueColour, 1283, 1111, 3);
        const auto before = pixelBytes(p);
        ScriptedProgress screen(look);
        common::Progress progress(&screen);
        EXPECT_EQ(equaliseCommand(p, progress), common::Outcome::cancelled()) << look;
        EXPECT_TRUE(pixelBytes(p) == before) << look;
        EXPECT_FALSE(p.undoValid);
    }
}

TEST(RowBands, EveryRowOnceAndReportsFromTheCallingThread) {
    for (size_t threads : {1, 2, 3, 8})
        for (size_t rows : {0, 1, 2, 7, 100, 1001}) {
            // Several threads may add to these counters, hence the atomics. The vector gets its
            // final size at once because atomics cannot be moved.
            std::vector<std::atomic<int>> seen(rows);
            const auto caller = std::this_thread::get_id();
            size_t last = 0, reports = 0;
            bool ordered = true, onCaller = true;
            const bool finished = common::forRowBands(
                rows, threads,
                [&](size_t t, size_t first, size_t end) {
                    // The work callback gets a thread index below the thread count and a half-open
                    // range of rows.
                    ASSERT_LT(t, threads);
                    for (size_t r = first; r < end; ++r) ++seen[r];
                },
                [&](size_t done) {
                    // These variables are plain ones, which holds only while the reports come from
                    // the calling thread; the first line checks just that.
                    onCaller = onCaller && std::this_thread::get_id() == caller;
                    ordered = ordered && done >= last && done <= rows;
                    last = done;
                    ++reports;
                    return false;
                });
            EXPECT_TRUE(finished);
            EXPECT_TRUE(ordered && onCaller);
            // The last report must give the full row count. With 0 rows the starting value 0
            // already fits, so no report is needed.
            EXPECT_EQ(last, rows);
            for (size_t r = 0; r < rows; ++r) ASSERT_EQ(seen[r], 1) << threads << " " << rows;
            // One thread reports after each row. For more threads the number of reports is left
            // open.
            if (threads == 1) {
                EXPECT_EQ(reports, rows);
            }
        }
}

TEST(RowBands, CancelStopsHandingOutRows) {
    for (size_t threads : {1, 2}) {
        std::atomic<size_t> worked{0};
        // A report that returns true asks for the stop, and forRowBands then returns false.
        const bool finished = common::forRowBands(
            100000, threads, [&](size_t, size_t first, size_t end) { worked += end - first; },
            [](size_t) { return true; });
        EXPECT_FALSE(finished);
        // With two threads the amount of work done before the stop depends on timing, so it is
        // checked for one thread only.
        if (threads == 1) {
            EXPECT_EQ(worked.load(), 1u);  // the first report already stops the loop
        }
    }
}

}  // namespace
}  // namespace vistarel::processing::test
