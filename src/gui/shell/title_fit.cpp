/*
 * Measures a dialog's title as its Show event passes by and widens the dialog if the title does
 * not fit.
 */
#include "gui/shell/title_fit.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

namespace vistarel::gui {

namespace {
// Icon, minimise/maximise/close buttons and the bar's margins of common window managers.
constexpr int kTitleBarChrome = 120;
}  // namespace

int titleBarWidth(const QWidget& window, const QString& title) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarChrome;
}

bool TitleFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    const int need = titleBarWidth(*dialog, dialog->windowTitle());
    if (dialog->width() < need) {
        // The maximum goes up first: a resize is held within the size limits, so a dialog of fixed
        // width would stay too narrow.
        if (dialog->maximumWidth() < need) dialog->setMaximumWidth(need);
        dialog->setMinimumWidth(need);
        dialog->resize(need, dialog->height());
    }
    // False lets the Show event go on to the dialog.
    return false;
}

}  // namespace vistarel::gui
