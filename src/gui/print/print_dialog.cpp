/*
 * Collects placement, screen and gradation for printing the picture and passes them to the print
 * service as one set of options. The settings are the working store: the four measures are written
 * there on every edit, on cancelling and on accepting, and accept builds its options from them
 * rather than from the fields. The height normally follows the width through the proportional box.
 * Whether a screen button is checked decides between a halftone and a scaled picture. The
 * constructor fills the fields before it connects their signals, and that order matters.
 */
#include "gui/print/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <charconv>
#include <new>

#include "core/common/messages.h"
#include "core/print/gradation.h"
#include "core/print/print_job.h"
#include "core/settings/settings.h"
#include "gui/print/print_service.h"
#include "gui/shell/app_state.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

namespace {

using processing::ScreenType;

// "%4.2f" in the C locale.
QString measure(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    // to_chars writes no closing zero, so the returned pointer gives the length; 12.5 becomes
    // "12.50".
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    return s.rightJustified(4, ' ');
}

// A typed decimal; a comma counts as the decimal point, as people here write it.
double valueOf(const QLineEdit* e) {
    // "12,5" is parsed as 12.5.
    return settings::parseRealPrefix(e->text().replace(',', '.').toStdString());
}

QLineEdit* field(const char* id) {
    auto* e = new QLineEdit;
    e->setObjectName(id);
    e->setMaxLength(20);
    return e;
}

QRadioButton* screenButton(const char* id, const char* text) {
    auto* r = new QRadioButton(QString::fromUtf8(text));
    r->setObjectName(id);
    return r;
}

// Restores the cursor when the scope is left by an exception too. In accept it is destroyed before
// the catch block runs, so the message box there appears with the normal cursor.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

PrintPictureDialog::PrintPictureDialog(QWidget* parent, UiServices& ui, AppState& state,
                                       PrintService& service)
    : QDialog(parent), ui_(ui), state_(state), service_(service) {
    setObjectName("BILDDRUCK");
    setWindowTitle(QString::fromUtf8(msg::kPrintPicture));
    x0_ = field("4003");
    y0_ = field("4000");
    width_ = field("4002");
    height_ = field("4001");
    gradation_ = new QLineEdit;
    gradation_->setObjectName("4012");
    gradation_->setReadOnly(true);
    proportional_ = new QCheckBox(msg::kProportional);
    proportional_->setObjectName("4013");

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(msg::kPrintLeft), x0_);
    form->addRow(QString::fromUtf8(msg::kPrintTop), y0_);
    form->addRow(QString::fromUtf8(msg::kPrintWidth), width_);
    form->addRow(QString::fromUtf8(msg::kPrintHeight), height_);
    form->addRow(QString(), proportional_);

    auto* group = new QGroupBox(msg::kScreenGroup);
    auto* gl = new QVBoxLayout(group);
    dot_ = screenButton("4006", msg::kScreenDot);
    hline_ = screenButton("4007", msg::kScreenHLine);
    bayer_ = screenButton("4008", msg::kScreenBayer);
    vline_ = screenButton("4009", msg::kScreenVLine);
    fine_ = screenButton("4010", msg::kScreenFine);
    // Adding the buttons to this layout makes the group box their common parent, and radio buttons
    // of one parent exclude each other.
    for (auto* r : {dot_, hline_, bayer_, vline_, fine_}) gl->addWidget(r);
    loadGradation_ = new QPushButton(msg::kPrintLoadGradation);
    loadGradation_->setObjectName("4011");

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(msg::kOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName("1");
    ok->setDefault(true);
    buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintPictureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintPictureDialog::reject);

    auto* gradationRow = new QHBoxLayout;
    gradationRow->addWidget(gradation_);
    gradationRow->addWidget(loadGradation_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(gradationRow);
    layout->addWidget(buttons);

    const settings::Settings& s = state_.settings;
    x0_->setText(measure(s.printX0));
    y0_->setText(measure(s.printY0));
    width_->setText(measure(s.printDX));
    height_->setText(measure(s.printDY));
    // Older settings files name the program's folder here; a folder is no gradation file.
    const QString gradation = QString::fromStdString(s.gradationPath);
    // Only the field is blanked, the setting keeps its value. Printing reads the gradation path
    // from the setting and not from this field.
    gradation_->setText(QFileInfo(gradation).isDir() ? QString() : gradation);
    // The toggled signal is not connected yet, so the disabled height and its first calculation
    // are done by hand. The height loaded from the settings is thereby replaced by the
    // proportional one.
    proportional_->setChecked(true);
    height_->setEnabled(false);
    updateProportionalHeight();

    const bool grey = state_.picture.pictureType == document::PictureType::Grey;
    for (auto* r : {dot_, hline_, bayer_, vline_, fine_}) r->setEnabled(grey);
    loadGradation_->setEnabled(grey);
    // For other picture types no button is ever checked, and accept takes that as a print without
    // a halftone.
    if (grey) dot_->setChecked(true);

    // Must come after the fields are filled: storeFields reads all four, so an earlier connection
    // would have written the still empty ones over the settings at the first setText.
    for (auto* e : {x0_, y0_, width_, height_})
        connect(e, &QLineEdit::textChanged, this, [this] { storeFields(); });
    // Connected after storeFields and so called after it. The first call stores the new width with
    // the old height; the height set here then emits its own textChanged, which stores the
    // matching pair.
    connect(width_, &QLineEdit::textChanged, this, [this] {
        if (proportional_->isChecked()) updateProportionalHeight();
    });
    connect(proportional_, &QCheckBox::toggled, this, [this](bool on) {
        height_->setEnabled(!on);
        if (on) width_->setFocus();
    });
    connect(loadGradation_, &QPushButton::clicked, this, [this] { loadGradationFile(); });
}

void PrintPictureDialog::storeFields() {
    settings::Settings& s = state_.settings;
    s.printX0 = valueOf(x0_);
    s.printY0 = valueOf(y0_);
    s.printDX = valueOf(width_);
    s.printDY = valueOf(height_);
}

// The height passes through the field's text, so the stored and printed value is the one rounded
// to two decimals that the user sees.
void PrintPictureDialog::updateProportionalHeight() {
    height_->setText(measure(print::proportionalHeight(state_.picture, valueOf(width_))));
}

void PrintPictureDialog::loadGradationFile() {
    FileDialogRequest r;
    r.title = QString::fromUtf8(msg::kLoadGradation);
    const QString chosen = gradation_->text();
    // Starts in the folder of the gradation shown, or in the picture folder when none is.
    r.directory = chosen.isEmpty() ? QString::fromStdString(state_.settings.pictureDirectory)
                                   : QFileInfo(chosen).absolutePath();
    r.kinds = shell::kinds::Gra;
    r.mode = shell::DialogMode::Open;
    // Only the path is remembered, the file itself is read in accept. Cancelling the file dialog
    // leaves setting and field as they were.
    if (const auto path = ui_.fileDialog(r)) {
        state_.settings.gradationPath = path->toStdString();
        gradation_->setText(*path);
    }
}

// Cancelling and Esc keep the typed measures for the next time; only the printing is dropped.
void PrintPictureDialog::reject() {
    storeFields();
    QDialog::reject();
}

void PrintPictureDialog::accept() {
    storeFields();
    const settings::Settings& s = state_.settings;
    print::PrintOptions options;
    options.placement = {s.printX0, s.printY0, s.printDX, s.printDY};
    // No printer is chosen yet, so this check uses the default resolution of the options.
    // printPicture later puts in that of the chosen target.
    if (!print::placementValid(options.placement, options.resolution)) {
        ui_.message(QString::fromUtf8(msg::kPrintSizeRefused), BoxIcon::None, BoxButtons::Ok);
        width_->setFocus();
        // The one way out that leaves the dialog open, so that the size can be corrected.
        return;
    }
    try {
        WaitCursor wait;
        options.gradation = print::loadGradation(s.gradationPath);
        const bool halftone = dot_->isChecked() || vline_->isChecked() || hline_->isChecked() ||
                              bayer_->isChecked() || fine_->isChecked();
        // With no button checked the chain ends at Fine, which has no effect because printPicture
        // ignores the screen when halftone is false.
        options.screen = dot_->isChecked()     ? ScreenType::Dot
                         : vline_->isChecked() ? ScreenType::VLine
                         : hline_->isChecked() ? ScreenType::HLine
                         : bayer_->isChecked() ? ScreenType::Bayer
                                               : ScreenType::Fine;
        service_.printPicture(options, halftone, this);
    } catch (const std::bad_alloc&) {
        ui_.message(QString::fromUtf8(msg::kOutOfMemory), BoxIcon::None, BoxButtons::Ok);
    }
    // Reached after the out of memory message as well, and when no printer was chosen, since
    // printPicture returns nothing that would tell.
    QDialog::accept();
}

}  // namespace vistarel::gui
