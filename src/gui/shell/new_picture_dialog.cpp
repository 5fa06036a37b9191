/*
 * Asks for the size and type of a new picture and gives them back as checked values. The
 * constructor presets the fields from the current picture, or with 300 by 400 in true colour when
 * there is none. OK leads to accept(), which passes each field through takeField() and closes the
 * dialog only when both are in range. Read the chosen values only after the dialog was accepted: a
 * good width is already stored when the height is then refused.
 */
#include "gui/shell/new_picture_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "core/common/messages.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using document::PictureType;

namespace {
// Pads with trailing blanks to four characters, so 300 becomes "300 "; takeField() trims them off
// again before converting.
QString leftAligned(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-4d", v);
    return QString::fromLatin1(buf);
}
}  // namespace

NewPictureDialog::NewPictureDialog(QWidget* parent, UiServices& ui, const document::Picture& cur)
    : QDialog(parent), ui_(ui) {
    setObjectName("BILDNEU");
    setWindowTitle(msg::kNewPictureTitle);
    auto* form = new QFormLayout;
    widthEdit_ = new QLineEdit;
    widthEdit_->setObjectName("14004");
    widthEdit_->setMaxLength(8);
    heightEdit_ = new QLineEdit;
    heightEdit_->setObjectName("14002");
    heightEdit_->setMaxLength(8);
    form->addRow(msg::kNewPictureWidth, widthEdit_);
    form->addRow(msg::kNewPictureHeight, heightEdit_);

    auto* group = new QGroupBox(msg::kNewPictureFormat);
    auto* gl = new QVBoxLayout(group);
    bw_ = new QRadioButton(msg::kNewPictureBlackWhite);
    bw_->setObjectName("14005");
    grey_ = new QRadioButton(msg::kNewPictureGrey);
    grey_->setObjectName("14006");
    palette_ = new QRadioButton(msg::kNewPicturePalette);
    palette_->setObjectName("14007");
    // Shown but not selectable, which is why accept() has no case for it.
    palette_->setEnabled(false);
    colour_ = new QRadioButton(msg::kNewPictureTrueColour);
    colour_->setObjectName("14008");
    // The common parent makes the four buttons exclude each other, so checking one unchecks the
    // rest.
    for (auto* r : {bw_, grey_, palette_, colour_}) gl->addWidget(r);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(msg::kOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName("14010");
    ok->setDefault(true);
    auto* cancel = buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName("14011");
    // Goes to this class's accept(), so that the range check stands between OK and the closing of
    // the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &NewPictureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(buttons);

    if (cur.hasPicture) {
        widthEdit_->setText(leftAligned(cur.descriptor.width));
        heightEdit_->setText(leftAligned(cur.descriptor.height));
        switch (cur.pictureType) {
            case PictureType::BlackWhite:
                bw_->setChecked(true);
                break;
            case PictureType::Grey:
                grey_->setChecked(true);
                break;
            // Every other type, a palette picture included, presets true colour.
            default:
                colour_->setChecked(true);
                break;
        }
    } else {
        widthEdit_->setText("300");
        heightEdit_->setText("400");
        colour_->setChecked(true);
    }
}

// Writes out only on success. With max 2047, " 2047 " gives 2047, while "0", "2048", "12a" and an
// empty field bring the message, and the field is emptied and focused for a new entry.
bool NewPictureDialog::takeField(QLineEdit* field, int max, int& out) {
    bool ok = false;
    const int v = field->text().trimmed().left(8).toInt(&ok);
    if (ok && v >= 1 && v <= max) {
        out = v;
        return true;
    }
    ui_.message(msg::kSizeRange, BoxIcon::None, BoxButtons::Ok);
    field->clear();
    field->setFocus();
    return false;
}

void NewPictureDialog::accept() {
    // The width goes first, so when both fields are wrong only the width is reported; returning
    // without QDialog::accept() keeps the dialog open.
    if (!takeField(widthEdit_, kMaxWidth, width_)) return;
    if (!takeField(heightEdit_, kMaxHeight, height_)) return;
    type_ = bw_->isChecked()     ? PictureType::BlackWhite
            : grey_->isChecked() ? PictureType::Grey
                                 : PictureType::TrueColour;
    QDialog::accept();
}

}  // namespace vistarel::gui
