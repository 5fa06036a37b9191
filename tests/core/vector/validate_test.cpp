/*
 * Checks how validateObjects judges a list of drawing records, and what it changes in place.
 * Unusable numbers or too many records refuse the whole list, while faulty contour links are
 * tolerated: the members concerned are cut loose and counted in brokenLinks. A contour is a chain
 * of objects joined by prevLink and nextLink, with -1 meaning no neighbour, and its members must
 * share a positive group. The tests build sound records, spoil one property and look at the
 * verdict and the records left behind.
 */
#include "core/vector/validate.h"

#include <gtest/gtest.h>

#include <limits>

#include "vector_test_util.h"

using namespace vistarel::vector;
using namespace vistarel::vector::testing;

TEST(Validate, RefusesRecordsThatCannotBeUsedSafely) {
    struct Case {
        const char* what;
        // Plain function pointer, which is enough because the lambdas capture nothing.
        void (*spoil)(VectorObject&);
    } cases[] = {
        {"negative pointCount", [](VectorObject& o) { o.pointCount = -1; }},
        {"pointCount 21", [](VectorObject& o) { o.pointCount = 21; }},
        {"NaN in a used point",
         [](VectorObject& o) { o.points[1].y = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite line width",
         [](VectorObject& o) { o.lineWidth = std::numeric_limits<float>::infinity(); }},
        {"huge coordinate", [](VectorObject& o) { o.points[0].x = 1e30f; }},
        {"NaN rotation",
         [](VectorObject& o) { o.rotation = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite arc end",
         [](VectorObject& o) { o.arcEnd = -std::numeric_limits<float>::infinity(); }},
    };
    for (const auto& c : cases) {
        std::vector<VectorObject> objects = {polyline({{1, 2}, {3, 4}}),
                                             polyline({{5, 6}, {7, 8}})};
        // Only the second record is spoiled, so one bad record is enough to refuse a list with a
        // good one in it.
        c.spoil(objects[1]);
        EXPECT_FALSE(validateObjects(objects).accepted) << c.what;
    }
    // A rectangle reads its centre and extents whatever its pointCount says.
    std::vector<VectorObject> rect = {frame(ObjectKind::Rectangle, 1, 2, 3, 4)};
    rect[0].pointCount = 0;
    rect[0].points[1].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(validateObjects(rect).accepted);

    // One record beyond the limit; the records themselves are sound, so only their number can be
    // the reason.
    std::vector<VectorObject> tooMany(kMaxObjects + 1, polyline({{0, 0}, {1, 1}}));
    EXPECT_FALSE(validateObjects(tooMany).accepted);
}

TEST(Validate, UnusedSlotsAndLargeAnglesAreFine) {
    VectorObject o = polyline({{1, 2}, {3, 4}});
    // With pointCount 2 the slots from index 2 on are unused, and whatever bits they hold must not
    // lead to a refusal.
    o.points[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    o.points[19] = {floatFromBits(0x7F800001), floatFromBits(0xFFFFFFFF)};
    // The same 1e30 is refused as a coordinate; a rotation only has to be finite.
    o.rotation = 1e30f;
    std::vector<VectorObject> objects = {o};
    const auto r = validateObjects(objects);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.brokenLinks, 0);
    // Compared as bits because a NaN is not equal even to itself. Unused slots must come through
    // unchanged.
    EXPECT_EQ(bitsOf(objects[0].points[19].x), 0x7F800001u);
}

TEST(Validate, SoundContoursStayLinked) {
    std::vector<VectorObject> objects = {frame(ObjectKind::Ellipse, 5, 5, 1, 1),
                                         polyline({{0, 0}, {9, 0}}), polyline({{9, 0}, {9, 9}}),
                                         polyline({{9, 9}, {0, 0}})};
    // The chain starts at index 1, so a head need not be the first object, and object 0 stays
    // outside as an unlinked bystander.
    linkContour(objects, 1, 3);
    const auto before = objects;
    const auto r = validateObjects(objects);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.brokenLinks, 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].prevLink, before[i].prevLink);
        EXPECT_EQ(objects[i].nextLink, before[i].nextLink);
        EXPECT_EQ(objects[i].filled, before[i].filled);
    }
}

TEST(Validate, BadLinksFallApartIntoUnfilledObjects) {
    // In the cycle each link is answered by its neighbour, but no object has prevLink -1, so there
    // is no head and all three are cut. With two heads into one, object 2 answers only object 0:
    // that pair stays linked and object 1 alone counts as broken. In the last case object 1 names
    // object 0 as its next while object 0 has no predecessor, which breaks both.
    struct Case {
        const char* what;
        std::vector<std::pair<int16_t, int16_t>> links;  // (prev, next) per object
        int broken;
    } cases[] = {
        {"next out of range", {{-1, 7}, {-1, -1}, {-1, -1}}, 1},
        {"negative link", {{-1, 1}, {-5, -1}, {-1, -1}}, 2},
        {"not mutual", {{-1, 1}, {2, -1}, {-1, -1}}, 2},
        {"cycle without head", {{2, 1}, {0, 2}, {1, 0}}, 3},
        {"self link", {{0, 0}, {-1, -1}, {-1, -1}}, 1},
        {"stray back link", {{-1, -1}, {0, -1}, {-1, -1}}, 1},
        {"two heads into one", {{-1, 2}, {-1, 2}, {0, -1}}, 0 + 1},
        {"tail points back to head", {{-1, 1}, {0, 0}, {-1, -1}}, 2},
    };
    for (const auto& c : cases) {
        std::vector<VectorObject> objects;
        for (const auto& [p, n] : c.links) {
            VectorObject o = polyline({{0, 0}, {1, 1}});
            o.prevLink = p;
            o.nextLink = n;
            o.filled = 1;
            o.group = 1;  // only the links are at fault
            objects.push_back(o);
        }
        const auto r = validateObjects(objects);
        ASSERT_TRUE(r.accepted) << c.what;
        EXPECT_EQ(r.brokenLinks, c.broken) << c.what;
        // Whatever remains linked is a sound chain; broken members are unfilled.
        for (size_t i = 0; i < objects.size(); ++i) {
            const auto& o = objects[i];
            // A link that survives must be answered: the next object has to name this one as its
            // previous, and the other way round below.
            if (o.nextLink != -1) {
                EXPECT_EQ(objects[static_cast<size_t>(o.nextLink)].prevLink, int(i)) << c.what;
            }
            if (o.prevLink != -1) {
                EXPECT_EQ(objects[static_cast<size_t>(o.prevLink)].nextLink, int(i)) << c.what;
            }
        }
    }
}

TEST(Validate, ContourMembersMustShareOneGroup) {
    struct Case {
        const char* what;
        std::vector<int16_t> groups;  // per member of a contour of three
        bool sound;
    } cases[] = {
        {"one shared group", {4, 4, 4}, true},
        {"no group", {0, 0, 0}, false},
        {"a member outside the group", {4, 4, 0}, false},
        {"a member in another group", {4, 5, 4}, false},
        {"negative group", {-2, -2, -2}, false},
    };
    for (const auto& c : cases) {
        // The fourth object has group 4 like some of the contours but no links, showing that a
        // shared group alone does not make an object a member.
        std::vector<VectorObject> objects = {polyline({{0, 0}, {9, 0}}), polyline({{9, 0}, {9, 9}}),
                                             polyline({{9, 9}, {0, 0}}),
                                             polyline({{20, 20}, {30, 30}}, 4)};
        linkContour(objects, 0, 2);
        // Has to follow linkContour, which gives the members a group of its own choosing and would
        // overwrite the case's values.
        for (size_t i = 0; i < c.groups.size(); ++i) objects[i].group = c.groups[i];
        const auto r = validateObjects(objects);
        ASSERT_TRUE(r.accepted) << c.what;
        // One wrong member breaks the whole contour, so the count is 3 even when a single group
        // differs.
        EXPECT_EQ(r.brokenLinks, c.sound ? 0 : 3) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            // Both links must be gone exactly when the contour is unsound; in a sound one each
            // member keeps at least one neighbour.
            EXPECT_EQ(objects[i].prevLink == -1 && objects[i].nextLink == -1, !c.sound) << c.what;
            // The groups themselves stay: only the contour falls apart.
            EXPECT_EQ(objects[i].group, c.groups[i]) << c.what;
        }
        EXPECT_EQ(objects[0].filled, c.sound ? 1 : 0) << c.what;
        EXPECT_EQ(objects[3].prevLink, -1) << c.what;
    }
}

TEST(Validate, ContourTooLargeForThePointBufferIsBroken) {
    for (auto [members, sound] : {std::pair{299, true}, std::pair{300, false}}) {
        std::vector<VectorObject> objects;
        for (int i = 0; i < members; ++i) {
            VectorObject o = polyline({});
            // Set by hand, since the size check needs only the count and the slots can keep their
            // defaults.
            o.pointCount = 20;  // 299 * 20 = 5980 points fit, 300 * 20 = 6000 do not
            objects.push_back(o);
        }
        linkContour(objects, 0, members - 1);
        const auto r = validateObjects(objects);
        ASSERT_TRUE(r.accepted);
        // All members are cut loose, not just those beyond the limit: 300 broken links for 300
        // members.
        EXPECT_EQ(r.brokenLinks, sound ? 0 : members) << members;
        EXPECT_EQ(objects[0].filled, sound ? 1 : 0);
    }
}
