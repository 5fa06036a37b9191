// Every zoom and extreme scroll positions on the smallest pictures of every type, through all
// three screen paths and the row samplers. Buffers are exactly as large as the geometry needs,
// so the sanitizers see any access past a row, the last row or the frame.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "core/display/display_convert.h"
#include "display_test_util.h"

using namespace vistarel::display;
using vistarel::display::testing::kAllTypes;
using vistarel::display::testing::makePicture;
using vistarel::document::PictureType;

namespace {

// At zoom 256 a picture pixel covers 32 canvas pixels, so beside the 20-pixel ruler a one-column
// picture ends at 52. That leaves one untouched frame column to check, while 20 + 32 = 52 rows run
// past the 45 available.
constexpr int kW = 53, kH = 45;  // frame: the rulers plus a few pixels at zoom 256
// The top byte is 0x01, while painted pixels must have 0xFF there, so an unpainted pixel can't
// pass as a painted one.
constexpr uint32_t kSentinel32 = 0x01020304u;
// 0xEE is 238, outside the index ranges that both palette painters may write, so the two states
// stay distinguishable.
constexpr uint8_t kSentinel8 = 0xEE;

// Pixels inside `done` satisfy `good`; all others still hold the sentinel.
template <class T, class Good>
bool frameOk(const std::vector<T>& fb, const CanvasRect& done, T sentinel, Good good) {
    // The scan covers the whole frame, not only the painted rectangle, because a write outside the
    // rectangle is the error being looked for.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const T c = fb[y * kW + x];
            // Right and bottom are exclusive. For an empty rectangle nothing is inside, so the
            // entire frame must still hold the sentinel.
            const bool in = x >= done.left && x < done.right && y >= done.top && y < done.bottom;
            if (in ? !good(c) : c != sentinel) return false;
        }
    return true;
}

}  // namespace

// Scroll positions go straight into the View without layoutView, so no clamping happens before the
// painters see them.
TEST(DisplaySweep, ZoomAndScrollExtremesOnTinyPictures) {
    // Three different settings give each channel its own curve: 127 is the identity and 10 the
    // lowest setting that clamping allows.
    const DisplayTables t24 = buildDisplayTables(24, 160, 127, 10);
    const DisplayTables t8 = buildDisplayTables(8, 160, 160, 160);
    const DisplayTables t4 = buildDisplayTables(4, 160, 160, 160);
    // For the three-column picture 2 is the last valid column; the other nonzero values lie
    // outside both picture sizes.
    const int scrolls[] = {INT_MIN, -1, 0, 2, 65535, INT_MAX};
    // In order: the full frame, the full int range, a square across the ruler edge at 20, the last
    // frame pixel, a rectangle with left beyond right, and one wholly outside the frame.
    const CanvasRect invalids[] = {{0, 0, kW, kH},   {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                   {19, 19, 21, 21}, {kW - 1, kH - 1, kW, kH},
                                   {30, 5, 10, 40},  {-100, -100, -50, -50}};
    int painted = 0;
    std::vector<uint32_t> fb(kW * kH);
    std::vector<uint8_t> f8(kW * kH);
    // Both frames point into the vectors, so those must not be resized later; std::fill rewrites
    // them in place.
    const Frame<uint32_t> frame32{fb.data(), kW, kW, kH};
    const Frame<uint8_t> frame8{f8.data(), kW, kW, kH};
    for (PictureType t : kAllTypes) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}}) {
            for (bool withMask : {false, true}) {
                // The seed depends on the size, 8 for 1x1 and 23 for 3x2, so the two pictures
                // start from different pixel sequences.
                const auto p = makePicture(t, w, h, withMask, 7 * w + h);
                const DisplaySource s24 = prepareDisplay(p, t24);
                const DisplaySource s8 = prepareDisplay(p, t8);
                const DisplaySource s4 = prepareDisplay(p, t4);
                // Stops before painting, since the results below mean nothing for a source that
                // could not be prepared.
                ASSERT_TRUE(s24.valid && s8.valid && s4.valid);
                for (int zoom = 1; zoom <= 256; zoom *= 2) {
                    for (int sx : scrolls) {
                        for (int sy : {INT_MIN, 1, INT_MAX}) {
                            for (bool rulers : {false, true}) {
                                View v;
                                v.zoom = zoom;
                                v.scrollX = sx;
                                v.scrollY = sy;
                                v.rulersShown = rulers;
                                for (const CanvasRect& inv : invalids) {
                                    SCOPED_TRACE(::testing::Message()
                                                 << "type " << int(t) << " " << w << "x" << h
                                                 << " zoom " << zoom << " scroll " << sx << ","
                                                 << sy << " rulers " << rulers << " invalid "
                                                 << inv.left << "," << inv.top);
                                    // Refilled before each paint; pixels left from the previous
                                    // pass would otherwise look like stray writes.
                                    std::fill(fb.begin(), fb.end(), kSentinel32);
                                    const CanvasRect d = paintTrueColour(s24, v, inv, frame32);
                                    // Only this painter feeds the counter that is checked at the
                                    // end.
                                    painted += !d.empty();
                                    ASSERT_TRUE(frameOk(fb, d, kSentinel32, [](uint32_t c) {
                                        return c >> 24 == 0xFF;
                                    }));
                                    std::fill(f8.begin(), f8.end(), kSentinel8);
                                    const CanvasRect d8 =
                                        paintPaletteScreen(s8, t8, v, inv, frame8);
                                    // The range is the 216 cube entries from 10 to 225; the grey
                                    // ramp from 10 to 127 lies inside it.
                                    ASSERT_TRUE(frameOk(f8, d8, kSentinel8, [](uint8_t i) {
                                        return i >= 10 && i <= 225;
                                    }));
                                    std::fill(f8.begin(), f8.end(), kSentinel8);
                                    const CanvasRect d4 =
                                        paintSixteenColours(s4, t4, v, inv, frame8);
                                    // Eight indices pass. Values 1 to 8 would fit in four bits but
                                    // still count as errors.
                                    ASSERT_TRUE(frameOk(f8, d4, kSentinel8, [](uint8_t i) {
                                        return i == 0 || (i >= 9 && i <= 15);
                                    }));
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // An empty rectangle over an untouched frame passes frameOk, so a painter that did nothing
    // would succeed. Of the 31104 combinations, more than 1000 must really paint.
    EXPECT_GT(painted, 1000);
}

TEST(DisplaySweep, RowSamplersClampAnyRowAndColumns) {
    const DisplayTables tab = buildDisplayTables(24, 160, 160, 160);
    const int rows[] = {INT_MIN / 2, -1, 0, 1, 5, INT_MAX / 2};
    // The coordinates are far out but the longest span is only 80 columns, so the buffers stay
    // small. The last span is reversed.
    const std::pair<int, int> spans[] = {
        {0, 1}, {-40, 40}, {1 << 20, (1 << 20) + 33}, {-(1 << 24), -(1 << 24) + 5}, {7, 3}};
    for (PictureType t : kAllTypes) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}}) {
            for (bool withMask : {false, true}) {
                const auto p = makePicture(t, w, h, withMask);
                const DisplaySource src = prepareDisplay(p, tab);
                for (int zoom = 1; zoom <= 256; zoom *= 2) {
                    for (int scroll : {INT_MIN, 0, 2, INT_MAX}) {
                        View v;
                        v.zoom = zoom;
                        v.scrollX = v.scrollY = scroll;
                        for (int row : rows) {
                            for (auto [x0, x1] : spans) {
                                // A reversed span such as 7 to 3 gives zero columns; without the
                                // test -4 would turn into a huge size_t. The samplers are still
                                // called and must then write nothing.
                                const size_t n = x1 > x0 ? size_t(x1 - x0) : 0;
                                // One 32-bit value or three components per column, with no slack,
                                // so one column too many leaves the buffer.
                                std::vector<uint32_t> out32(n);
                                std::vector<uint8_t> out24(3 * n);
                                std::vector<int16_t> out16(3 * n);
                                sampleRow32(src, v, row, x0, x1, out32.data());
                                sampleRow24(src, v, row, x0, x1, out24.data());
                                sampleRow(src, v, row, x0, x1, out16.data());
                                for (size_t i = 0; i < n; ++i) {
                                    ASSERT_EQ(out32[i] >> 24, 0xFFu);
                                    // The 24-bit and 16-bit rows store blue first and red third,
                                    // and must agree with the 32-bit sampler for the same column.
                                    ASSERT_EQ(out24[3 * i], blueOf(out32[i]));
                                    ASSERT_EQ(out16[3 * i + 2], redOf(out32[i]));
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
