// Integer forward DCT and quantisation of the JPEG writer.
//
// The one-dimensional transform runs over the rows, then over the columns, with the same
// constants as the reader's inverse: cos(pi/4), cos(pi/8), sin(pi/8) times 65536 for the
// even part; cos and sin of pi/16 and 3pi/16 times 16384 for the odd part, whose inputs are
// scaled by 4. Samples are -128..127, so 32 bits never overflow, and no coefficient exceeds
// 1100 in magnitude (each pass grows values by less than a factor of three).

#include <array>
#include <cstring>

#include "core/common/target_clones.h"
#include "core/formats/jpeg_encoder_internal.h"
#include "core/formats/jpeg_lanes.h"

namespace vistarel::formats::jpeg {

namespace {

inline int32_t roundOdd(int32_t v) { return (v + 8192) >> 14; }
inline int32_t descale(int32_t v) { return ((v >> 16) + 1) >> 1; }

inline void transform(int32_t* d, int step) {
    const int32_t x0 = d[0], x1 = d[step], x2 = d[2 * step], x3 = d[3 * step];
    const int32_t x4 = d[4 * step], x5 = d[5 * step], x6 = d[6 * step], x7 = d[7 * step];
    const int32_t s07 = x0 + x7, s34 = x3 + x4, s16 = x1 + x6, s25 = x2 + x5;
    const int32_t outer = s07 + s34;
    const int32_t e = s16 - s25, dd = s07 - s34;
    const int32_t c = 4 * (x0 - x7), l = 4 * (x3 - x4);
    const int32_t p = roundOdd(46341 * ((x1 - x6) - (x2 - x5)));
    const int32_t q = roundOdd(46341 * ((x1 - x6) + (x2 - x5)));
    const int32_t L = l + p, Q = c + q, c2 = c - q, l2 = l - p;
    d[0] = descale(46341 * (outer + s16 + s25));
    d[4 * step] = descale(46341 * (outer - s16 - s25));
    d[2 * step] = descale(25080 * e + 60547 * dd);
    d[6 * step] = descale(25080 * dd - 60547 * e);
    d[step] = descale(16069 * Q + 3196 * L);
    d[7 * step] = descale(3196 * Q - 16069 * L);
    d[5 * step] = descale(9102 * c2 + 13623 * l2);
    d[3 * step] = descale(13623 * c2 - 9102 * l2);
}

}  // namespace

void forwardDct(int32_t block[64]) {
    for (int r = 0; r < 8; ++r) transform(block + 8 * r, 1);
    for (int c = 0; c < 8; ++c) transform(block + c, 8);
}

void makeQuantiser(const uint8_t zigzagTable[64], Quantiser& q) {
    for (int k = 0; k < 64; ++k) {
        const uint32_t d = zigzagTable[k] ? zigzagTable[k] : 1;
        q.divisor[k] = static_cast<uint16_t>(d);
        q.half[k] = static_cast<uint16_t>(d / 2);
        q.reciprocal[k] = ((uint64_t{1} << 32) + d - 1) / d;
        const int n = kNaturalOrder[k];
        q.multiplier[n] = ((uint32_t{1} << 20) + d - 1) / d;
        q.halfNatural[n] = d / 2;
    }
}

namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(16)));
using Words = uint64_t __attribute__((vector_size(16)));

// transform() on eight lanes at once: x[j] holds input j of every lane.
// offset is added to the sum of the eight inputs (the level shift of the samples, which every
// other output cancels).
// The same on sixteen lanes (two blocks side by side) where the processor has them.
template <class V>
[[gnu::always_inline]] inline void transformLanes(V x[8], int32_t offset = 0) {
    const V s07 = x[0] + x[7], s34 = x[3] + x[4], s16 = x[1] + x[6], s25 = x[2] + x[5];
    const V outer = s07 + s34;
    const V e = s16 - s25, dd = s07 - s34;
    const V c = 4 * (x[0] - x[7]), l = 4 * (x[3] - x[4]);
    const V p = (46341 * ((x[1] - x[6]) - (x[2] - x[5])) + 8192) >> 14;
    const V q = (46341 * ((x[1] - x[6]) + (x[2] - x[5])) + 8192) >> 14;
    const V L = l + p, Q = c + q, c2 = c - q, l2 = l - p;
    x[0] = (((46341 * (outer + s16 + s25 + offset)) >> 16) + 1) >> 1;
    x[4] = (((46341 * (outer - s16 - s25)) >> 16) + 1) >> 1;
    x[2] = (((25080 * e + 60547 * dd) >> 16) + 1) >> 1;
    x[6] = (((25080 * dd - 60547 * e) >> 16) + 1) >> 1;
    x[1] = (((16069 * Q + 3196 * L) >> 16) + 1) >> 1;
    x[7] = (((3196 * Q - 16069 * L) >> 16) + 1) >> 1;
    x[5] = (((9102 * c2 + 13623 * l2) >> 16) + 1) >> 1;
    x[3] = (((13623 * c2 - 9102 * l2) >> 16) + 1) >> 1;
}

constexpr std::array<uint8_t, 80> kZigzag = makeNaturalOrder();

// Eight samples widened to 32-bit lanes: zero bytes between them, as one instruction takes.
[[gnu::always_inline]] inline void loadRow(const uint8_t* p, Lanes& out) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const Words w = {word, 0};
    const Bytes16 zero = {};
    const auto shorts = reinterpret_cast<Shorts>(
        __builtin_shufflevector(reinterpret_cast<Bytes16>(w), zero, 0, 16, 1, 16, 2, 16, 3, 16, 4,
                                16, 5, 16, 6, 16, 7, 16));
    const Shorts zeroShorts = {};
    out = reinterpret_cast<Lanes>(__builtin_shufflevector(shorts, zeroShorts, 0, 8, 1, 8, 2, 8, 3,
                                                          8, 4, 8, 5, 8, 6, 8, 7, 8));
}

// The mask bit of each natural position, in the low or the high half of the mask.
struct MaskBits {
    alignas(32) uint32_t low[64];
    alignas(32) uint32_t high[64];
};
constexpr MaskBits makeMaskBits() {
    MaskBits m{};
    for (int k = 0; k < 64; ++k) {
        const int n = kZigzag[k];
        m.low[n] = k < 32 ? uint32_t{1} << k : 0;
        m.high[n] = k < 32 ? 0 : uint32_t{1} << (k - 32);
    }
    return m;
}
constexpr MaskBits kMaskBits = makeMaskBits();

[[gnu::always_inline]] inline uint32_t orOfLanes(const UnsignedLanes& lanes) {
    UnsignedLanes v = lanes;
    v |= __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return v[0];
}

// Natural order (q[i]: row i) into zigzag order: each run of eight zigzag positions is
// gathered from the rows it touches, one lane permutation and blend per row. The lanes marked
// -1 are filled by a later row.
[[gnu::always_inline]] inline void storeZigzag(const Lanes q[8], int32_t values[64]) {
    Lanes z;
    z = __builtin_shufflevector(q[0], q[1], 0, 1, 8, -1, 9, 2, 3, 10);
    z = __builtin_shufflevector(z, q[2], 0, 1, 2, 8, 4, 5, 6, 7);
    std::memcpy(values + 0, &z, sizeof z);
    z = __builtin_shufflevector(q[2], q[3], 1, 8, -1, 9, 2, -1, -1, -1);
    z = __builtin_shufflevector(z, q[4], 0, 1, 8, 3, 4, 5, 6, 7);
    z = __builtin_shufflevector(z, q[1], 0, 1, 2, 3, 4, 11, 6, 7);
    z = __builtin_shufflevector(z, q[0], 0, 1, 2, 3, 4, 5, 12, 13);
    std::memcpy(values + 8, &z, sizeof z);
    z = __builtin_shufflevector(q[1], q[2], 4, 11, -1, -1, -1, -1, -1, -1);
    z = __builtin_shufflevector(z, q[3], 0, 1, 10, 3, 4, 5, 6, 7);
    z = __builtin_shufflevector(z, q[4], 0, 1, 2, 9, 4, 5, 6, 10);
    z = __builtin_shufflevector(z, q[5], 0, 1, 2, 3, 8, 5, 9, 7);
    z = __builtin_shufflevector(z, q[6], 0, 1, 2, 3, 4, 8, 6, 7);
    std::memcpy(values + 16, &z, sizeof z);
    z = __builtin_shufflevector(q[3], q[2], 3, 12, -1, -1, -1, -1, 13, 4);
    z = __builtin_shufflevector(z, q[1], 0, 1, 13, 3, 4, 14, 6, 7);
    z = __builtin_shufflevector(z, q[0], 0, 1, 2, 14, 15, 5, 6, 7);
    std::memcpy(values + 24, &z, sizeof z);
    z = __builtin_shufflevector(q[4], q[5], 3, 10, -1, -1, -1, -1, 11, 4);
    z = __builtin_shufflevector(z, q[6], 0, 1, 9, 3, 4, 10, 6, 7);
    z = __builtin_shufflevector(z, q[7], 0, 1, 2, 8, 9, 5, 6, 7);
    std::memcpy(values + 32, &z, sizeof z);
    z = __builtin_shufflevector(q[3], q[2], 5, 14, -1, 15, 6, -1, -1, -1);
    z = __builtin_shufflevector(z, q[1], 0, 1, 15, 3, 4, 5, 6, 7);
    z = __builtin_shufflevector(z, q[4], 0, 1, 2, 3, 4, 13, 6, 7);
    z = __builtin_shufflevector(z, q[5], 0, 1, 2, 3, 4, 5, 12, 7);
    z = __builtin_shufflevector(z, q[6], 0, 1, 2, 3, 4, 5, 6, 11);
    std::memcpy(values + 40, &z, sizeof z);
    z = __builtin_shufflevector(q[7], q[6], 2, 3, 12, -1, -1, -1, -1, -1);
    z = __builtin_shufflevector(z, q[5], 0, 1, 2, 13, 4, 5, 6, 14);
    z = __builtin_shufflevector(z, q[4], 0, 1, 2, 3, 14, 5, 15, 7);
    z = __builtin_shufflevector(z, q[3], 0, 1, 2, 3, 4, 15, 6, 7);
    std::memcpy(values + 48, &z, sizeof z);
    z = __builtin_shufflevector(q[6], q[7], 5, 12, 13, 6, -1, 7, 14, 15);
    z = __builtin_shufflevector(z, q[5], 0, 1, 2, 3, 15, 5, 6, 7);
    std::memcpy(values + 56, &z, sizeof z);
}

// Eight lanes of a table, for sixteen lanes the same eight in both halves.
template <class U>
[[gnu::always_inline]] inline void tableLanes(const uint32_t* eight, U& out) {
    UnsignedLanes h;
    std::memcpy(&h, eight, sizeof h);
    if constexpr (sizeof(U) == sizeof(UnsignedLanes))
        out = h;
    else
        out = __builtin_shufflevector(h, h, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The quantiser on transformed rows (natural order), see transformBlock; the zero values'
// mask bits are collected in low and high (inverted at the end).
template <class V, class U>
[[gnu::always_inline]] inline void quantiseLanes(const V m[8], const Quantiser& q, V quantised[8],
                                                 U& low, U& high) {
    for (int i = 0; i < 8; ++i) {
        U multiplier, half, lowBits, highBits;
        tableLanes(q.multiplier + 8 * i, multiplier);
        tableLanes(q.halfNatural + 8 * i, half);
        tableLanes(kMaskBits.low + 8 * i, lowBits);
        tableLanes(kMaskBits.high + 8 * i, highBits);
        const V c = m[i];
        const V sign = c >> 31;
        const auto n = reinterpret_cast<U>(c < 0 ? -c : c) + half;
        const auto v = reinterpret_cast<V>((n * multiplier) >> 20);
        quantised[i] = (v ^ sign) - sign;
        const auto zero = reinterpret_cast<U>(v == 0);
        low |= zero & lowBits;
        high |= zero & highBits;
    }
}

// A block of one sample value, common in drawings and flat areas: every coefficient but the
// DC one is zero, and the DC one is the constant row's through the column pass.
bool flatBlock(const uint8_t* plane, size_t stride, const Quantiser& q, int32_t values[64],
               uint64_t& nonZero) {
    uint64_t first;
    std::memcpy(&first, plane, sizeof first);
    if (first != (first & 0xFF) * 0x0101010101010101u) return false;
    for (int r = 1; r < 8; ++r) {
        uint64_t row;
        std::memcpy(&row, plane + r * stride, sizeof row);
        if (row != first) return false;
    }
    const int32_t sample = static_cast<int32_t>(first & 0xFF) - 128;
    const int32_t rowDc = (((46341 * (8 * sample)) >> 16) + 1) >> 1;
    const int32_t dc = (((46341 * (8 * rowDc)) >> 16) + 1) >> 1;
    std::memset(values, 0, 64 * sizeof values[0]);
    values[0] = quantise(dc, q, 0);
    nonZero = values[0] != 0 ? 1 : 0;
    return true;
}

}  // namespace

// The fast form of forwardDct + quantise + zigzag order. Both passes run on eight lanes: the
// rows are loaded, turned into columns so that lane r works on row r, transformed, turned
// back and transformed again with lane c on column c. The quantiser works in natural order:
// with n = |c| + half below 4096 (coefficients stay below 1100) and m = ceil(2^20 / d),
// n * m fits 32 bits and (n * m) >> 20 is exactly n / d rounded down, as the error
// n * (m * d - 2^20) < 4096 * 255 stays below 2^20. Lane permutations then put the values in
// zigzag order; the mask comes from the natural order, each position adding its bit.
VISTAREL_VECTOR_CLONES uint64_t transformBlock(const uint8_t* plane, size_t stride,
                                               const Quantiser& q, int32_t values[64]) {
    if (uint64_t nonZero = 0; flatBlock(plane, stride, q, values, nonZero)) return nonZero;
    Lanes m[8];
    for (int r = 0; r < 8; ++r) {
        loadRow(plane + r * stride, m[r]);
        // The blocks to the right are coded next: their rows are asked for in time, as eight
        // or more rows a few kilobytes apart are more streams than the hardware follows.
        __builtin_prefetch(plane + r * stride + 64);
    }
    transpose(m);
    transformLanes(m, -8 * 128);
    transpose(m);
    transformLanes(m);
    Lanes quantised[8];
    UnsignedLanes low = {}, high = {};
    quantiseLanes(m, q, quantised, low, high);
    storeZigzag(quantised, values);
    return ~(orOfLanes(low) | uint64_t{orOfLanes(high)} << 32);
}

#ifdef VISTAREL_WIDE_LANES

namespace {

using WideWords = uint64_t __attribute__((vector_size(16)));
using WideShorts = uint16_t __attribute__((vector_size(32)));

template <int Half>
[[gnu::always_inline]] VISTAREL_WIDE_TARGET inline Lanes halfOf(const Wide& w) {
    return __builtin_shufflevector(w, w, 8 * Half + 0, 8 * Half + 1, 8 * Half + 2, 8 * Half + 3,
                                   8 * Half + 4, 8 * Half + 5, 8 * Half + 6, 8 * Half + 7);
}

template <int Half>
[[gnu::always_inline]] VISTAREL_WIDE_TARGET inline uint64_t maskOf(const UnsignedWide& low,
                                                                   const UnsignedWide& high) {
    const auto l =
        reinterpret_cast<UnsignedLanes>(halfOf<Half>(reinterpret_cast<const Wide&>(low)));
    const auto h =
        reinterpret_cast<UnsignedLanes>(halfOf<Half>(reinterpret_cast<const Wide&>(high)));
    return ~(orOfLanes(l) | uint64_t{orOfLanes(h)} << 32);
}

// transformBlock on two blocks at once, one in each half of sixteen lanes.
VISTAREL_WIDE_TARGET void transformPairWide(const uint8_t* a, const uint8_t* b, size_t stride,
                                            const Quantiser& q, int32_t values[2][64],
                                            uint64_t nonZero[2]) {
    Wide m[8];
    for (int r = 0; r < 8; ++r) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + r * stride, sizeof wa);
        std::memcpy(&wb, b + r * stride, sizeof wb);
        const WideWords words = {wa, wb};
        // Widened in two steps, each one instruction.
        const auto shorts = __builtin_convertvector(reinterpret_cast<Bytes16>(words), WideShorts);
        m[r] = __builtin_convertvector(shorts, Wide);
    }
    transposeWide(m);
    transformLanes(m, -8 * 128);
    transposeWide(m);
    transformLanes(m);
    Wide quantised[8];
    UnsignedWide low = {}, high = {};
    quantiseLanes(m, q, quantised, low, high);
    Lanes first[8], second[8];
    for (int i = 0; i < 8; ++i) {
        first[i] = halfOf<0>(quantised[i]);
        second[i] = halfOf<1>(quantised[i]);
    }
    storeZigzag(first, values[0]);
    storeZigzag(second, values[1]);
    nonZero[0] = maskOf<0>(low, high);
    nonZero[1] = maskOf<1>(low, high);
}

}  // namespace

void transformBlockPair(const uint8_t* a, const uint8_t* b, size_t stride, const Quantiser& q,
                        int32_t values[2][64], uint64_t nonZero[2]) {
    uint64_t flat = 0;
    if (haveWideLanes() && !flatBlock(a, stride, q, values[0], flat) &&
        !flatBlock(b, stride, q, values[1], flat)) {
        transformPairWide(a, b, stride, q, values, nonZero);
        return;
    }
    nonZero[0] = transformBlock(a, stride, q, values[0]);
    nonZero[1] = transformBlock(b, stride, q, values[1]);
}

#else

void transformBlockPair(const uint8_t* a, const uint8_t* b, size_t stride, const Quantiser& q,
                        int32_t values[2][64], uint64_t nonZero[2]) {
    nonZero[0] = transformBlock(a, stride, q, values[0]);
    nonZero[1] = transformBlock(b, stride, q, values[1]);
}

#endif

}  // namespace vistarel::formats::jpeg
