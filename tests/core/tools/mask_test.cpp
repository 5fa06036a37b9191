/*
 * Checks the one-bit picture mask: filling a region, inverting, clearing, its bitmap header and
 * the interactive fill tool. On random masks PIL decides what the fill should have added;
 * elsewhere the expected bits are worked out from the shapes. The tool tests call beginMaskFill
 * first, which prepares the mask and has the rasteriser draw the borders into it, then send a move
 * to fix the position and a press to fill from there.
 */
#include "core/tools/mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "pil_referee.h"

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

namespace {

Picture greyPicture(int w, int h) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, PictureType::Grey, w, h));
    return p;
}

// Pixels are packed with the leftmost in the highest bit: x = 12 gives byte 1 and the mask 0x80 >>
// 4 = 0x08. Nothing checks the range, so x and y must lie inside the picture.
void setBit(Picture& p, int x, int y, bool on) {
    uint8_t& b = p.maskRow(y)[x >> 3];
    const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
    b = on ? (b | m) : (b & ~m);
}

// Goes pixel by pixel up to the width, so padding bits at the end of a row never enter the count,
// even after an inversion.
int countBits(const Picture& p) {
    int n = 0;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x) n += p.maskBit(x, y);
    return n;
}

// Stands in for the vector renderer: draws the outlines of fixed rectangles and remembers the
// drawing it was given.
struct RectRasteriser : OutlineRasteriser {
    struct Rect {
        int x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    // Mutable because drawOutlines is const; it stays null until the first call, which lets a test
    // prove that no drawing took place.
    mutable const vector::Drawing* seen = nullptr;
    void drawOutlines(const vector::Drawing& d, OneBitTarget& t) const override {
        seen = &d;
        // Both corners are inclusive: {2, 2, 9, 8} covers 8 columns and 7 rows. Corner pixels are
        // set twice, which leaves the bit as it is.
        for (const auto& r : rects) {
            for (int x = r.x0; x <= r.x1; ++x) {
                t.set(x, r.y0);
                t.set(x, r.y1);
            }
            for (int y = r.y0; y <= r.y1; ++y) {
                t.set(r.x0, y);
                t.set(r.x1, y);
            }
        }
    }
};

ToolEvent move(int x, int y) {
    ToolEvent e;
    e.kind = ToolEvent::Kind::Move;
    e.x = x;
    e.y = y;
    return e;
}
// Carries no position, so the tests count on the tool filling at the place of the last move.
ToolEvent press(MouseButton b = MouseButton::Left) {
    ToolEvent e;
    e.kind = ToolEvent::Kind::Press;
    e.button = b;
    return e;
}

}  // namespace

// The fill against PIL's border-mode flood fill on random masks: set bits are borders.
TEST(MaskFill, MatchesReferenceBorderFill) {
    std::mt19937 rng(1234);
    const std::pair<int, int> sizes[] = {{37, 23}, {64, 64}, {1, 40}, {40, 1}, {129, 57}, {9, 9}};
    int compared = 0;
    for (const auto& [w, h] : sizes) {
        for (const int density : {25, 45, 60}) {
            Picture p = greyPicture(w, h);
            ASSERT_TRUE(ensureMask(p));
            std::vector<uint8_t> img(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool on = int(rng() % 100) < density;
                    setBit(p, x, y, on);
                    img[size_t(y) * w + x] = on ? 255 : 0;
                }
            int sx, sy;
            // Ends only when it meets a clear pixel; at density 60 even the smallest masks, 40
            // pixels, are practically never full.
            do {
                sx = int(rng() % w);
                sy = int(rng() % h);
            } while (p.maskBit(sx, sy));
            // The fill sets bits in place, so only a copy taken beforehand can tell newly filled
            // pixels from borders that were already set.
            const Picture before = p;
            OneBitTarget t = maskTarget(p);
            const size_t n = fillClearRegion(t, sx, sy);
            const auto ref = referee::pilRegion(w, h, 1, img, sx, sy, "border", 0);
            // The referee returns an empty vector when it fails; stopping here keeps the loops
            // below from indexing past its end.
            ASSERT_EQ(ref.size(), size_t(w) * h);
            size_t refCount = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool added = p.maskBit(x, y) && !before.maskBit(x, y);
                    ASSERT_EQ(added, ref[size_t(y) * w + x] == 1)
                        << w << "x" << h << " seed " << sx << "," << sy << " at " << x << "," << y;
                    refCount += ref[size_t(y) * w + x];
                }
            EXPECT_EQ(n, refCount);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 18);
}

TEST(MaskFill, SeedOnBorderOrOutsideChangesNothing) {
    Picture p = greyPicture(10, 10);
    ASSERT_TRUE(ensureMask(p));
    setBit(p, 4, 4, true);
    OneBitTarget t = maskTarget(p);
    for (const auto& [x, y] : {std::pair{4, 4}, {-1, 0}, {0, -1}, {10, 0}, {0, 10}})
        EXPECT_EQ(fillClearRegion(t, x, y), 0u) << x << "," << y;
    EXPECT_EQ(countBits(p), 1);
}

// A huge region goes through the span fill without a deep stack or a fixed queue.
TEST(MaskFill, LargeUniformRegion) {
    Picture p = greyPicture(2000, 2000);
    ASSERT_TRUE(ensureMask(p));
    OneBitTarget t = maskTarget(p);
    EXPECT_EQ(fillClearRegion(t, 1999, 0), 4000000u);
    EXPECT_EQ(countBits(p), 4000000);
}

TEST(MaskCommands, InvertAndClear) {
    Picture p = greyPicture(13, 5);
    // Without a mask: nothing, whatever the bits hold.
    p.maskBits[0] = 0x0F;
    invertMask(p);
    EXPECT_EQ(p.maskBits[0], 0x0F);
    EXPECT_EQ(p.maskState, 0);

    ASSERT_TRUE(ensureMask(p));
    EXPECT_EQ(countBits(p), 0) << "a new mask starts from cleared bits";
    setBit(p, 3, 2, true);
    setBit(p, 12, 4, true);
    invertMask(p);
    EXPECT_EQ(countBits(p), 13 * 5 - 2);
    EXPECT_FALSE(p.maskBit(3, 2));
    EXPECT_FALSE(p.maskBit(12, 4));
    EXPECT_TRUE(p.maskBit(0, 0));

    clearMask(p);
    EXPECT_EQ(p.maskState, 0);
    // Compares whole stored rows, because countBits would miss padding bits that the inversion
    // might have left set.
    EXPECT_TRUE(std::all_of(p.maskBits.begin(), p.maskBits.begin() + p.maskStride() * 5,
                            [](uint8_t b) { return b == 0; }));
    // Clearing without a picture is harmless.
    Picture none;
    clearMask(none);
    invertMask(none);
    EXPECT_FALSE(ensureMask(none));
}

TEST(MaskCommands, MaskInfoHeader) {
    Picture p = greyPicture(21, 7);
    ASSERT_TRUE(ensureMask(p));
    const auto h = document::readBitmapHeader(p.maskInfo);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 21);
    EXPECT_EQ(h.height, 7);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, 1);
    // Rows are padded to four bytes: 21 bits need 3 bytes, rounded up to 4, times 7 rows gives 28.
    EXPECT_EQ(h.imageSize, 4u * 7);
    EXPECT_EQ(h.coloursUsed, 2u);
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(p.maskInfo.data() + 40, palette, 8), 0);
}

// "Maskieren": the outlines become borders, each click fills the region it lands in.
TEST(MaskFillTool, OutlinesBecomeBordersAndClicksFill) {
    Picture p = greyPicture(20, 12);
    vector::Drawing d;
    RectRasteriser r;
    r.rects = {{2, 2, 9, 8}};
    // Bits left over while no mask existed do not count.
    std::fill(p.maskBits.begin(), p.maskBits.end(), uint8_t{0xFF});
    ASSERT_TRUE(beginMaskFill(p, d, r));
    EXPECT_EQ(r.seen, &d);
    EXPECT_EQ(p.maskState, 1);
    // Top and bottom give 8 pixels each; the sides add only 5 each because their corners are
    // already counted, 26 in all.
    EXPECT_EQ(countBits(p), 2 * 8 + 2 * 5) << "only the outline";

    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    ctx.mapping.zoom = 16;  // two canvas pixels a picture pixel
    MaskFillTool tool;
    tool.handle(move(10, 10), ctx);  // picture 5, 5: inside the rectangle
    EXPECT_DOUBLE_EQ(tool.x(), 5.0);
    tool.handle(press(), ctx);
    // The 26 outline pixels plus the 6 x 5 interior make 56; a leak through the border would give
    // 240.
    EXPECT_EQ(countBits(p), 8 * 7);
    EXPECT_TRUE(p.maskBit(5, 5));
    EXPECT_FALSE(p.maskBit(15, 5));
    tool.handle(move(30, 4), ctx);  // outside: everything else
    tool.handle(press(), ctx);
    EXPECT_EQ(countBits(p), 20 * 12);
    tool.end(ctx);
    EXPECT_TRUE(fb.shown.empty());
    EXPECT_EQ(ctx.statusText, "");
}

// With no outline there is no border, so the picture is one region and a single click sets all 54
// bits.
TEST(MaskFillTool, EmptyDrawingAndClickAnywhereSetsEveryBit) {
    Picture p = greyPicture(9, 6);
    vector::Drawing d;
    RectRasteriser r;
    ASSERT_TRUE(beginMaskFill(p, d, r));
    EXPECT_EQ(countBits(p), 0);
    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    MaskFillTool tool;
    tool.handle(move(8, 5), ctx);
    tool.handle(press(), ctx);
    EXPECT_EQ(countBits(p), 9 * 6);
    EXPECT_EQ(fb.fullRepaints, 1);
}

// The exact position decides what is inside: -0.5 truncates to 0 but lies outside.
TEST(MaskFillTool, InsideTestOnTheExactPosition) {
    Picture p = greyPicture(8, 8);
    vector::Drawing d;
    RectRasteriser r;
    ASSERT_TRUE(beginMaskFill(p, d, r));
    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    ctx.mapping.scrollX = -1;  // canvas x 0 is picture x -1
    ctx.mapping.zoom = 16;
    MaskFillTool tool;
    tool.handle(move(1, 0), ctx);  // picture -0.5, 0
    EXPECT_DOUBLE_EQ(tool.x(), -0.5);
    tool.handle(press(), ctx);
    // Testing the truncated coordinate instead would accept pixel 0, 0 here and fill all 64
    // pixels.
    EXPECT_EQ(countBits(p), 0);
    tool.handle(press(MouseButton::Right), ctx);
    EXPECT_EQ(countBits(p), 0);
    tool.handle(move(2, 0), ctx);  // picture 0, 0
    tool.handle(press(), ctx);
    EXPECT_EQ(countBits(p), 64);
}

TEST(MaskFillTool, NoPictureNoMask) {
    Picture p;
    vector::Drawing d;
    RectRasteriser r;
    r.rects = {{0, 0, 3, 3}};
    EXPECT_FALSE(beginMaskFill(p, d, r));
    // The rasteriser must not be reached: without a picture there are no mask bits for it to draw
    // into.
    EXPECT_EQ(r.seen, nullptr);
    EXPECT_EQ(p.maskState, 0);
}
