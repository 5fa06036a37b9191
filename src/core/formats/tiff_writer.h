// TIFF writer: a little-endian baseline file in the program's own layout (entries in a fixed
// order, the drawing objects in the private tag 32700, the mask as a second directory).
// Other programs read these files; ours relies on the exact layout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/common/progress.h"
#include "core/formats/registry.h"

namespace vistarel::formats {

// What the compression dialog preselects: PackBits for black and white, none otherwise.
TiffCompression defaultTiffCompression(document::PictureType type);

// Codes the picture, its mask and every object of the drawing into out. Refused without a
// picture (NotPossibleForPicture), for a compression we do not write (UnsupportedVariant) and
// when the file would exceed 4 GiB (TooLarge).
common::Outcome writeTiffPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                 const WriteOptions& options, common::ByteSink& out,
                                 common::Progress& progress);
common::Outcome writeTiffPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                 const WriteOptions& options, common::ByteBlock& out,
                                 common::Progress& progress);

}  // namespace vistarel::formats
