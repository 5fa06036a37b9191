// Hourglass and a still canvas for the length of one picture operation; the progress window
// is closed on every way out, also when the operation runs out of memory.
#pragma once

#include <QApplication>

#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"

namespace vistarel::gui {

class BusyScope {
public:
    explicit BusyScope(MainWindow& w) : w_(w) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        w_.canvas()->setBusy(true);
    }
    ~BusyScope() {
        w_.progress().close();
        w_.canvas()->setBusy(false);
        QApplication::restoreOverrideCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainWindow& w_;
};

}  // namespace vistarel::gui
