/*
 * Edits a tolerance and a gradient switch that belong to the caller. The constructor fills the
 * controls from the two references and accept() writes them back, so both variables must outlive
 * the dialog; rejecting leaves them as they were.
 */
#include "gui/tools/wand_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/messages.h"

namespace vistarel::gui {

WandDialog::WandDialog(QWidget* parent, int& tolerance, int& gradients)
    : QDialog(parent), tolerance_(tolerance), gradients_(gradients) {
    setObjectName("ZAUBERDLG");
    setWindowTitle(msg::kWandTitle);
    toleranceEdit_ = new QLineEdit(QString::number(tolerance));
    toleranceEdit_->setObjectName("16002");
    toleranceEdit_->setMaxLength(6);
    gradientsBox_ = new QCheckBox(msg::kWandGradients);
    gradientsBox_->setObjectName("16003");
    // Any value other than 0 ticks the box, and accepting turns it into exactly 1.
    gradientsBox_->setChecked(gradients != 0);
    auto* row = new QHBoxLayout;
    row->addWidget(toleranceEdit_);
    row->addWidget(new QLabel(msg::kWandTolerance));
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(msg::kWandOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName("16001");
    ok->setDefault(true);
    buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole)->setObjectName("16000");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(gradientsBox_);
    layout->addWidget(buttons);
}

void WandDialog::accept() {
    gradients_ = gradientsBox_->isChecked() ? 1 : 0;
    bool ok = false;
    // The number is read as 64 bits and limited before it is narrowed to int. Typing 300 gives 255
    // and -5 gives 0, while 12.5 does not parse as a whole number.
    const qlonglong v = toleranceEdit_->text().trimmed().toLongLong(&ok);
    // Text that is no number keeps the tolerance as it was.
    if (ok) tolerance_ = static_cast<int>(std::clamp<qlonglong>(v, 0, 255));
    QDialog::accept();
}

}  // namespace vistarel::gui
