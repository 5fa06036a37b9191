/*
 * Feeds scripted mouse and key events to a GraphTool and checks the objects it appends, the shapes
 * left on the screen and the messages it sends. The tool builds its shape in the drawing's
 * currentObject, where the last point follows the mouse until a double click places it, and a
 * finished shape goes into the drawing's object table. Calling end drops the point still following
 * the mouse. The last test applies the drawing's parameters to selected objects without a tool.
 */
#include "core/tools/graph_tool.h"

#include <gtest/gtest.h>

#include "core/common/messages.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"
#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using vector::ObjectKind;

namespace {

struct Script : scripting::ScriptContext {
    std::unique_ptr<GraphTool> tool;
    std::vector<std::string> messages;

    explicit Script(ObjectKind kind) {
        GraphToolSetup s;
        s.kind = kind;
        // The callback keeps a pointer to this Script, so a Script must stay where it was built
        // for as long as its tool may send messages.
        s.message = [this](const std::string& m) { messages.push_back(m); };
        tool = std::make_unique<GraphTool>(s);
        tool->start(ctx);
    }
    void send(ToolEvent::Kind k, int x, int y, MouseButton b = MouseButton::None,
              bool ctrl = false) {
        feed(*tool, k, x, y, b, false, ctrl);
    }
    void move(int x, int y) { send(ToolEvent::Kind::Move, x, y); }
    // As the mouse delivers it: press, release, double click, release.
    void dbl(int x, int y, bool ctrl = false) {
        move(x, y);
        send(ToolEvent::Kind::Press, x, y, MouseButton::Left, ctrl);
        send(ToolEvent::Kind::Release, x, y, MouseButton::Left, ctrl);
        send(ToolEvent::Kind::DoubleClick, x, y, MouseButton::Left, ctrl);
        send(ToolEvent::Kind::Release, x, y, MouseButton::Left, ctrl);
    }
    void key(int k) { feed(*tool, ToolEvent::Kind::Key, 0, 0, MouseButton::None, false, false, k); }
    void end() { tool->end(ctx); }
    // What stays on the screen must be exactly the appended objects, drawn normally once.
    void expectOnlyTableShown() {
        // Showing the same shape a second time takes it off the recording. The list therefore ends
        // up empty if the objects were on the screen and no rubber band or handle was left behind.
        for (const auto& o : drawing.objects)
            vector::showObjectOverlay(feedback, ctx.mapping, drawing, o, vector::kModeNormal, {});
        EXPECT_TRUE(feedback.shown.empty()) << feedback.shown.size() << " shapes left";
    }
};

void expectPoints(const vector::VectorObject& o, std::vector<std::pair<float, float>> pts) {
    // A wrong count leaves this helper at once, before the loop compares points the object does
    // not have.
    ASSERT_EQ(o.pointCount, static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_FLOAT_EQ(o.points[i].x, pts[i].first) << i;
        EXPECT_FLOAT_EQ(o.points[i].y, pts[i].second) << i;
    }
}

}  // namespace

TEST(GraphTool, TwoDoubleClicksMakeALine) {
    Script s(ObjectKind::Line);
    s.move(3, 4);  // before the first point: nothing follows the mouse
    s.dbl(10, 10);
    s.move(30, 15);
    s.dbl(50, 20);
    // Starts a second line that never gets its end point, so end must discard it and the table
    // keeps one object.
    s.dbl(60, 60);
    s.move(70, 80);
    s.end();
    ASSERT_EQ(s.drawing.objectCount(), 1);
    EXPECT_EQ(s.drawing.objectAt(0).kind, int16_t(ObjectKind::Line));
    expectPoints(s.drawing.objectAt(0), {{10, 10}, {50, 20}});
    EXPECT_TRUE(s.drawing.drawingModified);
    s.expectOnlyTableShown();
}

TEST(GraphTool, LineEndSnapsWithCtrl) {
    Script s(ObjectKind::Line);
    // Appending makes room for entry 0, which then becomes the line to snap to. The line drawn by
    // the tool is therefore entry 1.
    s.drawing.appendObject(s.drawing.currentObject);  // placeholder replaced below
    s.drawing.objects[0] = vector::VectorObject{};
    s.drawing.objects[0].kind = int16_t(ObjectKind::Line);
    s.drawing.objects[0].pointCount = 2;
    s.drawing.objects[0].points[0] = {100, 100};
    s.drawing.objects[0].points[1] = {100, 200};
    s.dbl(10, 10);
    // The click is 4 and 3 pixels away from the end point (100, 100); with Ctrl held the new line
    // takes that point instead of the mouse position.
    s.dbl(96, 97, true);
    s.end();
    ASSERT_EQ(s.drawing.objectCount(), 2);
    expectPoints(s.drawing.objectAt(1), {{10, 10}, {100, 100}});
}

TEST(GraphTool, PolylineOf19PointsContinuesInANewObject) {
    {
        Script s(ObjectKind::Polyline);
        for (int i = 0; i < 18; ++i) s.dbl(10 + 5 * i, 10 + (i % 2) * 7);
        s.move(200, 200);
        s.end();
        ASSERT_EQ(s.drawing.objectCount(), 1);
        // The 18 placed points stay, while the nineteenth, which was following the mouse to (200,
        // 200), is dropped.
        EXPECT_EQ(s.drawing.objectAt(0).pointCount, 18);
        s.expectOnlyTableShown();
    }
    Script s(ObjectKind::Polyline);
    // The nineteenth point, i = 18, lies at 10 + 5 * 18 = 100 and 10. It fills the object, which
    // is appended without waiting for end, and it is also the first point of the next one so that
    // the polyline has no gap.
    for (int i = 0; i < 19; ++i) s.dbl(10 + 5 * i, 10 + (i % 2) * 7);
    ASSERT_EQ(s.drawing.objectCount(), 1);
    EXPECT_EQ(s.drawing.objectAt(0).pointCount, 19);
    EXPECT_FLOAT_EQ(s.drawing.objectAt(0).points[18].x, 100);
    s.dbl(150, 150);
    s.end();
    ASSERT_EQ(s.drawing.objectCount(), 2);
    expectPoints(s.drawing.objectAt(1), {{100, 10}, {150, 150}});
    s.expectOnlyTableShown();
}

TEST(GraphTool, BackspaceTakesBackThePointPlacedLast) {
    Script s(ObjectKind::Polyline);
    s.key(key::Backspace);  // nothing placed: nothing happens
    s.dbl(10, 10);
    s.key(key::Backspace);  // the first point follows the mouse again
    // The count includes the point that follows the mouse, so 1 means that nothing is placed yet.
    EXPECT_EQ(s.drawing.currentObject.pointCount, 1);
    s.key(key::Backspace);  // only the rubber band left: nothing happens
    EXPECT_EQ(s.drawing.currentObject.pointCount, 1);
    s.dbl(10, 10);
    s.dbl(40, 10);
    s.move(40, 40);
    // Takes back (40, 10) rather than the loose point at (40, 40); the next double click then
    // places (60, 30) as the second point.
    s.key(key::Backspace);
    s.move(60, 30);
    s.dbl(60, 30);
    s.move(90, 90);
    s.end();
    ASSERT_EQ(s.drawing.objectCount(), 1);
    expectPoints(s.drawing.objectAt(0), {{10, 10}, {60, 30}});
    s.expectOnlyTableShown();
}

TEST(GraphTool, FreeFormIgnoresRepeatedClickAndSplitsLongCurves) {
    Script s(ObjectKind::FreeForm);
    s.move(5, 5);
    s.dbl(10, 10);
    s.dbl(10, 10);  // on the previous point: ignored
    s.dbl(30, 40);
    s.dbl(60, 10);
    s.move(80, 80);
    s.end();
    ASSERT_EQ(s.drawing.objectCount(), 1);
    expectPoints(s.drawing.objectAt(0), {{10, 10}, {30, 40}, {60, 10}});
    s.expectOnlyTableShown();

    Script t(ObjectKind::FreeForm);
    // A free form is full at 16 points, earlier than a polyline. The last one, at 10 + 10 * 15 =
    // 160, begins the following curve.
    for (int i = 0; i < 16; ++i) t.dbl(10 + 10 * i, 10 + (i % 3) * 9);
    ASSERT_EQ(t.drawing.objectCount(), 1);
    EXPECT_EQ(t.drawing.objectAt(0).pointCount, 16);
    t.dbl(300, 300);
    t.end();
    ASSERT_EQ(t.drawing.objectCount(), 2);
    EXPECT_FLOAT_EQ(t.drawing.objectAt(1).points[0].x, 160);
    t.expectOnlyTableShown();
}

TEST(GraphTool, EscOnATemplateAddsNothing) {
    Script s(ObjectKind::RectangleTemplate);
    EXPECT_FALSE(s.feedback.shown.empty());
    // Drag the template by its centre.
    const auto c = s.drawing.currentObject.points[0];
    s.move(int(c.x), int(c.y));
    s.send(ToolEvent::Kind::Press, int(c.x), int(c.y), MouseButton::Left);
    EXPECT_EQ(s.tool->activeHandle(), 4);
    s.move(int(c.x) + 30, int(c.y) + 20);
    s.send(ToolEvent::Kind::Release, int(c.x) + 30, int(c.y) + 20, MouseButton::Left);
    EXPECT_FLOAT_EQ(s.drawing.currentObject.points[0].x, c.x + 30);
    s.key(key::Escape);
    s.end();
    EXPECT_EQ(s.drawing.objectCount(), 0);
    EXPECT_TRUE(s.feedback.shown.empty());
}

TEST(GraphTool, PlacedTemplateKeepsFrameAndRotationCarriesOver) {
    Script s(ObjectKind::EllipseTemplate);
    // A reference to currentObject, which holds the template being dragged and, after placing, the
    // next one.
    auto& o = s.drawing.currentObject;
    // The rotation handle lies two handle margins beyond the right edge.
    const int hx = int(o.points[0].x + o.points[1].x + 20), hy = int(o.points[0].y);
    s.move(hx, hy);
    s.send(ToolEvent::Kind::Press, hx, hy, MouseButton::Left);
    ASSERT_EQ(s.tool->activeHandle(), vector::kRotationHandle);
    s.move(int(o.points[0].x), int(o.points[0].y) - 100);
    s.send(ToolEvent::Kind::Release, 0, 0, MouseButton::Left);
    const float rot = o.rotation;
    EXPECT_NE(rot, 0.0f);
    s.dbl(int(o.points[0].x), int(o.points[0].y));
    ASSERT_EQ(s.drawing.objectCount(), 1);
    const auto& placed = s.drawing.objectAt(0);
    // Placing turns the template kind into the plain kind; the two points are the centre and the
    // half axes.
    EXPECT_EQ(placed.kind, int16_t(ObjectKind::Ellipse));
    EXPECT_EQ(placed.pointCount, 2);
    EXPECT_FLOAT_EQ(placed.rotation, rot);
    EXPECT_FLOAT_EQ(s.drawing.parameters.rotationDeg, rot);
    // The next template sits where the last one was placed, with its rotation.
    EXPECT_EQ(o.kind, int16_t(ObjectKind::EllipseTemplate));
    EXPECT_FLOAT_EQ(o.points[0].x, placed.points[0].x);
    EXPECT_FLOAT_EQ(o.rotation, rot);
    s.end();
    s.expectOnlyTableShown();
}

TEST(GraphTool, FullTableEndsWithMessage) {
    Script s(ObjectKind::Line);
    vector::VectorObject l;
    l.kind = int16_t(ObjectKind::Line);
    l.pointCount = 2;
    // Fills the table after the tool has started, so the tool finds it full at the first double
    // click and finishes there.
    while (s.drawing.appendObject(l)) {
    }
    s.dbl(10, 10);
    EXPECT_TRUE(s.tool->finished());
    s.end();
    EXPECT_EQ(s.drawing.objectCount(), vector::kMaxObjects);
    EXPECT_EQ(s.messages, std::vector<std::string>{msg::kNoMoreObjects});
    EXPECT_TRUE(s.feedback.shown.empty());

    Script f(ObjectKind::FreeForm);
    // Leaves one entry free. The free form is still not appended, and the message is a different
    // one from that for a full table.
    for (int i = 0; i < vector::kMaxObjects - 1; ++i) f.drawing.appendObject(l);
    f.dbl(10, 10);
    f.dbl(50, 50);
    f.end();
    EXPECT_EQ(f.drawing.objectCount(), vector::kMaxObjects - 1);
    EXPECT_EQ(f.messages, std::vector<std::string>{msg::kNoMorePoints});
    EXPECT_TRUE(f.feedback.shown.empty());
}

TEST(ApplyParameters, WritesParametersIntoSelectedObjects) {
    document::Picture pic;
    vector::Drawing d;
    RecordingFeedback fb;
    vector::VectorObject r;
    r.kind = int16_t(ObjectKind::Rectangle);
    r.pointCount = 2;
    r.points[0] = {100, 100};
    r.points[1] = {20, 10};
    r.selected = 1;
    d.appendObject(r);
    d.appendObject(r);
    auto plain = r;
    plain.selected = 0;
    d.appendObject(plain);
    d.parameters.penWidthMm = 0.357f;
    d.parameters.rotationDeg = 30;
    d.parameters.roundingMm = 1.5f;
    d.parameters.penColourParam = 0x0000FF00;
    applyParameters(d, fb, {}, {}, false);
    // Pen width goes from millimetres to hundredths and is cut to a whole number, 0.357 to 35,
    // while rounding goes to tenths, 1.5 to 15. A rounding above zero also sets the flag.
    EXPECT_FLOAT_EQ(d.objectAt(0).lineWidth, 35.0f);
    EXPECT_EQ(d.objectAt(0).cornerRadius, 15);
    EXPECT_EQ(d.objectAt(0).rounded, 1);
    EXPECT_EQ(d.objectAt(0).penColour, 0x0000FF00u);
    EXPECT_FLOAT_EQ(d.objectAt(0).rotation, 0);  // two selected: rotations stay
    EXPECT_EQ(d.objectAt(2).lineWidth, 0.0f);
    // With a single object left in the selection, the rotation is applied as well.
    d.objectAt(1).selected = 0;
    applyParameters(d, fb, {}, {}, false);
    EXPECT_FLOAT_EQ(d.objectAt(0).rotation, 30);
    // New objects keep the fraction.
    vector::VectorObject n;
    vector::initObjectFromParameters(n, ObjectKind::Line, d.parameters, {});
    EXPECT_NEAR(n.lineWidth, 35.7f, 1e-4);
    // Preview mode: nothing changes.
    d.parameters.penWidthMm = 1;
    // The last argument switches to preview; without it, 1 mm would give a width of 100.
    applyParameters(d, fb, {}, {}, true);
    EXPECT_FLOAT_EQ(d.objectAt(0).lineWidth, 35.0f);
}
