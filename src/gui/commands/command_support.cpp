/*
 * Helpers that link commands to the shared AppState. The file choosers run the dialog and remember
 * where the user was, while the others word a failed opening, keep the modified flags equal and
 * copy the view into a mapping for the tools.
 */
#include "gui/commands/command_support.h"

#include "core/common/file_io.h"
#include "core/display/view.h"
#include "gui/shell/app_state.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

std::optional<std::string> chooseFile(MainWindow& w, const QString& title, unsigned kinds,
                                      shell::DialogMode mode, const std::string& proposedName) {
    AppState& st = w.state();
    FileDialogRequest r;
    r.proposedName = QString::fromStdString(proposedName);
    r.title = title;
    r.directory = QString::fromStdString(st.dialogDirectory);
    r.kinds = kinds;
    r.mode = mode;
    r.lastExtension = st.lastExtension;
    const auto chosen = w.ui().fileDialog(r);
    // Cancelling leaves the remembered directory and extension untouched; only a chosen path
    // updates them for the next dialog.
    if (!chosen) return std::nullopt;
    const std::string path = chosen->toStdString();
    st.dialogDirectory = common::directoryOf(path);
    st.lastExtension = common::upperExtension(path);
    return path;
}

std::optional<std::string> choosePictureFile(MainWindow& w, const QString& title, unsigned kinds,
                                             shell::DialogMode mode) {
    // The picture's own name is proposed for saving; its path and title change only once the
    // file has been read or written.
    AppState& st = w.state();
    const std::string proposed =
        mode == shell::DialogMode::Save && st.picture.hasPicture ? st.fileTitle : std::string();
    return chooseFile(w, title, kinds, mode, proposed);
}

// An empty message falls back to the standard text. A refusal with the standard text, given or
// fallen back to, gets the reason on a second line if there is one; a different own message stands
// alone.
QString openRefusalText(const common::Outcome& outcome, const char* standard) {
    const std::string& own = outcome.message();
    QString text = QString::fromStdString(own.empty() ? std::string(standard) : own);
    // A reader's own text says it already; the standard one gets the reason below it.
    const char* detail = outcome.isRefused() && (own.empty() || own == standard)
                             ? common::openRefusalDetail(outcome.reason())
                             : "";
    if (*detail) text += '\n' + QString::fromUtf8(detail);
    return text;
}

// Drawing and picture each carry this flag, so set it through here to keep both the same.
void setDrawingModified(AppState& st, bool modified) {
    st.drawing.drawingModified = modified;
    st.picture.drawingModified = modified;
}

tools::CanvasMapping mappingOf(const AppState& st) {
    tools::CanvasMapping m;
    // The zoom handed on is at least 1, even if the view holds 0.
    m.zoom = std::max(1, st.view.zoom);
    m.scrollX = st.view.scrollX;
    m.scrollY = st.view.scrollY;
    m.rulerOffset = st.view.rulersShown ? display::kRulerBand : 0;
    return m;
}

}  // namespace vistarel::gui
