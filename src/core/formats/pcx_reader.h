// ZSoft Paintbrush files (".PCX"): black-and-white, 16 colours (4 bit planes), 256 colours
// and true colour (3 byte planes), run-length coded or not.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

common::Outcome readPcxPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

}  // namespace vistarel::formats
