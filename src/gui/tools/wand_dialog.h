// The magic wand's settings dialog "Zauberstabeinstellung" (ZAUBERDLG).
#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;

namespace vistarel::gui {

// "Zauberstabeinstellung": tolerance (0..255) and whether gradients are followed.
class WandDialog : public QDialog {
    Q_OBJECT
public:
    WandDialog(QWidget* parent, int& tolerance, int& gradients);
    void accept() override;

private:
    int& tolerance_;
    int& gradients_;
    QLineEdit* toleranceEdit_;
    QCheckBox* gradientsBox_;
};

}  // namespace vistarel::gui
