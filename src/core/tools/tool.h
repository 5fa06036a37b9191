// Interactive tools: each tool is a state machine over mouse and key events in canvas
// coordinates. The gui's tool host grabs the canvas's mouse and keyboard while a tool runs
// and feeds it events; screen feedback goes through Feedback, drawn with exclusive-or so that
// drawing a shape twice removes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/document/canvas.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::tools {

enum class MouseButton : uint8_t { None, Left, Right };

struct ToolEvent {
    enum class Kind : uint8_t { Press, Release, Move, DoubleClick, Key };
    Kind kind = Kind::Move;
    int x = 0, y = 0;  // canvas pixels (rulers included)
    MouseButton button = MouseButton::None;
    bool leftHeld = false;
    bool shift = false;
    bool ctrl = false;
    int key = 0;  // for Kind::Key: one of the Key values below or a character code
    uint32_t timeMs = 0;
};

namespace key {
inline constexpr int Escape = 27, Backspace = 8, Enter = 13, Left = 0x25, Up = 0x26, Right = 0x27,
                     Down = 0x28, Delete = 0x2E;
}

// The canvas mapping and the feedback interface live below the drawing renderer, which draws
// the tools' overlays; tools name them as their own.
using document::CanvasMapping;
using document::Feedback;
using document::RecordingFeedback;

// What a tool may touch.
struct ToolContext {
    document::Picture& picture;
    vector::Drawing& drawing;
    Feedback& feedback;
    CanvasMapping mapping;
    // Status texts and the cursor position shown in the status band.
    std::string statusText;
    bool statusChanged = false;
    float cursorPosX = 0, cursorPosY = 0;
    bool cursorPosChanged = false;
    void setStatus(std::string s) {
        statusText = std::move(s);
        statusChanged = true;
    }
    // A dragging tool near the canvas edge asks the canvas to scroll (canvas pixels).
    bool autoScrollRequested = false;
    int autoScrollX = 0, autoScrollY = 0;
    void requestAutoScroll(int canvasX, int canvasY) {
        autoScrollRequested = true;
        autoScrollX = canvasX;
        autoScrollY = canvasY;
    }
    // The tool changed what the menu rules look at (the selection, the object count).
    bool menusChanged = false;
    void requestMenuUpdate() { menusChanged = true; }
    void setCursorPos(float x, float y) {
        cursorPosX = x;
        cursorPosY = y;
        cursorPosChanged = true;
    }
};

class Tool {
public:
    virtual ~Tool() = default;
    // The tool's class name ("brush", "graph", "zoom", ...).
    virtual const char* className() const = 0;
    // Tools of classes with double clicks get DoubleClick events; the others a second Press.
    virtual bool wantsDoubleClicks() const { return false; }
    // Palette button that stays pressed while the tool runs (-1 for none).
    int button = -1;
    // The cursor shown over the canvas while the tool runs ("malencursor", ...), or null for
    // the arrow.
    virtual const char* cursorName() const { return nullptr; }
    // Whether the raster tool sets toolActive (menu rules stop while it is set).
    virtual bool setsToolActive() const { return false; }
    // Whether the right button or Esc may end the tool now. A tool in the middle of a step
    // that must be finished first (a drag, the second cut point) says no, and the host keeps
    // it running.
    virtual bool cancelAllowed() const { return true; }

    virtual void start(ToolContext&) {}
    virtual void handle(const ToolEvent& e, ToolContext& ctx) = 0;
    // Called once when the host ends the tool (right button, Esc, another command): the tool
    // removes its feedback here.
    virtual void end(ToolContext&) {}

    bool finished() const { return finished_; }

protected:
    // Asks the host to end the tool after the current event.
    void finish() { finished_ = true; }

private:
    bool finished_ = false;
};

}  // namespace vistarel::tools
