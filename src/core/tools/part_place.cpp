/*
 * Lets the user place a picture part with a handle frame and stamps it into the picture. The frame
 * is the drawing's currentObject; dragging a handle changes it, and handle derives placement_ from
 * it, which in turn positions the outline. paste scales the part to the frame, stamps it and
 * softens the seam along the placed outline. Frame and outline are overlays, each with a shown
 * flag and a copy of what was drawn, so that the hide methods can repeat exactly that drawing.
 */
#include "core/tools/part_place.h"

#include <algorithm>
#include <cmath>

#include "core/common/messages.h"
#include "core/vector/geometry.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"

namespace vistarel::tools {

using document::Picture;
using document::PictureType;
using vector::ObjectKind;
using vector::VectorObject;

VectorObject placeOutlineObject(const VectorObject& o, const PartPlacement& t) {
    VectorObject c = o;
    c.prevLink = c.nextLink = -1;
    const float theta = static_cast<float>(t.rotationDeg * vector::kDegToRad);
    const float sn = vector::tableSin(theta), cs = vector::tableCos(theta);
    // Scales about the start centre, then turns, then shifts to the new centre. With start centre
    // (100, 100), scaleX 2, sine 1, cosine 0 and new centre (200, 150), the point (110, 100) gives
    // a = 20, b = 0 and lands at (200, 130).
    const auto move = [&](vector::PointF& p) {
        const float a = t.scaleX * (p.x - t.startX), b = t.scaleY * (p.y - t.startY);
        p = {t.centreX + (sn * b + cs * a), t.centreY + (cs * b - sn * a)};
    };
    switch (c.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
        case ObjectKind::FreeForm:
            // The clamp keeps a wrong pointCount from running past the points array.
            for (int k = 0; k < std::clamp<int>(c.pointCount, 0, vector::kMaxPoints); ++k)
                move(c.points[k]);
            break;
        case ObjectKind::Rectangle:
        case ObjectKind::Ellipse:
            move(c.points[0]);
            // points[1] holds extents rather than a position, so it is scaled but neither shifted
            // nor turned; the turn goes into the object's rotation.
            c.points[1].x *= t.scaleX;
            c.points[1].y *= t.scaleY;
            c.rotation += t.rotationDeg;
            c.cornerRadius = vector::truncateToInt16(c.cornerRadius * double(t.scaleX));
            break;
        // Other kinds come back as plain copies, with only their links cut.
        default:
            break;
    }
    return c;
}

void PartPlaceTool::start(ToolContext& ctx) {
    if (!ctx.picture.hasPicture || !part_.image.hasPicture) {
        finish();
        return;
    }
    const float w = static_cast<float>(part_.image.width());
    const float h = static_cast<float>(part_.image.height());
    auto& f = ctx.drawing.currentObject;
    f = VectorObject{};
    f.kind = static_cast<int16_t>(ObjectKind::RectangleTemplate);
    f.penColour = vector::kOverlayRed;
    f.pointCount = 2;
    f.points[0] = {w * 0.5f + static_cast<float>(ctx.mapping.scrollX),
                   h * 0.5f + static_cast<float>(ctx.mapping.scrollY)};
    // Half sizes, margin included: a part of 40 x 20 pixels gets 23 x 13. The margin also keeps
    // them above zero, which matters because handle divides by them.
    f.points[1] = {w * 0.5f + kPartFrameMargin, h * 0.5f + kPartFrameMargin};
    startHalfW_ = f.points[1].x;
    startHalfH_ = f.points[1].y;
    // The placement has to be complete before showOutline, which draws from it.
    placement_ = PartPlacement{};
    placement_.startX = placement_.centreX = f.points[0].x;
    placement_.startY = placement_.centreY = f.points[0].y;
    activeHandle_ = -1;
    showOutline(ctx);
    showFrame(ctx);
    ctx.setStatus(msg::kPlacePart);
    ctx.requestMenuUpdate();
}

void PartPlaceTool::handle(const ToolEvent& e, ToolContext& ctx) {
    auto& f = ctx.drawing.currentObject;
    switch (e.kind) {
        case ToolEvent::Kind::Press:
            // With the left button down the right one is ignored, so a drag cannot be cut off
            // halfway.
            if (e.button == MouseButton::Right && !e.leftHeld) {
                finish();
                return;
            }
            if (e.button != MouseButton::Left) return;
            // The outline stays hidden while the button is down and comes back on release at the
            // new placement; only the frame follows the drag.
            hideOutline(ctx);
            activeHandle_ =
                vector::hitHandle(f, static_cast<float>(ctx.mapping.pictureX(e.x)),
                                  static_cast<float>(ctx.mapping.pictureY(e.y)), ctx.mapping.zoom);
            return;
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Left) paste(ctx);
            return;
        case ToolEvent::Kind::Release:
            if (e.button != MouseButton::Left) return;
            activeHandle_ = -1;
            showOutline(ctx);
            return;
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(static_cast<float>(vector::truncateToInt(ctx.mapping.pictureX(e.x))),
                             static_cast<float>(vector::truncateToInt(ctx.mapping.pictureY(e.y))));
            if (activeHandle_ < 0 || !e.leftHeld) return;
            hideFrame(ctx);
            vector::dragHandle(f, activeHandle_, static_cast<float>(ctx.mapping.pictureX(e.x)),
                               static_cast<float>(ctx.mapping.pictureY(e.y)));
            // Scales are ratios to the starting frame, margin included on both sides: a half width
            // of 46 against 23 gives 2.
            placement_.scaleX = f.points[1].x / startHalfW_;
            placement_.scaleY = f.points[1].y / startHalfH_;
            placement_.centreX = f.points[0].x;
            placement_.centreY = f.points[0].y;
            placement_.rotationDeg = f.rotation;
            ctx.requestAutoScroll(e.x, e.y);
            showFrame(ctx);
            return;
        case ToolEvent::Kind::Key:
            if (e.key == key::Escape && activeHandle_ < 0) finish();
            return;
    }
}

void PartPlaceTool::paste(ToolContext& ctx) {
    activeHandle_ = -1;
    Picture& p = ctx.picture;
    const auto& f = ctx.drawing.currentObject;
    // The part itself inside the frame's margin.
    FrameGeometry target = frameGeometry(f);
    // The margin has grown with the frame, so its scaled size comes off. For the 40 pixel part at
    // scale 2 this is 46 - 3 * 2 = 40, exactly twice the part's half width of 20.
    target.hw = f.points[1].x - kPartFrameMargin * placement_.scaleX;
    target.hh = f.points[1].y - kPartFrameMargin * placement_.scaleY;
    const uint32_t w = frameSide(target.hw), h = frameSide(target.hh);
    if (w == 0 || h == 0) return;
    const Picture& part = part_.image;
    RasterImage pixels, mask;
    // Scaling comes before the undo copy and the stamping, so a failure here leaves the picture
    // and the overlays as they were. The mask is scaled to the same w x h as the pixels.
    const bool scaled =
        scaleRegion(pictureView(part), 0, 0, part.width(), part.height(), w, h, pixels) &&
        (!part_.hasMask() ||
         scaleRegion(maskView(part), 0, 0, part.width(), part.height(), w, h, mask));
    if (!scaled) {
        if (setup_.message) setup_.message(msg::kOutOfMemory);
        return;
    }
    hideOutline(ctx);
    hideFrame(ctx);
    // A copy taken at a later paste would already contain the earlier ones.
    if (!undoTaken_) {
        document::saveUndo(p);
        undoTaken_ = true;
    }
    const StampBox box = stampRotated(p, pixels, target, part_.hasMask() ? &mask : nullptr);
    if (p.pictureType == PictureType::Grey || p.pictureType == PictureType::TrueColour) {
        std::vector<VectorObject> placed;
        placed.reserve(part_.outline.size());
        // The seam must follow the part as stamped, so the outline objects get the same placement
        // as the frame.
        for (const auto& o : part_.outline) placed.push_back(placeOutlineObject(o, placement_));
        softenSeam(p, placed);
    }
    if (!box.empty()) p.pictureModified = true;
    ++pastes_;
    ctx.feedback.fullRepaint();
    ctx.requestMenuUpdate();
    // The hide calls above cleared both flags; otherwise these two would return without drawing.
    showOutline(ctx);
    showFrame(ctx);
}

// The placement is a parameter so that hiding can pass the one last shown instead of the current
// one.
void PartPlaceTool::drawOutline(ToolContext& ctx, const PartPlacement& t) {
    for (const auto& o : part_.outline)
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, placeOutlineObject(o, t),
                                  vector::kModeRubberBand, setup_.render);
}

void PartPlaceTool::showOutline(ToolContext& ctx) {
    if (outlineShown_) return;
    shownOutline_ = placement_;
    drawOutline(ctx, shownOutline_);
    outlineShown_ = true;
}

void PartPlaceTool::hideOutline(ToolContext& ctx) {
    if (!outlineShown_) return;
    drawOutline(ctx, shownOutline_);
    outlineShown_ = false;
}

void PartPlaceTool::showFrame(ToolContext& ctx) {
    if (frameShown_) return;
    // A copy is kept because dragHandle edits currentObject in place, and hideFrame needs the
    // frame as it was drawn.
    shownFrame_ = ctx.drawing.currentObject;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = true;
}

void PartPlaceTool::hideFrame(ToolContext& ctx) {
    if (!frameShown_) return;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = false;
}

void PartPlaceTool::end(ToolContext& ctx) {
    // The outline must be erased before part_ is emptied, since drawOutline reads its objects from
    // there.
    hideOutline(ctx);
    hideFrame(ctx);
    part_ = formats::PicturePart{};
    ctx.drawing.currentObject.kind = static_cast<int16_t>(ObjectKind::Line);
    ctx.setStatus("");
    ctx.requestMenuUpdate();
}

}  // namespace vistarel::tools
