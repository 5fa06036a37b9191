/*
 * Edits the object table of a drawing: order, deletion, selection, moving and duplicating. Objects
 * refer to their contour neighbours by table index, so operations that change positions build a
 * list of old indices and let remapped copy the records and rewrite the links. Deleting and
 * restacking go through reorderObjects, while duplicating remaps the copies alone and then shifts
 * their links behind the existing table. Geometry changes go through transformObject, which leaves
 * links and groups alone.
 */
#include "core/vector/edit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "core/vector/geometry.h"
#include "core/vector/validate.h"
#include "core/vector/vmg.h"

namespace vistarel::vector {

namespace {

bool isPath(const VectorObject& o) {
    const auto k = o.objectKind();
    return k == ObjectKind::Line || k == ObjectKind::Polyline || k == ObjectKind::FreeForm;
}

bool isFramed(const VectorObject& o) {
    const auto k = o.objectKind();
    return k == ObjectKind::Rectangle || k == ObjectKind::Ellipse;
}

// Keeps point loops inside the fixed array even if pointCount is negative or too large.
int pathPointCount(const VectorObject& o) { return std::clamp<int>(o.pointCount, 0, kMaxPoints); }

// Contours of the table as components of the link graph: component[i] is the smallest index
// linked (directly or not) to i; sound[c] is false when a link of the component leaves the
// table.
struct Contours {
    std::vector<int> component;
    std::vector<char> sound;
};

// Follows parents to the root and shortens the path on the way: in the chain 3, 2, 1, 0, a search
// from 3 sets parent[3] to 1 and goes on from there. A parent is never larger than its child,
// which makes the root the smallest index of its component.
int findRoot(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] =
            parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

Contours findContours(const std::vector<VectorObject>& objects) {
    const int n = static_cast<int>(objects.size());
    std::vector<int> parent(objects.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<char> leaves(objects.size(), 0);
    for (int i = 0; i < n; ++i) {
        for (int link :
             {objects[static_cast<size_t>(i)].prevLink, objects[static_cast<size_t>(i)].nextLink}) {
            if (link == -1) continue;
            if (link < 0 || link >= n) {
                // Noted per object for now, because the component's root can still change until
                // all links have been joined.
                leaves[static_cast<size_t>(i)] = 1;
                continue;
            }
            const int a = findRoot(parent, i), b = findRoot(parent, link);
            // Hanging the larger root under the smaller keeps the smallest index as root; if both
            // are the same, nothing changes.
            parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    Contours c;
    c.component.resize(objects.size());
    c.sound.assign(objects.size(), 1);
    for (int i = 0; i < n; ++i) c.component[static_cast<size_t>(i)] = findRoot(parent, i);
    for (int i = 0; i < n; ++i)
        if (leaves[static_cast<size_t>(i)])
            c.sound[static_cast<size_t>(c.component[static_cast<size_t>(i)])] = 0;
    return c;
}

// Copies records old[order[k]] to out[k], remapping links through the map old -> k. A contour
// that is not wholly among the copies, or not sound, is broken in the copies.
std::vector<VectorObject> remapped(const std::vector<VectorObject>& old,
                                   const std::vector<int>& order) {
    const int n = static_cast<int>(old.size());
    std::vector<int> newIndex(old.size(), -1);
    for (size_t k = 0; k < order.size(); ++k)
        newIndex[static_cast<size_t>(order[k])] = static_cast<int>(k);

    const Contours contours = findContours(old);
    std::vector<char> whole(old.size(), 1);  // per component: every member kept
    // One member left out is enough to mark the whole contour as incomplete.
    for (int i = 0; i < n; ++i)
        if (newIndex[static_cast<size_t>(i)] < 0)
            whole[static_cast<size_t>(contours.component[static_cast<size_t>(i)])] = 0;

    std::vector<VectorObject> out;
    out.reserve(order.size());
    for (int i : order) {
        VectorObject o = old[static_cast<size_t>(i)];
        const int c = contours.component[static_cast<size_t>(i)];
        if (o.prevLink == -1 && o.nextLink == -1) {
            // not part of a contour
        } else if (!whole[static_cast<size_t>(c)] || !contours.sound[static_cast<size_t>(c)]) {
            breakLinks(o);
        } else {
            // Indexing by the links is valid here: a sound contour has no link outside the table,
            // and a whole one has a new index for each member. With order 4, 1, 3 and the contour
            // 1, 3, 4, object 3 gets prevLink 1 and nextLink 0.
            if (o.prevLink != -1)
                o.prevLink = static_cast<int16_t>(newIndex[static_cast<size_t>(o.prevLink)]);
            if (o.nextLink != -1)
                o.nextLink = static_cast<int16_t>(newIndex[static_cast<size_t>(o.nextLink)]);
        }
        out.push_back(o);
    }
    return out;
}

// Drops indices outside the table and repeats, keeping the first occurrence: with 5 objects, 2, 9,
// 2, 0 becomes 2, 0.
std::vector<int> validOrder(const Drawing& d, const std::vector<int>& newOrder) {
    std::vector<char> seen(d.objects.size(), 0);
    std::vector<int> order;
    order.reserve(newOrder.size());
    for (int i : newOrder) {
        if (i < 0 || i >= d.objectCount() || seen[static_cast<size_t>(i)]) continue;
        seen[static_cast<size_t>(i)] = 1;
        order.push_back(i);
    }
    return order;
}

// The edges count as inside. The corners are not sorted, so the press corner must be the one with
// the smaller coordinates for anything to match.
bool inBand(float x, float y, int pressX, int pressY, int dragX, int dragY) {
    return pressX <= x && x <= dragX && pressY <= y && y <= dragY;
}

// A rectangle or ellipse is hit by its centre alone, a path by any one of its vertices; a segment
// merely crossing the band does not count.
bool bandHits(const VectorObject& o, int pressX, int pressY, int dragX, int dragY) {
    if (isFramed(o)) return inBand(o.points[0].x, o.points[0].y, pressX, pressY, dragX, dragY);
    if (!isPath(o)) return false;
    for (int k = 0; k < pathPointCount(o); ++k)
        if (inBand(o.points[static_cast<size_t>(k)].x, o.points[static_cast<size_t>(k)].y, pressX,
                   pressY, dragX, dragY))
            return true;
    return false;
}

}  // namespace

// Objects whose index is missing from newOrder are removed, which is how deleteSelected works.
void reorderObjects(Drawing& drawing, const std::vector<int>& newOrder) {
    drawing.objects = remapped(drawing.objects, validOrder(drawing, newOrder));
    drawing.recountSelected();
}

int deleteSelected(Drawing& drawing) {
    std::vector<int> order;
    for (int i = 0; i < drawing.objectCount(); ++i)
        if (drawing.objectAt(i).selected == 0) order.push_back(i);
    const int removed = drawing.objectCount() - static_cast<int>(order.size());
    if (removed > 0) {
        reorderObjects(drawing, order);
        drawing.drawingModified = true;
    }
    drawing.recountSelected();
    return removed;
}

namespace {

// The end of the table is the front. With 1 and 3 selected out of 0 to 4, front gives 0, 2, 4, 1,
// 3 and back gives 1, 3, 0, 2, 4. Both halves keep their inner order, and no object is dropped, so
// sound contours stay linked.
void moveSelectedTo(Drawing& drawing, bool front) {
    std::vector<int> selected, others;
    for (int i = 0; i < drawing.objectCount(); ++i)
        (drawing.objectAt(i).selected != 0 ? selected : others).push_back(i);
    drawing.drawingModified = true;
    if (selected.empty()) return;
    auto& first = front ? others : selected;
    const auto& second = front ? selected : others;
    first.insert(first.end(), second.begin(), second.end());
    reorderObjects(drawing, first);
}

}  // namespace

void bringSelectedToFront(Drawing& drawing) { moveSelectedTo(drawing, true); }
void sendSelectedToBack(Drawing& drawing) { moveSelectedTo(drawing, false); }

std::vector<int> toggleSelection(Drawing& drawing, int index) {
    std::vector<int> changed;
    if (index < 0 || index >= drawing.objectCount()) return changed;
    const int16_t group = drawing.objectAt(index).group;
    for (int i = 0; i < drawing.objectCount(); ++i) {
        // Group 0 means ungrouped, so only the object itself is toggled. Members of a group each
        // flip their own flag, so a partly selected group swaps its selected and unselected
        // members.
        if (group == 0 ? i != index : drawing.objectAt(i).group != group) continue;
        auto& o = drawing.objectAt(i);
        o.selected = o.selected != 0 ? 0 : 1;
        changed.push_back(i);
    }
    drawing.recountSelected();
    return changed;
}

std::vector<int> rubberBandHits(const Drawing& drawing, int pressX, int pressY, int dragX,
                                int dragY) {
    std::vector<int> hits;
    std::set<int16_t> testedGroups;
    for (int i = 0; i < drawing.objectCount(); ++i) {
        const auto& o = drawing.objectAt(i);
        // Only the first member of a group in table order is tested and can be reported. Toggling
        // each hit therefore flips a group once, not back again.
        if (o.group > 0 && !testedGroups.insert(o.group).second) continue;
        if (bandHits(o, pressX, pressY, dragX, dragY)) hits.push_back(i);
    }
    return hits;
}

// With nothing selected, or nothing that has a frame or points, the box keeps its initial values
// and its empty flag.
SelectionBox selectionBox(const Drawing& drawing) {
    SelectionBox b;
    auto extend = [&b](float x, float y, float margin) {
        b.minX = std::min(b.minX, x - margin);
        b.maxX = std::max(b.maxX, x + margin);
        b.minY = std::min(b.minY, y - margin);
        b.maxY = std::max(b.maxY, y + margin);
        b.empty = false;
    };
    for (const auto& o : drawing.objects) {
        if (o.selected == 0) continue;
        if (isPath(o)) {
            for (int k = 0; k < pathPointCount(o); ++k)
                extend(o.points[static_cast<size_t>(k)].x, o.points[static_cast<size_t>(k)].y,
                       5.0f);
        } else if (isFramed(o)) {
            // Half extents from a file may be negative: the frame takes their size.
            const float r = std::max(std::fabs(o.points[1].x), std::fabs(o.points[1].y)) + 5.0f;
            extend(o.points[0].x, o.points[0].y, r);
        }
    }
    return b;
}

// Takes the point relative to the pivot, scales, rotates, then adds the new centre. With scale 2,
// rotation 90, pivot (10, 10) and centre (100, 100), the point (15, 10) becomes u = 10, v = 0 and
// lands at about (100, 90).
void transformObject(VectorObject& o, const FrameTransform& t) {
    const float theta = static_cast<float>(t.rotationDeg * kDegToRad);
    const float c = tableCos(theta), s = tableSin(theta);
    auto map = [&](PointF& p) {
        const float u = t.scale * (p.x - t.pivot.x);
        const float v = t.scale * (p.y - t.pivot.y);
        p = {u * c + v * s + t.centre.x, -u * s + v * c + t.centre.y};
    };
    if (isFramed(o)) {
        // Only the centre is a position; the half extents just scale, and the turn is added to the
        // stored rotation.
        map(o.points[0]);
        o.points[1].x *= t.scale;
        o.points[1].y *= t.scale;
        o.rotation += t.rotationDeg;
        o.cornerRadius = truncateToInt16(t.scale * static_cast<float>(o.cornerRadius));
    } else if (isPath(o)) {
        for (int k = 0; k < pathPointCount(o); ++k) map(o.points[static_cast<size_t>(k)]);
    }
}

void moveSelected(Drawing& drawing, const FrameTransform& t) {
    for (auto& o : drawing.objects)
        if (o.selected != 0) transformObject(o, t);
    drawing.drawingModified = true;
}

// Returns true when there is nothing to copy, and false, with the drawing unchanged, when the
// table would exceed its limit. The originals stay selected and the copies are appended
// unselected.
bool duplicateSelected(Drawing& drawing, const FrameTransform& t) {
    std::vector<int> order;
    for (int i = 0; i < drawing.objectCount(); ++i)
        if (drawing.objectAt(i).selected != 0) order.push_back(i);
    if (order.empty()) return true;
    if (drawing.objectCount() + static_cast<int>(order.size()) > kMaxDuplicateTable) return false;

    // Links in the copies count from 0 at this point; a contour that is only partly selected
    // arrives unlinked.
    std::vector<VectorObject> copies = remapped(drawing.objects, order);
    std::vector<int16_t> groups;
    groups.reserve(copies.size());
    for (const auto& o : copies) groups.push_back(o.group);
    const auto renumbered = renumberMergedGroups(drawing, groups);
    const auto base = static_cast<int16_t>(drawing.objectCount());
    for (size_t k = 0; k < copies.size(); ++k) {
        auto& o = copies[k];
        transformObject(o, t);
        o.selected = 0;
        o.group = renumbered[k];
        // Moves the link to the copy's place in the table: with 10 objects present, a link to copy
        // 1 becomes 11. The value -1 means no neighbour and must stay.
        if (o.prevLink != -1) o.prevLink = static_cast<int16_t>(o.prevLink + base);
        if (o.nextLink != -1) o.nextLink = static_cast<int16_t>(o.nextLink + base);
    }
    drawing.objects.insert(drawing.objects.end(), copies.begin(), copies.end());
    drawing.drawingModified = true;
    drawing.recountSelected();
    return true;
}

}  // namespace vistarel::vector
