/*
 * Complements a picture in place, choosing the method by picture type: whole bytes of packed bits,
 * single channel bytes, or palette entries. invertCommand wraps invertPicture with the undo copy
 * and the modified flag. Both check the buffers before touching anything, so a refused picture is
 * left unchanged.
 */
#include "core/processing/invert.h"

#include <cstddef>
#include <cstdint>

#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

// Bits of the last pixel byte of a black-and-white row that hold pixels.
uint8_t lastByteBits(size_t width) {
    // Pixels fill a byte from the top bit down: width 13 uses 5 bits of its last byte, giving
    // 0xF8. A multiple of 8 uses the whole byte.
    const unsigned used = static_cast<unsigned>(width & 7);
    return used == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - used));
}

void invertBlackWhite(Picture& p) {
    const size_t width = p.width(), bytes = (width + 7) / 8;
    const uint8_t tail = lastByteBits(width);
    for (size_t r = 0; r < p.height(); ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        // Without a mask every pixel flips; with one, XOR with the mask flips exactly the
        // masked pixels.
        for (size_t i = 0; i < bytes; ++i) {
            uint8_t flip = mask ? mask[i] : 0xFF;
            // Applies to the mask as well, so stray mask bits beyond the width cannot flip
            // padding.
            if (i + 1 == bytes) flip &= tail;
            row[i] ^= flip;
        }
    }
}

void invertBytes(Picture& p, int s) {
    const size_t width = p.width();
    for (size_t r = 0; r < p.height(); ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        if (!mask) {
            // Without a mask, pixel borders do not matter and the row is one run of width * s
            // bytes.
            for (size_t i = 0; i < width * s; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            // The mask has one bit per pixel, so all s bytes of a pixel change together or not at
            // all.
            if (!bitAt(mask, x)) continue;
            for (int k = 0; k < s; ++k) row[x * s + k] = static_cast<uint8_t>(255 - row[x * s + k]);
        }
    }
}

void invertPalette(Picture& p) {
    // With a mask only entries 0..235 change; which pixels are masked plays no part here.
    const size_t count = p.hasMask() ? 236 : 256;
    for (size_t i = 0; i < count; ++i) {
        const auto e = p.paletteEntry(i);
        p.setPaletteEntry(i, static_cast<uint8_t>(255 - e.red), static_cast<uint8_t>(255 - e.green),
                          static_cast<uint8_t>(255 - e.blue));
    }
}

}  // namespace

common::Outcome invertPicture(Picture& p) {
    if (!buffersFit(p)) return notForThisPicture();
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            invertBlackWhite(p);
            break;
        case PictureType::Grey:
            invertBytes(p, 1);
            break;
        case PictureType::TrueColour:
            invertBytes(p, 3);
            break;
        case PictureType::Palette:
            invertPalette(p);
            break;
    }
    return common::Outcome::done();
}

common::Outcome invertCommand(Picture& p) {
    if (!buffersFit(p)) return notForThisPicture();
    // The copy has to be taken before invertPicture overwrites the pixels.
    if (p.pictureType != PictureType::Palette) document::saveUndo(p);
    p.pictureModified = true;
    return invertPicture(p);
}

}  // namespace vistarel::processing
