// "Drucken" (DRUCKZIEL): where a print goes. The printers the system's print service knows, a
// PDF file and a PostScript file are offered side by side, with the number of copies; the
// PostScript file is our own job as a PostScript printer would get it.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vistarel::gui {

class UiServices;

class PrinterChoiceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Target { Printer, PdfFile, PostScriptFile };

    // printers: the print service's queues, the default one first when there is one.
    // fileStem: the path, without extension, that the file targets propose.
    PrinterChoiceDialog(QWidget* parent, UiServices& ui, const QStringList& printers,
                        const QString& fileStem);
    Target target() const;
    QString printerName() const;  // Printer
    QString fileName() const;     // the file targets
    int copies() const;
    void accept() override;

private:
    void targetChanged();
    UiServices& ui_;
    QString fileStem_;
    QComboBox* where_;
    QLineEdit* file_;
    QSpinBox* copies_;
};

}  // namespace vistarel::gui
