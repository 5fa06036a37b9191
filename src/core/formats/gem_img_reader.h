// GEM bit images (".IMG"), monochrome only.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

common::Outcome readGemPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

}  // namespace vistarel::formats
