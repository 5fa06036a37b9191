// "Parameter" (PARAMDLG): pen width, rotation and rounding as edits, the fill switch as a check
// box.
#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;

namespace vistarel::gui {

struct AppState;

class ParameterDialog : public QDialog {
public:
    ParameterDialog(QWidget* parent, AppState& state);
    // The text of an edit as a number; a text that is not a number reads as 0.
    static double readNumber(const QString& text);

private:
    void accept() override;
    AppState& state_;
    QLineEdit* width_;
    QLineEdit* rotation_;
    QLineEdit* rounding_;
    QCheckBox* fill_;
};

// The parameters the shell keeps (pen width, fill switch, colours) into the drawing's record.
void syncDrawingParameters(AppState& state);

}  // namespace vistarel::gui
