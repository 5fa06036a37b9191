// GIF files (".GIF", 87a and 89a): the first image becomes an 8-bit palette picture.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

common::Outcome readGifPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

}  // namespace vistarel::formats
