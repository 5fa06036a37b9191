// The transform tool ("copy"), opened by "Duplizieren" and "Verschieben": a frame around the
// selection whose corners scale it about the centre, whose middle moves it and whose rotation
// handle turns it, with exclusive-or ghosts of the transformed selection while dragging. A quick
// second click (within half the double-click time of the last release) commits: the selection
// is moved, or a transformed copy of it is appended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/tools/tool.h"
#include "core/vector/edit.h"
#include "core/vector/render.h"
#include "core/vector/snap.h"

namespace vistarel::tools {

enum class TransformMode { Duplicate, Move };

struct TransformToolSetup {
    TransformMode mode = TransformMode::Move;
    vector::RenderSettings render;
    vector::SnapSwitches snap;
    uint32_t doubleClickMs = 400;  // the desktop's double-click interval
    // Shows a message box (exclamation icon): a duplicate that does not fit.
    std::function<void(const std::string&)> message;
};

class TransformTool : public Tool {
public:
    explicit TransformTool(TransformToolSetup setup) : setup_(std::move(setup)) {}
    const char* className() const override { return "copy"; }
    const char* cursorName() const override { return "handcursor"; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    bool cancelAllowed() const override { return !leftDown_; }

    bool hasFrame() const { return hasFrame_; }
    int frameHandle() const { return frameHandle_; }
    // The transform the frame stands for now.
    vector::FrameTransform transform(const vector::Drawing& drawing) const;

private:
    void open(ToolContext& ctx);
    void press(const ToolEvent& e, ToolContext& ctx);
    void drag(const ToolEvent& e, ToolContext& ctx);
    void commit(ToolContext& ctx);
    void showFrame(ToolContext& ctx, const vector::VectorObject& frame);
    void showGhosts(ToolContext& ctx, const vector::FrameTransform& t);
    void hideAll(ToolContext& ctx);

    TransformToolSetup setup_;
    bool hasFrame_ = false;
    int frameHandle_ = -1;
    vector::PointF pivot_;
    float openingHalfWidth_ = 1.0f;
    bool released_ = false;  // no release yet: the first press cannot commit
    uint32_t releaseTime_ = 0;
    bool leftDown_ = false;
    bool frameShown_ = false;
    bool ghostsShown_ = false;
    vector::VectorObject shownFrame_;     // the frame as last drawn
    vector::FrameTransform shownGhosts_;  // the ghosts' transform as last drawn
};

}  // namespace vistarel::tools
