// Integer forward DCT and quantisation of the JPEG writer.
//
// The one-dimensional transform runs over the rows, then over the columns, with the same
// constants as the reader's inverse: cos(pi/4), cos(pi/8), sin(pi/8) times 65536 for the
// even part; cos and sin of pi/16 and 3pi/16 times 16384 for the odd part, whose inputs are
// scaled by 4. Samples are -128..127, so 32 bits never overflow, and no coefficient exceeds
// 1100 in magnitude (each pass grows values by less than a factor of three).

#include "core/common/target_clones.h"
#include "core/formats/jpeg_encoder_internal.h"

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
        q.reciprocalHigh[k] = static_cast<uint32_t>(q.reciprocal[k] >> 16);
        q.reciprocalLow[k] = static_cast<uint32_t>(q.reciprocal[k] & 0xFFFF);
        q.half32[k] = q.half[k];
    }
}

// The fast form of forwardDct + quantise + zigzag order. The row pass runs row by row; the
// column pass and the quantiser run on all lanes at once. The quantiser splits
// (n * reciprocal) >> 32 into (n * high + ((n * low) >> 16)) >> 16, the same value by the
// nesting of floor divisions; with n = |c| + half below 32896 no product leaves 32 bits
// (the high half is 65536 only for divisor 1, where half is 0).
VISTAREL_VECTOR_CLONES uint64_t transformBlock(const uint8_t* plane, size_t stride,
                                               const Quantiser& q, int32_t values[64]) {
    alignas(32) int32_t block[64];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) block[8 * r + c] = int32_t{plane[r * stride + c]} - 128;
    for (int r = 0; r < 8; ++r) transform(block + 8 * r, 1);
    for (int c = 0; c < 8; ++c) {
        const int32_t x0 = block[c], x1 = block[8 + c], x2 = block[16 + c], x3 = block[24 + c];
        const int32_t x4 = block[32 + c], x5 = block[40 + c], x6 = block[48 + c];
        const int32_t x7 = block[56 + c];
        const int32_t s07 = x0 + x7, s34 = x3 + x4, s16 = x1 + x6, s25 = x2 + x5;
        const int32_t outer = s07 + s34;
        const int32_t e = s16 - s25, dd = s07 - s34;
        const int32_t cc = 4 * (x0 - x7), l = 4 * (x3 - x4);
        const int32_t p = (46341 * ((x1 - x6) - (x2 - x5)) + 8192) >> 14;
        const int32_t qq = (46341 * ((x1 - x6) + (x2 - x5)) + 8192) >> 14;
        const int32_t L = l + p, Q = cc + qq, c2 = cc - qq, l2 = l - p;
        block[c] = (((46341 * (outer + s16 + s25)) >> 16) + 1) >> 1;
        block[32 + c] = (((46341 * (outer - s16 - s25)) >> 16) + 1) >> 1;
        block[16 + c] = (((25080 * e + 60547 * dd) >> 16) + 1) >> 1;
        block[48 + c] = (((25080 * dd - 60547 * e) >> 16) + 1) >> 1;
        block[8 + c] = (((16069 * Q + 3196 * L) >> 16) + 1) >> 1;
        block[56 + c] = (((3196 * Q - 16069 * L) >> 16) + 1) >> 1;
        block[40 + c] = (((9102 * c2 + 13623 * l2) >> 16) + 1) >> 1;
        block[24 + c] = (((13623 * c2 - 9102 * l2) >> 16) + 1) >> 1;
    }
    const uint8_t* natural = kNaturalOrder.data();
    int32_t zigzag[64];
    for (int k = 0; k < 64; ++k) zigzag[k] = block[natural[k]];
    uint8_t nonZero[64];
    for (int k = 0; k < 64; ++k) {
        const int32_t c = zigzag[k];
        const auto n = static_cast<uint32_t>(c < 0 ? -c : c) + q.half32[k];
        const uint32_t v = (n * q.reciprocalHigh[k] + ((n * q.reciprocalLow[k]) >> 16)) >> 16;
        const auto value = static_cast<int32_t>(v);
        values[k] = c < 0 ? -value : value;
        nonZero[k] = v != 0;
    }
    // Eight flags (0 or 1) per word, gathered into one byte by a multiplication.
    uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t flags = 0;
        for (int j = 0; j < 8; ++j) flags |= uint64_t{nonZero[8 * i + j]} << (8 * j);
        mask |= ((flags * 0x0102040810204080u) >> 56) << (8 * i);
    }
    return mask;
}

}  // namespace vistarel::formats::jpeg
