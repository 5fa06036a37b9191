// Baseline and extended-sequential Huffman JPEG reader: 8-bit samples, one scan, one
// (grey) or three (YCbCr) components, no restart intervals.
#pragma once

#include <cstdint>
#include <span>

#include "core/common/progress.h"
#include "core/formats/registry.h"
#include "core/formats/row_stream.h"

namespace vistarel::formats {

// Decodes a whole ".JPG" file into out.picture. Refused for a variant we do not read
// (progressive, arithmetic, 12-bit, CMYK, restart intervals, ...), for damage and for a file
// cut short; cancelled on Esc. Anything but done leaves out.picture without a picture.
common::Outcome readJpegPicture(std::span<const uint8_t> file, PictureFile& out,
                                common::Progress& progress);

// The same decoding, each row of MCUs handed to out as soon as it is complete, instead of
// into a picture.
common::Outcome readJpegRows(std::span<const uint8_t> file, PictureFile& in, RowConsumer& out,
                             common::Progress& progress);

}  // namespace vistarel::formats
