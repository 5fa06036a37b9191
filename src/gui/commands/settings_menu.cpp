// Menu "Einstellungen": preview, rulers, picture bar, screen calibration and redraw.
#include "core/shell/commands.h"
#include "gui/canvas/calibration_dialog.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/menus.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// Cancelling leaves the stored gamma and the screen untouched. On acceptance the order matters:
// the new gamma is stored first, then the canvas rebuilds its tables, and only then is it
// repainted.
void cmdScreenCalibration(MainWindow& w) {
    AppState& st = w.state();
    CalibrationDialog d(&w, st.settings.screenGamma);
    if (w.ui().runDialog(d) != QDialog::Accepted) return;
    st.settings.screenGamma = d.result();
    w.canvas()->rebuildTables();
    w.canvas()->requestFullRepaint();
}

}  // namespace

// The handlers run long after this function has returned. They capture the window and its state by
// reference, so both must live as long as the commands stay registered.
void installSettingsMenu(MainWindow& w) {
    AppState& st = w.state();
    w.registerCommand(CommandId::Preview, [&w, &st] {
        st.view.previewMode = !st.view.previewMode;
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
        w.setStatusText("");
    });
    w.registerCommand(CommandId::Rulers, [&w, &st] {
        st.view.rulersShown = !st.view.rulersShown;
        // Showing or hiding the rulers asks the canvas to lay itself out again, whereas the
        // picture bar below makes the window place the canvas anew.
        w.canvas()->relayout();
        w.updateMenuState();
    });
    w.registerCommand(CommandId::PictureBar, [&w, &st] {
        st.pictureBarShown = !st.pictureBarShown;
        w.layoutCanvas();
        w.updateMenuState();
    });
    w.registerCommand(CommandId::ScreenCalibration, [&w] { cmdScreenCalibration(w); });
    w.registerCommand(CommandId::Redraw, [&w] { w.canvas()->requestFullRepaint(); });
}

}  // namespace vistarel::gui
