// Integer forward DCT and quantisation of the JPEG writer.
//
// The one-dimensional transform runs over the rows, then over the columns, with the same
// constants as the reader's inverse: cos(pi/4), cos(pi/8), sin(pi/8) times 65536 for the
// even part; cos and sin of pi/16 and 3pi/16 times 16384 for the odd part, whose inputs are
// scaled by 4. Samples are -128..127, so 32 bits never overflow.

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
    }
}

}  // namespace vistarel::formats::jpeg
