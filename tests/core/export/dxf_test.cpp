/*
 * Checks the DXF export by reading its text back. Small builders make objects, write() turns a
 * drawing into text and parse() reduces that text to extents, entity strings and vertex lists,
 * which the tests compare with worked values. The referee tests also save the text and run a
 * Python script on it, whose output must equal asRefereeSees() of the same parse. So parse(),
 * asRefereeSees() and the script have to agree on one form, and a change to the written layout
 * touches all three.
 */
#include "core/export/dxf.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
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

// Built as a polyline and then relabelled, so it shares the pen and the other fields the polyline
// helper sets.
VectorObject line(float x0, float y0, float x1, float y1) {
    auto o = vector::testing::polyline({{x0, y0}, {x1, y1}});
    o.kind = int16_t(ObjectKind::Line);
    return o;
}

VectorObject freeForm(std::initializer_list<PointF> pts) {
    auto o = vector::testing::polyline(pts);
    o.kind = int16_t(ObjectKind::FreeForm);
    return o;
}

// Expects the export to succeed, so a refused or cancelled one fails here and not as a puzzling
// text difference later. There is no picture and no progress backend.
std::string write(const Drawing& d) {
    std::vector<uint8_t> bytes;
    common::Progress progress;
    const document::Picture noPicture;
    EXPECT_EQ(writeDxf(d, noPicture, "x.dxf", bytes, progress), common::Outcome::done());
    return std::string(bytes.begin(), bytes.end());
}

// The file's lines without their CR LF; a line ended otherwise is marked.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        // Only the full CR LF pair ends a line. A lone LF stays inside the line, and an unfinished
        // last line gets a marker that matches no expected text.
        if (end == std::string::npos) {
            lines.push_back("<no CR LF>" + text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The ENTITIES section in short: "POLYLINE w w | x,y x,y ...", "POINT x,y", one per entity.
struct Parsed {
    // Each holds x and y as written, joined by a blank, so the number of decimals is compared too.
    std::string extMin, extMax;
    std::vector<std::string> entities;
    // One list for each POLYLINE. A POINT adds none, so an index into entities is not an index
    // into this.
    std::vector<std::vector<std::pair<double, double>>> vertices;
};

// Reads the text as pairs of lines, a group code and its value, which is why the line count must
// be even and both loops advance by two.
Parsed parse(const std::string& text) {
    const auto l = linesOf(text);
    Parsed p;
    EXPECT_EQ(l.size() % 2, 0u);
    // Reading past the end gives a marker instead of an invalid access, so a file that is cut
    // short shows up as a failed comparison.
    auto value = [&](size_t i) { return i < l.size() ? l[i] : std::string("<end>"); };
    size_t i = 0;
    for (; i + 1 < l.size() && l[i + 1] != "ENTITIES"; i += 2) {
        // From the 9 at i, the name is at i + 1, code 10 at i + 2 with x at i + 3, and code 20 at
        // i + 4 with y at i + 5.
        if (l[i] == "9" && l[i + 1] == "$EXTMIN") p.extMin = value(i + 3) + " " + value(i + 5);
        if (l[i] == "9" && l[i + 1] == "$EXTMAX") p.extMax = value(i + 3) + " " + value(i + 5);
    }
    // The first loop stops on the pair holding ENTITIES; adding two moves on to the first entity.
    for (i += 2; i + 1 < l.size(); i += 2) {
        if (l[i] != "0") continue;
        const std::string& kind = l[i + 1];
        if (kind == "POLYLINE") {
            // Joined strings check several lines at once: 80 is code 8 with value 0, and 661
            // further down is code 66 with value 1. The two widths lie between them, at i + 5 and
            // i + 7.
            EXPECT_EQ(value(i + 2) + value(i + 3), "80");
            EXPECT_EQ(value(i + 8) + value(i + 9), "661");
            p.entities.push_back("POLYLINE " + value(i + 5) + " " + value(i + 7) + " |");
            p.vertices.emplace_back();
        } else if (kind == "VERTEX" || kind == "POINT") {
            // Code 8 with value 0, then codes 10 and 20 in front of the coordinates, give 801020.
            // VERTEX and POINT share this layout.
            EXPECT_EQ(value(i + 2) + value(i + 3) + value(i + 4) + value(i + 6), "801020");
            const std::string xy = value(i + 5) + "," + value(i + 7);
            if (kind == "POINT") {
                p.entities.push_back("POINT " + xy);
            } else if (!p.entities.empty()) {
                // A vertex belongs to the polyline opened last. It is kept as text for exact
                // comparison and as numbers for the geometry test.
                p.entities.back() += " " + xy;
                p.vertices.back().push_back({std::stod(value(i + 5)), std::stod(value(i + 7))});
            }
        } else if (kind == "ENDSEC") {
            // Four lines from here must be the last ones: this ENDSEC pair and the EOF pair, with
            // nothing after them.
            EXPECT_EQ(i + 4, l.size());
            EXPECT_EQ(value(i + 2) + value(i + 3), "0EOF");
            break;
        }
    }
    return p;
}

// With no point to narrow them, the extents keep a minimum above the maximum: 400 is 32000 drawing
// units at 0.0125 each.
TEST(DxfWriter, EmptyDrawingKeepsTheStartExtentsAndWritesNoEntity) {
    const std::string expected =
        "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$EXTMIN\r\n10\r\n400.000000\r\n20\r\n0.000000\r\n"
        "9\r\n$EXTMAX\r\n10\r\n0.000000\r\n20\r\n-400.000000\r\n0\r\nENDSEC\r\n"
        "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    EXPECT_EQ(write(Drawing{}), expected);
}

TEST(DxfWriter, ObjectsBecomeTheseEntities) {
    std::vector<VectorObject> contour{vector::testing::polyline({{0, 0}, {40, 0}}),
                                      vector::testing::polyline({{40, 40}, {0, 40}})};
    vector::testing::linkContour(contour, 0, 1);
    auto onePoint = vector::testing::polyline({{8, 16}});
    onePoint.kind = int16_t(ObjectKind::Line);
    auto thick = vector::testing::polyline({{0, 80}, {8, 0}, {16.9f, 40.7f}});
    // The written width is the pen width times 0.00039: 100 gives 0.039, and the default of 35
    // gives the 0.01365 seen in the other cases.
    thick.lineWidth = 100;
    struct Case {
        const char* what;
        std::vector<VectorObject> objects;
        std::vector<std::string> entities;
        std::string extMin, extMax;
    };
    // A coordinate is cut to a whole unit and multiplied by 0.0125, with y counted up from the
    // drawing's largest y. In the second case that y is 80, so (16.9, 40.7) becomes (16, 40) and
    // is written as 0.2 and (80 - 40) x 0.0125 = 0.5.
    const Case cases[] = {
        {"line, y flipped at the largest y",
         {line(80, 0, 0, 80)},
         {"POLYLINE 0.013650 0.013650 | 1.000000,1.000000 0.000000,0.000000"},
         "0.000000 0.000000",
         "1.000000 1.000000"},
        {"points truncated to whole units, width from the pen",
         {thick},
         {"POLYLINE 0.039000 0.039000 | 0.000000,0.000000 0.100000,1.000000 0.200000,0.500000"},
         "0.000000 0.000000",
         "0.200000 1.000000"},
        {"one-point line or polyline is a POINT",
         {onePoint, vector::testing::polyline({{16, 8}})},
         {"POINT 0.100000,0.000000", "POINT 0.200000,0.100000"},
         "0.100000 0.000000",
         "0.200000 0.100000"},
        {"one-point free form writes nothing",
         {freeForm({{8, 16}})},
         {},
         "400.000000 0.000000",
         "0.000000 -400.000000"},
        {"contour: one polyline at its head, the members' points in chain order",
         contour,
         {"POLYLINE 0.013650 0.013650 | 0.000000,0.500000 0.500000,0.500000 0.500000,0.000000 "
          "0.000000,0.000000"},
         "0.000000 0.000000",
         "0.500000 0.500000"},
        {"extents from the drawing's own points, also left of and above the origin",
         {line(-80, -40, 100, 0)},
         {"POLYLINE 0.013650 0.013650 | -1.000000,0.500000 1.250000,0.000000"},
         "-1.000000 0.000000",
         "1.250000 0.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(write(drawingOf(c.objects)));
        EXPECT_EQ(p.entities, c.entities);
        EXPECT_EQ(p.extMin, c.extMin);
        EXPECT_EQ(p.extMax, c.extMax);
    }
}

// Closed outlines come back to their first point, at drawing scale: rounded corners and
// ellipses were 10 times too large and open by a unit before.
TEST(DxfWriter, ClosedOutlinesStayClosedAndInsideTheirFrame) {
    // Centre (200, 100) with half sides 50 and 30. The curved outlines are expected as 80 steps
    // plus the repeated first point, the plain rectangle as four corners plus the first.
    auto rounded = vector::testing::frame(ObjectKind::Rectangle, 200, 100, 50, 30);
    rounded.rounded = 1;
    rounded.cornerRadius = 10;
    auto turned = rounded;
    turned.rotation = 30;
    const auto plain = vector::testing::frame(ObjectKind::Rectangle, 200, 100, 50, 30);
    const auto ellipse = vector::testing::frame(ObjectKind::Ellipse, 200, 100, 50, 30, 10);
    struct Case {
        const char* what;
        VectorObject o;
        size_t count;
    };
    const Case cases[] = {{"rounded rectangle", rounded, 81},
                          {"rounded and turned", turned, 81},
                          {"plain rectangle", plain, 5},
                          {"ellipse", ellipse, 81}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A point far below fixes the largest y, so the y values are easy to read back.
        const Parsed p = parse(write(drawingOf({c.o, vector::testing::polyline({{0, 1000}})})));
        // The far point is written as a POINT and adds no vertex list, so the outline is the only
        // one here.
        ASSERT_EQ(p.vertices.size(), 1u);
        const auto& v = p.vertices[0];
        ASSERT_EQ(v.size(), c.count);
        EXPECT_EQ(v.front(), v.back());
        for (const auto& [x, y] : v) {
            // Undoes the scale and the flip, which brings the vertex back to drawing units around
            // (200, 100).
            const double ux = x / kDxfUnit, uy = 1000.0 - y / kDxfUnit;
            // No vertex may lie farther out than the half diagonal, about 58.3, or nearer than the
            // shorter half side of 30. One unit of slack on either side allows for the cut to
            // whole units.
            EXPECT_LE(std::hypot(ux - 200.0, uy - 100.0), std::hypot(50.0, 30.0) + 1.0);
            EXPECT_GE(std::hypot(ux - 200.0, uy - 100.0), 29.0);
        }
    }
}

// A numeric locale with a decimal comma must not reach the file.
TEST(DxfWriter, NumbersKeepTheDecimalPointWhateverTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes over the new facet and deletes it. The combined locale has no name, so
    // making it global leaves the C locale alone, and that one is switched separately below.
    const std::locale oldGlobal = std::locale::global(std::locale(std::locale(), new Comma));
    // Copied into a string because the returned pointer may not survive the next setlocale call.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // Stops at the first name the system knows. If none is installed, only the C++ stream side is
    // tested with a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) break;
    const std::string text = write(drawingOf({line(1, 2, 3, 4)}));
    // Both locales belong to the whole process, so they are put back at once or later tests would
    // run with a decimal comma.
    std::setlocale(LC_ALL, oldC.c_str());
    std::locale::global(oldGlobal);
    EXPECT_EQ(text.find(','), std::string::npos);
    // The x of the second point: 3 x 0.0125 = 0.0375.
    EXPECT_NE(text.find("0.037500\r\n"), std::string::npos);
}

class AlwaysEscape : public common::ProgressBackend {
public:
    void show(std::string_view) override {}
    void repaint(int) override {}
    bool takeEscape() override { return true; }
    void hide() override {}
};

TEST(DxfWriter, EscapeCancelsAndClosesTheProgressWindow) {
    std::vector<VectorObject> many;
    for (int i = 0; i < 50; ++i) many.push_back(line(float(i), 0, float(i), 100));
    AlwaysEscape backend;
    common::Progress progress(&backend);
    std::vector<uint8_t> bytes;
    const document::Picture noPicture;
    // A cancelled export reports cancelled, which lets saveDrawingAs keep the file that was there.
    EXPECT_EQ(writeDxf(drawingOf(many), noPicture, "x.dxf", bytes, progress),
              common::Outcome::cancelled());
    EXPECT_FALSE(progress.isOpen());
    EXPECT_EQ(progress.title(), "Grafik speichern (ESC zum Abbrechen)");
}

// Error output is merged into the result and a failing status is appended, so a script that breaks
// cannot match the expected text. The number is the raw wait status: on Linux, exit code 1 shows
// as 256.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "<popen failed>";
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int rc = ::pclose(p);
    if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
    return out;
}

// What the referee finds, in the form its script prints it.
std::string asRefereeSees(const Parsed& p) {
    std::ostringstream s;
    s << "EXTMIN " << p.extMin << "\nEXTMAX " << p.extMax << "\n";
    // i runs over all entities, v only over polylines, because a POINT has no vertex list.
    for (size_t i = 0, v = 0; i < p.entities.size(); ++i) {
        std::istringstream e(p.entities[i]);
        std::string kind, a, b;
        // The second word is the whole x,y of a POINT, but the first width of a POLYLINE.
        e >> kind >> a;
        if (kind == "POINT") {
            s << "POINT " << a.replace(a.find(','), 1, " ") << "\n";
            continue;
        }
        e >> b;
        s << "POLYLINE " << a << " " << b << " " << p.vertices[v].size() << "\n";
        std::string xy, bar;
        // Swallows the bar between the widths and the vertices; what remains are x,y pairs.
        e >> bar;
        while (e >> xy) s << xy.replace(xy.find(','), 1, " ") << "\n";
        ++v;
    }
    return s.str();
}

// Every kind of object, read back by ezdxf without recovery: its audit finds nothing, and the
// entities, vertices and widths are those written.
TEST(DxfReferee, EzdxfReadsEveryKindStrictly) {
    auto rounded = vector::testing::frame(ObjectKind::Rectangle, 300, 200, 60, 40, 20);
    rounded.rounded = 1;
    rounded.cornerRadius = 15;
    auto arc = vector::testing::frame(ObjectKind::Ellipse, 500, 300, 80, 50, 15);
    arc.arcStart = 30;
    arc.arcEnd = 250;
    std::vector<VectorObject> objects{
        line(80, 0, 0, 80),
        vector::testing::polyline({{10, 10}, {200, 40}, {120, 300}, {10, 10}}),
        rounded,
        arc,
        freeForm({{600, 100}, {700, 180}, {650, 320}, {800, 400}}),
        vector::testing::polyline({{900, 900}}),
        vector::testing::polyline({{0, 500}, {100, 500}}),
        freeForm({{100, 500}, {100, 600}}),
        vector::testing::polyline({{100, 600}, {0, 500}}),
    };
    // Joins the last three objects into one contour, so nine objects give seven entities.
    vector::testing::linkContour(objects, 6, 8);
    objects[2].lineWidth = 50;
    objects[3].lineWidth = 0;
    const std::string text = write(drawingOf(objects));
    const Parsed p = parse(text);
    ASSERT_EQ(p.entities.size(), 7u);
    // The largest y is 900, from the lone point: y 0 becomes 900 x 0.0125 = 11.25 and y 80 becomes
    // 10.25.
    EXPECT_EQ(p.entities[0], "POLYLINE 0.013650 0.013650 | 1.000000,11.250000 0.000000,10.250000");
    EXPECT_EQ(p.entities[5], "POINT 11.250000,0.000000");
    // Each member writes its own two points, so both joints, (100, 500) and (100, 600), appear
    // twice.
    EXPECT_EQ(p.entities[6],
              "POLYLINE 0.013650 0.013650 | 0.000000,5.000000 1.250000,5.000000 "
              "1.250000,5.000000 1.250000,3.750000 1.250000,3.750000 0.000000,5.000000");
    TempDir dir;
    const std::string path = dir.file("alle.dxf");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script opens it.
    std::ofstream(path, std::ios::binary) << text;
    const std::string script = std::string(VISTAREL_TEST_DATA) + "/../core/export/dxf_read.py";
    EXPECT_EQ(run("/usr/bin/python3 " + script + " " + path), asRefereeSees(p));
}

// Records from files may carry any float: the file still holds only numbers and ezdxf
// still reads it.
TEST(DxfReferee, HostileNumbersStayReadable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto a = line(nan, 10, 20, inf);
    a.lineWidth = inf;
    auto b = vector::testing::frame(ObjectKind::Ellipse, 50, 50, nan, 20, inf);
    b.arcEnd = nan;
    // 3e38 is still finite, but doubling it overflows a float. The negative half side, the
    // rotation that is not a number and the negative radius come on top.
    auto c = vector::testing::frame(ObjectKind::Rectangle, 3e38f, 50, -10, 20, nan);
    c.rounded = 1;
    c.cornerRadius = -5;
    auto d = vector::testing::polyline({{1, 1}, {5, 5}});
    // Claims far more points than the two that were set.
    d.pointCount = 500;
    d.lineWidth = -7;
    auto e = freeForm({{1, 1}, {5, 5}, {9, 1}});
    e.nextLink = 77;  // leaves the table
    const std::string text = write(drawingOf({a, b, c, d, e}));
    // A negative zero is rejected as well, so a value that rounds to zero from below has to lose
    // its sign.
    for (const char* bad : {"nan", "inf", "-0.000000"})
        EXPECT_EQ(text.find(bad), std::string::npos) << bad;
    TempDir dir;
    const std::string path = dir.file("h.dxf");
    std::ofstream(path, std::ios::binary) << text;
    const std::string script = std::string(VISTAREL_TEST_DATA) + "/../core/export/dxf_read.py";
    EXPECT_EQ(run("/usr/bin/python3 " + script + " " + path), asRefereeSees(parse(text)));
}

}  // namespace
}  // namespace vistarel::exporting
