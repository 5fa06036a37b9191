/*
 * Checks how the selected objects of a drawing become groups and filled contours, and how both are
 * undone. A case builds a small table, runs the grouping or contour functions on the selection and
 * inspects the table afterwards. A group is a shared number on its members; a contour is a chain
 * of prevLink and nextLink table indexes, with -1 at either end and the fill on its head. The
 * cached selectedCount has to follow the selected flags through these edits, so several cases
 * compare it with a fresh count.
 */
#include "core/vector/groups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/vector/geometry.h"
#include "core/vector/render.h"
#include "core/vector/validate.h"
#include "vector_test_util.h"

namespace vistarel::vector {
namespace {

using testing::frame;
using testing::linkContour;
using testing::polyline;

// Counts the flags directly, independent of selectedCount, so that a forgotten recount in an edit
// shows up.
int flagCount(const Drawing& d) {
    return static_cast<int>(std::count_if(d.objects.begin(), d.objects.end(),
                                          [](const auto& o) { return o.selected != 0; }));
}

VectorObject selected(VectorObject o) {
    o.selected = 1;
    return o;
}

// Assigning the table directly bypasses the cached selection count, hence the recount; flags must
// be set before this call to be included.
Drawing drawingOf(std::vector<VectorObject> objects) {
    Drawing d;
    d.objects = std::move(objects);
    d.recountSelected();
    return d;
}

TEST(Groups, NewGroupIsOneAboveTheHighestAndJoinsAnExistingGroup) {
    auto other = polyline({{0, 0}, {1, 1}}, 4);
    Drawing d = drawingOf({other, selected(polyline({{0, 0}, {5, 5}})),
                           selected(frame(ObjectKind::Ellipse, 5, 5, 2, 2))});
    EXPECT_EQ(buildGroup(d), 5);
    EXPECT_EQ(d.objectAt(1).group, 5);
    EXPECT_EQ(d.objectAt(2).group, 5);
    EXPECT_EQ(d.objectAt(0).group, 4);

    // An ungrouped object selected with a member of group 2 joins group 2.
    Drawing j = drawingOf({selected(polyline({{0, 0}, {1, 1}})),
                           selected(polyline({{0, 0}, {2, 2}}, 2)), polyline({{3, 3}, {4, 4}}, 7)});
    // Group 2 wins although 7 is the highest number in the table, so the next number, 8, is not
    // handed out.
    EXPECT_EQ(buildGroup(j), 2);
    EXPECT_EQ(j.objectAt(0).group, 2);
    EXPECT_EQ(j.objectAt(2).group, 7);

    dissolveGroup(j);
    EXPECT_EQ(j.objectAt(0).group, 0);
    EXPECT_EQ(j.objectAt(1).group, 0);
    EXPECT_EQ(j.objectAt(2).group, 7);
    EXPECT_EQ(j.selectedCount, 2);
}

// 32767 is the largest signed 16-bit number, so one above the highest no longer fits. With 1, 2
// and 4 taken, the smallest unused number is 3.
TEST(Groups, NumberAfter32767IsTheSmallestUnused) {
    Drawing d = drawingOf({polyline({{0, 0}, {1, 1}}, 32767), polyline({{0, 0}, {1, 1}}, 1),
                           polyline({{0, 0}, {1, 1}}, 2), polyline({{0, 0}, {1, 1}}, 4),
                           selected(polyline({{0, 0}, {1, 1}}))});
    EXPECT_EQ(buildGroup(d), 3);
    EXPECT_EQ(d.objectAt(4).group, 3);
}

// The first line ends at (10,0) and the second starts at (10,0.5), so ends need not match exactly
// to be joined. The third meets the chain at (10,10) with its last point, which is why its points
// are swapped.
TEST(Contours, ChainsForwardsWithAReversedMemberAndFillsTheHead) {
    Drawing d = drawingOf({selected(polyline({{0, 0}, {10, 0}})),
                           selected(polyline({{10, 0.5f}, {10, 10}})),
                           selected(polyline({{0, 0}, {10, 10}})),
                           selected(frame(ObjectKind::Ellipse, 50, 50, 5, 5))});
    // The ellipse starts filled so that the later check proves buildContour clears the fill of a
    // selected object it leaves out.
    d.objectAt(3).filled = 1;
    d.parameters.fillColourParam = 0x00123456;
    buildGroup(d);
    ASSERT_EQ(buildContour(d), ContourResult::Built);

    const auto& p1 = d.objectAt(0);
    const auto& p2 = d.objectAt(1);
    const auto& p3 = d.objectAt(2);
    EXPECT_EQ(p1.prevLink, -1);
    EXPECT_EQ(p1.nextLink, 1);
    EXPECT_EQ(p2.prevLink, 0);
    EXPECT_EQ(p2.nextLink, 2);
    EXPECT_EQ(p3.prevLink, 1);
    EXPECT_EQ(p3.nextLink, -1);
    EXPECT_EQ(p3.points[0].x, 10);  // turned round: (10,10) -> (0,0)
    EXPECT_EQ(p3.points[0].y, 10);
    EXPECT_EQ(p3.points[1].x, 0);
    EXPECT_EQ(p1.filled, 1);
    EXPECT_EQ(p1.fillColour, 0x00123456u);
    EXPECT_EQ(p2.filled, 0);
    EXPECT_EQ(p1.group, p2.group);
    EXPECT_EQ(p1.group, p3.group);
    EXPECT_NE(p1.group, 0);

    // The ellipse stays outside, selected and unfilled; the members are deselected.
    EXPECT_EQ(d.objectAt(3).prevLink, -1);
    EXPECT_EQ(d.objectAt(3).selected, 1);
    EXPECT_EQ(d.objectAt(3).filled, 0);
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(flagCount(d), d.selectedCount);

    // The contour is sound for every consumer and draws one filled outline of all points.
    std::vector<VectorObject> copy = d.objects;
    EXPECT_EQ(validateObjects(copy).brokenLinks, 0);
    std::vector<Primitive> prims;
    flattenObject(d, d.objectAt(0), 8, true, prims);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_TRUE(prims[0].polygon);
    // Three members of two points each give six: shared corners are not merged.
    EXPECT_EQ(prims[0].points.size(), 6u);
}

TEST(Contours, BackwardChainPutsTheHeadFirstInTheTable) {
    // Table order P_b, X, P_a; P_a ends where P_b starts, so P_a heads the contour.
    Drawing d = drawingOf({selected(polyline({{10, 0}, {10, 10}})), polyline({{50, 50}, {60, 60}}),
                           selected(polyline({{0, 0}, {10, 0}}))});
    buildGroup(d);
    ASSERT_EQ(buildContour(d), ContourResult::Built);
    EXPECT_EQ(d.objectAt(0).points[0].x, 0);  // P_a first
    // Links are table indexes, so they must name the new positions: P_b has gone from index 0 to
    // 1.
    EXPECT_EQ(d.objectAt(0).nextLink, 1);
    EXPECT_EQ(d.objectAt(1).prevLink, 0);
    EXPECT_EQ(d.objectAt(1).points[0].x, 10);
    EXPECT_EQ(d.objectAt(2).points[0].x, 50);  // the unselected object follows the block
    EXPECT_EQ(d.objectAt(2).prevLink, -1);
}

TEST(Contours, OnlyFramesOrShortPathsBuildNothing) {
    Drawing d =
        drawingOf({selected(frame(ObjectKind::Ellipse, 5, 5, 2, 2)),
                   selected(frame(ObjectKind::Rectangle, 5, 5, 2, 2)), selected(polyline({}))});
    d.objectAt(0).filled = 1;
    const auto before = d.objects;
    buildGroup(d);
    EXPECT_EQ(buildContour(d), ContourResult::NoPath);
    for (int i = 0; i < d.objectCount(); ++i) {
        EXPECT_EQ(d.objectAt(i).filled, before[size_t(i)].filled);
        EXPECT_EQ(d.objectAt(i).nextLink, -1);
    }
    EXPECT_EQ(d.selectedCount, 3);

    // A 0-point polyline beside a real path takes no part and stays selected.
    Drawing m = drawingOf({selected(polyline({})), selected(polyline({{0, 0}, {4, 4}}))});
    EXPECT_EQ(buildContour(m), ContourResult::Built);
    EXPECT_EQ(m.objectAt(0).nextLink, -1);
    EXPECT_EQ(m.objectAt(0).prevLink, -1);
    EXPECT_EQ(m.objectAt(0).selected, 1);
    EXPECT_EQ(m.objectAt(1).filled, 1);  // a single path: simply that path, filled
    EXPECT_EQ(m.selectedCount, 1);
}

TEST(Contours, SizeLimitCountsTheRenderersPoints) {
    // Lines of 20 points: 299 of them make 5980 points, 300 make 6000.
    auto line20 = [](int i) {
        VectorObject o = polyline({});
        o.kind = static_cast<int16_t>(ObjectKind::Line);
        o.pointCount = 20;
        for (int k = 0; k < 20; ++k) o.points[size_t(k)] = {float(i), float(k)};
        o.selected = 1;
        return o;
    };
    for (int count : {299, 300}) {
        std::vector<VectorObject> objects;
        // The lines stand 100 apart, so no ends meet and the two runs differ only in size: 5980
        // points fit and 6000 do not.
        for (int i = 0; i < count; ++i) objects.push_back(line20(i * 100));
        Drawing d = drawingOf(objects);
        const auto before = d.objects;
        const auto r = buildContour(d);
        if (count == 300) {
            EXPECT_EQ(r, ContourResult::TooComplex);
            // A refusal has to leave the drawing as it was, with the full selection and no object
            // filled.
            EXPECT_EQ(d.selectedCount, 300);
            for (int i = 0; i < count; ++i) EXPECT_EQ(d.objectAt(i).filled, 0);
        } else {
            EXPECT_EQ(r, ContourResult::Built);
        }
    }
}

TEST(Contours, SelectedMembersOfAnotherContourAreDeselectedAndCounted) {
    std::vector<VectorObject> objects{polyline({{0, 0}, {1, 0}}), polyline({{1, 0}, {1, 1}}),
                                      selected(polyline({{5, 5}, {6, 6}})),
                                      selected(polyline({{6, 6}, {7, 5}}))};
    linkContour(objects, 0, 1);
    // Flags go on before drawingOf so that its recount sees four selected objects. These two
    // already belong to a contour and must keep their old links instead of being chained again.
    objects[0].selected = objects[1].selected = 1;
    Drawing d = drawingOf(objects);
    ASSERT_EQ(d.selectedCount, 4);
    buildGroup(d);
    ASSERT_EQ(buildContour(d), ContourResult::Built);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(flagCount(d), d.selectedCount);
    // Both contours intact.
    std::vector<VectorObject> copy = d.objects;
    EXPECT_EQ(validateObjects(copy).brokenLinks, 0);
    EXPECT_EQ(d.objectAt(0).nextLink, 1);
    EXPECT_EQ(d.objectAt(2).nextLink, 3);
}

TEST(Contours, DissolveReleasesTheWholeContourAndRecounts) {
    std::vector<VectorObject> objects{polyline({{0, 0}, {1, 0}}), polyline({{1, 0}, {1, 1}}),
                                      polyline({{1, 1}, {0, 0}}),
                                      selected(polyline({{9, 9}, {8, 8}}, 3))};
    linkContour(objects, 0, 2);
    objects[0].filled = 1;
    objects[1].selected = 1;  // only one member flagged: the others follow
    Drawing d = drawingOf(objects);
    // The return value is the number of released members. The flagged one sits in the middle, so
    // its links have to be followed in both directions to reach all three.
    EXPECT_EQ(dissolveContour(d), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& o = d.objectAt(i);
        EXPECT_EQ(o.prevLink, -1);
        EXPECT_EQ(o.nextLink, -1);
        EXPECT_EQ(o.group, 0);
        EXPECT_EQ(o.filled, 0);
        EXPECT_EQ(o.selected, 0);
    }
    EXPECT_EQ(d.objectAt(3).group, 3);  // not a contour member: untouched
    // The count drops from 2 to 1: the flagged contour member is deselected, the separate line
    // stays selected.
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(flagCount(d), d.selectedCount);
}

}  // namespace
}  // namespace vistarel::vector
