/*
 * Builds a small form for a text and an angle that belong to the caller, and writes both back when
 * it is accepted. The members are references, so the caller's variables must outlive the dialog.
 * The angle edit starts with the caller's value and the text edit starts empty. Rejecting by the
 * cancel button writes nothing.
 */
#include "gui/tools/text_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/common/messages.h"
#include "core/tools/text_tool.h"

namespace vistarel::gui {

TextDialog::TextDialog(QWidget* parent, std::string& text, float& angle)
    : QDialog(parent), text_(text), angle_(angle) {
    setObjectName("TEXTDIALOG");
    setWindowTitle(msg::kTextTitle);
    textEdit_ = new QLineEdit;
    textEdit_->setObjectName("15002");
    textEdit_->setMaxLength(static_cast<int>(tools::kMaxTextCharacters));
    textEdit_->setMinimumWidth(320);
    // A NaN or infinite angle is shown as 0, since converting such a float to int is undefined.
    const float shown = std::isfinite(angle) ? angle : 0.0f;
    // The fraction is cut off toward zero and the number padded on the right to three places, so
    // 45.7 is shown as 45 and one space.
    angleEdit_ = new QLineEdit(QString::asprintf("%-3d", static_cast<int>(shown)));
    angleEdit_->setObjectName("15003");
    angleEdit_->setMaxLength(12);
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(new QLabel(msg::kTextAngle));
    angleRow->addWidget(angleEdit_);
    angleRow->addWidget(new QLabel(msg::kTextDegrees));
    angleRow->addStretch(1);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(msg::kTextOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName("15001");
    ok->setDefault(true);
    buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole)->setObjectName("15000");
    // accept() is virtual, so this pointer to the base method still runs the override below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textEdit_);
    layout->addLayout(angleRow);
    layout->addWidget(buttons);
    textEdit_->setFocus();
}

void TextDialog::accept() {
    // Both results are written before the test for an empty text, so the angle may have changed
    // even when the dialog ends as rejected; callers go by the result.
    angle_ = tools::parseAngle(angleEdit_->text().toStdString());
    text_ = tools::limitText(textEdit_->text().toStdString());
    // Without a text there is nothing to place: the dialog ends as if cancelled.
    if (text_.empty())
        QDialog::reject();
    else
        QDialog::accept();
}

}  // namespace vistarel::gui
