// Positioning of a picture part ("puzzel"): after "Bildteil öffnen" a frame with the part's
// outline shows where the part will land; the frame is moved, scaled and turned with the
// handle frame, and each double click pastes the part there (scaled to the frame, stamped
// rotated, limited by the part's mask and by an active picture mask; on grey and true colour
// pictures the seam along the outline is softened). The tool runs for any number of pastes
// until Esc or the right button; ending it drops the part. The undo copy is taken before
// the first paste of a run.
#pragma once

#include <functional>
#include <string>

#include "core/formats/picture_part.h"
#include "core/tools/distort.h"

namespace vistarel::tools {

// The frame's margin around the part, in pixels each way.
inline constexpr float kPartFrameMargin = 3.0f;

// Where the outline goes for a frame: its scale against the start, its centre and rotation.
struct PartPlacement {
    float startX = 0, startY = 0;  // the frame's centre at the start
    float scaleX = 1, scaleY = 1;
    float centreX = 0, centreY = 0;
    float rotationDeg = 0;
};
// A copy of an outline object moved with the placement (links -1).
vector::VectorObject placeOutlineObject(const vector::VectorObject& o, const PartPlacement& t);

struct PartPlaceSetup {
    vector::RenderSettings render;
    std::function<void(const std::string&)> message;  // the out-of-memory box
};

class PartPlaceTool : public Tool {
public:
    PartPlaceTool(formats::PicturePart part, PartPlaceSetup setup)
        : part_(std::move(part)), setup_(std::move(setup)) {}
    const char* className() const override { return "puzzel"; }
    bool wantsDoubleClicks() const override { return true; }
    bool setsToolActive() const override { return true; }
    bool cancelAllowed() const override { return activeHandle_ < 0; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;

    const PartPlacement& placement() const { return placement_; }
    int pastes() const { return pastes_; }

private:
    void paste(ToolContext& ctx);
    void showFrame(ToolContext& ctx);
    void hideFrame(ToolContext& ctx);
    void showOutline(ToolContext& ctx);
    void hideOutline(ToolContext& ctx);
    void drawOutline(ToolContext& ctx, const PartPlacement& t);

    formats::PicturePart part_;
    PartPlaceSetup setup_;
    PartPlacement placement_;
    float startHalfW_ = 1, startHalfH_ = 1;
    int activeHandle_ = -1;
    bool undoTaken_ = false;
    int pastes_ = 0;
    bool frameShown_ = false, outlineShown_ = false;
    vector::VectorObject shownFrame_;
    PartPlacement shownOutline_;
};

}  // namespace vistarel::tools
