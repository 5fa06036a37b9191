// B,G,R -> Y, Cb, Cr of the JPEG writer in 1024-scaled integers, the rounding and the 128
// offset folded into the constants:
//   Y  = (306 R + 601 G + 117 B + 512) >> 10
//   Cb = (-173 R - 339 G + 512 B + 131072) >> 10
//   Cr = (512 R - 429 G - 83 B + 131072) >> 10
// The weights of each row add up to 1024 or 0, so no result leaves 0..255. Each sum is split
// into a multiple of 256 and a rest that fits 16 bits, so that sixteen pixels go through in
// 16-bit lanes with exactly the same results (floor((256 S + T) / 1024) is
// (S + (T >> 8)) >> 2 for whole S):
//   Y  = (R + 2 G + ((50 R + 89 G + 117 B) >> 8) + 2) >> 2      (the rest below 65536, unsigned)
//   Cb = ((2 B - R - G + ((83 (R - G)) >> 8)) >> 2) + 128
//   Cr = ((2 (R - G) + ((83 (G - B)) >> 8)) >> 2) + 128
// Pixels go through in runs: split into three planes first, then converted side by side.

#include <algorithm>
#include <cstring>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr size_t kRun = 64;
constexpr size_t kLanes = 16;

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(32)));
using UnsignedShorts = uint16_t __attribute__((vector_size(32)));

// Sixteen pixels from the three planes.
[[gnu::always_inline]] inline void convertLanes(const uint8_t* blue, const uint8_t* green,
                                                const uint8_t* red, uint8_t* y, uint8_t* cb,
                                                uint8_t* cr) {
    Bytes16 b8, g8, r8;
    std::memcpy(&b8, blue, sizeof b8);
    std::memcpy(&g8, green, sizeof g8);
    std::memcpy(&r8, red, sizeof r8);
    const auto b = __builtin_convertvector(b8, Shorts);
    const auto g = __builtin_convertvector(g8, Shorts);
    const auto r = __builtin_convertvector(r8, Shorts);
    // Up to 65280: unsigned lanes.
    const auto ub = reinterpret_cast<UnsignedShorts>(b), ug = reinterpret_cast<UnsignedShorts>(g);
    const auto ur = reinterpret_cast<UnsignedShorts>(r);
    const UnsignedShorts rest = (50 * ur + 89 * ug + 117 * ub) >> 8;
    const Shorts luma = (r + 2 * g + reinterpret_cast<Shorts>(rest) + 2) >> 2;
    const Shorts blueDifference = ((2 * b - r - g + ((83 * (r - g)) >> 8)) >> 2) + 128;
    const Shorts redDifference = ((2 * (r - g) + ((83 * (g - b)) >> 8)) >> 2) + 128;
    const auto yOut = __builtin_convertvector(luma, Bytes16);
    const auto cbOut = __builtin_convertvector(blueDifference, Bytes16);
    const auto crOut = __builtin_convertvector(redDifference, Bytes16);
    std::memcpy(y, &yOut, sizeof yOut);
    std::memcpy(cb, &cbOut, sizeof cbOut);
    std::memcpy(cr, &crOut, sizeof crOut);
}

}  // namespace

VISTAREL_VECTOR_CLONES void convertRowToYCbCr(const uint8_t* __restrict bgr, uint8_t* __restrict y,
                                              uint8_t* __restrict cb, uint8_t* __restrict cr,
                                              size_t width) {
    alignas(32) uint8_t blue[kRun], green[kRun], red[kRun];
    for (size_t x0 = 0; x0 < width; x0 += kRun) {
        const size_t n = std::min(kRun, width - x0);
        const uint8_t* in = bgr + 3 * x0;
        for (size_t x = 0; x < n; ++x) {
            blue[x] = in[3 * x];
            green[x] = in[3 * x + 1];
            red[x] = in[3 * x + 2];
        }
        if (n == kRun) {
            for (size_t x = 0; x < kRun; x += kLanes)
                convertLanes(blue + x, green + x, red + x, y + x0 + x, cb + x0 + x, cr + x0 + x);
            continue;
        }
        // The last, shorter run: whole lanes into scratch rows, then the part that exists.
        const size_t whole = (n + kLanes - 1) / kLanes * kLanes;
        std::memset(blue + n, 0, whole - n);
        std::memset(green + n, 0, whole - n);
        std::memset(red + n, 0, whole - n);
        alignas(32) uint8_t yRun[kRun], cbRun[kRun], crRun[kRun];
        for (size_t x = 0; x < whole; x += kLanes)
            convertLanes(blue + x, green + x, red + x, yRun + x, cbRun + x, crRun + x);
        std::memcpy(y + x0, yRun, n);
        std::memcpy(cb + x0, cbRun, n);
        std::memcpy(cr + x0, crRun, n);
    }
}

}  // namespace vistarel::formats::jpeg
