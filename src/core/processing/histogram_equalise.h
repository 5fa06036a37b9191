// Histogram equalisation of grey and true-colour pictures.
//
// Levels 2..253 are counted (grey: the value; true colour: (11 B + 59 G + 30 R) / 100) over
// the selected pixels, and the running sum of the counts becomes the new level:
// table[L] = 255 * (count 2 + ... + count L) / total. Levels 0, 1, 254 and 255 map to
// themselves. Grey pixels go through the table; a true-colour pixel of level L > 0 has each
// byte b scaled to min(255, table[L] * b / L), which keeps its hue.
#pragma once

#include <array>
#include <cstdint>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

// Counts of levels 0..255 (only 2..253 are ever counted) and their total, in 64 bits.
struct Histogram {
    std::array<uint64_t, 256> counts{};
    uint64_t total = 0;
};

// The level table for a histogram. With nothing counted it is the identity.
std::array<uint8_t, 256> equalisationTable(const Histogram& h);

// The operation itself; the caller has taken the undo copy. Esc while counting or applying
// restores the undo copy and discards it. With no pixel of a level between 2 and 253 the
// picture stays as it is. Refused (NotPossibleForPicture) for black-and-white and palette
// pictures.
common::Outcome equaliseHistogram(document::Picture& p, common::Progress& progress);

// The Histogrammausgleich command: grey and true colour only; the undo copy, the modified
// flag, then the operation.
common::Outcome equaliseCommand(document::Picture& p, common::Progress& progress);

}  // namespace vistarel::processing
