// Colour reduction of true-colour pictures to at most 256 palette colours: a 32x32x32 colour
// histogram, median cut over it, and the map from histogram cell to palette index.
// The method is described at the top of median_cut.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/common/progress.h"

namespace vistarel::processing {

inline constexpr size_t kHistogramCells = 32768;
inline constexpr unsigned kMaxPaletteColours = 256;

// Cell of a colour: 5 bits each of red, green and blue, red the most significant.
inline uint32_t histogramCell(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{red} >> 3) << 10 | (uint32_t{green} >> 3) << 5 | (uint32_t{blue} >> 3);
}

struct PaletteColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

struct MedianCutPalette {
    std::array<PaletteColour, kMaxPaletteColours> colours{};
    unsigned count = 0;  // entries produced, 1..256 for a non-empty histogram
};

// Chooses at most `colours` (a power of two up to 256) palette colours for the pixels counted in
// `histogram` (kHistogramCells counters, `total` = their sum). Polls `progress` once a box as
// the colour choice has always done, but cannot be stopped: it is quick.
MedianCutPalette medianCut(const uint32_t* histogram, uint64_t total, unsigned colours = 256,
                           common::Progress* progress = nullptr);

// Palette index nearest to the cell's colour (squared distance from the cell's lowest corner;
// the lowest index wins a tie). Only the `count` entries produced are searched.
uint8_t nearestEntry(const MedianCutPalette& palette, uint32_t cell);

// Turns the histogram into the cell-to-index map: every cell with pixels gets the index of its
// nearest entry; cells without pixels get 0. Polls with t * 100 / 32768 and stops when the user
// cancels (returns false; the map is then incomplete).
bool buildCellMap(const uint32_t* histogram, const MedianCutPalette& palette,
                  std::array<uint8_t, kHistogramCells>& map, common::Progress* progress);

}  // namespace vistarel::processing
