/*
 * Draws picture, rulers and overlay into a framebuffer and copies that to the screen. The view in
 * state_ holds zoom and scroll position; user actions change it first, and syncBars() then carries
 * it to the scroll bars. After that the framebuffer is either marked stale through dirty_, to be
 * redrawn by rebuild(), or shifted in place by scroll(). While busy_ is set no rebuild takes
 * place, and the stale mark waits until the operation ends.
 */
#include "gui/canvas/canvas_widget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/display/display_convert.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

using display::Axis;

CanvasWidget::CanvasWidget(QWidget* parent, AppState& state) : QWidget(parent), state_(state) {
    setObjectName("zeichnen");
    // paintEvent() fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->setObjectName("hscroll");
    vbar_->setObjectName("vscroll");
    for (QScrollBar* b : {hbar_, vbar_}) {
        b->setTracking(false);  // thumb tracking changes nothing; the release scrolls
        b->setSingleStep(display::kLineStep);
    }
    connect(hbar_, &QScrollBar::actionTriggered, this,
            [this](int a) { barAction(Axis::Horizontal, a); });
    connect(vbar_, &QScrollBar::actionTriggered, this,
            [this](int a) { barAction(Axis::Vertical, a); });
    rebuildTables();
}

int CanvasWidget::clientWidth() const {
    return std::max(0, width() - (vbar_->isVisible() ? vbar_->sizeHint().width() : 0));
}
int CanvasWidget::clientHeight() const {
    return std::max(0, height() - (hbar_->isVisible() ? hbar_->sizeHint().height() : 0));
}

// The tables live in the shared state, and nothing is repainted here: a caller that changes the
// gamma must also ask for a repaint, as the zoom methods do through relayout().
void CanvasWidget::rebuildTables() {
    const auto& g = state_.settings.screenGamma;
    state_.displayTables = display::buildDisplayTables(24, g[0], g[1], g[2]);
}

void CanvasWidget::relayout() {
    const auto& d = state_.picture.descriptor;
    // Without a picture a 768 by 576 area is laid out, and both bars stay hidden.
    const int pw = state_.picture.hasPicture ? d.width : 768;
    const int ph = state_.picture.hasPicture ? d.height : 576;
    // Scroll bars appear when a range exists; laying out twice settles their effect on the client.
    for (int pass = 0; pass < 2; ++pass) {
        // A vertical bar shown by the first pass narrows clientWidth(), which can give the second
        // pass a horizontal range that did not exist before.
        display::layoutView(state_.view, clientWidth(), clientHeight(), pw, ph);
        const bool needH = state_.picture.hasPicture && state_.view.scrollMaxX > 0;
        const bool needV = state_.picture.hasPicture && state_.view.scrollMaxY > 0;
        hbar_->setVisible(needH);
        vbar_->setVisible(needV);
    }
    const int bw = vbar_->sizeHint().width(), bh = hbar_->sizeHint().height();
    // When both bars are visible, each stops short by the other's thickness, so they do not
    // overlap in the corner.
    hbar_->setGeometry(0, height() - bh, width() - (vbar_->isVisible() ? bw : 0), bh);
    vbar_->setGeometry(width() - bw, 0, bw, height() - (hbar_->isVisible() ? bh : 0));
    syncBars();
    requestFullRepaint();
}

void CanvasWidget::syncBars() {
    syncing_ = true;
    const auto& v = state_.view;
    // The range must come before the value, because setValue() clamps to the current range: with
    // an old maximum of 100, a scroll position of 250 would end up as 100.
    hbar_->setRange(0, std::max(0, v.scrollMaxX));
    hbar_->setPageStep(std::max(1, v.visibleWidth));
    hbar_->setValue(v.scrollX);
    vbar_->setRange(0, std::max(0, v.scrollMaxY));
    vbar_->setPageStep(std::max(1, v.visibleHeight));
    vbar_->setValue(v.scrollY);
    syncing_ = false;
}

void CanvasWidget::barAction(Axis axis, int action) {
    if (syncing_) return;
    QScrollBar* bar = axis == Axis::Horizontal ? hbar_ : vbar_;
    int code = -1;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = display::kScrollLineBack;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = display::kScrollLineForward;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = display::kScrollPageBack;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = display::kScrollPageForward;
            break;
        // Qt has already put the slider at the end of its range, so the thumb position read below
        // carries the target.
        case QAbstractSlider::SliderToMinimum:
            code = display::kScrollThumbPosition;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = display::kScrollThumbPosition;
            break;
        case QAbstractSlider::SliderMove:
            return;  // tracking
        default:
            break;
    }
    if (action == QAbstractSlider::SliderNoAction) return;
    if (code < 0) code = display::kScrollThumbPosition;
    // Qt moves the slider itself; our view decides, so put the bar back afterwards.
    const int thumb = bar->sliderPosition();
    // Queued so that scroll() runs after Qt has finished its own move. The thumb position is
    // captured by value because the bar may have changed by then.
    QMetaObject::invokeMethod(
        this, [this, axis, code, thumb] { scroll(axis, code, thumb); }, Qt::QueuedConnection);
}

void CanvasWidget::scroll(Axis axis, int code, int thumb) {
    const display::ScrollStep step = display::scrollView(state_.view, axis, code, thumb);
    // Comes before the early return, so that a bar Qt has moved goes back even if the view did not
    // change.
    syncBars();
    if (!step.changed()) return;
    // Shifting also needs a current framebuffer: a stale or missing one has no valid pixels to
    // move, and during an operation it must stay as it is.
    if (busy_ || dirty_ || framebuffer_.isNull() || overlay) {
        // The drawing is drawn with exclusive-or: shifting it would leave it half-drawn.
        requestFullRepaint();
        return;
    }
    // The row stride is counted in pixels: RGB32 takes 4 bytes each, so 3200 bytes per line give
    // 800.
    display::Frame<uint32_t> frame{reinterpret_cast<uint32_t*>(framebuffer_.bits()),
                                   framebuffer_.bytesPerLine() / 4, framebuffer_.width(),
                                   framebuffer_.height()};
    const display::CanvasRect strip = display::scrollFrame(frame, state_.view, axis, step);
    if (!strip.empty()) {
        QPainter p(&framebuffer_);
        // The strip still holds old pixels, and paintPicture() may draw nothing there, so it is
        // cleared to the background grey first.
        p.fillRect(QRect(strip.left, strip.top, strip.width(), strip.height()),
                   QColor(192, 192, 192));
        p.end();
        paintPicture(strip);
        // The marks depend on the scroll position and the shift has moved the old ones, so the
        // bands are redrawn whole, on top of the new strip.
        if (state_.view.rulersShown) paintRulers(framebuffer_);
    }
    update();
}

void CanvasWidget::zoomOut() {
    display::zoomOut(state_.view, clientWidth(), clientHeight());
    rebuildTables();
    relayout();
}

void CanvasWidget::magnify(double px, double py) {
    display::magnify(state_.view, px, py, clientWidth(), clientHeight());
    rebuildTables();
    relayout();
}

void CanvasWidget::requestFullRepaint() {
    dirty_ = true;
    update();
}

void CanvasWidget::fullRepaintNow() {
    dirty_ = true;
    // dirty_ stays set, so setBusy(false) schedules the paint that catches up.
    if (busy_) return;  // rebuilt when the operation ends
    rebuild();
    if (isVisible())
        repaint();
    else
        update();
}

void CanvasWidget::setBusy(bool busy) {
    busy_ = busy;
    if (!busy && dirty_) update();
}

// During an operation the old image is returned even if it is stale. Fetch the reference anew for
// each use, since a rebuild after a size change replaces the image.
QImage& CanvasWidget::framebufferForFeedback() {
    if (dirty_ && !busy_) rebuild();
    return framebuffer_;
}

void CanvasWidget::resizeEvent(QResizeEvent*) { relayout(); }

void CanvasWidget::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0) return;
    const Axis axis = (e->modifiers() & Qt::ShiftModifier) ? Axis::Horizontal : Axis::Vertical;
    // One line step per event, whatever the size of the turn: 120 and 240 both scroll back once.
    scroll(axis, dy > 0 ? display::kScrollLineBack : display::kScrollLineForward);
}

void CanvasWidget::paintPicture(const display::CanvasRect& r) {
    if (!state_.picture.hasPicture || state_.view.previewMode) return;
    const display::DisplaySource src =
        display::prepareDisplay(state_.picture, state_.displayTables);
    display::Frame<uint32_t> frame{reinterpret_cast<uint32_t*>(framebuffer_.bits()),
                                   framebuffer_.bytesPerLine() / 4, framebuffer_.width(),
                                   framebuffer_.height()};
    display::paintTrueColour(src, state_.view, r, frame);
}

void CanvasWidget::paintRulers(QImage& img) {
    QPainter p(&img);
    p.fillRect(0, 0, img.width(), display::kRulerBand, Qt::white);
    p.fillRect(0, 0, display::kRulerBand, img.height(), Qt::white);
    p.setPen(Qt::black);
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.drawLine(19, img.height(), 19, 19);
    p.drawLine(19, 19, img.width(), 19);
    p.drawText(QRect(0, 1, 20, 12), Qt::AlignHCenter | Qt::AlignTop, display::kRulerUnitText);
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        const display::RulerMarks m = display::rulerMarks(state_.view, axis);
        // The end is pulled in by one towards the start: 10 to 15 draws up to 14, and 15 to 10
        // draws down to 11.
        for (const auto& t : m.ticks) {
            // `to` itself is not drawn.
            const int to = t.to > t.from ? t.to - 1 : t.to + 1;
            if (axis == Axis::Horizontal)
                p.drawLine(t.position, t.from, t.position, to);
            else
                p.drawLine(t.from, t.position, to, t.position);
        }
        const QFontMetrics fm(f);
        for (const auto& l : m.labels) {
            const QString text = QString::fromStdString(l.text);
            // drawText() expects the left end of the baseline, so a centred label 30 wide at x 100
            // starts at 85, and the ascent turns its top into a baseline.
            if (l.anchor == display::RulerLabel::Anchor::CentreTop)
                p.drawText(l.x - fm.horizontalAdvance(text) / 2, l.y + fm.ascent(), text);
            else
                p.drawText(l.x, l.y, text);
        }
    }
}

void CanvasWidget::rebuild() {
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    const QSize sz(std::max(1, clientWidth()), std::max(1, clientHeight()));
    if (framebuffer_.size() != sz) framebuffer_ = QImage(sz, QImage::Format_RGB32);
    framebuffer_.fill(state_.view.previewMode ? QColor(Qt::white) : QColor(192, 192, 192));
    paintPicture({0, 0, sz.width(), sz.height()});
    if (state_.view.rulersShown) paintRulers(framebuffer_);
    // The overlay comes last, so it lies over picture and rulers.
    if (overlay) overlay(framebuffer_);
    dirty_ = false;
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    if (dirty_ && !busy_) rebuild();
    QPainter painter(this);
    // Covers what the framebuffer does not reach, such as the corner between the bars or new space
    // gained by a resize during an operation.
    painter.fillRect(rect(), QColor(192, 192, 192));
    if (!framebuffer_.isNull()) painter.drawImage(0, 0, framebuffer_);
    // The canvas is a child window with a border.
    painter.setPen(Qt::darkGray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vistarel::gui
