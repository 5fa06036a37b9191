// Windows bitmap files (".BMP"): read and write.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

// Bitmaps of 1, 4, 8, 16, 24 and 32 bits with 12-, 40-, 52-, 56-, 108- or 124-byte headers,
// uncompressed, bit fields or run-length coded, bottom-up or top-down. 4 bits become an 8-bit
// palette picture, 16 and 32 bits true colour, 8 bits with a grey ramp a grey picture.
common::Outcome readBmpPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

// Writes the 14-byte file header and the picture's packed bitmap (40-byte header, palette,
// bottom-up rows).
common::Outcome writeBmpPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteSink& out,
                                common::Progress& progress);
common::Outcome writeBmpPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress);

}  // namespace vistarel::formats
