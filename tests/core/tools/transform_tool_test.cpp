/*
 * Drives a TransformTool with scripted mouse and key events and checks the frame it keeps in
 * drawing.currentObject, the transform it derives from that frame and the effect on the selected
 * objects. A drag changes the frame alone; the objects follow once a quick click comes after it,
 * moved in place for Move or appended as copies for Duplicate. Script keeps drawing, tool and
 * clock together, so the time between drags and clicks matters as much as their order. Several
 * tests end the tool and then expect feedback.shown to be empty, so that nothing temporary stays
 * displayed.
 */
#include "core/tools/transform_tool.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/common/messages.h"
#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using scripting::line;
using vector::ObjectKind;

namespace {

struct Script : scripting::ScriptContext {
    std::unique_ptr<TransformTool> tool;
    std::vector<std::string> messages;

    // The message callback captures this, which stays valid because ScriptContext cannot be
    // copied.
    explicit Script(TransformMode mode, std::vector<vector::VectorObject> objects = {}) {
        now = 10000;
        // An empty list selects the default scene: two parallel lines in group 1 and a third line
        // outside the group that must stay untouched.
        if (objects.empty())
            objects = {line(100, 100, 200, 100, 1), line(100, 150, 200, 150, 1),
                       line(400, 400, 410, 410)};
        drawing.objects = std::move(objects);
        // Selection goes by group alone, so objects passed in with group 0 begin unselected. Flags
        // and count must be settled before start(), which lays the frame around the selection.
        for (auto& o : drawing.objects) o.selected = o.group == 1 ? 1 : 0;
        drawing.recountSelected();
        TransformToolSetup s;
        s.mode = mode;
        s.message = [this](const std::string& m) { messages.push_back(m); };
        tool = std::make_unique<TransformTool>(s);
        tool->start(ctx);
    }
    void send(ToolEvent::Kind k, int x, int y, bool held) {
        feed(*tool, k, x, y, k == ToolEvent::Kind::Move ? MouseButton::None : MouseButton::Left,
             held);
    }
    // All three events carry the same time. Advancing by only 50 ms afterwards lets a following
    // quickClick() count as the quick second click that commits.
    void drag(int x0, int y0, int x1, int y1) {
        send(ToolEvent::Kind::Press, x0, y0, true);
        send(ToolEvent::Kind::Move, x1, y1, true);
        send(ToolEvent::Kind::Release, x1, y1, false);
        now += 50;
    }
    // The 1000 ms added at the end keep the next press from being taken as a quick follow-up to
    // this click.
    void quickClick(int x, int y) {
        send(ToolEvent::Kind::Press, x, y, true);
        send(ToolEvent::Kind::Release, x, y, false);
        now += 1000;
    }
    void endTool() { tool->end(ctx); }
};

TEST(TransformTool, FrameEnclosesTheSelectionWithAMargin) {
    Script s(TransformMode::Move);
    ASSERT_TRUE(s.tool->hasFrame());
    const auto& f = s.drawing.currentObject;
    EXPECT_EQ(f.kind, static_cast<int16_t>(ObjectKind::RectangleTemplate));
    // points[0] is the centre and points[1] the half extents. The selected lines span 100..200 by
    // 100..150, which gives centre (150, 125) and half extents 50 and 25, each widened by a margin
    // of 5.
    EXPECT_FLOAT_EQ(f.points[0].x, 150.0f);
    EXPECT_FLOAT_EQ(f.points[0].y, 125.0f);
    EXPECT_FLOAT_EQ(f.points[1].x, 55.0f);
    EXPECT_FLOAT_EQ(f.points[1].y, 30.0f);
    EXPECT_EQ(s.ctx.statusText, msg::kMoveStatus);
    s.endTool();
    EXPECT_TRUE(s.feedback.shown.empty());
}

TEST(TransformTool, MoveCommitsWithTheQuickSecondClick) {
    Script s(TransformMode::Move);
    s.drag(150, 125, 170, 135);  // the middle handle moves the frame by (20, 10)
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[0].x, 100.0f);  // not yet
    s.quickClick(170, 135);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[0].x, 120.0f);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(1).points[1].y, 160.0f);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(2).points[0].x, 400.0f);  // not selected
    EXPECT_TRUE(s.drawing.drawingModified);
    EXPECT_EQ(s.drawing.objectCount(), 3);
    // The frame opens again around the moved selection.
    EXPECT_FLOAT_EQ(s.drawing.currentObject.points[0].x, 170.0f);
    s.endTool();
    EXPECT_TRUE(s.feedback.shown.empty());
}

TEST(TransformTool, EscapeWaitsForTheButtonToBeReleased) {
    Script s(TransformMode::Move);
    s.send(ToolEvent::Kind::Press, 150, 125, true);
    s.send(ToolEvent::Kind::Move, 170, 135, true);
    // Fed directly because send() carries no key. The left button is still held here, so neither
    // Escape nor the host may end the tool in the middle of the drag.
    s.feed(*s.tool, ToolEvent::Kind::Key, 0, 0, MouseButton::None, true, false, key::Escape);
    EXPECT_FALSE(s.tool->finished());
    EXPECT_FALSE(s.tool->cancelAllowed());
    s.send(ToolEvent::Kind::Release, 170, 135, false);
    EXPECT_TRUE(s.tool->cancelAllowed());
}

TEST(TransformTool, CornerScalesAndEdgesDoNothing) {
    Script s(TransformMode::Move);
    s.drag(150, 155, 150, 200);  // lower edge: no handle
    EXPECT_EQ(s.tool->frameHandle(), -1);
    EXPECT_FLOAT_EQ(s.drawing.currentObject.points[1].y, 30.0f);
    // Without this pause the next press would come 50 ms after the last one and could be taken for
    // the committing click instead of a new drag.
    s.now += 1000;
    // The corner lies at centre plus half extents: (150 + 55, 125 + 30) = (205, 155).
    s.drag(205, 155, 260, 185);  // lower right corner, pulled outwards
    const auto t = s.tool->transform(s.drawing);
    EXPECT_GT(t.scale, 1.0f);
    s.quickClick(260, 185);
    EXPECT_GT(s.drawing.objectAt(0).points[1].x - s.drawing.objectAt(0).points[0].x, 100.0f);
}

TEST(TransformTool, DuplicateAppendsCopiesAndRefusesWhatDoesNotFit) {
    Script s(TransformMode::Duplicate);
    EXPECT_EQ(s.ctx.statusText, msg::kDuplicateStatus);
    s.drag(150, 125, 150, 325);
    s.quickClick(150, 325);
    ASSERT_EQ(s.drawing.objectCount(), 5);
    // Object 3 is the copy of object 0, shifted by the drag of 325 - 125 = 200: 100 + 200 = 300.
    EXPECT_FLOAT_EQ(s.drawing.objectAt(3).points[0].y, 300.0f);
    EXPECT_EQ(s.drawing.objectAt(3).selected, 0);
    EXPECT_EQ(s.drawing.objectAt(3).group, 2);  // group 1 + highest group 1
    EXPECT_EQ(s.drawing.selectedCount, 2);      // the sources stay selected
    s.drag(150, 325, 150, 325);                 // a second copy at the same place
    s.quickClick(150, 325);
    EXPECT_EQ(s.drawing.objectCount(), 7);
    s.endTool();
    EXPECT_TRUE(s.feedback.shown.empty());

    std::vector<vector::VectorObject> many;
    // Two selected lines in a drawing of kMaxDuplicateTable - 1 objects: their copies would bring
    // it to kMaxDuplicateTable + 1. The refusal is all or nothing, so not even the one copy that
    // would fit is appended.
    for (int i = 0; i < vector::kMaxDuplicateTable - 1; ++i)
        many.push_back(line(float(i), 0, float(i), 5, i < 2 ? 1 : 0));
    Script full(TransformMode::Duplicate, many);
    full.drag(1, 2, 30, 40);
    full.quickClick(30, 40);
    EXPECT_EQ(full.drawing.objectCount(), vector::kMaxDuplicateTable - 1);
    EXPECT_EQ(full.messages, (std::vector<std::string>{msg::kNoMorePoints}));
}

TEST(TransformTool, AFrameWithoutWidthDoesNotScaleToNotANumber) {
    auto dot = line(50, 50, 50, 50);
    dot.kind = static_cast<int16_t>(ObjectKind::Rectangle);
    // Adding the margin of 5 to a half extent of -5 leaves a frame of width 0, where a scale taken
    // as a ratio of widths would be 0 / 0.
    dot.points[1] = {-5, -5};  // negative half extents, as files may hold
    Script s(TransformMode::Move, {dot});
    // The dot has group 0, so the constructor started the tool with nothing selected. It is
    // selected by hand and start() is repeated to build the frame around it.
    s.drawing.objectAt(0).selected = 1;
    s.drawing.recountSelected();
    s.tool->start(s.ctx);
    const auto t = s.tool->transform(s.drawing);
    EXPECT_TRUE(std::isfinite(t.scale));
    s.quickClick(50, 50);
    s.quickClick(50, 50);
    EXPECT_TRUE(std::isfinite(s.drawing.objectAt(0).points[0].x));
}

}  // namespace
