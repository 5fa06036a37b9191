// Printing the drawing: the size the dialog shows, the fields, the viewport, and the page
// as Ghostscript sees it.
#include "core/print/drawing_print.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "core/processing/test_util.h"

namespace vistarel::print {
namespace {

using vector::ObjectKind;
using vector::VectorObject;

// The points go straight into slots that the object already has, so the list must not be longer
// than that array. pointCount comes from the number given, and a width of 35 stands for a pen of
// 0.35 mm at factor 1.
VectorObject shape(ObjectKind kind, std::initializer_list<vector::PointF> pts) {
    VectorObject o;
    o.kind = int16_t(kind);
    o.lineWidth = 35;
    int i = 0;
    for (const auto& p : pts) o.points[size_t(i++)] = p;
    o.pointCount = int16_t(i);
    return o;
}

vector::Drawing drawingOf(std::initializer_list<VectorObject> objects) {
    vector::Drawing d;
    for (const auto& o : objects) d.objects.push_back(o);
    return d;
}

// Gives a picture with a header but no pixels set, which is enough for resolutionRatio: it needs
// only the two resolutions.
document::Picture pictureWithResolution(int32_t x, int32_t y) {
    document::Picture p;
    p.hasPicture = true;
    document::fillHeader(p, x, y);
    return p;
}

TEST(DrawingPrint, SizeShownForTheFactor) {
    // For a rectangle the first point is the centre and the second holds the half extents. The
    // larger one, 30, is added on both axes: 100 + 30 gives 13.0 mm and 50 + 30 gives 8.0 mm, and
    // the rotation of 45 must not change that.
    auto turned = shape(ObjectKind::Rectangle, {{100, 50}, {30, 10}});
    turned.rotation = 45;
    const document::Picture none;
    struct Case {
        const char* what;
        vector::Drawing d;
        double factor;
        document::Picture picture;
        double width, height;
    };
    // One drawing unit is a tenth of a millimetre. The reach is the largest x and the largest y,
    // even from different points: (10, 480) and (640, 20) give 64.0 x 48.0 mm. The resolution
    // ratio is vertical over horizontal and stretches the width alone, so 2000 / 1000 turns 10 mm
    // into 20 mm.
    const Case cases[] = {
        {"640 x 480 at factor 1", drawingOf({shape(ObjectKind::Polyline, {{10, 480}, {640, 20}})}),
         1.0, pictureWithResolution(3780, 3780), 64.0, 48.0},
        {"and at factor 2", drawingOf({shape(ObjectKind::Polyline, {{10, 480}, {640, 20}})}), 2.0,
         none, 128.0, 96.0},
        {"rectangle: centre plus the larger half extent, whatever its rotation",
         drawingOf({turned}), 1.0, none, 13.0, 8.0},
        {"empty drawing", vector::Drawing{}, 1.0, none, 0.0, 0.0},
        {"unequal resolution widens", drawingOf({shape(ObjectKind::Line, {{100, 100}})}), 1.0,
         pictureWithResolution(1000, 2000), 20.0, 10.0},
        // A missing horizontal resolution was divided by: now the ratio is 1.
        {"no horizontal resolution", drawingOf({shape(ObjectKind::Line, {{100, 100}})}), 1.0,
         pictureWithResolution(0, 2000), 10.0, 10.0},
        {"no vertical resolution", drawingOf({shape(ObjectKind::Line, {{100, 100}})}), 1.0,
         pictureWithResolution(2000, 0), 10.0, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintedSize s = printedSize(drawingReach(c.d), c.factor, resolutionRatio(c.picture));
        EXPECT_DOUBLE_EQ(s.widthMm, c.width);
        EXPECT_DOUBLE_EQ(s.heightMm, c.height);
    }
}

TEST(DrawingPrint, FieldsAreReadAsTheDialogReadsThem) {
    // At most eight characters count, so "123456789" reads as 12345678. A number at the start is
    // enough ("3x" is 3), while text without one, or a value too large for a double, gives 0.
    const std::pair<std::string, double> factors[] = {
        {"1", 1.0},      {"2.5", 2.5}, {" 0.5", 0.5},
        {"abc", 0.0},    {"", 0.0},    {"1e999", 0.0},
        {"-1e999", 0.0}, {"3x", 3.0},  {"123456789", 12345678.0},
        {"+2", 2.0}};
    for (const auto& [text, value] : factors) EXPECT_EQ(readFactor(text), value) << text;
    // The origin is in whole millimetres: a fraction is dropped, so "12.5" gives 12, and a
    // negative origin is kept.
    const std::pair<std::string, int64_t> origins[] = {
        {"10.0", 10}, {"12.5", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"123456789", 12345678}};
    for (const auto& [text, value] : origins) EXPECT_EQ(readOriginMm(text), value) << text;
}

TEST(DrawingPrint, ViewportIsComputedWide) {
    const document::Picture none;  // the drawing area: 768 x 576
    // The origin is 10 mm x 300 / 25.4 = 118.1, cut to 118 pixels. areaX stays in drawing units
    // and does not depend on the resolution.
    const DrawingViewport v = drawingViewport(none, 1.0, 10, 10, {300, 300});
    EXPECT_EQ(v.ox, 118);
    EXPECT_EQ(v.oy, 118);
    EXPECT_EQ(v.vx, 907);  // 768 x 300 / 254
    EXPECT_EQ(v.vy, 680);
    EXPECT_EQ(v.areaX, 768.0);
    // Width 3000 at factor 100 and 1200 dpi overflowed 32 bits; so did factor 1e9.
    document::Picture wide;
    wide.descriptor.width = 3000;
    // 3000 x 100 x 1200 / 254 is 1417322.8, so this also shows that the extent is cut down, not
    // rounded.
    const DrawingViewport big = drawingViewport(wide, 100.0, 0, 0, {1200, 1200});
    EXPECT_EQ(big.vx, 1417322);
    const DrawingViewport huge = drawingViewport(none, 1e9, 0, 0, {300, 300});
    EXPECT_EQ(huge.vx, int64_t(768e9 * 300 / 254));
    EXPECT_GT(huge.vy, 0);
    // An unreadable factor becomes 0, which makes the extent 0, and for such a viewport
    // drawingPostScript must return no text at all.
    const DrawingViewport zero = drawingViewport(none, readFactor("abc"), 0, 0, {300, 300});
    EXPECT_EQ(zero.vx, 0);
    EXPECT_EQ(drawingPostScript(drawingOf({shape(ObjectKind::Line, {{0, 0}, {9, 9}})}), zero), "");
}

// Standard error is merged into the result because Ghostscript's bbox device writes its boxes
// there.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "<popen failed>";
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    // pclose returns the wait status, not the plain exit code, so an exit code of 1 appears as 256
    // on Linux. Adding it to the text makes a failed run visible in the test's message.
    const int rc = ::pclose(p);
    if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
    return out;
}

// Ghostscript renders the page: the marks lie where the factor and the origin put them, the
// fill keeps its colour, and a factor of 0 leaves the page empty.
TEST(DrawingPrint, GhostscriptFindsTheDrawingWhereTheFieldsSay) {
    processing::test::TempDir dir;
    auto rect = shape(ObjectKind::Rectangle, {{400, 300}, {100, 50}});
    rect.filled = 1;
    // Colours hold red in the lowest byte and blue in the third.
    rect.fillColour = 0x000000FF;  // red
    rect.penColour = 0x00FF0000;   // blue
    // The line alone sets the bounding box: the rectangle covers 300 to 500 by 250 to 350 and lies
    // inside its 640 x 480.
    const auto d = drawingOf({shape(ObjectKind::Line, {{0, 0}, {640, 480}}), rect});
    const document::Picture none;
    struct Case {
        double factor;
        int64_t ox, oy;
    };
    // The second case uses different x and y origins, so swapping them would be noticed.
    for (const Case c : {Case{1.0, 10, 10}, Case{2.0, 30, 5}}) {
        SCOPED_TRACE(c.factor);
        const auto v = drawingViewport(none, c.factor, c.ox, c.oy, {300, 300});
        const std::string path = dir.file("seite.ps");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Ghostscript opens it.
        std::ofstream(path, std::ios::binary) << postScriptJob(drawingPostScript(d, v), {300, 300});
        const std::string out =
            run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 "
                "-sDEVICE=bbox " +
                path);
        // The matches point into `out`, which must therefore outlive them.
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(out, m, std::regex(R"(%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+))")))
            << out;
        // In points from the bottom left of the A4 page (842 high); the pen adds about 0.5.
        // The pen (0.35 mm at factor 1) reaches half its width beyond the ends.
        const double mm = 72.0 / 25.4, unit = 0.1 * c.factor * mm;
        // Half of 0.35 mm is 0.175 mm. The extra 0.3 point covers the origin being cut to a whole
        // pixel, which is 72 / 300 = 0.24 point.
        const double pen = 0.175 * c.factor * mm + 0.3;
        EXPECT_NEAR(std::stod(m[1]), c.ox * mm, pen);
        EXPECT_NEAR(std::stod(m[3]), c.ox * mm + 640 * unit, pen + 0.5);
        // The drawing's y runs down from the top of the page and PostScript's runs up. With an
        // origin of 10 mm the top edge is at 842 - 28.3 = 813.7, and the bottom edge 136.1 points
        // lower.
        EXPECT_NEAR(std::stod(m[4]), 842 - c.oy * mm, pen);
        EXPECT_NEAR(std::stod(m[2]), 842 - c.oy * mm - 480 * unit, pen + 0.5);
    }
    // The rectangle's inside in its own red, at 1 pixel a point.
    const auto v = drawingViewport(none, 1.0, 0, 0, {300, 300});
    const std::string path = dir.file("farbe.ps");
    std::ofstream(path, std::ios::binary) << postScriptJob(drawingPostScript(d, v), {300, 300});
    const std::string ppm = dir.file("farbe.ppm");
    run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -r72 -sDEVICE=ppmraw "
        "-sOutputFile=" +
        ppm + " " + path);
    std::ifstream in(ppm, std::ios::binary);
    // The header's four fields, with Ghostscript's comment line between them.
    std::array<std::string, 4> head;
    for (auto& field : head) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> field;
    }
    // Exactly one byte separates the header from the pixels. Skipping all white space here could
    // swallow pixel values that look like blanks.
    in.get();
    ASSERT_EQ(head[0], "P6");
    const int w = std::stoi(head[1]), h = std::stoi(head[2]);
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    ASSERT_EQ(in.gcount(), std::streamsize(rgb.size()));
    // Millimetres are measured from the top left, as the rows are stored top first. The point must
    // lie on the page, since the index is not checked.
    auto pixel = [&](double xMm, double yMm) {
        const size_t at = (size_t(yMm * 72 / 25.4) * size_t(w) + size_t(xMm * 72 / 25.4)) * 3;
        return std::array<int, 3>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    // The rectangle covers 30 to 50 mm by 25 to 35 mm.
    EXPECT_EQ(pixel(42, 32), (std::array<int, 3>{255, 0, 0}));  // inside the rectangle
    // At x = 55 the line is at y = 41.25, so this point is bare paper.
    EXPECT_EQ(pixel(55, 10), (std::array<int, 3>{255, 255, 255}));
    // Factor 0: an empty page.
    const auto none0 = drawingViewport(none, 0.0, 10, 10, {300, 300});
    std::ofstream(path, std::ios::binary) << postScriptJob(drawingPostScript(d, none0), {300, 300});
    const std::string empty =
        run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -sDEVICE=bbox " + path);
    // The origin is not 0 here, so it must leave no mark of its own; an empty box is reported as
    // four zeros.
    EXPECT_NE(empty.find("%%BoundingBox: 0 0 0 0"), std::string::npos) << empty;
}

}  // namespace
}  // namespace vistarel::print
