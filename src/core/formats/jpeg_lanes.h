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

// A build with VISTAREL_NO_WIDE_LANES defined keeps to eight lanes everywhere (to measure
// what the sixteen give).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VISTAREL_NO_WIDE_LANES)
#define VISTAREL_WIDE_LANES 1
// Sixteen 32-bit lanes: two 8x8 blocks side by side, block A in lanes 0..7 and block B in
// lanes 8..15, where the processor has them (see haveWideLanes).
#define VISTAREL_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

using Wide = int32_t __attribute__((vector_size(64)));
using UnsignedWide = uint32_t __attribute__((vector_size(64)));

// Whether the functions built for sixteen lanes may run here; checked once.
inline bool haveWideLanes() {
    static const bool have =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return have;
}

// transpose() on both halves at once.
[[gnu::always_inline]] VISTAREL_WIDE_TARGET inline void transposeWide(Wide m[8]) {
    Wide t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12,
                                       28, 13, 29);
        t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11,
                                           27, 14, 30, 15, 31);
    }
    for (int i = 0; i < 8; i += 4) {
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 16, 17, 4, 5, 20,
                                                   21, 8, 9, 24, 25, 12, 13, 28, 29);
            u[i + 2 * j + 1] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 18, 19, 6, 7,
                                                       22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        }
    }
    for (int j = 0; j < 4; ++j) {
        m[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24,
                                       25, 26, 27);
        m[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14,
                                           15, 28, 29, 30, 31);
    }
}
#endif

}  // namespace vistarel::formats::jpeg
