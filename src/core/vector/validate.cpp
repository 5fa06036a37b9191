#include "core/vector/validate.h"

#include <cmath>

#include "core/vector/geometry.h"
#include "core/vector/spline.h"

namespace vistarel::vector {

namespace {

bool inRange(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

bool pointsUsable(const VectorObject& o, int count) {
    for (int i = 0; i < count; ++i)
        if (!inRange(o.points[static_cast<size_t>(i)].x) ||
            !inRange(o.points[static_cast<size_t>(i)].y))
            return false;
    return true;
}

}  // namespace

bool isUsableRecord(const VectorObject& o) {
    if (o.pointCount < 0 || o.pointCount > kMaxPoints) return false;
    if (!inRange(o.lineWidth)) return false;
    // Angles are reduced before every lookup, so any finite value is safe.
    if (!std::isfinite(o.rotation) || !std::isfinite(o.arcStart) || !std::isfinite(o.arcEnd))
        return false;
    // Rectangles and ellipses read centre and half extents whatever pointCount says.
    const bool framed = o.kind == 3 || o.kind == 4 || o.kind == 31 || o.kind == 41;
    return pointsUsable(o, framed ? 2 : o.pointCount);
}

void breakLinks(VectorObject& o) {
    o.prevLink = o.nextLink = -1;
    o.filled = 0;
}

ValidationResult validateObjects(std::vector<VectorObject>& objects) {
    ValidationResult result;
    if (objects.size() > static_cast<size_t>(kMaxObjects)) return result;
    for (const auto& o : objects)
        if (!isUsableRecord(o)) return result;

    const int n = static_cast<int>(objects.size());
    auto linkOk = [n](int link) { return link == -1 || (link >= 0 && link < n); };
    // 0 unvisited, 1 member of a sound contour, 2 member of a broken one.
    std::vector<char> state(objects.size(), 0);
    std::vector<int> chain;
    for (int head = 0; head < n; ++head) {
        const auto& h = objects[static_cast<size_t>(head)];
        if (h.prevLink != -1 || h.nextLink == -1) continue;
        // Walk from the head; a member can only be entered from the one its prevLink names,
        // so two chains never meet and the walk ends after at most n steps.
        chain.clear();
        // Members are selected, moved and deleted together through their group: a contour
        // without one shared group would be torn apart by the first edit.
        bool sound = h.group > 0;
        int points = 0;
        int at = head;
        while (true) {
            if (state[static_cast<size_t>(at)] != 0) {
                sound = false;
                break;
            }
            chain.push_back(at);
            state[static_cast<size_t>(at)] = 1;
            const auto& o = objects[static_cast<size_t>(at)];
            if (o.group != h.group) sound = false;
            points += flattenedPointCount(o);
            const int next = o.nextLink;
            if (next == -1) break;
            if (!linkOk(next) || !linkOk(o.prevLink) ||
                objects[static_cast<size_t>(next)].prevLink != at) {
                sound = false;
                break;
            }
            at = next;
        }
        if (points >= kPointBufferSize) sound = false;
        if (!sound)
            for (int i : chain) state[static_cast<size_t>(i)] = 2;
    }
    // Whatever is linked but not part of a sound contour (bad heads, cycles without a head,
    // stray back links) falls apart into plain unfilled objects.
    for (int i = 0; i < n; ++i) {
        auto& o = objects[static_cast<size_t>(i)];
        if (state[static_cast<size_t>(i)] == 1 || (o.prevLink == -1 && o.nextLink == -1)) continue;
        breakLinks(o);
        ++result.brokenLinks;
    }
    result.accepted = true;
    return result;
}

}  // namespace vistarel::vector
