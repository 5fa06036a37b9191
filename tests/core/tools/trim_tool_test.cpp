/*
 * Feeds clicks and Escape to a TrimTool and checks its state along with the arc angles stored in
 * the picked object. A trim takes three presses that step the state from 0 to 1 (picked), 2 (first
 * cut) and back to 0, when arcStart and arcEnd are set from the two cut points. Each test builds a
 * new Script with an ellipse as object 0 and a line as object 1, so no angles carry over between
 * cases.
 */
#include "core/tools/trim_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using vector::ObjectKind;

namespace {

struct Script : scripting::ScriptContext {
    TrimTool tool{TrimToolSetup{}};

    Script() {
        vector::VectorObject e;
        e.kind = static_cast<int16_t>(ObjectKind::Ellipse);
        e.pointCount = 2;
        // Centre (100, 100) with half axes 40 and 20 puts the right end at (140, 100), the top at
        // (100, 80) and the left end at (60, 100), the points the tests click.
        e.points[0] = {100, 100};
        e.points[1] = {40, 20};
        vector::VectorObject l;
        l.kind = static_cast<int16_t>(ObjectKind::Line);
        l.pointCount = 2;
        l.points[0] = {300, 300};
        l.points[1] = {350, 300};
        // Values other than 0 and 360, so that a reset of the line's arc fields shows.
        l.arcStart = 12.0f;
        l.arcEnd = 34.0f;
        drawing.objects = {e, l};
        tool.start(ctx);
    }
    // A press alone is enough to advance the tool; no release is sent.
    void click(int x, int y) { feed(tool, ToolEvent::Kind::Press, x, y, MouseButton::Left); }
    void escape() {
        feed(tool, ToolEvent::Kind::Key, 0, 0, MouseButton::None, false, false, key::Escape);
    }
    const vector::VectorObject& ellipse() const { return drawing.objectAt(0); }
};

TEST(TrimTool, CutsTheArcBetweenTwoPointsCounterClockwise) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        float start, end;
    };
    // Angles start at the right end and grow counter-clockwise on screen, so the top is 90 degrees
    // although its y is smaller. An end that does not lie beyond the start goes round once more:
    // top to right end runs from 90 to 0 + 360 = 360, and the same point twice gives 0 to 360, the
    // whole ellipse.
    const Case cases[] = {
        {"right end, then top", 140, 100, 100, 80, 0.0f, 90.0f},
        {"top, then right end", 100, 80, 140, 100, 90.0f, 360.0f},
        {"the same point twice", 140, 100, 140, 100, 0.0f, 360.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        // One pixel off the outline in both directions, since picking allows some distance.
        s.click(141, 101);  // pick
        EXPECT_EQ(s.tool.state(), 1);
        s.click(c.x1, c.y1);
        EXPECT_EQ(s.tool.state(), 2);
        s.click(c.x2, c.y2);
        EXPECT_EQ(s.tool.state(), 0);
        EXPECT_NEAR(s.ellipse().arcStart, c.start, 1e-3);
        EXPECT_NEAR(s.ellipse().arcEnd, c.end, 1e-3);
        EXPECT_TRUE(s.drawing.drawingModified);
        s.tool.end(s.ctx);
        EXPECT_TRUE(s.feedback.shown.empty());
    }
}

TEST(TrimTool, EscapeAfterPickingMakesTheEllipseWholeButNotBetweenTheCuts) {
    Script s;
    s.drawing.objectAt(0).arcStart = 30.0f;
    s.drawing.objectAt(0).arcEnd = 60.0f;
    // This picks the ellipse at 0 degrees, although its arc covers only 30 to 60.
    s.click(140, 100);
    s.click(100, 80);
    s.escape();  // ignored: the second cut point is missing
    EXPECT_FALSE(s.tool.finished());
    EXPECT_FALSE(s.tool.cancelAllowed());  // nor may the host end it
    s.click(60, 100);                      // left end: 180 degrees
    EXPECT_NEAR(s.ellipse().arcStart, 90.0f, 1e-3);
    EXPECT_NEAR(s.ellipse().arcEnd, 180.0f, 1e-3);

    s.click(140, 100);
    // With the ellipse picked but no cut made, Escape finishes the tool and leaves the full 0 to
    // 360, not the 90 to 180 trimmed just before.
    s.escape();
    EXPECT_TRUE(s.tool.finished());
    EXPECT_EQ(s.ellipse().arcStart, 0.0f);
    EXPECT_EQ(s.ellipse().arcEnd, 360.0f);
    s.tool.end(s.ctx);
    EXPECT_TRUE(s.feedback.shown.empty());
}

TEST(TrimTool, NonEllipseOnlyGetsItsArcFieldsReset) {
    Script s;
    auto before = s.drawing.objectAt(1);
    s.click(320, 301);
    s.click(350, 300);
    auto after = s.drawing.objectAt(1);
    EXPECT_EQ(after.arcStart, 0.0f);
    EXPECT_EQ(after.arcEnd, 360.0f);
    before.arcStart = 0.0f;
    before.arcEnd = 360.0f;
    // Compares the whole point array, including entries beyond pointCount, so the geometry must be
    // unchanged bit for bit.
    EXPECT_EQ(std::memcmp(&before.points, &after.points, sizeof before.points), 0);
    EXPECT_EQ(after.kind, before.kind);
}

TEST(TrimTool, ClickOnNothingOrOnALeftoverConstructionObjectPicksNothing) {
    Script s;
    // The leftover sits in currentObject, not in drawing.objects, and no listed object is near
    // (600, 600). A pick that also searched currentObject would move the state to 1.
    s.drawing.currentObject.kind = static_cast<int16_t>(ObjectKind::Polyline);
    s.drawing.currentObject.pointCount = 2;
    s.drawing.currentObject.points[0] = {600, 600};
    s.click(600, 600);
    EXPECT_EQ(s.tool.state(), 0);
    s.click(900, 900);
    EXPECT_EQ(s.tool.state(), 0);
}

}  // namespace
