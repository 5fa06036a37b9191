// Menu "Bild": the picture clipboard, conversion, brightness and contrast, colouring, the
// filters, inversion, histogram equalisation, mirroring, rotation and the mask commands.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QResizeEvent>
#include <new>

#include "core/common/messages.h"
#include "core/processing/colourise.h"
#include "core/processing/convert.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"
#include "core/processing/tone.h"
#include "core/tools/mask.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/menus.h"
#include "gui/picture/busy_scope.h"
#include "gui/picture/convert_dialogs.h"
#include "gui/picture/picture_clipboard.h"
#include "gui/picture/tone_dialog.h"
#include "gui/render/mask_outlines.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"

namespace vistarel::gui {

using document::Picture;
using document::PictureType;
using shell::CommandId;
namespace proc = processing;

namespace {

// Common tail of the operations: out of memory is told (a type the operation does not take
// cannot come here, its command is greyed), the canvas shows the result.
void finish(MainWindow& w, const common::Outcome& r) {
    // Other outcomes that are not done, a cancel among them, pass without a box. The repaint
    // follows in every case.
    if (r.isOutOfMemory()) w.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
    w.canvas()->requestFullRepaint();
}

// Status text, hourglass, the operation, arrow, status cleared.
void runOperation(MainWindow& w, const char* status, const std::function<common::Outcome()>& op) {
    // A null status leaves the status band alone, at the start and at the end.
    if (status) w.setStatusText(QString::fromUtf8(status));
    // Stands as the result when there is no picture: op is then not called, and finish shows no
    // box for it.
    common::Outcome r = proc::notForThisPicture();
    if (w.state().picture.hasPicture) {
        // The scope closes before finish, so a message box does not appear under the hourglass.
        BusyScope busy(w);
        r = op();
    }
    finish(w, r);
    if (status) w.setStatusText("");
}

// The lambdas copy kind and the status pointer because they run long after this function has
// returned. Only the pointer is copied, so the text must live as long as the command, as a
// constant does.
void registerFilter(MainWindow& w, CommandId id, proc::FilterKind kind, const char* status) {
    w.registerCommand(id, [&w, kind, status] {
        runOperation(w, status, [&w, kind] {
            return proc::filterCommand(w.state().picture, kind, w.progress());
        });
    });
}

// The canvas is laid out again for the new picture size, as after a resize.
void relayCanvas(MainWindow& w) {
    CanvasWidget* canvas = w.canvas();
    // Old and new size are the same, since the widget keeps its size and only the picture in it
    // may have changed. sendEvent delivers at once, so the event can live on the stack and the
    // layout is done before the repaint is requested.
    QResizeEvent e(canvas->size(), canvas->size());
    QApplication::sendEvent(canvas, &e);
    canvas->requestFullRepaint();
}

// A conversion that did not get done says why; Esc says nothing.
void showConvertOutcome(MainWindow& w, const common::Outcome& outcome) {
    // The text alone decides whether a box appears; an outcome without one ends silently, whatever
    // its reason.
    if (outcome.message().empty()) return;
    const BoxIcon icon = outcome.isOutOfMemory() ? BoxIcon::None : BoxIcon::Warning;
    w.ui().message(QString::fromStdString(outcome.message()), icon, BoxButtons::Ok);
}

// "Konvertieren" in the conversion dialog. A conversion to black-and-white first makes the
// picture grey, then asks for size and screen; cancelling there leaves it grey.
void convertTo(MainWindow& w, QWidget* dialog, PictureType target) {
    auto& pic = w.state().picture;
    common::Outcome status;
    // The route in two steps is only for a picture that is not yet black-and-white and whose type
    // may be converted. Everything else, refusals included, is left to convertPicture below.
    if (pic.hasPicture && target == PictureType::BlackWhite && pic.pictureType != target &&
        proc::conversionOffered(pic.pictureType, target)) {
        {
            BusyScope busy(w);
            // A picture that is already grey takes neither branch and status keeps its default
            // value, so the dialog below depends on a default Outcome counting as done.
            if (pic.pictureType == PictureType::Palette)
                status = proc::paletteToGrey(pic);
            else if (pic.pictureType == PictureType::TrueColour)
                status = proc::trueColourToGrey(pic, w.progress());
        }
        // Lets the grey picture be seen behind the dialog that asks for size and screen.
        w.canvas()->requestFullRepaint();
        if (status.isDone()) {
            // The parent is the conversion dialog, not the main window, so this one opens on top
            // of it. The busy scope of the first step has ended by now, and a new one starts only
            // after the dialog is accepted.
            DitherDialog mono(dialog, w.ui(), pic.width(), pic.height());
            if (w.ui().runDialog(mono) == QDialog::Accepted) {
                BusyScope busy(w);
                status =
                    proc::greyToBlackWhite(pic, mono.newWidth(), mono.newHeight(), mono.screen(),
                                           w.progress(), proc::identityGradation());
            }
        }
    } else if (pic.hasPicture) {
        BusyScope busy(w);
        status = proc::convertPicture(pic, target, {}, w.progress());
    }
    showConvertOutcome(w, status);
    // Reached after a refusal or a cancel as well: cancelling the second dialog still leaves a
    // picture that has already been turned grey.
    document::discardUndo(pic);
}

// The conversion runs inside the dialog, through the callback, while the dialog is still open.
// That is why the result of runDialog is not looked at.
void convertCommand(MainWindow& w) {
    auto& pic = w.state().picture;
    if (!pic.hasPicture) return;
    w.setStatusText(msg::kStatusConvert);
    // Runs inside the dialog's button handler, where an exception must not escape.
    ConvertDialog dlg(&w, pic.pictureType, [&w](PictureType target, QDialog& self) {
        try {
            convertTo(w, &self, target);
        } catch (const std::bad_alloc&) {
            // The exception may have skipped the operation's own closing of the progress display,
            // so it is closed before the box opens. Unwinding has already ended any BusyScope in
            // convertTo.
            w.progress().close();
            w.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
        }
    });
    w.ui().runDialog(dlg);
    // A conversion to black-and-white can give the picture a new width and height, so a repaint
    // alone would not do.
    relayCanvas(w);
    w.setStatusText("");
}

void toneCommand(MainWindow& w) {
    auto& pic = w.state().picture;
    w.setStatusText(msg::kStatusTone);
    // There is no picture test here; the answer of beginToneCommand alone decides. NotApplicable
    // ends silently, PaletteMasked is explained in a box, and only Ready opens the dialog.
    switch (proc::beginToneCommand(pic)) {
        case proc::ToneStart::NotApplicable:
            break;
        case proc::ToneStart::PaletteMasked:
            w.ui().message(msg::kPaletteMasked, BoxIcon::Warning, BoxButtons::Ok);
            break;
        case proc::ToneStart::Ready: {
            ToneDialog dlg(w);
            w.ui().runDialog(dlg);
            break;
        }
    }
    w.setStatusText("");
}

void cmdCopyPicture(MainWindow& w) {
    auto& pic = w.state().picture;
    if (!pic.hasPicture) return;
    {
        BusyScope busy(w);
        // The result is not needed: unlike a cut, a copy that fails costs the picture nothing.
        copyPictureToClipboard(pic);
    }
    w.updateMenuState();
}

void cmdCutPicture(MainWindow& w) {
    auto& pic = w.state().picture;
    if (!pic.hasPicture) return;
    bool taken = false;
    {
        BusyScope busy(w);
        taken = copyPictureToClipboard(pic);
    }
    // Only a picture the clipboard holds may go; freeing also drops the undo copy, so an
    // undo after the cut finds nothing to restore.
    if (taken) document::freePicture(pic);
    w.updateMenuState();
    w.canvas()->requestFullRepaint();
}

// The question comes first, then the clipboard is read into a separate Picture. The current one is
// given up only once that has worked, so unreadable data leaves it in place.
void cmdPastePicture(MainWindow& w) {
    auto& pic = w.state().picture;
    UiServices& ui = w.ui();
    if (!pic.hasPicture ||
        ui.message(msg::kDeletePicture, BoxIcon::Warning, BoxButtons::OkCancel)) {
        Picture fresh;
        bool ok = false;
        // Tells an unreadable clipboard, which gets a box, from one that hands over no data object
        // at all, which passes silently.
        bool offered = false;
        {
            BusyScope busy(w);
            if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
                offered = true;
                ok = pictureOfMimeData(*data, fresh);
            }
        }
        if (ok) {
            // The drawing and the file name stay; the picture is new and unsaved.
            const bool drawingModified = pic.drawingModified;
            // Path and drawing flag are copied out before freePicture and the move, because the
            // assignment replaces the whole record, including these two fields that do not belong
            // to the pasted picture.
            const std::string path = pic.currentPath;
            document::freePicture(pic);
            pic = std::move(fresh);
            pic.currentPath = path;
            pic.drawingModified = drawingModified;
            // An undo copy belongs to the picture before the paste and must not be put back into
            // this one.
            pic.undoValid = false;
            pic.pictureModified = true;
        } else if (offered) {
            ui.message(msg::kClipboardUnreadable, BoxIcon::Error, BoxButtons::Ok);
        }
    }
    w.fitZoom();
    w.canvas()->requestFullRepaint();
    w.setStatusText("");
}

}  // namespace

// The handlers hold the window by reference and look up picture and colour each time they run, so
// they work on the current state and not on that at registration. The window must outlive them.
void installPictureMenu(MainWindow& w) {
    registerFilter(w, CommandId::Sharpen, proc::FilterKind::Sharpen, msg::kStatusSharpen);
    registerFilter(w, CommandId::Soften, proc::FilterKind::Mean, msg::kStatusSoften);
    registerFilter(w, CommandId::MedianFilter, proc::FilterKind::Median, msg::kStatusMedian);
    registerFilter(w, CommandId::EdgeDetect, proc::FilterKind::Edge, msg::kStatusEdges);
    w.registerCommand(CommandId::Invert, [&w] {
        runOperation(w, msg::kStatusInvert,
                     [&w] { return proc::invertCommand(w.state().picture); });
    });
    w.registerCommand(CommandId::EqualiseHistogram, [&w] {
        runOperation(w, msg::kStatusEqualise,
                     [&w] { return proc::equaliseCommand(w.state().picture, w.progress()); });
    });
    w.registerCommand(CommandId::MirrorHorizontal, [&w] {
        runOperation(w, msg::kStatusMirrorHorizontal, [&w] {
            return proc::mirrorCommand(w.state().picture, proc::MirrorAxis::Horizontal);
        });
    });
    w.registerCommand(CommandId::MirrorVertical, [&w] {
        runOperation(w, msg::kStatusMirrorVertical, [&w] {
            return proc::mirrorCommand(w.state().picture, proc::MirrorAxis::Vertical);
        });
    });
    w.registerCommand(CommandId::Rotate90, [&w] {
        runOperation(w, msg::kStatusRotate,
                     [&w] { return proc::rotateCommand(w.state().picture, w.progress()); });
        // Width and height have changed places.
        w.fitZoom();
        // The repaint requested by runOperation came before the zoom was fitted; this one is for
        // the new zoom. A picture of 640 by 480 is now 480 by 640.
        w.canvas()->requestFullRepaint();
    });
    w.registerCommand(CommandId::ColouriseUniform, [&w] {
        // No status text is given, so the band keeps what it shows.
        runOperation(w, nullptr, [&w] {
            return proc::colouriseUniformCommand(w.state().picture, w.state().paintColour,
                                                 w.progress());
        });
    });
    w.registerCommand(CommandId::ColouriseShaded, [&w] {
        runOperation(w, nullptr, [&w] {
            return proc::colouriseShadedCommand(w.state().picture, w.state().paintColour,
                                                w.progress());
        });
    });
    w.registerCommand(CommandId::BrightnessContrast, [&w] { toneCommand(w); });
    w.registerCommand(CommandId::ConvertPicture, [&w] { convertCommand(w); });

    w.registerCommand(CommandId::CutPicture, [&w] { cmdCutPicture(w); });
    w.registerCommand(CommandId::CopyPicture, [&w] { cmdCopyPicture(w); });
    w.registerCommand(CommandId::PastePicture, [&w] { cmdPastePicture(w); });
    // "Einfügen" follows what the clipboard offers.
    w.clipboardHasBitmap = [] { return clipboardOffersPicture(); };
    // With the window as context, the connection ends when the window is destroyed and the lambda
    // cannot reach a dead reference.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &w,
                     [&w] { w.updateMenuState(); });
    // dataChanged reports only later changes; this call takes in what the clipboard already holds
    // at the start. It has to follow the setting of clipboardHasBitmap.
    w.updateMenuState();

    w.registerCommand(CommandId::InvertMask, [&w] {
        auto& pic = w.state().picture;
        if (!pic.hasPicture) return;
        tools::invertMask(pic);
        w.canvas()->requestFullRepaint();
    });
    w.registerCommand(CommandId::ClearMask, [&w] {
        auto& pic = w.state().picture;
        if (!pic.hasPicture) return;
        tools::clearMask(pic);
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
        // Takes away the text that "Maskieren" leaves standing in the band when it starts its
        // tool.
        w.setStatusText("");
    });
    installMaskOutlines(w, rendererOutlines());
    installPicturePartCommands(w);
}

void installMaskOutlines(MainWindow& w,
                         std::shared_ptr<const tools::OutlineRasteriser> rasteriser) {
    // Without a rasteriser the command is not registered at all, so the handler can dereference
    // the pointer unchecked. Its captured shared_ptr keeps the rasteriser alive as long as the
    // command exists.
    if (!rasteriser) return;
    w.registerCommand(CommandId::MakeMask, [&w, rasteriser] {
        w.setStatusText(msg::kStatusMakeMask);
        AppState& st = w.state();
        if (!st.picture.hasPicture) return;
        // The tool may start only after beginMaskFill has prepared the picture and reported
        // success.
        if (!tools::beginMaskFill(st.picture, st.drawing, *rasteriser)) return;
        // The handler returns with the tool still active; the tool host owns it from here on, and
        // the filling happens in later canvas input.
        w.toolHost().start(std::make_unique<tools::MaskFillTool>());
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
        w.setStatusText(msg::kStatusMakeMask);  // the view text now shows the mask
    });
}

}  // namespace vistarel::gui
