// One check for object records that come from outside: VMG files, the clipboard, the objects
// stored in TIFF and picture-part files. Everything downstream (renderers, exporters, tools)
// indexes points by pointCount, follows contour links and converts coordinates to integers,
// so a record must pass here before it enters the table.
#pragma once

#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::vector {

// Coordinates and pen widths beyond this magnitude are refused: scaled to device units
// (x 10, or x 40 in CGM) they would no longer fit an integer.
inline constexpr float kMaxCoordinate = 1.0e6f;

struct ValidationResult {
    bool accepted = false;  // false: refuse the whole set, nothing may be used
    int brokenLinks = 0;    // objects whose links were broken to keep the rest usable
};

// Checks the records as one table (links are indices into this vector):
//  - refuses a set larger than the table, a pointCount outside 0..20, and a non-finite or
//    out-of-range coordinate or pen width in the fields the object's geometry uses
//    (unused point slots are not looked at: they are stored, never read);
//  - breaks every contour whose links are out of range, not mutual, cyclic, whose members do
//    not share one non-zero group or whose flattened outline would not fit the shared point
//    buffer: its members become separate,
//    unfilled objects with both links -1, as merging a file does.
ValidationResult validateObjects(std::vector<VectorObject>& objects);

// True when the record's own fields (not its links) are usable.
bool isUsableRecord(const VectorObject& o);

// Sets both links of o to -1 and clears filled: a contour member on its own.
void breakLinks(VectorObject& o);

}  // namespace vistarel::vector
