// Binary portable grey and colour maps (".PGM" P5, ".PPM" P6) with a maximum value of 255.
#pragma once

#include "core/formats/registry.h"
#include "core/formats/row_stream.h"

namespace vistarel::formats {

common::Outcome readPnmPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);
// The streaming form: whole rows go on straight from a window on the file.
common::Outcome readPnmRows(common::FileWindow& file, PictureFile& in, RowConsumer& out,
                            common::Progress& progress);

}  // namespace vistarel::formats
