// What the drawing tools' event scripts share: a tool context over its own picture, drawing
// and recording feedback, one event fed to a tool, and a line to put in the table.
#pragma once

#include <cstdint>

#include "core/tools/tool.h"

namespace vistarel::tools::scripting {

inline vector::VectorObject line(float x0, float y0, float x1, float y1, int16_t group = 0) {
    vector::VectorObject o;
    o.kind = static_cast<int16_t>(vector::ObjectKind::Line);
    o.pointCount = 2;
    o.points[0] = {x0, y0};
    o.points[1] = {x1, y1};
    o.group = group;
    return o;
}

struct ScriptContext {
    document::Picture picture;
    vector::Drawing drawing;
    RecordingFeedback feedback;
    ToolContext ctx{picture, drawing, feedback, {}, {}, false, 0, 0, false};
    uint32_t now = 0;  // the events' time stamp

    ScriptContext() = default;
    ScriptContext(const ScriptContext&) = delete;  // ctx refers to the members
    ScriptContext& operator=(const ScriptContext&) = delete;

    // One event at canvas position (x, y), stamped with now.
    void feed(Tool& tool, ToolEvent::Kind kind, int x, int y, MouseButton button,
              bool leftHeld = false, bool ctrl = false, int key = 0) {
        ToolEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        e.leftHeld = leftHeld;
        e.ctrl = ctrl;
        e.key = key;
        e.timeMs = now;
        tool.handle(e, ctx);
    }
};

}  // namespace vistarel::tools::scripting
