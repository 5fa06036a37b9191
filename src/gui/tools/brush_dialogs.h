// "Pinsel Parameter" (brush, spray, mask brush) and "Schwammeinstellung" (sponge).
#pragma once

#include <QDialog>

#include "core/tools/brush.h"

class QLineEdit;
class QRadioButton;
class QCheckBox;

namespace vistarel::gui {

class UiServices;

class BrushDialog : public QDialog {
    Q_OBJECT
public:
    BrushDialog(QWidget* parent, UiServices& ui, tools::BrushSettings& settings);
    void accept() override;

private:
    void sizeChanged();
    UiServices& ui_;
    tools::BrushSettings& settings_;
    QLineEdit* size_;
    QLineEdit* coverage_;
    QLineEdit* spray_;
    QRadioButton* rect_;
    QRadioButton* elli_;
    QCheckBox* soft_;
    QCheckBox* continuous_;
};

class SpongeDialog : public QDialog {
    Q_OBJECT
public:
    SpongeDialog(QWidget* parent, UiServices& ui, tools::BrushSettings& settings);
    void accept() override;

private:
    void sizeChanged();
    UiServices& ui_;
    tools::BrushSettings& settings_;
    QLineEdit* size_;
    QLineEdit* coverage_;
    QRadioButton* rect_;
    QRadioButton* elli_;
    QCheckBox* soft_;
};

}  // namespace vistarel::gui
