#include "core/vector/groups.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/vector/edit.h"
#include "core/vector/geometry.h"
#include "core/vector/spline.h"
#include "core/vector/validate.h"

namespace vistarel::vector {

namespace {

bool isPath(const VectorObject& o) {
    const auto k = o.objectKind();
    return k == ObjectKind::Line || k == ObjectKind::Polyline || k == ObjectKind::FreeForm;
}

bool unlinked(const VectorObject& o) { return o.prevLink == -1 && o.nextLink == -1; }

int pointsOf(const VectorObject& o) { return std::clamp<int>(o.pointCount, 0, kMaxPoints); }

// A path that can be chained: selected, outside contours and with two points or more (a
// shorter one has no ends to meet).
bool takesPart(const VectorObject& o) {
    return o.selected != 0 && unlinked(o) && isPath(o) && pointsOf(o) >= 2;
}

PointF firstPoint(const VectorObject& o) { return o.points[0]; }
PointF lastPoint(const VectorObject& o) { return o.points[static_cast<size_t>(pointsOf(o) - 1)]; }

// Ends meet when they differ by less than one drawing unit in x and in y.
bool meets(PointF a, PointF b) {
    return std::fabs(double(a.x) - double(b.x)) < 1.0 && std::fabs(double(a.y) - double(b.y)) < 1.0;
}

void reversePoints(VectorObject& o) {
    std::reverse(o.points.begin(), o.points.begin() + pointsOf(o));
}

}  // namespace

int16_t newGroupNumber(const Drawing& drawing) {
    const int highest = highestGroup(drawing);
    if (highest < 32767) return static_cast<int16_t>(highest + 1);
    std::set<int> used;
    for (const auto& o : drawing.objects)
        if (o.group > 0) used.insert(o.group);
    int n = 1;
    for (int g : used) {
        if (g != n) break;
        ++n;
    }
    // The table holds at most 2000 objects, so a free number below 32768 always exists.
    return static_cast<int16_t>(n);
}

int16_t buildGroup(Drawing& drawing) {
    int16_t group = 0;
    bool any = false;
    for (const auto& o : drawing.objects) {
        if (o.selected == 0 || !unlinked(o)) continue;
        any = true;
        if (o.group != 0) {
            group = o.group;
            break;
        }
    }
    if (!any) return 0;
    if (group == 0) group = newGroupNumber(drawing);
    for (auto& o : drawing.objects)
        if (o.selected != 0 && unlinked(o)) o.group = group;
    drawing.recountSelected();
    return group;
}

void dissolveGroup(Drawing& drawing) {
    for (auto& o : drawing.objects)
        if (o.selected != 0 && unlinked(o)) o.group = 0;
    drawing.recountSelected();
}

ContourResult buildContour(Drawing& drawing) {
    const int n = drawing.objectCount();
    std::vector<int> paths;
    long points = 0;
    for (int i = 0; i < n; ++i) {
        const auto& o = drawing.objectAt(i);
        if (!takesPart(o)) continue;
        paths.push_back(i);
        // The renderer's own count, so what passes here is what gets drawn.
        points += flattenedPointCount(o);
    }
    if (paths.empty()) {
        drawing.recountSelected();
        return ContourResult::NoPath;
    }
    if (points >= kPointBufferSize) {
        drawing.recountSelected();
        return ContourResult::TooComplex;
    }

    // Members of other contours leave the selection; everything else selected loses its fill.
    for (auto& o : drawing.objects) {
        if (o.selected == 0) continue;
        if (!unlinked(o))
            o.selected = 0;
        else
            o.filled = 0;
    }

    std::vector<char> free(static_cast<size_t>(n), 0);
    for (int i : paths) free[static_cast<size_t>(i)] = 1;
    auto find = [&](PointF end, bool wantFirst, bool& reversed) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool useFirst = (pass == 0) == wantFirst;
            for (int i : paths) {
                if (!free[static_cast<size_t>(i)]) continue;
                const auto& o = drawing.objectAt(i);
                if (meets(useFirst ? firstPoint(o) : lastPoint(o), end)) {
                    reversed = pass == 1;
                    return i;
                }
            }
        }
        return -1;
    };

    std::vector<int> chain{paths.front()};
    free[static_cast<size_t>(paths.front())] = 0;
    // Forwards from the first path's end: a path starting there, else one ending there
    // (turned round).
    for (;;) {
        bool reversed = false;
        const int next = find(lastPoint(drawing.objectAt(chain.back())), true, reversed);
        if (next < 0) break;
        if (reversed) reversePoints(drawing.objectAt(next));
        free[static_cast<size_t>(next)] = 0;
        chain.push_back(next);
    }
    // Backwards from the first path's start: a path ending there, else one starting there.
    for (;;) {
        bool reversed = false;
        const int prev = find(firstPoint(drawing.objectAt(chain.front())), false, reversed);
        if (prev < 0) break;
        if (reversed) reversePoints(drawing.objectAt(prev));
        free[static_cast<size_t>(prev)] = 0;
        chain.insert(chain.begin(), prev);
    }

    // One group for all members: the head's, else the first member's, else a new one.
    int16_t group = 0;
    for (int i : chain)
        if (drawing.objectAt(i).group > 0) {
            group = drawing.objectAt(i).group;
            break;
        }
    if (group == 0) group = newGroupNumber(drawing);
    for (size_t k = 0; k < chain.size(); ++k) {
        auto& o = drawing.objectAt(chain[k]);
        o.group = group;
        o.selected = 0;
        if (chain.size() > 1) {
            o.prevLink = static_cast<int16_t>(k == 0 ? -1 : chain[k - 1]);
            o.nextLink = static_cast<int16_t>(k + 1 == chain.size() ? -1 : chain[k + 1]);
        }
    }
    auto& head = drawing.objectAt(chain.front());
    head.filled = 1;
    head.fillColour = drawing.parameters.fillColourParam;

    // The members move together, head first, to where the lowest of them was.
    const int at = *std::min_element(chain.begin(), chain.end());
    std::vector<char> member(static_cast<size_t>(n), 0);
    for (int i : chain) member[static_cast<size_t>(i)] = 1;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i == at) order.insert(order.end(), chain.begin(), chain.end());
        if (!member[static_cast<size_t>(i)]) order.push_back(i);
    }
    reorderObjects(drawing, order);
    drawing.recountSelected();
    return ContourResult::Built;
}

int dissolveContour(Drawing& drawing) {
    const int n = drawing.objectCount();
    std::vector<char> release(static_cast<size_t>(n), 0);
    std::vector<int> todo;
    for (int i = 0; i < n; ++i) {
        const auto& o = drawing.objectAt(i);
        if (o.selected != 0 && !unlinked(o)) {
            release[static_cast<size_t>(i)] = 1;
            todo.push_back(i);
        }
    }
    // The whole contour of every selected member, so no link is left pointing at a released
    // object.
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const auto& o = drawing.objectAt(i);
        for (int link : {int(o.prevLink), int(o.nextLink)})
            if (link >= 0 && link < n && !release[static_cast<size_t>(link)]) {
                release[static_cast<size_t>(link)] = 1;
                todo.push_back(link);
            }
    }
    int released = 0;
    for (int i = 0; i < n; ++i) {
        if (!release[static_cast<size_t>(i)]) continue;
        auto& o = drawing.objectAt(i);
        breakLinks(o);
        o.group = 0;
        o.filled = 0;
        o.selected = 0;
        ++released;
    }
    drawing.recountSelected();
    return released;
}

}  // namespace vistarel::vector
