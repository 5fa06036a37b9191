/*
 * Checks the EPS export, a binary header followed by PostScript text and a TIFF preview. write()
 * builds the file in memory and cuts it into those sections, after which the text is compared with
 * golden fragments and the preview is decoded by two independent readers. ImageMagick, tiffinfo
 * and Ghostscript are run as outside programs, so those tests need them installed at the paths
 * given. The golden drawings serve twice, for the exact text and for Ghostscript's check of the
 * bounding box.
 */
#include "core/export/eps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/drawing_formats.h"
#include "core/formats/format_test_support.h"
#include "core/formats/tiff_reader.h"
#include "core/vector/spline.h"
#include "core/vector/vector_test_util.h"

namespace vistarel::exporting {
namespace {

using vector::Drawing;
using vector::ObjectKind;
using vector::VectorObject;
using vector::testing::TempDir;

// Reads a little-endian number whatever the host's byte order. Each byte is widened to unsigned
// before the shift, as a byte of 0x80 or more shifted by 24 would overflow an int. Four bytes must
// exist from at onwards.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The file cut into its sections by the binary header's offsets.
struct Eps {
    // The complete file. The two sections below stay empty if the header's offsets do not add up.
    std::vector<uint8_t> bytes;
    std::string text;
    std::vector<uint8_t> tiff;
};

// Nothing is written to disk: path only reaches the text as the title, and aspect changes the
// horizontal scale.
Eps write(const Drawing& d, double aspect = 1.0, const std::string& path = "/tmp/x.eps") {
    Eps e;
    common::Progress progress;
    writeEpsBytes(d, aspect, path, e.bytes, progress);
    const auto& b = e.bytes;
    EXPECT_GE(b.size(), kEpsHeaderSize);
    EXPECT_EQ(b[0], 0xC5);
    EXPECT_EQ(b[1], 0xD0);
    EXPECT_EQ(b[2], 0xD3);
    EXPECT_EQ(b[3], 0xC6);
    // The text starts right behind the 30 header bytes. The zeros at 12 and 16 say there is no
    // metafile section, and 0xFFFF at the end says there is no checksum.
    EXPECT_EQ(le32(b, 4), 30u);
    EXPECT_EQ(le32(b, 12), 0u);
    EXPECT_EQ(le32(b, 16), 0u);
    EXPECT_EQ(b[28], 0xFF);
    EXPECT_EQ(b[29], 0xFF);
    const size_t psStart = le32(b, 4), psLen = le32(b, 8);
    const size_t tStart = le32(b, 20), tLen = le32(b, 24);
    // The sections must follow each other without a gap and fill the file exactly to its end.
    EXPECT_EQ(tStart, psStart + psLen);
    EXPECT_EQ(tLen, kEpsPreviewTiffSize);
    EXPECT_EQ(b.size(), tStart + tLen);
    // Cuts only when the offsets fit, since iterators past the end would be undefined. The
    // expectations above have already reported the mismatch.
    if (b.size() == tStart + tLen && tStart == psStart + psLen) {
        e.text.assign(b.begin() + long(psStart), b.begin() + long(psStart + psLen));
        e.tiff.assign(b.begin() + long(tStart), b.end());
    }
    return e;
}

// The last two lines of the prologue; what follows them comes from the objects. If the prologue
// gets a new ending, this has to change with it.
const char* kHeadEnd = "1 setlinejoin\n1 setlinecap\n";

std::string body(const Eps& e) {
    // A missing prologue returns a marker instead of an empty string, because empty is the right
    // answer for an empty drawing.
    const auto at = e.text.find(kHeadEnd);
    return at == std::string::npos ? std::string("<no prologue>")
                                   : e.text.substr(at + std::string(kHeadEnd).size());
}

// Counts from zero: 2 is the title, 3 the bounding box and 5 the scale.
std::string line(int i, const std::string& text) {
    std::istringstream in(text);
    std::string l;
    for (int k = 0; k <= i && std::getline(in, l); ++k) {
    }
    return l;
}

// The preview decoded as a reader finds it, through its own directory and strip offsets.
fmt_test::Rgb previewByOurReader(const Eps& e) {
    formats::PictureFile file;
    common::Progress progress;
    EXPECT_EQ(formats::readTiffFile(e.tiff, file, progress), common::Outcome::done());
    // An empty picture cannot equal one that the other reader decoded, so this failure also shows
    // in the comparison.
    if (!file.picture.hasPicture) return {};
    EXPECT_EQ(file.picture.pictureType, document::PictureType::BlackWhite);
    return fmt_test::pictureRgb(file.picture);
}

// ImageMagick as referee: the same preview through a reader no one here wrote.
fmt_test::Rgb previewByMagick(const Eps& e) {
    TempDir dir;
    // PBM is a plain bitmap that the small parser in the test support can read, so this path does
    // not use the TIFF reader under comparison.
    const std::string tif = dir.file("preview.tif"), pbm = dir.file("preview.pbm");
    fmt_test::writeFile(tif, e.tiff);
    EXPECT_EQ(fmt_test::run("/usr/bin/convert " + tif + " " + pbm), 0);
    fmt_test::Rgb out;
    EXPECT_TRUE(fmt_test::parsePnm(fmt_test::readFile(pbm), out));
    return out;
}

fmt_test::Rgb whitePreview() {
    fmt_test::Rgb white;
    white.width = white.height = 256;
    white.rgb.assign(256 * 256 * 3, 255);
    return white;
}

// Both readers must see the same picture; that picture is returned.
fmt_test::Rgb preview(const Eps& e) {
    const fmt_test::Rgb ours = previewByOurReader(e);
    EXPECT_TRUE(ours == previewByMagick(e)) << "our TIFF reader and ImageMagick disagree";
    return ours;
}

// One channel is enough, as the preview is pure black and white.
bool previewWhite(const fmt_test::Rgb& p, uint32_t x, uint32_t y) { return p.at(x, y)[0] == 255; }

VectorObject makeLine(float x0, float y0, float x1, float y1) {
    VectorObject o;
    o.kind = int16_t(ObjectKind::Line);
    o.pointCount = 2;
    o.points[0] = {x0, y0};
    o.points[1] = {x1, y1};
    // Pen widths are in tenths of a unit: 35 is written as 3.50 setlinewidth.
    o.lineWidth = 35.0f;
    return o;
}

VectorObject frame(ObjectKind k, float cx, float cy, float dx, float dy, float rot = 0) {
    auto o = vector::testing::frame(k, cx, cy, dx, dy, rot);
    // Sets the same pen as makeLine, so the golden texts of lines and frames start with the same
    // width.
    o.lineWidth = 35.0f;
    return o;
}

Drawing drawingOf(std::vector<VectorObject> objects) {
    Drawing d;
    for (const auto& o : objects) d.appendObject(o);
    return d;
}

// Ghostscript's bbox device prints its result on the error output, so that stream has to be merged
// in or the box would never be found.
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

// Binary mode keeps the bytes unchanged, and the stream closes on return, so an outside program
// sees the complete file.
void save(const std::string& path, const std::string& s) {
    std::ofstream f(path, std::ios::binary);
    f << s;
}
void save(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST(EpsWriter, EmptyDrawingGivesPageBoxPrologueAndWhitePreview) {
    const Eps e = write(Drawing{}, 1.0, "/daten/bild.eps");
    // The origin moves to the top of a page 792 points high and y is negated, so drawing
    // coordinates grow downwards. The factor is 72 / 254, which makes 254 units an inch. With no
    // object the box shrinks to the single corner (0, 792).
    const std::string expectedHead =
        "%!PS-Adobe-2.0 EPSF-2.0\n"
        "%%Creator: Vistarel\n"
        "%%Title: /daten/bild.eps\n"
        "%%BoundingBox: 0 792 0 792\n"
        "0 792 translate\n"
        "0.283465 -0.283465 scale\n"
        "/ellidict 11 dict def\n";
    EXPECT_EQ(e.text.substr(0, expectedHead.size()), expectedHead);
    EXPECT_NE(e.text.find("/elli{ellidict begin\n/penc exch def\n"), std::string::npos);
    EXPECT_NE(e.text.find("\ndx neg dy 0 dy rad arcto fourpops 0 dy lineto\nsavematrix setmatrix\n"
                          "end\n} def\n1 setlinejoin\n1 setlinecap\n"),
              std::string::npos);
    EXPECT_EQ(body(e), "");
    // The text must not eject a page itself, as it is meant to be placed inside another one.
    EXPECT_EQ(e.text.find("showpage"), std::string::npos);
    ASSERT_EQ(e.tiff.size(), kEpsPreviewTiffSize);
    EXPECT_TRUE(preview(e) == whitePreview());
}

TEST(EpsWriter, DrawingLeftOfAndAboveTheOriginLeavesThePreviewWhite) {
    const Eps e = write(
        drawingOf({makeLine(-100, -80, -20, -30), frame(ObjectKind::Ellipse, -50, -50, 10, 10)}));
    EXPECT_TRUE(preview(e) == whitePreview());
    // The box still holds the marks.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        e.text, m, std::regex("%%BoundingBox: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\n")));
    // 101.75 units x 0.283465 are 28.8 points, and the box is rounded outwards to -29. Above the
    // page top, 81.75 units are 23.2 points.
    EXPECT_LE(std::stoi(m[1]), -29);       // x = -100 - 1.75 units
    EXPECT_GE(std::stoi(m[4]), 792 + 23);  // y = -80 - 1.75 units
}

// One drawing with the exact text expected after the prologue; name tells the cases apart when one
// fails.
struct GoldenCase {
    const char* name;
    std::vector<VectorObject> objects;
    std::string body;
};

// Ghostscript's test draws these cases too and fails on a page without marks, so each case must
// contain something visible.
std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    cases.push_back({"line",
                     {makeLine(10, 20, 30, 40)},
                     "3.50 setlinewidth\n"
                     "newpath 10.00 20.00 moveto 30.00 40.00 lineto 0.00 setgray stroke\n"});
    {
        auto r = frame(ObjectKind::Rectangle, 100, 80, 40, 20);
        // Grey 128 / 255 is written as 0.50. The operands of rect are centre, half sides, corner
        // radius, rotation, pen width and grey.
        r.penColour = 0x00808080;
        cases.push_back({"rectangle",
                         {r},
                         "3.50 setlinewidth\n"
                         "newpath 100.00 80.00 40.00 20.00 0.00 0.00 3.50 0.50 rect stroke\n"});
    }
    {
        // The corner radius is clamped to the shorter half side; a white fill is grey 1.00.
        auto r = frame(ObjectKind::Rectangle, 100, 80, 40, 20, 30);
        r.rounded = 1;
        r.cornerRadius = 50;
        // The fill is wrapped in gsave and grestore because fill uses up the path, and stroke
        // still needs it.
        r.filled = 1;
        r.fillColour = 0x00FFFFFF;
        r.lineWidth = 10;
        cases.push_back({"rotated rounded rectangle",
                         {r},
                         "1.00 setlinewidth\n"
                         "newpath 100.00 80.00 40.00 20.00 20.00 30.00 1.00 0.00 rect "
                         "closepath gsave 1.00 setgray fill grestore\nstroke\n"});
    }
    {
        auto el = frame(ObjectKind::Ellipse, 50, 60, 30, 20, 15);
        el.arcStart = 0;
        el.arcEnd = 90;
        // The low byte of a colour is red. The operands of elli are centre, half axes, start and
        // end angle, rotation, pen width and grey.
        el.penColour = 0x000000FF;  // red: grey 0.30
        cases.push_back(
            {"ellipse arc",
             {el},
             "3.50 setlinewidth\n"
             "newpath 50.00 60.00 30.00 20.00 0.00 90.00 15.00 3.50 0.30 elli stroke\n"});
    }
    {
        // Two objects of the same width set it once; no pen and no fill writes the bare path.
        auto a = vector::testing::polyline({{0, 0}, {10, 5}, {20, 0}});
        auto b = vector::testing::polyline({{5, 5}, {6, 7}});
        // This pen style means no line: the path is written without setgray or stroke.
        b.penStyle = 5;
        cases.push_back({"polylines",
                         {a, b},
                         "3.50 setlinewidth\n"
                         "newpath 0.00 0.00 moveto\n10.00 5.00 lineto\n20.00 0.00 lineto\n"
                         "0.00 setgray stroke\n"
                         "newpath 5.00 5.00 moveto\n6.00 7.00 lineto\n"});
    }
    {
        // A filled contour: the head writes the whole chain, the later member nothing.
        std::vector<VectorObject> c{makeLine(0, 0, 100, 0),
                                    vector::testing::polyline({{100, 0}, {100, 50}, {0, 50}})};
        vector::testing::linkContour(c, 0, 1);
        c[0].fillColour = 0x00808080;  // grey 128/255
        // The member's path is already part of the head's, but its width is still emitted, which
        // leaves 2.00 setlinewidth alone at the end.
        c[1].lineWidth = 20;
        cases.push_back({"filled contour", c,
                         "3.50 setlinewidth\n"
                         "newpath 0.00 0.00 moveto\n100.00 0.00 lineto\n100.00 0.00 lineto\n"
                         "100.00 50.00 lineto\n0.00 50.00 lineto\n"
                         "closepath gsave 0.50 setgray fill grestore\n0.00 setgray stroke\n"
                         "2.00 setlinewidth\n"});
    }
    {
        // Zero height: arcto would stop the interpreter, so the corners go out as a path.
        auto r = frame(ObjectKind::Rectangle, 100, 80, 40, 0);
        r.rounded = 1;
        r.cornerRadius = 5;
        cases.push_back({"flat rectangle",
                         {r},
                         "3.50 setlinewidth\n"
                         "newpath 140.00 80.00 moveto\n140.00 80.00 lineto\n60.00 80.00 lineto\n"
                         "60.00 80.00 lineto\n140.00 80.00 lineto\n0.00 setgray stroke\n"});
    }
    return cases;
}

TEST(EpsWriter, ObjectFragmentsMatchTheGoldenText) {
    for (const auto& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(write(drawingOf(c.objects))), c.body);
    }
}

TEST(EpsWriter, FreeFormIsSampledFromItsOwnSpline) {
    // Three points whose curve is symmetric about x = 50, so both ends and the middle are easy to
    // predict.
    VectorObject f;
    f.kind = int16_t(ObjectKind::FreeForm);
    f.lineWidth = 35;
    f.pointCount = 3;
    f.points[0] = {10, 10};
    f.points[1] = {50, 40};
    f.points[2] = {90, 10};
    const std::string b = body(write(drawingOf({f})));
    // Two segments of 30 steps and their ends: 62 samples, the first written twice.
    std::istringstream in(b);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // One line for the width, one for newpath, 62 samples and one for the stroke: 65 lines, with
    // the samples at indices 2 to 63.
    ASSERT_EQ(lines.size(), 1u + 1u + 62u + 1u);
    EXPECT_EQ(lines[1], "newpath 10.00 10.00 moveto");
    EXPECT_EQ(lines[2], "10.00 10.00 lineto");
    EXPECT_EQ(lines[63], "90.00 10.00 lineto");
    EXPECT_EQ(lines[64], "0.00 setgray stroke");
    // The first segment ends on the middle point, where the second starts.
    EXPECT_EQ(lines[32], "50.00 40.00 lineto");
    EXPECT_EQ(lines[33], "50.00 40.00 lineto");
    // The first step of 30. On the straight chord it would be 11.33 11.00, so this value shows
    // that the curve is really sampled.
    EXPECT_EQ(lines[3], "11.30 11.40 lineto");

    // Two points are taken as they are; a single point writes nothing.
    f.pointCount = 2;
    EXPECT_EQ(body(write(drawingOf({f}))),
              "3.50 setlinewidth\nnewpath 10.00 10.00 moveto\n10.00 10.00 lineto\n"
              "50.00 40.00 lineto\n0.00 setgray stroke\n");
    f.pointCount = 1;
    // The width still goes out, because it is set before the points are looked at.
    EXPECT_EQ(body(write(drawingOf({f}))), "3.50 setlinewidth\n");
}

TEST(EpsWriter, BoxTitleAndScale) {
    // The documented extent for a plain line: maxX = 35, maxY = 45.
    Eps e = write(drawingOf({makeLine(10, 20, 30, 40)}));
    // 35 units are 9.92 points, rounded up to 10. 45 units are 12.76 points, and 792 - 12.76 =
    // 779.24 is rounded down to 779.
    EXPECT_EQ(line(3, e.text), "%%BoundingBox: 0 779 10 792");
    // A rotated rectangle with a thick pen reaches past the unrotated extent.
    auto r = frame(ObjectKind::Rectangle, 200, 200, 100, 100, 45);
    r.lineWidth = 400;  // 40 units
    // An aspect of 2 doubles the horizontal scale only, so the box is 206 points wide but 103
    // high. The literal is split because \x01b would be read as one hex number.
    e = write(drawingOf({r}), 2.0,
              std::string("a\x01"
                          "b\nc.eps"));
    // Control characters become underscores. A line break left in the title would end the
    // PostScript comment, and the rest of the name would be run as code.
    EXPECT_EQ(line(2, e.text), "%%Title: a_b_c.eps");
    EXPECT_EQ(line(5, e.text), "0.566929 -0.283465 scale");
    // The corner reaches 141.4 units from the centre, plus 20 for the pen: 361.9 units
    // where the plain extent gives 305.
    EXPECT_EQ(line(3, e.text), "%%BoundingBox: 0 689 206 792");
}

TEST(EpsWriter, PreviewShowsTheDrawingStretchedToTheSquare) {
    const Eps e = write(drawingOf({makeLine(10, 20, 30, 40)}));
    const fmt_test::Rgb p = preview(e);
    ASSERT_EQ(p.width, 256u);
    ASSERT_EQ(p.height, 256u);
    // Extent 350 x 450 device units onto 256 x 256: (100, 200) lands at (73, 114).
    EXPECT_FALSE(previewWhite(p, 73, 114));
    // The other end of the line: (300, 400) lands at about (219.4, 227.6), well within the
    // thickness of the pen.
    EXPECT_FALSE(previewWhite(p, 219, 227));
    EXPECT_TRUE(previewWhite(p, 0, 0));
    EXPECT_TRUE(previewWhite(p, 200, 50));
    // The TIFF signature: II for little-endian, the number 42, and the first directory at offset
    // 8.
    const std::array<uint8_t, 8> start{0x49, 0x49, 0x2A, 0, 8, 0, 0, 0};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), e.tiff.begin()));
}

TEST(EpsWriter, TiffinfoReadsThePreview) {
    TempDir dir;
    const Eps e = write(drawingOf({makeLine(10, 20, 30, 40)}));
    const std::string path = dir.file("preview.tif");
    save(path, e.tiff);
    const std::string out = run("/usr/bin/tiffinfo " + path);
    EXPECT_NE(out.find("Image Width: 256 Image Length: 256"), std::string::npos) << out;
    EXPECT_NE(out.find("Bits/Sample: 1"), std::string::npos) << out;
    EXPECT_NE(out.find("min-is-black"), std::string::npos) << out;
    EXPECT_EQ(out.find("<exit"), std::string::npos) << out;
    // Leaving out the first letter matches both Error and error.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
}

// Ghostscript's bbox device must run the text without an error and find every mark inside
// the declared box.
TEST(EpsWriter, GhostscriptFindsEveryMarkInsideTheBox) {
    std::vector<Drawing> drawings;
    for (const auto& c : goldenCases()) drawings.push_back(drawingOf(c.objects));
    {
        // Radius and pen are both far larger than the half height of 20, and the shape is turned,
        // so the marks reach well beyond the plain frame.
        auto r = frame(ObjectKind::Rectangle, 300, 300, 200, 20, 60);
        r.rounded = 1;
        r.cornerRadius = 300;
        r.lineWidth = 300;
        auto el = frame(ObjectKind::Ellipse, 600, 500, 300, 100, 30);
        el.lineWidth = 200;
        // A half axis of 0, and below it a rectangle with no size at all: degenerate shapes must
        // neither stop the interpreter nor fall outside the box.
        auto flatEllipse = frame(ObjectKind::Ellipse, 100, 600, 0, 50);
        auto flat = frame(ObjectKind::Rectangle, 100, 700, 0, 0);
        auto square = frame(ObjectKind::Rectangle, 400, 100, 20, 20, 10);  // radius = half side
        square.rounded = 1;
        square.cornerRadius = 50;
        VectorObject f;
        f.kind = int16_t(ObjectKind::FreeForm);
        f.lineWidth = 100;
        f.pointCount = 4;
        f.points[0] = {50, 900};
        f.points[1] = {150, 800};
        f.points[2] = {250, 1000};
        f.points[3] = {350, 900};
        drawings.push_back(
            drawingOf({r, el, flatEllipse, flat, square, f, makeLine(-40, -30, 20, 10)}));
    }
    TempDir dir;
    int k = 0;
    for (const auto& d : drawings) {
        SCOPED_TRACE(k);
        const Eps e = write(d);
        const std::string path = dir.file("t" + std::to_string(k++) + ".eps");
        // Only the PostScript section is saved, so Ghostscript gets plain text without the binary
        // header and the preview.
        save(path, e.text);
        const std::string out =
            run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + path);
        EXPECT_EQ(out.find("rror"), std::string::npos) << out;
        std::smatch found, declared;
        const std::regex box("%%BoundingBox: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
        ASSERT_TRUE(std::regex_search(out, found, box)) << out;
        ASSERT_TRUE(std::regex_search(e.text, declared, box));
        // Four zeros are what the device reports for a blank page. The comparisons below would
        // then prove nothing, so this counts as a failure and the loop goes on with the next
        // drawing.
        if (found[1] == "0" && found[2] == "0" && found[3] == "0" && found[4] == "0") {
            ADD_FAILURE() << "no marks: " << out;
            continue;
        }
        // Both boxes are in points: the lower left corner found must not lie below or left of the
        // declared one, the upper right not above or right of it.
        EXPECT_GE(std::stoi(found[1]), std::stoi(declared[1])) << out << e.text.substr(0, 200);
        EXPECT_GE(std::stoi(found[2]), std::stoi(declared[2])) << out << e.text.substr(0, 200);
        EXPECT_LE(std::stoi(found[3]), std::stoi(declared[3])) << out << e.text.substr(0, 200);
        EXPECT_LE(std::stoi(found[4]), std::stoi(declared[4])) << out << e.text.substr(0, 200);
    }
}

// Records from files may carry any float: nothing that is not a number may reach the text,
// and the interpreter must still run it.
TEST(EpsWriter, HostileNumbersStayReadable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto a = makeLine(nan, 10, 20, inf);
    a.lineWidth = inf;
    auto b = frame(ObjectKind::Ellipse, 50, 50, nan, 20, inf);
    b.arcEnd = nan;
    // The centre is close to the largest float, so adding a multiple of itself leaves the finite
    // range even though the input is finite.
    auto c = frame(ObjectKind::Rectangle, 3e38f, 50, -10, 20, nan);
    c.rounded = 1;
    c.cornerRadius = -5;
    auto d = vector::testing::polyline({{1, 1}, {5, 5}});
    d.pointCount = 500;
    // Copies the point count of 500 along with the rest, so the free form also claims more points
    // than were set.
    auto e = d;
    e.kind = int16_t(ObjectKind::FreeForm);
    e.nextLink = 77;  // leaves the table
    const Eps out = write(drawingOf({a, b, c, d, e}));
    EXPECT_EQ(out.text.find("nan"), std::string::npos);
    EXPECT_EQ(out.text.find("inf"), std::string::npos);
    TempDir dir;
    save(dir.file("h.eps"), out.text);
    const std::string gs =
        run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + dir.file("h.eps"));
    EXPECT_EQ(gs.find("rror"), std::string::npos) << gs;
}

// Reports Esc at every question, the first included. That at least one object is still written
// therefore depends on when the writer asks, not on this class.
class EscapeAfterFirst : public common::ProgressBackend {
public:
    void show(std::string_view) override {}
    void repaint(int) override {}
    bool takeEscape() override { return true; }
    void hide() override {}
};

TEST(EpsWriter, CancellingGivesACompleteShorterFile) {
    std::vector<VectorObject> many;
    for (int i = 0; i < 50; ++i) many.push_back(makeLine(float(i), 0, float(i), 100));
    EscapeAfterFirst backend;
    common::Progress progress(&backend);
    std::vector<uint8_t> bytes;
    // Even when stopped early, the bytes form a whole file with matching offsets and a full-size
    // preview. Whether it replaces an older file is decided by saveDrawingAs, which reports
    // cancelled and keeps the old one.
    writeEpsBytes(drawingOf(many), 1.0, "x.eps", bytes, progress);
    EXPECT_FALSE(progress.isOpen());
    const size_t psStart = le32(bytes, 4), psLen = le32(bytes, 8);
    ASSERT_EQ(bytes.size(), psStart + psLen + kEpsPreviewTiffSize);
    const std::string text(bytes.begin() + long(psStart), bytes.begin() + long(psStart + psLen));
    size_t strokes = 0;
    // Steps one character past each hit, otherwise find would return the same place for ever.
    for (size_t at = 0; (at = text.find("stroke", at)) != std::string::npos; ++at) ++strokes;
    EXPECT_GE(strokes, 1u);
    // Fifty lines would give at least fifty strokes, so fewer proves that the export was cut
    // short.
    EXPECT_LT(strokes, 50u);
}

TEST(EpsWriter, SavedThroughTheDrawingTableAndWriteErrorsReported) {
    TempDir dir;
    Drawing d = drawingOf({makeLine(10, 20, 30, 40)});
    d.drawingModified = true;
    const document::Picture noPicture;
    common::Progress progress;
    const std::string path = dir.file("zeich.EPS");
    ASSERT_EQ(saveDrawingAs(path, d, noPicture, progress), common::Outcome::done());
    EXPECT_TRUE(d.drawingModified);  // an export leaves the drawing unsaved
    vistarel::common::ByteBlock bytes;
    ASSERT_TRUE(common::readWholeFile(path, bytes));
    // The same path has to be passed because it is written into the title. The aspect is 1.0
    // because there is no picture to take a resolution from.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), write(d, 1.0, path).bytes);
    EXPECT_EQ(saveDrawingAs(dir.file("fehlt/zeich.eps"), d, noPicture, progress),
              common::Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed));
}

TEST(EpsWriter, AspectFromThePictureResolution) {
    document::Picture p;
    EXPECT_EQ(epsAspect(p), 1.0);
    p.hasPicture = true;
    document::fillHeader(p, 1000, 2000);
    // The second resolution divided by the first: 2000 / 1000 = 2. Without a picture, or with a
    // first value of 0, the aspect falls back to 1.
    EXPECT_EQ(epsAspect(p), 2.0);
    document::fillHeader(p, 0, 2000);
    EXPECT_EQ(epsAspect(p), 1.0);
    // The weights must add up to 1 for white. Green counts 0.59 and red 0.30, as in the ellipse
    // case, which leaves 0.11 for blue.
    EXPECT_DOUBLE_EQ(epsGrey(0x00FFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(epsGrey(0x0000FF00), 0.59);
}

}  // namespace
}  // namespace vistarel::exporting
