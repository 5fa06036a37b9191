// Baseline JFIF writer: grey pictures as one component, true colour as YCbCr 4:2:0, the
// example tables of the JPEG standard scaled by a quality of 1..100 (the dialog offers
// 30, 75 and 100).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/messages.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/registry.h"
#include "core/formats/row_stream.h"
#include "core/vector/vector_object.h"

namespace vistarel::formats {

inline constexpr int kJpegQualityHigh = 30;    // "Hohe Kompression"
inline constexpr int kJpegQualityMedium = 75;  // "Mittlere Kompression", the default
inline constexpr int kJpegQualityLow = 100;    // "Geringe Kompression"

// Encodes the picture into out. Grey and true-colour pictures only (refused as
// NotPossibleForPicture otherwise). On Esc the outcome is cancelled; what was appended to
// the sink is then no file (a save discards it), and the ByteBlock form leaves out empty.
common::Outcome encodeJpegPicture(const document::Picture& picture, int quality,
                                  common::ByteSink& out, common::Progress& progress);
common::Outcome encodeJpegPicture(const document::Picture& picture, int quality,
                                  common::ByteBlock& out, common::Progress& progress);

// The registry's form, with the quality from the options.
common::Outcome writeJpegPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                 const WriteOptions& options, common::ByteSink& out,
                                 common::Progress& progress);
common::Outcome writeJpegPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                 const WriteOptions& options, common::ByteBlock& out,
                                 common::Progress& progress);

// The streaming form: the same bytes from rows handed on by a reader. It polls no progress.
std::unique_ptr<RowConsumer> makeJpegRowWriter(const WriteOptions& options, common::ByteSink& out);

}  // namespace vistarel::formats
