/*
 * Checks the CGM writer by writing small drawings to memory and reading the binary elements back.
 * write() runs writeCgm, elements() splits the bytes into elements, and body() and primitives()
 * narrow them to the attributes and shapes, which are compared with expected words. Drawing units
 * become VDC units by a factor of 5, or less for large drawings, and y is negated because it grows
 * downwards in a drawing. The last test hands files to LibreOffice and looks for the shapes in its
 * SVG output, so it needs that program at /usr/bin/soffice.
 */
#include "core/export/cgm.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "core/vector/vector_test_util.h"

namespace vistarel::exporting {
namespace {

using vector::Drawing;
using vector::ObjectKind;
using vector::PointF;
using vector::VectorObject;
using vector::testing::TempDir;

Drawing drawingOf(const std::vector<VectorObject>& objects) {
    Drawing d;
    for (const auto& o : objects) d.objects.push_back(o);
    return d;
}

VectorObject ofKind(ObjectKind kind, std::initializer_list<PointF> pts) {
    auto o = vector::testing::polyline(pts);
    o.kind = int16_t(kind);
    return o;
}

std::vector<uint8_t> write(const Drawing& d) {
    std::vector<uint8_t> bytes;
    common::Progress progress;
    // The drawing is written without a raster picture. The name x.cgm leaves no trace in the
    // bytes: the elements that begin the metafile and the picture have length 0, as the empty
    // drawing shows.
    const document::Picture noPicture;
    EXPECT_EQ(writeCgm(d, noPicture, "x.cgm", bytes, progress), common::Outcome::done());
    return bytes;
}

std::vector<uint8_t> bigEndian(std::initializer_list<int> words) {
    std::vector<uint8_t> b;
    for (int w : words) {
        // Negative words keep their two's complement form: -5000 becomes 0xEC, 0x78.
        b.push_back(uint8_t(uint16_t(w) >> 8));
        b.push_back(uint8_t(w));
    }
    return b;
}

// One element as read back: class, id, the form of its header and its parameter words.
struct Element {
    int cls = 0, id = 0;
    bool longForm = false;
    std::vector<int> words;  // signed 16-bit
    bool operator==(const Element&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Element& e) {
    os << e.cls << "," << e.id << (e.longForm ? " long" : "") << ":";
    for (int w : e.words) os << " " << w;
    return os;
}

// Walks the whole file; every element must start on an even offset and end inside the file.
std::vector<Element> elements(const std::vector<uint8_t>& b) {
    std::vector<Element> out;
    size_t at = 0;
    auto word = [&](size_t i) { return int(int16_t(uint16_t(b[i] << 8 | b[i + 1]))); };
    while (at + 2 <= b.size()) {
        const int h = word(at) & 0xFFFF;
        // A header holds 4 bits of class, 7 of id and 5 of length: 0x4028 is class 4, id 1, 8
        // bytes.
        Element e{h >> 12, (h >> 5) & 0x7F, false, {}};
        size_t length = size_t(h & 31);
        at += 2;
        // 31 is no length but announces the long form, where the next word holds the byte count.
        if (length == 31) {
            e.longForm = true;
            length = size_t(word(at));
            at += 2;
        }
        EXPECT_LE(at + length, b.size());
        // EXPECT_LE does not stop the test, so the loop has to end here before it reads past the
        // buffer.
        if (at + length > b.size()) break;
        for (size_t i = 0; i + 1 < length; i += 2) e.words.push_back(word(at + i));
        // An odd last byte fills the upper half of a word. The padding byte after it is not
        // counted in the length but is skipped below: the font list has 5 bytes and takes 6.
        if (length % 2 == 1) e.words.push_back(b[at + length - 1] << 8);
        at += length + length % 2;
        out.push_back(e);
    }
    EXPECT_EQ(at, b.size());
    return out;
}

// The elements after the picture body starts (after EDGE BUNDLE INDEX), without the end.
std::vector<Element> body(const std::vector<uint8_t>& bytes) {
    auto all = elements(bytes);
    const auto start = std::find(all.begin(), all.end(), Element{5, 26, false, {1}});
    if (start == all.end() || all.size() < 2) return {};
    return {start + 1, all.end() - 2};
}

std::vector<Element> primitives(const std::vector<uint8_t>& bytes) {
    std::vector<Element> p;
    for (const auto& e : body(bytes))
        if (e.cls == 4) p.push_back(e);
    return p;
}

TEST(CgmWriter, EmptyDrawingIsTheDescriptorsAndTheEnd) {
    // With no objects the extent is 0, -5000, 5000, 0, that is 1000 units at 5 each way. 0x117F
    // announces the long form: its 202 bytes are one word for the count 50 and 50 pairs of class
    // and id.
    std::vector<uint8_t> expected =
        bigEndian({0x0020, 0x1022, 1, 0x1040, 0x1062, 0, 0x1082, 16, 0x10A6, 1, 16, 16, 0x10C2, 16,
                   0x10E2, 16, 0x114C, 0, 0, 0, 255, 255, 255, 0x117F, 202, 50,
                   // the 50 elements of the list
                   0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 10, 1,
                   11, 1, 13, 2, 1, 2, 2, 2, 3, 2, 5, 2, 6, 2, 7, 3, 1, 3, 2, 3, 3, 3, 4, 3, 5, 3,
                   6, 4, 1, 4, 4, 4, 7, 4, 11, 4, 17, 4, 18, 4, 19, 5, 2, 5, 3, 5, 4, 5, 10, 5, 14,
                   5, 15, 5, 16, 5, 18, 5, 22, 5, 23, 5, 24, 5, 25, 5, 27, 5, 28, 5, 29, 5, 30,
                   // font list: "HELV" with its length byte and one byte of padding
                   0x11A5, 0x0448, 0x454C, 0x5600,
                   // picture descriptor
                   0x0060, 0x2026, 0, 0, 0, 0x2042, 1, 0x2062, 0, 0x20A2, 0, 0x20C8, 0, -5000, 5000,
                   0, 0x2062, 0, 0x20E6, 255, 255, 255, 0x0080, 0x5362, 1, 0x5342, 1,
                   // END PICTURE, END METAFILE
                   0x00A0, 0x0040});
    EXPECT_EQ(write(Drawing{}), expected);
}

TEST(CgmWriter, LineWithItsAttributes) {
    auto line = ofKind(ObjectKind::Line, {{10, 20}, {30, 40}});
    // Red sits in the lowest byte of a colour value, so 0x00332211 is written as 0x11, 0x22, 0x33.
    line.penColour = 0x00332211;
    const auto bytes = write(drawingOf({line}));
    // Attributes come before the primitive they apply to. Widths are cut, not rounded: 0.393 x 35
    // is 13.755 and gives 13. The point (10, 20) becomes 50, -100.
    const std::vector<Element> expected{
        {5, 29, false, {0x11, 0x22, 0x33}},
        {5, 4, false, {0x11, 0x22, 0x33}},
        {5, 22, false, {0}},
        {5, 28, false, {13}},  // 0.393 x 35
        {5, 3, false, {14}},   // 0.4 x 35
        {5, 30, false, {1}},
        {5, 23, false, {255, 255, 255}},
        {4, 1, false, {50, -100, 150, -200}},
    };
    EXPECT_EQ(body(bytes), expected);
    // The header exactly: class 4, id 1, 8 bytes.
    const auto header = bigEndian({0x4028, 50, -100, 150, -200});
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), header.begin(), header.end()), bytes.end());
}

TEST(CgmWriter, PrimitivesByKindAndForm) {
    auto seven =
        vector::testing::polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    // The count is kept apart from the points, so both are set by hand. Seven points take 28 bytes
    // and fit the 30 a short header can state; eight take 32.
    auto eight = seven;
    eight.points[7] = {7, 0};
    eight.pointCount = 8;
    auto ellipse = vector::testing::frame(ObjectKind::Ellipse, 100, 100, 40, 20, 30);
    ellipse.filled = 1;
    ellipse.fillColour = 0x00FF0000;
    // frame takes a centre, half the width and height, and an angle. Turned by 90 degrees, half
    // sizes 30 and 10 around (100, 50) reach from x 90 to 110 and from y 20 to 80.
    auto rect = vector::testing::frame(ObjectKind::Rectangle, 100, 50, 30, 10, 90);
    auto rounded = vector::testing::frame(ObjectKind::Rectangle, 100, 50, 30, 10);
    rounded.rounded = 1;
    rounded.cornerRadius = 5;
    auto closedCurve = ofKind(ObjectKind::FreeForm, {{0, 0}, {100, 0}, {50, 80}, {0, 0}});
    struct Case {
        const char* what;
        VectorObject o;
        int id;
        bool longForm;
        size_t words;
    };
    const Case cases[] = {
        {"7 points fit the short form", seven, 1, false, 14},
        {"8 points take the long form", eight, 1, true, 16},
        {"filled ellipse: polygon of 41 points", ellipse, 7, true, 82},
        {"turned rectangle: 5 whole-unit corners", rect, 1, false, 10},
        {"rounded rectangle: 41 points", rounded, 1, true, 82},
        {"free form: always long", ofKind(ObjectKind::FreeForm, {{1, 1}, {2, 2}}), 1, true, 4},
        {"closed free form", closedCurve, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = primitives(write(drawingOf({c.o})));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].id, c.id);
        EXPECT_EQ(p[0].longForm, c.longForm);
        // 0 means that the test does not fix the number of samples, as for the closed curve.
        if (c.words != 0) {
            EXPECT_EQ(p[0].words.size(), c.words);
        }
    }
    // The turned rectangle's corners with exact sine and cosine: (110, 20) and so on.
    EXPECT_EQ(primitives(write(drawingOf({rect})))[0].words,
              (std::vector<int>{550, -100, 450, -100, 450, -400, 550, -400, 550, -100}));
    // The rounded one closes on its first point.
    const auto r = primitives(write(drawingOf({rounded})))[0].words;
    EXPECT_EQ(r[0], r[80]);
    EXPECT_EQ(r[1], r[81]);
    // The closed curve is sampled with the periodic spline: it comes back to where it began
    // without the corner of the open curve.
    const auto curve = primitives(write(drawingOf({closedCurve})))[0].words;
    ASSERT_GE(curve.size(), 4u);
    EXPECT_EQ(curve[0], curve[curve.size() - 2]);
    EXPECT_EQ(curve[1], curve[curve.size() - 1]);
}

TEST(CgmWriter, ObjectsWithoutALineWriteNoPrimitive) {
    std::vector<VectorObject> contour{vector::testing::polyline({{0, 0}, {10, 0}}),
                                      vector::testing::polyline({{10, 10}, {0, 10}})};
    // The head takes its partner's points into one polygon, so two objects yield one attribute set
    // and one primitive.
    vector::testing::linkContour(contour, 0, 1);
    auto noPen = vector::testing::polyline({{0, 0}, {10, 0}});
    noPen.penStyle = 5;
    struct Case {
        const char* what;
        std::vector<VectorObject> objects;
        size_t attributeSets;
        std::vector<Element> primitives;
    };
    const Case cases[] = {
        {"one-point free form", {ofKind(ObjectKind::FreeForm, {{5, 5}})}, 1, {}},
        {"one-point polyline", {vector::testing::polyline({{5, 5}})}, 1, {}},
        {"polyline without points", {vector::testing::polyline({})}, 1, {}},
        {"open line without a pen", {noPen}, 1, {}},
        {"contour: one polygon from the head, at 40 samples a unit",
         contour,
         1,
         {{4, 7, true, {0, 0, 50, 0, 50, -50, 0, -50}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = write(drawingOf(c.objects));
        size_t sets = 0;
        // Element 5,29 appears once in each attribute set, so it serves as the counter. Objects
        // that draw nothing still write their set.
        for (const auto& e : body(bytes)) sets += e.cls == 5 && e.id == 29;
        EXPECT_EQ(sets, c.attributeSets);
        EXPECT_EQ(primitives(bytes), c.primitives);
    }
}

// Coordinates beyond 6553 units at 5 VDC a unit no longer fit 16 bits: the VDC unit is made
// smaller for that drawing, and widths follow. Curves are sampled in 32 bits.
TEST(CgmWriter, LargeCoordinatesDoNotWrap) {
    // 1000 units at 40 samples each is 40000, beyond the 32767 of a signed 16-bit value, while the
    // written 1000 x 5 fits.
    const auto curve = ofKind(ObjectKind::FreeForm, {{1000, 10}, {1000, 50}});
    EXPECT_EQ(primitives(write(drawingOf({curve})))[0].words,
              (std::vector<int>{5000, -50, 5000, -250}));
    auto spline = ofKind(ObjectKind::FreeForm, {{900, 100}, {1000, 200}, {1100, 100}});
    const auto sampled = primitives(write(drawingOf({spline})));
    ASSERT_EQ(sampled.size(), 1u);
    for (size_t i = 0; i < sampled[0].words.size(); i += 2)
        EXPECT_GT(sampled[0].words[i], 4000);  // sampled at 40 a unit: no 16-bit wrap
    // 7000 x 5 is 35000 and does not fit, so the factor drops to 32767 / 7000 = 4.681, which puts
    // the largest coordinate exactly on the limit.
    auto low = ofKind(ObjectKind::Line, {{0, 7000}, {7000, 0}});
    low.lineWidth = 100;
    const auto bytes = write(drawingOf({low}));
    EXPECT_EQ(primitives(bytes)[0].words, (std::vector<int>{0, -32767, 32767, 0}));
    const double scale = 32767.0 / 7000.0;
    for (const auto& e : body(bytes)) {
        if (e.cls == 5 && e.id == 3) {
            // The width shrinks with the coordinates: 40 x 4.681 / 5 = 37.4, cut to 37.
            EXPECT_EQ(e.words[0], int(std::trunc(0.4 * 100 * scale / 5.0)));
        }
    }
    // The VDC extent is the drawing's own, not the 100 mm square that would cut it.
    const auto all = elements(bytes);
    const auto extent = std::find_if(all.begin(), all.end(),
                                     [](const Element& e) { return e.cls == 2 && e.id == 6; });
    ASSERT_NE(extent, all.end());
    EXPECT_EQ(extent->words, (std::vector<int>{0, -32767, 32767, 0}));
    // 6553 x 5 = 32765 is the last whole number of units that fits; 6554 would give 32770.
    EXPECT_EQ(cgmScaleFor(6553.0), 5.0);
    EXPECT_DOUBLE_EQ(cgmScaleFor(10000.0), 3.2767);
}

TEST(CgmWriter, WidthsAreClampedAndFillsTakeTheirOwnColour) {
    auto wide = vector::testing::frame(ObjectKind::Rectangle, 100, 100, 20, 20);
    // 0.4 and 0.393 times 100000 both exceed 32767, where the widths stop. A negative width
    // becomes 0.
    wide.lineWidth = 1.0e5f;
    wide.filled = 1;
    wide.fillColour = 0x00CCBBAA;
    auto black = wide;
    black.fillColour = 0;
    black.lineWidth = -10;
    auto unset = wide;
    // Colour 0 is real black, so an absent fill needs the separate value kNoColour: the interior
    // turns hollow although filled is set.
    unset.fillColour = vector::kNoColour;
    struct Case {
        const char* what;
        VectorObject o;
        std::vector<int> edgeWidth, lineWidth, interior, fill;
    };
    const Case cases[] = {
        {"wide pen, coloured fill", wide, {32767}, {32767}, {1}, {0xAA, 0xBB, 0xCC}},
        {"black fill stays black", black, {0}, {0}, {1}, {0, 0, 0}},
        {"no fill colour: hollow", unset, {32767}, {32767}, {0}, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> edge, line, interior, fill;
        for (const auto& e : body(write(drawingOf({c.o})))) {
            if (e.cls != 5) continue;
            if (e.id == 28) edge = e.words;
            if (e.id == 3) line = e.words;
            if (e.id == 22) interior = e.words;
            if (e.id == 23) fill = e.words;
        }
        EXPECT_EQ(edge, c.edgeWidth);
        EXPECT_EQ(line, c.lineWidth);
        EXPECT_EQ(interior, c.interior);
        EXPECT_EQ(fill, c.fill);
    }
}

// Records from files may carry any float: every element keeps its form and every
// coordinate stays in 16 bits without wrapping.
TEST(CgmWriter, HostileNumbersKeepTheFileWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto a = ofKind(ObjectKind::Line, {{nan, 10}, {20, inf}});
    a.lineWidth = inf;
    auto b = vector::testing::frame(ObjectKind::Ellipse, 50, 50, nan, 20, inf);
    b.arcEnd = nan;
    // 3e38 is still finite, but times 5 it leaves the range of float.
    auto c = vector::testing::frame(ObjectKind::Rectangle, 3e38f, 50, -10, 20, nan);
    c.rounded = 1;
    c.cornerRadius = -5;
    auto d = vector::testing::polyline({{1, 1}, {5, 5}});
    d.pointCount = 500;
    d.lineWidth = -7;
    auto e = ofKind(ObjectKind::FreeForm, {{1, 1}, {5, 5}, {9, 1}});
    e.nextLink = 77;  // leaves the table
    const auto bytes = write(drawingOf({a, b, c, d, e}));
    const auto all = elements(bytes);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], (Element{0, 5, false, {}}));
    EXPECT_EQ(all.back(), (Element{0, 2, false, {}}));
    EXPECT_EQ(primitives(bytes).size(), 5u);
    for (const auto& el : body(bytes))
        if (el.cls == 5 && (el.id == 3 || el.id == 28)) {
            // The words are signed, so a width above 32767 would show up here as negative.
            EXPECT_GE(el.words[0], 0);
        }
}

std::string run(const std::string& command) {
    std::string out;
    // stderr joins stdout so that the caller gets the program's messages as one text. A failure is
    // not thrown but appended, and the test prints the text when an output file is missing.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "<popen failed>";
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int rc = ::pclose(p);
    if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
    return out;
}

// The drawn paths of an SVG: fill, stroke and the points of the path data.
struct SvgPath {
    std::string fill, stroke;
    std::vector<std::array<double, 2>> points;
};

std::vector<SvgPath> svgPaths(const std::string& svg) {
    std::vector<SvgPath> out;
    // Matches only paths whose attributes come in the order fill, stroke, d. The delimiter re is
    // needed because the pattern itself contains )", which would end a plain raw string.
    const std::regex path(R"re(<path fill="([^"]*)" stroke="([^"]*)"[^>]* d="([^"]*)")re");
    const std::regex number(R"((-?\d+),(-?\d+))");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
         ++it) {
        SvgPath p{(*it)[1], (*it)[2], {}};
        // The iterators below point into this string, so it has to be a named copy that outlives
        // the loop.
        const std::string d = (*it)[3];
        for (auto n = std::sregex_iterator(d.begin(), d.end(), number); n != std::sregex_iterator();
             ++n)
            p.points.push_back({std::stod((*n)[1]), std::stod((*n)[2])});
        out.push_back(p);
    }
    return out;
}

// LibreOffice's CGM import reads our files: the objects are where the drawing has them, with
// their colours, for a drawing inside 100 mm and for one far larger.
TEST(CgmReferee, LibreOfficeFindsTheDrawing) {
    TempDir dir;
    auto rect = vector::testing::frame(ObjectKind::Rectangle, 500, 300, 200, 100);
    rect.filled = 1;
    rect.fillColour = 0x000000FF;  // red
    rect.penColour = 0x00FF0000;   // blue
    auto ellipse = vector::testing::frame(ObjectKind::Ellipse, 300, 700, 150, 80, 20);
    // At factor 1 the drawing reaches 1000 units and uses the fixed extent; at factor 10 it
    // reaches 10000 and gets its own, with 3.2767 VDC per unit.
    for (const auto& [name, k] : {std::pair{"klein.cgm", 1.0f}, std::pair{"gross.cgm", 10.0f}}) {
        auto r = rect;
        r.points[0] = {500 * k, 300 * k};
        r.points[1] = {200 * k, 100 * k};
        auto e = ellipse;
        e.points[0] = {300 * k, 700 * k};
        e.points[1] = {150 * k, 80 * k};
        // The order matters: the paths are found by index below, with the diagonal line first as
        // the measure for the rest.
        const auto bytes =
            write(drawingOf({ofKind(ObjectKind::Line, {{0, 0}, {1000 * k, 1000 * k}}), r, e,
                             ofKind(ObjectKind::Line, {{0, 900 * k}, {900 * k, 900 * k}})}));
        ASSERT_TRUE(common::writeFileAtomically(dir.file(name), bytes));
    }
    // HOME and the user profile lie in the temporary directory, so the run does not depend on the
    // settings of whoever starts the tests. The output files keep the input names with the ending
    // svg.
    const std::string out =
        run("cd " + dir.path() + " && HOME=" + dir.path() +
            " /usr/bin/soffice -env:UserInstallation=file://" + dir.path() +
            "/profil --headless --convert-to svg --outdir " + dir.path() + " klein.cgm gross.cgm");
    std::vector<double> lengths;
    for (const char* name : {"klein.svg", "gross.svg"}) {
        SCOPED_TRACE(name);
        common::ByteBlock svgBytes;
        ASSERT_TRUE(common::readWholeFile(dir.file(name), svgBytes)) << out;
        const auto paths = svgPaths(std::string(svgBytes.begin(), svgBytes.end()));
        ASSERT_EQ(paths.size(), 5u);  // the rectangle's fill and outline are two paths
        // The first line gives the reader's scale: its end at (1000, 1000) drawing units.
        ASSERT_EQ(paths[0].points.size(), 2u);
        const auto origin = paths[0].points[0];
        // In the large file this line ends at 10000 drawing units, but the divisor stays 1000, so
        // unit covers ten of them and the same expected numbers serve both files.
        const double unit = (paths[0].points[1][0] - origin[0]) / 1000.0;
        EXPECT_GT(unit, 0.0);
        lengths.push_back(1000.0 * unit);
        // Equal growth in x and y shows that the reader turns the negated y of the file back, so y
        // runs downwards again as in the drawing.
        EXPECT_NEAR(paths[0].points[1][1] - origin[1], 1000.0 * unit, 2.0);
        auto near = [&](std::array<double, 2> p, double x, double y) {
            EXPECT_NEAR(p[0], origin[0] + x * unit, 2.0);
            EXPECT_NEAR(p[1], origin[1] + y * unit, 2.0);
        };
        EXPECT_EQ(paths[1].fill, "rgb(255,0,0)");
        EXPECT_EQ(paths[2].stroke, "rgb(0,0,255)");
        // Fill and outline are both closed, with five points each, from (500 + 200, 300 + 100) to
        // the opposite corner (300, 200) at point 2.
        for (size_t i : {1u, 2u}) {
            ASSERT_EQ(paths[i].points.size(), 5u);
            near(paths[i].points[0], 700, 400);
            near(paths[i].points[2], 300, 200);
        }
        // The ellipse stays inside its frame's circle around its centre.
        EXPECT_EQ(paths[3].points.size(), 41u);
        // Turning does not change the distance from the centre, so every point lies between the
        // half axes 80 and 150, with one unit of tolerance.
        for (const auto& p : paths[3].points) {
            const double dx = (p[0] - origin[0]) / unit - 300, dy = (p[1] - origin[1]) / unit - 700;
            EXPECT_LE(std::hypot(dx, dy), 151.0);
            EXPECT_GE(std::hypot(dx, dy), 79.0);
        }
        near(paths[4].points[0], 0, 900);
        near(paths[4].points[1], 900, 900);
    }
    // The reader fits the VDC extent to its page: the large drawing, which has its own
    // extent, comes out as large as the small one instead of spilling ten times over.
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[1], lengths[0], lengths[0] * 0.01);
}

}  // namespace
}  // namespace vistarel::exporting
