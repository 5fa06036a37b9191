// "Bild drucken" (BILDDRUCK): place the picture on the page in millimetres, choose the screen
// and the gradation of a grey picture, and print.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vistarel::gui {

struct AppState;
class PrintService;
class UiServices;

class PrintPictureDialog : public QDialog {
    Q_OBJECT
public:
    PrintPictureDialog(QWidget* parent, UiServices& ui, AppState& state, PrintService& service);
    void accept() override;
    void reject() override;

private:
    void storeFields();
    void updateProportionalHeight();
    void loadGradationFile();

    UiServices& ui_;
    AppState& state_;
    PrintService& service_;
    QLineEdit* x0_;
    QLineEdit* y0_;
    QLineEdit* width_;
    QLineEdit* height_;
    QLineEdit* gradation_;
    QCheckBox* proportional_;
    QRadioButton* dot_;
    QRadioButton* hline_;
    QRadioButton* bayer_;
    QRadioButton* vline_;
    QRadioButton* fine_;
    QPushButton* loadGradation_;
};

}  // namespace vistarel::gui
