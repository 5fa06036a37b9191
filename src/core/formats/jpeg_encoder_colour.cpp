// B,G,R -> Y, Cb, Cr of the JPEG writer: seven 256-entry tables of 1024-scaled products
// (the rounding and the 128 offset folded into them), so a pixel costs look-ups, additions
// and shifts. The weights of each row add up to 1024 or 0, so no result leaves 0..255.

#include <array>

#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

struct ColourTables {
    std::array<int32_t, 256> rY, gY, bY, rCb, gCb, gCr, bCr;
};

constexpr ColourTables makeTables() {
    ColourTables t{};
    for (int i = 0; i < 256; ++i) {
        t.rY[i] = 306 * i;
        t.gY[i] = 601 * i;
        t.bY[i] = 117 * i + 512;
        t.rCb[i] = -173 * i;
        t.gCb[i] = 131072 - 339 * i;
        t.gCr[i] = -429 * i;
        t.bCr[i] = 131072 - 83 * i;
    }
    return t;
}

constexpr ColourTables kTables = makeTables();

}  // namespace

void convertRowToYCbCr(const uint8_t* bgr, uint8_t* y, uint8_t* cb, uint8_t* cr, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
        y[x] = static_cast<uint8_t>((kTables.rY[r] + kTables.gY[g] + kTables.bY[b]) >> 10);
        cb[x] = static_cast<uint8_t>((kTables.rCb[r] + kTables.gCb[g] + (int32_t{b} << 9)) >> 10);
        cr[x] = static_cast<uint8_t>(((int32_t{r} << 9) + kTables.gCr[g] + kTables.bCr[b]) >> 10);
    }
}

}  // namespace vistarel::formats::jpeg
