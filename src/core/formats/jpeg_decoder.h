// Baseline and extended-sequential Huffman JPEG reader: 8-bit samples, one scan, one
// (grey) or three (YCbCr) components, no restart intervals.
#pragma once

#include <cstdint>
#include <span>

#include "core/common/progress.h"
#include "core/formats/registry.h"

namespace vistarel::formats {

// Decodes a whole ".JPG" file into out.picture. False on any refusal, damage or Esc
// (out.cancelled tells Esc apart); out.picture then holds no picture.
bool readJpegPicture(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress);

}  // namespace vistarel::formats
