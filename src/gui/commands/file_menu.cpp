// Menu "Datei": new, open, save and print the picture; new, open and save the drawing; quit.
// "Grafik drucken" is not built yet and stays greyed.
#include <QApplication>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/drawing_formats.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/picture_document.h"
#include "core/formats/registry.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/commands/menus.h"
#include "gui/print/drawing_pdf.h"
#include "gui/print/drawing_print_dialog.h"
#include "gui/print/print_dialog.h"
#include "gui/print/print_service.h"
#include "gui/shell/main_window.h"
#include "gui/shell/new_picture_dialog.h"
#include "gui/shell/save_dialogs.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// The box for an open or save that did not get done: the outcome's own text (the out-of-memory
// box has no icon), or the command's standard one.
void showOutcome(MainWindow& w, const common::Outcome& outcome, const char* standard) {
    const std::string& text = outcome.message();
    w.ui().message(text.empty() ? QString::fromUtf8(standard) : QString::fromStdString(text),
                   outcome.isOutOfMemory() ? BoxIcon::None : BoxIcon::Error, BoxButtons::Ok);
}

void cmdNewPicture(MainWindow& w) {
    auto& pic = w.state().picture;
    if (pic.hasPicture &&
        !w.ui().message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel))
        return;
    NewPictureDialog dlg(&w, w.ui(), pic);
    if (w.ui().runDialog(dlg) != QDialog::Accepted) return;
    document::freePicture(pic);
    if (!document::newPicture(pic, dlg.chosenType(), dlg.chosenWidth(), dlg.chosenHeight())) {
        document::freePicture(pic);
        w.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
        w.canvas()->requestFullRepaint();
        return;
    }
    pic.pictureModified = false;
    w.undoKeeper().startNewHistory();
    w.setWindowTitle(msg::kTitle);
    w.fitZoom();
    w.canvas()->requestFullRepaint();
    w.setStatusText("");
}

void cmdOpenPicture(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText(msg::kStatusOpenPicture);
    st.dialogDirectory = st.settings.pictureDirectory;
    const auto path = choosePictureFile(w, msg::kStatusOpenPicture, shell::kinds::OpenPicture,
                                        shell::DialogMode::Open);
    // The question about the current picture comes once the file has been read. The folder is
    // where the next dialog starts, whether or not this file could be read.
    // Opening leaves the status band to what it says about the file read.
    if (path) {
        openPictureFile(w, *path);
        st.settings.pictureDirectory = st.dialogDirectory;
    } else {
        w.setStatusText("");
    }
}

void cmdSavePicture(MainWindow& w) {
    AppState& st = w.state();
    auto& pic = st.picture;
    if (!pic.hasPicture) return;
    w.setStatusText(msg::kStatusSavePicture);
    st.dialogDirectory = st.settings.pictureDirectory;
    const unsigned kinds = shell::pictureSaveKinds(pic.pictureType, pic.width(), pic.height());
    const auto path = choosePictureFile(w, msg::kStatusSavePicture, kinds, shell::DialogMode::Save);
    if (!path) {
        w.setStatusText("");
        return;
    }
    const std::string ext = common::upperExtension(*path);
    // Only the formats offered for this picture, checked before anything is created.
    if (!shell::extensionOffered(kinds, ext) || !formats::findWriter(ext)) {
        w.ui().message(msg::kFormatNotOffered, BoxIcon::Warning, BoxButtons::Ok);
        w.setStatusText("");
        return;
    }
    formats::WriteOptions options;
    if (ext == ".TIF") {
        TiffCompressionDialog dlg(&w, pic.pictureType);
        if (w.ui().runDialog(dlg) != QDialog::Accepted) {
            w.setStatusText("");
            return;
        }
        options.tiffCompression = dlg.choice();
        pic.descriptor.compression = static_cast<uint16_t>(options.tiffCompression);
    } else if (ext == ".JPG") {
        JpegQualityDialog dlg(&w);
        const int q = w.ui().runDialog(dlg);
        if (q == QDialog::Rejected) {  // nothing is written
            w.setStatusText("");
            return;
        }
        options.jpegQuality = (q == formats::kJpegQualityHigh || q == formats::kJpegQualityLow)
                                  ? q
                                  : formats::kJpegQualityMedium;
    }
    if (common::fileExists(*path) &&
        !w.ui().message(msg::kOverwrite, BoxIcon::Question, BoxButtons::OkCancel)) {
        w.setStatusText("");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w.setBusy(true);
    const common::Outcome saved =
        formats::savePictureAs(*path, pic, st.drawing, options, w.progress());
    w.setBusy(false);
    QApplication::restoreOverrideCursor();
    if (saved.isDone()) {
        st.settings.pictureDirectory = st.dialogDirectory;
        st.fileTitle = common::fileTitleOf(*path);
        pic.currentPath = *path;
        w.setTitleFromFile(st.fileTitle);
        rememberRecentFile(w, *path);
    } else if (!saved.isCancelled()) {
        // Esc says nothing; a failure keeps the old file and the picture unsaved.
        showOutcome(w, saved, msg::kSaveFailed);
    }
    w.setStatusText("");
}

void cmdPrintPicture(MainWindow& w, PrintService& service) {
    w.setStatusText(QString::fromUtf8(msg::kPrintPicture));
    if (!w.state().picture.hasPicture) {
        w.ui().message(QString::fromUtf8(msg::kNoPicture), BoxIcon::None, BoxButtons::Ok);
    } else {
        PrintPictureDialog dlg(&w, w.ui(), w.state(), service);
        w.ui().runDialog(dlg);
    }
    w.setStatusText("");
}

void cmdPrintDrawing(MainWindow& w, PrintService& service) {
    w.setStatusText(QString::fromUtf8(msg::kPrintDrawing));
    PrintDrawingDialog dlg(&w, w.state(), service);
    w.ui().runDialog(dlg);
    w.setStatusText("");
}

void cmdNewDrawing(MainWindow& w) {
    AppState& st = w.state();
    if (st.drawing.objectCount() > 0 &&
        !w.ui().message(msg::kDeleteDrawing, BoxIcon::Warning, BoxButtons::OkCancel))
        return;
    st.drawing.clear();
    st.picture.drawingModified = false;
    w.canvas()->requestFullRepaint();
}

void cmdOpenDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText(msg::kStatusOpenDrawing);
    st.dialogDirectory = st.settings.drawingDirectory;
    const auto path =
        chooseFile(w, msg::kStatusOpenDrawing, shell::kinds::Vmg, shell::DialogMode::Open);
    if (path) {
        if (st.drawing.objectCount() == 0 ||
            w.ui().message(msg::kDeleteDrawing, BoxIcon::Question, BoxButtons::OkCancel)) {
            common::Outcome loaded;
            {
                WaitCursor wait;
                loaded = vector::loadVmgFile(*path, st.drawing);
            }
            if (loaded.isDone()) {
                setDrawingModified(st, false);
                st.settings.drawingDirectory = st.dialogDirectory;
                rememberRecentFile(w, *path);
            } else {
                w.ui().message(openRefusalText(loaded, msg::kCannotRead), BoxIcon::Error,
                               BoxButtons::Ok);
            }
            w.canvas()->requestFullRepaint();
            w.updateMenuState();
        }
    }
    w.setStatusText("");
}

void cmdSaveDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText(msg::kStatusSaveDrawing);
    st.dialogDirectory = st.settings.drawingDirectory;
    const unsigned kinds = shell::kinds::Vmg | shell::kinds::Eps | shell::kinds::Cgm |
                           shell::kinds::Dxf | shell::kinds::Svg | shell::kinds::Pdf;
    const auto path = chooseFile(w, msg::kStatusSaveDrawing, kinds, shell::DialogMode::Save);
    if (!path) {
        w.setStatusText("");
        return;
    }
    if (common::fileExists(*path) &&
        !w.ui().message(msg::kOverwrite, BoxIcon::Question, BoxButtons::OkCancel)) {
        w.setStatusText("");
        return;
    }
    common::Outcome saved;
    {
        WaitCursor wait;
        // PDF is painted by Qt's PDF writer, which the core has no part of.
        saved = common::upperExtension(*path) == ".PDF"
                    ? saveDrawingPdf(*path, st.drawing, st.picture, w.progress())
                    : exporting::saveDrawingAs(*path, st.drawing, st.picture, w.progress());
        w.progress().close();
    }
    const auto* format = exporting::findDrawingFormat(common::upperExtension(*path));
    if (saved.reason() == common::Reason::WriteFailed) {
        // The old file stays and the drawing still counts as unsaved.
        w.ui().message(msg::kSaveFailed, BoxIcon::Error, BoxButtons::Ok);
    } else if (saved.isCancelled()) {
        // Esc in an export: a shorter file would pass for a complete one, so none is written.
        w.ui().message(msg::kExportCancelled, BoxIcon::Information, BoxButtons::Ok);
    } else if (saved.isDone() && format && format->savesDrawing) {
        setDrawingModified(st, false);
        st.settings.drawingDirectory = st.dialogDirectory;
        rememberRecentFile(w, *path);
    }
    w.setStatusText("");
}

}  // namespace

bool openPictureFile(MainWindow& w, const std::string& path) {
    AppState& state = w.state();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w.setBusy(true);
    w.canvas()->setBusy(true);
    // The current picture stays until the new one is completely read.
    std::string notice, statusNotice;
    const auto confirmReplace = [&w, had = state.picture.hasPicture] {
        if (!had) return true;
        QApplication::restoreOverrideCursor();
        const bool replace =
            w.ui().message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return replace;
    };
    // A drawing stored with the picture replaces the current one or joins it; replacing is
    // offered first while the current drawing has nothing unsaved (the same file opened again).
    const auto chooseStored = [&w, modified = state.picture.drawingModified] {
        QApplication::restoreOverrideCursor();
        const int choice = w.ui().choose(
            QString::fromUtf8(msg::kStoredDrawingQuestion),
            {QString::fromUtf8(msg::kReplaceDrawing), QString::fromUtf8(msg::kAddDrawing),
             QString::fromUtf8(msg::kCancelButton)},
            modified ? 1 : 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return choice == 0   ? formats::StoredDrawing::Replace
               : choice == 1 ? formats::StoredDrawing::Add
                             : formats::StoredDrawing::Cancel;
    };
    const common::Outcome opened =
        formats::openPictureFile(path, state.picture, state.drawing, w.progress(), notice,
                                 common::ReadLimits{state.settings.maxPaddedPixels}, confirmReplace,
                                 chooseStored, &statusNotice);
    w.setBusy(false);
    w.canvas()->setBusy(false);
    QApplication::restoreOverrideCursor();
    if (opened.isDone()) {
        w.undoKeeper().startNewHistory();
        w.fitZoom();
        state.fileTitle = common::fileTitleOf(path);
        rememberRecentFile(w, path);
        w.setTitleFromFile(state.fileTitle);
        // A reader's notice about a file it could still read (a code error, say).
        if (!notice.empty())
            w.ui().message(QString::fromStdString(notice), BoxIcon::Error, BoxButtons::Ok);
    } else if (opened.isOutOfMemory()) {
        showOutcome(w, opened, msg::kCannotRead);
    } else if (!opened.isCancelled()) {
        w.ui().message(openRefusalText(opened, msg::kCannotRead), BoxIcon::Error, BoxButtons::Ok);
    }
    // What the reader reduced (16-bit samples, transparency) is said once, in the status band.
    w.setStatusText(opened.isDone() ? QString::fromStdString(statusNotice) : QString());
    w.canvas()->requestFullRepaint();
    w.updateMenuState();
    return opened.isDone();
}

void installFileMenu(MainWindow& w) {
    auto* printService = new PrintService(w);
    w.registerCommand(CommandId::NewPicture, [&w] { cmdNewPicture(w); });
    w.registerCommand(CommandId::OpenPicture, [&w] { cmdOpenPicture(w); });
    w.registerCommand(CommandId::SavePicture, [&w] { cmdSavePicture(w); });
    w.registerCommand(CommandId::PrintPicture,
                      [&w, printService] { cmdPrintPicture(w, *printService); });
    w.registerCommand(CommandId::PrintDrawing,
                      [&w, printService] { cmdPrintDrawing(w, *printService); });
    w.registerCommand(CommandId::NewDrawing, [&w] { cmdNewDrawing(w); });
    w.registerCommand(CommandId::OpenDrawing, [&w] { cmdOpenDrawing(w); });
    w.registerCommand(CommandId::SaveDrawing, [&w] { cmdSaveDrawing(w); });
    w.registerCommand(CommandId::Quit, [&w] { w.close(); });
}

}  // namespace vistarel::gui
