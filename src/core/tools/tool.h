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

// Exclusive-or feedback on the canvas, in canvas pixels.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void xorLine(int x0, int y0, int x1, int y1) = 0;
    virtual void xorRect(int x0, int y0, int x1, int y1) = 0;     // outline, corners inclusive
    virtual void xorEllipse(int x0, int y0, int x1, int y1) = 0;  // in the bounding box
    // The picture under a canvas rectangle changed: convert it again (picture pixels).
    virtual void pictureChanged(int px0, int py0, int px1, int py1) = 0;
    virtual void fullRepaint() = 0;
    // An exclusive-or polyline through canvas points (x, y pairs), solid or dotted, in a pen
    // colour 0x00BBGGRR. Drawn twice it cancels out.
    virtual void xorPolyline(std::span<const int> xy, bool dotted, uint32_t colour) {
        (void)dotted;
        (void)colour;
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            xorLine(xy[i - 2], xy[i - 1], xy[i], xy[i + 1]);
    }
};

// Records feedback; a shape drawn twice cancels out, so after a complete interaction the
// record must be empty.
class RecordingFeedback : public Feedback {
public:
    struct Shape {
        char kind;
        int a, b, c, d;
        bool operator==(const Shape&) const = default;
    };
    std::vector<Shape> shown;
    int pictureChanges = 0;
    int fullRepaints = 0;
    void xorLine(int x0, int y0, int x1, int y1) override { toggle({'L', x0, y0, x1, y1}); }
    void xorRect(int x0, int y0, int x1, int y1) override { toggle({'R', x0, y0, x1, y1}); }
    void xorEllipse(int x0, int y0, int x1, int y1) override { toggle({'E', x0, y0, x1, y1}); }
    void pictureChanged(int, int, int, int) override { ++pictureChanges; }
    void fullRepaint() override { ++fullRepaints; }
    // Each segment is kept on its own, dotted ones as 'D'.
    void xorPolyline(std::span<const int> xy, bool dotted, uint32_t) override {
        if (xy.size() == 2) toggle({dotted ? 'd' : 'p', xy[0], xy[1], xy[0], xy[1]});
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            toggle({dotted ? 'D' : 'L', xy[i - 2], xy[i - 1], xy[i], xy[i + 1]});
    }

private:
    void toggle(const Shape& s) {
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (*it == s) {
                shown.erase(it);
                return;
            }
        shown.push_back(s);
    }
};

// How canvas pixels map to picture pixels: picture = canvas * 8 / zoom + scroll, after the
// rulers' 20 pixels are taken off.
struct CanvasMapping {
    int zoom = 8;
    int scrollX = 0, scrollY = 0;
    int rulerOffset = 0;  // 20 with rulers shown
    double pictureX(int cx) const { return double(cx - rulerOffset) * 8.0 / zoom + scrollX; }
    double pictureY(int cy) const { return double(cy - rulerOffset) * 8.0 / zoom + scrollY; }
    int canvasX(double px) const { return int((px - scrollX) * zoom / 8.0) + rulerOffset; }
    int canvasY(double py) const { return int((py - scrollY) * zoom / 8.0) + rulerOffset; }
};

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
