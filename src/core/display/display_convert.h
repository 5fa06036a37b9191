// Conversion of the picture into screen pixels at the view's zoom and scroll position, for the
// three kinds of screen: true colour (32-bit xRGB framebuffer rows), palette screens (indices
// into the screen palettes, colour pictures by error diffusion into the colour cube) and
// 16-colour screens (error diffusion per channel). Nothing here changes the picture.
//
// Sampling rule: area pixel (x, r) shows picture column x * 8 / zoom + scrollX and picture row
// r * 8 / zoom + scrollY (nearest pixel below 1:1, replication above), clamped into the picture.
// Inside the mask (or without one) a pixel shows its colour through the gamma tables; outside,
// each channel is its raw value halved and a black-and-white pixel is black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/display/display_tables.h"
#include "core/display/view.h"
#include "core/document/picture.h"

namespace vistarel::display {

// A screen value packed as 0xFFRRGGBB, the layout of a 32-bit xRGB framebuffer (in memory on a
// little-endian machine: blue, green, red, 0xFF).
inline constexpr uint32_t kOpaque = 0xFF000000u;
inline constexpr uint32_t packColour(uint32_t red, uint32_t green, uint32_t blue) {
    return kOpaque | red << 16 | green << 8 | blue;
}
inline constexpr uint8_t redOf(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr uint8_t greenOf(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t blueOf(uint32_t c) { return static_cast<uint8_t>(c); }

// A picture made ready for display through one set of tables: its rows and mask checked
// against its geometry, and the per-value look-ups folded with gamma. Make one per repaint;
// it points into the picture and must not outlive a change of it.
struct DisplaySource {
    bool valid = false;  // false: no picture, or buffers too small for the geometry
    document::PictureType type = document::PictureType::Grey;
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    const uint8_t* mask = nullptr;  // null when there is no mask
    size_t maskStride = 0;
    // Black-and-white (by bit), grey (by level) and palette (by index) pictures.
    std::array<uint32_t, 256> inside{}, outside{};
    // True colour: the packed parts of blue (with kOpaque), green and red.
    std::array<uint32_t, 256> blue{}, green{}, red{};
};
DisplaySource prepareDisplay(const document::Picture& picture, const DisplayTables& tables);

// One row of the picture area at the view's zoom and scroll: area row `row`, area columns
// x0 up to x1 (exclusive). Any row and columns are safe; they clamp into the picture.
void sampleRow32(const DisplaySource& src, const View& v, int row, int x0, int x1, uint32_t* out);
// The same as bytes blue, green, red.
void sampleRow24(const DisplaySource& src, const View& v, int row, int x0, int x1, uint8_t* bgr);
// The same as 16-bit triplets blue, green, red, the working form of the dithering paths.
void sampleRow(const DisplaySource& src, const View& v, int row, int x0, int x1, int16_t* bgr);

// Row converters of the palette and 16-colour screens. `current` and `next` hold count + 2
// triplets (blue, green, red): pixel i is triplet i + 1, triplets 0 and count + 1 only catch
// the error spilled past the row's ends. The error of each pixel goes 7/16 to the next pixel of
// `current` and 3/16, 5/16, 1/16 to the pixels below left, below and below right in `next`.
// Values are clamped to 0 ... 255 before every look-up.
void ditherToCube(int16_t* current, int16_t* next, int count, const DisplayTables& t, uint8_t* out);
void ditherToSixteen(int16_t* current, int16_t* next, int count, const DisplayTables& t,
                     uint8_t* out);
// Black-and-white and grey pictures on a palette screen: the grey palette entry of each blue
// value, no dithering. Same layout of `current`.
void greyToIndex(const int16_t* current, int count, const DisplayTables& t, uint8_t* out);

// Which path a screen of this depth takes.
enum class DisplayPath { Sixteen, Palette, TrueColour };
inline DisplayPath displayPathFor(int screenBits) {
    return screenBits == 8  ? DisplayPath::Palette
           : screenBits < 8 ? DisplayPath::Sixteen
                            : DisplayPath::TrueColour;
}

// A framebuffer covering the canvas: pixel (0, 0) is the canvas's top-left pixel; `stride` in
// elements.
template <class T>
struct Frame {
    T* pixels = nullptr;
    ptrdiff_t stride = 0;
    int width = 0, height = 0;
};

// Paints the picture part of `invalid` (canvas pixels) into the frame and returns the canvas
// rectangle written, empty when none. Nothing outside the frame is touched; canvas pixels that
// show no picture are left as they are.
CanvasRect paintTrueColour(const DisplaySource& src, const View& v, CanvasRect invalid,
                           const Frame<uint32_t>& frame);
// Palette screens: entries of the grey screen palette for black-and-white and grey pictures,
// of the colour screen palette (cube 10-225) for palette and true-colour pictures. The row
// start is aligned down to a whole picture pixel, so the written rectangle may begin left of
// the invalid one.
CanvasRect paintPaletteScreen(const DisplaySource& src, const DisplayTables& t, const View& v,
                              CanvasRect invalid, const Frame<uint8_t>& frame);
// 16-colour screens: indices 0-15 of kSixteenColours.
CanvasRect paintSixteenColours(const DisplaySource& src, const DisplayTables& t, const View& v,
                               CanvasRect invalid, const Frame<uint8_t>& frame);

// Moves the framebuffer contents for a scroll step, as the canvas does instead of converting
// everything again: the part right of the ruler band (horizontal step) or below it (vertical
// step) moves by step.shiftPixels, so the ruler band across the scroll direction stays while the
// other ruler moves with the picture. Returns the canvas rectangle left uncovered, which the
// caller repaints (picture, rulers, drawing); that is the whole moving part when the shift is
// not exact or not smaller than it, and empty when nothing moved.
CanvasRect scrollFrame(const Frame<uint32_t>& frame, const View& v, Axis axis,
                       const ScrollStep& step);

}  // namespace vistarel::display
