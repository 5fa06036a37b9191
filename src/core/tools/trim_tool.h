// The trim tool ("cut"): cuts an ellipse down to the arc between two points, or makes a
// trimmed ellipse whole again. The first click picks the object, the next two give the start
// and the end of the arc, counter-clockwise on the screen; Esc after picking restores the whole
// ellipse. Every click snaps to the drawing.
#pragma once

#include "core/tools/tool.h"
#include "core/vector/render.h"

namespace vistarel::tools {

struct TrimToolSetup {
    vector::RenderSettings render;
};

// The angle in degrees (0 <= a < 360, steps of 0.9) of the outline point of the ellipse
// nearest to p, found with exact trigonometry as the renderer samples the outline.
float nearestEllipseAngle(const vector::VectorObject& ellipse, vector::PointF p);

class TrimTool : public Tool {
public:
    explicit TrimTool(TrimToolSetup setup) : setup_(setup) {}
    const char* className() const override { return "cut"; }
    const char* cursorName() const override { return "handcursor"; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    bool cancelAllowed() const override { return state_ != 2; }

    int state() const { return state_; }

private:
    void click(const ToolEvent& e, ToolContext& ctx);
    void pick(vector::PointF p, ToolContext& ctx);
    void cut(vector::PointF p, ToolContext& ctx);
    bool escape(ToolContext& ctx);

    TrimToolSetup setup_;
    int state_ = 0;  // 0 nothing picked, 1 object picked, 2 start of the arc set
    int trimmed_ = -1;
    vector::VectorObject work_;
};

}  // namespace vistarel::tools
