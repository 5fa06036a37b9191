// The inverse DCT exactly as written down, for checking the decoder's faster passes against.
#pragma once

#include <cstdint>

namespace jpegtest {

// One pass in 64 bits with 16-bit stores: rows with step 1, columns with step 8.
inline void referenceIdctPass(int16_t* d, int step) {
    auto R = [](int64_t v) { return (v + 8192) >> 14; };
    auto O = [](int64_t v) { return static_cast<int16_t>((v + 65536) >> 17); };
    const int64_t x0 = d[0], x1 = d[step], x2 = d[2 * step], x3 = d[3 * step], x4 = d[4 * step],
                  x5 = d[5 * step], x6 = d[6 * step], x7 = d[7 * step];
    const int64_t A = 25080 * x6 + 60547 * x2, C = 46341 * (x0 + x4);
    const int64_t B = 25080 * x2 - 60547 * x6, D = 46341 * (x0 - x4);
    const int64_t a0 = C + A, a3 = C - A, a1 = D + B, a2 = D - B;
    const int64_t p = R(46341 * (x3 - x5)), q = R(46341 * (x3 + x5));
    const int64_t u0 = 4 * x7 + p, w0 = 4 * x7 - p, u1 = 4 * x1 + q, w1 = 4 * x1 - q;
    const int64_t b0 = 16069 * u1 + 3196 * u0, b3 = 3196 * u1 - 16069 * u0;
    const int64_t b1 = 9102 * w1 + 13623 * w0, b2 = 13623 * w1 - 9102 * w0;
    const int16_t y[8] = {O(a0 + b0), O(a1 + b2), O(a2 + b1), O(a3 + b3),
                          O(a3 - b3), O(a2 - b1), O(a1 - b2), O(a0 - b0)};
    for (int i = 0; i < 8; ++i) d[i * step] = y[i];
}

}  // namespace jpegtest
