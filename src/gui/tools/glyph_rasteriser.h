// The text tool's glyphs, drawn with the system's fonts (fontconfig) through QPainter.
#pragma once

#include <QFont>
#include <QImage>

#include "core/tools/text_tool.h"

namespace vistarel::gui {

// The Qt font for a text font at a line height: the pixel size is chosen so that ascent plus
// descent come to the line height, as the frame's height is the line's.
QFont qtFontFor(const tools::TextFont& font, int lineHeight, bool smooth);

class QtGlyphRasteriser : public tools::GlyphRasteriser {
public:
    int measure(const tools::TextFont& font, int lineHeight, const std::string& text) override;
    bool render(const tools::TextFont& font, int lineHeight, double angle, const std::string& text,
                double originX, double originY, int width, int height,
                std::vector<uint8_t>& cells) override;
};

// Draws the screen preview of the text on the canvas image, outside the ruler band.
void drawTextPreview(QImage& canvas, int rulerOffset, const tools::TextFont& font,
                     const std::string& text, const tools::TextPreview& preview, uint32_t colour);

// The font dialog's choice as a text font: the height is the point size in tenths.
tools::TextFont textFontFrom(const QFont& f);
QFont qtFontFrom(const tools::TextFont& f);

}  // namespace vistarel::gui
