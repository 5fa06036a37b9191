/*
 * Trims an ellipse through a small state machine driven by clicks. In state 0 a click copies the
 * object it hits into work_ with a full 0 to 360 arc. In states 1 and 2 a click is turned into an
 * outline angle by nearestEllipseAngle and stored as arcStart, then as arcEnd. The table object at
 * trimmed_ is written by a cut click or by escape, not by the pick. The overlay drawn on picking
 * is taken off by the same call with an unchanged work_, so that call must come before any angle
 * changes.
 */
#include "core/tools/trim_tool.h"

#include <cmath>

#include "core/common/messages.h"
#include "core/vector/geometry.h"
#include "core/vector/render_overlay.h"
#include "core/vector/snap.h"

namespace vistarel::tools {

using vector::ObjectKind;
using vector::PointF;

// Moves p into the unrotated frame centred on points[0], then compares squared distances to
// sampled outline points. The sum and difference of sine and cosine reduce to (dx cos phi, -dy sin
// phi): phi 0 is (dx, 0) and phi 90 is (0, -dy). The result is the outline parameter, not the
// direction from the centre: with dx 10 and dy 5, phi 45 is the point (7.07, -3.54), which lies at
// about 27 degrees.
float nearestEllipseAngle(const vector::VectorObject& o, PointF p) {
    const double theta = -static_cast<double>(o.rotation) * vector::kDegToRad;
    const double c = std::cos(theta), s = std::sin(theta);
    const double px = p.x - o.points[0].x, py = p.y - o.points[0].y;
    const double u = px * c + py * s;
    const double v = py * c - px * s;
    const double dx = o.points[1].x, dy = o.points[1].y;
    const double root2 = std::sqrt(2.0);
    double best = 9999999.0;
    float bestAngle = 0.0f;
    // 600 steps of 0.9 degrees cover 540 degrees; a smaller angle wins ties, so the result
    // lies in the first turn.
    for (int k = 0; k < 600; ++k) {
        const float phi = 0.9f * static_cast<float>(k);
        const double t = (45.0 - phi) * vector::kDegToRad;
        const double ox = (std::sin(t) + std::cos(t)) * dx / root2;
        const double oy = (std::sin(t) - std::cos(t)) * dy / root2;
        const double dist = (ox - u) * (ox - u) + (oy - v) * (oy - v);
        if (dist < best) {
            best = dist;
            bestAngle = phi;
        }
    }
    return bestAngle;
}

void TrimTool::start(ToolContext& ctx) {
    state_ = 0;
    ctx.setStatus(msg::kTrimStatus);
    ctx.drawing.drawingModified = true;
    ctx.picture.drawingModified = true;
}

void TrimTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Left) click(e, ctx);
            // While the second cut point is pending escape answers false, so neither the right
            // button nor Esc closes the tool.
            if (e.button == MouseButton::Right && escape(ctx)) finish();
            return;
        case ToolEvent::Kind::Key:
            if (e.key == key::Escape && escape(ctx)) finish();
            return;
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(static_cast<float>(ctx.mapping.pictureX(e.x)),
                             static_cast<float>(ctx.mapping.pictureY(e.y)));
            ctx.requestAutoScroll(e.x, e.y);
            return;
        case ToolEvent::Kind::Release:
            return;
    }
}

void TrimTool::click(const ToolEvent& e, ToolContext& ctx) {
    PointF p{static_cast<float>(ctx.mapping.pictureX(e.x)),
             static_cast<float>(ctx.mapping.pictureY(e.y))};
    if (state_ == 0)
        pick(p, ctx);
    else
        cut(p, ctx);
}

void TrimTool::pick(PointF p, ToolContext& ctx) {
    auto& d = ctx.drawing;
    // Only table objects may be picked, never a leftover object under construction.
    d.currentObject.kind = 0;
    const int hit = vector::snapPoint(d, p, -1, -1, vector::SnapSwitches{true, true});
    if (hit < 0 || hit >= d.objectCount()) return;
    trimmed_ = hit;
    work_ = d.objectAt(hit);
    // An earlier trim is dropped here in the copy only, so both cuts are measured on a whole
    // ellipse.
    work_.arcStart = 0.0f;
    work_.arcEnd = 360.0f;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, work_, vector::kModeSelected,
                              setup_.render);
    state_ = 1;
}

void TrimTool::cut(PointF p, ToolContext& ctx) {
    auto& d = ctx.drawing;
    if (trimmed_ < 0 || trimmed_ >= d.objectCount()) return;
    d.currentObject.kind = 0;
    PointF q = p;
    int hit = vector::snapPoint(d, q, trimmed_, -1, vector::SnapSwitches{true, true});
    if (hit < 0 || hit >= d.objectCount()) {
        // The first attempt may have moved q, so the retry starts again from the clicked point.
        q = p;
        hit = vector::snapPoint(d, q, -1, -1, vector::SnapSwitches{true, true});
    }
    if (hit < 0 || hit >= d.objectCount()) return;
    bool cutDone = false;
    if (work_.objectKind() == ObjectKind::Ellipse) {
        if (state_ == 1)
            vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, work_, vector::kModeSelected,
                                      setup_.render);
        const float phi = nearestEllipseAngle(work_, q);
        if (state_ == 1) {
            work_.arcStart = phi;
            state_ = 2;
        } else {
            work_.arcEnd = phi;
            state_ = 0;
            // The end must not lie below the start: 300 and 30 become 300 to 390, an arc running
            // through 0. Equal angles would leave an empty arc and give the whole ellipse instead.
            if (work_.arcStart > work_.arcEnd) work_.arcEnd += 360.0f;
            if (work_.arcStart == work_.arcEnd) {
                work_.arcStart = 0.0f;
                work_.arcEnd = 360.0f;
            }
            cutDone = true;
        }
    }
    d.objectAt(trimmed_) = work_;
    // Repainted only now that the table holds the arc, so the canvas shows it.
    if (cutDone) ctx.feedback.fullRepaint();
}

bool TrimTool::escape(ToolContext& ctx) {
    // The second cut point must be given first.
    if (state_ == 2) return false;
    auto& d = ctx.drawing;
    if (state_ == 1 && trimmed_ >= 0 && trimmed_ < d.objectCount()) {
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, work_, vector::kModeSelected,
                                  setup_.render);
        d.objectAt(trimmed_) = work_;
    }
    state_ = 0;
    return true;
}

void TrimTool::end(ToolContext& ctx) {
    // Leaving with an object still picked takes the same path as Esc: overlay off, whole ellipse
    // written back.
    escape(ctx);
    ctx.setStatus("");
    ctx.feedback.fullRepaint();
}

}  // namespace vistarel::tools
