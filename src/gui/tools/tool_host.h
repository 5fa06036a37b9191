// Runs one tool at a time: while a tool runs it gets every mouse event (in canvas
// coordinates, wherever the pointer is, as a captured window would) and every key press.
// The right button or Esc ends it; the tool is destroyed only after its handler returned.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/tools/tool.h"

class QWidget;

namespace vistarel::gui {

class CanvasWidget;
struct AppState;

// Feedback drawn into the canvas framebuffer with exclusive-or.
class CanvasFeedback : public tools::Feedback {
public:
    explicit CanvasFeedback(CanvasWidget* canvas) : canvas_(canvas) {}
    void xorLine(int x0, int y0, int x1, int y1) override;
    void xorRect(int x0, int y0, int x1, int y1) override;
    void xorEllipse(int x0, int y0, int x1, int y1) override;
    void pictureChanged(int px0, int py0, int px1, int py1) override;
    void fullRepaint() override;
    void xorPolyline(std::span<const int> xy, bool dotted, uint32_t colour) override;

private:
    CanvasWidget* canvas_;
};

class ToolHost : public QObject {
    Q_OBJECT
public:
    ToolHost(AppState& state, CanvasWidget* canvas, tools::Feedback& feedback);
    ~ToolHost() override;

    void start(std::unique_ptr<tools::Tool> tool);
    // Ends the running tool (its feedback removed, its button released).
    void endTool();
    bool running() const { return tool_ != nullptr; }
    tools::Tool* tool() const { return tool_.get(); }

    // Called when a tool has been taken on, before it starts.
    std::function<void()> onStarted;
    // Called after a button release, a double click or a key the running tool took: where a
    // drawing tool has finished an object or a move.
    std::function<void()> onStepDone;
    // Called when a tool ends, with its palette button.
    std::function<void(int button)> onEnded;
    // Called after each event with the status and cursor position the tool set.
    std::function<void(const tools::ToolContext&)> onContext;

    // Layout scale of the main window (the auto-scroll margins grow with it).
    int uiScale = 1;
    // Feeds one event (tests use this directly; the event filter uses it for Qt events).
    void deliver(const tools::ToolEvent& e);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tools::ToolContext context();
    AppState& state_;
    CanvasWidget* canvas_;
    tools::Feedback& feedback_;
    std::unique_ptr<tools::Tool> tool_;
    bool inHandler_ = false;
    bool endRequested_ = false;
};

}  // namespace vistarel::gui
