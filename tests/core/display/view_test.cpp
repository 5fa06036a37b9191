/*
 * Checks the arithmetic that ties picture columns and rows to canvas pixels, for layout,
 * scrolling, zooming, repaint areas and rulers. Zoom counts eighths, so 8 is 1:1 and 256 shows a
 * picture pixel 32 canvas pixels wide; shown rulers take 20 pixels at the left and top. The View
 * carries the state between calls: layoutView derives the visible extent and scroll limits, and
 * scrollView relies on those limits. After a change of zoom, client or picture size the layout
 * must be renewed before scrolling or drawing rulers. Coordinate mappings and repaint areas are
 * also tested on views without a layout.
 */
#include "core/display/view.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vistarel::display;

namespace {

// Zoom and rulers are set before layoutView because both decide how much of the picture fits into
// the client.
View laidOut(int clientW, int clientH, int zoom, int picW, int picH, bool rulers = false) {
    View v;
    v.zoom = zoom;
    v.rulersShown = rulers;
    layoutView(v, clientW, clientH, picW, picH);
    return v;
}

}  // namespace

// The extent is the client less the rulers, times 8 / zoom, rounded up and capped at the picture
// size. With rulers, 420 pixels at zoom 256 leave 400 / 32 = 12.5, so 13 columns count as visible
// and 65535 - 13 = 65522 is the last scroll position.
TEST(View, ExtentAndScrollRanges) {
    struct Case {
        int clientW, clientH, zoom, picW, picH;
        bool rulers;
        int visW, visH, maxX, maxY;
    } cases[] = {
        {400, 300, 8, 100, 100, false, 100, 100, 0, 0},
        {399, 300, 16, 1000, 1000, false, 200, 150, 800, 850},  // 199.5 columns show
        {399, 300, 4, 1000, 1000, false, 798, 600, 202, 400},
        // At 1:1 the client's own width: the last column must stay reachable.
        {400, 300, 8, 1000, 1000, false, 400, 300, 600, 700},
        {420, 320, 8, 1000, 1000, true, 400, 300, 600, 700},
        {400, 300, 16, 1000, 1000, false, 200, 150, 800, 850},
        {420, 320, 256, 65535, 65535, true, 13, 10, 65522, 65525},
        {400, 300, 1, 3203, 2400, false, 3200, 2400, 3, 0},
        {10, 10, 8, 100, 100, true, 0, 0, 100, 100},  // client smaller than the rulers
        {0, 0, 64, 5, 5, false, 0, 0, 5, 5},
        {400, 300, 0, 10000, 10000, false, 3200, 2400, 6800, 7600},  // zoom forced to 1
        {400, 300, 1000, 10000, 10000, false, 13, 10, 9987, 9990},   // zoom forced to 256
    };
    for (const Case& c : cases) {
        View v = laidOut(c.clientW, c.clientH, c.zoom, c.picW, c.picH, c.rulers);
        SCOPED_TRACE(testing::Message() << c.clientW << "x" << c.clientH << " zoom " << c.zoom
                                        << " picture " << c.picW << "x" << c.picH);
        // In each case the visible extent and the scroll maximum add up to the picture size, even
        // when nothing is visible.
        EXPECT_EQ(v.visibleWidth, c.visW);
        EXPECT_EQ(v.visibleHeight, c.visH);
        EXPECT_EQ(v.scrollMaxX, c.maxX);
        EXPECT_EQ(v.scrollMaxY, c.maxY);
    }
}

TEST(View, LayoutKeepsScrollInsideTheNewRange) {
    View v = laidOut(400, 300, 8, 1000, 1000);
    v.scrollX = 550;
    v.scrollY = 650;
    // Repeating the same layout must not move a position that is still valid.
    layoutView(v, 400, 300, 1000, 1000);
    EXPECT_EQ(v.scrollX, 550);
    EXPECT_EQ(v.scrollY, 650);
    layoutView(v, 800, 500, 1000, 1000);  // bigger window: ranges shrink
    // With 800 x 500 visible the limits are 200 and 500, so 550 and 650 are pulled back to them.
    EXPECT_EQ(v.scrollX, 200);
    EXPECT_EQ(v.scrollY, 500);
    // Layout also repairs a position below zero, not only one past the maximum.
    v.scrollX = -7;
    layoutView(v, 800, 500, 1000, 1000);
    EXPECT_EQ(v.scrollX, 0);
    layoutView(v, 400, 300, 100, 100);  // smaller picture: back to the origin
    EXPECT_EQ(v.scrollX, 0);
    EXPECT_EQ(v.scrollY, 0);
}

// A page is the visible extent, 200 columns here, a half step 100 and a line step 16. Thumb
// tracking and the codes 6 and 8 leave the position alone.
TEST(View, ScrollSteps) {
    struct Case {
        int from, code, thumb, to;
    } cases[] = {
        {0, kScrollPageForward, 0, 200},
        {200, kScrollPageBack, 0, 0},
        {100, kScrollPageBack, 0, 0},
        {700, kScrollHalfForward, 0, 800},
        {700, kScrollHalfBack, 0, 600},
        {50, kScrollHalfBack, 0, 0},
        {5, kScrollLineBack, 0, 0},
        {20, kScrollLineBack, 0, 4},
        {790, kScrollLineForward, 0, 800},
        {300, kScrollThumbPosition, 9999, 800},
        {300, kScrollThumbPosition, 123, 123},
        {300, kScrollThumbPosition, -5, 0},
        {300, kScrollThumbTrack, 100, 300},
        {300, 6, 0, 300},
        {300, 8, 0, 300},
    };
    for (const Case& c : cases) {
        // 1000 columns at zoom 16 in a client 399 wide: 200 visible, range 0 ... 800.
        View v = laidOut(399, 300, 16, 1000, 1000);
        // Set after the layout, so each case starts at its own position within valid limits.
        v.scrollX = c.from;
        const ScrollStep s = scrollView(v, Axis::Horizontal, c.code, c.thumb);
        EXPECT_EQ(v.scrollX, c.to) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(s.newPosition, c.to);
        // The shift follows the distance really moved after clamping: a line step from 790 stops
        // at 800 and gives -20 pixels, not -32. It is negative when scrolling forward, as the
        // content moves left.
        EXPECT_EQ(s.shiftPixels, (c.from - c.to) * 2);
        EXPECT_TRUE(s.exactShift);
        // The other axis must stay untouched.
        EXPECT_EQ(v.scrollY, 0);
    }
}

TEST(View, VerticalScrollUsesRowsAndHeight) {
    View v = laidOut(399, 300, 16, 1000, 1000);  // 150 rows visible, range 0 ... 850
    scrollView(v, Axis::Vertical, kScrollPageForward);
    // A page is 150 rows here, not the 200 columns of the width, so mixing up the axes would show.
    EXPECT_EQ(v.scrollY, 150);
    scrollView(v, Axis::Vertical, kScrollHalfForward);
    // Half of 150 rows is 75, added to the 150 already scrolled.
    EXPECT_EQ(v.scrollY, 225);
    scrollView(v, Axis::Vertical, kScrollThumbPosition, 5000);
    EXPECT_EQ(v.scrollY, 850);
    EXPECT_EQ(v.scrollX, 0);
}

TEST(View, ScrollingAWhollyVisiblePictureStaysAtTheOrigin) {
    View v = laidOut(400, 300, 8, 100, 100);
    v.scrollX = 5;  // stale position from an earlier picture
    scrollView(v, Axis::Horizontal, kScrollLineForward);
    // The limit is 0, so a line step from 5 ends at the origin instead of 21; even a forward step
    // repairs the stale position.
    EXPECT_EQ(v.scrollX, 0);
    scrollView(v, Axis::Vertical, kScrollPageForward);
    EXPECT_EQ(v.scrollY, 0);
}

TEST(View, ScrollShiftBelowOneToOne) {
    View v = laidOut(400, 300, 1, 10000, 10000);  // 3200 columns visible
    ScrollStep s = scrollView(v, Axis::Horizontal, kScrollLineForward);
    // 16 columns at eight per canvas pixel make exactly 2 pixels.
    EXPECT_EQ(s.shiftPixels, -2);
    EXPECT_TRUE(s.exactShift);
    s = scrollView(v, Axis::Horizontal, kScrollThumbPosition, 19);  // 3 columns: 3/8 pixel
    EXPECT_EQ(s.shiftPixels, 0);
    // Moving from 16 to 19 changes the position but gives no whole pixel, so shifting the old
    // image can't reproduce the new one. The flag tells that apart from an exact shift of 0.
    EXPECT_FALSE(s.exactShift);
    s = scrollView(v, Axis::Horizontal, kScrollHalfForward);
    EXPECT_EQ(s.newPosition, 19 + 1600);
    // Half of 3200 columns is 1600, or 200 pixels, although the start at 19 is itself not on a
    // pixel multiple.
    EXPECT_EQ(s.shiftPixels, -200);
}

TEST(View, CanvasAndPictureCoordinates) {
    View v = laidOut(420, 320, 16, 1000, 1000, true);
    v.scrollX = 10;
    v.scrollY = 20;
    // Canvas point 20,20 is the first pixel past the rulers, so it maps to the scroll position
    // itself.
    PointF p = canvasToPicture(v, 20, 20);
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.y, 20);
    p = canvasToPicture(v, 21, 24);
    // One pixel at zoom 16 is half a column, so the result must keep fractions: 10 + 1 * 8 / 16 =
    // 10.5.
    EXPECT_DOUBLE_EQ(p.x, 10.5);
    EXPECT_DOUBLE_EQ(p.y, 22);
    // The inverse mapping has to return the canvas point that was just converted.
    const PointF c = pictureToCanvas(v, 10.5, 22);
    EXPECT_DOUBLE_EQ(c.x, 21);
    EXPECT_DOUBLE_EQ(c.y, 24);
    v.zoom = 1;
    v.rulersShown = false;
    p = canvasToPicture(v, 3, 0);
    // 3 pixels * 8 columns + scroll 10 = 34. The layout isn't renewed here, since the mapping
    // needs only zoom, scroll and rulers.
    EXPECT_DOUBLE_EQ(p.x, 34);
}

TEST(View, DrawingTransformHoldsAtHighZoomAndLargePictures) {
    // A 16-bit product of size and zoom put wide pictures at zoom 256 (and tall ones at 1:1)
    // in the wrong place; the transform must agree with the pixel mapping everywhere.
    struct Case {
        int zoom, scrollX, scrollY;
        bool rulers;
        double x, y;
    } cases[] = {
        {256, 0, 0, false, 150, 0},    {256, 100, 7, true, 200.5, 9}, {8, 0, 2000, false, 12, 4000},
        {1, 3, 5, true, 65000, 65000}, {2, 1, 1, false, 33.25, 2.5},
    };
    for (const Case& c : cases) {
        View v;
        v.zoom = c.zoom;
        v.scrollX = c.scrollX;
        v.scrollY = c.scrollY;
        v.rulersShown = c.rulers;
        const DrawingTransform t = drawingTransform(v);
        // For zoom 256, scroll 100 and rulers, column 200.5 must land at (200.5 - 100) * 32 + 20 =
        // 3236 by either route.
        const PointF expected = pictureToCanvas(v, c.x, c.y);
        EXPECT_DOUBLE_EQ(t.originX + t.scale * c.x, expected.x) << c.zoom;
        EXPECT_DOUBLE_EQ(t.originY + t.scale * c.y, expected.y) << c.zoom;
    }
    View v;
    v.zoom = 256;
    const DrawingTransform t = drawingTransform(v);
    EXPECT_DOUBLE_EQ(t.originX + t.scale * 150, 4800);
    v.rulersShown = true;
    // The clip starts behind the ruler bands, so drawn objects can't cover them; right and bottom
    // remain the client size.
    const CanvasRect clip = drawingClip(v, 400, 300);
    EXPECT_EQ(clip.left, 20);
    EXPECT_EQ(clip.top, 20);
    EXPECT_EQ(clip.right, 400);
    EXPECT_EQ(clip.bottom, 300);
}

TEST(View, PictureAreaOfARepaint) {
    struct Case {
        int zoom, scrollX, scrollY, picW, picH;
        bool rulers;
        CanvasRect invalid, area;
    } cases[] = {
        {8, 0, 0, 100, 100, false, {0, 0, 400, 300}, {0, 0, 100, 100}},
        {8, 0, 0, 1000, 1000, true, {0, 0, 420, 320}, {0, 0, 400, 300}},
        {8, 0, 0, 1000, 1000, true, {5, 7, 15, 19}, {}},  // ruler band only
        {8, 0, 0, 1000, 1000, true, {25, 30, 40, 50}, {5, 10, 20, 30}},
        // Scrolled to the end at 1:8: the area ends with the last column, not one later.
        {1, 3, 0, 3203, 2400, false, {0, 0, 400, 300}, {0, 0, 400, 300}},
        {1, 3, 8, 3203, 2401, false, {0, 0, 401, 301}, {0, 0, 400, 300}},
        {16, 990, 0, 1000, 1000, false, {0, 0, 400, 300}, {0, 0, 20, 300}},
        {256, 4, 1, 5, 3, false, {0, 0, 400, 300}, {0, 0, 32, 64}},
        {8, 0, 0, 100, 100, false, {-50, -50, 10, 10}, {0, 0, 10, 10}},
        {8, 0, 0, 100, 100, false, {200, 0, 300, 300}, {}},
    };
    for (const Case& c : cases) {
        View v;
        v.zoom = c.zoom;
        v.scrollX = c.scrollX;
        v.scrollY = c.scrollY;
        v.rulersShown = c.rulers;
        // The area is relative to the picture's corner on the canvas, so the ruler width is taken
        // off: 25 to 40 becomes 5 to 20. Its end rounds up to include a partly filled pixel: 2401
        // rows scrolled by 8 at 1:8 leave 299.125, so 300.
        const CanvasRect a = pictureArea(v, c.invalid, c.picW, c.picH);
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.scrollX);
        // Comparing the four edges also demands that an empty area comes back as zeros, not as
        // some other rectangle without extent.
        EXPECT_EQ(a.left, c.area.left);
        EXPECT_EQ(a.top, c.area.top);
        EXPECT_EQ(a.right, c.area.right);
        EXPECT_EQ(a.bottom, c.area.bottom);
    }
}

TEST(View, PictureAreaEndsExactlyAtTheLastColumnForEveryScroll) {
    for (int zoom = 1; zoom <= 256; zoom *= 2) {
        for (int width : {1, 7, 100, 3203}) {
            for (int scroll : {0, 1, width / 2, width - 1}) {
                // For width 1 the list contains scroll 1, which is already past the only column.
                if (scroll > width - 1) continue;
                View v;
                v.zoom = zoom;
                v.scrollX = scroll;
                // The repaint must be wider than the largest picture area, 3203 * 32 = 102496
                // pixels, so that the picture and not the rectangle sets the right end.
                const CanvasRect a = pictureArea(v, {0, 0, 1 << 20, 1}, width, 1);
                // An empty area has no last column, so the checks below would be meaningless.
                ASSERT_FALSE(a.empty());
                // The last area column shows a picture column, the next one would not.
                EXPECT_LE(int64_t{a.right - 1} * 8 / zoom + scroll, width - 1);
                // With width 7 at zoom 1 the area is one pixel: pixel 0 shows column 0, and pixel
                // 1 would begin at column 8. 64-bit arithmetic keeps the products from
                // overflowing.
                EXPECT_GE(int64_t{a.right} * 8 / zoom + scroll, width);
                // The column lookup must agree with the area's end, so that painting the last area
                // pixel reads a column that exists.
                EXPECT_EQ(pictureColumnAt(v, a.right - 1, width),
                          std::min<int64_t>(int64_t{a.right - 1} * 8 / zoom + scroll, width - 1));
            }
        }
    }
}

namespace {

// Keeps the order in which the ticks were produced, so comparing the lists also checks that order.
std::vector<int> positions(const RulerMarks& m, int step) {
    std::vector<int> p;
    for (const auto& t : m.ticks)
        if (t.step == step) p.push_back(t.position);
    return p;
}

}  // namespace

TEST(Ruler, TicksDoNotDriftBelowOneToOne) {
    View v = laidOut(400, 300, 1, 10000, 10000);  // 3200 columns visible
    const RulerMarks m = rulerMarks(v, Axis::Horizontal);
    const std::vector<int> p100 = positions(m, 100);
    ASSERT_EQ(p100.size(), 32u);
    // Tick k sits at (100 + 100 k) / 8 canvas pixels: 12, 25, 37, 50, 62 ...
    EXPECT_EQ(p100[0], 12 + 19);
    EXPECT_EQ(p100[3], 50 + 19);
    EXPECT_EQ(p100[4], 62 + 19);
    // Column 3200 equals the visible width and still gets a tick, so the limit is inclusive. The
    // 19 is added even though this view has no rulers shown.
    EXPECT_EQ(p100[31], 400 + 19);
    ASSERT_EQ(m.labels.size(), 32u);     // zoom 1 labels the 100-pixel ticks only
    EXPECT_EQ(m.labels[4].text, " 50");  // a stepping ruler said 48 here
    for (size_t k = 0; k < m.labels.size(); ++k) {
        // The text is the picture column divided by 10; std::stoi skips the leading blanks that
        // pad it.
        EXPECT_EQ(std::stoi(m.labels[k].text), 10 * static_cast<int>(k + 1));
        EXPECT_EQ(m.labels[k].x, p100[k]);
        EXPECT_EQ(m.labels[k].anchor, RulerLabel::Anchor::CentreTop);
    }
    // Ticks for 10 columns lie only 1.25 pixels apart here and are still all produced.
    EXPECT_EQ(positions(m, 10).size(), 320u);
}

TEST(Ruler, OneToOneTicksAndLabels) {
    View v = laidOut(420, 320, 8, 1000, 1000, true);  // 400 x 300 visible
    const RulerMarks m = rulerMarks(v, Axis::Horizontal);
    const std::vector<int> p10 = positions(m, 10), p50 = positions(m, 50), p100 = positions(m, 100);
    ASSERT_EQ(p10.size(), 40u);
    // Column 10 sits at pixel 10, and the fixed offset 19 puts the tick on the last pixel before
    // the picture column.
    EXPECT_EQ(p10.front(), 29);
    EXPECT_EQ(p10.back(), 419);
    // The lists overlap: column 100 has a tick for 10, 50 and 100, so position 119 occurs in all
    // three.
    EXPECT_EQ(p50, (std::vector<int>{69, 119, 169, 219, 269, 319, 369, 419}));
    EXPECT_EQ(p100, (std::vector<int>{119, 219, 319, 419}));
    for (const auto& t : m.ticks) {
        // Coarser steps start nearer the outer edge and so give longer ticks; only the finest runs
        // on to 20.
        const int from = t.step == 10 ? 16 : t.step == 50 ? 14 : 10;
        EXPECT_EQ(t.from, from);
        EXPECT_EQ(t.to, t.step == 10 ? 20 : 19);
    }
    ASSERT_EQ(m.labels.size(), 4u);
    EXPECT_EQ(m.labels[0].text, " 10");
    EXPECT_EQ(m.labels[3].text, " 40");
    EXPECT_EQ(m.labels[0].x, 119);
    EXPECT_EQ(m.labels[0].y, 0);
}

TEST(Ruler, HighZoomLabelsTheMillimetreTicks) {
    View v = laidOut(420, 320, 32, 1000, 1000, true);
    v.scrollX = 5;
    v.scrollY = 95;
    const RulerMarks h = rulerMarks(v, Axis::Horizontal);
    const std::vector<int> p10 = positions(h, 10);
    ASSERT_GE(p10.size(), 2u);
    // At zoom 32 a column is 4 pixels wide. Scroll 5 is not a multiple of 10, so the first tick is
    // column 10, five columns in.
    EXPECT_EQ(p10[0], 20 + 19);  // picture column 10 is 5 columns = 20 pixels in
    EXPECT_EQ(p10[1], 60 + 19);
    ASSERT_EQ(h.labels.size(), p10.size());  // only the 10-pixel ticks carry labels
    EXPECT_EQ(h.labels[0].text, "  1");
    // These labels sit one pixel past their tick, which is at 20 + 19.
    EXPECT_EQ(h.labels[0].x, 20 + 20);
    EXPECT_EQ(h.labels[1].text, "  2");

    const RulerMarks vert = rulerMarks(v, Axis::Vertical);
    const std::vector<int> p100 = positions(vert, 100);
    ASSERT_FALSE(p100.empty());
    EXPECT_EQ(p100[0], 20 + 19);  // row 100 is 5 rows below row 95
    // The row number divided by 10, just as on the horizontal ruler.
    EXPECT_EQ(vert.labels[0].text, " 10");
    EXPECT_EQ(vert.labels[0].x, 0);
    EXPECT_EQ(vert.labels[0].y, 20 + 19);
    EXPECT_EQ(vert.labels[0].anchor, RulerLabel::Anchor::LeftBaseline);

    v.zoom = 256;
    v.scrollX = 1234;
    // The changed zoom makes the old extent wrong, so the layout has to run again before the
    // marks; scroll 1234 stays within the new limit of 65522.
    layoutView(v, 420, 320, 65535, 65535);
    const RulerMarks far = rulerMarks(v, Axis::Horizontal);
    ASSERT_FALSE(far.labels.empty());
    // The first multiple of 10 after 1234 is 1240, labelled 124, six columns of 32 pixels in.
    EXPECT_EQ(far.labels[0].text, "124");
    EXPECT_EQ(positions(far, 10)[0], 6 * 32 + 19);
}

TEST(Ruler, SameAsSteppingWhereverTheStepIsWhole) {
    for (int zoom = 1; zoom <= 256; zoom *= 2) {
        for (int scroll : {0, 3, 17, 99, 1234}) {
            View v = laidOut(700, 500, zoom, 65535, 65535);
            v.scrollX = scroll;
            const RulerMarks m = rulerMarks(v, Axis::Horizontal);
            for (int d : {10, 50, 100}) {
                // Stepping is a valid reference only if the step is a whole number of pixels: at
                // zoom 2 a step of 10 is 2.5 and is skipped, while 100 is 25 and is compared.
                if (zoom * d % 8 != 0) continue;
                std::vector<int> stepped;
                const int limit = v.visibleWidth * zoom / 8;
                // Starts at the next multiple of the step after the scroll position: scroll 17
                // with step 10 gives 3 columns, for column 20. At scroll 0 it starts at the step
                // itself, so the origin has no tick.
                for (int p = zoom * (d - scroll % d) / 8; p <= limit; p += zoom * d / 8)
                    stepped.push_back(p + 19);
                EXPECT_EQ(positions(m, d), stepped) << "zoom " << zoom << " d " << d;
            }
        }
    }
}

// The left limit is 10 pixels times the UI scale: 5 and, at scale 2, 19 trigger, but 10 at scale 1
// does not. With rulers the limits move by 20, so -11 triggers and -10 does not.
TEST(View, AutoScrollTestsEdgesInOrder) {
    struct Case {
        bool rulers;
        int uiScale, x, y;
        bool requested;
        Axis axis;
        int code;
    } cases[] = {
        {false, 1, 5, 100, true, Axis::Horizontal, kScrollHalfBack},
        {false, 1, 10, 100, false, Axis::Horizontal, 0},
        {false, 2, 19, 100, true, Axis::Horizontal, kScrollHalfBack},
        {false, 1, 401, 100, true, Axis::Horizontal, kScrollHalfForward},
        {false, 1, 400, 100, false, Axis::Horizontal, 0},
        {false, 1, 100, -21, true, Axis::Vertical, kScrollHalfBack},
        {false, 1, 100, -20, false, Axis::Horizontal, 0},
        {false, 1, 100, 301, true, Axis::Vertical, kScrollHalfForward},
        {false, 1, 5, 400, true, Axis::Horizontal, kScrollHalfBack},  // horizontal first
        {true, 1, -11, 100, true, Axis::Horizontal, kScrollHalfBack},
        {true, 1, -10, 100, false, Axis::Horizontal, 0},
        {true, 1, 381, 100, true, Axis::Horizontal, kScrollHalfForward},
        {true, 1, 100, 281, true, Axis::Vertical, kScrollHalfForward},
        {true, 1, 100, -41, true, Axis::Vertical, kScrollHalfBack},
    };
    for (const Case& c : cases) {
        View v;
        v.rulersShown = c.rulers;
        // Starts in another mode so the reset to a full repaint is visible; it is required even
        // when no scrolling is requested.
        v.repaintMode = kRepaintOverlay;
        const AutoScroll a = autoScroll(v, c.x, c.y, {0, 0, 400, 300}, c.uiScale);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(v.repaintMode, kRepaintAll);
        EXPECT_EQ(a.requested, c.requested);
        // Axis and code are checked only for a request; in the remaining cases the table entries
        // are fillers.
        if (c.requested) {
            EXPECT_EQ(a.axis, c.axis);
            EXPECT_EQ(a.code, c.code);
        }
    }
}

TEST(View, ZoomTools) {
    View v = laidOut(400, 300, 1, 5000, 5000);
    zoomOut(v, 400, 300);
    // Zoom 1 is the floor; halving it further would give 0.
    EXPECT_EQ(v.zoom, 1);
    v.zoom = 16;
    zoomOut(v, 400, 300);
    EXPECT_EQ(v.zoom, 8);
    // The zoom was changed directly before, so 400 visible columns show that zoomOut renews the
    // layout itself.
    EXPECT_EQ(v.visibleWidth, 400);

    // Magnifier at 1:1 doubles and centres: half the client is 100 picture columns at zoom 16.
    magnify(v, 1000.9, 2000.2, 400, 300);
    EXPECT_EQ(v.zoom, 16);
    EXPECT_EQ(v.scrollX, 900);
    // 300 pixels at zoom 16 are 150 rows, so half of that, 75, is taken from 2000.
    EXPECT_EQ(v.scrollY, 1925);
    // At zoom 256 it only re-centres: -400 * 8 / 256 = -12 (truncated), halved -6.
    v = laidOut(400, 300, 256, 65535, 65535);
    magnify(v, 5000.7, 3000.2, 400, 300);
    EXPECT_EQ(v.zoom, 256);
    EXPECT_EQ(v.scrollX, 4994);
    // The same truncation vertically: 300 * 8 / 256 is 9.375, so 9, halved to 4, and 3000 - 4 =
    // 2996.
    EXPECT_EQ(v.scrollY, 2996);
    // Near the origin and past the end the position clamps into the scroll range.
    magnify(v, 3, 3, 400, 300);
    // 3 - 6 would be negative, so the position stops at 0.
    EXPECT_EQ(v.scrollX, 0);
    // Such values don't fit in an int, and converting them directly is undefined in C++, so they
    // have to be limited while still floating point.
    magnify(v, 1e12, -1e12, 400, 300);
    EXPECT_EQ(v.scrollX, v.scrollMaxX);
    EXPECT_EQ(v.scrollY, 0);
}

TEST(View, FitZoom) {
    // 1:1 fits, while zoom 16 would need 1536 x 1152 pixels.
    EXPECT_EQ(fitZoom(768, 576, 800, 600), 8);
    // The height decides: zoom 16 takes 200 pixels, but 32 would take 400 of the 300 available.
    EXPECT_EQ(fitZoom(100, 100, 400, 300), 16);
    EXPECT_EQ(fitZoom(1, 1, 400, 300), 256);
    // At 1:8 the picture fills the target exactly, 1920 x 1080, and an exact fit counts as
    // fitting.
    EXPECT_EQ(fitZoom(15360, 8640, 1920, 1080), 1);
    // Even 1:8 is far too large here, but the result never falls below 1.
    EXPECT_EQ(fitZoom(65535, 65535, 100, 100), 1);
}

TEST(View, ExtremeInputsStaySafe) {
    // Nothing here may overflow (the sanitizers watch) or run away.
    View v;
    v.rulersShown = true;
    v.zoom = 256;
    // Taking the ruler width from INT_MIN would overflow an int. The huge height must end at the
    // picture's 65535 rows.
    layoutView(v, INT_MIN, INT_MAX, 65535, 65535);
    EXPECT_EQ(v.visibleWidth, 0);
    EXPECT_EQ(v.visibleHeight, 65535);
    const CanvasRect a = pictureArea(v, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 65535, 65535);
    EXPECT_EQ(a.left, 0);
    // 65535 columns of 32 pixels give 2097120, so the picture limits the area although the
    // rectangle spans the whole int range.
    EXPECT_EQ(a.right, 65535 * 32);
    // Set by hand to values layoutView would not produce, so the ruler can't rely on a sensible
    // extent.
    v.visibleWidth = INT_MAX;
    v.scrollX = INT_MAX;
    // The bound counts the multiples of each step up to 65535, which is 8521 with the allowance of
    // 3. A loop running to INT_MAX would exceed it by far.
    EXPECT_LE(rulerMarks(v, Axis::Horizontal).ticks.size(),
              65535u / 10 + 65535u / 50 + 65535u / 100 + 3);
    EXPECT_TRUE(autoScroll(v, INT_MIN, 0, {0, 0, 400, 300}, 2).requested);
    // With the left edge at INT_MIN too, the cursor is no longer outside, and the edge arithmetic
    // must not wrap and claim otherwise.
    EXPECT_FALSE(autoScroll(v, INT_MIN, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 2).requested);
    v.zoom = 1;
    // Eight columns per pixel times INT_MAX doesn't fit in an int; the lookup still has to end at
    // the last column, 65535 - 1.
    EXPECT_EQ(pictureColumnAt(v, INT_MAX, 65535), 65534);
    EXPECT_EQ(pictureRowAt(v, INT_MIN, 65535), 0);
    const ScrollStep s = scrollView(v, Axis::Vertical, kScrollThumbPosition, INT_MAX);
    // The limit is still the one from the layout above, where the whole height was visible, so it
    // is 0.
    EXPECT_EQ(s.newPosition, v.scrollMaxY);
}
