// The selection tool ("select"): a click toggles the selection of whatever lies within the
// snap radius of the cursor (a whole group at once); holding the button longer than 200 ms
// drags a rubber band whose release toggles what it encloses; Delete removes the selection.
#pragma once

#include <cstdint>

#include "core/tools/tool.h"
#include "core/vector/render.h"
#include "core/vector/snap.h"

namespace vistarel::tools {

inline constexpr uint32_t kRubberBandDelayMs = 200;

struct SelectToolSetup {
    vector::RenderSettings render;  // overlay colour and zoom
};

class SelectTool : public Tool {
public:
    explicit SelectTool(SelectToolSetup setup) : setup_(setup) {}
    const char* className() const override { return "select"; }
    const char* cursorName() const override { return "handcursor"; }
    // The second click of a double click is one event of its own, which toggles nothing: a
    // hasty double click selects once instead of selecting and deselecting.
    bool wantsDoubleClicks() const override { return true; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;

    bool rubberBanding() const { return rubberBanding_; }
    // Set when the selection changed since the last call: the host updates the menus.
    bool takeSelectionChanged() {
        const bool c = selectionChanged_;
        selectionChanged_ = false;
        return c;
    }

private:
    void press(const ToolEvent& e, ToolContext& ctx);
    void move(const ToolEvent& e, ToolContext& ctx);
    void release(ToolContext& ctx);
    void deleteSelection(ToolContext& ctx);
    void toggle(ToolContext& ctx, int index);
    void showBand(ToolContext& ctx);

    SelectToolSetup setup_;
    uint32_t pressTime_ = 0;
    int pressX_ = 0, pressY_ = 0, dragX_ = 0, dragY_ = 0;
    bool rubberBanding_ = false;
    bool bandShown_ = false;
    int bandX0_ = -9999, bandY0_ = -9999, bandX1_ = -9999, bandY1_ = -9999;
    bool leftDown_ = false;
    bool selectionChanged_ = false;
};

}  // namespace vistarel::tools
