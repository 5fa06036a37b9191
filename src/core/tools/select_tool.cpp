/*
 * Toggles the selection of objects by click or rubber band and deletes the selected ones. A left
 * press toggles the object it hits at once; if the button stays down past the delay, later moves
 * draw a band, and the release toggles what it encloses. Both ways go through toggle, which
 * updates the overlays and sets the flag the host polls. The band is drawn with XOR lines, so
 * bandShown_ must match what is on the screen.
 */
#include "core/tools/select_tool.h"

#include "core/common/messages.h"
#include "core/vector/edit.h"
#include "core/vector/geometry.h"
#include "core/vector/render_overlay.h"

namespace vistarel::tools {

void SelectTool::start(ToolContext& ctx) { ctx.setStatus(msg::kSelectStatus); }

void SelectTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Press:
            if (e.button == MouseButton::Right) {
                finish();
            } else if (e.button == MouseButton::Left) {
                press(e, ctx);
            }
            return;
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Right) finish();
            return;
        case ToolEvent::Kind::Move:
            move(e, ctx);
            return;
        case ToolEvent::Kind::Release:
            if (e.button == MouseButton::Left) release(ctx);
            return;
        case ToolEvent::Kind::Key:
            if (e.key == key::Escape) finish();
            // The delete runs here: sending the menu command would end the tool.
            if (e.key == key::Delete) deleteSelection(ctx);
            return;
    }
}

void SelectTool::press(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    leftDown_ = true;
    pressTime_ = e.timeMs;
    vector::PointF p{static_cast<float>(ctx.mapping.pictureX(e.x)),
                     static_cast<float>(ctx.mapping.pictureY(e.y))};
    pressX_ = dragX_ = vector::truncateToInt(p.x);
    pressY_ = dragY_ = vector::truncateToInt(p.y);
    rubberBanding_ = false;
    bandShown_ = false;
    // No construction object may take part in the search; only table indices are usable.
    d.currentObject.kind = 0;
    const int hit = vector::snapPoint(d, p, -1, -1, vector::SnapSwitches{true, true});
    // A result outside the object table is no hit; the press then only serves as a possible start
    // of a band.
    if (hit < 0 || hit >= d.objectCount()) return;
    toggle(ctx, hit);
    d.currentObject = d.objectAt(hit);
}

void SelectTool::toggle(ToolContext& ctx, int index) {
    auto& d = ctx.drawing;
    // One click can flip several objects. Selecting and deselecting use the same overlay call,
    // which relies on a second drawing cancelling the first.
    for (int i : vector::toggleSelection(d, index))
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, d.objectAt(i),
                                  vector::kModeSelected, setup_.render);
    selectionChanged_ = true;
    ctx.requestMenuUpdate();
}

// Calling this twice with the same corners erases the band, so the band fields may change only
// while it is off the screen.
void SelectTool::showBand(ToolContext& ctx) {
    const float x0 = float(bandX0_), y0 = float(bandY0_), x1 = float(bandX1_), y1 = float(bandY1_);
    vector::drawXorLine(ctx.feedback, ctx.mapping, x0, y0, x1, y0);
    vector::drawXorLine(ctx.feedback, ctx.mapping, x0, y1, x1, y1);
    vector::drawXorLine(ctx.feedback, ctx.mapping, x0, y0, x0, y1);
    vector::drawXorLine(ctx.feedback, ctx.mapping, x1, y0, x1, y1);
}

void SelectTool::move(const ToolEvent& e, ToolContext& ctx) {
    const float px = static_cast<float>(ctx.mapping.pictureX(e.x));
    const float py = static_cast<float>(ctx.mapping.pictureY(e.y));
    ctx.setCursorPos(px, py);
    dragX_ = vector::truncateToInt(px);
    dragY_ = vector::truncateToInt(py);
    // The delay is tested on moves only: a button held still starts no band. The comparison is
    // strict, so 200 ms is not yet enough and 201 ms is. A double click never sets leftDown_, so
    // dragging on from one starts no band either.
    if (leftDown_ && e.leftHeld && e.timeMs - pressTime_ > kRubberBandDelayMs)
        rubberBanding_ = true;
    if (rubberBanding_) {
        // The old band has to go before its corners are overwritten below.
        if (bandShown_) showBand(ctx);
        bandX0_ = pressX_;
        bandY0_ = pressY_;
        bandX1_ = dragX_;
        bandY1_ = dragY_;
        showBand(ctx);
        bandShown_ = true;
    }
    ctx.requestAutoScroll(e.x, e.y);
}

void SelectTool::release(ToolContext& ctx) {
    leftDown_ = false;
    // A short click has done its toggling in press already.
    if (!rubberBanding_) return;
    if (bandShown_) showBand(ctx);
    bandShown_ = false;
    // The band ends at the last Move, since the release event's own position is not used.
    for (int i : vector::rubberBandHits(ctx.drawing, pressX_, pressY_, dragX_, dragY_))
        toggle(ctx, i);
    rubberBanding_ = false;
}

void SelectTool::deleteSelection(ToolContext& ctx) {
    // With nothing deleted, the drawing must not be marked as modified.
    if (vector::deleteSelected(ctx.drawing) == 0) return;
    ctx.picture.drawingModified = true;
    ctx.feedback.fullRepaint();
    selectionChanged_ = true;
    ctx.requestMenuUpdate();
}

void SelectTool::end(ToolContext& ctx) {
    // Ending in the middle of a drag erases the band without toggling what it encloses.
    if (bandShown_) showBand(ctx);
    bandShown_ = false;
    rubberBanding_ = false;
    ctx.setStatus("");
}

}  // namespace vistarel::tools
