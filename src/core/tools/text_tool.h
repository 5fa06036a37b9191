// The text tool: one line of text in the paint colour, in a chosen font, at a chosen angle.
// A frame with the handles of the drawing's rectangles places, scales and turns it over a
// screen preview; Esc or the right button stamps it into the picture, clipped to the picture
// and limited by the mask. Another command that ends the tool stamps nothing.
//
// Glyphs come from a GlyphRasteriser (the gui draws them with the platform's fonts); the
// geometry, the clipping and the values written are worked out here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/picture.h"
#include "core/tools/tool.h"
#include "core/vector/render.h"

namespace vistarel::tools {

// A font as the font dialog chose it. height is the line height (ascent + descent) in picture
// pixels: the chosen point size in tenths of a point. 0 means no font chosen yet.
struct TextFont {
    std::string family;
    int height = 0;
    int weight = 400;  // 100 thin .. 900 black
    bool italic = false, underline = false, strikeOut = false;
};

// What the program falls back to when no font was ever chosen: DejaVu Sans at 12 points.
TextFont defaultTextFont();

class GlyphRasteriser {
public:
    virtual ~GlyphRasteriser() = default;
    // The advance width of text at the given line height, unrotated, in pixels.
    virtual int measure(const TextFont& font, int lineHeight, const std::string& text) = 0;
    // Draws text without smoothing into a window of width * height cells (row 0 on top),
    // cells all 0 on entry, and sets the cells of ink not 0. The line's upper left corner
    // (the start of the advance at the top of the line) lies at (originX, originY) in window
    // coordinates, and the line is turned about it by angle degrees counter-clockwise as seen
    // on the screen. Returns false when the glyphs could not be drawn.
    virtual bool render(const TextFont& font, int lineHeight, double angle, const std::string& text,
                        double originX, double originY, int width, int height,
                        std::vector<uint8_t>& cells) = 0;
};

inline constexpr size_t kMaxTextCharacters = 99;
// The first 99 characters of a UTF-8 text (never part of a character).
std::string limitText(std::string_view utf8);
// The angle typed in the dialog: a real number limited to -360..360; anything that is no
// finite number gives 0.
float parseAngle(std::string_view text);

// The text frame: centre, half extents (picture pixels) and rotation (degrees).
struct TextFrame {
    double cx = 0, cy = 0, hw = 0, hh = 0, rotation = 0;
};

// Where the line's upper left corner lies relative to the centre, and the frame's half
// extents along the picture's axes.
struct TextGeometry {
    double ox = 0, oy = 0, ex = 0, ey = 0;
};
TextGeometry textGeometry(const TextFrame& f);

enum class StampOutcome { Stamped, Nothing, OutOfMemory };

// The value a stamp writes: black-and-white 0/1 from the colour's grey level (128 and up is
// white), grey the grey level, palette the nearest entry, true colour B, G, R.
uint32_t stampValue(const document::Picture& p, uint32_t paintColour);

// Stamps the text into the picture. Only the part of the frame that lands in the picture is
// drawn, in bands of bounded size. Before the first pixel changes the undo copy is taken and
// the picture is marked modified.
StampOutcome stampText(document::Picture& p, const TextFrame& f, const std::string& text,
                       const TextFont& font, uint32_t paintColour, GlyphRasteriser& rasteriser);

// The screen preview of the text, in canvas pixels.
struct TextPreview {
    double x = 0, y = 0;  // the line's upper left corner
    int lineHeight = 0;
    double angle = 0;
};

struct TextToolSetup {
    std::string text;
    TextFont font;
    float rotation = 0;
    uint32_t paintColour = 0;
    GlyphRasteriser* rasteriser = nullptr;
    vector::RenderSettings render;
    // Draws the preview on the canvas; hidePreview removes it again (the canvas is drawn
    // anew, so the frame must be off the screen then).
    std::function<void(const TextPreview&)> showPreview;
    std::function<void()> hidePreview;
    // After Esc or the right button: what the stamp did.
    std::function<void(StampOutcome)> stamped;
};

class TextTool : public Tool {
public:
    explicit TextTool(TextToolSetup setup) : setup_(std::move(setup)) {}
    const char* className() const override { return "text"; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;

    TextFrame frame(const ToolContext& ctx) const;
    int activeHandle() const { return activeHandle_; }

private:
    void showFrame(ToolContext& ctx);
    void hideFrame(ToolContext& ctx);
    void showPreview(ToolContext& ctx);
    void hidePreview();

    TextToolSetup setup_;
    int activeHandle_ = -1;
    bool leftDown_ = false;
    bool frameShown_ = false;
    bool previewShown_ = false;
    vector::VectorObject shownFrame_;
};

}  // namespace vistarel::tools
