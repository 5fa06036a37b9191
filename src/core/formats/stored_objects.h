// Drawing object records stored inside picture files (TIFF tag 32700, picture-part files).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::formats {

// Reads count 208-byte records at offset. Every record loses its links (a stored record's
// neighbours are not stored with it) and its selection, and is shifted by (dx, dy): lines,
// polylines and free-form curves move all their points, rectangles, ellipses and their
// templates their centre. Returns false and leaves out untouched when the records do not
// all lie in the file, one of them has an impossible point count, or they would not fit
// beside existingObjects in the drawing.
bool readStoredObjects(std::span<const uint8_t> file, uint64_t offset, uint32_t count, float dx,
                       float dy, int existingObjects, std::vector<vector::VectorObject>& out);

}  // namespace vistarel::formats
