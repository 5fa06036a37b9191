// PackBits (compression 32773), one row at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/byte_block.h"

namespace vistarel::formats {

// Decodes one row of row.size() bytes from in, starting at pos (advanced past what was
// consumed). Runs and literals that reach past the row's end are cut there. False when the
// input ends before the row is complete.
bool packBitsDecodeRow(std::span<const uint8_t> in, size_t& pos, std::span<uint8_t> row);

// Codes one row and appends it to out; returns the bytes appended (always even: an odd
// result gets the no-op byte 128). Runs are looked for only while the run would end within
// the first 72 bytes of the row, and literal chunks hold at most 71 bytes; files written so
// far have exactly this coding.
size_t packBitsRow(std::span<const uint8_t> row, common::ByteBlock& out);

}  // namespace vistarel::formats
