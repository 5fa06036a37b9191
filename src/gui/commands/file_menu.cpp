// Menu "Datei": new, open, save and print the picture; new, open and save the drawing; quit.
// "Grafik drucken" is not built yet and stays greyed.
#include <QApplication>
#include <new>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/drawing_formats.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/registry.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/commands/menus.h"
#include "gui/print/print_dialog.h"
#include "gui/print/print_service.h"
#include "gui/shell/main_window.h"
#include "gui/shell/new_picture_dialog.h"
#include "gui/shell/save_dialogs.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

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
    if (path && (!st.picture.hasPicture ||
                 w.ui().message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel))) {
        if (openPictureFile(w, *path)) st.settings.pictureDirectory = st.dialogDirectory;
    }
    w.setStatusText("");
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
    const auto writer = formats::findWriter(ext);
    if (!shell::extensionOffered(kinds, ext) || !writer) {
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
    common::ByteBlock out;
    bool ok = false;
    w.setBusy(true);
    bool cancelled = false;
    try {
        if (ext == ".JPG") {
            // The JPEG writer tells a cancel (Esc) apart from a failure.
            const auto r = formats::encodeJpegPicture(pic, options.jpegQuality, out, w.progress());
            ok = r == formats::JpegWriteResult::Written;
            cancelled = r == formats::JpegWriteResult::Cancelled;
        } else {
            ok = writer(pic, st.drawing, options, out, w.progress());
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    w.progress().close();
    w.setBusy(false);
    if (cancelled) {
        QApplication::restoreOverrideCursor();
        w.setStatusText("");
        return;
    }
    if (ok) ok = common::writeFileAtomically(*path, out);
    QApplication::restoreOverrideCursor();
    if (ok) {
        pic.pictureModified = false;
        st.settings.pictureDirectory = st.dialogDirectory;
        w.setTitleFromFile(st.fileTitle);
    } else {
        w.ui().message(msg::kSaveFailed, BoxIcon::Error, BoxButtons::Ok);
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
            bool ok;
            {
                WaitCursor wait;
                ok = vector::loadVmgFile(*path, st.drawing);
            }
            if (ok) {
                setDrawingModified(st, false);
                st.settings.drawingDirectory = st.dialogDirectory;
            } else {
                w.ui().message(msg::kCannotRead, BoxIcon::Error, BoxButtons::Ok);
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
    const unsigned kinds =
        shell::kinds::Vmg | shell::kinds::Eps | shell::kinds::Cgm | shell::kinds::Dxf;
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
    exporting::SaveResult r;
    {
        WaitCursor wait;
        r = exporting::saveDrawingAs(*path, st.drawing, st.picture, w.progress());
        w.progress().close();
    }
    const auto* format = exporting::findDrawingFormat(common::upperExtension(*path));
    if (r == exporting::SaveResult::Failed) {
        // The old file stays and the drawing still counts as unsaved.
        w.ui().message(msg::kSaveFailed, BoxIcon::Error, BoxButtons::Ok);
    } else if (r == exporting::SaveResult::Saved && format && format->savesDrawing) {
        setDrawingModified(st, false);
        st.settings.drawingDirectory = st.dialogDirectory;
    }
    w.setStatusText("");
}

}  // namespace

bool openPictureFile(MainWindow& w, const std::string& path) {
    AppState& state = w.state();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The current picture stays until the new one is completely read.
    formats::PictureFile in;
    bool ok = false;
    const auto reader = formats::findReader(common::upperExtension(path));
    common::ByteBlock bytes;
    if (reader && common::readWholeFile(path, bytes)) {
        w.setBusy(true);
        w.canvas()->setBusy(true);
        try {
            ok = reader(bytes, in, w.progress()) && in.picture.hasPicture;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        w.progress().close();
        w.setBusy(false);
        w.canvas()->setBusy(false);
    }
    QApplication::restoreOverrideCursor();
    if (ok) {
        auto& pic = state.picture;
        const bool drawingModified = pic.drawingModified;
        pic = std::move(in.picture);
        pic.currentPath = path;
        pic.drawingModified = drawingModified;
        pic.pictureModified = false;
        auto h = document::readBitmapHeader(pic.bitmapInfo);
        if (h.xPixelsPerMetre == 0 || h.yPixelsPerMetre == 0) {
            h.xPixelsPerMetre = h.yPixelsPerMetre = document::kDefaultPixelsPerMetre;
            document::writeBitmapHeader(pic.bitmapInfo, h);
        }
        // Objects stored with the picture are checked and appended behind the drawing's own.
        if (!in.objects.empty()) {
            vector::appendStoredObjects(state.drawing, in.objects);
            w.canvas()->requestFullRepaint();
        }
        document::discardUndo(pic);
        w.fitZoom();
        state.fileTitle = common::fileTitleOf(path);
        w.setTitleFromFile(state.fileTitle);
        // A reader's notice about a file it could still read (a code error, say).
        if (!in.message.empty())
            w.ui().message(QString::fromStdString(in.message), BoxIcon::Error, BoxButtons::Ok);
    } else if (!in.cancelled) {
        w.ui().message(
            in.message.empty() ? QString(msg::kCannotRead) : QString::fromStdString(in.message),
            BoxIcon::Error, BoxButtons::Ok);
    }
    w.canvas()->requestFullRepaint();
    w.updateMenuState();
    return ok;
}

void installFileMenu(MainWindow& w) {
    auto* printService = new PrintService(w);
    w.registerCommand(CommandId::NewPicture, [&w] { cmdNewPicture(w); });
    w.registerCommand(CommandId::OpenPicture, [&w] { cmdOpenPicture(w); });
    w.registerCommand(CommandId::SavePicture, [&w] { cmdSavePicture(w); });
    w.registerCommand(CommandId::PrintPicture,
                      [&w, printService] { cmdPrintPicture(w, *printService); });
    w.registerCommand(CommandId::NewDrawing, [&w] { cmdNewDrawing(w); });
    w.registerCommand(CommandId::OpenDrawing, [&w] { cmdOpenDrawing(w); });
    w.registerCommand(CommandId::SaveDrawing, [&w] { cmdSaveDrawing(w); });
    w.registerCommand(CommandId::Quit, [&w] { w.close(); });
}

}  // namespace vistarel::gui
