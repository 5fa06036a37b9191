// Constant tables shared by the JPEG decoder and encoder: the zigzag order, the example
// quantisation tables and the typical Huffman tables of the JPEG standard's annex K.
#pragma once

#include <array>
#include <cstdint>

namespace vistarel::formats::jpeg {

// Marker codes (the byte after 0xFF).
enum Marker : uint8_t {
    kSof0 = 0xC0,
    kSof1 = 0xC1,
    kDht = 0xC4,
    kJpg = 0xC8,
    kDac = 0xCC,
    kRst0 = 0xD0,
    kRst7 = 0xD7,
    kSoi = 0xD8,
    kEoi = 0xD9,
    kSos = 0xDA,
    kDqt = 0xDB,
    kDri = 0xDD,
    kApp0 = 0xE0,
    kCom = 0xFE,
    kTem = 0x01,
};

// Walks the anti-diagonals of the 8x8 block alternately up and down: the natural (row-major)
// position of each zigzag index, then 16 entries of 63.
constexpr std::array<uint8_t, 80> makeNaturalOrder() {
    std::array<uint8_t, 80> order{};
    int k = 0;
    for (int s = 0; s < 15; ++s) {
        if (s % 2 == 0) {
            for (int row = s < 8 ? s : 7; row >= 0 && s - row < 8; --row)
                order[k++] = static_cast<uint8_t>(row * 8 + (s - row));
        } else {
            for (int col = s < 8 ? s : 7; col >= 0 && s - col < 8; --col)
                order[k++] = static_cast<uint8_t>((s - col) * 8 + col);
        }
    }
    for (; k < 80; ++k) order[k] = 63;
    return order;
}

// Natural (row-major) position of each zigzag index; 16 extra entries point at 63 so that a
// run that overshoots during decoding still lands inside the block.
extern const std::array<uint8_t, 64 + 16> kNaturalOrder;
// The same positions in the transposed (column-major) block: column * 8 + row.
extern const std::array<uint8_t, 64 + 16> kTransposedOrder;

// Annex K example tables, natural order.
extern const std::array<uint8_t, 64> kLuminanceQuant;
extern const std::array<uint8_t, 64> kChrominanceQuant;

struct HuffmanCounts {
    uint8_t counts[16];  // number of codes of length 1..16
    const uint8_t* symbols;
    int symbolCount;
};

extern const HuffmanCounts kLuminanceDc;
extern const HuffmanCounts kLuminanceAc;
extern const HuffmanCounts kChrominanceDc;
extern const HuffmanCounts kChrominanceAc;

}  // namespace vistarel::formats::jpeg
