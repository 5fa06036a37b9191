// YCbCr -> B,G,R (or R,G,B) of the JPEG reader in 1024-scaled integers:
//   B = (1024 Y + 1815 (Cb - 128) + 512) >> 10
//   G = (1024 Y - 352 (Cb - 128) - 731 (Cr - 128) + 512) >> 10
//   R = (1024 Y + 1436 (Cr - 128) + 512) >> 10
// each clamped to 0..255. As 1024 Y is a whole multiple of 1024, each equals Y plus the
// shifted chroma term alone, so the terms are worked out once per chroma sample and each
// pixel costs one 16-bit addition and a clamp per channel. Blocks of 32 pixels (then of
// sixteen) go through in 16-bit lanes, the terms split into a multiple of 256 and a rest
// so that no lane overflows (floor((256 S + T) / 1024) is (S + (T >> 8)) >> 2 for whole S;
// u = Cb - 128, v = Cr - 128):
//   blue  (1815 u + 512) >> 10        = (7 u + ((23 u + 512) >> 8)) >> 2
//   green (-352 u - 731 v + 512) >> 10 = ((37 v - 96 u + 512) >> 8) - (u + 3 v)) >> 2
//   red   (1436 v + 512) >> 10        = (6 v + ((512 - 100 v) >> 8)) >> 2
// The pixels left over at the end of a row go through in runs: terms, sums and the
// interleaving are separate loops the compiler turns into vector code.

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_decoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr size_t kRun = 64;

struct Terms {
    int16_t blue[kRun], green[kRun], red[kRun];
};

// The chroma terms of n samples.
[[gnu::always_inline]] inline void chromaTerms(const uint8_t* __restrict cb,
                                               const uint8_t* __restrict cr, Terms& t, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        const int32_t u = int32_t{cb[j]} - 128, v = int32_t{cr[j]} - 128;
        t.blue[j] = static_cast<int16_t>((1815 * u + 512) >> 10);
        t.green[j] = static_cast<int16_t>((-352 * u - 731 * v + 512) >> 10);
        t.red[j] = static_cast<int16_t>((1436 * v + 512) >> 10);
    }
}

// The terms of `pairs` half-width chroma samples, each for the two pixels it covers.
[[gnu::always_inline]] inline void repeatTerms(const Terms& half, Terms& wide, size_t pairs) {
    for (size_t j = 0; j < pairs; ++j) {
        wide.blue[2 * j] = wide.blue[2 * j + 1] = half.blue[j];
        wide.green[2 * j] = wide.green[2 * j + 1] = half.green[j];
        wide.red[2 * j] = wide.red[2 * j + 1] = half.red[j];
    }
}

[[gnu::always_inline]] inline uint8_t clampSample(int16_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// n pixels of luma plus their terms, interleaved into B,G,R (or R,G,B).
template <SampleOrder order>
[[gnu::always_inline]] inline void sumRun(const uint8_t* __restrict y, const Terms& t,
                                          uint8_t* __restrict bgr, size_t n) {
    uint8_t b[kRun], g[kRun], r[kRun];
    for (size_t x = 0; x < n; ++x) {
        const auto luma = static_cast<int16_t>(y[x]);
        b[x] = clampSample(static_cast<int16_t>(luma + t.blue[x]));
        g[x] = clampSample(static_cast<int16_t>(luma + t.green[x]));
        r[x] = clampSample(static_cast<int16_t>(luma + t.red[x]));
    }
    const uint8_t* first = order == SampleOrder::Bgr ? b : r;
    const uint8_t* third = order == SampleOrder::Bgr ? r : b;
    for (size_t x = 0; x < n; ++x) {
        bgr[3 * x] = first[x];
        bgr[3 * x + 1] = g[x];
        bgr[3 * x + 2] = third[x];
    }
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(32)));
constexpr size_t kLanes = 16;

struct LaneTerms {
    Shorts blue, green, red;
};

// The terms of sixteen chroma samples less 128.
[[gnu::always_inline]] inline void termsOf(const Shorts& u, const Shorts& v, LaneTerms& t) {
    t.blue = (7 * u + ((23 * u + 512) >> 8)) >> 2;
    t.green = (((37 * v - 96 * u + 512) >> 8) - (u + 3 * v)) >> 2;
    t.red = (6 * v + ((512 - 100 * v) >> 8)) >> 2;
}

// The terms of sixteen chroma samples.
[[gnu::always_inline]] inline void laneTerms(const uint8_t* cb, const uint8_t* cr, LaneTerms& t) {
    Bytes16 cb8, cr8;
    std::memcpy(&cb8, cb, sizeof cb8);
    std::memcpy(&cr8, cr, sizeof cr8);
    termsOf(__builtin_convertvector(cb8, Shorts) - 128, __builtin_convertvector(cr8, Shorts) - 128,
            t);
}

[[gnu::always_inline]] inline Bytes16 clampLanes(Shorts s) {
    s = s < 0 ? 0 : s;
    s = s > 255 ? 255 : s;
    return __builtin_convertvector(s, Bytes16);
}

// Sixteen pixels of luma plus their terms, interleaved into B,G,R (or R,G,B): each run of
// sixteen output bytes is gathered from the first and the green lanes, then the third ones are
// blended in.
template <SampleOrder order>
[[gnu::always_inline]] inline void sumLanes(const uint8_t* y, const LaneTerms& t, uint8_t* bgr) {
    Bytes16 y8;
    std::memcpy(&y8, y, sizeof y8);
    const Shorts luma = __builtin_convertvector(y8, Shorts);
    const Bytes16 b = clampLanes(luma + (order == SampleOrder::Bgr ? t.blue : t.red));
    const Bytes16 g = clampLanes(luma + t.green);
    const Bytes16 r = clampLanes(luma + (order == SampleOrder::Bgr ? t.red : t.blue));
    Bytes16 out;
    out = __builtin_shufflevector(b, g, 0, 16, -1, 1, 17, -1, 2, 18, -1, 3, 19, -1, 4, 20, -1, 5);
    out = __builtin_shufflevector(out, r, 0, 1, 16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15);
    std::memcpy(bgr, &out, sizeof out);
    out = __builtin_shufflevector(b, g, 21, -1, 6, 22, -1, 7, 23, -1, 8, 24, -1, 9, 25, -1, 10, 26);
    out = __builtin_shufflevector(out, r, 0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15);
    std::memcpy(bgr + 16, &out, sizeof out);
    out = __builtin_shufflevector(b, g, -1, 11, 27, -1, 12, 28, -1, 13, 29, -1, 14, 30, -1, 15, 31,
                                  -1);
    out = __builtin_shufflevector(out, r, 26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31);
    std::memcpy(bgr + 32, &out, sizeof out);
}

using Bytes32 = uint8_t __attribute__((vector_size(32)));
using UnsignedShorts = uint16_t __attribute__((vector_size(32)));
constexpr size_t kBlock = 32;

// Blocks of 32 pixels. Read as 16-bit lanes, 32 luma bytes hold the even pixels in the low
// bytes and the odd ones in the high bytes, so lane m of both meets the chroma of pair m
// without widening, and the sums go back into the same bytes. Each register half (pixels
// 0..15 and 16..31) then becomes three 16-byte pieces of output: byte i of piece t is sample
// (t + i) % 3 of a pixel, so one byte shuffle per channel moves its samples to the places
// where they go, and two blends per piece take each byte from its channel.
constexpr int pieceOf(int channel, int j) { return ((channel - j % 16) % 3 + 3) % 3; }
constexpr int channelAt(int piece, int j) { return (piece + j % 16) % 3; }
constexpr int fromPixelOrder(int channel, int j) {
    return j / 16 * 16 + (16 * pieceOf(channel, j) + j % 16) / 3;
}
constexpr int blendFirstTwo(int piece, int j) {
    return channelAt(piece, j) == 0 ? j : channelAt(piece, j) == 1 ? 32 + j : -1;
}
constexpr int blendThird(int piece, int j) { return channelAt(piece, j) == 2 ? 32 + j : j; }

template <int channel, size_t... j>
[[gnu::always_inline]] inline void placeChannel(const Bytes32& samples, std::index_sequence<j...>,
                                                Bytes32& out) {
    out = __builtin_shufflevector(samples, samples, fromPixelOrder(channel, j)...);
}

template <int piece, size_t... j>
[[gnu::always_inline]] inline void gatherPiece(const Bytes32 (&placed)[3],
                                               std::index_sequence<j...>, Bytes32& out) {
    const Bytes32 t = __builtin_shufflevector(placed[0], placed[1], blendFirstTwo(piece, j)...);
    out = __builtin_shufflevector(t, placed[2], blendThird(piece, j)...);
}

// Three registers of samples in pixel order (the first, green, the third) into 96 bytes.
[[gnu::always_inline]] inline void storeInterleaved(const Bytes32 (&channel)[3], uint8_t* out) {
    constexpr auto lanes = std::make_index_sequence<32>();
    Bytes32 placed[3], piece[3];
    placeChannel<0>(channel[0], lanes, placed[0]);
    placeChannel<1>(channel[1], lanes, placed[1]);
    placeChannel<2>(channel[2], lanes, placed[2]);
    gatherPiece<0>(placed, lanes, piece[0]);
    gatherPiece<1>(placed, lanes, piece[1]);
    gatherPiece<2>(placed, lanes, piece[2]);
    // Piece t holds bytes 16 t.. of pixels 0..15 in its lower half, of pixels 16..31 in its
    // upper half.
    const Bytes32 low = __builtin_shufflevector(piece[0], piece[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                10, 11, 12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38,
                                                39, 40, 41, 42, 43, 44, 45, 46, 47);
    const Bytes32 middle = __builtin_shufflevector(piece[2], piece[0], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                   10, 11, 12, 13, 14, 15, 48, 49, 50, 51, 52, 53,
                                                   54, 55, 56, 57, 58, 59, 60, 61, 62, 63);
    const Bytes32 high = __builtin_shufflevector(piece[1], piece[2], 16, 17, 18, 19, 20, 21, 22, 23,
                                                 24, 25, 26, 27, 28, 29, 30, 31, 48, 49, 50, 51, 52,
                                                 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 32, &middle, sizeof middle);
    std::memcpy(out + 64, &high, sizeof high);
}

// Even and odd sums, clamped, back into 32 bytes in pixel order.
[[gnu::always_inline]] inline void joinClamped(Shorts even, Shorts odd, Bytes32& out) {
    even = even < 0 ? 0 : even;
    even = even > 255 ? 255 : even;
    odd = odd < 0 ? 0 : odd;
    odd = odd > 255 ? 255 : odd;
    const UnsignedShorts both =
        reinterpret_cast<UnsignedShorts>(even) | (reinterpret_cast<UnsignedShorts>(odd) << 8);
    out = reinterpret_cast<Bytes32>(both);
}

// 32 pixels of luma plus the terms of their even and of their odd pixels (the same terms
// for both where chroma has half the width).
template <SampleOrder order>
[[gnu::always_inline]] inline void sumBlock(const uint8_t* y, const LaneTerms& even,
                                            const LaneTerms& odd, uint8_t* out) {
    Bytes32 y32;
    std::memcpy(&y32, y, sizeof y32);
    const auto words = reinterpret_cast<UnsignedShorts>(y32);
    const auto lumaEven = reinterpret_cast<Shorts>(words & 0xFF);
    const auto lumaOdd = reinterpret_cast<Shorts>(words >> 8);
    constexpr bool bgr = order == SampleOrder::Bgr;
    Bytes32 channel[3];
    joinClamped(lumaEven + (bgr ? even.blue : even.red), lumaOdd + (bgr ? odd.blue : odd.red),
                channel[0]);
    joinClamped(lumaEven + even.green, lumaOdd + odd.green, channel[1]);
    joinClamped(lumaEven + (bgr ? even.red : even.blue), lumaOdd + (bgr ? odd.red : odd.blue),
                channel[2]);
    storeInterleaved(channel, out);
}

// The terms of the even and of the odd pixels of 32 full-width chroma samples.
[[gnu::always_inline]] inline void blockTerms(const uint8_t* cb, const uint8_t* cr, LaneTerms& even,
                                              LaneTerms& odd) {
    Bytes32 cb32, cr32;
    std::memcpy(&cb32, cb, sizeof cb32);
    std::memcpy(&cr32, cr, sizeof cr32);
    const auto u = reinterpret_cast<UnsignedShorts>(cb32),
               v = reinterpret_cast<UnsignedShorts>(cr32);
    termsOf(reinterpret_cast<Shorts>(u & 0xFF) - 128, reinterpret_cast<Shorts>(v & 0xFF) - 128,
            even);
    termsOf(reinterpret_cast<Shorts>(u >> 8) - 128, reinterpret_cast<Shorts>(v >> 8) - 128, odd);
}

template <SampleOrder order>
[[gnu::always_inline]] inline void rowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                            uint8_t* bgr, size_t width) {
    size_t x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        LaneTerms even, odd;
        blockTerms(cb + x, cr + x, even, odd);
        sumBlock<order>(y + x, even, odd, bgr + 3 * x);
    }
    for (; x + kLanes <= width; x += kLanes) {
        LaneTerms lanes;
        laneTerms(cb + x, cr + x, lanes);
        sumLanes<order>(y + x, lanes, bgr + 3 * x);
    }
    Terms t;
    for (; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        chromaTerms(cb + x, cr + x, t, n);
        sumRun<order>(y + x, t, bgr + 3 * x, n);
    }
}

template <SampleOrder order>
[[gnu::always_inline]] inline void rowYCbCrHalf(const uint8_t* y, const uint8_t* cb,
                                                const uint8_t* cr, uint8_t* bgr, size_t width) {
    // Each chroma sample serves two pixels: its terms are worked out once, for an even and an
    // odd pixel (in the blocks) or widened (in the last run).
    size_t x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        LaneTerms lanes;
        laneTerms(cb + x / 2, cr + x / 2, lanes);
        sumBlock<order>(y + x, lanes, lanes, bgr + 3 * x);
    }
    Terms half, wide;
    for (; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;  // only ceil(width / 2) chroma samples exist
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        repeatTerms(half, wide, pairs);
        sumRun<order>(y + x, wide, bgr + 3 * x, n);
    }
}

template <SampleOrder order>
[[gnu::always_inline]] inline void rowPairYCbCrHalf(const uint8_t* y0, const uint8_t* y1,
                                                    const uint8_t* cb, const uint8_t* cr,
                                                    uint8_t* bgr0, uint8_t* bgr1, size_t width) {
    // As convertRowYCbCrHalf for two rows that share their chroma: the terms serve both.
    size_t x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        LaneTerms lanes;
        laneTerms(cb + x / 2, cr + x / 2, lanes);
        sumBlock<order>(y0 + x, lanes, lanes, bgr0 + 3 * x);
        sumBlock<order>(y1 + x, lanes, lanes, bgr1 + 3 * x);
    }
    Terms half, wide;
    for (; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        repeatTerms(half, wide, pairs);
        sumRun<order>(y0 + x, wide, bgr0 + 3 * x, n);
        sumRun<order>(y1 + x, wide, bgr1 + 3 * x, n);
    }
}

}  // namespace

VISTAREL_VECTOR_CLONES void convertRowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                            uint8_t* bgr, size_t width, SampleOrder order) {
    if (order == SampleOrder::Bgr)
        rowYCbCr<SampleOrder::Bgr>(y, cb, cr, bgr, width);
    else
        rowYCbCr<SampleOrder::Rgb>(y, cb, cr, bgr, width);
}

VISTAREL_VECTOR_CLONES void convertRowYCbCrHalf(const uint8_t* y, const uint8_t* cb,
                                                const uint8_t* cr, uint8_t* bgr, size_t width,
                                                SampleOrder order) {
    if (order == SampleOrder::Bgr)
        rowYCbCrHalf<SampleOrder::Bgr>(y, cb, cr, bgr, width);
    else
        rowYCbCrHalf<SampleOrder::Rgb>(y, cb, cr, bgr, width);
}

VISTAREL_VECTOR_CLONES void convertRowPairYCbCrHalf(const uint8_t* y0, const uint8_t* y1,
                                                    const uint8_t* cb, const uint8_t* cr,
                                                    uint8_t* bgr0, uint8_t* bgr1, size_t width,
                                                    SampleOrder order) {
    if (order == SampleOrder::Bgr)
        rowPairYCbCrHalf<SampleOrder::Bgr>(y0, y1, cb, cr, bgr0, bgr1, width);
    else
        rowPairYCbCrHalf<SampleOrder::Rgb>(y0, y1, cb, cr, bgr0, bgr1, width);
}

}  // namespace vistarel::formats::jpeg
