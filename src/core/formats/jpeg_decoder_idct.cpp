// Integer inverse DCT of the JPEG reader.
//
// The same one-dimensional transform runs over the eight rows and then the eight columns;
// each pass stores its results as 16-bit values. The even part uses cos(pi/4), cos(pi/8) and
// sin(pi/8) scaled by 65536, the odd part cos and sin of pi/16 and 3pi/16 scaled by 16384 on
// inputs scaled by 4, so both halves meet at 2^16 and one shift by 17 takes out the scale and
// the factor 1/2 of each pass.
//
// Damaged files can carry coefficients for which 32 bits overflow, so the formula is defined
// on 64-bit products. For inputs within +-kNarrowLimit no product or sum leaves 32 bits (the
// largest sum, a +- b, stays below 1.7e9), and the 32-bit form gives the same values; the
// files of ordinary encoders stay there. A pass takes the 32-bit form only after checking its
// inputs, so hostile blocks get the 64-bit one. The 32-bit passes work on all eight rows or
// columns side by side, for the compiler's vector instructions (an AVX2 build is chosen at
// load time where the processor has it). In the 64-bit passes a row or column whose inputs
// past the first are all zero has eight equal outputs, which is what the full formula gives.

#include <cstring>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_lanes.h"

namespace vistarel::formats::jpeg {

namespace {

constexpr int32_t kNarrowLimit = 4096;  // exclusive bound on the magnitude of every input
// Inputs below this give row results below kNarrowLimit. With M the largest input,
// |a| <= (92682 + 85627) M, |p|, |q| <= 5.657 M + 1, the odd inputs |u|, |w| <= 9.657 M + 1 and
// |b| <= (9102 + 13623) (9.657 M + 1), so every |a +- b| + 65536 <= 397762 M + 88261, which
// stays below 4096 * 2^17 for every M below 1349.
constexpr uint32_t kSmallLimit = 1349;

template <class T>
inline T roundOdd(T v) {
    return (v + 8192) >> 14;
}
template <class T>
inline int16_t descale(T v) {
    return static_cast<int16_t>((v + 65536) >> 17);
}

// One transform over d[0], d[step], ..., d[7 * step] into y[0..7], in T (int32_t only for
// inputs within kNarrowLimit).
template <class T>
inline void transform(const int16_t* d, int step, int16_t y[8]) {
    const T x0 = d[0], x1 = d[step], x2 = d[2 * step], x3 = d[3 * step];
    const T x4 = d[4 * step], x5 = d[5 * step], x6 = d[6 * step], x7 = d[7 * step];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        const int16_t v = descale<T>(46341 * x0);
        for (int i = 0; i < 8; ++i) y[i] = v;
        return;
    }
    const T A = 25080 * x6 + 60547 * x2;
    const T C = 46341 * (x0 + x4);
    const T B = 25080 * x2 - 60547 * x6;
    const T D = 46341 * (x0 - x4);
    const T a0 = C + A, a3 = C - A, a1 = D + B, a2 = D - B;

    const T p = roundOdd<T>(46341 * (x3 - x5));
    const T q = roundOdd<T>(46341 * (x3 + x5));
    const T u0 = 4 * x7 + p, w0 = 4 * x7 - p;
    const T u1 = 4 * x1 + q, w1 = 4 * x1 - q;
    const T b0 = 16069 * u1 + 3196 * u0;
    const T b3 = 3196 * u1 - 16069 * u0;
    const T b1 = 9102 * w1 + 13623 * w0;
    const T b2 = 13623 * w1 - 9102 * w0;

    y[0] = descale<T>(a0 + b0);
    y[1] = descale<T>(a1 + b2);
    y[2] = descale<T>(a2 + b1);
    y[3] = descale<T>(a3 + b3);
    y[4] = descale<T>(a3 - b3);
    y[5] = descale<T>(a2 - b1);
    y[6] = descale<T>(a1 - b2);
    y[7] = descale<T>(a0 - b0);
}

inline uint8_t toSample(int16_t v) {
    const int s = v + 128;
    return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

// The OR of the magnitudes of the 64 values: below a power of two exactly when every
// magnitude is.
[[gnu::always_inline]] inline int32_t magnitudeBits(const int16_t* v) {
    int32_t bits = 0;
    for (int i = 0; i < 64; ++i) {
        const int32_t x = v[i];
        bits |= x < 0 ? -x : x;
    }
    return bits;
}

// The largest magnitude of the 64 values (32768 for -32768).
[[gnu::always_inline]] inline uint32_t largestMagnitude(const int16_t* v) {
    uint16_t largest = 0;
    for (int i = 0; i < 64; ++i) {
        const int32_t x = v[i];
        const auto magnitude = static_cast<uint16_t>(x < 0 ? -x : x);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}

// The row pass over all eight rows; zero rows stay zero.
template <class T>
[[gnu::always_inline]] inline void rows(int16_t* coef) {
    int16_t y[8];
    for (int r = 0; r < 8; ++r) {
        int16_t* row = coef + 8 * r;
        uint64_t halves[2];
        std::memcpy(halves, row, sizeof halves);
        if ((halves[0] | halves[1]) == 0) continue;
        transform<T>(row, 1, y);
        std::memcpy(row, y, sizeof y);
    }
}

// One transform in 32 bits over x[0], x[8], ..., x[56] into out[0..7], descaled. Inlined
// into loops over eight neighbouring lanes, which the compiler turns into vector code. Only
// for inputs within kNarrowLimit.
[[gnu::always_inline]] inline void narrowLane(const int16_t* x, int32_t out[8]) {
    const int32_t x0 = x[0], x1 = x[8], x2 = x[16], x3 = x[24];
    const int32_t x4 = x[32], x5 = x[40], x6 = x[48], x7 = x[56];
    const int32_t A = 25080 * x6 + 60547 * x2;
    const int32_t C = 46341 * (x0 + x4);
    const int32_t B = 25080 * x2 - 60547 * x6;
    const int32_t D = 46341 * (x0 - x4);
    const int32_t a0 = C + A, a3 = C - A, a1 = D + B, a2 = D - B;
    const int32_t p = (46341 * (x3 - x5) + 8192) >> 14;
    const int32_t q = (46341 * (x3 + x5) + 8192) >> 14;
    const int32_t u0 = 4 * x7 + p, w0 = 4 * x7 - p;
    const int32_t u1 = 4 * x1 + q, w1 = 4 * x1 - q;
    const int32_t b0 = 16069 * u1 + 3196 * u0;
    const int32_t b3 = 3196 * u1 - 16069 * u0;
    const int32_t b1 = 9102 * w1 + 13623 * w0;
    const int32_t b2 = 13623 * w1 - 9102 * w0;
    out[0] = (a0 + b0 + 65536) >> 17;
    out[1] = (a1 + b2 + 65536) >> 17;
    out[2] = (a2 + b1 + 65536) >> 17;
    out[3] = (a3 + b3 + 65536) >> 17;
    out[4] = (a3 - b3 + 65536) >> 17;
    out[5] = (a2 - b1 + 65536) >> 17;
    out[6] = (a1 - b2 + 65536) >> 17;
    out[7] = (a0 - b0 + 65536) >> 17;
}

// The column pass in 32 bits, all eight columns side by side so that the compiler can use
// vector instructions. Only for inputs within kNarrowLimit.
[[gnu::always_inline]] inline void columnsNarrow(const int16_t* coef, uint8_t* out, size_t stride) {
    int32_t y[8][8];
    for (int c = 0; c < 8; ++c) {
        int32_t t[8];
        narrowLane(coef + c, t);
        for (int i = 0; i < 8; ++i) y[i][c] = t[i];
    }
    for (int i = 0; i < 8; ++i) {
        uint8_t* row = out + i * stride;
        for (int c = 0; c < 8; ++c) {
            const int32_t s = y[i][c] + 128;
            row[c] = static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
        }
    }
}

// The row pass in 32 bits, all eight rows side by side: coefT holds the block transposed
// (column * 8 + row), so lane r reads row r from contiguous vectors. The results are stored
// transposed as well (contiguous again) and then turned into natural order in one 8x8
// transpose, which the compiler does with shuffles. Only for inputs within kNarrowLimit.
[[gnu::always_inline]] inline void rowsNarrowTransposed(const int16_t* __restrict coefT,
                                                        int16_t* __restrict rows) {
    alignas(32) int16_t w[64];
    for (int r = 0; r < 8; ++r) {
        int32_t t[8];
        narrowLane(coefT + r, t);
        // Transposed again: output i of row r goes to w[8 * i + r], contiguous per i.
        for (int i = 0; i < 8; ++i) w[8 * i + r] = static_cast<int16_t>(t[i]);
    }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) rows[8 * r + c] = w[8 * c + r];
}

// Row pass done (coef in natural order): the column pass, in 32 bits when it may.
[[gnu::always_inline]] inline void columns(const int16_t* coef, uint8_t* out, size_t stride) {
    if (magnitudeBits(coef) < kNarrowLimit) {
        columnsNarrow(coef, out, stride);
        return;
    }
    int16_t y[8];
    for (int c = 0; c < 8; ++c) {
        transform<int64_t>(coef + c, 8, y);
        for (int i = 0; i < 8; ++i) out[i * stride + c] = toSample(y[i]);
    }
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Shorts = int16_t __attribute__((vector_size(16)));
using Words = uint64_t __attribute__((vector_size(16)));

// narrowLane on eight lanes at once: x[j] holds input j of every lane, y[i] gets output i.
// Also on sixteen lanes (two blocks side by side).
template <class V>
[[gnu::always_inline]] inline void narrowLanes(const V x[8], V y[8]) {
    const V A = 25080 * x[6] + 60547 * x[2];
    const V C = 46341 * (x[0] + x[4]);
    const V B = 25080 * x[2] - 60547 * x[6];
    const V D = 46341 * (x[0] - x[4]);
    const V a0 = C + A, a3 = C - A, a1 = D + B, a2 = D - B;
    const V p = (46341 * (x[3] - x[5]) + 8192) >> 14;
    const V q = (46341 * (x[3] + x[5]) + 8192) >> 14;
    const V u0 = 4 * x[7] + p, w0 = 4 * x[7] - p;
    const V u1 = 4 * x[1] + q, w1 = 4 * x[1] - q;
    const V b0 = 16069 * u1 + 3196 * u0;
    const V b3 = 3196 * u1 - 16069 * u0;
    const V b1 = 9102 * w1 + 13623 * w0;
    const V b2 = 13623 * w1 - 9102 * w0;
    y[0] = (a0 + b0 + 65536) >> 17;
    y[1] = (a1 + b2 + 65536) >> 17;
    y[2] = (a2 + b1 + 65536) >> 17;
    y[3] = (a3 + b3 + 65536) >> 17;
    y[4] = (a3 - b3 + 65536) >> 17;
    y[5] = (a2 - b1 + 65536) >> 17;
    y[6] = (a1 - b2 + 65536) >> 17;
    y[7] = (a0 - b0 + 65536) >> 17;
}

// Both passes in 32 bits on eight lanes, for transposed coefficients whose row results stay
// within kNarrowLimit (every input below kSmallLimit). Lane r first works on row r, whose
// inputs lie in one contiguous column of the transposed block; one in-register transpose
// then gives lane c column c.
[[gnu::always_inline]] inline void smallTransposed(const int16_t* coefT, uint8_t* out,
                                                   size_t stride) {
    Lanes x[8], y[8];
    for (int j = 0; j < 8; ++j) {
        Shorts s;
        std::memcpy(&s, coefT + 8 * j, sizeof s);
        const Shorts sign = s >> 15;
        x[j] = reinterpret_cast<Lanes>(
            __builtin_shufflevector(s, sign, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    narrowLanes(x, y);
    transpose(y);
    narrowLanes(y, x);
    for (int i = 0; i < 8; i += 2) {
        Lanes a = x[i] + 128, b = x[i + 1] + 128;
        a = a < 0 ? 0 : a;
        a = a > 255 ? 255 : a;
        b = b < 0 ? 0 : b;
        b = b > 255 ? 255 : b;
        const auto bytes = reinterpret_cast<Words>(
            __builtin_shufflevector(reinterpret_cast<Bytes32>(a), reinterpret_cast<Bytes32>(b), 0,
                                    4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60));
        const uint64_t first = bytes[0], second = bytes[1];
        std::memcpy(out + i * stride, &first, sizeof first);
        std::memcpy(out + (i + 1) * stride, &second, sizeof second);
    }
}

}  // namespace

VISTAREL_VECTOR_CLONES void inverseDct(int16_t coef[64], uint8_t* out, size_t stride) {
    if (magnitudeBits(coef) < kNarrowLimit)
        rows<int32_t>(coef);
    else
        rows<int64_t>(coef);
    columns(coef, out, stride);
}

VISTAREL_VECTOR_CLONES void inverseDctTransposed(int16_t coef[64], uint8_t* out, size_t stride,
                                                 uint32_t magnitudeBits) {
    alignas(32) int16_t natural[64];
    // A power of two at or below kSmallLimit: the OR of the magnitudes is below it exactly when
    // every magnitude is.
    constexpr uint32_t kSmallBits = 1024;
    static_assert(kSmallBits <= kSmallLimit);
    if (magnitudeBits < kSmallBits) {
        smallTransposed(coef, out, stride);
        return;
    }
    const uint32_t largest = largestMagnitude(coef);
    if (largest < kSmallLimit) {
        // The usual case: the row results stay within kNarrowLimit, no second check needed.
        smallTransposed(coef, out, stride);
        return;
    }
    if (largest < static_cast<uint32_t>(kNarrowLimit)) {
        rowsNarrowTransposed(coef, natural);
    } else {
        // Coefficients no valid file has: the 64-bit rows on the block in natural order.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) natural[8 * r + c] = coef[8 * c + r];
        rows<int64_t>(natural);
    }
    columns(natural, out, stride);
}

#ifdef VISTAREL_WIDE_LANES

namespace {

using WideShorts = int16_t __attribute__((vector_size(32)));
using WideBytes = uint8_t __attribute__((vector_size(16)));

// smallTransposed on two blocks at once.
VISTAREL_WIDE_TARGET void smallPairWide(const int16_t* coefA, const int16_t* coefB, uint8_t* outA,
                                        size_t strideA, uint8_t* outB, size_t strideB) {
    Wide x[8], y[8];
    for (int j = 0; j < 8; ++j) {
        Shorts a, b;
        std::memcpy(&a, coefA + 8 * j, sizeof a);
        std::memcpy(&b, coefB + 8 * j, sizeof b);
        const WideShorts both =
            __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        x[j] = __builtin_convertvector(both, Wide);
    }
    narrowLanes(x, y);
    transposeWide(y);
    narrowLanes(y, x);
    for (int i = 0; i < 8; ++i) {
        Wide v = x[i] + 128;
        v = v < 0 ? 0 : v;
        v = v > 255 ? 255 : v;
        const auto bytes = reinterpret_cast<Words>(__builtin_convertvector(v, WideBytes));
        const uint64_t first = bytes[0], second = bytes[1];
        std::memcpy(outA + i * strideA, &first, sizeof first);
        std::memcpy(outB + i * strideB, &second, sizeof second);
    }
}

}  // namespace

bool inverseDctPair(const int16_t* coefA, const int16_t* coefB, uint8_t* outA, size_t strideA,
                    uint8_t* outB, size_t strideB, uint32_t magnitudeBitsA,
                    uint32_t magnitudeBitsB) {
    constexpr uint32_t kSmallBits = 1024;
    if (magnitudeBitsA >= kSmallBits || magnitudeBitsB >= kSmallBits || !haveWideLanes())
        return false;
    smallPairWide(coefA, coefB, outA, strideA, outB, strideB);
    return true;
}

#else

bool inverseDctPair(const int16_t*, const int16_t*, uint8_t*, size_t, uint8_t*, size_t, uint32_t,
                    uint32_t) {
    return false;
}

#endif

void fillDcOnly(int16_t dc, uint8_t* out, size_t stride) {
    // The row pass turns the first row into eight equal values and leaves the others zero;
    // the column pass then sees one non-zero input in every column.
    const int16_t row = descale<int64_t>(46341 * int64_t{dc});
    const uint8_t v = toSample(descale<int64_t>(46341 * int64_t{row}));
    for (int i = 0; i < 8; ++i) std::memset(out + i * stride, v, 8);
}

}  // namespace vistarel::formats::jpeg
