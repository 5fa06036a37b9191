// Halftoning of grey pictures into 1-bit pictures: the screen types with their 8x8 threshold
// tables, the error diffusion of "Fein", the gradation curve, and the nearest-pixel resampling
// to a new size that goes with them.
//
// The same code serves the conversion to black-and-white and the printing of grey pictures, so
// a printed picture and a converted one come out with the same dots. Both want rows at a size
// other than the picture's: the halftoner pulls source rows itself and keeps only three rows of
// working values, never the resampled grey picture.
//
// Output bits: leftmost pixel in the most significant bit, 1 = white, 0 = black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/common/progress.h"

namespace vistarel::processing {

// The codes are stored and exchanged as numbers; keep them.
enum class ScreenType : uint16_t { Fine = 1, Dot = 2, Bayer = 3, HLine = 4, VLine = 5 };

bool isScreenType(int code);

// Entry g is the level dithered for grey level g (0 black, 255 white).
using GradationTable = std::array<uint8_t, 256>;
GradationTable identityGradation();

// The threshold table of an ordered screen, 64 entries; the threshold for output column x and
// output row y is table[(x % 8) * 8 + (y % 8)], and a pixel is white when its level is above
// the threshold. Null for Fine, which diffuses the error instead.
const uint8_t* thresholdTable(ScreenType screen);

// A grey picture as the picture stores it: rows bottom-up, `stride` bytes apart.
struct GreyImage {
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    const uint8_t* row(uint32_t y) const {  // y = 0 is the top row
        return pixels + static_cast<size_t>(height - 1 - y) * stride;
    }
};

// Bytes of one packed output row (no padding).
inline size_t packedRowBytes(uint32_t width) { return (static_cast<size_t>(width) + 7) / 8; }

// Resamples a grey picture to outWidth x outHeight and halftones it one output row at a time,
// top row first. Output column k shows source column k * (width - 1) / (outWidth - 1) and output
// row u source row u * (height - 1) / (outHeight - 1) (truncated; both ends of the picture are
// kept); a new size of 1 takes the first column or row. The source is read as the rows are
// made, so it must stay in place until the last one.
//
//     Halftoner h;
//     if (!h.start(image, w, h, ScreenType::Dot, gradation)) ...;  // sizes 0 or no memory
//     while (!h.done()) h.nextRow(rowBits);
class Halftoner {
public:
    bool start(const GreyImage& source, uint32_t outWidth, uint32_t outHeight, ScreenType screen,
               const GradationTable& gradation);
    // Writes output row row() into bits[0 .. packedRowBytes(outWidth)); the unused low bits of
    // the last byte are 0. Does nothing once done().
    void nextRow(uint8_t* bits);
    uint32_t row() const { return row_; }
    bool done() const { return row_ >= outHeight_; }
    uint32_t outWidth() const { return outWidth_; }
    uint32_t outHeight() const { return outHeight_; }

private:
    template <typename Slot>
    void fetch(uint32_t outRow, Slot* slots) const;
    void ditherOrdered(uint8_t* bits);
    void diffuse(uint8_t* bits);

    GreyImage source_;
    uint32_t outWidth_ = 0;
    uint32_t outHeight_ = 0;
    uint32_t row_ = 0;
    ScreenType screen_ = ScreenType::Fine;
    GradationTable gradation_{};
    bool identityColumns_ = false;
    std::vector<uint32_t> columns_;  // source column per output column
    // Fine: three rows of outWidth + 4 working values (2 spare slots on each side).
    std::vector<int32_t> diffusion_;
    int32_t* current_ = nullptr;
    int32_t* next_ = nullptr;
    int32_t* afterNext_ = nullptr;
    std::vector<uint8_t> levels_;  // ordered screens: one row of levels
};

// Halftones a whole picture into `out`: outHeight rows bottom-up, `outStride` bytes apart
// (outStride >= packedRowBytes(outWidth); the bytes past a packed row are left alone). Polls
// the progress with (row + 1) * 100 / outHeight but never stops early. False when a size is 0,
// the output is too small or the working rows cannot be had; `out` is then untouched.
bool halftonePicture(const GreyImage& source, uint32_t outWidth, uint32_t outHeight,
                     ScreenType screen, const GradationTable& gradation, uint8_t* out,
                     size_t outBytes, size_t outStride, common::Progress* progress);

}  // namespace vistarel::processing
