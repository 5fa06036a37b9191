// The one raster picture: type, descriptor, pixel rows, bitmap header with palette, mask,
// undo copy and the buffers of a loaded picture part.
//
// Layout of the pixel block (every reader, writer and operation relies on it):
//   - one contiguous block, rows bottom-up: memory row 0 is the bottom picture row;
//   - each row starts on a 4-byte boundary (rowStride);
//   - black-and-white: 8 pixels a byte, leftmost in the most significant bit, 1 = white;
//   - grey and palette: one byte a pixel; true colour: B, G, R.
//   - the block is allocated for a picture 15 pixels wider and 15 rows higher plus 4 bytes,
//     so 3x3 kernels and row readers may look a little past a row's end.
// Mask: 1 bit a pixel, same bit order and row order, 1 = inside; height + 1 rows.
//
// Limits: width and height are 16-bit fields; beyond that we refuse any picture whose pixel
// block would exceed kMaxPixelBytes. All sizes are computed in 64 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/common/byte_block.h"

namespace vistarel::document {

// The undo copy is written in full by saveUndo before anything reads it; leaving it untouched
// until then keeps a freshly read picture from paying for a second block it may never need.
using UndoBytes = common::UninitialisedByteBlock;
// Pixel and mask blocks are sized once, when a picture is made, and arrive cleared: readers
// that fill every row then write each byte once instead of twice.
using PixelBytes = common::FreshZeroByteBlock;

enum class PictureType : uint16_t { BlackWhite = 1, Grey = 2, Palette = 3, TrueColour = 4 };

// Upper limit of one pixel block (and of the undo copy). 1 GiB keeps 16384 x 16384 true colour.
inline constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;
inline constexpr size_t kBitmapInfoSize = 1064;  // 40-byte header + 256 palette entries
inline constexpr size_t kBitmapHeaderSize = 40;
inline constexpr int32_t kDefaultPixelsPerMetre = 11811;  // 300 dpi
inline constexpr double kDpiPerPixelsPerMetre = 0.025400050800101603;

struct ImageDescriptor {
    uint16_t width = 768;
    uint16_t height = 576;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 8;
    uint32_t bitsPerSampleValue = 0;
    uint16_t byteOrder = 0x4949;
    uint16_t entryCount = 0;
    uint16_t compression = 1;
    uint16_t photometric = 0;
    uint32_t firstDirectoryOffset = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t stripOffsets = 0;
    uint32_t stripCount = 0;
    uint32_t baseOffset = 0;
    uint32_t imageBytes = 0;
    uint32_t stripByteCounts = 0;
    uint16_t stripByteCountsType = 0;
    uint32_t colorMapOffset = 0;
    uint16_t planarConfiguration = 1;
    uint16_t predictor = 1;
    uint16_t resolutionUnit = 2;
    uint32_t xResolutionNumerator = 0, xResolutionDenominator = 1;
    uint32_t yResolutionNumerator = 0, yResolutionDenominator = 1;
    uint16_t vectorCount = 0;
    uint32_t vectorOffset = 0;
};

// Bytes of one stored row for the given geometry: padded to a multiple of 4.
uint64_t rowStrideFor(uint64_t width, uint32_t samplesPerPixel, uint32_t bitsPerSample);
inline uint64_t rowStride(const ImageDescriptor& d) {
    return rowStrideFor(d.width, d.samplesPerPixel, d.bitsPerSample);
}
inline uint64_t maskStrideFor(uint64_t width) { return ((width + 7) / 8 + 3) & ~uint64_t{3}; }

// Picture type <-> sample layout.
uint16_t samplesFor(PictureType t);
uint16_t bitsFor(PictureType t);
uint16_t bitCountFor(PictureType t);  // 1, 8 or 24
const char* typeText(PictureType t);  // "S/W Bild", ...

// Palette entry as kept in the bitmap header block: blue, green, red, 0.
struct PaletteEntry {
    uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

struct Picture {
    bool hasPicture = false;
    PictureType pictureType = PictureType::TrueColour;
    ImageDescriptor descriptor;
    ImageDescriptor maskDescriptor;
    PixelBytes pixels;
    UndoBytes undoPixels;
    bool undoValid = false;
    uint64_t undoSerial = 0;  // counts saveUndo calls: the undo history sees pixel edits by it
    std::array<uint8_t, kBitmapInfoSize> bitmapInfo{};
    uint16_t maskState = 0;  // 0 none, 1 mask in maskBits, >1 also held as a display bitmap
    PixelBytes maskBits;
    std::array<uint8_t, kBitmapInfoSize> maskInfo{};
    bool pictureModified = false;
    bool drawingModified = false;
    std::string currentPath;

    // Loaded picture part (part files).
    ImageDescriptor partDescriptor;
    PictureType partPictureType = PictureType::Grey;
    std::vector<uint8_t> partPixels;
    std::array<uint8_t, kBitmapInfoSize> partInfo{};
    std::vector<uint8_t> partMaskBits;
    bool hasPart = false;

    uint32_t width() const { return descriptor.width; }
    uint32_t height() const { return descriptor.height; }
    size_t stride() const { return static_cast<size_t>(rowStride(descriptor)); }
    size_t maskStride() const { return static_cast<size_t>(maskStrideFor(descriptor.width)); }
    size_t imageBytes() const { return descriptor.imageBytes; }

    // Memory row r (0 = bottom) and picture row y (0 = top).
    uint8_t* storageRow(size_t r) { return pixels.data() + r * stride(); }
    const uint8_t* storageRow(size_t r) const { return pixels.data() + r * stride(); }
    uint8_t* pictureRow(size_t y) { return storageRow(height() - 1 - y); }
    const uint8_t* pictureRow(size_t y) const { return storageRow(height() - 1 - y); }
    uint8_t* maskRow(size_t y) { return maskBits.data() + (height() - 1 - y) * maskStride(); }
    const uint8_t* maskRow(size_t y) const {
        return maskBits.data() + (height() - 1 - y) * maskStride();
    }
    bool maskBit(size_t x, size_t y) const { return (maskRow(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    bool hasMask() const { return maskState != 0; }

    PaletteEntry paletteEntry(size_t i) const;
    void setPaletteEntry(size_t i, uint8_t red, uint8_t green, uint8_t blue);
};

// Bitmap-info header fields (little-endian inside bitmapInfo).
struct BitmapHeader {
    uint32_t size = 40;
    int32_t width = 0, height = 0;
    uint16_t planes = 1, bitCount = 0;
    uint32_t compression = 0, imageSize = 0;
    int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    uint32_t coloursUsed = 0, coloursImportant = 0;
};
BitmapHeader readBitmapHeader(const std::array<uint8_t, kBitmapInfoSize>& info);
void writeBitmapHeader(std::array<uint8_t, kBitmapInfoSize>& info, const BitmapHeader& h);

// Sets descriptor fields for a type: samples, bits, photometric, imageBytes. Returns false
// when the size is zero or too large.
bool describePicture(ImageDescriptor& d, PictureType t, uint32_t width, uint32_t height);

// Fills the bitmap header from the picture's descriptor and type (resolution as given) and
// the default palette of the type (black/white, grey ramp, or the 6x6x6 colour cube).
void fillHeaderAndPalette(Picture& p, int32_t pixelsPerMetre = kDefaultPixelsPerMetre);
void fillHeader(Picture& p, int32_t xPixelsPerMetre, int32_t yPixelsPerMetre);
void fillDefaultPalette(Picture& p);
// A picture opened without a resolution gets the program's 300 dpi, in both directions.
void applyDefaultResolution(Picture& p);

// Allocates all buffers from descriptor width/height/samples/bits. Refuses zero sizes and
// blocks above kMaxPixelBytes. On failure nothing is kept and hasPicture is clear.
// The caller sets descriptor.imageBytes (describePicture does).
bool allocatePicture(Picture& p);
// Releases the buffers, the mask and the undo copy.
void freePicture(Picture& p);

void saveUndo(Picture& p);
void restoreUndo(Picture& p);
void discardUndo(Picture& p);

// Reverses the order of rowCount rows of totalBytes/rowCount bytes in place.
bool flipRows(uint8_t* pixels, size_t rowCount, size_t totalBytes);
// RGB <-> BGR for every pixel of rowCount rows of rowBytes (== totalBytes/rowCount) bytes.
void swapRedBlue(uint8_t* pixels, size_t pixelsPerRow, size_t rowCount, uint32_t samplesPerPixel,
                 size_t totalBytes);
// 4-bit palette rows -> 8-bit palette picture. Fails cleanly (picture unchanged) when the new
// block would be too large or cannot be allocated.
bool expandFourBit(Picture& p);

bool allocatePart(Picture& p, size_t partPixelBytes);
void freePart(Picture& p);

// Makes a new white picture as the "Bild Neu" dialog does. Returns false (no picture) when
// the memory is not there.
bool newPicture(Picture& p, PictureType t, uint32_t width, uint32_t height);

}  // namespace vistarel::document
