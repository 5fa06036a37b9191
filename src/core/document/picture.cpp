/*
 * Keeps the memory of a picture and of a part cut from it consistent with the descriptor, type and
 * bitmap info stored beside it. A caller describes the geometry, allocates, then fills header,
 * palette and rows; allocation goes by the descriptor and clears the bitmap info, so that order
 * matters. Rows are padded to four bytes, and pixel and undo blocks are allocated at equal size
 * with spare room behind the rows. Undo is a single saved copy guarded by a flag. Functions that
 * can run out of memory catch it and return false.
 */
#include "core/document/picture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/common/endian.h"

namespace vistarel::document {

// Rounds the bits of a row up to whole bytes, then to a multiple of four. Nine 4-bit pixels are 36
// bits, so 5 bytes, so a stride of 8.
uint64_t rowStrideFor(uint64_t width, uint32_t samplesPerPixel, uint32_t bitsPerSample) {
    return ((width * samplesPerPixel * bitsPerSample + 7) / 8 + 3) & ~uint64_t{3};
}

uint16_t samplesFor(PictureType t) { return t == PictureType::TrueColour ? 3 : 1; }
uint16_t bitsFor(PictureType t) { return t == PictureType::BlackWhite ? 1 : 8; }
// Bits per pixel, where bitsFor gives bits per sample: true colour is 24 here and 8 there.
uint16_t bitCountFor(PictureType t) {
    switch (t) {
        case PictureType::BlackWhite:
            return 1;
        case PictureType::TrueColour:
            return 24;
        default:
            return 8;
    }
}

const char* typeText(PictureType t) {
    switch (t) {
        case PictureType::BlackWhite:
            return "S/W Bild";
        case PictureType::Grey:
            return "8-Bit Graustufenbild";
        case PictureType::Palette:
            return "8-Bit Palettenbild (Farbe)";
        case PictureType::TrueColour:
            return "24-Bit Echtfarbbild";
    }
    // Reached only for a value that none of the cases names.
    return "";
}

PaletteEntry Picture::paletteEntry(size_t i) const {
    // The index wraps at 256, so any i stays inside the table; 256 reads entry 0. Entries lie
    // behind the header, four bytes each.
    const uint8_t* e = bitmapInfo.data() + kBitmapHeaderSize + 4 * (i & 255);
    return {e[0], e[1], e[2], e[3]};
}

void Picture::setPaletteEntry(size_t i, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* e = bitmapInfo.data() + kBitmapHeaderSize + 4 * (i & 255);
    // Stored blue first, the reverse of the parameter order.
    e[0] = blue;
    e[1] = green;
    e[2] = red;
    e[3] = 0;
}

BitmapHeader readBitmapHeader(const std::array<uint8_t, kBitmapInfoSize>& info) {
    using namespace common;
    BitmapHeader h;
    const uint8_t* b = info.data();
    h.size = getLE32(b);
    h.width = static_cast<int32_t>(getLE32(b + 4));
    h.height = static_cast<int32_t>(getLE32(b + 8));
    h.planes = getLE16(b + 12);
    h.bitCount = getLE16(b + 14);
    h.compression = getLE32(b + 16);
    h.imageSize = getLE32(b + 20);
    h.xPixelsPerMetre = static_cast<int32_t>(getLE32(b + 24));
    h.yPixelsPerMetre = static_cast<int32_t>(getLE32(b + 28));
    h.coloursUsed = getLE32(b + 32);
    h.coloursImportant = getLE32(b + 36);
    return h;
}

// Touches the header bytes only. The palette behind them survives, so a header can be written or
// changed after the palette is in, as the DIB decoder does.
void writeBitmapHeader(std::array<uint8_t, kBitmapInfoSize>& info, const BitmapHeader& h) {
    using namespace common;
    uint8_t* b = info.data();
    putLE32(b, h.size);
    putLE32(b + 4, static_cast<uint32_t>(h.width));
    putLE32(b + 8, static_cast<uint32_t>(h.height));
    putLE16(b + 12, h.planes);
    putLE16(b + 14, h.bitCount);
    putLE32(b + 16, h.compression);
    putLE32(b + 20, h.imageSize);
    putLE32(b + 24, static_cast<uint32_t>(h.xPixelsPerMetre));
    putLE32(b + 28, static_cast<uint32_t>(h.yPixelsPerMetre));
    putLE32(b + 32, h.coloursUsed);
    putLE32(b + 36, h.coloursImportant);
}

namespace {

// Size of the pixel block for a picture of this geometry: 15 extra columns and rows plus 4.
bool pixelBlockSize(const ImageDescriptor& d, uint64_t& bytes) {
    if (d.width == 0 || d.height == 0 || d.samplesPerPixel == 0 || d.bitsPerSample == 0)
        return false;
    if (d.samplesPerPixel > 4 || d.bitsPerSample > 16) return false;
    const uint64_t stride =
        rowStrideFor(uint64_t{d.width} + 15, d.samplesPerPixel, d.bitsPerSample);
    bytes = stride * (uint64_t{d.height} + 15) + 4;
    // describePicture limits the bare rows; the spare columns and rows come on top, hence the
    // extra 2^24 bytes. A 100 x 50 true-colour picture uses 300 * 50 = 15000 bytes but gets 348 *
    // 65 + 4 = 22624.
    return bytes <= kMaxPixelBytes + (uint64_t{1} << 24);
}

}  // namespace

// Writes to d only after the checks have passed, so a refusal leaves it as it was. Fields not set
// here, such as compression, keep their values. The 0xFFFF limit lets both sides fit the 16-bit
// descriptor fields.
bool describePicture(ImageDescriptor& d, PictureType t, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
    const uint64_t bytes = rowStrideFor(width, samplesFor(t), bitsFor(t)) * height;
    if (bytes > kMaxPixelBytes) return false;
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
    d.samplesPerPixel = samplesFor(t);
    d.bitsPerSample = bitsFor(t);
    d.photometric = t == PictureType::TrueColour ? 2 : (t == PictureType::Palette ? 3 : 0);
    d.imageBytes = static_cast<uint32_t>(bytes);
    return true;
}

// Reads type and descriptor, so both must be set first. The bit count follows the type, not
// bitsPerSample: a picture still holding 4-bit rows already gets 8 here, and expandFourBit later
// corrects the image size.
void fillHeader(Picture& p, int32_t xPixelsPerMetre, int32_t yPixelsPerMetre) {
    BitmapHeader h;
    h.width = p.descriptor.width;
    h.height = p.descriptor.height;
    h.bitCount = bitCountFor(p.pictureType);
    h.imageSize = p.descriptor.imageBytes;
    h.xPixelsPerMetre = xPixelsPerMetre;
    h.yPixelsPerMetre = yPixelsPerMetre;
    h.coloursUsed = p.pictureType == PictureType::BlackWhite   ? 2
                    : p.pictureType == PictureType::TrueColour ? 0
                                                               : 256;
    writeBitmapHeader(p.bitmapInfo, h);
}

void fillDefaultPalette(Picture& p) {
    std::fill(p.bitmapInfo.begin() + kBitmapHeaderSize, p.bitmapInfo.end(), 0);
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            p.setPaletteEntry(0, 0, 0, 0);
            p.setPaletteEntry(1, 255, 255, 255);
            break;
        case PictureType::Grey:
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<uint8_t>(i);
                p.setPaletteEntry(i, v, v, v);
            }
            break;
        default:
            // 6x6x6 colour cube; 216..235 black, the rest stays 0.
            for (int i = 0; i < 216; ++i) {
                // Red changes fastest, blue slowest. Entry 100 has the steps 4, 4 and 2, which
                // gives red 204, green 204, blue 102.
                p.setPaletteEntry(i, static_cast<uint8_t>((i % 6) * 51),
                                  static_cast<uint8_t>(((i % 36) / 6) * 51),
                                  static_cast<uint8_t>((i / 36) * 51));
            }
            break;
    }
}

void fillHeaderAndPalette(Picture& p, int32_t pixelsPerMetre) {
    fillHeader(p, pixelsPerMetre, pixelsPerMetre);
    fillDefaultPalette(p);
}

void applyDefaultResolution(Picture& p) {
    auto h = readBitmapHeader(p.bitmapInfo);
    // One missing value replaces both, so a lone non-zero resolution is not kept.
    if (h.xPixelsPerMetre == 0 || h.yPixelsPerMetre == 0) {
        h.xPixelsPerMetre = h.yPixelsPerMetre = kDefaultPixelsPerMetre;
        writeBitmapHeader(p.bitmapInfo, h);
    }
}

// Needs p.descriptor filled in; freePicture leaves that alone. The old picture is gone even when
// this fails. On success the bitmap info is zeroed, so header and palette have to be written
// afterwards.
bool allocatePicture(Picture& p) {
    freePicture(p);
    uint64_t bytes = 0;
    if (!pixelBlockSize(p.descriptor, bytes)) return false;
    const uint64_t maskBytes =
        maskStrideFor(p.descriptor.width) * (uint64_t{p.descriptor.height} + 1);
    try {
        // Built in locals first, so the picture never holds only some of the new blocks.
        PixelBytes pixels(bytes);
        UndoBytes undo(bytes);
        PixelBytes mask(maskBytes);
        p.pixels = std::move(pixels);
        p.undoPixels = std::move(undo);
        p.maskBits = std::move(mask);
    } catch (const std::bad_alloc&) {
        freePicture(p);
        return false;
    }
    p.bitmapInfo.fill(0);
    p.maskInfo.fill(0);
    p.undoValid = false;
    p.maskState = 0;
    p.hasPicture = true;
    return true;
}

void freePicture(Picture& p) {
    // Freeing also drops the undo copy: an undo after a cut or a failed read would
    // otherwise copy bytes of a picture that no longer exists.
    PixelBytes().swap(p.pixels);
    // Swapping with an empty temporary gives the memory back, which clear() would not do.
    UndoBytes().swap(p.undoPixels);
    PixelBytes().swap(p.maskBits);
    p.undoValid = false;
    p.maskState = 0;
    p.hasPicture = false;
}

// Keeps one level: a second save overwrites the first. The copy length is checked against pixels
// alone and relies on undoPixels being just as large, which allocatePicture and expandFourBit see
// to.
void saveUndo(Picture& p) {
    if (!p.hasPicture) return;
    const size_t n = std::min<size_t>(p.descriptor.imageBytes, p.pixels.size());
    std::memcpy(p.undoPixels.data(), p.pixels.data(), n);
    p.undoValid = true;
    ++p.undoSerial;
}

// Copies back rather than swapping, so there is no redo, and a second call does nothing until the
// next save. Only pixel bytes return; descriptor, type and palette stay as they are.
void restoreUndo(Picture& p) {
    if (!p.hasPicture || !p.undoValid) return;
    const size_t n = std::min<size_t>(p.descriptor.imageBytes, p.pixels.size());
    std::memcpy(p.pixels.data(), p.undoPixels.data(), n);
    p.undoValid = false;
}

void discardUndo(Picture& p) { p.undoValid = false; }

// Mirrors the rows in place through one spare row. With five rows, 0 and 4 then 1 and 3 change
// places and row 2 stays. False means no row was moved.
bool flipRows(uint8_t* pixels, size_t rowCount, size_t totalBytes) {
    if (rowCount == 0) return true;
    const size_t rowBytes = totalBytes / rowCount;
    std::vector<uint8_t> tmp;
    try {
        tmp.resize(rowBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < rowCount / 2; ++i) {
        uint8_t* a = pixels + i * rowBytes;
        uint8_t* b = pixels + (rowCount - 1 - i) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.data(), rowBytes);
    }
    return true;
}

void swapRedBlue(uint8_t* pixels, size_t pixelsPerRow, size_t rowCount, uint32_t samplesPerPixel,
                 size_t totalBytes) {
    if (samplesPerPixel != 3 || rowCount == 0) return;
    const size_t rowBytes = totalBytes / rowCount;
    // Clipped to the pixels that fit a row, so padding bytes are left alone.
    const size_t n = std::min(pixelsPerRow, rowBytes / 3);
    for (size_t r = 0; r < rowCount; ++r) {
        uint8_t* row = pixels + r * rowBytes;
        for (size_t x = 0; x < n; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
}

// Expects rows packed two pixels to a byte and must run only once per picture, since it reads the
// rows as 4-bit without consulting the descriptor. The palette stays valid because the indices
// keep their values 0 to 15. On failure the picture is unchanged.
bool expandFourBit(Picture& p) {
    if (!p.hasPicture) return false;
    ImageDescriptor& d = p.descriptor;
    const size_t w = d.width, h = d.height;
    const size_t oldStride = static_cast<size_t>(rowStrideFor(w, 1, 4));
    const size_t newStride = static_cast<size_t>(rowStrideFor(w, 1, 8));
    const uint64_t newBytes = uint64_t{newStride} * h;
    // w + 18 covers a row of w + 15 bytes after rounding to four, so the block is at least as
    // large as allocatePicture would make it for 8-bit rows.
    const uint64_t blockBytes = (uint64_t{h} + 15) * (uint64_t{w} + 18) + 4;
    if (newBytes > kMaxPixelBytes || oldStride * h > p.pixels.size()) return false;
    PixelBytes pixels;
    UndoBytes undo;
    try {
        pixels.resize(blockBytes);
        undo.resize(blockBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* src = p.pixels.data() + r * oldStride;
        uint8_t* dst = pixels.data() + r * newStride;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t b = src[x >> 1];
            // The left pixel of each pair sits in the high half: 0x3A becomes 3, then 10.
            dst[x] = (x & 1) ? (b & 0x0F) : (b >> 4);
        }
    }
    p.pixels = std::move(pixels);
    p.undoPixels = std::move(undo);
    p.undoValid = false;
    d.bitsPerSample = 8;
    d.samplesPerPixel = 1;
    d.imageBytes = static_cast<uint32_t>(newBytes);
    BitmapHeader hdr = readBitmapHeader(p.bitmapInfo);
    hdr.imageSize = d.imageBytes;
    hdr.coloursUsed = 256;
    hdr.bitCount = 8;
    writeBitmapHeader(p.bitmapInfo, hdr);
    p.pictureType = PictureType::Palette;
    return true;
}

// The mask size comes from partDescriptor, which must be set before the call. Any earlier part is
// dropped first, even if the new one is refused. partInfo is left zeroed for the caller to fill.
bool allocatePart(Picture& p, size_t partPixelBytes) {
    freePart(p);
    const uint64_t maskBytes =
        maskStrideFor(p.partDescriptor.width) * uint64_t{p.partDescriptor.height} + 4;
    if (partPixelBytes > kMaxPixelBytes) return false;
    try {
        p.partPixels.assign(partPixelBytes + 4, 0);
        p.partMaskBits.assign(maskBytes, 0);
    } catch (const std::bad_alloc&) {
        freePart(p);
        return false;
    }
    p.partInfo.fill(0);
    p.hasPart = true;
    return true;
}

void freePart(Picture& p) {
    std::vector<uint8_t>().swap(p.partPixels);
    std::vector<uint8_t>().swap(p.partMaskBits);
    p.hasPart = false;
}

bool newPicture(Picture& p, PictureType t, uint32_t width, uint32_t height) {
    // Starts from the current descriptor, so fields not reset here or by describePicture carry
    // over to the new picture.
    ImageDescriptor d = p.descriptor;
    d.planarConfiguration = 1;
    d.compression = 1;
    d.predictor = 1;
    d.rowsPerStrip = 0;
    d.stripByteCounts = 0;
    d.baseOffset = 0;
    if (!describePicture(d, t, width, height)) {
        freePicture(p);
        return false;
    }
    p.descriptor = d;
    p.pictureType = t;
    if (!allocatePicture(p)) return false;
    discardUndo(p);
    // 0xFF is white for every type we create here.
    std::memset(p.pixels.data(), 0xFF, p.descriptor.imageBytes);
    // Has to follow allocatePicture, which zeroes the bitmap info.
    fillHeaderAndPalette(p);
    p.currentPath = "Neu";
    return true;
}

}  // namespace vistarel::document
