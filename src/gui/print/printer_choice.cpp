/*
 * Builds a form with a target list, a file field and a copies box, and keeps the three consistent
 * while the user changes the target. The item data behind the list decides the kind of target, and
 * the other methods take it from there. A change of target runs targetChanged(), which enables
 * fields and rewrites the file name; accept() then holds the dialog open until a file target has a
 * usable path.
 */
#include "gui/print/printer_choice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

namespace {
// Negative, because the printers carry their list index 0, 1, 2 and so on as item data; a printer
// can therefore never be taken for a file entry.
constexpr int kPdf = -1, kPostScript = -2;  // item data of the two file entries
}

PrinterChoiceDialog::PrinterChoiceDialog(QWidget* parent, UiServices& ui,
                                         const QStringList& printers, const QString& fileStem)
    : QDialog(parent), ui_(ui), fileStem_(fileStem) {
    setObjectName("DRUCKZIEL");
    setWindowTitle(QString::fromUtf8(msg::kPrintTargetTitle));
    where_ = new QComboBox;
    where_->setObjectName("target");
    for (int i = 0; i < printers.size(); ++i) where_->addItem(printers[i], i);
    where_->addItem(QString::fromUtf8(msg::kPrintToPdf), kPdf);
    where_->addItem(QString::fromUtf8(msg::kPrintToPostScript), kPostScript);
    file_ = new QLineEdit;
    file_->setObjectName("file");
    file_->setMinimumWidth(file_->fontMetrics().averageCharWidth() * 40);
    copies_ = new QSpinBox;
    copies_->setObjectName("copies");
    copies_->setRange(1, 99);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(msg::kPrintTargetLabel), where_);
    form->addRow(QString::fromUtf8(msg::kPrintFileLabel), file_);
    form->addRow(QString::fromUtf8(msg::kPrintCopiesLabel), copies_);
    auto* buttons = new QDialogButtonBox;
    auto* ok =
        buttons->addButton(QString::fromUtf8(msg::kPrintButton), QDialogButtonBox::AcceptRole);
    ok->setObjectName("1");
    ok->setDefault(true);
    buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(where_, &QComboBox::currentIndexChanged, this, [this] { targetChanged(); });
    // The connection is made after the list is filled, so the first selection has not reached
    // targetChanged() yet. This call sets the fields for it; with no printers that is the PDF
    // entry.
    targetChanged();
}

PrinterChoiceDialog::Target PrinterChoiceDialog::target() const {
    const int d = where_->currentData().toInt();
    return d == kPdf          ? Target::PdfFile
           : d == kPostScript ? Target::PostScriptFile
                              : Target::Printer;
}

QString PrinterChoiceDialog::printerName() const {
    return target() == Target::Printer ? where_->currentText() : QString();
}

QString PrinterChoiceDialog::fileName() const { return file_->text().trimmed(); }

int PrinterChoiceDialog::copies() const { return copies_->value(); }

// The file field follows the kind of file: the proposed name, or the typed one with the
// extension of the kind chosen.
void PrinterChoiceDialog::targetChanged() {
    const Target t = target();
    file_->setEnabled(t != Target::Printer);
    // A PostScript file takes one job: further copies would only overwrite it.
    copies_->setEnabled(t != Target::PostScriptFile);
    // For a printer the disabled field keeps its text, so a typed name is still there when the
    // user goes back to a file target.
    if (t == Target::Printer) return;
    const QString ext = t == Target::PdfFile ? ".pdf" : ".ps";
    QString name = fileName();
    if (name.isEmpty()) name = fileStem_;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Drops the old extension with its dot: "plan.pdf" loses 4 characters and becomes "plan.ps"
    // for PostScript. Other endings stay, so "plan.v2" becomes "plan.v2.ps".
    if (suffix == "pdf" || suffix == "ps") name.chop(suffix.size() + 1);
    file_->setText(name + ext);
}

void PrinterChoiceDialog::accept() {
    if (target() != Target::Printer) {
        const QFileInfo f(fileName());
        // Refuses an empty name, a name that is itself a directory, and a file in a directory that
        // does not exist. Returning without the base accept() leaves the dialog open for a
        // correction.
        if (fileName().isEmpty() || f.isDir() || !QFileInfo(f.absolutePath()).isDir()) {
            ui_.message(QString::fromUtf8(msg::kPrintFileRefused), BoxIcon::None, BoxButtons::Ok);
            file_->setFocus();
            return;
        }
    }
    QDialog::accept();
}

}  // namespace vistarel::gui
