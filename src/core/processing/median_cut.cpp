// Median-cut colour reduction.
//
// The job: pick at most 256 colours that stand for the colours of a true-colour picture, then
// give every pixel the index of a colour near its own. Done naively (a list of every distinct
// colour, a palette search per pixel) this is slow and large; the method here keeps it to one
// fixed block of cells and one table look-up per pixel.
//
// 1. Histogram. Each channel is cut to its top 5 bits, which leaves 32 x 32 x 32 = 32768 cells,
//    each a small cube of 8 x 8 x 8 colours (cell index red * 1024 + green * 32 + blue, in 5-bit
//    units). A cell counts the pixels whose colour falls into it and, per channel, sums the 3 low
//    bits it dropped. The boxes below are cut on whole cells, which is coarse enough to be fast
//    and fine enough for 256 colours; the sums give each chosen colour back at full precision.
//
// 2. Median cut. The colour cube is a box of cells, inclusive ranges on each axis, together with
//    the number of palette colours it must still yield and the number of pixels inside it. A box
//    that must yield n > 1 colours is split in two along its longest side (equal sides prefer
//    red, then green): the slices across that axis are walked from the low end, summing their
//    pixel counts, until the running sum reaches half the box's pixels. That slice closes the
//    lower box, which thus holds about half the pixels; the rest is the upper box. When the walk
//    runs to the last slice (all the weight lies at the top end) the last slice alone becomes the
//    upper box, so both halves are always non-empty ranges and the recursion ends. Each half then
//    yields n / 2 colours. Splitting by pixel count rather than by volume gives the crowded parts
//    of the colour space more colours, which is what the eye sees: large areas of similar colour
//    get fine steps, rare colours a coarse one.
//    A box stops splitting when
//      - it holds no pixels: it yields nothing (its share of the 256 stays unused);
//      - it is a single cell, or must yield exactly one colour: it yields the mean colour of its
//        pixels, rounded.
//    A picture of one colour therefore gets exactly that colour back. With n = 256 the tree has
//    at most 511 boxes, which is what the progress bar counts. The work is bounded by the cells,
//    not by the pixels: every level of the tree visits each cell at most twice.
//
// 3. Cell map. Each cell that holds pixels gets the index of the palette colour nearest to the
//    mean colour of its pixels (squared Euclidean distance in RGB, the lowest index winning a
//    tie). A box's mean is not always the nearest entry for every cell of the box, and the full
//    search is what keeps a pixel from landing on a visibly worse colour than the best one on
//    offer. 32768 cells x 256 entries is a fixed cost, independent of the picture size.
//
// 4. Every pixel is then replaced by map[cell of its colour]: one shift-and-or and one load.
//
// Limits, stated frankly: all pixels of one cell share one index, so shades closer than 8 levels
// apart cannot be told apart unless a box boundary happens to fall between their cells; the
// split is always at the median along one axis, never at the point of least error. Sums are
// 64-bit, so counts of any picture the model allows cannot overflow.
#include "core/processing/median_cut.h"

#include <vector>

namespace vistarel::processing {

namespace {

int roundedMean(uint64_t sum, uint64_t count) {
    return static_cast<int>((2 * sum + count) / (2 * count));
}

struct Box {
    int r0, r1, g0, g1, b0, b1;
};

class Cutter {
public:
    Cutter(const HistogramCell* histogram, MedianCutPalette& out, common::Progress* progress)
        : h_(histogram), out_(out), progress_(progress) {}

    void cut(Box box, unsigned colours, uint64_t total) {
        ++calls_;
        if (progress_) progress_->poll(static_cast<int>(calls_ * 100 / 511));
        if (total == 0) return;
        if (colours <= 1 || (box.r0 == box.r1 && box.g0 == box.g1 && box.b0 == box.b1)) {
            meanColour(box, total);
            return;
        }
        const int dr = box.r1 - box.r0, dg = box.g1 - box.g0, db = box.b1 - box.b0;
        const int axis = (db > dr && db > dg) ? 2 : (dg > dr ? 1 : 0);
        const int low = axis == 0 ? box.r0 : axis == 1 ? box.g0 : box.b0;
        const int high = axis == 0 ? box.r1 : axis == 1 ? box.g1 : box.b1;

        const uint64_t half = total / 2;
        int s = low - 1;
        uint64_t p = 0, q = 0;
        while (q < half && s < high) {
            ++s;
            p = q;
            q += sliceCount(box, axis, s);
        }
        Box lower = box, upper = box;
        uint64_t lowerTotal;
        int& lowerHi = axis == 0 ? lower.r1 : axis == 1 ? lower.g1 : lower.b1;
        int& upperLo = axis == 0 ? upper.r0 : axis == 1 ? upper.g0 : upper.b0;
        if (s >= high) {
            lowerHi = high - 1;
            lowerTotal = p;
            upperLo = high;
        } else {
            lowerHi = s;
            lowerTotal = q;
            upperLo = s + 1;
        }
        cut(lower, colours / 2, lowerTotal);
        cut(upper, colours / 2, total - lowerTotal);
    }

private:
    static uint32_t index(int r, int g, int b) {
        return static_cast<uint32_t>(r << 10 | g << 5 | b);
    }

    uint64_t sliceCount(const Box& box, int axis, int s) const {
        Box slice = box;
        (axis == 0 ? slice.r0 : axis == 1 ? slice.g0 : slice.b0) = s;
        (axis == 0 ? slice.r1 : axis == 1 ? slice.g1 : slice.b1) = s;
        uint64_t sum = 0;
        for (int r = slice.r0; r <= slice.r1; ++r)
            for (int g = slice.g0; g <= slice.g1; ++g) {
                const HistogramCell* run = h_ + index(r, g, 0);
                for (int b = slice.b0; b <= slice.b1; ++b) sum += run[b].count;
            }
        return sum;
    }

    void meanColour(const Box& box, uint64_t total) {
        uint64_t sr = 0, sg = 0, sb = 0;
        for (int r = box.r0; r <= box.r1; ++r)
            for (int g = box.g0; g <= box.g1; ++g) {
                const HistogramCell* run = h_ + index(r, g, 0);
                for (int b = box.b0; b <= box.b1; ++b) {
                    const HistogramCell& c = run[b];
                    sr += uint64_t{c.count} * static_cast<uint64_t>(r * 8) + c.red;
                    sg += uint64_t{c.count} * static_cast<uint64_t>(g * 8) + c.green;
                    sb += uint64_t{c.count} * static_cast<uint64_t>(b * 8) + c.blue;
                }
            }
        emit(roundedMean(sr, total), roundedMean(sg, total), roundedMean(sb, total));
    }

    void emit(int r, int g, int b) {
        // Cannot exceed 256 for colours <= 256 (every box that yields is a leaf of a tree
        // halving the colours); checked anyway because the array is fixed.
        if (out_.count >= kMaxPaletteColours) return;
        out_.colours[out_.count++] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                      static_cast<uint8_t>(b)};
    }

    const HistogramCell* h_;
    MedianCutPalette& out_;
    common::Progress* progress_;
    unsigned calls_ = 0;
};

}  // namespace

MedianCutPalette medianCut(const HistogramCell* histogram, uint64_t total, unsigned colours,
                           common::Progress* progress) {
    MedianCutPalette palette;
    if (colours > kMaxPaletteColours) colours = kMaxPaletteColours;
    Cutter(histogram, palette, progress).cut({0, 31, 0, 31, 0, 31}, colours, total);
    return palette;
}

PaletteColour cellColour(const HistogramCell& cell, uint32_t index) {
    const uint32_t r = ((index >> 10) & 31) * 8, g = ((index >> 5) & 31) * 8, b = (index & 31) * 8;
    if (cell.count == 0) return {uint8_t(r), uint8_t(g), uint8_t(b)};
    const uint64_t n = cell.count;
    return {static_cast<uint8_t>(r + roundedMean(cell.red, n)),
            static_cast<uint8_t>(g + roundedMean(cell.green, n)),
            static_cast<uint8_t>(b + roundedMean(cell.blue, n))};
}

uint8_t nearestEntry(const MedianCutPalette& palette, PaletteColour colour) {
    int best = 0;
    int bestDistance = 987654321;
    for (unsigned i = 0; i < palette.count; ++i) {
        const PaletteColour& c = palette.colours[i];
        const int dr = c.red - colour.red, dg = c.green - colour.green, db = c.blue - colour.blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

size_t usedCells(const HistogramCell* histogram) {
    size_t n = 0;
    for (size_t t = 0; t < kHistogramCells; ++t) n += histogram[t].count != 0;
    return n;
}

MedianCutPalette paletteOfCells(const HistogramCell* histogram) {
    MedianCutPalette palette;
    for (uint32_t t = 0; t < kHistogramCells && palette.count < kMaxPaletteColours; ++t)
        if (histogram[t].count) palette.colours[palette.count++] = cellColour(histogram[t], t);
    return palette;
}

void refinePalette(const HistogramCell* histogram, MedianCutPalette& palette, int rounds) {
    struct Used {
        PaletteColour colour;
        const HistogramCell* cell;
        uint32_t index;
    };
    std::vector<Used> used;
    for (uint32_t t = 0; t < kHistogramCells; ++t)
        if (histogram[t].count) used.push_back({cellColour(histogram[t], t), histogram + t, t});
    for (int round = 0; round < rounds; ++round) {
        std::array<std::array<uint64_t, 4>, kMaxPaletteColours> sums{};
        for (const Used& u : used) {
            auto& s = sums[nearestEntry(palette, u.colour)];
            const uint64_t n = u.cell->count;
            s[0] += n;
            s[1] += n * (((u.index >> 10) & 31) * 8) + u.cell->red;
            s[2] += n * (((u.index >> 5) & 31) * 8) + u.cell->green;
            s[3] += n * ((u.index & 31) * 8) + u.cell->blue;
        }
        for (unsigned i = 0; i < palette.count; ++i) {
            const auto& s = sums[i];
            if (s[0] == 0) continue;
            palette.colours[i] = {static_cast<uint8_t>(roundedMean(s[1], s[0])),
                                  static_cast<uint8_t>(roundedMean(s[2], s[0])),
                                  static_cast<uint8_t>(roundedMean(s[3], s[0]))};
        }
    }
}

bool buildCellMap(const HistogramCell* histogram, const MedianCutPalette& palette,
                  std::array<uint8_t, kHistogramCells>& map, common::Progress* progress) {
    for (uint32_t t = 0; t < kHistogramCells; ++t) {
        if (progress && progress->poll(static_cast<int>(t * 100 / kHistogramCells))) return false;
        map[t] = histogram[t].count ? nearestEntry(palette, cellColour(histogram[t], t)) : 0;
    }
    return true;
}

}  // namespace vistarel::processing
