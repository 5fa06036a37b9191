/*
 * Checks the four 3 x 3 filters against kernels written out pixel by pixel, and some results
 * against values worked out by hand. The reference reads from the unfiltered input and writes into
 * a copy, while the command under test changes its picture in place, so the expected picture must
 * be built first. Both follow the same border rules: the first and last rows stay as they are, and
 * neighbours beyond the left and right edge count as 127. The remaining tests cover the mask,
 * cancelling, undo, progress reports and refused input.
 */
#include "core/processing/neighbourhood_filter.h"

#include <algorithm>
#include <cstdlib>

#include "test_util.h"

namespace vistarel::processing::test {
namespace {

// The kernels written out plainly, pixel by pixel, as the reference for the fast rows.
int referenceKernel(FilterKind kind, const int v[3][3]) {  // v[dy + 1][dx + 1]
    // Shifts the offsets -1 to 1 to the indexes 0 to 2. Whether dy counts up or down the picture
    // does not matter, since turning the neighbourhood upside down leaves each of the four results
    // the same.
    auto P = [&](int dx, int dy) { return v[dy + 1][dx + 1]; };
    switch (kind) {
        case FilterKind::Mean: {
            // Nine bytes add up to at most 2295, so 16 bits are enough.
            int16_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum = static_cast<int16_t>(sum + P(dx, dy));
            return sum / 9;
        }
        case FilterKind::Sharpen:
            // The sum can reach from -1020 to 1275 and is clamped rather than wrapped.
            return std::clamp(5 * P(0, 0) - P(0, -1) - P(0, 1) - P(-1, 0) - P(1, 0), 0, 255);
        case FilterKind::Edge: {
            const int gy = P(-1, -1) + 2 * P(0, -1) + P(1, -1) - P(-1, 1) - 2 * P(0, 1) - P(1, 1);
            const int gx = P(-1, -1) + 2 * P(-1, 0) + P(-1, 1) - P(1, -1) - 2 * P(1, 0) - P(1, 1);
            // Inverted, so flat areas turn white and edges dark. An upright step from 0 to 255
            // gives |gx| = 1020, half of it is 510, capped at 255, and the pixel becomes 0.
            return 255 - std::min(255, (std::abs(gx) + std::abs(gy)) / 2);
        }
        case FilterKind::Median: {
            std::vector<uint8_t> all;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) all.push_back(static_cast<uint8_t>(P(dx, dy)));
            // Nine values have their middle at index 4; nth_element puts just that one into place
            // without sorting the rest.
            std::nth_element(all.begin(), all.begin() + 4, all.end());
            return all[4];
        }
    }
    return -1;
}

// Whole-picture reference: storage rows 1..height-2, 127 beyond the left and right columns.
Picture referenceFilter(const Picture& in, FilterKind kind) {
    // The filtered values go into this copy. Writing them into the input would feed pixels already
    // filtered to the neighbours that follow.
    Picture out = in;
    const int s = bytesPerPixel(in.pictureType);
    const int w = static_cast<int>(in.width()), h = static_cast<int>(in.height());
    // With fewer than three rows there is no inner row, so the picture stays unchanged.
    if (h < 3) return out;
    for (int r = 1; r + 1 < h; ++r)
        for (int x = 0; x < w; ++x) {
            // A pixel outside the mask keeps its value, but it still counts as a neighbour of
            // selected ones.
            if (in.hasMask() &&
                !((in.maskBits[r * in.maskStride() + (x >> 3)] >> (7 - (x & 7))) & 1))
                continue;
            for (int k = 0; k < s; ++k) {
                int v[3][3];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Only the columns need the check, because r runs from 1 to h - 2 and r +
                        // dy therefore stays inside the picture.
                        const int xx = x + dx;
                        v[dy + 1][dx + 1] =
                            xx < 0 || xx >= w ? 127 : in.storageRow(r + dy)[xx * s + k];
                    }
                out.storageRow(r)[x * s + k] = static_cast<uint8_t>(referenceKernel(kind, v));
            }
        }
    return out;
}

constexpr FilterKind kKinds[] = {FilterKind::Mean, FilterKind::Sharpen, FilterKind::Edge,
                                 FilterKind::Median};

common::Outcome run(Picture& p, FilterKind kind) {
    common::Progress progress;
    return filterCommand(p, kind, progress);
}

TEST(NeighbourhoodFilter, MatchesThePlainKernelsForEverySizeAndMask) {
    // Odd and tiny sizes (1x1 up), both types, with and without a random mask; the full
    // stored block is compared, so padding bytes must come out untouched too.
    uint32_t seed = 1;
    for (auto t : {PictureType::Grey, PictureType::TrueColour})
        for (uint32_t w : {1u, 2u, 3u, 5u, 8u, 17u, 33u})
            for (uint32_t h : {1u, 2u, 3u, 4u, 7u})
                for (bool masked : {false, true})
                    for (auto kind : kKinds) {
                        Picture p = randomPicture(t, w, h, ++seed);
                        if (masked) randomMask(p, seed);
                        // Heights 1 and 2 are expected back unchanged, yet the command must still
                        // report done.
                        const Picture expected = referenceFilter(p, kind);
                        ASSERT_EQ(run(p, kind), common::Outcome::done());
                        ASSERT_TRUE(std::equal(p.pixels.begin(), p.pixels.begin() + p.imageBytes(),
                                               expected.pixels.begin()))
                            << "type " << int(t) << " " << w << "x" << h << " kind " << int(kind)
                            << " masked " << masked;
                    }
}

TEST(NeighbourhoodFilter, ExtremeValuesMatchThePlainKernels) {
    // Steps between 0 and 255 drive every sum to its bounds (Mean 2295, Edge 2040, Sharpen
    // 1275 and -1020).
    for (auto t : {PictureType::Grey, PictureType::TrueColour}) {
        Picture p = randomPicture(t, 12, 9, 7);
        // The low bit of the random byte picks black or white, so neighbouring pixels often differ
        // by the full range.
        for (size_t i = 0; i < p.imageBytes(); ++i) p.pixels[i] = (p.pixels[i] & 1) ? 255 : 0;
        for (auto kind : kKinds) {
            Picture q = p;
            const Picture expected = referenceFilter(q, kind);
            ASSERT_EQ(run(q, kind), common::Outcome::done());
            EXPECT_EQ(pixelBytes(q), pixelBytes(expected)) << int(kind);
        }
    }
}

TEST(NeighbourhoodFilter, UniformPictureInteriorAndBorderValues) {
    // Interior and left/right border columns of a uniform picture; the bottom and top rows
    // stay as they were.
    struct Case {
        FilterKind kind;
        // The border value belongs to columns 0 and 5, where three of the nine neighbours are 127.
        // For v = 90, Mean gives (6 * 90 + 3 * 127) / 9 = 102, Sharpen 450 - 270 - 127 = 53, and
        // Edge 255 - 4 * 37 / 2 = 181. Median returns v, as six of the nine values equal it.
        uint8_t v, interior, border;
    } cases[] = {
        {FilterKind::Mean, 255, 255, 212},    {FilterKind::Edge, 255, 255, 0},
        {FilterKind::Sharpen, 255, 255, 255}, {FilterKind::Median, 255, 255, 255},
        {FilterKind::Mean, 0, 0, 42},         {FilterKind::Edge, 0, 255, 1},
        {FilterKind::Sharpen, 0, 0, 0},       {FilterKind::Median, 0, 0, 0},
        {FilterKind::Mean, 90, 90, 102},      {FilterKind::Edge, 90, 255, 181},
        {FilterKind::Sharpen, 90, 90, 53},    {FilterKind::Median, 90, 90, 90},
    };
    for (auto t : {PictureType::Grey, PictureType::TrueColour})
        for (const auto& c : cases) {
            Picture p;
            ASSERT_TRUE(document::newPicture(p, t, 6, 5));
            std::fill(p.pixels.begin(), p.pixels.begin() + p.imageBytes(), c.v);
            ASSERT_EQ(run(p, c.kind), common::Outcome::done());
            for (int k = 0; k < bytesPerPixel(t); ++k) {
                for (size_t y = 1; y < 4; ++y) {
                    EXPECT_EQ(at(p, 0, y, k), c.border) << int(c.kind) << " v " << int(c.v);
                    EXPECT_EQ(at(p, 5, y, k), c.border) << int(c.kind) << " v " << int(c.v);
                    for (size_t x = 1; x < 5; ++x) EXPECT_EQ(at(p, x, y, k), c.interior);
                }
                // The two outer rows keep their value over the full width, corners included.
                for (size_t x = 0; x < 6; ++x) {
                    EXPECT_EQ(at(p, x, 0, k), c.v);
                    EXPECT_EQ(at(p, x, 4, k), c.v);
                }
            }
        }
}

TEST(NeighbourhoodFilter, SingleMaskBitChangesOnlyThatPixel) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 5, 5));
    std::fill(p.pixels.begin(), p.pixels.begin() + p.imageBytes(), 10);
    at(p, 2, 1) = 200;  // a bright neighbour above the masked pixel
    setMaskBit(p, 2, 2);
    const auto before = p;
    ASSERT_EQ(run(p, FilterKind::Mean), common::Outcome::done());
    // The sum is 280, which truncates to 31. The bright pixel counts although it lies outside the
    // mask.
    EXPECT_EQ(at(p, 2, 2), (8 * 10 + 200) / 9);
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 5; ++x)
            if (x != 2 || y != 2) {
                EXPECT_EQ(at(p, x, y), before.pictureRow(y)[x]) << x << "," << y;
            }
}

TEST(NeighbourhoodFilter, EdgeKeepsChannelsApart) {
    // Left half pure red, right half pure blue: green is flat and becomes 255 everywhere
    // inside; red and blue turn dark only along the border between the halves.
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 8, 5));
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 8; ++x) {
            at(p, x, y, 0) = x < 4 ? 0 : 255;  // blue
            at(p, x, y, 1) = 0;                // green
            at(p, x, y, 2) = x < 4 ? 255 : 0;  // red
        }
    ASSERT_EQ(run(p, FilterKind::Edge), common::Outcome::done());
    for (size_t y = 1; y < 4; ++y) {
        // Columns 0 and 7 are left out, because the 127 beyond the edge would darken even a flat
        // channel.
        for (size_t x = 1; x < 7; ++x) EXPECT_EQ(at(p, x, y, 1), 255);
        // At x = 3 the red neighbours are 255 and 0, so the difference of 1020 ends at 0. At x = 2
        // both are 255, which gives no difference and the value 255.
        for (int k : {0, 2}) {
            EXPECT_EQ(at(p, 3, y, k), 0);
            EXPECT_EQ(at(p, 4, y, k), 0);
            EXPECT_EQ(at(p, 2, y, k), 255);
            EXPECT_EQ(at(p, 5, y, k), 255);
        }
    }
}

TEST(NeighbourhoodFilter, EscapeRestoresThePictureAndDropsTheUndoCopy) {
    for (auto t : {PictureType::Grey, PictureType::TrueColour}) {
        // 200 rows keep the run going long enough to reach the third look at the keyboard.
        Picture p = randomPicture(t, 31, 200, 3);
        const auto before = p.pixels;
        ScriptedProgress screen(3);  // Esc seen at the third look, deep in the run
        common::Progress progress(&screen);
        EXPECT_EQ(filterCommand(p, FilterKind::Median, progress), common::Outcome::cancelled());
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + p.imageBytes(), p.pixels.begin()));
        // The picture is back in its old state, so there must be nothing left to undo.
        EXPECT_FALSE(p.undoValid);
        EXPECT_EQ(screen.titles, std::vector<std::string>{"Filtern (ESC zum Abbrechen)"});
        // The progress display has to be taken down once, after a cancelled run as well.
        EXPECT_EQ(screen.hides, 1);
    }
}

TEST(NeighbourhoodFilter, CompletedRunKeepsUndoAndReportsProgress) {
    // With a height of 100 the percentage equals the row number, which makes the reported steps
    // easy to follow.
    Picture p = randomPicture(PictureType::Grey, 9, 100, 4);
    const auto before = p.pixels;
    ScriptedProgress screen;
    common::Progress progress(&screen);
    ASSERT_EQ(filterCommand(p, FilterKind::Sharpen, progress), common::Outcome::done());
    EXPECT_TRUE(p.undoValid);
    EXPECT_TRUE(p.pictureModified);
    // r * 100 / height for rows 1..98: one repaint per 5 % step, the first at 1 %.
    EXPECT_EQ(screen.percents.front(), 1);
    // The last row filtered is 98, and the next step would be 100, so 95 is the last value shown.
    EXPECT_EQ(screen.percents.back(), 95);
    // The saved copy must hold the picture from before the filter, not a partly filtered one.
    document::restoreUndo(p);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + p.imageBytes(), p.pixels.begin()));
}

TEST(NeighbourhoodFilter, OtherPictureTypesAreLeftAlone) {
    for (auto t : {PictureType::BlackWhite, PictureType::Palette}) {
        Picture p = randomPicture(t, 9, 9, 5);
        const auto before = p.pixels;
        // The refusal has to come before the undo copy is made; otherwise undoValid would be set
        // below.
        EXPECT_EQ(run(p, FilterKind::Mean), notForThisPicture());
        EXPECT_EQ(p.pixels, before);
        EXPECT_FALSE(p.undoValid);
        EXPECT_FALSE(p.pictureModified);
    }
    // A picture that was never allocated is refused in the same way.
    Picture none;
    EXPECT_EQ(run(none, FilterKind::Mean), notForThisPicture());
    Picture grey = randomPicture(PictureType::Grey, 4, 4, 6);
    // An unknown kind is refused even for a type that can be filtered, and also without leaving an
    // undo copy.
    EXPECT_EQ(run(grey, static_cast<FilterKind>(9)), notForThisPicture());
    EXPECT_FALSE(grey.undoValid);
}

}  // namespace
}  // namespace vistarel::processing::test
