/*
 * Turns rows of pixels into levels, sends grey bytes through a level table and scales true-colour
 * bytes by a factor for their level. scaleFactors has to run before scaleRow, since it turns the
 * level table into the fixed-point factors that both builds read. Where vector builds are compiled
 * in, levelRow, mapRow and scaleRow ask haveVector on each call which build to use. The vector
 * loops take whole blocks and leave the end of the row to the plain build, so one row can mix both
 * and they must agree to the byte. mapRow and scaleRow overwrite the row in place.
 */
#include "core/processing/histogram_equalise_kernels.h"

#include "core/processing/pixel_access.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define VISTAREL_EQUALISE_AVX512 1
// GCC 12 takes the deliberately undefined upper halves inside the conversion intrinsics for
// uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace vistarel::processing::equalise {

// Splits the rounded-up factor of each level into three byte tables, because the vector lookup
// works on bytes. With table[100] = 150, k is 98304 = 1.5 * 65536, so whole is 1 and the fraction
// 0x8000: byte 100 becomes 100 + 50 = 150, and byte 200 would reach 300 and is held at 255.
ScaleFactors scaleFactors(const std::array<uint8_t, 256>& table, bool withLookup) {
    ScaleFactors f;
    f.whole[0] = 1;  // level 0: the bytes stay
    for (unsigned level = 1; level < 256; ++level) {
        // At most 255 * 65536: the whole part fits a byte.
        const uint32_t k = (uint32_t{table[level]} * 65536u + level - 1) / level;
        f.whole[level] = static_cast<uint8_t>(k >> 16);
        f.fractionLow[level] = static_cast<uint8_t>(k);
        f.fractionHigh[level] = static_cast<uint8_t>(k >> 8);
    }
    // Must follow the loop above, as scaleByte reads the finished factors. The table takes 64 KiB,
    // one run of 256 bytes per level; left empty, it tells scaleRowPlain to compute instead.
    if (withLookup) {
        f.scaled.resize(256 * 256);
        for (unsigned level = 0; level < 256; ++level)
            for (unsigned b = 0; b < 256; ++b)
                f.scaled[256 * level + b] =
                    scaleByte(static_cast<uint8_t>(b), static_cast<uint8_t>(level), f);
    }
    return f;
}

// The __restrict promise means levels must not overlap row.
VISTAREL_VECTOR_CLONES void levelRowPlain(const uint8_t* __restrict row, size_t width,
                                          uint8_t* __restrict levels) {
    for (size_t x = 0; x < width; ++x)
        levels[x] = levelOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
}

void mapRowPlain(uint8_t* row, size_t count, const std::array<uint8_t, 256>& table) {
    const std::array<uint8_t, 256> t = table;  // a local copy: stores to row cannot change it
    for (size_t i = 0; i < count; ++i) row[i] = t[row[i]];
}

void scaleRowPlain(uint8_t* row, size_t width, const ScaleFactors& f) {
    if (!f.scaled.empty()) {
        for (size_t x = 0; x < width; ++x) {
            uint8_t* px = row + 3 * x;
            // The level is taken from all three bytes before the first is overwritten; s then
            // stays on that level's run of 256 entries.
            const uint8_t* s = f.scaled.data() + 256 * levelOf(px[0], px[1], px[2]);
            px[0] = s[px[0]];
            px[1] = s[px[1]];
            px[2] = s[px[2]];
        }
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        uint8_t* px = row + 3 * x;
        // Kept in a local because the loop below changes the bytes it was computed from.
        const uint8_t level = levelOf(px[0], px[1], px[2]);
        for (int k = 0; k < 3; ++k) px[k] = scaleByte(px[k], level, f);
    }
}

#if defined(VISTAREL_EQUALISE_AVX512)

namespace {

// Set per function, so the rest of the file needs no AVX-512 and can run on processors without it.
#define VISTAREL_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte indices into 96 bytes (32 pixels) held in two registers.
struct Indices {
    alignas(64) uint8_t blueGreen[64];    // pairs (B, G) of pixels 0..31
    alignas(64) uint8_t red[64];          // (R, -) of pixels 0..31; the odd bytes are zeroed
    alignas(64) uint8_t whole[3][64];     // 16-bit lanes of output chunk j: the pixel of each byte
    alignas(64) uint8_t fraction[3][64];  // the same, low byte from one table, high from another
};

// Bit 6 of an index selects the second register of a two-register permute, so 64..95 reach the
// last 32 bytes. Pixel 21 straddles the two: blue is index 63, green 64 and red 65.
constexpr Indices makeIndices() {
    Indices ix{};
    for (unsigned i = 0; i < 32; ++i) {
        ix.blueGreen[2 * i] = static_cast<uint8_t>(3 * i);
        ix.blueGreen[2 * i + 1] = static_cast<uint8_t>(3 * i + 1);
        ix.red[2 * i] = static_cast<uint8_t>(3 * i + 2);
    }
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned l = 0; l < 32; ++l) {
            // Lane l of chunk j holds byte 32 * j + l of the block, and three successive bytes
            // share a pixel: chunk 1 starts at byte 32, the red of pixel 10.
            const auto pixel = static_cast<uint8_t>((32 * j + l) / 3);
            ix.whole[j][2 * l] = pixel;
            ix.fraction[j][2 * l] = pixel;
            ix.fraction[j][2 * l + 1] = static_cast<uint8_t>(64 + pixel);
        }
    return ix;
}
constexpr Indices kIndices = makeIndices();
constexpr __mmask64 kEvenBytes = 0x5555555555555555ull;

VISTAREL_AVX512_TARGET inline __m512i load(const uint8_t* p) {
    return _mm512_loadu_si512(static_cast<const void*>(p));
}

// table[idx] for 64 byte indices; the table is four registers of 64 entries.
VISTAREL_AVX512_TARGET inline __m512i lookup(__m512i idx, const __m512i* t) {
    // The permute ignores bit 7 of an index, so both halves of the table are read and that bit
    // then picks the result. Index 200 reads entry 72 of each pair, and the high one, entry 8 of
    // t[3], is kept.
    const __m512i low = _mm512_permutex2var_epi8(t[0], idx, t[1]);
    const __m512i high = _mm512_permutex2var_epi8(t[2], idx, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), low, high);
}

VISTAREL_AVX512_TARGET inline void loadTable(const uint8_t* table, __m512i* t) {
    for (int i = 0; i < 4; ++i) t[i] = load(table + 64 * i);
}

// Levels of the 32 pixels in v0 (bytes 0..63) and v1 (bytes 64..95): the weighted sum from
// two multiply-adds of byte pairs, then the same multiply and shift as levelOfWeighted.
VISTAREL_AVX512_TARGET inline __m256i levels32(__m512i v0, __m512i v1) {
    const __m512i blueGreen = _mm512_permutex2var_epi8(v0, load(kIndices.blueGreen), v1);
    const __m512i red = _mm512_maskz_permutex2var_epi8(kEvenBytes, v0, load(kIndices.red), v1);
    // The weights are signed bytes and the pair sums signed 16-bit, which is enough: blue and
    // green reach at most 255 * 70 = 17850, and with red the sum is at most 25500.
    const __m512i weighted =
        _mm512_add_epi16(_mm512_maddubs_epi16(blueGreen, _mm512_set1_epi16(11 | (59 << 8))),
                         _mm512_maddubs_epi16(red, _mm512_set1_epi16(30)));
    // The high half of the product is a shift by 16, and 6 more make the 22 of the plain build.
    // The cast only keeps the bit pattern of 41944, which the unsigned multiply reads back in
    // full.
    const __m512i level = _mm512_srli_epi16(
        _mm512_mulhi_epu16(weighted, _mm512_set1_epi16(static_cast<int16_t>(41944))), 6);
    return _mm512_cvtepi16_epi8(level);
}

VISTAREL_AVX512_TARGET void levelRowVector(const uint8_t* row, size_t width, uint8_t* levels) {
    size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* s = row + 3 * x;
        const __m512i v0 = load(s);
        // Loads just 32 bytes, so a block touches exactly its 96 bytes and never reads past the
        // row.
        const __m512i v1 =
            _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + x), levels32(v0, v1));
    }
    // Up to 31 pixels remain, or the whole row when it is narrower than 32: width 70 leaves 6.
    levelRowPlain(row + 3 * x, width - x, levels + x);
}

VISTAREL_AVX512_TARGET void mapRowVector(uint8_t* row, size_t count,
                                         const std::array<uint8_t, 256>& table) {
    __m512i t[4];
    loadTable(table.data(), t);
    size_t i = 0;
    for (; i + 64 <= count; i += 64)
        _mm512_storeu_si512(static_cast<void*>(row + i), lookup(load(row + i), t));
    mapRowPlain(row + i, count - i, table);
}

VISTAREL_AVX512_TARGET void scaleRowVector(uint8_t* row, size_t width, const ScaleFactors& f) {
    __m512i whole[4], low[4], high[4];
    loadTable(f.whole.data(), whole);
    loadTable(f.fractionLow.data(), low);
    loadTable(f.fractionHigh.data(), high);
    size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        uint8_t* s = row + 3 * x;
        const __m512i v0 = load(s);
        const __m512i v1 =
            _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64)));
        // The upper 32 bytes are zero and look up level 0; no index below selects them, as pixel
        // numbers stop at 31.
        const __m512i level = _mm512_zextsi256_si512(levels32(v0, v1));
        const __m512i w = lookup(level, whole), fl = lookup(level, low), fh = lookup(level, high);
        const __m256i chunk[3] = {_mm512_castsi512_si256(v0), _mm512_extracti64x4_epi64(v0, 1),
                                  _mm512_castsi512_si256(v1)};
        __m256i out[3];
        for (int j = 0; j < 3; ++j) {
            // Zeroed odd bytes widen each whole part to 16 bits.
            const __m512i kw =
                _mm512_maskz_permutexvar_epi8(kEvenBytes, load(kIndices.whole[j]), w);
            // Joins the low and high fraction bytes of a pixel into one 16-bit lane.
            const __m512i kf = _mm512_permutex2var_epi8(fl, load(kIndices.fraction[j]), fh);
            const __m512i b = _mm512_cvtepu8_epi16(chunk[j]);
            // Cannot wrap in 16 bits: at most 255 * 255 + 254 = 65279.
            const __m512i q =
                _mm512_add_epi16(_mm512_mullo_epi16(b, kw), _mm512_mulhi_epu16(b, kf));
            out[j] = _mm512_cvtusepi16_epi8(q);  // saturates at 255
        }
        // Storing in place is fine here, since the block's source bytes were all loaded into v0
        // and v1 beforehand.
        _mm512_storeu_si512(static_cast<void*>(s),
                            _mm512_inserti64x4(_mm512_zextsi256_si512(out[0]), out[1], 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + 64), out[2]);
    }
    scaleRowPlain(row + 3 * x, width - x, f);
}

// All three extensions are required because the vector functions are compiled for all three. The
// answer is worked out on the first call and kept.
bool haveVector() {
    static const bool yes = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return yes;
}

}  // namespace

bool vectorKernels() { return haveVector(); }

void levelRow(const uint8_t* row, size_t width, uint8_t* levels) {
    if (haveVector())
        levelRowVector(row, width, levels);
    else
        levelRowPlain(row, width, levels);
}

void mapRow(uint8_t* row, size_t count, const std::array<uint8_t, 256>& table) {
    if (haveVector())
        mapRowVector(row, count, table);
    else
        mapRowPlain(row, count, table);
}

void scaleRow(uint8_t* row, size_t width, const ScaleFactors& f) {
    if (haveVector())
        scaleRowVector(row, width, f);
    else
        scaleRowPlain(row, width, f);
}

#else

// Without the vector builds this is always false, and the row functions pass straight to the plain
// ones.
bool vectorKernels() { return false; }
void levelRow(const uint8_t* row, size_t width, uint8_t* levels) {
    levelRowPlain(row, width, levels);
}
void mapRow(uint8_t* row, size_t count, const std::array<uint8_t, 256>& table) {
    mapRowPlain(row, count, table);
}
void scaleRow(uint8_t* row, size_t width, const ScaleFactors& f) { scaleRowPlain(row, width, f); }

#endif

}  // namespace vistarel::processing::equalise
