// Colouring the picture (or the masked pixels) with the raster paint colour: uniform (the
// pixels become the colour) and shaded (true colour only: each pixel keeps its luminance and
// takes the colour's hue).
#pragma once

#include <cstdint>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

// A colour value as the paint colour keeps it: red in the low byte, then green, then blue.
using ColourValue = uint32_t;
constexpr ColourValue colourValue(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
}
constexpr uint8_t redOf(ColourValue c) { return static_cast<uint8_t>(c); }
constexpr uint8_t greenOf(ColourValue c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t blueOf(ColourValue c) { return static_cast<uint8_t>(c >> 16); }

// Grey level of a colour, (30 R + 59 G + 11 B) / 100 in integers (exact, unlike the same
// weights in floating point, which come out one too low for some colours).
constexpr uint8_t greyLevel(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((30u * red + 59u * green + 11u * blue) / 100u);
}

// Index of the palette entry nearest to the colour (sum of the absolute channel
// differences); the lowest index wins a tie.
uint8_t nearestPaletteIndex(const document::Picture& p, ColourValue colour);

// Uniform: black-and-white pictures turn the selected pixels white whatever the colour; grey
// pictures take the colour's grey level; palette pictures the nearest palette index (palette
// unchanged); true colour the colour itself.
common::Outcome colouriseUniform(document::Picture& p, ColourValue paint,
                                 common::Progress& progress);
// Shaded, true colour only: Y = (11 B + 59 G + 30 R) / 100, each channel becomes
// Y * paint channel / 255. refused (NotPossibleForPicture) for the other types.
common::Outcome colouriseShaded(document::Picture& p, ColourValue paint,
                                common::Progress& progress);

// The Unifarben / Schattiert commands: undo copy, modified flag, then the operation (shaded:
// true colour only, otherwise refused (NotPossibleForPicture) and nothing touched).
common::Outcome colouriseUniformCommand(document::Picture& p, ColourValue paint,
                                        common::Progress& progress);
common::Outcome colouriseShadedCommand(document::Picture& p, ColourValue paint,
                                       common::Progress& progress);

}  // namespace vistarel::processing
