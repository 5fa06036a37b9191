// Small helpers shared by the processing operations: mask bits, row bounds, progress.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/target_clones.h"
#include "core/document/picture.h"

namespace vistarel::processing {

inline bool bitAt(const uint8_t* bits, size_t x) { return (bits[x >> 3] >> (7 - (x & 7))) & 1; }

// True when the buffers hold every row the descriptor claims (pixels and, when a mask is
// active, mask rows) and the undo copy (imageBytes) covers them all, so that a cancel can put
// every row back. Every operation checks this once before it touches a row, so a descriptor
// out of step with its buffers is refused instead of followed.
inline bool buffersFit(const document::Picture& p) {
    if (!p.hasPicture || p.width() == 0 || p.height() == 0) return false;
    const uint64_t bytes = uint64_t{p.stride()} * p.height();
    if (p.descriptor.imageBytes < bytes || bytes > p.pixels.size()) return false;
    return !p.hasMask() || uint64_t{p.maskStride()} * p.height() <= p.maskBits.size();
}

// Mask row of a storage row (bottom-up like the pixels), or null when no mask is active.
// Callers have checked buffersFit.
inline const uint8_t* maskStorageRow(const document::Picture& p, size_t r) {
    return p.hasMask() ? p.maskBits.data() + r * p.maskStride() : nullptr;
}

// done * 100 / total for the progress bar, in 64 bits.
inline int rowPercent(size_t done, size_t total) {
    return total ? static_cast<int>(uint64_t{done} * 100 / total) : 100;
}

}  // namespace vistarel::processing
