/*
 * Sends the picture or the drawing to a printer or a file. A chosen target leads to one of two
 * routes: PostScript text, piped to lp or written to a file, or a QPainter on a QPrinter for PDF.
 * Everything runs on the GUI thread, so a small modeless window can stop a job only while
 * abortProc processes events. That window and the service share one cancel flag, which each job
 * clears before showing the window. Running out of memory while preparing a picture leaves as
 * bad_alloc for the caller to report.
 */
#include "gui/print/print_service.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/print/drawing_print.h"
#include "core/vector/render.h"
#include "gui/print/drawing_painter.h"
#include "gui/print/printer_choice.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using document::PictureType;

namespace {

// Cutting the job into pieces lets abortProc run between them: 150000 bytes go out as 65536, 65536
// and 18928.
constexpr qint64 kLpChunk = 64 * 1024;

// The halftone as a 1-bit image: index 0 black, 1 white, as the bits are.
QImage halftoneImage(const print::HalftoneBitmap& b) {
    QImage img(int(b.box.width), int(b.box.height), QImage::Format_Mono);
    // QImage reports a failed allocation as a null image and does not throw, so it is turned into
    // the exception the picture dialog catches.
    if (img.isNull()) throw std::bad_alloc();
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The division drops a remainder, so the copy counts on a box width that is a multiple of 8:
    // 1600 dots are 200 bytes.
    const size_t rowBytes = b.box.width / 8;
    // The bitmap is stored bottom row first and QImage top row first: of 100 rows, storage row 99
    // becomes image row 0.
    for (uint32_t y = 0; y < b.box.height; ++y)
        std::copy_n(b.storageRow(b.box.height - 1 - y), rowBytes, img.scanLine(int(y)));
    return img;
}

// The picture as it is, for the printer to scale.
QImage pictureImage(const document::Picture& p) {
    const int w = int(p.width()), h = int(p.height());
    // True colour keeps this format, as its rows are copied byte for byte in blue, green, red
    // order.
    QImage::Format f = QImage::Format_BGR888;
    if (p.pictureType == PictureType::BlackWhite)
        f = QImage::Format_Mono;
    else if (p.pictureType != PictureType::TrueColour)
        f = QImage::Format_Indexed8;
    QImage img(w, h, f);
    if (img.isNull()) throw std::bad_alloc();
    if (p.pictureType == PictureType::BlackWhite) {
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    } else if (f == QImage::Format_Indexed8) {
        // All 256 entries are filled, so every possible pixel byte has a colour.
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            const auto e = p.paletteEntry(size_t(i));
            table[i] = qRgb(e.red, e.green, e.blue);
        }
        img.setColorTable(table);
    }
    // The bytes that carry pixels, without padding. A row 13 pixels wide takes 2 bytes in black
    // and white, 39 in true colour and 13 otherwise.
    const size_t rowBytes = p.pictureType == PictureType::BlackWhite   ? (size_t(w) + 7) / 8
                            : p.pictureType == PictureType::TrueColour ? 3 * size_t(w)
                                                                       : size_t(w);
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes. Unlike the
    // halftone, the rows are already in top to bottom order.
    for (int y = 0; y < h; ++y) std::copy_n(p.pictureRow(size_t(y)), rowBytes, img.scanLine(y));
    return img;
}

}  // namespace

// Keeps a reference to the caller's flag, so the flag must outlive the window. The window stops
// nothing itself; the printing code notices the flag at its next poll.
AbortWindow::AbortWindow(QWidget* owner, bool& cancelFlag) : QDialog(owner), cancel_(cancelFlag) {
    setObjectName("PRINTDLG");
    setWindowTitle(msg::kTitle);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(msg::kPrintAbortText)));
    auto* button = new QPushButton(QString::fromUtf8(msg::kPrintAbortButton));
    button->setObjectName("2");
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { cancel_ = true; });
}

// Esc and the window's close button end up here. The base class is not called, so the window stays
// visible until the printing function returns and destroys it.
void AbortWindow::reject() { cancel_ = true; }

// The main window is the parent and therefore deletes the service.
PrintService::PrintService(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName("printService");
    // Both print functions ask through this callable, so assigning another one replaces the
    // dialog. The default captures this and is valid as long as the service.
    choosePrinter = [this](QWidget* owner) { return defaultChoosePrinter(owner); };
}

// The printers of the system's print service (the default one first), a PDF file and a
// PostScript file, offered in our own dialog: Qt's print dialog has no PostScript output.
std::optional<PrintTarget> PrintService::defaultChoosePrinter(QWidget* owner) {
    QStringList printers;
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (!standard.isEmpty()) printers << standard;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name != standard) printers << name;
    const AppState& state = window_.state();
    const QString folder = QString::fromStdString(state.settings.pictureDirectory);
    const QString title = QString::fromStdString(state.fileTitle);
    // The suggested path has no extension: the title "a.b.tif" gives "a.b", and a picture without
    // a title gives "vistarel".
    const QString stem = QDir(existingFolder(folder))
                             .filePath(title.isEmpty() ? QStringLiteral("vistarel")
                                                       : QFileInfo(title).completeBaseName());
    PrinterChoiceDialog dlg(owner ? owner : &window_, window_.ui(), printers, stem);
    if (window_.ui().runDialog(dlg) != QDialog::Accepted) return std::nullopt;
    PrintTarget t;
    t.copies = dlg.copies();
    switch (dlg.target()) {
        case PrinterChoiceDialog::Target::Printer: {
            // This printer object exists only to be asked for its resolution. The job itself goes
            // to lp as PostScript computed for that resolution.
            const QPrinter printer(QPrinterInfo::printerInfo(dlg.printerName()),
                                   QPrinter::HighResolution);
            t.kind = PrintTarget::Kind::Cups;
            t.printerName = dlg.printerName();
            t.resolution = {printer.resolution(), printer.resolution()};
            break;
        }
        case PrinterChoiceDialog::Target::PostScriptFile:
            t.kind = PrintTarget::Kind::PostScriptFile;
            t.fileName = dlg.fileName();
            t.copies = 1;
            break;
        case PrinterChoiceDialog::Target::PdfFile: {
            // Shared ownership keeps the device alive in the returned target after this function
            // ends.
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setFullPage(true);  // page coordinates from the corner of the sheet
            printer->setDocName(msg::kTitle);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(dlg.fileName());
            // A PDF carries the halftone at the resolution a plain printer would get.
            printer->setResolution(print::kDefaultPrintDpi);
            t.kind = PrintTarget::Kind::Device;
            t.printer = printer;
            break;
        }
    }
    return t;
}

// True means go on, false means stop. The flag is read again after the events, because a click on
// the abort button is delivered inside processEvents. Once set it stays set until the next job
// clears it.
bool PrintService::abortProc() {
    if (onAbortPoll) onAbortPoll();
    if (!cancel_) QApplication::processEvents();
    return !cancel_;
}

// Pipes one job into lp and returns false only for a failure. A job stopped by the user returns
// true.
bool PrintService::sendToLp(const std::string& job, const QString& printer) {
    QProcess lp;
    lp.setProgram(lpProgram);
    lp.setArguments({QStringLiteral("-d"), printer, QStringLiteral("-t"), msg::kTitle});
    lp.setStandardOutputFile(QProcess::nullDevice());
    lp.start(QIODevice::WriteOnly);
    if (!lp.waitForStarted()) return false;
    for (size_t done = 0; done < job.size();) {
        const qint64 n = std::min<qint64>(kLpChunk, qint64(job.size() - done));
        lp.write(job.data() + done, n);
        done += size_t(n);
        // Waits in steps of at most 100 ms so that a slow lp cannot block the abort button. The
        // break leaves only this inner loop; the test below then sees the same flag and ends the
        // job.
        while (lp.bytesToWrite() > 0 && lp.state() == QProcess::Running)
            if (!lp.waitForBytesWritten(100) && !abortProc()) break;
        if (!abortProc()) {
            // Stopped before the end of its input, lp submits nothing.
            lp.kill();
            lp.waitForFinished();
            // Stopping is no failure: false would make deliverPostScript show the error message.
            return true;
        }
        // lp ended before taking all its input; its exit status below decides what is reported.
        if (lp.state() != QProcess::Running) break;
    }
    // Gives lp the end of its input, without which it would go on reading and the wait below would
    // not return.
    lp.closeWriteChannel();
    lp.waitForFinished(-1);
    // An exit code means something only after a normal exit, so both are tested.
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

void PrintService::reportFailure() {
    window_.ui().message(QString::fromUtf8(msg::kPrintFailed), BoxIcon::None, BoxButtons::Ok);
}

void PrintService::deliverPostScript(const PrintTarget& target, const std::string& job) {
    if (target.kind == PrintTarget::Kind::Cups) {
        // Each copy is a complete lp job of its own. The first failure ends the loop, so the
        // message appears once.
        for (int copy = 0; copy < target.copies; ++copy) {
            if (!abortProc()) continue;  // later copies stop at once
            if (!sendToLp(job, target.printerName)) {
                reportFailure();
                break;
            }
        }
        return;
    }
    // A file takes one job; further copies would only overwrite it.
    if (!abortProc()) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(job.data());
    if (!common::writeFileAtomically(target.fileName.toStdString(),
                                     std::span<const uint8_t>(bytes, job.size())))
        window_.ui().message(QString::fromUtf8(msg::kSaveFailed), BoxIcon::None, BoxButtons::Ok);
}

void PrintService::printDrawing(double factor, int64_t originXmm, int64_t originYmm,
                                QWidget* owner) {
    const AppState& state = window_.state();
    std::optional<PrintTarget> target = choosePrinter(owner);
    if (!target) return;
    print::Resolution resolution = target->resolution;
    // For a painted target the QPrinter's own resolution counts, as the viewport must be in the
    // pixels the painter uses.
    if (target->kind == PrintTarget::Kind::Device)
        resolution = {target->printer->resolution(), target->printer->resolution()};
    const print::DrawingViewport viewport =
        print::drawingViewport(state.picture, factor, originXmm, originYmm, resolution);

    // A job stopped earlier leaves the flag set, and without this the new one would end at its
    // first poll.
    cancel_ = false;
    AbortWindow abortWindow(owner ? owner : &window_, cancel_);
    abortWindow.show();
    // Lets the abort window paint itself before the work below occupies the thread.
    QApplication::processEvents();

    if (target->kind != PrintTarget::Kind::Device) {
        deliverPostScript(
            *target,
            print::postScriptJob(print::drawingPostScript(state.drawing, viewport), resolution));
        return;
    }
    QPrinter& printer = *target->printer;
    QPainter painter;
    // Polled before begin, so that a job stopped this early does not open the output.
    if (!abortProc()) return;
    if (!painter.begin(&printer)) {
        reportFailure();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int copy = 0; copy < target->copies; ++copy) {
        // begin has already opened the first page, so three copies need only two new pages.
        if (copy > 0) printer.newPage();
        // The only poll while painting: a page once begun is drawn to its end, and stopping takes
        // effect at the next copy.
        if (!abortProc()) {
            printer.abort();
            break;
        }
        DrawingPainter backend(painter, paperMappingOf(viewport));
        vector::RenderSettings preview;
        preview.previewMode = true;
        for (const auto& o : state.drawing.objects)
            vector::drawObject(backend, state.drawing, o, vector::kModeNormal, preview);
    }
    painter.end();
}

void PrintService::printPicture(print::PrintOptions options, bool halftone, QWidget* owner) {
    const document::Picture& picture = window_.state().picture;
    std::optional<PrintTarget> target = choosePrinter(owner);
    if (!target) return;
    // Replaces the default resolution with which the dialog checked the placement.
    options.resolution = target->resolution;

    print::HalftoneBitmap bitmap;
    print::DeviceBox box;
    // The halftone branch fills the bitmap, which brings its own box; the other branch computes
    // only the box. Below, box is valid for both.
    const common::Outcome placed =
        halftone ? print::halftoneForPrint(picture, options, bitmap, window_.progress())
                 : print::scaledBox(options.placement, options.resolution, box);
    if (placed.isOutOfMemory()) throw std::bad_alloc();
    if (!placed.isDone()) return;  // nothing fits: nothing is printed
    if (halftone) box = bitmap.box;

    std::string job;
    // Built before the abort window opens; for a painted target the job stays empty and unused.
    if (target->kind != PrintTarget::Kind::Device)
        job = print::postScriptJob(
            halftone ? print::halftonePostScript(bitmap) : print::scaledPostScript(picture, box),
            options.resolution);

    cancel_ = false;
    AbortWindow abortWindow(owner ? owner : &window_, cancel_);
    abortWindow.show();
    QApplication::processEvents();

    switch (target->kind) {
        case PrintTarget::Kind::Cups:
        case PrintTarget::Kind::PostScriptFile:
            deliverPostScript(*target, job);
            break;
        case PrintTarget::Kind::Device: {
            QPrinter& printer = *target->printer;
            // Converted once, ahead of the loop, and drawn again for each copy. Both conversions
            // can throw bad_alloc, which passes through to the caller.
            const QImage image = halftone ? halftoneImage(bitmap) : pictureImage(picture);
            QPainter painter;
            if (!abortProc()) break;
            if (!painter.begin(&printer)) {
                reportFailure();
                break;
            }
            // Nearest pixels, as the printer's own scaling of a bitmap, and no lossy
            // compression of the picture in a PDF.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setRenderHint(QPainter::LosslessImageRendering, true);
            bool aborted = false;
            for (int copy = 0; copy < target->copies && !aborted; ++copy) {
                if (copy > 0) printer.newPage();
                if (!abortProc()) {
                    printer.abort();
                    aborted = true;
                    break;
                }
                const QRect to(int(box.x0), int(box.y0), int(box.width), int(box.height));
                // The halftone already has the size of its box in printer dots and is drawn one to
                // one, since scaling would disturb its pattern. The plain picture is stretched to
                // the box.
                if (halftone)
                    painter.drawImage(to.topLeft(), image);
                else
                    painter.drawImage(to, image);
            }
            // Also reached after an abort, so the painter lets go of the printer before the target
            // is destroyed.
            painter.end();
            break;
        }
    }
}

}  // namespace vistarel::gui
