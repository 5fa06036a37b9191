#include "gui/canvas/canvas_widget.h"

#include <QPainter>
#include <QResizeEvent>

#include "gui/shell/app_state.h"

namespace vistarel::gui {

using document::PictureType;

CanvasWidget::CanvasWidget(QWidget* parent, AppState& state) : QWidget(parent), state_(state) {
    setObjectName("zeichnen");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void CanvasWidget::requestFullRepaint() {
    dirty_ = true;
    update();
}

void CanvasWidget::setBusy(bool busy) {
    busy_ = busy;
    if (!busy && dirty_) update();
}

QImage& CanvasWidget::framebufferForFeedback() {
    if (dirty_ && !busy_) rebuild();
    return framebuffer_;
}

void CanvasWidget::resizeEvent(QResizeEvent*) { requestFullRepaint(); }

void CanvasWidget::rebuild() {
    const QSize sz = size() * devicePixelRatioF();
    if (framebuffer_.size() != sz) framebuffer_ = QImage(sz, QImage::Format_RGB32);
    framebuffer_.fill(Qt::white);
    const auto& p = state_.picture;
    if (p.hasPicture) {
        const int zoom = std::max(1, state_.view.zoom);
        const int64_t w = p.width(), h = p.height();
        const int fw = framebuffer_.width(), fh = framebuffer_.height();
        for (int y = 0; y < fh; ++y) {
            const int64_t py = state_.view.scrollY + int64_t(y) * 8 / zoom;
            if (py >= h) break;
            const uint8_t* row = p.pictureRow(size_t(py));
            auto* out = reinterpret_cast<QRgb*>(framebuffer_.scanLine(y));
            for (int x = 0; x < fw; ++x) {
                const int64_t px = state_.view.scrollX + int64_t(x) * 8 / zoom;
                if (px >= w) break;
                QRgb c;
                switch (p.pictureType) {
                    case PictureType::BlackWhite:
                        c = (row[px >> 3] >> (7 - (px & 7))) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                        break;
                    case PictureType::Grey: c = qRgb(row[px], row[px], row[px]); break;
                    case PictureType::Palette: {
                        const auto e = p.paletteEntry(row[px]);
                        c = qRgb(e.red, e.green, e.blue);
                        break;
                    }
                    default: c = qRgb(row[3 * px + 2], row[3 * px + 1], row[3 * px]); break;
                }
                out[x] = c;
            }
        }
    }
    if (overlay) overlay(framebuffer_);
    dirty_ = false;
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    if (dirty_ && !busy_) rebuild();
    QPainter painter(this);
    if (framebuffer_.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    QImage img = framebuffer_;
    img.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(0, 0, img);
    // The canvas is a child window with a border.
    painter.setPen(Qt::darkGray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vistarel::gui
