// The paint tools: brush, spray and sponge (with Ctrl their settings dialogs), and the undo
// button, which puts back the picture as it was before the last stroke or operation.
#include "core/common/messages.h"
#include "core/tools/brush.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"
#include "gui/tools/brush_dialogs.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using tools::BrushKind;
using tools::BrushSettings;

// The two helpers are locals, so the actions capture copies of them. start takes the settings by
// value, while params takes a reference because the dialogs work on the settings in the
// application state.
void installPaintTools(MainWindow& w) {
    auto& palette = w.palette();
    auto start = [&w](int index, BrushSettings settings) {
        AppState& st = w.state();
        if (!st.picture.hasPicture) return;  // stays pressed until released
        std::unique_ptr<tools::BrushTool> tool;
        tool = std::make_unique<tools::BrushTool>(settings, st.sprayRandom, st.paintColour);
        tool->button = index;
        // Saved before the tool is handed to the host, so that the kept picture is the one without
        // the new tool's strokes. The Undo button is repainted to follow.
        document::saveUndo(st.picture);
        w.palette().repaintButton(button::Undo);
        w.toolHost().start(std::move(tool));
        w.updateMenuState();
    };
    auto params = [&w](int index, BrushSettings& s, bool sponge) {
        w.setStatusText(msg::kStatusBrushSettings);
        if (sponge) {
            SpongeDialog d(&w, w.ui(), s);
            w.ui().runDialog(d);
        } else {
            BrushDialog d(&w, w.ui(), s);
            w.ui().runDialog(d);
        }
        w.palette().releaseButton(index);
        w.setStatusText("");
    };
    palette.setAction(button::Brush, [&w, start, params](bool ctrl) {
        // Brush and spray share one settings object, so a change made in the dialog of one also
        // holds for the other. The kind must be set on each click, before the settings are copied
        // into a tool or shown in the dialog; otherwise the kind of the button used last would
        // remain.
        BrushSettings& s = w.state().brushSettings;
        s.toolKind = BrushKind::Brush;
        if (ctrl)
            params(button::Brush, s, false);
        else
            start(button::Brush, s);
    });
    palette.setAction(button::Spray, [&w, start, params](bool ctrl) {
        BrushSettings& s = w.state().brushSettings;
        s.toolKind = BrushKind::Spray;
        if (ctrl)
            params(button::Spray, s, false);
        else
            start(button::Spray, s);
    });
    // The sponge has settings of its own and its own dialog, chosen by the last argument.
    palette.setAction(button::Sponge, [&w, start, params](bool ctrl) {
        BrushSettings& s = w.state().spongeSettings;
        s.toolKind = BrushKind::Sponge;
        if (ctrl)
            params(button::Sponge, s, true);
        else
            start(button::Sponge, s);
    });
    palette.setAction(button::Undo, [&w](bool) {
        w.undoKeeper().undo();
        w.palette().releaseButton(button::Undo);
        w.canvas()->requestFullRepaint();
    });
}

}  // namespace vistarel::gui
