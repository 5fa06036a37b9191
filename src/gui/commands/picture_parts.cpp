// "Bildteil speichern", "Bildteil öffnen" (which starts the positioning tool) and
// "Bildteil verzerren" of the "Bild" menu.
#include <QApplication>
#include <optional>
#include <string>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/formats/picture_part.h"
#include "core/tools/distort.h"
#include "core/tools/part_place.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/commands/menus.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// The file dialog of both part commands, in the pictures folder, with the command's status
// text; parts are ".TIF" files only, which is told before anything is created or read.
// Nothing (and the status text cleared) when cancelled or refused.
std::optional<std::string> choosePartFile(MainWindow& w, const char* title,
                                          shell::DialogMode mode) {
    AppState& st = w.state();
    w.setStatusText(title);
    // The dialog starts in the stored picture folder. The commands copy the directory back into
    // the settings only once the file operation has been tried, whether it succeeded or not, so a
    // cancelled dialog, a refused extension or a declined overwrite leaves the stored folder
    // alone.
    st.dialogDirectory = st.settings.pictureDirectory;
    auto path = chooseFile(w, title, shell::kinds::Tif, mode);
    if (path && common::upperExtension(*path) != ".TIF") {
        w.ui().message(msg::kFormatNotOffered, BoxIcon::Warning, BoxButtons::Ok);
        path.reset();
    }
    if (!path) w.setStatusText("");
    return path;
}

// Hands the picture and the drawing together to the part writer. Without a picture or a mask it
// returns silently, before a dialog appears.
void cmdSavePicturePart(MainWindow& w) {
    AppState& st = w.state();
    auto& pic = st.picture;
    if (!pic.hasPicture || !pic.hasMask()) return;
    const auto path = choosePartFile(w, msg::kSavePart, shell::DialogMode::Save);
    if (!path) return;
    // The question is asked only for an existing file, since && skips it otherwise; declining ends
    // the command before anything is written.
    if (common::fileExists(*path) &&
        !w.ui().message(msg::kOverwrite, BoxIcon::Question, BoxButtons::OkCancel)) {
        w.setStatusText("");
        return;
    }
    common::Outcome saved;
    {
        // The inner block ends the wait cursor before a message box can open.
        WaitCursor wait;
        saved = formats::savePicturePart(*path, pic, st.drawing, w.progress());
    }
    st.settings.pictureDirectory = st.dialogDirectory;
    if (saved.isDone()) {
        // The drawing went into the part.
        setDrawingModified(st, false);
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
    } else {
        // A failure that brings no text of its own is reported with kSaveFailed. Running out of
        // memory shows the box without an icon.
        const std::string& text = saved.message();
        w.ui().message(QString::fromUtf8(text.empty() ? msg::kSaveFailed : text.c_str()),
                       saved.isOutOfMemory() ? BoxIcon::None : BoxIcon::Error, BoxButtons::Ok);
    }
    w.setStatusText("");
}

// Reads a part from a file and hands it to the positioning tool, which carries on after this
// function has returned. Palette pictures are turned away before the dialog opens.
void cmdOpenPicturePart(MainWindow& w) {
    AppState& st = w.state();
    auto& pic = st.picture;
    if (!pic.hasPicture || pic.pictureType == document::PictureType::Palette) return;
    const auto path = choosePartFile(w, msg::kOpenPart, shell::DialogMode::Open);
    if (!path) return;
    // A tool still running (another part) ends first: its part goes.
    w.toolHost().endTool();
    formats::PicturePart part;
    formats::PartReadOptions options;
    options.scrollX = st.view.scrollX;
    options.scrollY = st.view.scrollY;
    common::Outcome read;
    {
        WaitCursor wait;
        read = formats::openPicturePart(*path, pic.pictureType, part, w.progress(), options);
    }
    st.settings.pictureDirectory = st.dialogDirectory;
    if (!read.isDone()) {
        // A part that does not suit the picture is a warning with the reader's own text. Other
        // failures go through openRefusalText with the error icon, except running out of memory,
        // which has none.
        const bool mismatch = read.reason() == common::Reason::NotPossibleForPicture;
        w.ui().message(
            mismatch ? QString::fromUtf8(read.message()) : openRefusalText(read, msg::kCannotRead),
            read.isOutOfMemory() ? BoxIcon::None
            : mismatch           ? BoxIcon::Warning
                                 : BoxIcon::Error,
            BoxButtons::Ok);
        w.setStatusText("");
        return;
    }
    // Objects of a file without a mask of its own join the drawing when they fit.
    if (!part.drawingObjects.empty()) {
        if (vector::appendStoredObjects(st.drawing, std::move(part.drawingObjects)).isDone())
            setDrawingModified(st, true);
        // The vector may have been moved from, which leaves its content unspecified; clearing it
        // makes sure the tool receives a part without these objects, whether or not they joined
        // the drawing.
        part.drawingObjects.clear();
        w.canvas()->requestFullRepaint();
    }
    tools::PartPlaceSetup setup;
    setup.render = renderSettingsOf(st);
    // The tool keeps this callback after the function has returned, so it captures a copy of the
    // pointer and not a reference to a local.
    UiServices* ui = &w.ui();
    setup.message = [ui](const std::string& text) {
        ui->message(QString::fromStdString(text), BoxIcon::None, BoxButtons::Ok);
    };
    w.toolHost().start(std::make_unique<tools::PartPlaceTool>(std::move(part), std::move(setup)));
    w.updateMenuState();
    w.setStatusText(msg::kPlacePart);
}

void cmdDistort(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;
    tools::DistortSetup setup;
    setup.render = renderSettingsOf(st);
    const auto m = mappingOf(st);
    // The rulers take their strip off the visible area, and a tiny window must not give a negative
    // size: 600 client pixels with an offset of 20 leave 580, while 10 leave 0.
    setup.visibleWidth = std::max(0, w.canvas()->clientWidth() - m.rulerOffset);
    setup.visibleHeight = std::max(0, w.canvas()->clientHeight() - m.rulerOffset);
    UiServices* ui = &w.ui();
    setup.message = [ui](const std::string& text) {
        ui->message(QString::fromStdString(text), BoxIcon::Error, BoxButtons::Ok);
    };
    w.toolHost().start(std::make_unique<tools::DistortTool>(std::move(setup)));
    w.updateMenuState();
}

}  // namespace

// The handlers hold the window by reference, so it must outlive its registered commands.
void installPicturePartCommands(MainWindow& w) {
    w.registerCommand(CommandId::SavePicturePart, [&w] { cmdSavePicturePart(w); });
    w.registerCommand(CommandId::OpenPicturePart, [&w] { cmdOpenPicturePart(w); });
    w.registerCommand(CommandId::DistortPicturePart, [&w] { cmdDistort(w); });
}

}  // namespace vistarel::gui
