// "Grafik drucken" (VMGDD): the magnification, the printed size it gives, the origin on the
// page, and "Drucken".
#pragma once

#include <QDialog>

#include "core/print/drawing_print.h"

class QLabel;
class QLineEdit;

namespace vistarel::gui {

struct AppState;
class PrintService;

class PrintDrawingDialog : public QDialog {
    Q_OBJECT
public:
    PrintDrawingDialog(QWidget* parent, AppState& state, PrintService& service);
    // "Drucken": prints and closes.
    void accept() override;

private:
    void showSize();

    AppState& state_;
    PrintService& service_;
    print::DrawingReach reach_;
    QLineEdit* factor_;
    QLabel* width_;
    QLabel* height_;
    QLineEdit* originX_;
    QLineEdit* originY_;
};

}  // namespace vistarel::gui
