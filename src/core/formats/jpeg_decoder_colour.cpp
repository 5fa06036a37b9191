// YCbCr -> B,G,R of the JPEG reader, with the chroma terms taken from 256-entry tables
// of 1024-scaled products and the clamping from one more table, so that a pixel costs
// look-ups, additions and shifts.

#include <algorithm>
#include <array>

#include "core/formats/jpeg_decoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

struct ChromaTables {
    std::array<int32_t, 256> cbB, cbG, crG, crR;
    // Clamping to 0..255 by look-up: index = value + kClampOffset.
    std::array<uint8_t, 1024> clamp;
};

// The sums lie in -227..480 after the shift.
constexpr int kClampOffset = 384;

constexpr ChromaTables makeTables() {
    ChromaTables t{};
    for (int i = 0; i < 256; ++i) {
        const int32_t c = i - 128;
        t.cbB[i] = 1815 * c + 512;
        t.cbG[i] = -352 * c + 512;
        t.crG[i] = -731 * c;
        t.crR[i] = 1436 * c + 512;
    }
    for (int i = 0; i < 1024; ++i) {
        const int v = i - kClampOffset;
        t.clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return t;
}

constexpr ChromaTables kTables = makeTables();

inline uint8_t clampSample(int32_t v) { return kTables.clamp[v + kClampOffset]; }

}  // namespace

void convertRowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* bgr,
                     size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const int32_t luma = int32_t{y[x]} << 10;
        bgr[3 * x] = clampSample((luma + kTables.cbB[cb[x]]) >> 10);
        bgr[3 * x + 1] = clampSample((luma + kTables.cbG[cb[x]] + kTables.crG[cr[x]]) >> 10);
        bgr[3 * x + 2] = clampSample((luma + kTables.crR[cr[x]]) >> 10);
    }
}

void convertRowYCbCrHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* bgr,
                         size_t width) {
    // Each chroma sample serves two pixels: its terms are looked up once.
    const size_t pairs = width / 2;
    for (size_t j = 0; j < pairs; ++j) {
        const int32_t blue = kTables.cbB[cb[j]];
        const int32_t green = kTables.cbG[cb[j]] + kTables.crG[cr[j]];
        const int32_t red = kTables.crR[cr[j]];
        const int32_t luma0 = int32_t{y[2 * j]} << 10, luma1 = int32_t{y[2 * j + 1]} << 10;
        uint8_t* out = bgr + 6 * j;
        out[0] = clampSample((luma0 + blue) >> 10);
        out[1] = clampSample((luma0 + green) >> 10);
        out[2] = clampSample((luma0 + red) >> 10);
        out[3] = clampSample((luma1 + blue) >> 10);
        out[4] = clampSample((luma1 + green) >> 10);
        out[5] = clampSample((luma1 + red) >> 10);
    }
    if (width & 1) convertRowYCbCr(y + width - 1, cb + pairs, cr + pairs, bgr + 3 * (width - 1), 1);
}

}  // namespace vistarel::formats::jpeg
