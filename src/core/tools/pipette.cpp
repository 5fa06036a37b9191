/*
 * Reads the colour of the clicked pixel and hands it to a callback. A left press goes through
 * pickColour, which decodes the pixel by picture type; moves only report the position and scroll.
 */
#include "core/tools/pipette.h"

#include <cmath>

namespace vistarel::tools {

using document::PictureType;

std::optional<uint32_t> pickColour(const document::Picture& p, double x, double y) {
    // The negated comparisons also reject NaN. Testing before truncation matters: -0.5 would
    // otherwise become column 0.
    if (!p.hasPicture || !(x >= 0) || !(y >= 0) || x >= p.width() || y >= p.height())
        return std::nullopt;
    const auto col = static_cast<size_t>(x), row = static_cast<size_t>(y);
    const uint8_t* r = p.pictureRow(row);
    auto rgb = [](uint32_t red, uint32_t green, uint32_t blue) {
        return red | (green << 8) | (blue << 16);
    };
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            return ((r[col >> 3] >> (7 - (col & 7))) & 1) ? rgb(255, 255, 255) : rgb(0, 0, 0);
        case PictureType::Grey:
            return rgb(r[col], r[col], r[col]);
        case PictureType::Palette: {
            const auto e = p.paletteEntry(r[col]);
            return rgb(e.red, e.green, e.blue);
        }
        case PictureType::TrueColour:
            // True colour bytes lie blue, green, red. The bytes 10, 20, 30 give red 30, green 20,
            // blue 10, packed as 0x0A141E.
            return rgb(r[col * 3 + 2], r[col * 3 + 1], r[col * 3]);
    }
    return std::nullopt;
}

void PipetteTool::handle(const ToolEvent& e, ToolContext& ctx) {
    const double x = ctx.mapping.pictureX(e.x), y = ctx.mapping.pictureY(e.y);
    if (e.kind == ToolEvent::Kind::Move) {
        ctx.setCursorPos(static_cast<float>(x), static_cast<float>(y));
        if (e.leftHeld) ctx.requestAutoScroll(e.x, e.y);
        return;
    }
    if (e.kind != ToolEvent::Kind::Press || e.button != MouseButton::Left) return;
    // The ruler band is no part of the picture, whatever the scroll position maps it to.
    const int band = ctx.mapping.rulerOffset;
    if (e.x < band || e.y < band) return;
    // Without a pixel under the cursor or without a callback, the click does nothing.
    if (const auto c = pickColour(ctx.picture, x, y); c && picked_) picked_(*c);
}

}  // namespace vistarel::tools
