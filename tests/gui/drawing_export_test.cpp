// "Grafik speichern" as SVG and PDF: what outside renderers make of our files must look like
// the preview of the same drawing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/common/messages.h"
#include "core/export/svg.h"
#include "core/shell/commands.h"
#include "core/vector/render.h"
#include "gui/gui_app.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

using namespace vistarel;
using vector::ObjectKind;
using vector::VectorObject;

namespace {

VectorObject pathOf(ObjectKind kind, std::initializer_list<vector::PointF> pts, float width,
                    uint32_t pen = 0) {
    VectorObject o;
    o.kind = int16_t(kind);
    o.lineWidth = width;
    o.penColour = pen;
    int i = 0;
    for (const auto& p : pts) o.points[size_t(i++)] = p;
    o.pointCount = int16_t(i);
    return o;
}

VectorObject frameOf(ObjectKind kind, float cx, float cy, float dx, float dy, float rotation,
                     uint32_t fill) {
    VectorObject o;
    o.kind = int16_t(kind);
    o.pointCount = 2;
    o.points[0] = {cx, cy};
    o.points[1] = {dx, dy};
    o.rotation = rotation;
    o.lineWidth = 35;
    o.filled = o.closed = 1;
    o.fillColour = fill;
    return o;
}

// Every kind of object, a dotted pen, a pen of width 0, a group, a contour with a hole and a
// self-crossing fill, on about 470 x 300 drawing units.
vector::Drawing sampleDrawing() {
    vector::Drawing d;
    d.appendObject(pathOf(ObjectKind::Line, {{20, 20}, {180, 40}}, 100, 0x000000FF));
    VectorObject dotted =
        pathOf(ObjectKind::Polyline, {{20, 60}, {180, 60}, {180, 100}}, 35, 0x00FF0000);
    dotted.penStyle = 2;
    d.appendObject(dotted);
    d.appendObject(
        pathOf(ObjectKind::FreeForm, {{20, 120}, {70, 160}, {120, 120}, {170, 160}}, 35));
    d.appendObject(frameOf(ObjectKind::Ellipse, 280, 80, 60, 30, 30, 0x0000C000));
    VectorObject rounded = frameOf(ObjectKind::Rectangle, 280, 210, 60, 35, -10, 0x0000FFFF);
    rounded.rounded = 1;
    rounded.cornerRadius = 12;
    rounded.lineWidth = 0;
    d.appendObject(rounded);
    // A square around a square hole: the outline wound one way, the hole the other.
    VectorObject outer =
        pathOf(ObjectKind::Polyline, {{30, 190}, {130, 190}, {130, 290}, {30, 290}, {30, 190}}, 35);
    VectorObject inner =
        pathOf(ObjectKind::Polyline,
               {{30, 190}, {60, 220}, {60, 260}, {100, 260}, {100, 220}, {60, 220}, {30, 190}}, 35);
    outer.filled = 1;
    outer.fillColour = 0x00FF8000;
    outer.group = inner.group = 1;
    outer.nextLink = 6;
    inner.prevLink = 5;
    d.appendObject(outer);
    d.appendObject(inner);
    VectorObject a = pathOf(ObjectKind::Line, {{150, 250}, {200, 290}}, 50, 0x00800080);
    VectorObject b = pathOf(ObjectKind::Line, {{150, 290}, {200, 250}}, 50, 0x00800080);
    a.group = b.group = 2;
    d.appendObject(a);
    d.appendObject(b);
    // A star in one stroke: its centre is wound twice, filled under the nonzero rule.
    VectorObject star = pathOf(ObjectKind::Polyline, {}, 20);
    for (int k = 0; k < 5; ++k) {
        const double t = (90.0 + 144.0 * k) * M_PI / 180.0;
        star.points[size_t(k)] = {float(std::round(420 + 50 * std::cos(t))),
                                  float(std::round(150 - 50 * std::sin(t)))};
    }
    star.pointCount = 5;
    star.filled = 1;
    star.fillColour = 0x00FF00FF;
    d.appendObject(star);
    return d;
}

// The preview of the drawing at 1:1 (one drawing unit a pixel) on white.
QImage previewOf(const vector::Drawing& d, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    display::View v;
    v.previewMode = true;
    gui::PainterBackend backend(img, v);
    vector::RenderSettings s;
    s.previewMode = true;
    vector::drawDrawing(backend, d, s);
    return img;
}

// Each channel averaged over the 3 x 3 neighbourhood: antialiased edges and a pixel's shift
// then count for little.
QImage blurred(const QImage& in) {
    const QImage src = in.convertToFormat(QImage::Format_RGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= src.width() || yy >= src.height()) continue;
                    const QRgb p = src.pixel(xx, yy);
                    r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
                }
            out.setPixel(x, y, qRgb(r / n, g / n, b / n));
        }
    return out;
}

// Pixels (after the blur) where a channel differs by more than a third of its range, as a
// share of the pixels that are not white in the preview.
double differingShare(const QImage& ours, const QImage& theirs) {
    const QImage a = blurred(ours), b = blurred(theirs);
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    long differing = 0, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (ours.pixel(x, y) != qRgb(255, 255, 255)) ++inked;
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > 85) ++differing;
        }
    return inked == 0 ? 1.0 : double(differing) / double(inked);
}

int run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct ExportFixture : vistarel::testing::WindowFixture {
    std::filesystem::path dir;
    void SetUp() override {
        WindowFixture::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("vistarel_export_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        state.settings.drawingDirectory = dir.string();
        state.drawing = sampleDrawing();
        w->updateMenuState();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
    // "Grafik speichern" with the name given in the file dialog.
    void save(const char* name) {
        ui.files = {QString::fromStdString(file(name))};
        const size_t before = ui.messages.size();
        w->dispatch(shell::CommandId::SaveDrawing);
        EXPECT_EQ(ui.messages.size(), before) << ui.messages.back().text.toStdString();
        ASSERT_TRUE(std::filesystem::exists(file(name)));
    }
    // The colour of our preview and of the referee's picture at a spot, both expected.
    void expectColourAt(const QImage& ours, const QImage& theirs, int x, int y, QRgb colour) {
        for (const QImage* img : {&ours, &theirs}) {
            const QRgb p = img->pixel(x, y);
            EXPECT_LE(std::abs(qRed(p) - qRed(colour)), 40) << x << "," << y;
            EXPECT_LE(std::abs(qGreen(p) - qGreen(colour)), 40) << x << "," << y;
            EXPECT_LE(std::abs(qBlue(p) - qBlue(colour)), 40) << x << "," << y;
        }
    }
    void expectLikeThePreview(const QImage& theirs, const exporting::DrawingPage& page) {
        const int width = int((page.right - page.left) / 10);
        const int height = int((page.bottom - page.top) / 10);
        ASSERT_EQ(page.left, 0);
        ASSERT_EQ(page.top, 0);
        ASSERT_FALSE(theirs.isNull());
        EXPECT_NEAR(theirs.width(), width, 1);
        EXPECT_NEAR(theirs.height(), height, 1);
        const QImage ours = previewOf(state.drawing, width, height);
        EXPECT_LT(differingShare(ours, theirs), 0.02);
        expectColourAt(ours, theirs, 80, 240, qRgb(255, 255, 255));   // the contour's hole
        expectColourAt(ours, theirs, 40, 280, qRgb(0, 128, 255));     // the contour's fill
        expectColourAt(ours, theirs, 280, 80, qRgb(0, 192, 0));       // the ellipse
        expectColourAt(ours, theirs, 280, 210, qRgb(255, 255, 0));    // the rectangle
        expectColourAt(ours, theirs, 100, 30, qRgb(255, 0, 0));       // the broad line
        expectColourAt(ours, theirs, 420, 150, qRgb(255, 0, 255));    // the star's centre
        expectColourAt(ours, theirs, 300, 150, qRgb(255, 255, 255));  // nothing
    }
};

}  // namespace

TEST_F(ExportFixture, SvgRenderedByRsvgLooksLikeThePreview) {
    ASSERT_EQ(::access("/usr/bin/rsvg-convert", X_OK), 0) << "referee missing: rsvg-convert";
    save("d.svg");
    const auto page = exporting::drawingPage(state.drawing, 1.0);
    const std::string size = " -w " + std::to_string((page.right - page.left) / 10) + " -h " +
                             std::to_string((page.bottom - page.top) / 10);
    ASSERT_EQ(run("/usr/bin/rsvg-convert -b white" + size + " -o " + file("svg.png") + " " +
                  file("d.svg")),
              0);
    expectLikeThePreview(QImage(QString::fromStdString(file("svg.png"))), page);
}

TEST_F(ExportFixture, PdfRenderedByGhostscriptLooksLikeThePreview) {
    ASSERT_EQ(::access("/usr/bin/gs", X_OK), 0) << "referee missing: gs";
    save("d.pdf");
    // 254 dots per inch: one drawing unit (0.1 mm) a pixel.
    ASSERT_EQ(run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r254 "
                  "-dGraphicsAlphaBits=4 -sOutputFile=" +
                  file("pdf.png") + " " + file("d.pdf")),
              0);
    expectLikeThePreview(QImage(QString::fromStdString(file("pdf.png"))),
                         exporting::drawingPage(state.drawing, 1.0));
    // The page is the drawing's size, and the file names no folder.
    const auto bytes = std::filesystem::file_size(file("d.pdf"));
    std::string pdf(bytes, '\0');
    FILE* f = std::fopen(file("d.pdf").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(pdf.data(), 1, bytes, f), bytes);
    std::fclose(f);
    EXPECT_EQ(pdf.find(dir.string()), std::string::npos);
}

// Records from files may carry any number, or draw nothing: the PDF is still made and
// Ghostscript reads it; a page beyond what PDF readers show (200 inches) is refused and the
// old file kept.
TEST_F(ExportFixture, HostileRecordsGiveAReadablePdfOrARefusal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VectorObject broken = pathOf(ObjectKind::Line, {{nan, 10}, {20, 30}}, -1e30f);
    broken.pointCount = 500;
    VectorObject odd = frameOf(ObjectKind::Ellipse, 50, 50, nan, 20, nan, 0x00FF0000);
    odd.arcEnd = std::numeric_limits<float>::infinity();
    vector::Drawing hostile;
    hostile.appendObject(broken);
    hostile.appendObject(odd);
    hostile.appendObject(pathOf(ObjectKind::Line, {{0, 0}, {50700, 10}}, 35));
    // Nothing drawn at all: still a page Ghostscript reads.
    VectorObject invisible = pathOf(ObjectKind::Polyline, {{10, 10}, {20, 20}}, 35);
    invisible.penStyle = 5;
    state.drawing.clear();
    state.drawing.appendObject(invisible);
    save("n.pdf");
    EXPECT_EQ(run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + file("n.pdf") +
                  " 2>/dev/null"),
              0);

    state.drawing = hostile;
    save("h.pdf");
    EXPECT_EQ(run("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + file("h.pdf") +
                  " 2>" + file("gs.log")),
              0);
    std::ifstream log(file("gs.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;

    const auto before = std::filesystem::file_size(file("h.pdf"));
    state.drawing.objectAt(2).points[1].x = 50900;  // 5090 mm and the pen
    ui.files = {QString::fromStdString(file("h.pdf"))};
    ui.answers = {true};  // overwrite
    w->dispatch(shell::CommandId::SaveDrawing);
    EXPECT_EQ(ui.messages.back().text.toStdString(), msg::kSaveFailed);
    EXPECT_EQ(std::filesystem::file_size(file("h.pdf")), before);
}
