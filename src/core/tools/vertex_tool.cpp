/*
 * Lets the user drag a vertex or frame handle while the left button is held. A press snaps to a
 * vertex and records the object, its contour head, the vertex and the handle. Each move then takes
 * the overlay off, edits the object and draws the overlay again, and the release removes the
 * markers. Overlays and markers disappear by being drawn a second time in the same place, so every
 * removal must use the geometry of the drawing before it.
 */
#include "core/tools/vertex_tool.h"

#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"

namespace vistarel::tools {

using vector::ObjectKind;
using vector::PointF;

namespace {

bool isPath(const vector::VectorObject& o) {
    const auto k = o.objectKind();
    return k == ObjectKind::Line || k == ObjectKind::Polyline || k == ObjectKind::FreeForm;
}

// Exact comparison is enough in press, because snapping is expected to leave the vertex's own
// coordinates in q.
bool samePoint(PointF a, PointF b) { return a.x == b.x && a.y == b.y; }

size_t at(int i) { return static_cast<size_t>(i); }

}  // namespace

// Steps back only while the previous object's nextLink agrees. With 2, 5 and 7 linked in that
// order, index 7 leads to 5, then to 2, whose prevLink of -1 ends the walk. The index must lie in
// the table, as it is not checked here.
int contourHeadOf(const vector::Drawing& d, int index) {
    int head = index;
    // At most one step per object: a chain that loops or leaves the table stops the walk.
    for (int steps = 0; steps < d.objectCount(); ++steps) {
        const int prev = d.objectAt(head).prevLink;
        if (prev < 0 || prev >= d.objectCount() || d.objectAt(prev).nextLink != head) break;
        head = prev;
    }
    return head;
}

void VertexTool::start(ToolContext&) {
    setup_.snap.vertices = true;
    editedObject_ = -1;
    editedVertex_ = -1;
}

void VertexTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Left) press(e, ctx);
            // The right button and Esc are ignored during a drag, so the tool does not finish with
            // the left button down.
            if (e.button == MouseButton::Right && !leftDown_) finish();
            return;
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(static_cast<float>(ctx.mapping.pictureX(e.x)),
                             static_cast<float>(ctx.mapping.pictureY(e.y)));
            if (leftDown_ && e.leftHeld) drag(e, ctx);
            return;
        case ToolEvent::Kind::Release:
            if (e.button == MouseButton::Left && leftDown_) {
                leftDown_ = false;
                hideMarkers(ctx);
            }
            return;
        case ToolEvent::Kind::Key:
            if (e.key == key::Escape && !leftDown_) finish();
            return;
    }
}

void VertexTool::press(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    // A second press without a release in between must erase the old markers first, since
    // showMarkers empties the list that says where they are.
    if (leftDown_) hideMarkers(ctx);
    leftDown_ = true;
    PointF q{static_cast<float>(ctx.mapping.pictureX(e.x)),
             static_cast<float>(ctx.mapping.pictureY(e.y))};
    d.currentObject.kind = 0;
    // Only this copy loses segment snapping; a Ctrl drag still uses the switches in setup_.
    vector::SnapSwitches vertexOnly = setup_.snap;
    vertexOnly.segments = false;
    const int hit = vector::snapPoint(d, q, -1, -1, vertexOnly);
    editedObject_ = (hit >= 0 && hit < d.objectCount()) ? hit : -1;
    if (editedObject_ >= 0) {
        const auto& o = d.objectAt(editedObject_);
        contourHead_ = contourHeadOf(d, editedObject_);
        editedHandle_ = vector::hitHandle(o, q.x, q.y, ctx.mapping.zoom);
        // pointCount stands for "no vertex": with 4 points and no match the value is 4, which edit
        // rejects for paths. When vertices coincide the first one is taken.
        editedVertex_ = o.pointCount;
        for (int k = 0; k < o.pointCount && k < vector::kMaxPoints; ++k)
            if (samePoint(o.points[at(k)], q)) {
                editedVertex_ = k;
                break;
            }
    }
    showMarkers(ctx);
}

// Changes only the object passed in, using the vertex or handle recorded by press. A refused
// position leaves the point where the last accepted move put it.
void VertexTool::edit(vector::VectorObject& o, PointF q) const {
    const int n = o.pointCount, k = editedVertex_;
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
            if (k >= 0 && k < n) o.points[at(k)] = q;
            return;
        case ObjectKind::Rectangle:
        case ObjectKind::Ellipse:
            // The rotation handle is not draggable in this tool.
            if (editedHandle_ != vector::kRotationHandle)
                vector::dragHandle(o, editedHandle_, q.x, q.y);
            return;
        case ObjectKind::FreeForm:
            // No two consecutive control points may coincide.
            if (k < 0 || k >= n) return;
            if (k > 0 && samePoint(q, o.points[at(k - 1)])) return;
            if (k + 1 < n && samePoint(q, o.points[at(k + 1)])) return;
            o.points[at(k)] = q;
            return;
        default:
            return;
    }
}

void VertexTool::drag(const ToolEvent& e, ToolContext& ctx) {
    auto& d = ctx.drawing;
    if (editedObject_ < 0 || editedObject_ >= d.objectCount()) return;
    PointF q{static_cast<float>(ctx.mapping.pictureX(e.x)),
             static_cast<float>(ctx.mapping.pictureY(e.y))};
    if (e.ctrl) {
        d.currentObject.kind = 0;
        vector::snapPoint(d, q, editedObject_, editedVertex_, setup_.snap);
    }
    const bool selected = d.objectAt(editedObject_).selected != 0;
    auto draw = [&] {
        // The overlay is requested for the contour head even when another member is being edited.
        // The head is looked up on each call, so the second draw sees the edited record.
        const auto& head = d.objectAt(contourHead_);
        if (selected)
            vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, head, vector::kModeSelected,
                                      setup_.render);
        vector::showObjectOverlay(ctx.feedback, ctx.mapping, d, head, vector::kModeRubberBand,
                                  setup_.render);
    };
    // Must run before the edit, while the table still holds the shape that is on the screen.
    draw();  // off
    if (selected) {
        auto copy = d.objectAt(editedObject_);
        edit(copy, q);
        d.objectAt(editedObject_) = copy;
        d.drawingModified = true;
        ctx.picture.drawingModified = true;
    }
    draw();  // on again, as it now is
    ctx.requestAutoScroll(e.x, e.y);
}

// Marks the vertices of every path object, selected or not, and keeps their positions for
// hideMarkers.
void VertexTool::showMarkers(ToolContext& ctx) {
    markers_.clear();
    for (const auto& o : ctx.drawing.objects) {
        if (!isPath(o)) continue;
        for (int k = 0; k < o.pointCount && k < vector::kMaxPoints; ++k)
            markers_.push_back(o.points[at(k)]);
    }
    for (const auto& p : markers_) vector::drawVertexMarker(ctx.feedback, ctx.mapping, p.x, p.y);
}

// Draws at the stored positions, not at the current vertices: a vertex dragged from (10, 10) to
// (30, 10) still has its marker at (10, 10). Clearing the list makes a repeated call harmless, as
// when end follows a release.
void VertexTool::hideMarkers(ToolContext& ctx) {
    for (const auto& p : markers_) vector::drawVertexMarker(ctx.feedback, ctx.mapping, p.x, p.y);
    markers_.clear();
}

void VertexTool::end(ToolContext& ctx) {
    hideMarkers(ctx);
    leftDown_ = false;
    ctx.setStatus("");
    ctx.feedback.fullRepaint();
}

}  // namespace vistarel::tools
