// Binary netpbm output for exchange with other tools: P4 (black and white), P5 (grey) and
// P6 (colour), maxval 255.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/formats/registry.h"
#include "core/formats/row_stream.h"

namespace vistarel::formats {

// Whether the extension (".PBM", ".PGM", ".PPM") can hold a picture of this type: PBM only
// black and white, PGM black and white or grey, PPM every type.
bool netpbmAccepts(const std::string& upperExtension, document::PictureType type);

// A picture the kind cannot hold is refused (NotPossibleForPicture) with the text for a
// format not offered for the picture.
common::Outcome writePbm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteSink& out,
                         common::Progress& progress);
common::Outcome writePbm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteBlock& out,
                         common::Progress& progress);
common::Outcome writePgm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteSink& out,
                         common::Progress& progress);
common::Outcome writePgm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteBlock& out,
                         common::Progress& progress);
common::Outcome writePpm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteSink& out,
                         common::Progress& progress);
common::Outcome writePpm(const document::Picture& picture, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteBlock& out,
                         common::Progress& progress);

// The streaming form of the writer of the extension (".PBM", ".PGM" or ".PPM").
std::unique_ptr<RowConsumer> makeNetpbmRowWriter(const std::string& upperExtension,
                                                 common::ByteSink& out);

}  // namespace vistarel::formats
