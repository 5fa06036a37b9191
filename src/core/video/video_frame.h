// The picture side of the video window: titles and sizes, the live-view row sampling, the
// conversion of the board's pixel words into picture rows, the grabbed picture's buffers and
// the meaning of the driver's error codes. Plain buffers only; the driver stays in the gui.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/outcome.h"
#include "core/document/picture.h"

namespace vistarel::video {

inline constexpr int kGrabWidth = 768;
inline constexpr int kGrabHeight = 512;
inline constexpr int kGreyKind = 2;
inline constexpr int kColourKind = 4;
// Odd-pixel luminance bytes the live view streams per row (one per pixel pair).
inline constexpr size_t kLiveOddBytes = kGrabWidth / 2;

// Driver video modes chosen by the kind commands.
inline constexpr int kModeGrey = 1;
inline constexpr int kModeComposite = 3;
inline constexpr int kModeSVideo = 6;

// The settings file may hold anything; the decoder's input register takes 1 ... 3 only.
int clampInput(int input);
// Scale 2, 4 or 6; anything else is the default 4.
int clampZoom(int zoom);
// Kind 2 grabs grey, every other kind grabs colour.
inline bool grabsColour(int kind) { return kind != kGreyKind; }

// "Video (E1,G)" for the grey kind, "Video (E1,F)" for every kind that grabs colour.
std::string windowTitle(int input, int kind);

// Live view size for a scale: 768 / zoom x 512 / zoom.
inline int liveWidth(int zoom) { return kGrabWidth / clampZoom(zoom); }
inline int liveHeight(int zoom) { return kGrabHeight / clampZoom(zoom); }

// One live-view row: out[0] = first (the row's first pixel), out[j] = odd[j * (zoom / 2) - 1]
// for j >= 1. odd holds the luminance of the odd pixels 3, 5, 7, ... of the row (the board
// streams them after the row's first pixel pair), so odd[m] is pixel 2m + 3 and display pixel j
// shows pixel j * zoom + 1: the pair it stands for, never a pixel past the visible line.
// oddCount bytes are there (kLiveOddBytes from the board); out gets liveWidth(zoom) bytes.
// Indices past oddCount give 0.
void sampleLiveRow(uint8_t first, const uint8_t* odd, size_t oddCount, int zoom, uint8_t* out);

// One pixel from luminance and colour differences (1024-scaled integer tables, arithmetic
// shifts, each channel clamped to 0 ... 255). Green rounds like blue and red (+512), so that
// Y = U = V = 128 gives grey 128 in every channel.
struct Bgr {
    uint8_t blue, green, red;
};
Bgr yuvToBgr(int y, int u, int v);

// A board row of raw pixel words (luminance in the high byte; U in the low byte of even
// pixels, V in the low byte of odd pixels) -> pixelCount blue-green-red triples. A trailing
// unpaired pixel takes U = V = 128.
void convertColourRow(const uint16_t* words, size_t pixelCount, uint8_t* bgr);

// Makes the picture ready for a 768 x 512 grab: the buffers are reused only when the picture
// already has exactly that size and type; otherwise it is freed and allocated anew. Either way
// the undo copy and the mask are gone and the header and palette describe the grab. Returns
// false (no picture left) when the memory is not there.
bool prepareGrabPicture(document::Picture& p, bool colour);

// What opening the device came to, from the handle and the error code after opening and
// selecting the mode and input; it decides what the window does:
//   done                     no error (or only the timeout code): window and device stay;
//   refused, NoDevice        no handle ("Digitizer-DLL/-INI fehlt !"), or no board
//                            ("Digitizer fehlt !"): device closed, no window;
//   refused, DeviceError     any other code ("Error: %d"): device closed, the window stays
//                            without it.
common::Outcome classifyOpen(bool haveHandle, unsigned code);

}  // namespace vistarel::video
