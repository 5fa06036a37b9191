// TIFF reader: baseline strips in either byte order, uncompressed, CCITT modified Huffman,
// LZW (with horizontal differencing for 8-bit samples) and PackBits; 1, 4 and 8 bits of one
// sample and 8 bits of three samples. Besides the picture a file of ours may carry a second
// directory with the 1-bit mask and drawing object records in the private tag 32700.
#pragma once

#include <cstdint>
#include <span>

#include "core/common/progress.h"
#include "core/formats/registry.h"
#include "core/formats/tiff_tags.h"

namespace vistarel::formats {

using tiff::kTagDrawingObjects;

struct TiffReadOptions {
    // Objects already in the drawing. A file with a mask or stored objects then keeps both
    // out: only the picture is read and out.notice carries the notice for the user.
    int existingObjects = 0;
    // Refuse 4-bit data with its own text instead of widening it to 8 bits (picture parts).
    bool refuseFourBit = false;
};

// Decodes a whole file into out. Done when the picture was read; out.notice may then still
// hold a notice to show (objects already present, a bad CCITT code that ended the picture
// early). A file with width or height 0 reads successfully with no picture (only its
// objects). Refusals: Truncated, CorruptData, UnsupportedVariant (tiles, separate planes,
// other compressions and sample layouts; separate planes with their own text), TooLarge.
common::Outcome readTiffPicture(std::span<const uint8_t> file, PictureFile& out,
                                common::Progress& progress, const TiffReadOptions& options);

// The registry's reader (an empty drawing).
common::Outcome readTiffFile(std::span<const uint8_t> file, PictureFile& out,
                             common::Progress& progress);

}  // namespace vistarel::formats
