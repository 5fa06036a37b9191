// Row kernels of the histogram equalisation, shared by the operation and its tests.
//
// Each kernel has a plain build and, on x86-64 processors with AVX-512 byte permutes, a
// vector build chosen at run time; both give the same bytes, which the tests check over the
// whole input range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistarel::processing::equalise {

// (11 B + 59 G + 30 R) / 100 for a weighted sum up to 25500, as a multiply and shift:
// (w * 41944) >> 22 equals w / 100 for every w in 0..43698.
inline uint8_t levelOfWeighted(uint32_t weighted) {
    return static_cast<uint8_t>((weighted * 41944u) >> 22);
}
inline uint8_t levelOf(uint8_t blue, uint8_t green, uint8_t red) {
    return levelOfWeighted(11u * blue + 59u * green + 30u * red);
}

// min(255, table[L] * b / L) for a pixel of level L as a fixed-point factor k[L] =
// ceil(table[L] * 65536 / L), split into its whole part (at most 255) and its 16-bit
// fraction: the scaled byte is b * whole + ((b * fraction) >> 16). The rounding up adds less
// than b / 65536 < 1/255 <= 1/L to the true quotient, whose fractional part is a multiple of
// 1/L, so the integer part never changes. Level 0 keeps its bytes (factor 1).
// Without the vector build the scaled bytes are looked up instead: scaled[256 L + b].
struct ScaleFactors {
    std::array<uint8_t, 256> whole{};
    std::array<uint8_t, 256> fractionLow{};
    std::array<uint8_t, 256> fractionHigh{};
    std::vector<uint8_t> scaled;  // empty unless asked for
};
ScaleFactors scaleFactors(const std::array<uint8_t, 256>& table, bool withLookup);

inline uint8_t scaleByte(uint8_t b, uint8_t level, const ScaleFactors& f) {
    const uint32_t fraction = f.fractionLow[level] | (uint32_t{f.fractionHigh[level]} << 8);
    const uint32_t q = uint32_t{b} * f.whole[level] + ((uint32_t{b} * fraction) >> 16);
    return static_cast<uint8_t>(q < 255 ? q : 255);
}

// Level of each of `width` true-colour pixels (B, G, R bytes) into levels[0..width-1].
void levelRow(const uint8_t* row, size_t width, uint8_t* levels);

// row[i] = table[row[i]] for i < count.
void mapRow(uint8_t* row, size_t count, const std::array<uint8_t, 256>& table);

// Scales the three bytes of each of `width` true-colour pixels by the factor of its level.
// The plain build uses the lookup table when there is one.
void scaleRow(uint8_t* row, size_t width, const ScaleFactors& f);

// Whether the vector builds are in use on this machine (and so no lookup table is needed).
bool vectorKernels();

// The plain builds, for the tests to compare against.
void levelRowPlain(const uint8_t* row, size_t width, uint8_t* levels);
void mapRowPlain(uint8_t* row, size_t count, const std::array<uint8_t, 256>& table);
void scaleRowPlain(uint8_t* row, size_t width, const ScaleFactors& f);

}  // namespace vistarel::processing::equalise
