// The four 3x3 filters (soften, sharpen, edge detection, median) for grey and true-colour
// pictures, applied in place, within the mask when one is active.
//
// Columns left and right of the picture read as 127 in every channel. The bottom and the top
// picture row have no full neighbourhood and keep their values; pictures lower than three rows
// are left as they are. Esc (through the progress window) restores the undo copy the command
// took and discards it, so a cancelled filter leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

enum class FilterKind : uint16_t { Mean = 1, Sharpen = 2, Edge = 3, Median = 4 };

// The filter runs themselves; the caller has taken the undo copy. Done also after a picture
// too low to filter; cancelled after Esc; out of memory when the row buffers are not there
// (picture unchanged); refused (NotPossibleForPicture) for any other picture type.
common::Outcome filterGreyPicture(document::Picture& p, FilterKind kind,
                                  common::Progress& progress);
common::Outcome filterTrueColourPicture(document::Picture& p, FilterKind kind,
                                        common::Progress& progress);

// The commands (Schärfen, Weichzeichnen, Medianfilter, Kantenerkennung): for grey and true
// colour only, take the undo copy, mark the picture modified and run the filter. Other types:
// refused (NotPossibleForPicture) and nothing touched.
common::Outcome filterCommand(document::Picture& p, FilterKind kind, common::Progress& progress);

// One filtered row for kernels and benchmarks. below, centre and above point at the first
// pixel byte of rows that are readable from bytesPerPixel bytes before to bytesPerPixel
// bytes after the row (the 127 border). count = width * bytesPerPixel bytes go to out.
// bytesPerPixel is 1 or 3. scratch must hold 3 * (count + 2 * bytesPerPixel) 16-bit slots.
void filterRow(FilterKind kind, int bytesPerPixel, const uint8_t* below, const uint8_t* centre,
               const uint8_t* above, uint8_t* out, size_t count, int16_t* scratch);

}  // namespace vistarel::processing
