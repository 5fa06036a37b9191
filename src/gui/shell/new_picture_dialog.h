// "Bild einrichten": size and type of a new, white picture.
#pragma once

#include <QDialog>

#include "core/document/picture.h"

class QLineEdit;
class QRadioButton;

namespace vistarel::gui {

class UiServices;

class NewPictureDialog : public QDialog {
    Q_OBJECT
public:
    // Accepted sizes: what the size check admits.
    static constexpr int kMaxWidth = 2047;
    static constexpr int kMaxHeight = 4095;

    NewPictureDialog(QWidget* parent, UiServices& ui, const document::Picture& current);
    document::PictureType chosenType() const { return type_; }
    int chosenWidth() const { return width_; }
    int chosenHeight() const { return height_; }

    void accept() override;

private:
    bool takeField(QLineEdit* field, int max, int& out);
    UiServices& ui_;
    QLineEdit* widthEdit_;
    QLineEdit* heightEdit_;
    QRadioButton* bw_;
    QRadioButton* grey_;
    QRadioButton* palette_;
    QRadioButton* colour_;
    document::PictureType type_ = document::PictureType::TrueColour;
    int width_ = 0, height_ = 0;
};

}  // namespace vistarel::gui
