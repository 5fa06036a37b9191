// Vidolux video frames (".VID"): raw 8-bit grey rows, top row first, no header; the file
// size tells the frame size.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

// Refused (UnsupportedVariant) unless the size is one of the board's frames.
common::Outcome readVidPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

// Writes exactly 576 rows of 640 bytes: the top-left 640 x 576 pixels of a grey picture at
// least that large. Any other picture is refused (NotPossibleForPicture).
common::Outcome writeVidPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteSink& out,
                                common::Progress& progress);
common::Outcome writeVidPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress);

}  // namespace vistarel::formats
