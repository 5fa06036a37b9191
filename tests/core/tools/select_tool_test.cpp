/*
 * Feeds the selection tool scripted mouse and key events and checks which objects of a four-line
 * drawing end up selected. Script fills the drawing and starts the tool in its constructor, so
 * each test begins afresh; band also moves the clock, so that a drag can be held long enough to
 * count. Tests of the feedback end the tool before comparing what is still shown.
 */
#include "core/tools/select_tool.h"

#include <gtest/gtest.h>

#include "core/vector/render_overlay.h"
#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using scripting::line;
using vector::ObjectKind;

namespace {

struct Script : scripting::ScriptContext {
    SelectTool tool{SelectToolSetup{}};

    Script() {
        now = 1000;
        // Objects 1 and 3 share group 3 with an ungrouped line between them, so group selection
        // cannot rely on members being neighbours in the table.
        drawing.objects = {line(10, 10, 10, 50), line(100, 100, 150, 100, 3),
                           line(300, 300, 310, 310), line(160, 100, 200, 100, 3)};
        tool.start(ctx);
    }
    void send(ToolEvent::Kind k, int x, int y, MouseButton b, bool held) {
        feed(tool, k, x, y, b, held);
    }
    void click(int x, int y) {
        send(ToolEvent::Kind::Press, x, y, MouseButton::Left, true);
        send(ToolEvent::Kind::Release, x, y, MouseButton::Left, false);
    }
    // The time passes between the press and the first move, so the button has been held for heldMs
    // when the drag begins.
    void band(int x0, int y0, int x1, int y1, uint32_t heldMs) {
        send(ToolEvent::Kind::Press, x0, y0, MouseButton::Left, true);
        now += heldMs;
        send(ToolEvent::Kind::Move, (x0 + x1) / 2, (y0 + y1) / 2, MouseButton::None, true);
        send(ToolEvent::Kind::Move, x1, y1, MouseButton::None, true);
        send(ToolEvent::Kind::Release, x1, y1, MouseButton::Left, false);
        now += 1000;
    }
    // Indices come out in table order whatever the order of the clicks, so expected lists must be
    // ascending.
    std::vector<int> selected() const {
        std::vector<int> s;
        for (int i = 0; i < drawing.objectCount(); ++i)
            if (drawing.objectAt(i).selected) s.push_back(i);
        return s;
    }
    // The screen must show exactly the dotted marks of the selected objects.
    void expectOnlyMarksShown() {
        // Showing a shape a second time takes it off again, so drawing the selected objects' marks
        // once more must empty the list; a missing or stray shape stays and fails. This changes
        // the feedback, so call it last.
        for (const auto& o : drawing.objects)
            if (o.selected)
                vector::showObjectOverlay(feedback, ctx.mapping, drawing, o, vector::kModeSelected,
                                          {});
        EXPECT_TRUE(feedback.shown.empty()) << feedback.shown.size() << " shapes left";
    }
};

TEST(SelectTool, ClickTogglesObjectsAndWholeGroups) {
    Script s;
    EXPECT_EQ(s.ctx.statusText, "Strichzeichnungselemente markieren");
    s.click(12, 30);  // near the first line
    EXPECT_EQ(s.selected(), (std::vector<int>{0}));
    // The click is 2 pixels below object 1; object 3 starts 40 pixels to the right and comes in
    // through the group.
    s.click(120, 102);  // a member of group 3 selects both members
    EXPECT_EQ(s.selected(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(s.drawing.selectedCount, 3);
    s.click(11, 11);  // the first line again: off
    EXPECT_EQ(s.selected(), (std::vector<int>{1, 3}));
    s.click(500, 500);  // nothing there
    EXPECT_EQ(s.selected(), (std::vector<int>{1, 3}));
    s.click(11, 11);  // a double click: the second click toggles nothing
    // Takes the place of the second press; if it toggled too, object 0 would be off again.
    s.send(ToolEvent::Kind::DoubleClick, 11, 11, MouseButton::Left, true);
    s.send(ToolEvent::Kind::Release, 11, 11, MouseButton::Left, false);
    EXPECT_EQ(s.selected(), (std::vector<int>{0, 1, 3}));
    s.tool.end(s.ctx);
    s.expectOnlyMarksShown();
}

TEST(SelectTool, RubberBandAfterTheDelayOnlyTowardsTheLowerRight) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        uint32_t heldMs;
        std::vector<int> selected;
    };
    // The delay lies between 150 and 300 ms: the same corners select everything after 300 and
    // nothing after 150.
    const Case cases[] = {
        {"band around the group", 90, 90, 210, 110, 300, {1, 3}},
        {"band around everything", 0, 0, 400, 400, 300, {0, 1, 2, 3}},
        {"dragged to the upper left", 400, 400, 0, 0, 300, {}},
        {"released within the delay: a click on empty space", 0, 0, 400, 400, 150, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        s.band(c.x0, c.y0, c.x1, c.y1, c.heldMs);
        EXPECT_EQ(s.selected(), c.selected);
        EXPECT_FALSE(s.tool.rubberBanding());
        s.tool.end(s.ctx);
        s.expectOnlyMarksShown();
    }
}

TEST(SelectTool, DeleteKeyRemovesTheSelectionWithoutEndingTheTool) {
    Script s;
    s.click(120, 102);
    ToolEvent del;
    del.kind = ToolEvent::Kind::Key;
    del.key = key::Delete;
    s.tool.handle(del, s.ctx);
    EXPECT_FALSE(s.tool.finished());
    ASSERT_EQ(s.drawing.objectCount(), 2);
    EXPECT_EQ(s.drawing.selectedCount, 0);
    EXPECT_TRUE(s.drawing.drawingModified);
    EXPECT_EQ(s.feedback.fullRepaints, 1);
    EXPECT_TRUE(s.tool.takeSelectionChanged());
    EXPECT_TRUE(s.ctx.menusChanged);  // the host updates the menus

    ToolEvent esc = del;
    esc.key = key::Escape;
    s.tool.handle(esc, s.ctx);
    EXPECT_TRUE(s.tool.finished());
}

// A construction object left over from the drawing tool must not be picked: its index is not
// a table index.
TEST(SelectTool, LeftoverConstructionObjectIsNeverPicked) {
    Script s;
    s.drawing.currentObject = line(500, 500, 520, 520);
    s.drawing.currentObject.kind = static_cast<int16_t>(ObjectKind::Polyline);
    // Lands on the first point of the leftover object, far from the lines in the table, so a
    // selection here could only come from it.
    s.click(500, 500);
    EXPECT_TRUE(s.selected().empty());
    EXPECT_EQ(s.drawing.selectedCount, 0);
}

}  // namespace
