/*
 * Drags handles with a VertexTool and checks which points follow the pointer, then tests
 * contourHeadOf() on a hand-linked drawing. The tool edits the drawing's objects directly during a
 * drag, with no separate commit click, and only where the object's selected flag is set. Objects
 * therefore get their flag before they are handed to Script, whose constructor moves them into the
 * drawing and starts the tool.
 */
#include "core/tools/vertex_tool.h"

#include <gtest/gtest.h>

#include "core/vector/handles.h"
#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using vector::ObjectKind;

namespace {

// pointCount follows from the list length. The list must fit the object's fixed point array, as
// nothing here checks it.
vector::VectorObject path(ObjectKind kind, std::initializer_list<vector::PointF> pts) {
    vector::VectorObject o;
    o.kind = static_cast<int16_t>(kind);
    int i = 0;
    for (const auto& p : pts) o.points[static_cast<size_t>(i++)] = p;
    o.pointCount = static_cast<int16_t>(i);
    return o;
}

struct Script : scripting::ScriptContext {
    VertexTool tool{VertexToolSetup{}};

    explicit Script(std::vector<vector::VectorObject> objects) {
        drawing.objects = std::move(objects);
        tool.start(ctx);
    }
    void send(ToolEvent::Kind k, int x, int y, bool held) {
        feed(tool, k, x, y, k == ToolEvent::Kind::Move ? MouseButton::None : MouseButton::Left,
             held);
    }
    // The clock is not advanced, so successive drags carry the same time stamp; the results here
    // rest on positions and the order of events.
    void dragFromTo(int x0, int y0, int x1, int y1) {
        send(ToolEvent::Kind::Press, x0, y0, true);
        send(ToolEvent::Kind::Move, x1, y1, true);
        send(ToolEvent::Kind::Release, x1, y1, false);
    }
};

TEST(VertexTool, DragsVerticesOfSelectedPathsOnly) {
    auto poly = path(ObjectKind::Polyline, {{10, 10}, {50, 10}, {50, 50}});
    poly.selected = 1;
    auto other = path(ObjectKind::Polyline, {{200, 200}, {250, 200}});
    Script s({poly, other});
    // The press is one pixel off vertex 1 at (50, 10), yet the vertex ends exactly at the release
    // point (70, 20). Keeping the grab offset would give (69, 19) instead.
    s.dragFromTo(51, 11, 70, 20);
    EXPECT_EQ(s.tool.editedVertex(), 1);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[1].x, 70.0f);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[1].y, 20.0f);
    EXPECT_TRUE(s.drawing.drawingModified);

    s.dragFromTo(250, 200, 260, 260);  // not selected: stays
    EXPECT_FLOAT_EQ(s.drawing.objectAt(1).points[1].x, 250.0f);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(1).points[1].y, 200.0f);

    s.tool.end(s.ctx);
    EXPECT_GE(s.feedback.fullRepaints, 1);
}

TEST(VertexTool, FreeFormPointMayNotLandOnItsNeighbour) {
    auto ff = path(ObjectKind::FreeForm, {{10, 10}, {40, 40}, {80, 10}});
    ff.selected = 1;
    Script s({ff});
    // The refused vertex must be back at (40, 40), because the next drag grabs it there.
    s.dragFromTo(40, 40, 80, 10);  // onto the next control point: refused
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[1].x, 40.0f);
    s.dragFromTo(40, 40, 45, 60);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[1].y, 60.0f);
}

TEST(VertexTool, RotationHandleOfARectangleDoesNothing) {
    vector::VectorObject r;
    r.kind = static_cast<int16_t>(ObjectKind::Rectangle);
    r.pointCount = 2;
    r.points[0] = {100, 100};
    r.points[1] = {30, 20};
    r.selected = 1;
    Script s({r});
    // A copy, so the comparison after the drag still sees the original rotation.
    const auto before = s.drawing.objectAt(0);
    // Find the rotation handle by probing to the right of the frame.
    int hx = -1;
    // The right edge lies at 100 + 30 = 130, so the search starts there and walks outwards along
    // the centre line. Other handles hit on the way return a different value and are passed over.
    for (int x = 130; x < 200 && hx < 0; ++x)
        if (vector::hitHandle(before, float(x), 100.0f, 8) == vector::kRotationHandle) hx = x;
    // Stops the test when no handle was found, since a drag from x = -1 would leave the rotation
    // unchanged and prove nothing.
    ASSERT_GT(hx, 0);
    s.dragFromTo(hx, 100, hx, 160);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).rotation, before.rotation);
    // A corner does scale it.
    s.dragFromTo(130, 120, 145, 130);
    EXPECT_GT(s.drawing.objectAt(0).points[1].x, 30.0f);
}

// contourHeadOf() needs only the drawing, so no tool is started. The head is placed at the highest
// index to show that it is found through prevLink and not by position: from 1 the walk goes to 0,
// then to 2, which has no predecessor.
TEST(VertexTool, ContourHeadFollowsBackLinksWhereverItSits) {
    vector::Drawing d;
    d.objects = {path(ObjectKind::Line, {{0, 0}, {1, 1}}), path(ObjectKind::Line, {{1, 1}, {2, 2}}),
                 path(ObjectKind::Line, {{2, 2}, {0, 0}})};
    // Chained backwards: 2 is the head, then 0, then 1.
    d.objectAt(2).nextLink = 0;
    d.objectAt(0).prevLink = 2;
    d.objectAt(0).nextLink = 1;
    d.objectAt(1).prevLink = 0;
    EXPECT_EQ(contourHeadOf(d, 1), 2);
    EXPECT_EQ(contourHeadOf(d, 2), 2);
    // A loop without a head ends the walk instead of running forever.
    d.objectAt(2).prevLink = 1;
    d.objectAt(1).nextLink = 2;
    // With the ring closed, going back from 1 leads to 0, 2 and 1 again. No object is the true
    // head then, so any valid index from 0 to 2 is accepted; what counts is that the call returns.
    const int h = contourHeadOf(d, 1);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 3);
}

}  // namespace
