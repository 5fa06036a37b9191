/*
 * Pins down the numeric rules of the vector geometry. The trigonometric cases fix a table of 4000
 * steps per turn, indexed by truncation; frames and arcs are compared with a tolerance. The last
 * two tests feed an object, drawing parameters and a view through initObjectFromParameters and
 * check which old values survive. Coordinates have y growing downwards, while positive angles turn
 * counter-clockwise on the screen.
 */
#include "core/vector/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vector_test_util.h"

using namespace vistarel::vector;
using namespace vistarel::vector::testing;

// Entry i stands for i/4000 of a turn, so 1000 is a quarter turn. The exact comparison demands
// that angle and sine are computed in double and rounded once; float arithmetic could miss the
// last bit.
TEST(TrigTables, EntriesAreDoublePrecisionValuesRoundedToFloat) {
    for (int i : {0, 1, 500, 999, 1000, 2000, 3000, 3999}) {
        const double a = i * 2.0 * 3.141592653589793 / 4000.0;
        EXPECT_EQ(sinTableEntry(i), static_cast<float>(std::sin(a))) << i;
        EXPECT_EQ(cosTableEntry(i), static_cast<float>(std::cos(a))) << i;
    }
}

// One step is 2 pi / 4000, about 0.00157, and the index is the angle divided by it with the
// fraction dropped. 6.0 gives 3819.7 and reads entry 3819; 7.0 is first reduced to about 0.717,
// which gives 456.3 and entry 456.
TEST(TrigTables, LookupRules) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float angle;
        float sin, cos;
    } cases[] = {
        // A full turn, either way and from degrees, reads entry 0.
        {static_cast<float>(360.0 * kDegToRad), 0.0f, 1.0f},
        {static_cast<float>(-360.0 * kDegToRad), 0.0f, 1.0f},
        {6.2831855f, 0.0f, 1.0f},
        // Below one step the lookup is exact 0 and 1.
        {0.0015f, 0.0f, 1.0f},
        {-0.0015f, 0.0f, 1.0f},
        // Angles inside (-2pi, 2pi) are not reduced; k truncates toward zero.
        {6.0f, sinTableEntry(3819), cosTableEntry(3819)},
        {-6.0f, -sinTableEntry(3819), cosTableEntry(3819)},
        {static_cast<float>(90.0 * kDegToRad), sinTableEntry(1000), cosTableEntry(1000)},
        // Beyond a turn the angle is reduced first.
        {7.0f, sinTableEntry(456), cosTableEntry(456)},
        // Angles from a file that must neither hang nor reach an integer conversion.
        {nan, 0.0f, 1.0f},
        {inf, 0.0f, 1.0f},
        {-inf, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tableSin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(tableCos(c.angle), c.cos) << c.angle;
    }
    EXPECT_EQ(sinTableEntry(1000), 1.0f);
}

// Exact equality holds because truncation toward zero gives a and -a the same index size; rounding
// down would put the negative angle one entry further.
TEST(TrigTables, SmallNegativeAngleIsTheNegatedPositive) {
    for (float a : {0.01f, 0.5f, 1.0f, 3.0f, 6.2f}) {
        EXPECT_EQ(tableSin(-a), -tableSin(a)) << a;
        EXPECT_EQ(tableCos(-a), tableCos(a)) << a;
    }
}

// Neighbouring floats near 1e30 lie many turns apart, so no particular result is expected, just
// termination, the range and a matching sine and cosine.
TEST(TrigTables, HugeAnglesEndAndStayInRange) {
    for (float a : {1e30f, -3.0e38f, 1e7f, 123456.78f}) {
        const float s = tableSin(a), c = tableCos(a);
        EXPECT_LE(std::fabs(s), 1.0f) << a;
        EXPECT_LE(std::fabs(c), 1.0f) << a;
        EXPECT_NEAR(s * s + c * c, 1.0f, 1e-2f) << a;
    }
}

// In C++ converting an out-of-range or NaN floating value to an integer is undefined, so the
// helper has to settle these cases before the cast.
TEST(TruncateToInt, SaturatesAndMapsNanToZero) {
    EXPECT_EQ(truncateToInt(-2.9), -2);
    EXPECT_EQ(truncateToInt(2.9), 2);
    EXPECT_EQ(truncateToInt(1e30), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncateToInt(-1e30), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
    EXPECT_EQ(truncateToInt16(40000.0), 32767);
    EXPECT_EQ(truncateToInt16(-40000.0), -32768);
}

TEST(LocalFrame, RotationTurnsCounterClockwiseOnScreen) {
    const VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 50, 30, 90);
    // At 90 degrees the local +x axis points up the screen (y decreasing).
    const PointF p = toWorld(o, 10, 0);
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.y, 90.0f, 1e-4f);
    const PointF q = toWorld(o, 0, 10);
    EXPECT_NEAR(q.x, 110.0f, 1e-4f);
    EXPECT_NEAR(q.y, 100.0f, 1e-4f);
}

TEST(LocalFrame, ToLocalInvertsToWorld) {
    for (float rot : {0.0f, 30.0f, -75.5f, 180.0f, 359.0f, 1234.0f}) {
        const VectorObject o = frame(ObjectKind::Ellipse, 300, 200, 40, 20, rot);
        for (auto [u, v] : {std::pair{0.0f, 0.0f}, {40.0f, -20.0f}, {-13.5f, 7.25f}}) {
            const PointF w = toWorld(o, u, v);
            const PointF l = toLocal(o, w.x, w.y);
            EXPECT_NEAR(l.x, u, 1e-3f) << rot;
            EXPECT_NEAR(l.y, v, 1e-3f) << rot;
        }
    }
}

TEST(ArcPoints, FollowTheCircleCounterClockwise) {
    std::vector<DevicePoint> buf(10);
    // Two steps make three points, written from index 3 on. At 45 degrees the middle point is 100
    // + 35.4 and 200 - 35.4.
    ASSERT_EQ(arcPoints(10, 20, 0, 90, 5, 3, 2, buf), 3);
    // Device points: (10cx + 10r cos phi, 10cy - 10r sin phi), up to table resolution.
    const DevicePoint expected[] = {{150, 200}, {135, 164}, {100, 150}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(buf[3 + i].x, expected[i].x, 1) << i;
        EXPECT_NEAR(buf[3 + i].y, expected[i].y, 1) << i;
    }
    EXPECT_EQ(buf[0], DevicePoint{});
    // No room: nothing is written.
    std::vector<DevicePoint> small(4);
    // Three points from index 2 would need five entries and the buffer has four, so the whole arc
    // is refused instead of cut short.
    EXPECT_EQ(arcPoints(10, 20, 0, 90, 5, 2, 2, small), 0);
    EXPECT_EQ(small[2], DevicePoint{});
    EXPECT_EQ(arcPoints(10, 20, 0, 90, 5, -1, 1, buf), 0);
}

TEST(InitObject, NewTemplateIsCentredInTheVisibleCanvas) {
    VectorObject o;  // kind 0: not a placed frame
    DrawingParameters p;
    ViewFrame view{640, 480, 8, 30.0f, 40.0f};
    // The centre is the scroll offset plus half the visible size: 30 + 640 / 2 = 350 and 40 + 480
    // / 2 = 280. Both half extents are a quarter of the height of 480.
    initObjectFromParameters(o, ObjectKind::RectangleTemplate, p, view);
    EXPECT_EQ(o.points[0].x, 350.0f);
    EXPECT_EQ(o.points[0].y, 280.0f);
    EXPECT_EQ(o.points[1].x, 120.0f);
    EXPECT_EQ(o.points[1].y, 120.0f);
    EXPECT_EQ(o.kind, 31);
    EXPECT_EQ(o.lineWidth, 35.0f);
    EXPECT_EQ(o.penStyle, 0);
    EXPECT_EQ(o.penColour, 0u);
    EXPECT_EQ(o.filled, 0);
    EXPECT_EQ(o.rounded, 0);
    EXPECT_EQ(o.pointCount, 0);
    EXPECT_EQ(o.arcEnd, 360.0f);

    // Zoom 16 halves the visible area.
    VectorObject z;
    initObjectFromParameters(z, ObjectKind::Ellipse, p, {640, 480, 16, 0, 0});
    EXPECT_EQ(z.points[0].x, 160.0f);
    EXPECT_EQ(z.points[1].y, 60.0f);
}

TEST(InitObject, PlacedFrameKeepsItsGeometryAndParametersApply) {
    VectorObject o = frame(ObjectKind::Rectangle, 11, 22, 33, 44, 5);
    o.fillColour = 0x123456;
    o.penColour = 0xABCDEF;
    o.selected = 1;
    o.group = 9;
    o.prevLink = 3;
    DrawingParameters p;
    p.fillShapes = 1;
    p.fillColourParam = 0x00FF00;
    p.penColourParam = kNoColour;
    p.roundingMm = 1.55f;
    p.rotationDeg = 12.5f;
    p.penWidthMm = 0.5f;
    initObjectFromParameters(o, ObjectKind::RectangleTemplate, p, {});
    EXPECT_EQ(o.points[0].x, 11.0f);
    EXPECT_EQ(o.points[1].y, 44.0f);
    EXPECT_EQ(o.filled, 1);
    EXPECT_EQ(o.closed, 1);
    EXPECT_EQ(o.fillColour, 0x00FF00u);
    EXPECT_EQ(o.penStyle, 5);
    EXPECT_EQ(o.penColour, 0xABCDEFu);  // no pen: the old colour stays
    // 1.55 mm becomes 15 tenths, the rest dropped; the pen width below counts hundredths, so 0.5
    // mm is 50.
    EXPECT_EQ(o.cornerRadius, 15);
    EXPECT_EQ(o.rounded, 1);
    EXPECT_EQ(o.rotation, 12.5f);
    EXPECT_EQ(o.lineWidth, 50.0f);
    // Selection, group and links are reset, so a reused object does not point at table entries of
    // its former contour.
    EXPECT_EQ(o.selected, 0);
    EXPECT_EQ(o.group, 0);
    EXPECT_EQ(o.prevLink, -1);
    EXPECT_EQ(o.nextLink, -1);

    // Without fillShapes the fill colour keeps its old value.
    p.fillShapes = 0;
    initObjectFromParameters(o, ObjectKind::FreeForm, p, {});
    EXPECT_EQ(o.filled, 0);
    EXPECT_EQ(o.fillColour, 0x00FF00u);
    EXPECT_EQ(o.pointCount, 1);
    // A FreeForm is no placed frame: the next template is centred again.
    initObjectFromParameters(o, ObjectKind::EllipseTemplate, p, {640, 480, 8, 0, 0});
    EXPECT_EQ(o.points[0].x, 320.0f);
}
