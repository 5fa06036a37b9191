#include "gui/shell/progress_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace vistarel::gui {

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const int done = (w - 1) * percent_ / 100;
    if (done > 1) p.fillRect(QRect(QPoint(1, 1), QPoint(done - 1, h - 2)), QColor(127, 0, 127));
    if (done < w - 1)
        p.fillRect(QRect(QPoint(std::max(done, 1), 1), QPoint(w - 2, h - 2)), Qt::white);
    p.setPen(Qt::black);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
    p.drawLine(0, h - 1, 0, 0);
    p.drawText(QRect(0, 2, w, h - 2), Qt::AlignHCenter | Qt::AlignTop,
               QString("%1 %").arg(percent_));
}

ProgressWindow::ProgressWindow(QWidget* owner) : QDialog(owner) {
    setObjectName("BAR");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    bar_ = new ProgressBar(this);
    const int s = fontMetrics().height();
    resize(s * 16, s * 3);
}

// The bar keeps a margin of one line height on each side, whatever width the title asks for.
void ProgressWindow::resizeEvent(QResizeEvent*) {
    const int s = fontMetrics().height();
    bar_->setGeometry(s, s, width() - 2 * s, s + 2);
}

bool BusyGuard::eventFilter(QObject*, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) escape_ = true;
            return true;
        case QEvent::ShortcutOverride:
            // Accepted, so that no shortcut (the main window's own Esc among them) takes the
            // key: the key press then comes here and Esc is recorded.
            e->accept();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Close:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

QtProgressBackend::~QtProgressBackend() { hide(); }

void QtProgressBackend::show(std::string_view title) {
    hide();
    window_ = new ProgressWindow(owner_);
    window_->setWindowTitle(QString::fromUtf8(title.data(), int(title.size())));
    guard_.clear();
    qApp->installEventFilter(&guard_);
    window_->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtProgressBackend::repaint(int percent) {
    if (!window_) return;
    window_->bar()->setPercent(percent);
    window_->bar()->repaint();
    // Let the window system deliver pending input to the guard (which records Esc).
    QApplication::processEvents();
}

bool QtProgressBackend::takeEscape() { return guard_.takeEscape(); }

void QtProgressBackend::hide() {
    if (window_) {
        qApp->removeEventFilter(&guard_);
        delete window_;
        window_ = nullptr;
    }
}

}  // namespace vistarel::gui
