// Eight 32-bit lanes for the transforms of the JPEG reader and writer: GCC vector types, which
// the AVX2 build keeps in one register each and the plain build in two. Also the sample order
// of the colour rows both hand over.
#pragma once

#include <cstdint>

namespace vistarel::formats::jpeg {

using Lanes = int32_t __attribute__((vector_size(32)));
using UnsignedLanes = uint32_t __attribute__((vector_size(32)));

// The order of the three samples of a colour pixel in a row: our pictures keep B,G,R, files
// such as PPM hold R,G,B.
enum class SampleOrder { Bgr, Rgb };

// The rows of an 8x8 matrix turned into its columns, in three rounds of pairwise shuffles
// (32-bit, 64-bit and 128-bit pieces), each one instruction on AVX2.
[[gnu::always_inline]] inline void transpose(Lanes m[8]) {
    Lanes t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 2 * j + 1] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    for (int j = 0; j < 4; ++j) {
        m[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

}  // namespace vistarel::formats::jpeg
