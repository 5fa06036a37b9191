/*
 * Drives snapPoint over hand-placed drawings and snapToPictureEdge over small synthetic pictures,
 * and checks returned indices and moved points. snapPoint takes its point by reference: a hit
 * replaces it with the target and returns the object's index, a miss leaves it alone and returns
 * -1. Because a hit overwrites the query, a test that calls again sets the point anew first. The
 * two numbers before the switches exclude an object and a vertex of the object being drawn; -1
 * excludes nothing.
 */
#include "core/vector/snap.h"

#include <gtest/gtest.h>

using namespace vistarel::vector;
using vistarel::document::Picture;
using vistarel::document::PictureType;

namespace {

VectorObject make(ObjectKind k, std::initializer_list<PointF> pts) {
    VectorObject o;
    o.kind = static_cast<int16_t>(k);
    int i = 0;
    for (auto p : pts) o.points[static_cast<size_t>(i++)] = p;
    o.pointCount = static_cast<int16_t>(i);
    return o;
}

struct Case {
    const char* name;
    PointF query;
    bool vertices, segments;
    int expectIndex;
    PointF expect;
};

}  // namespace

TEST(SnapPoint, RadiusOrderAndSwitches) {
    Drawing d;
    d.appendObject(make(ObjectKind::Line, {{100, 100}, {100, 300}}));  // 0
    auto closed = make(ObjectKind::Polyline, {{400, 100}, {500, 100}, {500, 200}});
    closed.closed = 1;
    d.appendObject(closed);                                                // 1
    // Centre first, then half extents: the right side lies at x = 800 + 50 = 850 and spans y from
    // 480 to 520.
    d.appendObject(make(ObjectKind::Rectangle, {{800, 500}, {50, 20}}));   // 2
    d.appendObject(make(ObjectKind::Ellipse, {{200, 700}, {60, 30}}));     // 3
    d.appendObject(make(ObjectKind::Polyline, {{600, 100}, {700, 100}}));  // 4: open
    // The reach is 10 and exclusive. For (452, 148) the closing segment from (500, 200) to (400,
    // 100) gives the foot (450, 150), about 2.8 away. The ellipse's outline passes y = 700 - 30 =
    // 670 and its axis ends at x = 200 + 60 = 260.
    const Case cases[] = {
        {"vertex at 9.9 snaps", {90.1f, 100}, true, true, 0, {100, 100}},
        {"vertex at exactly 10 does not", {90, 100}, true, true, -1, {90, 100}},
        {"segment foot", {95, 200}, true, true, 0, {100, 200}},
        {"segments off", {95, 200}, true, false, -1, {95, 200}},
        {"closing segment of a closed polyline", {452, 148}, true, true, 1, {450, 150}},
        {"open polyline offers no closing segment", {650, 104}, false, true, 4, {650, 100}},
        {"open polyline offers no closing segment 2", {652, 148}, true, true, -1, {652, 148}},
        {"rectangle side", {853, 510}, false, false, -1, {853, 510}},
        {"rectangle side with one switch", {853, 510}, false, true, 2, {850, 510}},
        {"rectangle 11 outside", {861, 500}, true, true, -1, {861, 500}},
        {"ellipse outline", {200, 665}, false, true, 3, {200, 670}},
        {"ellipse axis end", {263, 700}, true, false, 3, {260, 700}},
        {"ellipse both switches off", {200, 665}, false, false, -1, {200, 665}},
    };
    for (const auto& c : cases) {
        PointF p = c.query;
        const int r = snapPoint(d, p, -1, -1, {c.vertices, c.segments});
        EXPECT_EQ(r, c.expectIndex) << c.name;
        // On a miss the expected point equals the query, so these two checks also prove that p was
        // not touched.
        EXPECT_NEAR(p.x, c.expect.x, 1e-3) << c.name;
        EXPECT_NEAR(p.y, c.expect.y, 1e-3) << c.name;
    }
}

TEST(SnapPoint, VertexBeatsSegmentAtEqualDistance) {
    Drawing d;
    d.appendObject(make(ObjectKind::Line, {{0, 105}, {200, 105}}));  // segment 5 below
    d.appendObject(make(ObjectKind::Line, {{100, 95}, {100, 50}}));  // vertex 5 above (topmost)
    PointF p{100, 100};
    EXPECT_EQ(snapPoint(d, p, -1, -1, {}), 1);
    EXPECT_FLOAT_EQ(p.y, 95);
    // The excluded object offers nothing; then the segment wins.
    p = {100, 100};
    EXPECT_EQ(snapPoint(d, p, 1, -1, {}), 0);
    EXPECT_FLOAT_EQ(p.y, 105);
}

TEST(SnapPoint, ObjectUnderConstructionComesFirst) {
    Drawing d;
    d.appendObject(make(ObjectKind::Line, {{10, 10}, {10, 50}}));
    d.currentObject = make(ObjectKind::Polyline, {{10, 10}, {30, 30}, {12, 12}});
    PointF p{11, 11};
    // The finished line and the object being drawn both have a vertex at (10, 10), equally far
    // from p. The one being drawn wins, and its index is one past the count: 1 + 1 = 2.
    EXPECT_EQ(snapPoint(d, p, -1, -1, {}), d.objectCount() + 1);
    // The rubber band (last point) and the excluded vertex are left out.
    p = {31, 31};
    EXPECT_EQ(snapPoint(d, p, -1, 1, {}), -1);
    d.currentObject = VectorObject{};
    p = {12, 11};
    EXPECT_EQ(snapPoint(d, p, -1, -1, {}), 0);
}

// The rubber-band point follows the mouse: offered as a target it would always win at distance
// 0 and no point set while drawing could ever snap.
TEST(SnapPoint, RubberBandPointIsNoTargetWhileAnotherVertexIsInReach) {
    Drawing d;
    d.appendObject(make(ObjectKind::Line, {{10, 10}, {10, 50}}));
    for (auto kind : {ObjectKind::Polyline, ObjectKind::FreeForm}) {
        d.currentObject = make(kind, {{30, 30}, {12, 13}});
        PointF p{12, 13};
        EXPECT_EQ(snapPoint(d, p, -1, -1, {}), 0);
        EXPECT_FLOAT_EQ(p.x, 10);
        // The foot (10, 13) on the line is only 2 away and the vertex (10, 10) about 3.6, yet y
        // becomes 10: a vertex in reach wins even over a nearer segment.
        EXPECT_FLOAT_EQ(p.y, 10);
    }
}

TEST(SnapPoint, FreeFormCurveSamples) {
    Drawing d;
    d.appendObject(make(ObjectKind::FreeForm, {{0, 0}, {50, 40}, {100, 0}}));
    PointF p{50, 45};
    // With vertices switched off the hit must come from the curve itself, hence the tolerance in
    // y.
    EXPECT_EQ(snapPoint(d, p, -1, -1, {false, true}), 0);
    EXPECT_NEAR(p.y, 40, 1.5);
    p = {50, 45};
    EXPECT_EQ(snapPoint(d, p, 0, -1, {}), -1);
}

TEST(SnapToPictureEdge, GreyPeakColourRoundsBorderStays) {
    Picture grey;
    ASSERT_TRUE(vistarel::document::newPicture(grey, PictureType::Grey, 20, 16));
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 20; ++x) grey.pictureRow(y)[x] = 100;
    grey.pictureRow(12)[11] = 200;  // row 12 from the top, column 11
    // Rounds to (10, 11); the bright pixel is one column and one row further, so the point moves
    // on to it.
    PointF p{10.4f, 10.6f};
    EXPECT_EQ(snapToPictureEdge(grey, p), 0);
    EXPECT_FLOAT_EQ(p.x, 11);
    EXPECT_FLOAT_EQ(p.y, 12);
    // Flat neighbourhood: rounded, halves away from zero.
    p = {5.5f, 4.4f};
    snapToPictureEdge(grey, p);
    EXPECT_FLOAT_EQ(p.x, 6);
    EXPECT_FLOAT_EQ(p.y, 4);
    // The ring of candidates must stay inside: near the border nothing moves.
    for (PointF q : {PointF{2.9f, 8}, PointF{8, 2.9f}, PointF{16.1f, 8}, PointF{8, 12.1f}}) {
        PointF r = q;
        snapToPictureEdge(grey, r);
        EXPECT_FLOAT_EQ(r.x, q.x);
        EXPECT_FLOAT_EQ(r.y, q.y);
    }
    // 16 + 3 = 19 and 12 + 3 = 15 are the last column and row of a 20 by 16 picture.
    p = {16.0f, 12.0f};  // the last accepted position reads up to the last row and column
    snapToPictureEdge(grey, p);
    Picture colour;
    ASSERT_TRUE(vistarel::document::newPicture(colour, PictureType::TrueColour, 20, 16));
    colour.pictureRow(12)[33] = 255;
    p = {10.4f, 10.6f};
    // In colour the bright byte in row 12 attracts nothing: 10.4 and 10.6 are merely rounded.
    snapToPictureEdge(colour, p);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 11);
}
