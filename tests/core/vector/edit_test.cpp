#include "core/vector/edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/vector/render.h"
#include "core/vector/validate.h"
#include "vector_test_util.h"

namespace vistarel::vector {
namespace {

using testing::frame;
using testing::linkContour;
using testing::polyline;

// Every flattened primitive of the drawing, per object record, for comparing what a contour
// draws before and after an edit (its position in the table may change, its outline may not).
std::vector<std::vector<Primitive>> contourOutlines(const Drawing& d) {
    std::vector<std::vector<Primitive>> out;
    for (const auto& o : d.objects) {
        if (o.prevLink != -1 || o.nextLink == -1) continue;  // heads only
        std::vector<Primitive> prims;
        flattenObject(d, o, 8, true, prims);
        out.push_back(prims);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.front().points.front().x < b.front().points.front().x;
    });
    return out;
}

int flagCount(const Drawing& d) {
    return static_cast<int>(std::count_if(d.objects.begin(), d.objects.end(),
                                          [](const auto& o) { return o.selected; }));
}

// Two contours with an unrelated object between and after them:
// 0 A1, 1 A2, 2 X, 3 B1, 4 B2, 5 B3, 6 Y. Contour members share one group, as building does.
Drawing sampleDrawing() {
    Drawing d;
    d.objects = {
        polyline({{0, 0}, {10, 0}}, 1),           polyline({{10, 0}, {0, 10}}, 1),
        frame(ObjectKind::Ellipse, 50, 50, 5, 5), polyline({{100, 0}, {110, 0}}, 2),
        polyline({{110, 0}, {110, 10}}, 2),       polyline({{110, 10}, {100, 0}}, 2),
        polyline({{200, 0}, {210, 5}}),
    };
    linkContour(d.objects, 0, 1);
    linkContour(d.objects, 3, 5);
    return d;
}

void select(Drawing& d, std::initializer_list<int> indices) {
    for (int i : indices) d.objectAt(i).selected = 1;
    d.recountSelected();
}

TEST(Edit, EveryReorderingKeepsContoursSoundAndDrawnAlike) {
    struct Case {
        const char* name;
        std::vector<int> selection;
        std::function<void(Drawing&)> op;
        int objectsAfter;
    };
    const FrameTransform identity{};
    const Case cases[] = {
        {"delete the loose object between contours", {2}, [](Drawing& d) { deleteSelected(d); }, 6},
        {"front with a contour", {0, 1, 6}, bringSelectedToFront, 7},
        {"back with a contour", {3, 4, 5}, sendSelectedToBack, 7},
        {"front with both contours and the loose one between",
         {0, 1, 2, 3, 4, 5},
         bringSelectedToFront,
         7},
        {"back of the last object only", {6}, sendSelectedToBack, 7},
        {"duplicate a contour", {3, 4, 5}, [&](Drawing& d) { duplicateSelected(d, identity); }, 10},
        {"duplicate everything",
         {0, 1, 2, 3, 4, 5, 6},
         [&](Drawing& d) { duplicateSelected(d, identity); },
         14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = sampleDrawing();
        const auto before = contourOutlines(d);
        select(d, {});
        for (int i : c.selection) d.objectAt(i).selected = 1;
        d.recountSelected();
        c.op(d);
        EXPECT_EQ(d.objectCount(), c.objectsAfter);
        EXPECT_EQ(d.selectedCount, flagCount(d));
        auto copy = d.objects;
        const auto v = validateObjects(copy);
        EXPECT_TRUE(v.accepted);
        EXPECT_EQ(v.brokenLinks, 0);
        auto after = contourOutlines(d);
        // A duplicate at the same place draws every contour twice.
        after.erase(std::unique(after.begin(), after.end()), after.end());
        EXPECT_EQ(after, before);
    }
}

TEST(Edit, FrontAndBackKeepRelativeOrder) {
    Drawing d;
    for (int i = 0; i < 5; ++i) d.objects.push_back(polyline({{float(i), 0}, {float(i), 1}}));
    select(d, {0, 2});
    bringSelectedToFront(d);
    std::vector<float> order;
    for (const auto& o : d.objects) order.push_back(o.points[0].x);
    EXPECT_EQ(order, (std::vector<float>{1, 3, 4, 0, 2}));
    EXPECT_TRUE(d.drawingModified);

    sendSelectedToBack(d);
    order.clear();
    for (const auto& o : d.objects) order.push_back(o.points[0].x);
    EXPECT_EQ(order, (std::vector<float>{0, 2, 1, 3, 4}));
}

// A selection that holds only part of a contour: an edit that separates its members must not
// leave a link to a record that moved away or no longer exists.
TEST(Edit, PartOfAContourFallsApartInsteadOfHalfLinked) {
    Drawing d = sampleDrawing();
    select(d, {3, 4});  // B3 stays behind
    deleteSelected(d);
    ASSERT_EQ(d.objectCount(), 5);
    const auto& b3 = d.objectAt(3);
    EXPECT_EQ(b3.prevLink, -1);
    EXPECT_EQ(b3.nextLink, -1);
    EXPECT_EQ(b3.filled, 0);
    // The other contour is untouched.
    EXPECT_EQ(d.objectAt(0).nextLink, 1);
    EXPECT_EQ(d.objectAt(1).prevLink, 0);

    Drawing e = sampleDrawing();
    select(e, {0, 6});  // A1 without A2, duplicated
    ASSERT_TRUE(duplicateSelected(e, FrameTransform{}));
    const auto& copyA1 = e.objectAt(7);
    EXPECT_EQ(copyA1.prevLink, -1);
    EXPECT_EQ(copyA1.nextLink, -1);
    EXPECT_EQ(e.objectAt(0).nextLink, 1);  // the original stays linked
}

// The interleaved case: P1, X, P2, Y where P1 and P2 form a contour and X belongs to none.
// Bringing P1, X and P2 to the front must keep P1 -> P2 and must not link anything to Y.
TEST(Edit, InterleavedContourMovesWhole) {
    Drawing d;
    d.objects = {polyline({{0, 0}, {10, 0}}, 1), polyline({{50, 50}, {60, 60}}),
                 polyline({{10, 0}, {0, 0}}, 1), polyline({{70, 70}, {80, 80}})};
    d.objectAt(0).nextLink = 2;
    d.objectAt(0).filled = 1;
    d.objectAt(2).prevLink = 0;
    select(d, {0, 1, 2});
    bringSelectedToFront(d);
    // Y first, then P1, X, P2.
    EXPECT_EQ(d.objectAt(0).points[0].x, 70);
    EXPECT_EQ(d.objectAt(1).nextLink, 3);
    EXPECT_EQ(d.objectAt(3).prevLink, 1);
    EXPECT_EQ(d.objectAt(0).nextLink, -1);
    EXPECT_EQ(d.objectAt(0).prevLink, -1);
}

TEST(Edit, DuplicateRenumbersGroupsAndRefusesWhatDoesNotFit) {
    Drawing d;
    d.objects = {polyline({{0, 0}, {1, 1}}, 2), polyline({{5, 5}, {6, 6}}, 3)};
    select(d, {0});
    ASSERT_TRUE(duplicateSelected(d, FrameTransform{}));
    EXPECT_EQ(d.objectAt(2).group, 5);  // 2 + highest group 3
    EXPECT_EQ(d.objectAt(2).selected, 0);
    EXPECT_EQ(d.selectedCount, 1);

    // Group numbers near the 16-bit limit take a free number instead of wrapping.
    Drawing high;
    high.objects = {polyline({{0, 0}, {1, 1}}, 32767)};
    select(high, {0});
    ASSERT_TRUE(duplicateSelected(high, FrameTransform{}));
    EXPECT_GT(high.objectAt(1).group, 0);
    EXPECT_NE(high.objectAt(1).group, 32767);

    Drawing full;
    for (int i = 0; i < kMaxDuplicateTable - 1; ++i)
        full.objects.push_back(polyline({{float(i), 0}, {float(i), 1}}));
    select(full, {0, 1});  // two copies do not fit, one would
    EXPECT_FALSE(duplicateSelected(full, FrameTransform{}));
    EXPECT_EQ(full.objectCount(), kMaxDuplicateTable - 1);
    EXPECT_FALSE(full.drawingModified);
    full.objectAt(1).selected = 0;
    full.recountSelected();
    EXPECT_TRUE(duplicateSelected(full, FrameTransform{}));
    EXPECT_EQ(full.objectCount(), kMaxDuplicateTable);
}

TEST(Edit, TransformScalesRotatesAndPlaces) {
    FrameTransform t;
    t.pivot = {10, 10};
    t.centre = {100, 100};
    t.scale = 2.0f;
    t.rotationDeg = 90.0f;

    VectorObject line = polyline({{20, 10}, {10, 10}});
    transformObject(line, t);
    // (10, 0) scaled to (20, 0), rotated by 90 degrees: (0, -20) on the screen (y down).
    EXPECT_NEAR(line.points[0].x, 100.0f, 0.05f);
    EXPECT_NEAR(line.points[0].y, 80.0f, 0.05f);
    EXPECT_FLOAT_EQ(line.points[1].x, 100.0f);
    EXPECT_FLOAT_EQ(line.points[1].y, 100.0f);
    EXPECT_FLOAT_EQ(line.lineWidth, 35.0f);

    VectorObject rect = frame(ObjectKind::Rectangle, 10, 10, 4, 3, 15.0f);
    rect.cornerRadius = 30000;
    transformObject(rect, t);
    EXPECT_FLOAT_EQ(rect.points[0].x, 100.0f);
    EXPECT_FLOAT_EQ(rect.points[1].x, 8.0f);
    EXPECT_FLOAT_EQ(rect.points[1].y, 6.0f);
    EXPECT_FLOAT_EQ(rect.rotation, 105.0f);
    EXPECT_EQ(rect.cornerRadius, 32767);  // saturates instead of wrapping
}

TEST(Edit, ClickTogglesGroupsAndBandTestsEachGroupOnce) {
    Drawing d;
    d.objects = {polyline({{0, 0}, {1, 1}}, 4), polyline({{50, 50}, {51, 51}}, 7),
                 polyline({{2, 2}, {3, 3}}, 4), frame(ObjectKind::Ellipse, 5, 5, 100, 100)};
    auto changed = toggleSelection(d, 2);
    EXPECT_EQ(changed, (std::vector<int>{0, 2}));
    EXPECT_EQ(d.selectedCount, 2);
    toggleSelection(d, 0);
    EXPECT_EQ(d.selectedCount, 0);

    // Group 4's members sit on both sides of group 7: the band lists group 4 once.
    EXPECT_EQ(rubberBandHits(d, -1, -1, 10, 10), (std::vector<int>{0, 3}));
    // Dragged towards the upper left: nothing.
    EXPECT_TRUE(rubberBandHits(d, 10, 10, -1, -1).empty());
}

TEST(Edit, SelectionBoxUsesPointsAndFrameSizes) {
    Drawing d;
    d.objects = {polyline({{10, 20}, {30, 40}}), frame(ObjectKind::Rectangle, 100, 100, -5, -20)};
    EXPECT_TRUE(selectionBox(d).empty);
    select(d, {0, 1});
    const auto b = selectionBox(d);
    ASSERT_FALSE(b.empty);
    EXPECT_FLOAT_EQ(b.minX, 5.0f);
    EXPECT_FLOAT_EQ(b.minY, 15.0f);
    EXPECT_FLOAT_EQ(b.maxX, 125.0f);  // the larger half extent, taken as a size
    EXPECT_FLOAT_EQ(b.maxY, 125.0f);
}

}  // namespace
}  // namespace vistarel::vector
