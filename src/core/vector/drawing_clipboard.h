// The drawing's private clipboard form: the selected object records, 208 bytes each, in table
// order, exactly as they lie in the table (selected flag, links and groups included). Any
// program can offer data under the private type, so a pasted block is decoded into a list of
// its own and appended only through the validating merge.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/common/outcome.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

// The selected objects, counted from their flags.
std::vector<uint8_t> packSelectedRecords(const Drawing& drawing);

// Decodes a block: CorruptData when its size is not a whole number of records, TooLarge when
// it holds more records than the table.
common::Outcome unpackRecords(std::span<const uint8_t> block, std::vector<VectorObject>& objects);

// Appends a block's objects selected on top of the drawing; what was selected stays selected.
// Contour members arrive as separate unfilled objects; groups move above the drawing's own so
// that the copies form groups of their own. Refused with nothing changed: TooLarge when they
// do not fit, CorruptData when the block or a record is unusable.
common::Outcome pasteRecords(std::span<const uint8_t> block, Drawing& drawing);

}  // namespace vistarel::vector
