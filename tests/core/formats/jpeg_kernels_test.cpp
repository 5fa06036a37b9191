// The fast kernels of the JPEG codec against the plain formulas: the 32-bit and vector forms
// must give exactly the same bytes for every input, hostile coefficient blocks included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_encoder_internal.h"
#include "core/formats/jpeg_lanes.h"
#include "core/formats/jpeg_tables.h"
#include "idct_reference.h"

using namespace vistarel;

namespace {

using jpegtest::referenceIdctPass;

// Checks both entry points of the inverse DCT on one block (natural order).
void expectIdctExact(const int16_t natural[64], const char* what) {
    // The reference runs the rows first and the columns second, storing 16-bit values in between.
    // Each pass rounds, so swapping the two loops could change samples by one and the exact
    // comparison would fail.
    int16_t ref[64];
    std::copy(natural, natural + 64, ref);
    for (int r = 0; r < 8; ++r) referenceIdctPass(ref + 8 * r, 1);
    for (int c = 0; c < 8; ++c) referenceIdctPass(ref + c, 8);
    int16_t plain[64], transposed[64];
    // Each entry point gets its own copy, so no call can see coefficients that an earlier call has
    // changed.
    std::copy(natural, natural + 64, plain);
    // Rows and columns swap places: the coefficient at row 0, column 1 moves from index 1 to index
    // 8.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) transposed[8 * c + r] = natural[8 * r + c];
    // The magnitude hint the block decoder passes along: the OR of all magnitudes.
    uint32_t bits = 0;
    // Widening to 32 bits first lets INT16_MIN give the magnitude 32768. The OR is never below the
    // largest magnitude, and it stays under 1024 exactly when every magnitude does: 512 | 1023 is
    // 1023, while a single 1024 sets bit 10.
    for (int i = 0; i < 64; ++i) bits |= static_cast<uint32_t>(std::abs(int32_t{natural[i]}));
    int16_t hinted[64];
    std::copy(transposed, transposed + 64, hinted);
    uint8_t outPlain[64], outTransposed[8 * 11], outHinted[64];  // 11: a wider stride
    formats::jpeg::inverseDct(plain, outPlain, 8);
    formats::jpeg::inverseDctTransposed(transposed, outTransposed, 11);
    formats::jpeg::inverseDctTransposed(hinted, outHinted, 8, bits);
    uint8_t want[64];
    for (int i = 0; i < 64; ++i) {
        // The transform gives values centred on zero, so 128 is added before clamping: -200
        // becomes 0, 0 becomes 128 and 200 becomes 255. The wider output is indexed by its own
        // stride, so i = 10 (row 1, column 2) is byte 13 there.
        want[i] = static_cast<uint8_t>(std::clamp(ref[i] + 128, 0, 255));
        ASSERT_EQ(outPlain[i], want[i]) << what << " " << i;
        ASSERT_EQ(outTransposed[(i / 8) * 11 + i % 8], want[i]) << what << " " << i;
        ASSERT_EQ(outHinted[i], want[i]) << what << " " << i;
    }

    // Two blocks at once, this one after the block checked before it, with different strides.
    // At first a block of zeros, which gives 128 everywhere.
    struct PreviousBlock {
        int16_t transposed[64] = {};
        uint8_t want[64];
        uint32_t bits = 0;
        PreviousBlock() { std::fill(want, want + 64, uint8_t{128}); }
    };
    // Static, so it outlives the call and each block is paired with the last one that passed, even
    // across tests. A failed ASSERT returns before the update at the end, which leaves the older
    // block in place.
    static PreviousBlock previous;
    // Filled afresh, because the single-block call above has already worked on this array.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) hinted[8 * c + r] = natural[8 * r + c];
    uint8_t pairA[8 * 9], pairB[8 * 11];
    // The return value tells whether the pair was transformed. On false the two outputs are not
    // looked at, and the single-block results above are the only check for this block.
    const bool paired = formats::jpeg::inverseDctPair(previous.transposed, hinted, pairA, 9, pairB,
                                                      11, previous.bits, bits);
#ifdef VISTAREL_WIDE_LANES
    // The pair form must accept exactly when wide lanes are present and both hints are below 1024.
    // One large block is enough to make it decline, so a hint of 1024 next to a block of zeros
    // must return false.
    ASSERT_EQ(paired, formats::jpeg::haveWideLanes() && previous.bits < 1024 && bits < 1024)
        << what;
#endif
    if (paired) {
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(pairA[(i / 8) * 9 + i % 8], previous.want[i]) << what << " " << i;
            ASSERT_EQ(pairB[(i / 8) * 11 + i % 8], want[i]) << what << " " << i;
        }
    }
    // Block, expected samples and hint move on together, since the next call compares all three.
    // The coefficients are copied after the pair call, so the next check also relies on that call
    // leaving its second block as it was.
    std::copy(hinted, hinted + 64, previous.transposed);
    std::copy(want, want + 64, previous.want);
    previous.bits = bits;
}

}  // namespace

// Random blocks come first, then sign patterns built to drive one sample to its extreme, then two
// blocks at the ends of the 16-bit range. The generator has a fixed seed, so a failure repeats
// with the same block.
TEST(JpegKernels, InverseDctMatchesThe64BitFormulaAtEveryRangeLimit) {
    // Random blocks of every density around the limits where the fast forms hand over.
    std::mt19937 rng(11);
    // Most values sit in groups at a limit, one below and one above it. The last covers all of
    // int16_t: the draw can reach +32768, which the cast turns into -32768.
    const int ranges[] = {64, 1023, 1024, 1348, 1349, 1350, 2700, 4095, 4096, 4097, 8192, 32768};
    for (int range : ranges) {
        for (int n = 0; n < 3000; ++n) {
            int16_t coef[64] = {};
            // Density counts eighths: 1 keeps about one coefficient in eight, 8 keeps all 64.
            // Coefficient 0 is drawn regardless.
            const unsigned density = 1 + rng() % 8;
            for (int k = 0; k < 64; ++k)
                if (k == 0 || rng() % 8 < density)
                    coef[k] =
                        static_cast<int16_t>(static_cast<int>(rng() % (2 * range + 1)) - range);
            expectIdctExact(coef, "random");
        }
    }
    // The worst sign patterns: every input at the same magnitude, signs chosen so that one
    // row output and then one column output take their largest value.
    int sign[8][8];  // sign[i][k]: sign of input k's weight in output i
    // A single large input at position k makes the sign of output i equal the sign of that input's
    // weight. 16384 is big enough that rounding does not swallow a small weight. An output of zero
    // counts as positive.
    for (int k = 0; k < 8; ++k) {
        int16_t unit[8] = {};
        unit[k] = 16384;
        referenceIdctPass(unit, 1);
        for (int i = 0; i < 8; ++i) sign[i][k] = unit[i] < 0 ? -1 : 1;
    }
    const int magnitudes[] = {1, 1023, 1024, 1348, 1349, 1350, 4095, 4096, 4097, 11388, 32767};
    for (int m : magnitudes) {
        // For sample (j, i), sign[i][k] makes all eight terms of row output i add up, and
        // sign[j][r] then does the same down column i. The flip drives the same sample to its
        // lowest value. That makes 128 blocks for each magnitude.
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                for (int flip : {1, -1}) {
                    int16_t coef[64];
                    for (int r = 0; r < 8; ++r)
                        for (int k = 0; k < 8; ++k)
                            coef[8 * r + k] =
                                static_cast<int16_t>(flip * m * sign[j][r] * sign[i][k]);
                    expectIdctExact(coef, "worst");
                }
            }
        }
    }
    // INT16_MIN has magnitude 32768, one more than the sign patterns above can reach. In the
    // second block the parity of k is the parity of the column, so columns alternate between the
    // two extremes and all rows are alike.
    int16_t lowest[64];
    std::fill(lowest, lowest + 64, INT16_MIN);
    expectIdctExact(lowest, "lowest");
    for (int k = 0; k < 64; ++k) lowest[k] = k % 2 ? INT16_MIN : INT16_MAX;
    expectIdctExact(lowest, "alternating");
}

// One row holds all 256 luma values for a fixed chroma pair, so the two outer loops cover every
// combination of the three samples at width 256.
TEST(JpegKernels, DecoderColourConversionMatchesTheFormulaForEverySample) {
    auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    std::vector<uint8_t> y(256), cb(256), cr(256), half(128), bgr(3 * 256);
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            for (int i = 0; i < 256; ++i) {
                y[i] = static_cast<uint8_t>(i);
                cb[i] = static_cast<uint8_t>(u);
                cr[i] = static_cast<uint8_t>(v);
            }
            // Widths that end inside a run and on an odd pixel.
            for (size_t width : {size_t{256}, size_t{77}}) {
                formats::jpeg::convertRowYCbCr(y.data(), cb.data(), cr.data(), bgr.data(), width);
                for (size_t i = 0; i < width; ++i) {
                    // Ten fraction bits, with 512 added to round to nearest. The clamp has to come
                    // after the shift because sums leave the byte range: y = 0 and u = 0 give blue
                    // (512 - 232320) >> 10 = -227, which becomes 0.
                    const int luma = (int{y[i]} << 10) + 512, du = u - 128, dv = v - 128;
                    ASSERT_EQ(bgr[3 * i], clamp((luma + 1815 * du) >> 10)) << u << " " << v;
                    ASSERT_EQ(bgr[3 * i + 1], clamp((luma - 352 * du - 731 * dv) >> 10));
                    ASSERT_EQ(bgr[3 * i + 2], clamp((luma + 1436 * dv) >> 10));
                }
            }
        }
    }
    // Half-width chroma: each chroma sample serves two pixels, the odd last pixel included.
    std::mt19937 rng(5);
    for (size_t width :
         {size_t{1}, size_t{2}, size_t{63}, size_t{64}, size_t{65}, size_t{129}, size_t{256}}) {
        for (int n = 0; n < 50; ++n) {
            for (auto& s : y) s = static_cast<uint8_t>(rng());
            for (auto& s : half) s = static_cast<uint8_t>(rng());
            std::vector<uint8_t> halfCr(128), wideCb(256), wideCr(256);
            for (auto& s : halfCr) s = static_cast<uint8_t>(rng());
            // Spreading the half-width samples to full width lets the full-width conversion,
            // checked against the formula above, serve as the reference. At width 65 the last
            // pixel, 64, takes sample 32, the 33rd and last one.
            for (size_t i = 0; i < width; ++i) {
                wideCb[i] = half[i / 2];
                wideCr[i] = halfCr[i / 2];
            }
            // Only ceil(width / 2) chroma samples exist: nothing past them may be read.
            std::vector<uint8_t> exactCb(half.begin(), half.begin() + (width + 1) / 2);
            std::vector<uint8_t> exactCr(halfCr.begin(), halfCr.begin() + (width + 1) / 2);
            std::vector<uint8_t> want(3 * width), got(3 * width);
            formats::jpeg::convertRowYCbCr(y.data(), wideCb.data(), wideCr.data(), want.data(),
                                           width);
            formats::jpeg::convertRowYCbCrHalf(y.data(), exactCb.data(), exactCr.data(), got.data(),
                                               width);
            ASSERT_EQ(got, want) << width;
        }
    }
}

// The reference is the single-row conversion. Chroma rows are allocated at exactly ceil(width /
// 2), 129 samples for width 257, so both rows must get by with those.
TEST(JpegKernels, RowPairConversionGivesEachRowAsAlone) {
    // Two rows sharing one half-width chroma row, against one row at a time.
    std::mt19937 rng(23);
    for (size_t width : {size_t{1}, size_t{2}, size_t{63}, size_t{64}, size_t{65}, size_t{257}}) {
        std::vector<uint8_t> y0(width), y1(width), cb((width + 1) / 2), cr((width + 1) / 2);
        for (auto* v : {&y0, &y1, &cb, &cr})
            for (auto& s : *v) s = static_cast<uint8_t>(rng());
        std::vector<uint8_t> want0(3 * width), want1(3 * width), got0(3 * width), got1(3 * width);
        formats::jpeg::convertRowYCbCrHalf(y0.data(), cb.data(), cr.data(), want0.data(), width);
        formats::jpeg::convertRowYCbCrHalf(y1.data(), cb.data(), cr.data(), want1.data(), width);
        formats::jpeg::convertRowPairYCbCrHalf(y0.data(), y1.data(), cb.data(), cr.data(),
                                               got0.data(), got1.data(), width);
        EXPECT_EQ(got0, want0) << width;
        EXPECT_EQ(got1, want1) << width;
    }
}

TEST(JpegKernels, EncoderColourConversionMatchesTheFormulaForEveryColour) {
    std::vector<uint8_t> bgr(3 * 256), y(256), cb(256), cr(256);
    for (int b = 0; b < 256; ++b) {
        for (int g = 0; g < 256; ++g) {
            // Both sample orders, in turn.
            const auto order =
                (b + g / 2) % 2 ? formats::jpeg::SampleOrder::Rgb : formats::jpeg::SampleOrder::Bgr;
            // Byte offset of blue in a pixel. Red sits at 2 - first and green stays in the middle
            // for both orders.
            const int first = order == formats::jpeg::SampleOrder::Bgr ? 0 : 2;
            for (int r = 0; r < 256; ++r) {
                bgr[3 * r + first] = static_cast<uint8_t>(b);
                bgr[3 * r + 1] = static_cast<uint8_t>(g);
                bgr[3 * r + 2 - first] = static_cast<uint8_t>(r);
            }
            // An odd b + g converts all 256 reds. An even sum stops after reds 0 to 98, which ends
            // the row at an odd width.
            const size_t width = (b + g) % 2 ? 256 : 99;
            formats::jpeg::convertRowToYCbCr(bgr.data(), order, y.data(), cb.data(), cr.data(),
                                             width);
            for (size_t r = 0; r < width; ++r) {
                const int ri = static_cast<int>(r);
                // The luma weights add up to 1024, so white gives exactly 255. Each set of chroma
                // weights adds up to 0, so greys give 131072 >> 10 = 128. Chroma has no rounding
                // term: pure blue gives 261632 >> 10 = 255, and another 512 would make it 256, too
                // large for a byte.
                ASSERT_EQ(y[r], (306 * ri + 601 * g + 117 * b + 512) >> 10) << b << " " << g;
                ASSERT_EQ(cb[r], (-173 * ri - 339 * g + 512 * b + 131072) >> 10);
                ASSERT_EQ(cr[r], (512 * ri - 429 * g - 83 * b + 131072) >> 10);
            }
        }
    }
}

TEST(JpegKernels, BlockTransformIsForwardDctThenQuantiser) {
    std::mt19937 rng(3);
    std::vector<std::array<uint8_t, 64>> tables;
    for (int quality : {1, 10, 50, 75, 95, 100}) {
        std::array<uint8_t, 64> t{};
        // Percentage applied to the base table: quality 10 gives 500, so an entry of 16 becomes
        // 80. Quality 100 gives 0, and the clamp then lifts every entry to 1, which keeps the
        // divisors from being zero.
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        for (int k = 0; k < 64; ++k)
            t[k] = static_cast<uint8_t>(std::clamp(
                (formats::jpeg::kLuminanceQuant[formats::jpeg::kNaturalOrder[k]] * scale + 50) /
                    100,
                1, 255));
        tables.push_back(t);
    }
    std::array<uint8_t, 64> ones{}, top{}, mixed{};
    ones.fill(1);
    top.fill(255);
    for (int k = 0; k < 64; ++k) mixed[k] = static_cast<uint8_t>(1 + rng() % 255);
    tables.insert(tables.end(), {ones, top, mixed});

    // Wider than a block, and the patterns fill columns 8 to 12 as well, so a transform that
    // stepped by 8 would pick up the wrong samples.
    const size_t stride = 13;
    std::vector<uint8_t> plane(8 * stride);
    for (const auto& table : tables) {
        // Reset for each table, because the remembered values belong to one quantiser. A flat
        // plane of 128 is zero after the level shift, so its values and mask are all zero.
        std::vector<uint8_t> previous(8 * stride, 128);
        int32_t previousValues[64] = {};
        uint64_t previousMask = 0;
        formats::jpeg::Quantiser q;
        formats::jpeg::makeQuantiser(table.data(), q);
        for (int n = 0; n < 600; ++n) {
            const int kind = n % 6;
            for (size_t i = 0; i < plane.size(); ++i) {
                const size_t r = i / stride, c = i % stride;
                switch (kind) {
                    case 0:
                        plane[i] = static_cast<uint8_t>(rng());
                        break;
                    case 1:
                        plane[i] = 0;
                        break;
                    case 2:
                        plane[i] = 255;
                        break;
                    case 3:
                        plane[i] = (r + c) % 2 ? 255 : 0;
                        break;  // largest AC values
                    case 4:
                        plane[i] = c < 4 ? 0 : 255;
                        break;
                    default:
                        plane[i] = static_cast<uint8_t>(128 + static_cast<int>(rng() % 9) - 4);
                }
            }
            // The reference subtracts 128 itself, while transformBlock is handed the raw samples
            // and must do the same shift.
            int32_t block[64];
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) block[8 * r + c] = int32_t{plane[r * stride + c]} - 128;
            formats::jpeg::forwardDct(block);
            int32_t values[64];
            const uint64_t mask = formats::jpeg::transformBlock(plane.data(), stride, q, values);
            for (int k = 0; k < 64; ++k) {
                // Results and mask bits are in coded order: position k is read from the block at
                // kNaturalOrder[k]. Bit k must be set exactly when the quantised value there is
                // not zero.
                const int32_t want =
                    formats::jpeg::quantise(block[formats::jpeg::kNaturalOrder[k]], q, k);
                ASSERT_EQ(values[k], want) << kind << " " << k;
                ASSERT_EQ((mask >> k) & 1, want != 0 ? 1u : 0u) << kind << " " << k;
            }
            // Two blocks at once, this one with the one before (of another kind, or flat at
            // first), give what each gives alone.
            alignas(64) int32_t pair[2][64];
            uint64_t masks[2];
            formats::jpeg::transformBlockPair(previous.data(), plane.data(), stride, q, pair,
                                              masks);
            ASSERT_EQ(masks[0], previousMask) << kind;
            ASSERT_EQ(masks[1], mask) << kind;
            for (int k = 0; k < 64; ++k) {
                ASSERT_EQ(pair[0][k], previousValues[k]) << kind << " " << k;
                ASSERT_EQ(pair[1][k], values[k]) << kind << " " << k;
            }
            previous = plane;
            std::copy(values, values + 64, previousValues);
            previousMask = mask;
        }
    }
}

TEST(JpegKernels, BitReaderRemovesStuffingAndStopsAtMarkers) {
    // Random entropy-coded data rich in 0xFF, stuffed zeros and markers, read in random steps,
    // against the byte-by-byte rule: 0xFF 0x00 is a data 0xFF, other 0xFF runs end the data,
    // and past the end come zero bits.
    std::mt19937 rng(17);
    for (int n = 0; n < 20000; ++n) {
        std::vector<uint8_t> file(rng() % 48);
        for (auto& b : file) {
            // Out of eight picks, two give 0xFF, one 0x00, one 0xD9 and four a random byte, so
            // stuffing, runs of 0xFF and markers turn up often even in files under 48 bytes.
            const unsigned pick = rng() % 8;
            b = pick < 2 ? 0xFF : pick == 2 ? 0x00 : pick == 3 ? 0xD9 : static_cast<uint8_t>(rng());
        }
        std::vector<int> bits;
        for (size_t i = 0; i < file.size(); ++i) {
            uint8_t byte = file[i];
            if (byte == 0xFF) {
                // A run of 0xFF collapses into one: FF FF 00 yields a single data byte 0xFF, with
                // i moved onto the zero. FF FF D9, or a run that reaches the end of the file, ends
                // the data.
                size_t j = i + 1;
                while (j < file.size() && file[j] == 0xFF) ++j;
                if (j >= file.size() || file[j] != 0) break;
                i = j;
            }
            for (int b = 7; b >= 0; --b) bits.push_back((byte >> b) & 1);
        }
        formats::jpeg::BitReader in(file.data(), file.size());
        size_t consumed = 0;
        // Reading goes at least 64 bits past the data, so the zero bits and the overrun flag are
        // tested well beyond the end. Each take of up to 16 bits has a fill before it.
        while (consumed < bits.size() + 64) {
            in.fill();
            const int step = 1 + static_cast<int>(rng() % 16);
            uint32_t want = 0;
            for (int b = 0; b < step; ++b) {
                const size_t at = consumed + b;
                want = (want << 1) | (at < bits.size() ? bits[at] : 0);
            }
            ASSERT_EQ(in.take(step), want) << n << " " << consumed;
            consumed += step;
            // Taking the very last bit is not yet an overrun. With 8 data bits, a take of 8 leaves
            // the flag false and one more bit sets it.
            ASSERT_EQ(in.overrun(), consumed > bits.size()) << n << " " << consumed;
        }
    }
}
