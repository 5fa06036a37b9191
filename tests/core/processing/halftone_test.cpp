// Screens, error diffusion, gradation and resampling of the halftoner.
#include "core/processing/halftone.h"

#include <gtest/gtest.h>

#include <random>

using namespace vistarel::processing;

namespace {

// A grey picture kept bottom-up like the real one; filled top row first.
struct Grey {
    uint32_t w, h;
    // Rows are padded to a multiple of 4 bytes, so 19 pixels take 20 bytes. The stride must be
    // declared before px, whose size is computed from it.
    size_t stride;
    // Padding and the 16 bytes behind the picture keep the filler 0xEE, a light grey that can turn
    // pixels white if it is read by mistake.
    std::vector<uint8_t> px;
    Grey(uint32_t w_, uint32_t h_, const std::vector<uint8_t>& topDown)
        : w(w_), h(h_), stride((w_ + 3) & ~3u), px(stride * h_ + 16, 0xEE) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) px[(h - 1 - y) * stride + x] = topDown[y * w + x];
    }
    Grey(uint32_t w_, uint32_t h_, uint8_t v) : Grey(w_, h_, std::vector<uint8_t>(w_ * h_, v)) {}
    // The view points into px, so it can be used only while this Grey is alive.
    GreyImage image() const { return {px.data(), stride, w, h}; }
};

// Output pixels, top row first, one bool per pixel.
std::vector<std::vector<bool>> halftone(const Grey& g, uint32_t W, uint32_t H, ScreenType s,
                                        const GradationTable& grad = identityGradation()) {
    Halftoner t;
    EXPECT_TRUE(t.start(g.image(), W, H, s, grad));
    std::vector<std::vector<bool>> out;
    // One byte more than the packed row needs, as a guard: it must still be 0xAA after each row.
    std::vector<uint8_t> row(packedRowBytes(W) + 1, 0xAA);
    // If start refuses, done() holds at once, the loop is skipped and the row count below fails
    // instead of the loop hanging.
    while (!t.done()) {
        t.nextRow(row.data());
        EXPECT_EQ(row.back(), 0xAA) << "wrote past the packed row";
        std::vector<bool> bits(W);
        // The leftmost pixel is the high bit of its byte; x = 10 is read from bit 5 of byte 1.
        for (uint32_t x = 0; x < W; ++x) bits[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        out.push_back(bits);
    }
    EXPECT_EQ(out.size(), H);
    return out;
}

// The screens that have a threshold table. Fine is left out because it works by error diffusion
// and its table pointer is null.
constexpr ScreenType kOrdered[] = {ScreenType::Dot, ScreenType::Bayer, ScreenType::HLine,
                                   ScreenType::VLine};

TEST(Screens, TablesAreLookedUpTransposed) {
    // (x, y) -> table[x * 8 + y]; the values are the first row and column of each screen.
    struct Case {
        ScreenType s;
        int x, y, value;
    } cases[] = {
        {ScreenType::Dot, 1, 0, 177},   {ScreenType::Dot, 0, 1, 193},
        {ScreenType::Dot, 3, 3, 252},   {ScreenType::Bayer, 7, 0, 54},
        {ScreenType::Bayer, 0, 7, 104}, {ScreenType::HLine, 3, 7, 12},
        {ScreenType::VLine, 7, 3, 12},  {ScreenType::VLine, 3, 0, 205},
    };
    // Swapping x and y would show at once: Dot at (1, 0) is entry 8 with 177, while entry 1, which
    // belongs to (0, 1), holds 193.
    for (const auto& c : cases)
        EXPECT_EQ(thresholdTable(c.s)[c.x * 8 + c.y], c.value) << int(c.s) << " " << c.x;
    EXPECT_EQ(thresholdTable(ScreenType::Fine), nullptr);
}

TEST(Screens, HLineIsVLineTurnedExceptItsOneOddEntry) {
    const uint8_t* h = thresholdTable(ScreenType::HLine);
    const uint8_t* v = thresholdTable(ScreenType::VLine);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            // The entry (5, 5) lies on the diagonal, so turning the table leaves it in place and
            // both screens would need the same value there. They hold 185 and 155, so it is
            // checked apart.
            if (x == 5 && y == 5) {
                EXPECT_EQ(h[5 * 8 + 5], 185);
                EXPECT_EQ(v[5 * 8 + 5], 155);
            } else {
                EXPECT_EQ(h[x * 8 + y], v[y * 8 + x]) << x << "," << y;
            }
        }
}

TEST(Screens, EveryTableHoldsSixtyFourDistinctThresholds) {
    for (ScreenType s : kOrdered) {
        // One counter per possible byte value; a counter above 1 means that two entries share a
        // threshold and some grey step would light two pixels at once.
        std::vector<int> seen(256);
        for (int i = 0; i < 64; ++i) ++seen[thresholdTable(s)[i]];
        int repeats = 0;
        for (int n : seen) repeats += n > 1;
        EXPECT_EQ(repeats, 0) << int(s);
    }
}

TEST(OrderedDither, FlatGreyLightsExactlyTheThresholdsBelowIt) {
    for (ScreenType s : kOrdered)
        for (int v : {0, 4, 5, 12, 128, 129, 200, 252, 253, 255}) {
            const auto out = halftone(Grey(19, 11, uint8_t(v)), 19, 11, s);
            // The comparison is strict: Dot holds 252 at (3, 3), so that pixel is black at grey
            // 252 and white at 253. The size 19 x 11 is no multiple of 8, so the screen has to
            // repeat and break off inside a tile.
            for (uint32_t y = 0; y < 11; ++y)
                for (uint32_t x = 0; x < 19; ++x)
                    ASSERT_EQ(out[y][x], thresholdTable(s)[(x % 8) * 8 + y % 8] < v)
                        << int(s) << " v=" << v << " at " << x << "," << y;
        }
    // The ends: 255 is all white and 4 all black on every screen.
    for (ScreenType s : kOrdered) {
        for (const auto& row : halftone(Grey(8, 8, 255), 8, 8, s))
            for (bool b : row) EXPECT_TRUE(b);
        for (const auto& row : halftone(Grey(8, 8, 4), 8, 8, s))
            for (bool b : row) EXPECT_FALSE(b);
    }
}

TEST(ErrorDiffusion, FlatBlackAndWhiteStayClean) {
    // White leaves the error 255 - 255 = 0 and black leaves 0, so nothing is passed on and no
    // stray pixel may appear.
    for (const auto& row : halftone(Grey(37, 9, 255), 37, 9, ScreenType::Fine))
        for (bool b : row) EXPECT_TRUE(b);
    for (const auto& row : halftone(Grey(37, 9, 0), 37, 9, ScreenType::Fine))
        for (bool b : row) EXPECT_FALSE(b);
}

TEST(ErrorDiffusion, ThresholdIsAbove128) {
    // A single pixel receives no error from neighbours, so only the threshold itself decides.
    EXPECT_FALSE(halftone(Grey(1, 1, 128), 1, 1, ScreenType::Fine)[0][0]);
    EXPECT_TRUE(halftone(Grey(1, 1, 129), 1, 1, ScreenType::Fine)[0][0]);
}

TEST(ErrorDiffusion, HandWorkedRow) {
    // 200: white, e = -55, 8e/42 = -10 -> 100 - 10 = 90 and 0 - 5 = -5.
    // 90: black, e = 90, 8e/42 = 17 -> -5 + 17 = 12: black.
    const auto out = halftone(Grey(3, 1, {200, 100, 0}), 3, 1, ScreenType::Fine);
    EXPECT_EQ(out[0], (std::vector<bool>{true, false, false}));
}

// The diffusion written out over a whole picture of working values, as plainly as possible, to
// check the three rolling rows against.
std::vector<std::vector<bool>> plainDiffusion(const std::vector<uint8_t>& topDown, int w, int h) {
    // Two spare columns on each side and two spare rows below take the error that leaves the
    // picture, so the spreading needs no bounds checks. The values are int because added error can
    // push them below 0 or above 255.
    std::vector<std::vector<int>> v(h + 2, std::vector<int>(w + 4, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[y][x + 2] = topDown[y * w + x];
    std::vector<std::vector<bool>> out(h, std::vector<bool>(w));
    // The middle column is the current pixel, so the first row reaches only to the right. The
    // twelve weights add up to 42; a zero marks the pixel itself or one already decided.
    const int weight[3][5] = {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int val = v[y][x + 2];
            out[y][x] = val > 128;
            const int e = val > 128 ? val - 255 : val;
            // The shares are indexed by weight, and each one is half the next larger, truncated
            // towards zero. For e = 90 they are 17, 8, 4 and 2 for the weights 8, 4, 2 and 1.
            // Spread over the pattern that is 34 + 32 + 16 + 4 = 86, so 4 are lost to rounding;
            // the halftoner must lose exactly the same.
            const int w8 = 8 * e / 42,
                      part[9] = {0, w8 / 2 / 2 / 2, w8 / 2 / 2, 0, w8 / 2, 0, 0, 0, w8};
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 5; ++dx)
                    if (weight[dy][dx]) v[y + dy][x + dx] += part[weight[dy][dx]];
        }
    return out;
}

TEST(ErrorDiffusion, MatchesThePlainFormOnRandomPictures) {
    std::mt19937 rng(42);
    // The smallest sizes are narrower or lower than the 5 x 3 pattern, so much of the error falls
    // outside the picture.
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {3, 5}, {9, 3}, {17, 13}, {64, 40}}) {
        std::vector<uint8_t> px(w * h);
        for (auto& b : px) b = uint8_t(rng());
        EXPECT_EQ(halftone(Grey(w, h, px), w, h, ScreenType::Fine), plainDiffusion(px, w, h))
            << w << "x" << h;
    }
}

TEST(ErrorDiffusion, ShareOfWhiteFollowsTheGrey) {
    for (int v : {16, 64, 100, 128, 160, 200, 240}) {
        const auto out = halftone(Grey(128, 128, uint8_t(v)), 128, 128, ScreenType::Fine);
        int white = 0;
        for (const auto& row : out)
            for (bool b : row) white += b;
        // At v = 128 about 50.2 % of the pixels should be white. The tolerance leaves room for the
        // rounding losses and for the error dropped at the edges.
        EXPECT_NEAR(white / (128.0 * 128.0), v / 255.0, 0.03) << v;
    }
}

TEST(Resampling, ColumnsAndRowsKeepBothEnds) {
    // Source columns 0 1 2 -> 5 output columns take 0 0 1 1 2; rows likewise.
    const Grey g(3, 3, {0, 255, 0, 255, 255, 255, 0, 255, 0});
    // The source holds only 0 and 255, which come out black and white at each position of the
    // screen, so the result shows the resampling alone.
    const auto out = halftone(g, 5, 5, ScreenType::Bayer);
    const std::vector<bool> edge{false, false, true, true, false}, middle(5, true);
    EXPECT_EQ(out[0], edge);
    EXPECT_EQ(out[1], edge);
    EXPECT_EQ(out[2], middle);
    EXPECT_EQ(out[3], middle);
    EXPECT_EQ(out[4], edge);
}

TEST(Resampling, SizeOneTakesTheFirstPixelAndOnePixelSourcesFillAnySize) {
    // Only the top left pixel is white, so a white result proves that the first column and the
    // first row were taken.
    const Grey g(4, 3, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (ScreenType s : {ScreenType::Fine, ScreenType::Dot}) {
        EXPECT_TRUE(halftone(g, 1, 1, s)[0][0]);
        // The third output row has to come from further down the source, where it is black.
        EXPECT_EQ(halftone(g, 1, 3, s)[2][0], false);
        const auto big = halftone(Grey(1, 1, 255), 11, 6, s);
        for (const auto& row : big)
            for (bool b : row) EXPECT_TRUE(b);
    }
}

TEST(Gradation, IsAppliedBeforeDithering) {
    GradationTable inverted;
    // Black becomes 255 before the dithering and so comes out white. Without the table the picture
    // would stay black.
    for (int i = 0; i < 256; ++i) inverted[i] = uint8_t(255 - i);
    for (ScreenType s : {ScreenType::Fine, ScreenType::VLine})
        for (const auto& row : halftone(Grey(10, 10, 0), 10, 10, s, inverted))
            for (bool b : row) EXPECT_TRUE(b);
}

TEST(Halftoner, RefusesZeroSizesAndBadScreens) {
    const Grey g(4, 4, 100);
    Halftoner t;
    EXPECT_FALSE(t.start(g.image(), 0, 4, ScreenType::Dot, identityGradation()));
    EXPECT_FALSE(t.start(g.image(), 4, 0, ScreenType::Dot, identityGradation()));
    // The value 6 stands for a screen that does not exist; the cast lets it through the compiler.
    EXPECT_FALSE(t.start(g.image(), 4, 4, static_cast<ScreenType>(6), identityGradation()));
    EXPECT_FALSE(t.start({nullptr, 4, 4, 4}, 4, 4, ScreenType::Dot, identityGradation()));
    EXPECT_TRUE(t.done());
    uint8_t byte = 0x5A;
    // After a refused start there is no row to give, so nextRow must leave the buffer untouched.
    t.nextRow(&byte);
    EXPECT_EQ(byte, 0x5A);
}

TEST(Halftoner, WholePictureIsStoredBottomUpWithCleanSpareBits) {
    // Top half white, bottom half black; width 13 leaves 3 spare bits in each row's last byte.
    std::vector<uint8_t> px(13 * 6, 255);
    // The first 39 bytes, three rows of 13, stay white. White leaves no error, so Fine also gives
    // a clean black half below.
    std::fill(px.begin() + 13 * 3, px.end(), 0);
    const Grey g(13, 6, px);
    for (ScreenType s : {ScreenType::Fine, ScreenType::Dot, ScreenType::Bayer}) {
        const size_t stride = 4;
        std::vector<uint8_t> out(stride * 6, 0);
        ASSERT_TRUE(halftonePicture(g.image(), 13, 6, s, identityGradation(), out.data(),
                                    out.size(), stride, nullptr));
        for (int r = 0; r < 6; ++r) {
            const uint8_t* row = out.data() + r * stride;
            const bool white = r >= 3;  // storage row 5 is the top row
            EXPECT_EQ(row[0], white ? 0xFF : 0) << r;
            // 13 pixels fill one byte and the five high bits of the next, which gives 0xF8 with
            // the three spare bits clear.
            EXPECT_EQ(row[1], white ? 0xF8 : 0) << r;
            EXPECT_EQ(row[2], 0);
        }
        EXPECT_FALSE(halftonePicture(g.image(), 0, 6, s, identityGradation(), out.data(),
                                     out.size(), 0, nullptr));
        // Room for five rows where six are needed must be refused.
        std::vector<uint8_t> small(stride * 5, 0);
        EXPECT_FALSE(halftonePicture(g.image(), 13, 6, s, identityGradation(), small.data(),
                                     small.size(), stride, nullptr));
    }
}

}  // namespace
