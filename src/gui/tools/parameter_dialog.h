// "Parameter" (PARAMDLG): pen width, rotation and rounding as edits, the fill switch as a check
// box.
#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QCheckBox;
class QLabel;

namespace vistarel::gui {

struct AppState;

class ParameterDialog : public QDialog {
public:
    ParameterDialog(QWidget* parent, AppState& state);
    // The text of an edit as a number, with a decimal comma or point; nothing when the text is
    // not a number.
    static std::optional<double> readNumber(const QString& text);

private:
    // Takes the values only when every edit holds a number; else says which does not, below
    // the edits, and keeps the dialog open at that edit.
    void accept() override;
    AppState& state_;
    QLineEdit* width_;
    QLineEdit* rotation_;
    QLineEdit* rounding_;
    QCheckBox* fill_;
    QLabel* error_;
};

// The parameters the shell keeps (pen width, fill switch, colours) into the drawing's record.
void syncDrawingParameters(AppState& state);

}  // namespace vistarel::gui
