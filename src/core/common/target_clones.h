// Hot row loops get a second, AVX2 build on x86-64, chosen once at load time; elsewhere the
// plain build serves.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define VISTAREL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VISTAREL_VECTOR_CLONES
#endif
