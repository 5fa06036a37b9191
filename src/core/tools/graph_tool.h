// The drawing tool ("graph"): adds lines, polylines, free-form curves, rectangles and ellipses
// to the drawing. Points are placed by double clicks while the point being placed follows the
// mouse as a rubber band; rectangles and ellipses are copies of a template that is first moved,
// sized and rotated with the handle frame.
#pragma once

#include <functional>
#include <string>

#include "core/tools/tool.h"
#include "core/vector/geometry.h"
#include "core/vector/render.h"
#include "core/vector/snap.h"

namespace vistarel::tools {

struct GraphToolSetup {
    vector::ObjectKind kind = vector::ObjectKind::Line;
    vector::ViewFrame view;         // where a new template appears
    vector::RenderSettings render;  // overlay colour and zoom
    vector::SnapSwitches snap;
    // Shows a message box (exclamation icon); the capacity messages go here.
    std::function<void(const std::string&)> message;
};

// The status text of the tool for a kind ("Linie zeichnen", ...), empty for other kinds.
const char* graphStatusText(vector::ObjectKind kind);

class GraphTool : public Tool {
public:
    explicit GraphTool(GraphToolSetup setup) : setup_(std::move(setup)) {}
    const char* className() const override { return "graph"; }
    const char* cursorName() const override { return "cursor"; }
    bool wantsDoubleClicks() const override { return true; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;

    int activeHandle() const { return activeHandle_; }
    float cursorX() const { return cursorX_; }
    float cursorY() const { return cursorY_; }

private:
    void show(ToolContext& ctx, int mode);
    void updateCursor(const ToolEvent& e, ToolContext& ctx);
    void move(const ToolEvent& e, ToolContext& ctx);
    void doubleClick(const ToolEvent& e, ToolContext& ctx);
    void doubleClickLines(const ToolEvent& e, ToolContext& ctx);
    void doubleClickFreeForm(const ToolEvent& e, ToolContext& ctx);
    void doubleClickTemplate(const ToolEvent& e, ToolContext& ctx);
    void backspace(ToolContext& ctx);
    // Appends currentObject and shows it as part of the drawing; false (the tool then ends
    // with the message) when the table is full.
    bool append(ToolContext& ctx);
    void refuseFull(ToolContext& ctx);
    bool isTemplate() const;

    GraphToolSetup setup_;
    int activeHandle_ = -1;
    float cursorX_ = 0, cursorY_ = 0;
    bool ended_ = false;
};

// "Parameter übernehmen": writes the drawing parameters into every selected object, erasing
// and redrawing each through the feedback. Nothing happens in preview mode.
void applyParameters(vector::Drawing& drawing, Feedback& feedback, const CanvasMapping& mapping,
                     const vector::RenderSettings& render, bool previewMode);

}  // namespace vistarel::tools
