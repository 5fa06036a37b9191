/*
 * Builds one object at a time in drawing.currentObject and copies each finished one into the
 * drawing's table. Moves and clicks are first turned into a picture position (cursorX_, cursorY_),
 * which move(), the handle test and the double-click methods then read. For lines and curves the
 * last counted point still follows the mouse, so pointCount is one more than the points placed.
 * Overlays are exclusive-or drawing: a shown shape is erased by show() in its old state and mode
 * before it changes, then drawn again. Once end() or refuseFull() sets ended_, events are ignored.
 * applyParameters works apart from the tool but overwrites currentObject too.
 */
#include "core/tools/graph_tool.h"

#include <algorithm>

#include "core/common/messages.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"

namespace vistarel::tools {

using vector::ObjectKind;
using vector::PointF;

const char* graphStatusText(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Line:
            return "Linie zeichnen";
        case ObjectKind::Polyline:
            return "Polylinie zeichnen";
        case ObjectKind::FreeForm:
            return "Freiform zeichnen";
        case ObjectKind::EllipseTemplate:
            return "Ellipse zeichnen";
        case ObjectKind::RectangleTemplate:
            return "Rechteck zeichnen";
        default:
            return "";
    }
}

namespace {

bool samePoint(PointF a, PointF b) { return a.x == b.x && a.y == b.y; }

size_t at(int i) { return static_cast<size_t>(i); }

}  // namespace

bool GraphTool::isTemplate() const {
    return setup_.kind == ObjectKind::RectangleTemplate ||
           setup_.kind == ObjectKind::EllipseTemplate;
}

void GraphTool::show(ToolContext& ctx, int mode) {
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, ctx.drawing.currentObject,
                              mode, setup_.render);
}

void GraphTool::start(ToolContext& ctx) {
    auto& d = ctx.drawing;
    vector::initObjectFromParameters(d.currentObject, setup_.kind, d.parameters, setup_.view);
    d.scratchObject = d.currentObject;
    d.drawingModified = true;
    ctx.picture.drawingModified = true;
    ctx.setStatus(graphStatusText(setup_.kind));
    if (setup_.kind != ObjectKind::FreeForm) show(ctx, vector::kModeSelected);
}

void GraphTool::updateCursor(const ToolEvent& e, ToolContext& ctx) {
    PointF p{static_cast<float>(ctx.mapping.pictureX(e.x)),
             static_cast<float>(ctx.mapping.pictureY(e.y))};
    // Ctrl wins over shift when both are held. The snapped position is what gets stored and
    // displayed, so every later step of the event works with it instead of the raw mouse position.
    if (e.ctrl)
        vector::snapPoint(ctx.drawing, p, -1, -1, setup_.snap);
    else if (e.shift)
        vector::snapToPictureEdge(ctx.picture, p);
    cursorX_ = p.x;
    cursorY_ = p.y;
    ctx.setCursorPos(p.x, p.y);
}

void GraphTool::handle(const ToolEvent& e, ToolContext& ctx) {
    if (ended_) return;
    switch (e.kind) {
        case ToolEvent::Kind::Move:
            updateCursor(e, ctx);
            move(e, ctx);
            break;
        case ToolEvent::Kind::Press:
            if (e.button == MouseButton::Left && isTemplate()) {
                updateCursor(e, ctx);
                // Only templates have handles to grab. The hit index stays in activeHandle_ until
                // the left button is released; -1 means none is held, and move() then leaves the
                // template alone.
                activeHandle_ = vector::hitHandle(ctx.drawing.currentObject, cursorX_, cursorY_,
                                                  ctx.mapping.zoom);
            }
            break;
        case ToolEvent::Kind::Release:
            if (e.button == MouseButton::Left) activeHandle_ = -1;
            break;
        case ToolEvent::Kind::DoubleClick:
            if (e.button != MouseButton::Left) break;
            updateCursor(e, ctx);
            doubleClick(e, ctx);
            break;
        case ToolEvent::Kind::Key:
            if (e.key == key::Backspace) backspace(ctx);
            break;
    }
}

void GraphTool::move(const ToolEvent&, ToolContext& ctx) {
    auto& o = ctx.drawing.currentObject;
    const int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
    const PointF cur{cursorX_, cursorY_};
    switch (setup_.kind) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
            if (n == 0) return;  // no point placed yet: nothing follows the mouse
            show(ctx, vector::kModeRubberBand);
            o.points[at(n - 1)] = cur;
            show(ctx, vector::kModeRubberBand);
            return;
        case ObjectKind::FreeForm:
            if (n == 0) return;
            show(ctx, vector::kModeRubberBand);
            // Point n - 1 is the moving one and n - 2 the last one placed. The moving point is not
            // put exactly onto the placed one but keeps its previous position; the n < 2 test
            // comes first because there is no point n - 2 yet.
            if (n < 2 || !samePoint(o.points[at(n - 2)], cur)) o.points[at(n - 1)] = cur;
            show(ctx, vector::kModeRubberBand);
            return;
        default:
            if (activeHandle_ == -1) return;
            show(ctx, vector::kModeSelected);
            vector::dragHandle(o, activeHandle_, cursorX_, cursorY_);
            show(ctx, vector::kModeSelected);
            return;
    }
}

void GraphTool::refuseFull(ToolContext& ctx) {
    // Ends as on the right button, but nothing is appended; the message follows.
    show(ctx, isTemplate() ? vector::kModeSelected : vector::kModeRubberBand);
    // Set before the message and finish(), so that an event or an end() arriving during either
    // returns at once and cannot erase the overlay a second time or append the object.
    ended_ = true;
    activeHandle_ = -1;
    ctx.setStatus("");
    if (setup_.message) setup_.message(msg::kNoMoreObjects);
    finish();
}

bool GraphTool::append(ToolContext& ctx) {
    auto& d = ctx.drawing;
    // Works on a copy, so clearing the selection flag leaves currentObject as it was; callers set
    // it up anew themselves. With a full table it returns before anything is drawn. The
    // double-click methods can ignore the result because doubleClick() has already checked for
    // room.
    auto o = d.currentObject;
    o.selected = 0;
    if (!d.hasRoomFor(1)) return false;
    // Shown before it joins the table: should the canvas be rebuilt on the way, the rebuild
    // must not already hold the object that the exclusive-or drawing then would remove.
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, o, vector::kModeNormal, setup_.render);
    d.appendObject(o);
    return true;
}

void GraphTool::doubleClick(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    if (!d.hasRoomFor(1)) {
        refuseFull(ctx);
        return;
    }
    // Takes the angle of the object back into the parameters before they are used to set up the
    // next one. A later applyParameters call reads the same value.
    d.parameters.rotationDeg = d.currentObject.rotation;
    if (isTemplate())
        doubleClickTemplate(e, ctx);
    else if (setup_.kind == ObjectKind::FreeForm)
        doubleClickFreeForm(e, ctx);
    else
        doubleClickLines(e, ctx);
}

void GraphTool::doubleClickLines(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    auto& o = d.currentObject;
    // The upper limit is one below the array size because the next new point is written to
    // points[n].
    int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints - 1);
    const PointF cur{cursorX_, cursorY_};
    show(ctx, vector::kModeRubberBand);
    o.points[at(n)] = cur;
    // The first click supplies both ends: points[0] is placed and points[1] starts on top of it as
    // the moving point. With n = 1 the code below then stores a pointCount of 2.
    if (n == 0) {
        n = 1;
        o.points[1] = cur;
    }
    // updateCursor has snapped only the new moving point. The point being placed is n - 1, which
    // got its position from an earlier move, perhaps without ctrl, so it is snapped here
    // separately.
    if (e.ctrl) vector::snapPoint(d, o.points[at(n - 1)], -1, -1, setup_.snap);
    if (setup_.kind == ObjectKind::Line) {
        ++n;
        // The first click arrives here with n = 2 and just shows the rubber band. The second
        // starts from pointCount 2, reaches n = 3 and completes the line; pointCount goes back to
        // 2 so that the extra moving point is not stored.
        if (n >= 3) {
            o.pointCount = 2;
            append(ctx);
            vector::initObjectFromParameters(o, ObjectKind::Line, d.parameters, setup_.view);
        } else {
            o.pointCount = static_cast<int16_t>(n);
            show(ctx, vector::kModeRubberBand);
        }
        return;
    }
    if (n < 19) {
        o.pointCount = static_cast<int16_t>(n + 1);
        show(ctx, vector::kModeRubberBand);
        return;
    }
    // Nineteen points: the polyline is complete and a new one carries on from the last point.
    o.pointCount = 19;
    append(ctx);
    vector::initObjectFromParameters(o, ObjectKind::Polyline, d.parameters, setup_.view);
    o.points[0] = o.points[1] = cur;
    o.pointCount = 2;
    show(ctx, vector::kModeRubberBand);
}

void GraphTool::doubleClickFreeForm(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    auto& o = d.currentObject;
    int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints - 1);
    PointF cur{cursorX_, cursorY_};
    // A curve piece holds at most sixteen points. The fifteenth click leaves pointCount at 16; the
    // next one fixes points[15], appends points 0 to 15 and starts a new piece at the same
    // position, so the pieces join.
    if (n > 15) {
        show(ctx, vector::kModeRubberBand);
        o.points[at(n - 1)] = cur;
        o.pointCount = static_cast<int16_t>(n);
        append(ctx);
        vector::initObjectFromParameters(o, ObjectKind::FreeForm, d.parameters, setup_.view);
        o.points[0] = cur;
        o.points[1] = cur;
        o.pointCount = 2;
        show(ctx, vector::kModeRubberBand);
        return;
    }
    if (n >= 2) {
        // A second click on the previous point would add a zero-length piece.
        if (samePoint(o.points[at(n - 2)], cur)) return;
        show(ctx, vector::kModeRubberBand);
        o.points[at(n - 1)] = cur;
        if (e.ctrl) {
            PointF p = cur;
            // Snaps a copy, so that a point which really moved can be told from one that stayed.
            // If it moved, the cursor fields and the displayed position follow, keeping them equal
            // to the stored point.
            vector::snapPoint(d, p, d.objectCount(), n - 2, setup_.snap);
            if (!samePoint(p, cur)) {
                cur = p;
                cursorX_ = p.x;
                cursorY_ = p.y;
                ctx.setCursorPos(p.x, p.y);
                o.points[at(n - 1)] = p;
            }
        }
    } else {
        show(ctx, vector::kModeRubberBand);
        if (n == 0) n = 1;
        o.points[at(n - 1)] = cur;
    }
    // Adds the next moving point on top of the one just placed. After the first click n goes from
    // 1 to 2 and points[1] equals points[0]; the next move pulls them apart.
    ++n;
    o.points[at(n - 1)] = o.points[at(n - 2)];
    o.pointCount = static_cast<int16_t>(n);
    show(ctx, vector::kModeRubberBand);
}

void GraphTool::doubleClickTemplate(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    auto& o = d.currentObject;
    show(ctx, vector::kModeSelected);
    const bool rect = setup_.kind == ObjectKind::RectangleTemplate;
    // The placed kind is set only for the append; setting the object up again with setup_.kind
    // turns it back into a template.
    o.kind = static_cast<int16_t>(rect ? ObjectKind::Rectangle : ObjectKind::Ellipse);
    if (e.ctrl) vector::snapPoint(d, o.points[0], -1, -1, setup_.snap);
    o.pointCount = 2;
    append(ctx);
    // Still a placed Rectangle or Ellipse: the next template keeps its centre and size.
    vector::initObjectFromParameters(o, setup_.kind, d.parameters, setup_.view);
    d.scratchObject = o;
    show(ctx, vector::kModeSelected);
}

void GraphTool::backspace(ToolContext& ctx) {
    if (isTemplate()) return;
    auto& o = ctx.drawing.currentObject;
    const int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
    // Dropping the last counted point makes the one before it the moving point, so the next move
    // shifts it. One point always remains to follow the mouse.
    if (n <= 1) return;
    show(ctx, vector::kModeRubberBand);
    o.pointCount = static_cast<int16_t>(n - 1);
    show(ctx, vector::kModeRubberBand);
}

void GraphTool::end(ToolContext& ctx) {
    if (ended_) return;
    ended_ = true;
    activeHandle_ = -1;
    auto& d = ctx.drawing;
    auto& o = d.currentObject;
    const int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
    if (isTemplate()) {
        show(ctx, vector::kModeSelected);
    } else if (setup_.kind == ObjectKind::FreeForm) {
        show(ctx, vector::kModeRubberBand);
        if (d.objectCount() >= vector::kMaxObjects - 1) {
            o.pointCount = 0;
            if (setup_.message) setup_.message(msg::kNoMorePoints);
        } else {
            // Leaves out the point still following the mouse. With three counted points two were
            // placed and are kept; with two counted points only one was placed and nothing is
            // appended. max() covers a tool ended before its first click.
            o.pointCount = static_cast<int16_t>(std::max(n - 1, 0));
            // A curve needs two points; a single one would be an invisible object.
            if (o.pointCount >= 2) append(ctx);
        }
    } else {
        show(ctx, vector::kModeRubberBand);
        o.pointCount = static_cast<int16_t>(std::max(n - 1, 0));
        if (o.pointCount >= 2 && !append(ctx) && setup_.message)
            setup_.message(msg::kNoMoreObjects);
    }
    ctx.setStatus("");
}

void applyParameters(vector::Drawing& d, Feedback& feedback, const CanvasMapping& mapping,
                     const vector::RenderSettings& render, bool previewMode) {
    if (previewMode) return;
    d.drawingModified = true;
    const auto& p = d.parameters;
    // Counted before the loop because the rotation is applied only when exactly one object is
    // selected; several selected rectangles keep their own angles.
    const int selected = static_cast<int>(std::count_if(
        d.objects.begin(), d.objects.end(), [](const auto& o) { return o.selected != 0; }));
    for (int i = 0; i < d.objectCount(); ++i) {
        d.currentObject = d.objectAt(i);
        auto& o = d.currentObject;
        if (o.selected == 0) continue;
        // Both overlays, selection and normal, are removed while the object still has its old
        // values. After the changes both are drawn again; skipping one of the four calls would
        // leave traces on the canvas.
        vector::showObjectOverlay(feedback, mapping, d, o, vector::kModeSelected, render);
        vector::showObjectOverlay(feedback, mapping, d, o, vector::kModeNormal, render);
        o.filled = o.closed = p.fillShapes;
        if (p.fillShapes != 0) o.fillColour = p.fillColourParam;
        // Stored in tenths of a millimetre with the rest cut off: 2.55 mm gives 25.
        o.cornerRadius = vector::truncateToInt16(10.0 * p.roundingMm);
        o.rounded = p.roundingMm != 0.0f ? 1 : 0;
        // Whole hundredths of a millimetre, unlike new objects.
        o.lineWidth = static_cast<float>(vector::truncateToInt(p.penWidthMm * 100.0));
        // Without a pen colour only the style changes; the object keeps its previous penColour.
        if (p.penColourParam == vector::kNoColour) {
            o.penStyle = 5;
        } else {
            o.penColour = p.penColourParam;
            o.penStyle = 0;
        }
        const auto k = o.objectKind();
        if (selected == 1 && (k == ObjectKind::Rectangle || k == ObjectKind::Ellipse))
            o.rotation = p.rotationDeg;
        d.objectAt(i) = o;
        vector::showObjectOverlay(feedback, mapping, d, o, vector::kModeNormal, render);
        vector::showObjectOverlay(feedback, mapping, d, o, vector::kModeSelected, render);
    }
}

}  // namespace vistarel::tools
