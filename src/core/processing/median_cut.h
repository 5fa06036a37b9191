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

// One histogram cell: its pixel count and, per channel, the sum of the 3 low bits the cell
// index drops, so that colours can be given back at full precision. 32-bit sums hold for any
// picture the model allows (7 * 2^30 / 3 pixels would be needed to overflow).
struct HistogramCell {
    uint32_t count = 0;
    uint32_t red = 0, green = 0, blue = 0;
};

inline void countColour(HistogramCell* histogram, uint8_t red, uint8_t green, uint8_t blue) {
    HistogramCell& c = histogram[histogramCell(red, green, blue)];
    ++c.count;
    c.red += red & 7u;
    c.green += green & 7u;
    c.blue += blue & 7u;
}

struct PaletteColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

struct MedianCutPalette {
    std::array<PaletteColour, kMaxPaletteColours> colours{};
    unsigned count = 0;  // entries produced, 1..256 for a non-empty histogram
};

// Palette for a histogram with at most 256 cells in use: one entry per cell, at the mean colour
// of its pixels, in cell order. Better than any cut, which would merge some of the cells.
MedianCutPalette paletteOfCells(const HistogramCell* histogram);
size_t usedCells(const HistogramCell* histogram);

// Chooses at most `colours` (a power of two up to 256) palette colours for the pixels counted in
// `histogram` (kHistogramCells counters, `total` = their sum). Polls `progress` once a box as
// the colour choice has always done, but cannot be stopped: it is quick.
MedianCutPalette medianCut(const HistogramCell* histogram, uint64_t total, unsigned colours = 256,
                           common::Progress* progress = nullptr);

// Moves every entry to the mean colour of the pixels whose cells lie nearest to it, `rounds`
// times (entries no cell is nearest to stay). Each round can only lower the squared error.
void refinePalette(const HistogramCell* histogram, MedianCutPalette& palette, int rounds = 3);

// Mean colour of the pixels in one cell (rounded); the cell's lowest corner when it is empty.
PaletteColour cellColour(const HistogramCell& cell, uint32_t index);

// Index of the entry nearest to the colour (squared distance; the lowest index wins a tie).
// Only the `count` entries produced are searched.
uint8_t nearestEntry(const MedianCutPalette& palette, PaletteColour colour);

// Turns the histogram into the cell-to-index map: every cell with pixels gets the index of the
// entry nearest to its mean colour; cells without pixels get 0. Polls with t * 100 / 32768 and
// stops when the user cancels (returns false; the map is then incomplete).
bool buildCellMap(const HistogramCell* histogram, const MedianCutPalette& palette,
                  std::array<uint8_t, kHistogramCells>& map, common::Progress* progress);

// The distinct colours of a picture that has at most 256 of them; such a picture converts
// without loss. Colours are 0xRRGGBB.
class ExactColours {
public:
    ExactColours() { keys_.fill(0); }
    // False once a 257th colour turns up (the set is then of no use).
    bool add(uint32_t rgb) {
        const uint32_t key = rgb | kUsed;
        uint32_t i = slot(rgb);
        while (keys_[i] != 0) {
            if (keys_[i] == key) return true;
            i = (i + 1) & (kSlots - 1);
        }
        if (count_ == kMaxPaletteColours) return false;
        keys_[i] = key;
        index_[i] = static_cast<uint8_t>(count_);
        colours_[count_++] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
        return true;
    }
    // Index of a colour that was added.
    uint8_t indexOf(uint32_t rgb) const {
        const uint32_t key = rgb | kUsed;
        uint32_t i = slot(rgb);
        while (keys_[i] != key && keys_[i] != 0) i = (i + 1) & (kSlots - 1);
        return index_[i];
    }
    MedianCutPalette palette() const {
        MedianCutPalette p;
        p.colours = colours_;
        p.count = count_;
        return p;
    }

private:
    static constexpr uint32_t kSlots = 1024;  // at most a quarter full
    static constexpr uint32_t kUsed = 1u << 24;
    static uint32_t slot(uint32_t rgb) { return (rgb * 2654435761u) >> 22; }

    std::array<uint32_t, kSlots> keys_;
    std::array<uint8_t, kSlots> index_{};
    std::array<PaletteColour, kMaxPaletteColours> colours_{};
    unsigned count_ = 0;
};

}  // namespace vistarel::processing
