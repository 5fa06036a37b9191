/*
 * Builds small drawings in memory, has the SVG writer turn them into text and looks for literal
 * pieces of that text, so attribute order, spacing and number format are all under test. Two of
 * the tests also save the text in a temporary folder and have xmllint parse it. Line widths are in
 * tenths of a drawing unit, so 35 is a pen of 3.5, and colours hold red in the lowest byte. The
 * expectations do not stop a test, so a failed write shows up again in the searches after it.
 */
#include "core/export/svg.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/formats/format_test_support.h"
#include "core/vector/vector_test_util.h"

namespace vistarel::exporting {
namespace {

using vector::Drawing;
using vector::ObjectKind;
using vector::VectorObject;
using vector::testing::frame;
using vector::testing::polyline;
using vector::testing::TempDir;

VectorObject makeLine(float x0, float y0, float x1, float y1) {
    VectorObject o = polyline({{x0, y0}, {x1, y1}});
    o.kind = int16_t(ObjectKind::Line);
    return o;
}

// Works on a copy, so the caller's object keeps its state. It closes the outline together with
// filling it, which turns an open polyline into a polygon in the output. A fill of 0x000000FF
// comes out as #ff0000.
VectorObject filled(VectorObject o, uint32_t fill) {
    o.filled = o.closed = 1;
    o.fillColour = fill;
    return o;
}

Drawing drawingOf(const std::vector<VectorObject>& objects) {
    Drawing d;
    for (const auto& o : objects) d.objects.push_back(o);
    return d;
}

// The path only feeds the title here; the text comes back in memory. If the writer fails, the
// expectation is recorded and whatever bytes it left are still returned.
std::string svgOf(const Drawing& d, double aspect = 1.0, const std::string& path = "x.svg") {
    std::vector<uint8_t> bytes;
    common::Progress progress;
    EXPECT_TRUE(writeSvgBytes(d, aspect, path, bytes, progress));
    return {bytes.begin(), bytes.end()};
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Matches do not overlap, since the search goes on behind the last one. The text looked for
    // must not be empty, or the position would never advance.
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// xmllint must read the file as well-formed XML without a word.
void expectWellFormed(const std::string& svg, const TempDir& dir) {
    // The names are fixed, so cases that share a TempDir reuse the same two files.
    const std::string path = dir.file("t.svg"), log = dir.file("t.log");
    fmt_test::writeFile(path, std::vector<uint8_t>(svg.begin(), svg.end()));
    EXPECT_EQ(fmt_test::run("/usr/bin/xmllint --noout " + path + " 2>" + log), 0)
        << svg << "\n"
        << std::string(fmt_test::readFile(log).begin(), fmt_test::readFile(log).end());
}

// An outer square wound one way and an inner one the other, joined by a cut that is walked
// there and back: filled with the nonzero rule, the inner square stays a hole.
std::vector<VectorObject> squareWithHole(float x, float y) {
    // With x = y = 0, the point 50,50 lies in both squares, whose windings of +1 and -1 add up to
    // 0, so it stays empty. The point 10,50 lies only in the outer one and is filled. The cut adds
    // nothing, because its two passes cancel.
    std::vector<VectorObject> c{
        polyline({{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}}),
        polyline({{x, y},
                  {x + 30, y + 30},
                  {x + 30, y + 70},
                  {x + 70, y + 70},
                  {x + 70, y + 30},
                  {x + 30, y + 30},
                  {x, y}})};
    // The two records now count as one contour: the table below expects a single polygon for them,
    // inside a <g> of its own. The colour is set on the first record alone and is expected for the
    // whole shape.
    vector::testing::linkContour(c, 0, 1);
    c[0].fillColour = 0x00FF0000;  // blue
    return c;
}

TEST(SvgWriter, EveryObjectKindBecomesItsElement) {
    REQUIRE_TOOL("/usr/bin/xmllint");
    VectorObject curve = polyline({{10, 10}, {60, 40}, {110, 10}, {160, 40}});
    curve.kind = int16_t(ObjectKind::FreeForm);
    VectorObject rounded = frame(ObjectKind::Rectangle, 100, 80, 60, 30, 20);
    rounded.rounded = 1;
    rounded.cornerRadius = 10;
    rounded.lineWidth = 35;
    VectorObject ellipse = filled(frame(ObjectKind::Ellipse, 100, 80, 60, 30, 30), 0x0000FF00);
    ellipse.lineWidth = 35;
    VectorObject dotted = polyline({{0, 0}, {50, 0}, {50, 50}});
    // Style 2 is expected as a dash of one pen width and a gap of two, so 3.5 and 7 for the 3.5
    // pen.
    dotted.penStyle = 2;
    VectorObject thin = makeLine(0, 0, 10, 10);
    // A width of 0 must still leave a visible line: the case expects a stroke of 1.
    thin.lineWidth = 0;
    VectorObject noPen = polyline({{0, 0}, {50, 0}});
    // Style 5 draws no outline. Without a fill nothing is left to draw, so this object gives no
    // element at all, while the filled one below gives a polygon without a stroke.
    noPen.penStyle = 5;
    VectorObject fillOnly = filled(polyline({{0, 0}, {50, 0}, {50, 50}}), 0x000000FF);
    fillOnly.penStyle = 5;
    std::vector<VectorObject> grouped{makeLine(0, 0, 10, 0), makeLine(0, 5, 10, 5),
                                      makeLine(0, 9, 10, 9)};
    // Only the first two lines share a group; the third stays outside, so the three make one run.
    grouped[0].group = grouped[1].group = 3;

    // Counts are exact, while the strings only have to occur somewhere. Coordinates carry one
    // decimal, which is why 0.25 is expected as 0.2.
    const struct Case {
        const char* name;
        std::vector<VectorObject> objects;
        size_t polylines, polygons;
        std::vector<std::string> contains;
        size_t groupRuns = 0;
    } cases[] = {
        {"line",
         {makeLine(10, 20, 30, 40)},
         1,
         0,
         {"stroke=\"#000000\" stroke-width=\"3.5\" points=\"10,20 30,40\""}},
        {"polyline", {polyline({{0.25f, 0}, {50, 0}, {50, 50}})}, 1, 0, {"points=\"0.2,0 50,0"}},
        {"free form", {curve}, 1, 0, {}},
        {"rounded rectangle", {rounded}, 1, 0, {}},
        {"filled ellipse", {ellipse}, 0, 1, {"fill=\"#00ff00\" fill-rule=\"nonzero\""}},
        {"dotted pen", {dotted}, 1, 0, {"stroke-dasharray=\"3.5 7\""}},
        {"pen of width 0", {thin}, 1, 0, {"stroke-width=\"1\""}},
        {"no pen, no fill", {noPen}, 0, 0, {}},
        {"fill without pen",
         {fillOnly},
         0,
         1,
         {"<polygon fill=\"#ff0000\" fill-rule=\"nonzero\" points"}},
        {"contour with a hole",
         squareWithHole(0, 0),
         0,
         1,
         {"fill=\"#0000ff\" fill-rule=\"nonzero\""},
         1},
        {"group", grouped, 3, 0, {"<g>\n<polyline"}, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = svgOf(drawingOf(c.objects));
        expectWellFormed(svg, dir);
        EXPECT_EQ(countOf(svg, "<polyline "), c.polylines) << svg;
        EXPECT_EQ(countOf(svg, "<polygon "), c.polygons) << svg;
        for (const auto& s : c.contains) EXPECT_NE(svg.find(s), std::string::npos) << s << svg;
        // The outer <g> and one for each run of a group.
        EXPECT_EQ(countOf(svg, "<g"), c.groupRuns + 1) << svg;
        EXPECT_EQ(countOf(svg, "<g"), countOf(svg, "</g>")) << svg;
    }
    // The ellipse is its 81 outline points, the free form its spline samples.
    const std::string e = svgOf(drawingOf({ellipse}));
    // A point is written as x,y and so has one comma, which makes the commas up to the end of the
    // element a count of its points.
    const auto pts = e.substr(e.find("points=\""));
    EXPECT_EQ(countOf(pts.substr(0, pts.find("\"/>")), ","), 81u);
}

// Width and height in millimetres (a drawing unit is 0.1 mm) and the view box in drawing
// units, from the origin to the farthest mark plus 5 units, widened by the pen; the x axis
// stretched by the aspect.
TEST(SvgWriter, PageCoversTheMarksInMillimetres) {
    // With half the pen added, x runs from -45 to 25 and y from -35 to 15: 70 by 50 units, or 7 by
    // 5 mm. An aspect of 2 doubles the width to 14 mm and leaves the view box alone.
    VectorObject wide = makeLine(-40, -30, 20, 10);
    wide.lineWidth = 100;  // 10 units: reaches 5 beyond its points
    VectorObject broad = makeLine(0, 0, 100, 0);
    broad.lineWidth = 300;  // 30 units: 15 beyond, more than the 5 of the margin
    // The plain line ends at 30,40, so the page is 35 by 45 units. The broad pen gives x from -15
    // to 115 and y from -15 to 15. An empty drawing still gets a page of one unit, not of size 0.
    const struct {
        const char* name;
        std::vector<VectorObject> objects;
        double aspect;
        std::string size;
    } cases[] = {
        {"plain",
         {makeLine(10, 20, 30, 40)},
         1.0,
         "width=\"3.5mm\" height=\"4.5mm\" viewBox=\"0 0 35 45\""},
        {"left of and above the origin",
         {wide},
         1.0,
         "width=\"7mm\" height=\"5mm\" viewBox=\"-45 -35 70 50\""},
        {"aspect", {wide}, 2.0, "width=\"14mm\" height=\"5mm\" viewBox=\"-45 -35 70 50\""},
        {"broad pen", {broad}, 1.0, "width=\"13mm\" height=\"3mm\" viewBox=\"-15 -15 130 30\""},
        {"empty", {}, 1.0, "width=\"0.1mm\" height=\"0.1mm\" viewBox=\"0 0 1 1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = svgOf(drawingOf(c.objects), c.aspect);
        EXPECT_NE(svg.find(c.size), std::string::npos) << svg;
    }
}

TEST(SvgWriter, TextIsEscapedUtf8WithoutTheFolder) {
    // A byte that belongs to no valid UTF-8 sequence becomes one U+FFFD (EF BF BD), so the three
    // bytes of a surrogate give three. Control characters that XML 1.0 forbids are replaced too,
    // but a tab stays. The NUL case needs its explicit length, or the string would end before the
    // NUL.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"Straße \xE2\x82\xAC", "Straße \xE2\x82\xAC"},
        {"tab\tok", "tab\tok"},
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"esc\x1B", "esc\xEF\xBF\xBD"},
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(xmlText(c.in), c.out) << c.in;

    const std::string svg =
        svgOf(drawingOf({makeLine(0, 0, 5, 5)}), 1.0, "/home/u/geheim/a<&\x01.svg");
    EXPECT_NE(svg.find("<title>a&lt;&amp;\xEF\xBF\xBD.svg</title>"), std::string::npos) << svg;
    // The whole output is searched, not just the title, so the folder may not turn up in any other
    // place either.
    EXPECT_EQ(svg.find("geheim"), std::string::npos);
}

// Records from files may carry any float or count: the file stays well-formed and every
// number a number.
TEST(SvgWriter, HostileRecordsGiveAWellFormedFile) {
    REQUIRE_TOOL("/usr/bin/xmllint");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VectorObject a = makeLine(nan, 10, 20, inf);
    a.lineWidth = inf;
    VectorObject b = frame(ObjectKind::Ellipse, 50, 50, nan, 20, inf);
    b.arcEnd = nan;
    // 3e38 is close to the largest float, so scaling it or adding a size of that order can
    // overflow to infinity even though the input is finite.
    VectorObject c = frame(ObjectKind::Rectangle, 3e38f, 50, -10, 20, nan);
    c.rounded = 1;
    c.cornerRadius = -5;
    VectorObject d = polyline({{1, 1}, {5, 5}});
    // Claims 500 points although two were given; the free form below copies this count.
    d.pointCount = 500;
    VectorObject e = d;
    e.kind = int16_t(ObjectKind::FreeForm);
    e.nextLink = 77;  // leaves the table
    VectorObject f = makeLine(0, 0, 1, 1);
    f.lineWidth = -1e30f;
    f.group = -4;
    const std::string svg = svgOf(drawingOf({a, b, c, d, e, f}));
    TempDir dir;
    expectWellFormed(svg, dir);
    // Number formatting prints such floats as nan, inf or -inf. The search is reliable because
    // neither the markup nor the title x.svg contains these letters.
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace vistarel::exporting
