// YCbCr -> B,G,R of the JPEG reader in 1024-scaled integers:
//   B = (1024 Y + 1815 (Cb - 128) + 512) >> 10
//   G = (1024 Y - 352 (Cb - 128) - 731 (Cr - 128) + 512) >> 10
//   R = (1024 Y + 1436 (Cr - 128) + 512) >> 10
// each clamped to 0..255. Pixels go through in runs: the three planes of a run are computed
// side by side, then interleaved, two loops the compiler turns into vector code.

#include <algorithm>
#include <cstring>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/processing/pixel_access.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr size_t kRun = 64;

[[gnu::always_inline]] inline uint8_t clampSample(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One run of n <= kRun pixels, with chroma already at full resolution.
[[gnu::always_inline]] inline void convertRun(const uint8_t* __restrict y,
                                              const uint8_t* __restrict cb,
                                              const uint8_t* __restrict cr,
                                              uint8_t* __restrict bgr, size_t n) {
    uint8_t b[kRun], g[kRun], r[kRun];
    for (size_t x = 0; x < n; ++x) {
        const int32_t luma = (int32_t{y[x]} << 10) + 512;
        const int32_t u = int32_t{cb[x]} - 128, v = int32_t{cr[x]} - 128;
        b[x] = clampSample((luma + 1815 * u) >> 10);
        g[x] = clampSample((luma - 352 * u - 731 * v) >> 10);
        r[x] = clampSample((luma + 1436 * v) >> 10);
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
    for (size_t x = 0; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        convertRun(y + x, cb + x, cr + x, bgr + 3 * x, n);
    }
}

VISTAREL_VECTOR_CLONES void convertRowYCbCrHalf(const uint8_t* y, const uint8_t* cb,
                                                const uint8_t* cr, uint8_t* bgr, size_t width) {
    // Each chroma sample serves two pixels: widen a run of them first.
    uint8_t wideCb[kRun], wideCr[kRun];
    for (size_t x = 0; x < width; x += kRun) {
        const size_t n = std::min(kRun, width - x);
        const uint8_t* hcb = cb + x / 2;
        const uint8_t* hcr = cr + x / 2;
        const size_t half = (n + 1) / 2;
        for (size_t j = 0; j < half; ++j) {
            wideCb[2 * j] = wideCb[2 * j + 1] = hcb[j];
            wideCr[2 * j] = wideCr[2 * j + 1] = hcr[j];
        }
        convertRun(y + x, wideCb, wideCr, bgr + 3 * x, n);
    }
}

}  // namespace vistarel::formats::jpeg
