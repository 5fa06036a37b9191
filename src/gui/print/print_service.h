// Printing the picture: the printer choice, the abort window "PRINTDLG" and the copies.
//
// Where a print goes:
//   - a CUPS printer: our own PostScript job, handed to `lp` with an argument list (the
//     printer's name is one argument, never part of a command line a shell would read);
//   - a PostScript file: the same PostScript job, saved;
//   - a PDF file: the halftone bitmap, or the picture scaled, painted through QPrinter.
// The printer choice ("Drucken", gui/print/printer_choice.h) offers all three side by side.
// Each copy is one job. The abort window stays up while the copies go out; a click on its
// button (or Esc) stops the copy under way and every later one.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/print/print_job.h"

class QPrinter;
class QProcess;

namespace vistarel::gui {

class MainWindow;

struct PrintTarget {
    enum class Kind { Cups, PostScriptFile, Device };
    Kind kind = Kind::Device;
    QString printerName;                // Cups
    QString fileName;                   // PostScriptFile
    std::shared_ptr<QPrinter> printer;  // Device
    print::Resolution resolution;
    int copies = 1;
};

// "PRINTDLG": caption "Vistarel", "Ausdruck Abbrechen", button "Abbrechen". Any command in it
// sets the cancel flag.
class AbortWindow : public QDialog {
    Q_OBJECT
public:
    AbortWindow(QWidget* owner, bool& cancelFlag);
    void reject() override;

private:
    bool& cancel_;
};

class PrintService : public QObject {
    Q_OBJECT
public:
    explicit PrintService(MainWindow& window);

    // The print dialog; nothing when the user cancels it. Replaceable for tests.
    std::function<std::optional<PrintTarget>(QWidget* owner)> choosePrinter;
    // The program that takes a job for a CUPS printer on its standard input.
    QString lpProgram = QStringLiteral("lp");
    // Called whenever the abort procedure looks (tests press the abort button here).
    std::function<void()> onAbortPoll;

    // Prints the current picture: halftoned with the options' screen and gradation when
    // `halftone`, else scaled. The abort window belongs to `owner` (the modal print dialog).
    void printPicture(print::PrintOptions options, bool halftone, QWidget* owner);
    // Prints the drawing at the factor with its origin at (originXmm, originYmm) from the top
    // left corner of the sheet, drawn with the objects' own pens and fills.
    void printDrawing(double factor, int64_t originXmm, int64_t originYmm, QWidget* owner);
    bool cancelled() const { return cancel_; }

private:
    // A PostScript job to a CUPS printer (one lp job per copy) or to its file; failures are
    // reported.
    void deliverPostScript(const PrintTarget& target, const std::string& job);
    std::optional<PrintTarget> defaultChoosePrinter(QWidget* owner);
    bool abortProc();
    // One copy to lp; false when it could not be handed over (not when cancelled).
    bool sendToLp(const std::string& job, const QString& printer);
    void reportFailure();

    MainWindow& window_;
    bool cancel_ = false;
};

}  // namespace vistarel::gui
