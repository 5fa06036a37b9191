#include "core/vector/handles.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/vector/geometry.h"
#include "vector_test_util.h"

using namespace vistarel::vector;
using namespace vistarel::vector::testing;

// Frame centred at (100, 100), half extents (50, 30); at zoom 8 the margin is 10, so the
// grab area spans local u in [-60, 60], v in [-40, 40] and the rotation handle sits at u = 70.
TEST(HitHandle, GridOfNineAndTheRotationDisc) {
    const VectorObject o = frame(ObjectKind::RectangleTemplate, 100, 100, 50, 30);
    struct Case {
        float x, y;
        int handle;
    } cases[] = {
        {100, 100, 4},
        {45, 100, 1},
        {155, 100, 7},
        {100, 65, 3},
        {100, 135, 5},
        {45, 65, 0},
        {45, 135, 2},
        {155, 65, 6},
        {155, 135, 8},
        // Exactly on the outer border: still a corner or an edge.
        {160, 140, 8},
        {40, 60, 0},
        {160, 100, 7},
        {100, 60, 3},
        // Just inside the middle cells' limits (|u| < A/2).
        {129.9f, 119.9f, 4},
        {130, 100, 7},
        // The rotation handle: a disc of radius 20 around (dx + 2 tau, 0).
        {170, 100, 9},
        {188.9f, 100, 9},
        {170, 119.5f, 9},
        {170, 121, -1},
        {191, 100, -1},
        {300, 300, -1},
        {100, 141, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(hitHandle(o, c.x, c.y, 8), c.handle) << c.x << "," << c.y;
}

TEST(HitHandle, FollowsRotationAndZoom) {
    const VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 50, 30, 90);
    // Rotated by 90 degrees the local +x edge faces up the screen.
    EXPECT_EQ(hitHandle(o, 100, 30, 8), 9);
    EXPECT_EQ(hitHandle(o, 100, 45, 8), 7);
    EXPECT_EQ(hitHandle(o, 100, 155, 8), 1);
    // At zoom 64 the margin shrinks to 1.25 units.
    const VectorObject flat = frame(ObjectKind::Rectangle, 100, 100, 50, 30);
    EXPECT_EQ(hitHandle(flat, 155, 100, 64), 9);  // rotation disc at u = 52.5
    EXPECT_EQ(hitHandle(flat, 151, 100, 64), 7);
}

TEST(HitHandle, NeverLeavesTheRangeForDegenerateFrames) {
    for (float d : {0.0f, -10.0f, -80.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const VectorObject o = frame(ObjectKind::Rectangle, 0, 0, d, d);
        for (float x : {-100.0f, -10.0f, 0.0f, 10.0f, 20.0f, 100.0f}) {
            const int h = hitHandle(o, x, 0, 8);
            EXPECT_GE(h, -1);
            EXPECT_LE(h, 9);
        }
    }
}

TEST(DragHandle, CornersScaleAboutTheCentreKeepingTheRatio) {
    struct Case {
        int handle;
        float x, y;
        float dx, dy;
    } cases[] = {
        {8, 130, 115, 30, 18},
        {0, 70, 85, 30, 18},
        {6, 130, 0, 30, 18},
        {2, 70, 0, 30, 18},
        {8, 200, 100, 100, 60},
        // Across the centre: collapsed to 1 x 1, never mirrored.
        {8, 90, 95, 1, 1},
        {0, 110, 110, 1, 1},
        {6, 60, 130, 1, 1},
        {2, 140, 70, 1, 1},
    };
    for (const auto& c : cases) {
        VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 50, 30);
        dragHandle(o, c.handle, c.x, c.y);
        EXPECT_FLOAT_EQ(o.points[1].x, c.dx) << c.handle << " " << c.x;
        EXPECT_FLOAT_EQ(o.points[1].y, c.dy) << c.handle << " " << c.x;
        EXPECT_EQ(o.points[0].x, 100.0f);
        EXPECT_EQ(o.points[0].y, 100.0f);
    }
    // Without a width there is no ratio: v' = v.
    VectorObject thin = frame(ObjectKind::Rectangle, 100, 100, 0, 30);
    dragHandle(thin, 8, 120, 140);
    EXPECT_EQ(thin.points[1].x, 20.0f);
    EXPECT_EQ(thin.points[1].y, 40.0f);
}

TEST(DragHandle, EdgesMoveOneSideAndKeepTheOpposite) {
    struct Case {
        int handle;
        float x, y;
        float cx, cy, dx, dy;
    } cases[] = {
        {7, 170, 0, 110, 100, 60, 30}, {1, 40, 0, 95, 100, 55, 30}, {3, 0, 60, 100, 95, 50, 35},
        {5, 0, 150, 100, 110, 50, 40}, {4, 12, 34, 12, 34, 50, 30},
    };
    for (const auto& c : cases) {
        VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 50, 30);
        dragHandle(o, c.handle, c.x == 0 ? 100 : c.x, c.y == 0 ? 100 : c.y);
        EXPECT_FLOAT_EQ(o.points[0].x, c.cx) << c.handle;
        EXPECT_FLOAT_EQ(o.points[0].y, c.cy) << c.handle;
        EXPECT_FLOAT_EQ(o.points[1].x, c.dx) << c.handle;
        EXPECT_FLOAT_EQ(o.points[1].y, c.dy) << c.handle;
    }
}

TEST(DragHandle, EdgeOfARotatedFrameMovesAlongItsAxis) {
    VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 50, 30, 90);
    // Local +x is up the screen: pull the +x edge from y = 50 to y = 30.
    dragHandle(o, 7, 100, 30);
    EXPECT_NEAR(o.points[1].x, 60.0f, 1e-4f);
    EXPECT_NEAR(o.points[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(o.points[0].y, 90.0f, 1e-4f);
    // The opposite edge stays at y = 150.
    EXPECT_NEAR(toWorld(o, -o.points[1].x, 0).y, 150.0f, 1e-3f);
}

TEST(DragHandle, RotationFollowsTheCursorDirection) {
    struct Case {
        float x, y;
        float rotation;
    } cases[] = {
        {100, 100, 33},  // on the centre: unchanged
        {100, 50, 90},  {100, 150, -90}, {50, 100, 180},
        {150, 100, 0},  {150, 50, 45},   {50, 150, -135},
    };
    for (const auto& c : cases) {
        VectorObject o = frame(ObjectKind::Ellipse, 100, 100, 50, 30, 33);
        dragHandle(o, 9, c.x, c.y);
        EXPECT_NEAR(o.rotation, c.rotation, 1e-4f) << c.x << "," << c.y;
        EXPECT_EQ(o.points[1].x, 50.0f);
    }
}

TEST(DragHandle, UnknownHandlesChangeNothing) {
    for (int h : {-1, 10, 100}) {
        VectorObject o = frame(ObjectKind::Rectangle, 100, 100, 0.5f, 30);
        dragHandle(o, h, 0, 0);
        EXPECT_EQ(o.points[1].x, 0.5f) << h;
    }
}
