#include "core/processing/mirror.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
// GCC 12 takes the deliberately undefined source of the byte-permute intrinsics for an
// uninitialised variable.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

constexpr std::array<uint8_t, 256> makeBitReversal() {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b)) r |= 0x80u >> b;
        t[i] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kBitReversed = makeBitReversal();

// Reverses the first `width` pixels of a black-and-white row. The bytes are reversed
// bit-for-bit into `tmp`, which leaves the row's padding at the front; shifting left by the
// padding count puts pixel 0 back at the top bit. The padding bits of the last byte keep their
// old values.
void mirrorBitRow(uint8_t* row, size_t width, uint8_t* tmp) {
    const size_t bytes = (width + 7) / 8;
    const unsigned pad = static_cast<unsigned>(bytes * 8 - width);
    for (size_t i = 0; i < bytes; ++i) tmp[i] = kBitReversed[row[bytes - 1 - i]];
    tmp[bytes] = 0;
    const uint8_t keep = static_cast<uint8_t>((1u << pad) - 1);  // padding bits of the last byte
    const uint8_t oldLast = row[bytes - 1];
    for (size_t i = 0; i < bytes; ++i)
        row[i] = pad ? static_cast<uint8_t>((tmp[i] << pad) | (tmp[i + 1] >> (8 - pad))) : tmp[i];
    row[bytes - 1] = static_cast<uint8_t>((row[bytes - 1] & ~keep) | (oldLast & keep));
}

// Both halves are swapped in one pass with plain indexed loops, which the compiler turns
// into reversed vector loads and stores.
VISTAREL_VECTOR_CLONES void mirrorByteRow(uint8_t* __restrict row, size_t width) {
    const size_t half = width / 2;
    uint8_t* __restrict end = row + width - 1;
    for (size_t i = 0; i < half; ++i) {
        const uint8_t a = row[i];
        row[i] = end[-static_cast<ptrdiff_t>(i)];
        end[-static_cast<ptrdiff_t>(i)] = a;
    }
}

// Pixels are moved as 4-byte words into a row buffer (one byte more than the row): each
// word's fourth byte is the next pixel's first and is overwritten by the next store. The
// rightmost pixel has no byte after it inside the row and goes byte by byte. Pixels from
// `first` on; returns nothing, fills tmp[3 * first ...].
void mirrorTrueColourWords(const uint8_t* row, size_t width, size_t first, uint8_t* tmp) {
    const size_t bytes = 3 * width;
    if (first == 0) {
        std::memcpy(tmp, row + bytes - 3, 3);
        first = 1;
    }
    for (size_t x = first; x < width; ++x) {
        uint32_t word;
        std::memcpy(&word, row + bytes - 3 - 3 * x, 4);
        std::memcpy(tmp + 3 * x, &word, 4);
    }
}

#if defined(__x86_64__)
// Five pixels a step: 16 bytes loaded from one byte before the five source pixels (so the
// load stays inside the row), their order reversed by one byte shuffle, 16 bytes stored (the
// last one is overwritten by the next step). Returns the first pixel left to the caller.
__attribute__((target("ssse3"))) size_t mirrorTrueColourSsse3(const uint8_t* row, size_t width,
                                                              uint8_t* tmp) {
    const __m128i reverse5 = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0);
    size_t x = 0;
    for (; x + 6 <= width; x += 5) {
        const uint8_t* src = row + 3 * (width - 5 - x) - 1;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + 3 * x), _mm_shuffle_epi8(v, reverse5));
    }
    return x;
}

// In place, 21 pixels (63 bytes) from each end a step: both blocks loaded, their pixel order
// reversed by one byte permute each, and stored at the other end. Masked loads and stores
// keep every access inside the two blocks. Returns the pixels done from each end; the
// middle (fewer than 42 pixels) is left to the caller.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t mirrorTrueColourAvx512(uint8_t* row,
                                                                                     size_t width) {
    alignas(64) uint8_t order[64] = {};
    for (unsigned j = 0; j < 21; ++j)
        for (unsigned c = 0; c < 3; ++c) order[3 * j + c] = static_cast<uint8_t>(3 * (20 - j) + c);
    const __m512i reverse21 = _mm512_load_si512(order);
    const __mmask64 block = (__mmask64{1} << 63) - 1;
    size_t i = 0;
    for (; 2 * (i + 21) <= width; i += 21) {
        uint8_t* left = row + 3 * i;
        uint8_t* right = row + 3 * (width - i - 21);
        const __m512i a = _mm512_maskz_loadu_epi8(block, left);
        const __m512i b = _mm512_maskz_loadu_epi8(block, right);
        _mm512_mask_storeu_epi8(left, block, _mm512_permutexvar_epi8(reverse21, b));
        _mm512_mask_storeu_epi8(right, block, _mm512_permutexvar_epi8(reverse21, a));
    }
    return i;
}

bool haveSsse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

bool haveAvx512Vbmi() {
    static const bool yes = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return yes;
}
#endif

void mirrorTrueColourRow(uint8_t* row, size_t width, uint8_t* tmp) {
#if defined(__x86_64__)
    if (haveAvx512Vbmi()) {
        const size_t done = mirrorTrueColourAvx512(row, width);
        for (size_t x = done, y = width - 1 - done; x < y && y < width; ++x, --y) {
            uint8_t* a = row + 3 * x;
            uint8_t* b = row + 3 * y;
            for (int c = 0; c < 3; ++c) std::swap(a[c], b[c]);
        }
        return;
    }
#endif
    size_t done = 0;
#if defined(__x86_64__)
    if (haveSsse3()) done = mirrorTrueColourSsse3(row, width, tmp);
#endif
    mirrorTrueColourWords(row, width, done, tmp);
    std::memcpy(row, tmp, 3 * width);
}

common::Outcome mirrorHorizontal(Picture& p) {
    const size_t width = p.width(), height = p.height();
    std::vector<uint8_t> tmp;
    try {
        tmp.resize(p.pictureType == PictureType::BlackWhite ? (width + 7) / 8 + 1 : 3 * width + 1);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        switch (p.pictureType) {
            case PictureType::BlackWhite:
                mirrorBitRow(row, width, tmp.data());
                break;
            case PictureType::TrueColour:
                mirrorTrueColourRow(row, width, tmp.data());
                break;
            default:
                mirrorByteRow(row, width);
                break;
        }
    }
    return common::Outcome::done();
}

}  // namespace

common::Outcome mirrorPicture(Picture& p, MirrorAxis axis) {
    if (!buffersFit(p)) return notForThisPicture();
    if (axis == MirrorAxis::Horizontal) return mirrorHorizontal(p);
    return document::flipRows(p.pixels.data(), p.height(), p.stride() * p.height())
               ? common::Outcome::done()
               : common::Outcome::outOfMemory();
}

common::Outcome mirrorCommand(Picture& p, MirrorAxis axis) {
    if (!buffersFit(p)) return notForThisPicture();
    document::saveUndo(p);
    p.pictureModified = true;
    return mirrorPicture(p, axis);
}

}  // namespace vistarel::processing
