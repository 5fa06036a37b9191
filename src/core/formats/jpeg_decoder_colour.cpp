// YCbCr -> B,G,R of the JPEG reader in 1024-scaled integers:
//   B = (1024 Y + 1815 (Cb - 128) + 512) >> 10
//   G = (1024 Y - 352 (Cb - 128) - 731 (Cr - 128) + 512) >> 10
//   R = (1024 Y + 1436 (Cr - 128) + 512) >> 10
// each clamped to 0..255. As 1024 Y is a whole multiple of 1024, each equals Y plus the
// shifted chroma term alone, so the terms are worked out once per chroma sample and each
// pixel costs one 16-bit addition and a clamp per channel. Pixels go through in runs: terms,
// sums and the interleaving are separate loops the compiler turns into vector code.

#include <algorithm>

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

// n pixels of luma plus their terms, interleaved into B,G,R.
[[gnu::always_inline]] inline void sumRun(const uint8_t* __restrict y, const Terms& t,
                                          uint8_t* __restrict bgr, size_t n) {
    uint8_t b[kRun], g[kRun], r[kRun];
    for (size_t x = 0; x < n; ++x) {
        const auto luma = static_cast<int16_t>(y[x]);
        b[x] = clampSample(static_cast<int16_t>(luma + t.blue[x]));
        g[x] = clampSample(static_cast<int16_t>(luma + t.green[x]));
        r[x] = clampSample(static_cast<int16_t>(luma + t.red[x]));
    }
    for (size_t x = 0; x < n; ++x) {
        bgr[3 * x] = b[x];
        bgr[3 * x + 1] = g[x];
        bgr[3 * x + 2] = r[x];
    }
}

}  // namespace

VISTAREL_VECTOR_CLONES void convertRowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                            uint8_t* bgr, size_t width) {
    Terms t;
    for (size_t x = 0; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        chromaTerms(cb + x, cr + x, t, n);
        sumRun(y + x, t, bgr + 3 * x, n);
    }
}

VISTAREL_VECTOR_CLONES void convertRowYCbCrHalf(const uint8_t* y, const uint8_t* cb,
                                                const uint8_t* cr, uint8_t* bgr, size_t width) {
    // Each chroma sample serves two pixels: its terms are worked out once, then widened.
    Terms half, wide;
    for (size_t x = 0; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;  // only ceil(width / 2) chroma samples exist
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        for (size_t j = 0; j < pairs; ++j) {
            wide.blue[2 * j] = wide.blue[2 * j + 1] = half.blue[j];
            wide.green[2 * j] = wide.green[2 * j + 1] = half.green[j];
            wide.red[2 * j] = wide.red[2 * j + 1] = half.red[j];
        }
        sumRun(y + x, wide, bgr + 3 * x, n);
    }
}

VISTAREL_VECTOR_CLONES void convertRowPairYCbCrHalf(const uint8_t* y0, const uint8_t* y1,
                                                    const uint8_t* cb, const uint8_t* cr,
                                                    uint8_t* bgr0, uint8_t* bgr1, size_t width) {
    // As convertRowYCbCrHalf for two rows that share their chroma: the terms serve both.
    Terms half, wide;
    for (size_t x = 0; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const size_t pairs = (n + 1) / 2;
        chromaTerms(cb + x / 2, cr + x / 2, half, pairs);
        for (size_t j = 0; j < pairs; ++j) {
            wide.blue[2 * j] = wide.blue[2 * j + 1] = half.blue[j];
            wide.green[2 * j] = wide.green[2 * j + 1] = half.green[j];
            wide.red[2 * j] = wide.red[2 * j + 1] = half.red[j];
        }
        sumRun(y0 + x, wide, bgr0 + 3 * x, n);
        sumRun(y1 + x, wide, bgr1 + 3 * x, n);
    }
}

}  // namespace vistarel::formats::jpeg
