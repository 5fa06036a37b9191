/*
 * Moves, scales and turns the selection, or copies it, through a frame held in the drawing's
 * currentObject. open records the frame's starting centre and half width, drags alter the frame,
 * and transform compares the two to get the change to apply. During a drag the selected objects
 * stay untouched and transformed copies are drawn as ghosts; commit applies the transform to the
 * drawing. Frame and ghosts are drawn with exclusive-or and removed by drawing them again, so the
 * state last drawn is kept and must be erased before the selection changes.
 */
#include "core/tools/transform_tool.h"

#include <cmath>

#include "core/common/messages.h"
#include "core/vector/geometry.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"
#include "core/vector/validate.h"

namespace vistarel::tools {

using vector::ObjectKind;

namespace {

// Edge handles do nothing here: the frame scales uniformly by its corners.
bool isEdgeHandle(int h) { return h == 1 || h == 3 || h == 5 || h == 7; }

}  // namespace

void TransformTool::start(ToolContext& ctx) {
    ctx.setStatus(setup_.mode == TransformMode::Duplicate ? msg::kDuplicateStatus
                                                          : msg::kMoveStatus);
    open(ctx);
}

void TransformTool::open(ToolContext& ctx) {
    auto& d = ctx.drawing;
    released_ = false;
    ghostsShown_ = false;
    frameHandle_ = -1;
    const auto box = vector::selectionBox(d);
    hasFrame_ = !box.empty;
    // With nothing selected the tool keeps running without a frame: presses and drags have no
    // effect, but Esc and the right button still end it.
    if (!hasFrame_) return;
    auto& f = d.currentObject;
    f = vector::VectorObject{};
    f.kind = static_cast<int16_t>(ObjectKind::RectangleTemplate);
    f.penColour = 0x000000FFu;
    f.pointCount = 2;
    // Stays put while the frame moves, so the shift of points[0] away from it is the distance the
    // selection travels.
    pivot_ = {static_cast<float>(vector::truncateToInt(box.maxX + box.minX) / 2),
              static_cast<float>(vector::truncateToInt(box.maxY + box.minY) / 2)};
    f.points[0] = pivot_;
    f.points[1] = {std::fabs(box.minX - box.maxX) * 0.5f, std::fabs(box.minY - box.maxY) * 0.5f};
    openingHalfWidth_ = f.points[1].x;
    showFrame(ctx, f);
    // A value that drag refuses. After a move is committed the button is still down, and without
    // this the next mouse moves would drag the new frame before a handle was picked.
    frameHandle_ = 99;
}

// Scale comes from the width alone: a frame opened with half width 50 and dragged to 75 scales by
// 1.5 in both directions. The absolute value keeps a negative half width from giving a negative
// scale.
vector::FrameTransform TransformTool::transform(const vector::Drawing& d) const {
    const auto& f = d.currentObject;
    vector::FrameTransform t;
    t.pivot = pivot_;
    t.centre = f.points[0];
    t.rotationDeg = f.rotation;
    // A frame that opened without width (a lone point) scales nothing.
    t.scale = openingHalfWidth_ >= 1.0f ? std::fabs(f.points[1].x) / openingHalfWidth_ : 1.0f;
    if (!std::isfinite(t.scale)) t.scale = 1.0f;
    return t;
}

void TransformTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Left) press(e, ctx);
            // Ending waits until the left button is up, the same rule cancelAllowed reports to the
            // host.
            if (e.button == MouseButton::Right && !leftDown_) finish();
            return;
        case ToolEvent::Kind::Release:
            if (e.button == MouseButton::Left) {
                leftDown_ = false;
                released_ = true;
                releaseTime_ = e.timeMs;
            }
            return;
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(static_cast<float>(ctx.mapping.pictureX(e.x)),
                             static_cast<float>(ctx.mapping.pictureY(e.y)));
            if (leftDown_ && e.leftHeld) drag(e, ctx);
            return;
        case ToolEvent::Kind::Key:
            if (e.key == key::Escape && !leftDown_) finish();
            return;
    }
}

void TransformTool::press(const ToolEvent& e, ToolContext& ctx) {
    // Set even without a frame, so the tool cannot be cancelled until the button is released.
    leftDown_ = true;
    if (!hasFrame_) return;
    // With 400 ms a press 199 ms after the release commits and one at 200 ms does not. The
    // unsigned difference stays right when the millisecond counter wraps round.
    if (released_ && e.timeMs - releaseTime_ < setup_.doubleClickMs / 2) {
        commit(ctx);
        return;
    }
    const float x = static_cast<float>(ctx.mapping.pictureX(e.x));
    const float y = static_cast<float>(ctx.mapping.pictureY(e.y));
    frameHandle_ = vector::hitHandle(ctx.drawing.currentObject, x, y, ctx.mapping.zoom);
    if (isEdgeHandle(frameHandle_)) frameHandle_ = -1;
}

void TransformTool::drag(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    if (!hasFrame_ || frameHandle_ < 0 || frameHandle_ == 99 || d.selectedCount <= 0) return;
    auto& f = d.currentObject;
    vector::dragHandle(f, frameHandle_, static_cast<float>(ctx.mapping.pictureX(e.x)),
                       static_cast<float>(ctx.mapping.pictureY(e.y)));
    if (e.ctrl) {
        // f refers to currentObject itself, so the frame is saved before its kind is cleared and
        // restored afterwards. Just the centre takes the snapped position; size and rotation
        // remain as dragged.
        const auto saved = f;
        d.currentObject.kind = 0;  // the frame itself is no snap target
        vector::PointF c = saved.points[0];
        vector::snapPoint(d, c, -1, -1, setup_.snap);
        f = saved;
        f.points[0] = c;
    }
    const auto moved = f;
    // Erases with the stored old state, so it works although currentObject already holds the new
    // frame.
    hideAll(ctx);
    showFrame(ctx, moved);
    showGhosts(ctx, transform(d));
    ctx.requestAutoScroll(e.x, e.y);
}

void TransformTool::showFrame(ToolContext& ctx, const vector::VectorObject& frame) {
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, frame, vector::kModeSelected,
                              setup_.render);
    shownFrame_ = frame;
    frameShown_ = true;
}

// Serves both to draw and to erase: a second call with the same transform and the same selected
// objects cancels the first.
void TransformTool::showGhosts(ToolContext& ctx, const vector::FrameTransform& t) {
    for (const auto& o : ctx.drawing.objects) {
        if (o.selected == 0) continue;
        auto ghost = o;
        vector::breakLinks(ghost);
        vector::transformObject(ghost, t);
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, ghost,
                                  vector::kModeSelected, setup_.render);
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, ghost,
                                  vector::kModeNormal, setup_.render);
    }
    shownGhosts_ = t;
    ghostsShown_ = true;
}

void TransformTool::hideAll(ToolContext& ctx) {
    if (ghostsShown_) showGhosts(ctx, shownGhosts_);
    ghostsShown_ = false;
    if (frameShown_) {
        // Copied because showFrame assigns its argument to shownFrame_.
        const auto f = shownFrame_;
        showFrame(ctx, f);
    }
    // Cleared last, since the drawing calls above set the flags again.
    frameShown_ = false;
}

void TransformTool::commit(ToolContext& ctx) {
    auto& d = ctx.drawing;
    const auto t = transform(d);
    const auto frame = d.currentObject;
    // Must come before the objects change: the ghosts are erased by recomputing them from the
    // selection, and moved objects would give different shapes.
    hideAll(ctx);
    if (setup_.mode == TransformMode::Duplicate) {
        if (!vector::duplicateSelected(d, t)) {
            if (setup_.message) setup_.message(msg::kNoMorePoints);
        }
    } else {
        vector::moveSelected(d, t);
    }
    d.drawingModified = true;
    ctx.picture.drawingModified = true;
    ctx.feedback.fullRepaint();
    ctx.requestMenuUpdate();
    // The next commit needs a new release first.
    released_ = false;
    if (setup_.mode == TransformMode::Move) {
        open(ctx);  // a new frame around the moved selection
    } else {
        // pivot_ and openingHalfWidth_ are kept too, so transform gives the same result for the
        // next copy.
        d.currentObject = frame;  // further commits add further copies at the same place
        showFrame(ctx, frame);
    }
}

// Drops an uncommitted drag: the feedback goes and the objects stay as they were.
void TransformTool::end(ToolContext& ctx) {
    hideAll(ctx);
    ctx.drawing.currentObject.kind = static_cast<int16_t>(ObjectKind::Line);
    ctx.setStatus("");
}

}  // namespace vistarel::tools
