// The vertex editor ("changepar"): drags one vertex of a selected line, polyline or free-form
// curve, or one handle of a selected rectangle or ellipse. A press picks the vertex or handle
// under the cursor (snapping to vertices only); unselected objects are never changed. While
// the button is held every path vertex of the drawing carries a marker.
#pragma once

#include <vector>

#include "core/tools/tool.h"
#include "core/vector/render.h"
#include "core/vector/snap.h"

namespace vistarel::tools {

struct VertexToolSetup {
    vector::RenderSettings render;
    vector::SnapSwitches snap;  // the palette's switches; the tool snaps to vertices anyway
};

// The first object of the contour the object at index belongs to (the object itself when it
// is in none), found by following the back links; a broken chain stops the walk.
int contourHeadOf(const vector::Drawing& drawing, int index);

class VertexTool : public Tool {
public:
    explicit VertexTool(VertexToolSetup setup) : setup_(setup) {}
    const char* className() const override { return "changepar"; }
    const char* cursorName() const override { return "handcursor"; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    bool cancelAllowed() const override { return !leftDown_; }

    int editedObject() const { return editedObject_; }
    int editedVertex() const { return editedVertex_; }

private:
    void press(const ToolEvent& e, ToolContext& ctx);
    void drag(const ToolEvent& e, ToolContext& ctx);
    void edit(vector::VectorObject& o, vector::PointF q) const;
    void showMarkers(ToolContext& ctx);
    void hideMarkers(ToolContext& ctx);

    VertexToolSetup setup_;
    int editedObject_ = -1;
    int contourHead_ = -1;
    int editedVertex_ = -1;
    int editedHandle_ = -1;
    bool leftDown_ = false;
    std::vector<vector::PointF> markers_;  // as last drawn, so that hiding meets them exactly
};

}  // namespace vistarel::tools
