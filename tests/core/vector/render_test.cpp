/*
 * Follows objects through the drawing pipeline: flattenObject turns an object or a linked contour
 * into primitives made of device points, styleFor picks pen and mode, and a backend draws the
 * result. Device points are ten times the drawing units. The early tests compare primitives and
 * styles, the next one the calls recorded by RecordingBackend, and the later ones real pixels from
 * BitRasteriser and the shapes kept by the overlay's feedback object. Exclusive-or drawing matters
 * in those later tests: the same drawing twice must leave no trace, so both passes have to touch
 * identical pixels.
 */
#include "core/vector/render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "core/display/view.h"
#include "core/vector/render_overlay.h"

using namespace vistarel::vector;

namespace {

// Points are stored in the order given and counted. For rectangles and ellipses the first is the
// centre and the second the half width and half height.
VectorObject make(ObjectKind k, std::initializer_list<PointF> pts) {
    VectorObject o;
    o.kind = static_cast<int16_t>(k);
    int i = 0;
    for (auto p : pts) o.points[static_cast<size_t>(i++)] = p;
    o.pointCount = static_cast<int16_t>(i);
    return o;
}

// Flattens at zoom 8. Contours need the drawing that holds their members, passed as t, because
// links are indexes into its table; single objects get an empty one.
std::vector<Primitive> flat(const VectorObject& o, bool filled = false,
                            const Drawing* t = nullptr) {
    static Drawing empty;
    std::vector<Primitive> out;
    flattenObject(t ? *t : empty, o, 8, filled, out);
    return out;
}

void near(DevicePoint p, int x, int y) {
    EXPECT_NEAR(p.x, x, 1);
    EXPECT_NEAR(p.y, y, 1);
}

}  // namespace

TEST(Flatten, PolylinesMoveTheirLastPointAndSkipEmptyOnes) {
    auto one = flat(make(ObjectKind::Polyline, {{12.34f, 5.67f}}));
    ASSERT_EQ(one.size(), 1u);
    // 12.34 becomes 123.4, cut to 123, and as the last point it is moved on by one to 124; 56.7
    // gives 57 in the same way.
    EXPECT_EQ(one[0], (Primitive{false, {{124, 57}}}));
    EXPECT_TRUE(flat(make(ObjectKind::Polyline, {})).empty());
    auto line = flat(make(ObjectKind::Line, {{1, 2}, {3.05f, -4}}));
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0], (Primitive{false, {{10, 20}, {31, -39}}}));
    // Filled only counts where fills are allowed.
    auto o = make(ObjectKind::Polyline, {{0, 0}, {10, 0}, {10, 10}});
    o.filled = 1;
    EXPECT_FALSE(flat(o)[0].polygon);
    EXPECT_TRUE(flat(o, true)[0].polygon);
}

TEST(Flatten, RoundedRectangleClampsRadiusToSmallerHalfExtent) {
    auto r = make(ObjectKind::Rectangle, {{100, 100}, {50, 30}});
    r.rounded = 1;
    r.cornerRadius = 100;  // more than the smaller half extent: radius 30
    auto p = flat(r);
    ASSERT_EQ(p.size(), 1u);
    const auto& pts = p[0].points;
    // Four arcs of 20 points and a closing point. With the radius clamped to 30, the full half
    // height, the arc centres lie at x = 120 and 80 on y = 100, so the vertical sides shrink to
    // nothing and points 19 and 20 coincide.
    ASSERT_EQ(pts.size(), 81u);
    // Four quarter arcs of 20 points each: bottom-right from the bottom edge to the right edge,
    // then top-right, top-left, bottom-left.
    near(pts[0], 1200, 1300);
    near(pts[19], 1500, 1000);
    near(pts[20], 1500, 1000);
    near(pts[39], 1200, 700);
    near(pts[40], 800, 700);
    near(pts[59], 500, 1000);
    near(pts[60], 500, 1000);
    near(pts[79], 800, 1300);
    EXPECT_EQ(pts[80], (DevicePoint{pts[0].x + 1, pts[0].y + 1}));
    for (const auto& q : pts) {
        EXPECT_GE(q.x, 499);
        EXPECT_LE(q.x, 1501);
        EXPECT_GE(q.y, 699);
        EXPECT_LE(q.y, 1301);
    }
    r.rounded = 0;
    auto sharp = flat(r);
    EXPECT_EQ(sharp[0].points,
              (std::vector<DevicePoint>{
                  {1500, 1300}, {1500, 700}, {500, 700}, {500, 1300}, {1500, 1300}}));
}

TEST(Flatten, EllipseQuarterRunsFromPlusXUpwards) {
    auto e = make(ObjectKind::Ellipse, {{100, 100}, {40, 20}});
    e.arcStart = 0;
    e.arcEnd = 90;
    auto p = flat(e);
    ASSERT_EQ(p.size(), 1u);
    // The quarter gets 80 steps, so index 40 is at 45 degrees; the sine is subtracted because y
    // grows downwards.
    ASSERT_EQ(p[0].points.size(), 81u);
    near(p[0].points.front(), 1400, 1000);
    near(p[0].points[40], 1000 + int(400 * std::cos(M_PI / 4)),
         1000 - int(200 * std::sin(M_PI / 4)));
    near(p[0].points.back(), 1000, 800);
}

TEST(Flatten, TemplatesCarryHandleLines) {
    auto rt = make(ObjectKind::RectangleTemplate, {{100, 100}, {50, 30}});
    auto p = flat(rt);
    ASSERT_EQ(p.size(), 2u);
    // The rotation handle: from 10 units (80/zoom) beyond the right edge to the edge, +1.
    EXPECT_EQ(p[1].points, (std::vector<DevicePoint>{{1600, 1000}, {1501, 1001}}));
    auto et = make(ObjectKind::EllipseTemplate, {{100, 100}, {50, 30}});
    auto q = flat(et);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].points, p[1].points);
    EXPECT_EQ(q[1].points, (std::vector<DevicePoint>{{1000, 1300}, {1001, 701}}));
    EXPECT_EQ(q[2].points.size(), 21u);
}

// A trailing point equal to its predecessor does not count: one remaining point draws nothing, two
// a straight line, three a curve.
TEST(Flatten, FreeFormIgnoresRubberBandRepeat) {
    EXPECT_TRUE(flat(make(ObjectKind::FreeForm, {{1, 1}})).empty());
    EXPECT_TRUE(flat(make(ObjectKind::FreeForm, {{1, 1}, {1, 1}})).empty());
    auto two = flat(make(ObjectKind::FreeForm, {{1, 1}, {5, 5}, {5, 5}}));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].points, (std::vector<DevicePoint>{{10, 10}, {51, 51}}));
    auto curve = flat(make(ObjectKind::FreeForm, {{0, 0}, {50, 20}, {100, 0}}));
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_GT(curve[0].points.size(), 30u);
}

TEST(Flatten, ContourFollowsLinksAndTakesFillFromItsHead) {
    Drawing d;
    auto a = make(ObjectKind::Polyline, {{0, 0}, {10, 0}});
    auto b = make(ObjectKind::Line, {{10, 10}, {0, 10}});
    a.nextLink = 1;
    b.prevLink = 0;
    b.filled = 1;  // a later member's fill does not count
    d.appendObject(a);
    d.appendObject(b);
    auto p = flat(d.objectAt(0), true, &d);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Primitive{false, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}}));
    // A member that is not the head draws nothing itself, otherwise a walk over the whole table
    // would draw its points twice.
    EXPECT_TRUE(flat(d.objectAt(1), true, &d).empty());
    d.objectAt(0).filled = 1;
    EXPECT_TRUE(flat(d.objectAt(0), true, &d)[0].polygon);
}

TEST(Flatten, BrokenContoursStayBounded) {
    Drawing d;
    // A cycle 0 -> 1 -> 2 -> 1 and a link out of the table.
    for (int i = 0; i < 3; ++i) {
        auto o = make(ObjectKind::Line, {{float(i), 0}, {float(i), 5}});
        o.prevLink = static_cast<int16_t>(i == 0 ? -1 : i - 1);
        o.nextLink = static_cast<int16_t>(i == 2 ? 1 : i + 1);
        d.appendObject(o);
    }
    // The walk must stop when object 2 leads back to object 1: three lines of two points give six,
    // none repeated.
    auto p = flat(d.objectAt(0), false, &d);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].points.size(), 6u);
    d.objectAt(2).nextLink = 1999;
    EXPECT_EQ(flat(d.objectAt(0), false, &d)[0].points.size(), 6u);
    // More points than the point buffer holds: refused.
    Drawing big;
    for (int i = 0; i < 400; ++i) {
        auto o = make(ObjectKind::Polyline, {});
        o.pointCount = 20;
        o.prevLink = static_cast<int16_t>(i - 1);
        o.nextLink = static_cast<int16_t>(i == 399 ? -1 : i + 1);
        big.appendObject(o);
    }
    // 400 members of 20 points make 8000; the contour is dropped whole, not cut off at the limit.
    EXPECT_TRUE(flat(big.objectAt(0), false, &big).empty());
}

TEST(Flatten, HostileCoordinatesSaturate) {
    auto o = make(ObjectKind::Line, {{1e30f, -1e30f}, {NAN, INFINITY}});
    auto p = flat(o);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].points[0], (DevicePoint{INT32_MAX, INT32_MIN}));
    auto r = make(ObjectKind::Rectangle, {{0, 0}, {NAN, 1e30f}});
    r.rounded = 1;
    r.cornerRadius = 32767;
    r.rotation = 1e38f;
    EXPECT_EQ(flat(r)[0].points.size(), 81u);
}

TEST(Styles, ModesAndColours) {
    VectorObject o;
    o.penColour = 0x123456;
    o.fillColour = 0x00FF00;
    o.lineWidth = 35.7f;
    RenderSettings s;
    auto st = styleFor(o, 1, s);
    EXPECT_TRUE(st.exclusiveOr);
    EXPECT_FALSE(st.dotted);
    EXPECT_EQ(st.penColour, kOverlayRed);
    s.drawColourWhite = true;
    st = styleFor(o, 2, s);
    EXPECT_TRUE(st.dotted);
    EXPECT_EQ(st.penColour, kOverlayWhite);
    s.previewMode = true;
    st = styleFor(o, 2, s);
    // Preview takes the dots and the exclusive-or away from mode 2 and applies the object's own
    // colours; the width 35.7 is cut to 35.
    EXPECT_EQ(st, (RenderStyle{false, false, false, 0x123456, 35, true, 0x00FF00}));
    // The mask never takes the preview pens.
    EXPECT_EQ(styleFor(o, 3, s), (RenderStyle{false, false, false, kOverlayWhite, 0, false, 0}));
}

TEST(DrawDrawing, SelectedObjectsAreDrawnSolidThenDotted) {
    Drawing d;
    auto a = make(ObjectKind::Line, {{0, 0}, {1, 1}});
    auto b = a;
    b.selected = 1;
    d.appendObject(a);
    d.appendObject(b);
    RecordingBackend r;
    drawDrawing(r, d, {});
    // Object a takes one call and the selected b two. The dotted pass is exclusive-or, so its dots
    // invert parts of the solid line beneath.
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_FALSE(r.calls[1].style.dotted);
    EXPECT_TRUE(r.calls[2].style.dotted);
    EXPECT_TRUE(r.calls[2].style.exclusiveOr);
    // In mask mode a filled rectangle under preview is still only an outline.
    auto rect = make(ObjectKind::Rectangle, {{10, 10}, {5, 5}});
    rect.filled = 1;
    RecordingBackend m;
    drawObject(m, d, rect, kModeMask, RenderSettings{true, false, 8});
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_FALSE(m.calls[0].primitive.polygon);
    EXPECT_FALSE(m.calls[0].style.fill);
}

TEST(BitRasteriser, ExclusiveOrTwiceRestoresTheBits) {
    const int w = 97, h = 61;
    const size_t stride = 16;
    std::vector<uint8_t> bits(stride * h);
    std::mt19937 rng(7);
    // Noise as background exposes pixels that are set or cleared instead of inverted, whatever
    // their old state; the fixed seed keeps runs repeatable.
    for (auto& b : bits) b = static_cast<uint8_t>(rng());
    const auto before = bits;
    Drawing d;
    d.appendObject(make(ObjectKind::Polyline, {{1, 1}, {50, 30}, {90, 2}, {3, 59}}));
    auto e = make(ObjectKind::Ellipse, {{48, 30}, {40, 25}});
    e.selected = 1;
    d.appendObject(e);
    auto r = make(ObjectKind::Rectangle, {{30, 30}, {20, 10}});
    r.rounded = 1;
    r.cornerRadius = 5;
    r.rotation = 30;
    d.appendObject(r);
    d.appendObject(make(ObjectKind::FreeForm, {{5, 5}, {40, 50}, {80, 10}, {-300, 4000}}));
    // These ends lie far outside the 97 by 61 bitmap, so clipping must pick the same pixels in
    // both passes.
    d.appendObject(make(ObjectKind::Line, {{-1e9f, -5e8f}, {1e9f, 7e8f}}));
    BitRasteriser ras(bits.data(), w, h, stride, true);
    drawDrawing(ras, d, {});
    EXPECT_NE(bits, before);
    drawDrawing(ras, d, {});
    EXPECT_EQ(bits, before);
}

TEST(BitRasteriser, MaskOutlinesAreOnePixelWideBottomUp) {
    const int w = 40, h = 20;
    const size_t stride = 8;
    std::vector<uint8_t> bits(stride * h, 0);
    Drawing d;
    d.appendObject(make(ObjectKind::Line, {{10, 5}, {20, 5}}));
    auto rect = make(ObjectKind::Rectangle, {{30, 10}, {3, 3}});
    rect.filled = 1;
    d.appendObject(rect);
    BitRasteriser ras(bits.data(), w, h, stride, true);
    rasteriseOutlines(d, ras);
    auto bit = [&](int x, int y) {
        // Rows are stored bottom-up with the leftmost pixel in the highest bit: (10,5) is in row
        // 14, byte 1, bit 5.
        return (bits[size_t(h - 1 - y) * stride + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
    };
    for (int x = 0; x < w; ++x) EXPECT_EQ(bit(x, 5), x >= 10 && x <= 20) << x;
    EXPECT_EQ(bit(15, 4) + bit(15, 6), 0);
    // The rectangle: outline only.
    EXPECT_EQ(bit(27, 10), 1);
    EXPECT_EQ(bit(33, 10), 1);
    EXPECT_EQ(bit(30, 10), 0);
}

TEST(BitRasteriser, FarAwayLinesAreClippedQuickly) {
    std::vector<uint8_t> bits(8 * 8, 0);
    BitRasteriser ras(bits.data(), 64, 8, 8, false);
    RenderStyle copy;
    // Exclusive-or must be off: 1000 is even, so the repeated line would cancel itself and the
    // last check would find empty bits.
    copy.exclusiveOr = false;
    ras.setStyle(copy);
    const auto t0 = std::chrono::steady_clock::now();
    // Each line spans 4,000,000,000 pixels, more than a signed 32-bit integer holds; stepping
    // through them all would take far longer than the limit allows.
    for (int i = 0; i < 1000; ++i) ras.line(-2000000000LL, 3, 2000000000LL, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    // Near x = 0 the line is halfway between rows 3 and 4, so either may hold it.
    EXPECT_NE(bits[3 * 8] | bits[4 * 8], 0);
}

TEST(Overlay, ShowingTwiceCancelsAndMarkersUseScreenPixels) {
    vistarel::document::RecordingFeedback f;
    vistarel::document::CanvasMapping m{16, 10, 20, 20};
    Drawing d;
    auto e = make(ObjectKind::EllipseTemplate, {{100, 100}, {50, 30}});
    showObjectOverlay(f, m, d, e, 2, {});
    EXPECT_FALSE(f.shown.empty());
    EXPECT_EQ(f.shown.front().kind, 'D');
    // The feedback object removes a shape shown a second time, so the empty list proves both calls
    // produced identical shapes.
    showObjectOverlay(f, m, d, e, 2, {});
    EXPECT_TRUE(f.shown.empty());
    drawVertexMarker(f, m, 20, 30);
    // Half side 24/zoom = 1.5 units = 3 pixels at zoom 16; origin shifted by the rulers.
    ASSERT_EQ(f.shown.size(), 4u);
    // The point (20,30) lands at 20 + (20 - 10) * 2 = 40 and 20 + (30 - 20) * 2 = 40, and three
    // pixels either side give 37 and 43.
    EXPECT_EQ(f.shown[0], (vistarel::document::RecordingFeedback::Shape{'L', 37, 37, 37, 43}));
    EXPECT_EQ(f.shown[1], (vistarel::document::RecordingFeedback::Shape{'L', 37, 43, 43, 43}));
    // The overlay lands where the full repaint puts the drawing.
    vistarel::display::View v;
    v.zoom = 16;
    v.scrollX = 10;
    v.scrollY = 20;
    v.rulersShown = true;
    const auto repaint = deviceToCanvas(vistarel::display::drawingTransform(v), {1000, 1000});
    const auto overlay = deviceToCanvas(vistarel::document::drawingTransform(m), {1000, 1000});
    EXPECT_EQ(repaint.x, 20 + (100 - 10) * 2);
    EXPECT_EQ(repaint.y, 20 + (100 - 20) * 2);
    EXPECT_EQ(overlay.x, repaint.x);
    EXPECT_EQ(overlay.y, repaint.y);
}
