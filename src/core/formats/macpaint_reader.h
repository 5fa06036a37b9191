// MacPaint documents in MacBinary form (".MAC"): 576 x 720 black-and-white.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

common::Outcome readMacPaintPicture(std::span<const uint8_t> file, PictureFile& out,
                                    common::Progress& progress);

}  // namespace vistarel::formats
