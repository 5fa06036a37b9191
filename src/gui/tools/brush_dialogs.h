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
    bool forced_ = false;  // the size field holds 1 or 2: rectangle and hard edge forced
    bool chosenRect_ = false;
    bool chosenSoft_ = false;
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
    bool forced_ = false;  // the size field holds 1: rectangle forced
    bool chosenRect_ = false;
};

}  // namespace vistarel::gui
