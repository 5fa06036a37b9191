// YCbCr -> B,G,R (or R,G,B) of the JPEG reader in 1024-scaled integers:
//   B = (1024 Y + 1815 (Cb - 128) + 512) >> 10
//   G = (1024 Y - 352 (Cb - 128) - 731 (Cr - 128) + 512) >> 10
//   R = (1024 Y + 1436 (Cr - 128) + 512) >> 10
// each clamped to 0..255. As 1024 Y is a whole multiple of 1024, each equals Y plus the
// shifted chroma term alone, so the terms are worked out once per chroma sample and each
// pixel costs one 16-bit addition and a clamp per channel. Whole groups of sixteen pixels go
// through in 16-bit lanes, the terms split into a multiple of 256 and a rest so that no lane
// overflows (floor((256 S + T) / 1024) is (S + (T >> 8)) >> 2 for whole S; u = Cb - 128,
// v = Cr - 128):
//   blue  (1815 u + 512) >> 10        = (7 u + ((23 u + 512) >> 8)) >> 2
//   green (-352 u - 731 v + 512) >> 10 = ((37 v - 96 u + 512) >> 8) - (u + 3 v)) >> 2
//   red   (1436 v + 512) >> 10        = (6 v + ((512 - 100 v) >> 8)) >> 2
// The pixels left over at the end of a row go through in runs: terms, sums and the
// interleaving are separate loops the compiler turns into vector code.

#include <algorithm>
#include <cstring>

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

// The terms of sixteen chroma samples.
[[gnu::always_inline]] inline void laneTerms(const uint8_t* cb, const uint8_t* cr, LaneTerms& t) {
    Bytes16 cb8, cr8;
    std::memcpy(&cb8, cb, sizeof cb8);
    std::memcpy(&cr8, cr, sizeof cr8);
    const Shorts u = __builtin_convertvector(cb8, Shorts) - 128;
    const Shorts v = __builtin_convertvector(cr8, Shorts) - 128;
    t.blue = (7 * u + ((23 * u + 512) >> 8)) >> 2;
    t.green = (((37 * v - 96 * u + 512) >> 8) - (u + 3 * v)) >> 2;
    t.red = (6 * v + ((512 - 100 * v) >> 8)) >> 2;
}

// Each of sixteen terms for two neighbouring pixels: the terms of the first sixteen pixels in
// first, of the next sixteen in second.
[[gnu::always_inline]] inline void widenTerms(const LaneTerms& t, LaneTerms& first,
                                              LaneTerms& second) {
    first.blue =
        __builtin_shufflevector(t.blue, t.blue, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    first.green =
        __builtin_shufflevector(t.green, t.green, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    first.red =
        __builtin_shufflevector(t.red, t.red, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    second.blue = __builtin_shufflevector(t.blue, t.blue, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13,
                                          13, 14, 14, 15, 15);
    second.green = __builtin_shufflevector(t.green, t.green, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13,
                                           13, 14, 14, 15, 15);
    second.red = __builtin_shufflevector(t.red, t.red, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
                                         14, 14, 15, 15);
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

template <SampleOrder order>
[[gnu::always_inline]] inline void rowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                            uint8_t* bgr, size_t width) {
    size_t x = 0;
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
    // Each chroma sample serves two pixels: its terms are worked out once, then widened.
    size_t x = 0;
    for (; x + 2 * kLanes <= width; x += 2 * kLanes) {
        LaneTerms lanes, first, second;
        laneTerms(cb + x / 2, cr + x / 2, lanes);
        widenTerms(lanes, first, second);
        sumLanes<order>(y + x, first, bgr + 3 * x);
        sumLanes<order>(y + x + kLanes, second, bgr + 3 * (x + kLanes));
    }
    Terms half, wide;
    for (; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;  // only ceil(width / 2) chroma samples exist
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        for (size_t j = 0; j < pairs; ++j) {
            wide.blue[2 * j] = wide.blue[2 * j + 1] = half.blue[j];
            wide.green[2 * j] = wide.green[2 * j + 1] = half.green[j];
            wide.red[2 * j] = wide.red[2 * j + 1] = half.red[j];
        }
        sumRun<order>(y + x, wide, bgr + 3 * x, n);
    }
}

template <SampleOrder order>
[[gnu::always_inline]] inline void rowPairYCbCrHalf(const uint8_t* y0, const uint8_t* y1,
                                                    const uint8_t* cb, const uint8_t* cr,
                                                    uint8_t* bgr0, uint8_t* bgr1, size_t width) {
    // As convertRowYCbCrHalf for two rows that share their chroma: the terms serve both.
    size_t x = 0;
    for (; x + 2 * kLanes <= width; x += 2 * kLanes) {
        LaneTerms lanes, first, second;
        laneTerms(cb + x / 2, cr + x / 2, lanes);
        widenTerms(lanes, first, second);
        sumLanes<order>(y0 + x, first, bgr0 + 3 * x);
        sumLanes<order>(y0 + x + kLanes, second, bgr0 + 3 * (x + kLanes));
        sumLanes<order>(y1 + x, first, bgr1 + 3 * x);
        sumLanes<order>(y1 + x + kLanes, second, bgr1 + 3 * (x + kLanes));
    }
    Terms half, wide;
    for (; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        for (size_t j = 0; j < pairs; ++j) {
            wide.blue[2 * j] = wide.blue[2 * j + 1] = half.blue[j];
            wide.green[2 * j] = wide.green[2 * j + 1] = half.green[j];
            wide.red[2 * j] = wide.red[2 * j + 1] = half.red[j];
        }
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
