/*
 * Checks the conversion of drawings to Windows metafiles and back, and the block of 208-byte
 * records used for the clipboard. Writer tests pass a drawing through writeWmf and decodeWmf and
 * compare the objects. Reader tests assemble metafiles with WmfBuilder, including damaged ones
 * that must leave the drawing alone. The last tests give our output to wmf2svg and ImageMagick,
 * since an error made alike by our writer and reader would cancel out in a round trip.
 */
#include "core/vector/wmf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "core/common/endian.h"
#include "core/formats/format_test_support.h"
#include "core/vector/drawing_clipboard.h"
#include "core/vector/validate.h"
#include "core/vector/vmg.h"
#include "vector_test_util.h"

namespace vistarel::vector {
namespace {

using common::Reason;
using testing::frame;
using testing::polyline;

VectorObject filledPolyline(std::initializer_list<PointF> pts, uint32_t fill) {
    VectorObject o = polyline(pts);
    // Both flags are set, since a filled outline is also a closed one.
    o.filled = o.closed = 1;
    o.fillColour = fill;
    return o;
}

Drawing drawingOf(std::vector<VectorObject> objects) {
    Drawing d;
    for (const auto& o : objects) d.appendObject(o);
    return d;
}

// A metafile built record by record, for the reader's tests.
struct WmfBuilder {
    // Holds only the records. The headers are put in front by bytes(), so slots, inch and
    // placeable may be changed at any time before that call.
    std::vector<uint16_t> words;
    // Number of object handles the header announces; slot indices run from 0 to slots - 1.
    uint16_t slots = 8;
    int16_t inch = 254;  // one metafile unit = one drawing unit
    bool placeable = true;

    WmfBuilder& rec(uint16_t function, std::vector<int> params) {
        // A record's size counts 16-bit words and includes its own three header words, two for the
        // size and one for the function.
        const uint32_t size = uint32_t(3 + params.size());
        words.push_back(uint16_t(size & 0xFFFF));
        words.push_back(uint16_t(size >> 16));
        words.push_back(function);
        // Negative parameters become their 16-bit two's complement, as the format stores them.
        for (int p : params) words.push_back(uint16_t(p));
        return *this;
    }
    WmfBuilder& pen(uint32_t colour, int width = 0, int style = 0) {
        // Style, width as an x and y pair, then the colour with its low word first. Red is the
        // lowest byte of the colour.
        return rec(0x02FA, {style, width, 0, int(colour & 0xFFFF), int(colour >> 16)});
    }
    WmfBuilder& brush(uint32_t colour, int style = 0) {
        return rec(0x02FC, {style, int(colour & 0xFFFF), int(colour >> 16), 0});
    }
    WmfBuilder& select(int slot) { return rec(0x012D, {slot}); }
    WmfBuilder& path(uint16_t function, std::vector<std::pair<int, int>> pts) {
        // Polyline and polygon records begin with the number of points, followed by x and y in
        // turn.
        std::vector<int> p{int(pts.size())};
        for (auto [x, y] : pts) {
            p.push_back(x);
            p.push_back(y);
        }
        return rec(function, p);
    }
    std::vector<uint8_t> bytes(bool withEof = true) const {
        std::vector<uint16_t> all = words;
        // The closing record is three words long with function 0; leaving it out gives a file
        // without an end.
        if (withEof) all.insert(all.end(), {3, 0, 0});
        std::vector<uint8_t> out;
        if (placeable) {
            // The placeable header is 22 bytes: key, handle, bounding box, units per inch, a
            // reserved field and the checksum. Only the right and bottom edges of the box are set;
            // left and top stay 0.
            out.resize(22);
            common::putLE32(out.data(), kPlaceableKey);
            common::putLE16(out.data() + 10, 1000);
            common::putLE16(out.data() + 12, 1000);
            common::putLE16(out.data() + 14, uint16_t(inch));
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it, so every other field must be
            // filled in first.
            for (size_t i = 0; i < 20; i += 2) sum ^= common::getLE16(out.data() + i);
            common::putLE16(out.data() + 20, sum);
        }
        // The standard header follows at 22, or at 0 without the placeable one. It is 18 bytes
        // long, which is the 9 words it states as its own size.
        const size_t at = out.size();
        out.resize(at + 18 + 2 * all.size());
        common::putLE16(out.data() + at, 1);
        common::putLE16(out.data() + at + 2, 9);
        common::putLE16(out.data() + at + 4, 0x300);
        // The file size is in words and does not include the placeable header.
        common::putLE32(out.data() + at + 6, uint32_t(9 + all.size()));
        common::putLE16(out.data() + at + 10, slots);
        for (size_t i = 0; i < all.size(); ++i)
            common::putLE16(out.data() + at + 18 + 2 * i, all[i]);
        return out;
    }
};

TEST(WmfWriter, DivisorKeepsCoordinatesWithin16Bits) {
    // The divisor is the smallest divisor of 2540 that brings the value to 32767 or less, so the
    // units per inch stay whole. For 70000, 2 is too small and 3 does not divide 2540, so 4 is
    // chosen. Even 2540 is too small for 1e9, which gives 0, as does NaN.
    const struct {
        double maxAbs;
        int divisor;
    } cases[] = {{0, 1},     {32767, 1}, {32768, 2},    {35080, 2}, {65534, 2},
                 {70000, 4}, {1e6, 127}, {8.3e7, 2540}, {1e9, 0},   {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(wmfDivisorFor(c.maxAbs), c.divisor) << c.maxAbs;
}

// A 300-dpi A4 page reaches y = 3508: at ten units per drawing unit that would wrap.
TEST(WmfWriter, A4ScanRoundTripsExactlyThroughOurReader) {
    // The page height of 3508 needs 35080 units, so the divisor is 2 and each drawing unit becomes
    // 5 metafile units. Whole coordinates stay whole, which is why the points can be compared
    // exactly; the page height is written as 3508 * 5 = 17540.
    Drawing d = drawingOf({polyline({{0, 0}, {2480, 3400}, {1200, 3507}, {3, 7}}),
                           filledPolyline({{100, 3000}, {900, 3000}, {500, 3400}}, 0x00336699),
                           polyline({{10, 20}, {30, 40}})});
    // Three different bytes, so that exchanged red and blue would show.
    d.objectAt(0).penColour = 0x00112233;
    // Style 5 is the null pen. It draws nothing, so its colour is not compared below.
    d.objectAt(2).penStyle = 5;
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(writeWmf(d, {2480, 3508, 1.0}, wmf));
    EXPECT_EQ(common::getLE16(wmf.data() + 14), 1270);  // 2540 / 2 units per inch
    EXPECT_EQ(common::getLE16(wmf.data() + 12), 17540);

    std::vector<VectorObject> back;
    ASSERT_TRUE(decodeWmf(wmf, back).isDone());
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& a = d.objectAt(int(i));
        const auto& b = back[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.objectKind(), ObjectKind::Polyline);
        // The triangle must come back with three points, without the first one repeated at the
        // end.
        ASSERT_EQ(b.pointCount, a.pointCount);
        for (int k = 0; k < a.pointCount; ++k) {
            EXPECT_EQ(b.points[size_t(k)].x, a.points[size_t(k)].x);
            EXPECT_EQ(b.points[size_t(k)].y, a.points[size_t(k)].y);
        }
        EXPECT_EQ(b.filled, a.filled);
        EXPECT_EQ(b.penStyle, a.penStyle);
        EXPECT_EQ(b.selected, 1);
        if (a.filled) {
            EXPECT_EQ(b.fillColour, a.fillColour);
        }
        if (a.penStyle == 0) {
            EXPECT_EQ(b.penColour, a.penColour);
        }
    }
}

TEST(WmfWriter, ContourComesBackAsOneFilledContour) {
    // A contour of three 10-point pieces: 30 points in one polygon record, read back as
    // pieces of 20 and 11 points chained to one filled outline.
    std::vector<VectorObject> objects;
    for (int m = 0; m < 3; ++m) {
        VectorObject o = polyline({});
        o.pointCount = 10;
        // x grows by 10 through all three pieces, so a lost or exchanged point would move the
        // outline.
        for (int k = 0; k < 10; ++k)
            o.points[size_t(k)] = {float(100 + 10 * (10 * m + k)), float(100 + (k % 2) * 50)};
        objects.push_back(o);
    }
    testing::linkContour(objects, 0, 2);
    objects[0].fillColour = 0x0000FF00;
    Drawing d;
    // Used instead of a merge, which would dissolve the contour before it could be written.
    ASSERT_TRUE(appendStoredObjects(d, objects).isDone());
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(writeWmf(d, {}, wmf));
    std::vector<VectorObject> back;
    ASSERT_TRUE(decodeWmf(wmf, back).isDone());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].pointCount, 20);
    // The second piece repeats the last point of the first and adds the ten remaining ones: 20 +
    // 11 - 1 = 30.
    EXPECT_EQ(back[1].pointCount, 11);
    EXPECT_EQ(back[0].nextLink, 1);
    EXPECT_EQ(back[1].prevLink, 0);
    EXPECT_EQ(back[0].filled, 1);
    EXPECT_EQ(back[0].fillColour, 0x0000FF00u);
    EXPECT_EQ(back[1].points[0].x, back[0].points[19].x);
    std::vector<VectorObject> check = back;
    EXPECT_EQ(validateObjects(check).brokenLinks, 0);
}

// The pixels' shape is applied once, in the mapping: plain objects and contours alike.
TEST(WmfWriter, AspectScalesEveryXOnce) {
    std::vector<VectorObject> objects{polyline({{10, 10}, {20, 10}}),
                                      polyline({{100, 10}, {110, 10}}),
                                      polyline({{110, 10}, {110, 30}})};
    testing::linkContour(objects, 1, 2);
    Drawing d;
    ASSERT_TRUE(appendStoredObjects(d, objects).isDone());
    document::Picture pic;
    pic.hasPicture = true;
    pic.descriptor.width = 200;
    pic.descriptor.height = 100;
    // The aspect is the ratio of the two resolutions, 10000 / 5000 = 2, and stretches x only.
    document::fillHeader(pic, 5000, 10000);  // pixels twice as high as wide
    const WmfPage page = wmfPageOf(pic);
    EXPECT_EQ(page.width, 200);
    EXPECT_EQ(page.aspectX, 2.0);
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(writeWmf(d, page, wmf));
    EXPECT_EQ(common::getLE16(wmf.data() + 10), 4000);  // 200 x 10 x 2
    std::vector<VectorObject> back;
    ASSERT_TRUE(decodeWmf(wmf, back).isDone());
    ASSERT_EQ(back.size(), 2u);
    // x = 20 becomes 40, and the contour's 100 and 110 become 200 and 220. A factor applied twice
    // would give 80 here.
    EXPECT_EQ(back[0].points[1].x, 40);
    EXPECT_EQ(back[1].points[0].x, 200);
    // Each contour piece sends both its points, so the shared corner appears twice and the far end
    // is point 3. Its y stays 30.
    EXPECT_EQ(back[1].points[3].x, 220);
    EXPECT_EQ(back[1].points[3].y, 30);

    document::fillHeader(pic, 0, 10000);  // one resolution unknown: shape kept
    EXPECT_EQ(wmfPageOf(pic).aspectX, 1.0);
}

TEST(WmfReader, OneMappingForEveryRecordAndPiecesOfTwentyPoints) {
    // Origin and extent of the same sign, y flipped: x = (px - 100) * 1, y = (py - 500) * -1.
    WmfBuilder b;
    // These records take y before x: the origin is (100, 500) and the extent (400, -400). The pen
    // takes slot 0 and the brush slot 1, in the order they are created.
    b.rec(0x020B, {500, 100}).rec(0x020C, {-400, 400}).pen(0x0000FF, 10).brush(0x00FF00);
    b.select(0).select(1);
    // (110, 490) maps to (10, 10) and (130, 470) to (30, 30).
    b.path(0x0325, {{110, 490}, {130, 470}});
    b.rec(0x041B, {470, 130, 490, 110});  // Rectangle: bottom, right, top, left
    std::vector<std::pair<int, int>> many;
    for (int i = 0; i < 45; ++i) many.push_back({100 + i, 400});
    b.path(0x0325, many);
    std::vector<std::pair<int, int>> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({200 + i, 300 + (i % 3)});
    b.path(0x0324, ten);

    std::vector<VectorObject> o;
    ASSERT_TRUE(decodeWmf(b.bytes(), o).isDone());
    // One polyline, one rectangle, three pieces of the long line and one polygon.
    ASSERT_EQ(o.size(), 1u + 1u + 3u + 1u);
    EXPECT_FLOAT_EQ(o[0].points[0].x, 10);
    EXPECT_FLOAT_EQ(o[0].points[0].y, 10);
    EXPECT_FLOAT_EQ(o[0].points[1].x, 30);
    EXPECT_FLOAT_EQ(o[0].points[1].y, 30);
    EXPECT_FLOAT_EQ(o[0].lineWidth, 100.0f);  // 10 units of 0.1 mm
    EXPECT_EQ(o[0].penColour, 0x0000FFu);
    // The rectangle covers the polyline's box exactly: same scale, same origin.
    EXPECT_EQ(o[1].objectKind(), ObjectKind::Rectangle);
    // A rectangle is held as its centre and half its size: the box from 10 to 30 gives centre 20
    // and half size 10 on both axes.
    EXPECT_FLOAT_EQ(o[1].points[0].x, 20);
    EXPECT_FLOAT_EQ(o[1].points[0].y, 20);
    EXPECT_FLOAT_EQ(o[1].points[1].x, 10);
    EXPECT_FLOAT_EQ(o[1].points[1].y, 10);
    EXPECT_EQ(o[1].fillColour, 0x00FF00u);
    // 45 points: 20, 20 and 7, each continuing from the last point, one unfilled contour.
    EXPECT_EQ(o[2].pointCount, 20);
    EXPECT_EQ(o[3].pointCount, 20);
    // Each later piece starts with a repeated point, so 20 + 19 + 6 new points make the 45.
    EXPECT_EQ(o[4].pointCount, 7);
    EXPECT_EQ(o[3].points[0].x, o[2].points[19].x);
    EXPECT_EQ(o[2].nextLink, 3);
    EXPECT_EQ(o[4].prevLink, 3);
    EXPECT_EQ(o[2].filled, 0);
    EXPECT_EQ(o[2].group, o[4].group);
    // A 10-point polygon: one filled object, no contour.
    EXPECT_EQ(o[5].pointCount, 10);
    EXPECT_EQ(o[5].filled, 1);
    EXPECT_EQ(o[5].nextLink, -1);
}

// The pen colours serve as labels to show which object a slot really holds. If the reader skipped
// the pattern brushes it does not draw with, the second pen would land in slot 1 and later
// selections would go wrong.
TEST(WmfReader, EveryCreatingRecordTakesASlot) {
    WmfBuilder b;
    b.pen(0x000001);        // slot 0
    b.rec(0x01F9, {0, 0});  // CreatePatternBrush: slot 1
    b.rec(0x0142, {0, 0});  // DIBCreatePatternBrush: slot 2
    b.pen(0x000003);        // slot 3
    b.select(3).path(0x0325, {{0, 0}, {5, 5}});
    b.rec(0x01F0, {1});  // frees slot 1
    // A new object takes the lowest free slot, so the one just deleted is used before slot 4.
    b.pen(0x000004);     // takes slot 1 again
    b.select(1).path(0x0325, {{0, 0}, {5, 5}});
    std::vector<VectorObject> o;
    ASSERT_TRUE(decodeWmf(b.bytes(), o).isDone());
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].penColour, 3u);
    EXPECT_EQ(o[1].penColour, 4u);
}

TEST(WmfReader, HostileFilesAreRefusedWithTheDrawingUnchanged) {
    // Each call gives a fresh valid metafile, so most cases below differ from a good file in just
    // one respect.
    auto base = [] {
        WmfBuilder b;
        b.pen(0xFF).select(0).path(0x0325, {{0, 0}, {5, 5}});
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto f = base().bytes();
        // Flips one bit of the stored checksum, the last field of the placeable header.
        f[20] ^= 1;
        cases.push_back({"checksum", f});
    }
    {
        auto f = base().bytes();
        // The standard header starts at byte 22 and its size field 2 bytes later; it must say 9
        // words.
        f[22 + 2] = 10;
        cases.push_back({"header size", f});
    }
    cases.push_back({"no EOF", base().bytes(false)});
    {
        auto f = base().bytes();
        // Cuts the last word of the end record, which still claims three words.
        f.resize(f.size() - 2);
        cases.push_back({"record beyond the data", f});
    }
    {
        WmfBuilder b;
        // Claims 30 points but brings only two.
        b.rec(0x0325, {30, 0, 0, 1, 1});
        cases.push_back({"point count beyond the record", b.bytes()});
    }
    {
        WmfBuilder b;
        b.rec(0x0325, {-1});
        cases.push_back({"negative point count", b.bytes()});
    }
    {
        WmfBuilder b;
        // The builder announces 8 slots, so 7 is the last valid index.
        b.select(8);
        cases.push_back({"slot index", b.bytes()});
    }
    {
        WmfBuilder b;
        b.slots = 1;
        // The second pen finds no free slot in a table of one.
        b.pen(1).pen(2);
        cases.push_back({"handle table full", b.bytes()});
    }
    {
        WmfBuilder b;
        // A size of 2 is below the three header words. A reader that trusted it would continue in
        // the middle of this record.
        b.words = {2, 0, 0x0325};
        cases.push_back({"record shorter than its header", b.bytes()});
    }
    {
        WmfBuilder b;
        // The last rectangle is one more than a drawing can hold.
        for (int i = 0; i < kMaxObjects + 1; ++i) b.rec(0x041B, {10, 10, 0, 0});
        cases.push_back({"more objects than the table", b.bytes()});
    }
    cases.push_back({"empty", {}});
    cases.push_back({"too large", std::vector<uint8_t>(kMaxWmfBytes + 1, 0)});
    {
        auto f = base().bytes();
        // Leaves 8 of the standard header's 18 bytes after the placeable one.
        f.resize(30);
        cases.push_back({"header cut", f});
    }
    for (const auto& c : cases) {
        Drawing d = drawingOf({polyline({{1, 1}, {2, 2}})});
        // The object is selected so that a paste that clears the selection before it fails would
        // be noticed.
        d.objectAt(0).selected = 1;
        d.recountSelected();
        const auto before = d.objects;
        EXPECT_FALSE(pasteWmf(c.bytes, d).isDone()) << c.name;
        ASSERT_EQ(d.objectCount(), 1) << c.name;
        EXPECT_EQ(d.objectAt(0).selected, 1) << c.name;
        EXPECT_EQ(d.selectedCount, 1) << c.name;
    }
}

TEST(WmfReader, PasteSelectsOnlyTheNewObjectsAndRefusesWhatDoesNotFit) {
    Drawing d = drawingOf({polyline({{1, 1}, {2, 2}}, 1)});
    d.objectAt(0).selected = 1;
    d.recountSelected();
    WmfBuilder b;
    std::vector<std::pair<int, int>> many;
    // 30 points are more than one object holds, so they arrive as two linked pieces of 20 and 11
    // points.
    for (int i = 0; i < 30; ++i) many.push_back({i, i % 2});
    b.path(0x0325, many);
    ASSERT_TRUE(pasteWmf(b.bytes(), d).isDone());
    ASSERT_EQ(d.objectCount(), 3);
    // Pasting a metafile replaces the selection, whereas pasting records or merging a file adds to
    // it.
    EXPECT_EQ(d.objectAt(0).selected, 0);
    EXPECT_EQ(d.selectedCount, 2);
    EXPECT_EQ(d.objectAt(1).nextLink, 2);  // links moved to the table's positions
    EXPECT_EQ(d.objectAt(2).prevLink, 1);
    EXPECT_NE(d.objectAt(1).group, 1);  // a group of its own

    Drawing full;
    // One place is left but two pieces are needed, so neither may be added.
    for (int i = 0; i < kMaxObjects - 1; ++i) full.appendObject(polyline({{1, 1}, {2, 2}}));
    EXPECT_EQ(pasteWmf(b.bytes(), full).reason(), Reason::TooLarge);
    EXPECT_EQ(full.objectCount(), kMaxObjects - 1);
}

// ---- the private records -------------------------------------------------------------------

TEST(DrawingClipboard, CopiesComeBackSelectedOnTopAsGroupsOfTheirOwn) {
    std::vector<VectorObject> objects{polyline({{0, 0}, {1, 0}}), polyline({{1, 0}, {1, 1}}),
                                      polyline({{5, 5}, {6, 6}}, 9),
                                      frame(ObjectKind::Ellipse, 1, 1, 1, 1)};
    testing::linkContour(objects, 0, 1);
    Drawing d;
    // The ellipse at index 3 is not selected and must stay out of the block.
    ASSERT_TRUE(appendStoredObjects(d, objects).isDone());
    for (int i = 0; i < 3; ++i) d.objectAt(i).selected = 1;
    d.recountSelected();
    d.selectedCount = 7;  // a stale count must not size the block
    const auto block = packSelectedRecords(d);
    ASSERT_EQ(block.size(), 3 * kRecordSize);

    // Puts the true count of 3 back, so that the total of 6 after pasting means what it says.
    d.recountSelected();
    ASSERT_TRUE(pasteRecords(block, d).isDone());
    ASSERT_EQ(d.objectCount(), 7);
    EXPECT_EQ(d.selectedCount, 6);  // the source stays selected beside its copies
    for (int i = 4; i < 7; ++i) {
        const auto& o = d.objectAt(i);
        EXPECT_EQ(o.selected, 1);
        EXPECT_EQ(o.prevLink, -1);  // a contour member arrives on its own, unfilled
        EXPECT_EQ(o.nextLink, -1);
        EXPECT_EQ(o.filled, 0);
        // Copies keep the order of their sources: objects 4 to 6 come from 0 to 2.
        EXPECT_EQ(o.points[0].x, d.objectAt(i - 4).points[0].x);
    }
    // Group 9 is in use by the source, so the copy needs another number, but it must still be a
    // group and not 0.
    EXPECT_NE(d.objectAt(6).group, 9);
    EXPECT_NE(d.objectAt(6).group, 0);
}

TEST(DrawingClipboard, HostileBlocksAreRefusedWithTheDrawingUnchanged) {
    std::vector<uint8_t> good(kRecordSize);
    // One valid record; the bad blocks below are made by changing, cutting or repeating such a
    // record.
    encodeObject(polyline({{1, 1}, {2, 2}}), good.data());
    auto withObject = [](VectorObject o) {
        std::vector<uint8_t> b(kRecordSize);
        encodeObject(o, b.data());
        return b;
    };
    VectorObject tooMany = polyline({{1, 1}, {2, 2}});
    tooMany.pointCount = 21;
    VectorObject nan = polyline({{1, 1}, {std::nanf(""), 2}});
    std::vector<uint8_t> odd = good;
    // 209 bytes: the first record is complete, but the block as a whole must be refused.
    odd.push_back(0);
    std::vector<uint8_t> big;
    for (int i = 0; i < kMaxObjects + 1; ++i) big.insert(big.end(), good.begin(), good.end());
    std::vector<uint8_t> half(good.begin(), good.begin() + 100);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        Reason reason;
    } cases[] = {{"not a multiple of 208", odd, Reason::CorruptData},
                 {"part of a record", half, Reason::CorruptData},
                 {"pointCount 21", withObject(tooMany), Reason::CorruptData},
                 {"NaN", withObject(nan), Reason::CorruptData},
                 {"2001 records", big, Reason::TooLarge}};
    for (const auto& c : cases) {
        Drawing d;
        d.appendObject(polyline({{7, 7}, {8, 8}}));
        const auto before = d.objects;
        EXPECT_EQ(pasteRecords(c.bytes, d).reason(), c.reason) << c.name;
        EXPECT_EQ(d.objectCount(), 1) << c.name;
        // The object was not selected beforehand, so a count other than 0 would come from the
        // refused block.
        EXPECT_EQ(d.selectedCount, 0) << c.name;
    }
    // A block that would take the table past 2000 objects is refused whole.
    Drawing full;
    for (int i = 0; i < kMaxObjects - 1; ++i) full.appendObject(polyline({{1, 1}, {2, 2}}));
    std::vector<uint8_t> two = good;
    two.insert(two.end(), good.begin(), good.end());
    // Each record is valid and one would fit, but 1999 + 2 is over the limit.
    EXPECT_EQ(pasteRecords(two, full).reason(), Reason::TooLarge);
    EXPECT_EQ(full.objectCount(), kMaxObjects - 1);
}

// The fuzzing seeds run as ordinary tests: the metafiles decode and paste, the record block
// pastes.
TEST(WmfCorpus, SeedsPaste) {
    const auto dir =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "wmf";
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = fmt_test::readFile(entry.path().string());
        Drawing d;
        // Files ending in .bin hold a block of records, the others a metafile, and each kind goes
        // to its own paste function.
        const bool records = entry.path().extension() == ".bin";
        EXPECT_TRUE((records ? pasteRecords(bytes, d) : pasteWmf(bytes, d)).isDone())
            << entry.path();
        EXPECT_GT(d.objectCount(), 0) << entry.path();
        ++seeds;
    }
    // Guards against a missing or thinned-out folder, which would otherwise let the loop pass with
    // little checked.
    EXPECT_GE(seeds, 4u);
}

// ---- outside referees ----------------------------------------------------------------------

// A page-sized frame, so that referees that fit the picture to what is drawn show the page.
Drawing refereeDrawing() {
    VectorObject border = polyline({{0, 0}, {400, 0}, {400, 300}, {0, 300}, {0, 0}});
    border.penColour = 0x00000000;
    // A five-pointed star drawn in one stroke: with the winding rule its centre is filled too.
    VectorObject star = polyline({});
    const float cx = 200, cy = 150, r = 100;
    for (int k = 0; k < 5; ++k) {
        // Steps of 144 degrees go to every second corner of a pentagon, so the lines cross and
        // wind twice around the centre. The first point is the top one, at (200, 50).
        const double a = (90.0 + 144.0 * k) * M_PI / 180.0;
        // The sine is subtracted because y grows downwards. Rounding to whole units keeps the
        // writer from adding a rounding error of its own.
        star.points[size_t(k)] = {float(std::round(cx + r * std::cos(a))),
                                  float(std::round(cy - r * std::sin(a)))};
    }
    star.pointCount = 5;
    star.filled = star.closed = 1;
    star.fillColour = 0x0000FF00;  // green
    star.penColour = 0x000000FF;   // red
    return drawingOf({border, star});
}

TEST(WmfReferee, Wmf2svgSeesOurGeometryWithTheNonzeroRule) {
    REQUIRE_TOOL("/usr/bin/wmf2svg");
    testing::TempDir dir;
    const Drawing d = refereeDrawing();
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(writeWmf(d, {400, 300, 1.0}, wmf));
    const std::string in = dir.file("d.wmf"), out = dir.file("d.svg");
    fmt_test::writeFile(in, wmf);
    ASSERT_EQ(fmt_test::run("/usr/bin/wmf2svg -o " + out + " " + in + " 2>/dev/null"), 0);
    const auto svgBytes = fmt_test::readFile(out);
    const std::string svg(svgBytes.begin(), svgBytes.end());

    const std::regex size("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, size)) << svg;
    const double sw = std::stod(m[1]), sh = std::stod(m[2]);
    // The program chooses its own size, so only the 4:3 shape of the page is compared.
    EXPECT_NEAR(sw / sh, 400.0 / 300.0, 0.02);

    const std::regex polygon("<polygon points=\"([^\"]*)\"\\s*style=\"([^\"]*)\"");
    ASSERT_TRUE(std::regex_search(svg, m, polygon)) << svg;
    const std::string style = m[2];
    // With the even-odd rule the middle of the star would stay empty.
    EXPECT_NE(style.find("fill-rule:nonzero"), std::string::npos) << style;
    EXPECT_NE(style.find("fill:lime"), std::string::npos) << style;
    EXPECT_NE(style.find("stroke:red"), std::string::npos) << style;
    // The star's points, scaled to the page the referee drew.
    std::vector<double> nums;
    // Copied into a named string, because the iterators below refer to the text and it must
    // outlive them.
    const std::string pts = m[1];
    const std::regex num("-?[0-9.]+");
    for (auto it = std::sregex_iterator(pts.begin(), pts.end(), num); it != std::sregex_iterator();
         ++it)
        nums.push_back(std::stod(it->str()));
    // Five points with two coordinates each, so the outline is not closed with a repeated point.
    ASSERT_EQ(nums.size(), 10u);
    const auto& star = d.objectAt(1);
    for (size_t k = 0; k < 5; ++k) {
        // Scaled back from the SVG's size to the 400 by 300 page; the tolerance of 2 units allows
        // for the program's rounding.
        EXPECT_NEAR(nums[2 * k] / sw * 400.0, star.points[k].x, 2.0) << k;
        EXPECT_NEAR(nums[2 * k + 1] / sh * 300.0, star.points[k].y, 2.0) << k;
    }
}

TEST(WmfReferee, ImageMagickFillsTheStarsCentre) {
    REQUIRE_TOOL("/usr/bin/convert");
    testing::TempDir dir;
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(writeWmf(refereeDrawing(), {400, 300, 1.0}, wmf));
    const std::string in = dir.file("d.wmf"), out = dir.file("d.ppm");
    fmt_test::writeFile(in, wmf);
    // The exclamation mark forces exactly 400 x 300 whatever the proportions, so one pixel is one
    // drawing unit and the positions tested below are drawing coordinates.
    ASSERT_EQ(fmt_test::run("/usr/bin/convert " + in + " -resize 400x300! -depth 8 " + out +
                            " 2>/dev/null"),
              0);
    const fmt_test::Rgb img = fmt_test::readPnmFile(out);
    ASSERT_EQ(img.width, 400u);
    ASSERT_EQ(img.height, 300u);
    auto isGreen = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = img.at(x, y);
        // The limits are wide so that smoothing or resampling does not fail the test, yet white,
        // black and the red outline are ruled out.
        return p[0] < 80 && p[1] > 180 && p[2] < 80;
    };
    EXPECT_TRUE(isGreen(200, 150));  // the centre: wound twice, filled under the nonzero rule
    EXPECT_TRUE(isGreen(200, 80));   // a point of the star
    EXPECT_FALSE(isGreen(20, 20));   // outside
    EXPECT_FALSE(isGreen(380, 280));
}

}  // namespace
}  // namespace vistarel::vector
