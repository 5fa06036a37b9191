// The drawing tools of the palette: line, polyline, free form, ellipse and rectangle; the snap
// switches; "Parameter" (the parameter dialog) and "Parameter übernehmen" (the parameters into
// the marked objects, also the command sent by that button). The editing tools: selecting
// (button and command), the vertex editor (button), duplicating and moving the selection and
// trimming (commands).
#include <QApplication>
#include <memory>

#include "core/common/messages.h"
#include "core/tools/graph_tool.h"
#include "core/tools/select_tool.h"
#include "core/tools/transform_tool.h"
#include "core/tools/trim_tool.h"
#include "core/tools/vertex_tool.h"
#include "core/vector/render_overlay.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/parameter_dialog.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// Copies the current width, colours and fill switch into the drawing's parameters first, because
// tools::applyParameters is handed the drawing and not the application state. In preview mode the
// objects stay as they are and the drawing is not marked as modified, but the button release, the
// repaint and the menu update still run.
void cmdApplyParameters(MainWindow& w) {
    AppState& st = w.state();
    syncDrawingParameters(st);
    if (!st.view.previewMode) {
        CanvasFeedback fb(w.canvas());
        w.canvas()->framebufferForFeedback();
        tools::applyParameters(st.drawing, fb, mappingOf(st), renderSettingsOf(st), false);
        setDrawingModified(st, true);
    }
    // The palette action releases the button as well after its dispatch. Releasing it here covers
    // runs of the command that do not come from the button.
    w.palette().releaseButton(button::Apply);
    w.canvas()->requestFullRepaint();
    w.updateMenuState();
}

// Shared by the five creation buttons, which differ only in the object kind. In preview mode no
// tool starts, and the button is released at once so that it does not stay down without a tool.
// The view values in the setup are those at the moment of the start.
void startGraphTool(MainWindow& w, int index, vector::ObjectKind kind) {
    AppState& st = w.state();
    if (st.view.previewMode) {
        w.palette().releaseButton(index);
        return;
    }
    syncDrawingParameters(st);
    tools::GraphToolSetup s;
    s.kind = kind;
    const int ruler = st.view.rulersShown ? display::kRulerBand : 0;
    // The ruler band is taken off both the width and the height. A canvas no larger than the band
    // still gives 1, so the setup never holds a zero or negative extent.
    s.view.clientWidth = std::max(1, w.canvas()->width() - ruler);
    s.view.clientHeight = std::max(1, w.canvas()->height() - ruler);
    s.view.zoom = std::max(1, st.view.zoom);
    s.view.scrollX = float(st.view.scrollX);
    s.view.scrollY = float(st.view.scrollY);
    s.render = renderSettingsOf(st);
    s.snap = {st.snapVertices, st.snapSegments};
    // The callback leaves with the tool and is called after this function has returned, so it
    // holds a plain pointer by value. The UiServices object must therefore outlive the tool.
    UiServices* ui = &w.ui();
    s.message = [ui](const std::string& text) {
        ui->message(QString::fromStdString(text), BoxIcon::Warning, BoxButtons::Ok);
    };
    auto tool = std::make_unique<tools::GraphTool>(std::move(s));
    // Has to be set before the move in the next step, which leaves the local pointer empty.
    tool->button = index;
    w.toolHost().start(std::move(tool));
    // Starting ends the tool before, which releases its button: it may be this one.
    if (index >= 0 && w.toolHost().running()) w.palette().press(index);
    w.updateMenuState();
}

// Starts an editing tool with its palette button (-1: none) pressed meanwhile.
void startEditTool(MainWindow& w, std::unique_ptr<tools::Tool> tool, int index) {
    tool->button = index;
    w.toolHost().start(std::move(tool));
    // Starting ends the tool before, which releases its button: it may be this one.
    if (index >= 0 && w.toolHost().running()) w.palette().press(index);
    w.updateMenuState();
}

// Returns in preview mode without touching the palette. The Select button's action makes the same
// test and releases its button before it dispatches the command, so this test serves the command
// when it comes from elsewhere.
void startSelectTool(MainWindow& w) {
    AppState& st = w.state();
    if (st.view.previewMode) return;
    startEditTool(w,
                  std::make_unique<tools::SelectTool>(tools::SelectToolSetup{renderSettingsOf(st)}),
                  button::Select);
}

// Serves both duplicating and moving, which differ only in the mode. Neither has a palette button,
// hence the index -1 and no release in preview mode.
void startTransformTool(MainWindow& w, tools::TransformMode mode) {
    AppState& st = w.state();
    if (st.view.previewMode) return;
    tools::TransformToolSetup s;
    s.mode = mode;
    s.render = renderSettingsOf(st);
    s.snap = {st.snapVertices, st.snapSegments};
    // Qt gives the interval as a signed int. The lower bound of 0 comes before the cast because a
    // value of -1 would otherwise turn into 4294967295 ms.
    s.doubleClickMs = static_cast<uint32_t>(std::max(0, QApplication::doubleClickInterval()));
    UiServices* ui = &w.ui();
    s.message = [ui](const std::string& text) {
        ui->message(QString::fromStdString(text), BoxIcon::Warning, BoxButtons::Ok);
    };
    setDrawingModified(st, true);
    startEditTool(w, std::make_unique<tools::TransformTool>(std::move(s)), -1);
}

// Like the transform tools it runs without a palette button, but it takes only the render settings
// and no snap switches.
void startTrimTool(MainWindow& w) {
    AppState& st = w.state();
    if (st.view.previewMode) return;
    startEditTool(w, std::make_unique<tools::TrimTool>(tools::TrimToolSetup{renderSettingsOf(st)}),
                  -1);
}

// Runs straight from the palette button and not through a command, so it has to release the button
// itself when preview mode forbids the start.
void startVertexTool(MainWindow& w) {
    AppState& st = w.state();
    if (st.view.previewMode) {
        w.palette().releaseButton(button::Vertices);
        return;
    }
    w.setStatusText(msg::kStatusEditVertices);
    st.drawing.currentObject.kind = 0;
    startEditTool(w,
                  std::make_unique<tools::VertexTool>(tools::VertexToolSetup{
                      renderSettingsOf(st), {st.snapVertices, st.snapSegments}}),
                  button::Vertices);
}

}  // namespace

// Each closure keeps a reference to the window, so the window must outlive the registered commands
// and palette actions. The bool that an action receives, read as the Ctrl key by the mask and
// paint tools, is ignored here.
void installDrawingTools(MainWindow& w) {
    w.registerCommand(CommandId::ApplyParameters, [&w] { cmdApplyParameters(w); });
    w.registerCommand(CommandId::SelectObjects, [&w] { startSelectTool(w); });
    w.registerCommand(CommandId::Duplicate,
                      [&w] { startTransformTool(w, tools::TransformMode::Duplicate); });
    w.registerCommand(CommandId::MoveSelection,
                      [&w] { startTransformTool(w, tools::TransformMode::Move); });
    w.registerCommand(CommandId::Trim, [&w] { startTrimTool(w); });

    auto& palette = w.palette();
    const std::pair<int, vector::ObjectKind> tools[] = {
        {button::Line, vector::ObjectKind::Line},
        {button::Polyline, vector::ObjectKind::Polyline},
        {button::FreeForm, vector::ObjectKind::FreeForm},
        {button::Ellipse, vector::ObjectKind::EllipseTemplate},
        {button::Rectangle, vector::ObjectKind::RectangleTemplate},
    };
    for (const auto& [index, kind] : tools) {
        const int i = index;  // clang 14 cannot capture structured bindings
        const vector::ObjectKind k = kind;
        // The button and the kind are captured by value because they are locals of one loop pass;
        // references to them would dangle as soon as the pass ends.
        palette.setAction(i, [&w, i, k](bool) { startGraphTool(w, i, k); });
    }
    // The preview test is repeated here because startSelectTool returns without releasing the
    // button, which would then stay pressed with no tool behind it.
    palette.setAction(button::Select, [&w](bool) {
        if (w.state().view.previewMode) {
            w.palette().releaseButton(button::Select);
            return;
        }
        w.dispatch(CommandId::SelectObjects);
        w.setStatusText(msg::kStatusSelect);
    });
    palette.setAction(button::Vertices, [&w](bool) { startVertexTool(w); });
    // Goes through the command so that the button and other callers share one path. The release
    // afterwards brings the button up even if the dispatch does not reach the command.
    palette.setAction(button::Apply, [&w](bool) {
        w.setStatusText(msg::kStatusApplyParameters);
        w.dispatch(CommandId::ApplyParameters);
        w.palette().releaseButton(button::Apply);
    });
    // The dialog's result is not looked at: ParameterDialog::accept has already written the values
    // into the state, and a cancelled dialog has changed nothing.
    palette.setAction(button::Parameters, [&w](bool) {
        w.setStatusText(msg::kStatusSetParameters);
        ParameterDialog d(&w, w.state());
        w.ui().runDialog(d);
        w.palette().releaseButton(button::Parameters);
        w.setStatusText("");
    });
    // The snap switches stay pressed while they are on.
    palette.setAction(button::SnapVertices, [&w](bool) {
        AppState& st = w.state();
        // The flag in the state decides and the button is set from it, so the two agree whatever
        // the click itself did to the button.
        st.snapVertices = !st.snapVertices;
        w.palette().setPressed(button::SnapVertices, st.snapVertices);
        w.setStatusText(msg::kStatusSnapVertices);
        w.palette().repaintButton(button::SnapVertices);
    });
    palette.setAction(button::SnapSegments, [&w](bool) {
        AppState& st = w.state();
        st.snapSegments = !st.snapSegments;
        w.palette().setPressed(button::SnapSegments, st.snapSegments);
        w.setStatusText(msg::kStatusSnapSegments);
        w.palette().repaintButton(button::SnapSegments);
    });
}

}  // namespace vistarel::gui
