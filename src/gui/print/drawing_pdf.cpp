#include "gui/print/drawing_pdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <span>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/eps.h"
#include "core/export/svg.h"
#include "core/vector/render.h"
#include "gui/print/drawing_painter.h"

namespace vistarel::gui {

namespace {

constexpr const char* kTitle = "Grafik speichern (ESC zum Abbrechen)";
// Fine enough that no rounding of the page's pixels shows in the line art.
constexpr int kDotsPerInch = 1200;
// Device units (1/100 mm) in an inch.
constexpr double kDeviceUnitsPerInch = 2540.0;
// 200 inches: PDF readers are held to pages of at most 14400 points a side. Only coordinates
// far beyond anything drawn by hand (from a damaged file) reach it.
constexpr double kMaxPageMm = 5080.0;
// Qt gives the page whole points: a drawing that draws nothing still gets a page of some.
constexpr double kMinPageMm = 1.0;

// Pens as the SVG export writes them: none thinner than a picture pixel, so that a pen of
// width 0 stays visible on paper instead of becoming the device's thinnest line.
class ThinnestPen : public vector::RenderBackend {
public:
    explicit ThinnestPen(vector::RenderBackend& to) : to_(to) {}
    void setStyle(const vector::RenderStyle& style) override {
        vector::RenderStyle s = style;
        s.penWidth = std::max(s.penWidth, exporting::kThinnestPen);
        to_.setStyle(s);
    }
    void polyline(std::span<const vector::DevicePoint> p) override { to_.polyline(p); }
    void polygon(std::span<const vector::DevicePoint> p) override { to_.polygon(p); }

private:
    vector::RenderBackend& to_;
};

common::Outcome failed() {
    return common::Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed);
}

}  // namespace

common::Outcome saveDrawingPdf(const std::string& path, const vector::Drawing& drawing,
                               const document::Picture& picture, common::Progress& progress) {
    common::ProgressScope scope(progress, kTitle);
    const exporting::DrawingPage page =
        exporting::drawingPage(drawing, exporting::epsAspect(picture));
    if (!(page.widthMm() <= kMaxPageMm) || !(page.heightMm() <= kMaxPageMm)) return failed();
    const QPageSize size(
        QSizeF(std::max(page.widthMm(), kMinPageMm), std::max(page.heightMm(), kMinPageMm)),
        QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (!size.isValid()) return failed();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kDotsPerInch);
        // The file's name only: a folder would tell where the file was made.
        writer.setTitle(QString::fromStdString(common::fileTitleOf(path)));
        writer.setCreator(QStringLiteral("Vistarel"));
        if (!writer.setPageSize(size) || !writer.setPageMargins(QMarginsF(0, 0, 0, 0)))
            return failed();
        QPainter painter;
        if (!painter.begin(&writer)) return failed();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double sx = kDotsPerInch / kDeviceUnitsPerInch * page.aspect;
        const double sy = kDotsPerInch / kDeviceUnitsPerInch;
        DrawingPainter paper(painter, {-double(page.left) * sx, -double(page.top) * sy, sx, sy});
        ThinnestPen backend(paper);
        vector::RenderSettings preview;
        preview.previewMode = true;
        preview.shiftEnds = false;
        const int count = drawing.objectCount();
        for (int i = 0; i < count; ++i) {
            vector::drawObject(backend, drawing, drawing.objectAt(i), vector::kModeNormal, preview);
            if (scope.poll((i + 1) * 100 / count)) {
                painter.end();
                return common::Outcome::cancelled();
            }
        }
        if (!painter.end()) return failed();
    }
    const QByteArray& bytes = buffer.data();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (!common::writeFileAtomically(path, std::span<const uint8_t>(data, size_t(bytes.size()))))
        return failed();
    return common::Outcome::done();
}

}  // namespace vistarel::gui
