// The text tool's dialog "Texteingabe" (TEXTDIALOG): the text and the angle.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace vistarel::gui {

// Accepted only with a text that is not empty; then text holds at most 99 characters and
// angle the typed angle limited to -360..360 (0 for anything that is no number).
class TextDialog : public QDialog {
    Q_OBJECT
public:
    TextDialog(QWidget* parent, std::string& text, float& angle);
    void accept() override;

private:
    std::string& text_;
    float& angle_;
    QLineEdit* textEdit_;
    QLineEdit* angleEdit_;
};

}  // namespace vistarel::gui
