/*
 * Lets the user set a magnification and a page origin, shows the printed size these give, and
 * hands the values to the print service. The extent of the drawing is taken once at construction,
 * so afterwards the shown size follows the factor field alone. The origin fields start from the
 * shared settings and are read back only at printing. Nothing typed here goes into the settings.
 */
#include "gui/print/drawing_print_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "core/common/messages.h"
#include "core/settings/settings.h"
#include "gui/print/print_service.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

namespace {

// "%4.1f" in the C locale.
QString measure(double v) {
    // The largest double has 309 digits before the point; with sign, point and one decimal that is
    // 312 characters, so every value fits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    // to_chars writes no closing zero, so the length comes from the returned pointer. 5 becomes
    // "5.0", padded to " 5.0".
    return QString::fromLatin1(buf, int(r.ptr - buf)).rightJustified(4, ' ');
}

// The field as the core reads it; a comma counts as the decimal point, as people here write it.
std::string textOf(const QLineEdit* e) { return e->text().replace(',', '.').toStdString(); }

// The field is made without a parent; the layout it is added to gives it one, which then deletes
// it.
QLineEdit* field(const char* id) {
    auto* e = new QLineEdit;
    e->setObjectName(id);
    e->setMaxLength(8);
    return e;
}

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

PrintDrawingDialog::PrintDrawingDialog(QWidget* parent, AppState& state, PrintService& service)
    : QDialog(parent),
      state_(state),
      service_(service),
      reach_(print::drawingReach(state.drawing)) {
    setObjectName("VMGDD");
    setWindowTitle(QString::fromUtf8(msg::kPrintDrawing));
    factor_ = field("7005");
    originX_ = field("7006");
    originY_ = field("7007");
    width_ = new QLabel;
    width_->setObjectName("7002");
    height_ = new QLabel;
    height_->setObjectName("7009");

    auto* group = new QGroupBox(QString::fromUtf8(msg::kDrawingSizeGroup));
    group->setObjectName("7008");
    auto* grid = new QGridLayout(group);
    grid->addWidget(label(msg::kDrawingFactor), 0, 0);
    grid->addWidget(factor_, 0, 1);
    grid->addWidget(label(msg::kDrawingFactorMax), 0, 2);
    grid->addWidget(label(msg::kDrawingHorizontal), 1, 0);
    grid->addWidget(width_, 1, 1);
    grid->addWidget(label(msg::kDrawingMm), 1, 2);
    grid->addWidget(label(msg::kDrawingVertical), 2, 0);
    grid->addWidget(height_, 2, 1);
    grid->addWidget(label(msg::kDrawingMm), 2, 2);

    auto* origin = new QGridLayout;
    origin->addWidget(label(msg::kDrawingOrigin), 0, 0);
    origin->addWidget(originX_, 0, 1);
    origin->addWidget(label(msg::kDrawingMmHorizontal), 0, 2);
    origin->addWidget(originY_, 1, 1);
    origin->addWidget(label(msg::kDrawingMmVertical), 1, 2);

    auto* printButton = new QPushButton(QString::fromUtf8(msg::kDrawingPrintButton));
    printButton->setObjectName("7004");
    printButton->setDefault(true);
    auto* closeButton = new QPushButton(QString::fromUtf8(msg::kDrawingCloseButton));
    closeButton->setObjectName("7001");
    connect(printButton, &QPushButton::clicked, this, &PrintDrawingDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &PrintDrawingDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(origin);
    layout->addLayout(buttons);

    // The texts are set before the signal is connected, so the first size has to be computed by
    // the explicit showSize call.
    factor_->setText("1");
    originX_->setText(measure(state_.settings.printX0));
    originY_->setText(measure(state_.settings.printY0));
    showSize();
    connect(factor_, &QLineEdit::textChanged, this, [this] { showSize(); });
    factor_->setFocus();
}

// Runs on each change of the factor, so it also sees half-typed and empty texts.
void PrintDrawingDialog::showSize() {
    const print::PrintedSize s = print::printedSize(reach_, print::readFactor(textOf(factor_)),
                                                    print::resolutionRatio(state_.picture));
    width_->setText(measure(s.widthMm));
    height_->setText(measure(s.heightMm));
}

// Also runs on Enter, as the print button is the default. The fields are read afresh here, through
// the same readFactor that showSize uses, so the print matches the size shown.
void PrintDrawingDialog::accept() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    service_.printDrawing(print::readFactor(textOf(factor_)), print::readOriginMm(textOf(originX_)),
                          print::readOriginMm(textOf(originY_)), this);
    QApplication::restoreOverrideCursor();
    // The dialog closes as "Abbrechen" does: nothing is stored.
    QDialog::reject();
}

}  // namespace vistarel::gui
