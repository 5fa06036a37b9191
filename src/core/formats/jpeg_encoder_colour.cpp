// B,G,R -> Y, Cb, Cr of the JPEG writer in 1024-scaled integers, the rounding and the 128
// offset folded into the constants:
//   Y  = (306 R + 601 G + 117 B + 512) >> 10
//   Cb = (-173 R - 339 G + 512 B + 131072) >> 10
//   Cr = (512 R - 429 G - 83 B + 131072) >> 10
// The weights of each row add up to 1024 or 0, so no result leaves 0..255. Pixels go
// through in runs: split into three planes first, then computed side by side, two loops the
// compiler turns into vector code.

#include <algorithm>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr size_t kRun = 64;

}  // namespace

VISTAREL_VECTOR_CLONES void convertRowToYCbCr(const uint8_t* __restrict bgr, uint8_t* __restrict y,
                                              uint8_t* __restrict cb, uint8_t* __restrict cr,
                                              size_t width) {
    uint8_t blue[kRun], green[kRun], red[kRun];
    for (size_t x0 = 0; x0 < width; x0 += kRun) {
        const size_t n = std::min(kRun, width - x0);
        const uint8_t* in = bgr + 3 * x0;
        for (size_t x = 0; x < n; ++x) {
            blue[x] = in[3 * x];
            green[x] = in[3 * x + 1];
            red[x] = in[3 * x + 2];
        }
        for (size_t x = 0; x < n; ++x) {
            const int32_t b = blue[x], g = green[x], r = red[x];
            y[x0 + x] = static_cast<uint8_t>((306 * r + 601 * g + 117 * b + 512) >> 10);
            cb[x0 + x] = static_cast<uint8_t>((-173 * r - 339 * g + (b << 9) + 131072) >> 10);
            cr[x0 + x] = static_cast<uint8_t>(((r << 9) - 429 * g - 83 * b + 131072) >> 10);
        }
    }
}

}  // namespace vistarel::formats::jpeg
