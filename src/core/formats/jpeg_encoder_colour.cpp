// B,G,R (or R,G,B) -> Y, Cb, Cr of the JPEG writer in 1024-scaled integers, the rounding and
// the 128 offset folded into the constants:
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
// Pixels go through in blocks of 32. Byte shuffles within each 16-byte half of a register split
// the 96 bytes into a register per channel (pixels 0..15 in the lower half, 16..31 in the upper);
// read as 16-bit lanes, the low bytes are the even pixels and the high bytes the odd ones, so a
// mask and a shift give both without further shuffles, and results go back the same way. For
// 4:2:0 chroma the even and odd lanes of two rows are exactly the 2x2 groups: the four exact
// per-pixel values (without the 128) are added and the sum shifted, and floor((S + 512) / 4) is
// floor(S / 4) + 128.

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr size_t kBlock = 32;  // pixels per step

using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Shorts = int16_t __attribute__((vector_size(32)));
using UnsignedShorts = uint16_t __attribute__((vector_size(32)));

// The 96 bytes of 32 pixels as three registers whose lower halves hold the 16-byte pieces of
// pixels 0..15 and whose upper halves those of pixels 16..31: three loads, two blends and one
// swap of halves.
[[gnu::always_inline]] inline void loadPieces(const uint8_t* p, Bytes32 (&piece)[3]) {
    Bytes32 x, y, z;  // bytes 0..31, 32..63, 64..95
    std::memcpy(&x, p, sizeof x);
    std::memcpy(&y, p + 32, sizeof y);
    std::memcpy(&z, p + 64, sizeof z);
    piece[0] =
        __builtin_shufflevector(x, y, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 48, 49,
                                50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63);
    piece[1] =
        __builtin_shufflevector(x, z, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47);
    piece[2] =
        __builtin_shufflevector(y, z, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 48, 49,
                                50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63);
}

// Byte i of piece t holds sample (16 t + i) % 3 = (t + i) % 3 of a pixel, so for each channel
// and position exactly one piece holds a sample of that channel there: two blends gather the
// channel's sixteen samples, one byte shuffle puts them in pixel order.
constexpr int pieceOf(int channel, int j) { return ((channel - j % 16) % 3 + 3) % 3; }
constexpr int blendFirstTwo(int channel, int j) {
    return pieceOf(channel, j) == 0 ? j : pieceOf(channel, j) == 1 ? 32 + j : -1;
}
constexpr int blendThird(int channel, int j) { return pieceOf(channel, j) == 2 ? 32 + j : j; }
constexpr int inPixelOrder(int channel, int j) {
    return j / 16 * 16 + (3 * (j % 16) + channel) % 16;
}

template <int channel, size_t... j>
[[gnu::always_inline]] inline void pickChannel(const Bytes32 (&piece)[3], std::index_sequence<j...>,
                                               Bytes32& out) {
    const Bytes32 t = __builtin_shufflevector(piece[0], piece[1], blendFirstTwo(channel, j)...);
    const Bytes32 blended = __builtin_shufflevector(t, piece[2], blendThird(channel, j)...);
    out = __builtin_shufflevector(blended, blended, inPixelOrder(channel, j)...);
}

// The channels of 32 pixels as even and odd pixels in 16-bit lanes.
struct Split {
    Shorts blueEven, greenEven, redEven, blueOdd, greenOdd, redOdd;
};

// Three registers of samples in pixel order as even and odd lanes.
[[gnu::always_inline]] inline void splitLanes(const Bytes32& blue, const Bytes32& green,
                                              const Bytes32& red, Split& s) {
    const auto ub = reinterpret_cast<UnsignedShorts>(blue);
    const auto ug = reinterpret_cast<UnsignedShorts>(green);
    const auto ur = reinterpret_cast<UnsignedShorts>(red);
    s.blueEven = reinterpret_cast<Shorts>(ub & 0xFF);
    s.blueOdd = reinterpret_cast<Shorts>(ub >> 8);
    s.greenEven = reinterpret_cast<Shorts>(ug & 0xFF);
    s.greenOdd = reinterpret_cast<Shorts>(ug >> 8);
    s.redEven = reinterpret_cast<Shorts>(ur & 0xFF);
    s.redOdd = reinterpret_cast<Shorts>(ur >> 8);
}

constexpr size_t kRun = 128;  // pixels split into planes at a time where shuffles are slow

// The blocks of a run of up to kRun pixels. With byte shuffles each block is split where it
// lies. The plain x86-64 build has no byte shuffle instruction and would assemble each from
// scalar moves: it splits the run into three planes first, in a loop of its own, so that the
// blocks read samples that were written well before.
template <SampleOrder order, bool shuffles>
struct Run {
    const uint8_t* pixels = nullptr;
    alignas(32) uint8_t planes[3][kRun];  // blue, green, red

    // n: a multiple of kBlock, at most kRun.
    [[gnu::always_inline]] inline void start(const uint8_t* p, size_t n) {
        pixels = p;
        if (shuffles) return;
        constexpr int blueAt = order == SampleOrder::Bgr ? 0 : 2;
        for (size_t x = 0; x < n; ++x) {
            planes[0][x] = p[3 * x + blueAt];
            planes[1][x] = p[3 * x + 1];
            planes[2][x] = p[3 * x + 2 - blueAt];
        }
    }

    // The block of pixels from..from + kBlock of the run.
    [[gnu::always_inline]] inline void block(size_t from, Split& s) const {
        Bytes32 blue, green, red;
        if (shuffles) {
            Bytes32 piece[3];
            loadPieces(pixels + 3 * from, piece);
            constexpr auto lanes = std::make_index_sequence<32>();
            constexpr int blueAt = order == SampleOrder::Bgr ? 0 : 2;
            pickChannel<blueAt>(piece, lanes, blue);
            pickChannel<1>(piece, lanes, green);
            pickChannel<2 - blueAt>(piece, lanes, red);
        } else {
            std::memcpy(&blue, planes[0] + from, sizeof blue);
            std::memcpy(&green, planes[1] + from, sizeof green);
            std::memcpy(&red, planes[2] + from, sizeof red);
        }
        splitLanes(blue, green, red, s);
    }
};

// The weights of the luma rest as values the compiler cannot see: it would otherwise build
// the product by 50 from five shifts and additions where one multiplication does.
struct Weights {
    UnsignedShorts red, green, blue;
};
[[gnu::always_inline]] inline void makeWeights(Weights& w) {
    uint16_t red = 50, green = 89, blue = 117;
    __asm__("" : "+r"(red), "+r"(green), "+r"(blue));
    w.red = red - UnsignedShorts{};
    w.green = green - UnsignedShorts{};
    w.blue = blue - UnsignedShorts{};
}

// Y, and Cb and Cr without the 128 (-128..127), of sixteen pixels.
[[gnu::always_inline]] inline void convertLanes(const Shorts& r, const Shorts& g, const Shorts& b,
                                                const Weights& w, Shorts& y, Shorts& cb,
                                                Shorts& cr) {
    // Up to 65280: unsigned lanes.
    const auto ur = reinterpret_cast<UnsignedShorts>(r), ug = reinterpret_cast<UnsignedShorts>(g);
    const auto ub = reinterpret_cast<UnsignedShorts>(b);
    const UnsignedShorts rest = (w.red * ur + w.green * ug + w.blue * ub) >> 8;
    y = (r + 2 * g + reinterpret_cast<Shorts>(rest) + 2) >> 2;
    // 2 B - R - G is 2 (B - G) - (R - G), and 83 (G - B) is -83 (B - G).
    const Shorts d = r - g, e = b - g;
    cb = (2 * e - d + ((83 * d) >> 8)) >> 2;
    cr = (2 * d + ((-83 * e) >> 8)) >> 2;
}

// Even and odd samples (0..255 each) back into 32 bytes in pixel order.
[[gnu::always_inline]] inline void storeInterleaved(const Shorts& even, const Shorts& odd,
                                                    uint8_t* out) {
    const UnsignedShorts both =
        reinterpret_cast<UnsignedShorts>(even) | (reinterpret_cast<UnsignedShorts>(odd) << 8);
    std::memcpy(out, &both, sizeof both);
}

[[gnu::always_inline]] inline void convertBlock(const Split& s, const Weights& w, uint8_t* y,
                                                uint8_t* cb, uint8_t* cr) {
    Shorts yEven, cbEven, crEven, yOdd, cbOdd, crOdd;
    convertLanes(s.redEven, s.greenEven, s.blueEven, w, yEven, cbEven, crEven);
    convertLanes(s.redOdd, s.greenOdd, s.blueOdd, w, yOdd, cbOdd, crOdd);
    storeInterleaved(yEven, yOdd, y);
    storeInterleaved(cbEven + 128, cbOdd + 128, cb);
    storeInterleaved(crEven + 128, crOdd + 128, cr);
}

// Y of 32 pixels of a row, and the sums of their Cb and Cr (without the 128) over each pair.
[[gnu::always_inline]] inline void convertBlockSums(const Split& s, const Weights& w, uint8_t* y,
                                                    Shorts& cbSum, Shorts& crSum) {
    Shorts yEven, cbEven, crEven, yOdd, cbOdd, crOdd;
    convertLanes(s.redEven, s.greenEven, s.blueEven, w, yEven, cbEven, crEven);
    convertLanes(s.redOdd, s.greenOdd, s.blueOdd, w, yOdd, cbOdd, crOdd);
    storeInterleaved(yEven, yOdd, y);
    cbSum = cbEven + cbOdd;
    crSum = crEven + crOdd;
}

// 32 pixels of two rows: 32 Y samples of each, 16 of Cb and of Cr.
[[gnu::always_inline]] inline void convertBlockPair(const Split& top, const Split& bottom,
                                                    const Weights& w, uint8_t* yTop,
                                                    uint8_t* yBottom, uint8_t* cb, uint8_t* cr) {
    Shorts cbTop, crTop, cbBottom, crBottom;
    convertBlockSums(top, w, yTop, cbTop, crTop);
    convertBlockSums(bottom, w, yBottom, cbBottom, crBottom);
    const Shorts u = ((cbTop + cbBottom) >> 2) + 128;
    const Shorts v = ((crTop + crBottom) >> 2) + 128;
    // The low bytes of both, Cb then Cr.
    const Bytes32 both = __builtin_shufflevector(
        reinterpret_cast<Bytes32>(u), reinterpret_cast<Bytes32>(v), 0, 2, 4, 6, 8, 10, 12, 14, 16,
        18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62);
    std::memcpy(cb, &both, kBlock / 2);
    std::memcpy(cr, reinterpret_cast<const uint8_t*>(&both) + kBlock / 2, kBlock / 2);
}

// Pixels from..from + kBlock of a row into `block`; those at and past `width` repeat the
// last one.
void copyPadded(const uint8_t* row, size_t from, size_t width, uint8_t* block) {
    const size_t n = from < width ? std::min(kBlock, width - from) : 0;
    if (n) std::memcpy(block, row + 3 * from, 3 * n);
    const uint8_t* last = row + 3 * (width - 1);
    for (size_t x = n; x < kBlock; ++x) std::memcpy(block + 3 * x, last, 3);
}

template <SampleOrder order, bool shuffles>
[[gnu::always_inline]] inline void rowToYCbCr(const uint8_t* pixels, uint8_t* y, uint8_t* cb,
                                              uint8_t* cr, size_t width) {
    Weights w;
    makeWeights(w);
    Run<order, shuffles> run;
    Split s;
    size_t x = 0;
    while (x + kBlock <= width) {
        const size_t n = std::min(kRun, (width - x) / kBlock * kBlock);
        run.start(pixels + 3 * x, n);
        for (size_t b = 0; b < n; b += kBlock) {
            run.block(b, s);
            convertBlock(s, w, y + x + b, cb + x + b, cr + x + b);
        }
        x += n;
    }
    if (x == width) return;
    // The last, shorter block through scratch rows, then the part that exists.
    uint8_t block[3 * kBlock], yOut[kBlock], cbOut[kBlock], crOut[kBlock];
    copyPadded(pixels, x, width, block);
    run.start(block, kBlock);
    run.block(0, s);
    convertBlock(s, w, yOut, cbOut, crOut);
    const size_t n = width - x;
    std::memcpy(y + x, yOut, n);
    std::memcpy(cb + x, cbOut, n);
    std::memcpy(cr + x, crOut, n);
}

template <SampleOrder order, bool shuffles>
[[gnu::always_inline]] inline void rowPairTo420(const uint8_t* top, const uint8_t* bottom,
                                                uint8_t* yTop, uint8_t* yBottom, uint8_t* cb,
                                                uint8_t* cr, size_t width, size_t paddedWidth) {
    Weights w;
    makeWeights(w);
    Run<order, shuffles> runTop, runBottom;
    Split sTop, sBottom;
    size_t x = 0;
    while (x + kBlock <= width) {
        const size_t n = std::min(kRun, (width - x) / kBlock * kBlock);
        runTop.start(top + 3 * x, n);
        runBottom.start(bottom + 3 * x, n);
        for (size_t b = 0; b < n; b += kBlock) {
            runTop.block(b, sTop);
            runBottom.block(b, sBottom);
            convertBlockPair(sTop, sBottom, w, yTop + x + b, yBottom + x + b, cb + (x + b) / 2,
                             cr + (x + b) / 2);
        }
        x += n;
    }
    // The rest and the padding, a block at a time through scratch rows.
    for (; x < paddedWidth; x += kBlock) {
        uint8_t blockTop[3 * kBlock], blockBottom[3 * kBlock];
        uint8_t yTopOut[kBlock], yBottomOut[kBlock], cbOut[kBlock / 2], crOut[kBlock / 2];
        copyPadded(top, x, width, blockTop);
        copyPadded(bottom, x, width, blockBottom);
        runTop.start(blockTop, kBlock);
        runTop.block(0, sTop);
        runBottom.start(blockBottom, kBlock);
        runBottom.block(0, sBottom);
        convertBlockPair(sTop, sBottom, w, yTopOut, yBottomOut, cbOut, crOut);
        const size_t n = std::min(kBlock, paddedWidth - x);  // even
        std::memcpy(yTop + x, yTopOut, n);
        std::memcpy(yBottom + x, yBottomOut, n);
        std::memcpy(cb + x / 2, cbOut, n / 2);
        std::memcpy(cr + x / 2, crOut, n / 2);
    }
}

// Whether byte shuffles are single instructions in this build of the kernels. On x86-64 the
// AVX2 build runs exactly where the processor has AVX2, the plain one (SSE2) elsewhere.
[[gnu::always_inline]] inline bool byteShuffles() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return true;
#endif
}

}  // namespace

VISTAREL_VECTOR_CLONES void convertRowToYCbCr(const uint8_t* pixels, SampleOrder order, uint8_t* y,
                                              uint8_t* cb, uint8_t* cr, size_t width) {
    const bool shuffles = byteShuffles();
    if (order == SampleOrder::Bgr && shuffles)
        rowToYCbCr<SampleOrder::Bgr, true>(pixels, y, cb, cr, width);
    else if (order == SampleOrder::Bgr)
        rowToYCbCr<SampleOrder::Bgr, false>(pixels, y, cb, cr, width);
    else if (shuffles)
        rowToYCbCr<SampleOrder::Rgb, true>(pixels, y, cb, cr, width);
    else
        rowToYCbCr<SampleOrder::Rgb, false>(pixels, y, cb, cr, width);
}

VISTAREL_VECTOR_CLONES void convertRowPairTo420(const uint8_t* top, const uint8_t* bottom,
                                                SampleOrder order, uint8_t* yTop, uint8_t* yBottom,
                                                uint8_t* cb, uint8_t* cr, size_t width,
                                                size_t paddedWidth) {
    if (width == 0) return;  // no column to repeat
    const bool shuffles = byteShuffles();
    if (order == SampleOrder::Bgr && shuffles)
        rowPairTo420<SampleOrder::Bgr, true>(top, bottom, yTop, yBottom, cb, cr, width,
                                             paddedWidth);
    else if (order == SampleOrder::Bgr)
        rowPairTo420<SampleOrder::Bgr, false>(top, bottom, yTop, yBottom, cb, cr, width,
                                              paddedWidth);
    else if (shuffles)
        rowPairTo420<SampleOrder::Rgb, true>(top, bottom, yTop, yBottom, cb, cr, width,
                                             paddedWidth);
    else
        rowPairTo420<SampleOrder::Rgb, false>(top, bottom, yTop, yBottom, cb, cr, width,
                                              paddedWidth);
}

}  // namespace vistarel::formats::jpeg
