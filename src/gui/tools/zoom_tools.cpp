// The two zoom buttons: zoom out, and the magnifier tool ("zoom").
#include "core/tools/tool.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

namespace {

// Each left click doubles the zoom (up to 32:1) and centres on the last cursor position.
class MagnifierTool : public tools::Tool {
public:
    explicit MagnifierTool(MainWindow& w) : w_(w) {}
    const char* className() const override { return "zoom"; }
    const char* cursorName() const override { return "lupencursor"; }
    // A press does not use its own coordinates: it magnifies at the picture position stored by the
    // last move, which is 0, 0 until a first move arrives. Buttons other than the left one do
    // nothing here.
    void handle(const tools::ToolEvent& e, tools::ToolContext& ctx) override {
        if (e.kind == tools::ToolEvent::Kind::Move) {
            x_ = ctx.mapping.pictureX(e.x);
            y_ = ctx.mapping.pictureY(e.y);
            ctx.setCursorPos(float(x_), float(y_));
        } else if (e.kind == tools::ToolEvent::Kind::Press &&
                   e.button == tools::MouseButton::Left) {
            w_.canvas()->magnify(x_, y_);
            ctx.setStatus("");
        }
    }

private:
    MainWindow& w_;
    double x_ = 0, y_ = 0;
};

}  // namespace

void installZoomTools(MainWindow& w) {
    w.palette().setAction(button::ZoomOut, [&w](bool) {
        w.canvas()->zoomOut();
        // Zooming out is complete after one step and starts no tool, so the button is released at
        // once.
        w.palette().releaseButton(button::ZoomOut);
        w.setStatusText("");
    });
    w.palette().setAction(button::Magnifier, [&w](bool) {
        auto tool = std::make_unique<MagnifierTool>(w);
        // Set the button before the tool is handed over: after the std::move below the local
        // pointer must no longer be used.
        tool->button = button::Magnifier;
        w.toolHost().start(std::move(tool));
    });
}

}  // namespace vistarel::gui
