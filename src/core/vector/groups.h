// Groups and contours, built from and dissolved in the current selection.
//
// A group is the set of objects sharing one non-zero group number; a contour is a chain of
// open paths (lines, polylines, free-form curves) whose ends meet, linked head to tail
// through prevLink/nextLink and drawn as one outline. Every function here leaves
// selectedCount equal to the number of selected flags.
#pragma once

#include "core/vector/vector_object.h"

namespace vistarel::vector {

// The number a new group gets: one more than the highest group of the table, or, when that
// would pass 32767, the smallest positive number no object uses.
int16_t newGroupNumber(const Drawing& drawing);

// Every selected object outside contours joins one group: the group of the first such object
// (in table order) that already has one, else a new group. Returns the group number, 0 when
// nothing was grouped.
int16_t buildGroup(Drawing& drawing);

// Every selected object outside contours leaves its group.
void dissolveGroup(Drawing& drawing);

enum class ContourResult {
    Built,       // a contour (or a single filled path) was made
    NoPath,      // no selected line, polyline or free-form curve of two points or more
    TooComplex,  // the outline would not fit the point buffer: nothing changed
};

// Chains the selected paths (after buildGroup) into one contour, head first and consecutive
// in the table, and fills its head with the fill-colour parameter. Selected contour members
// are deselected first and take no part; the other selected objects lose their fill. Paths
// that never meet the chain, rectangles and ellipses stay selected and unlinked; the members
// of the new contour end up deselected. The size check runs before anything changes.
ContourResult buildContour(Drawing& drawing);

// Every contour with a selected member falls apart: its members lose links, group and fill
// and are deselected. Returns the number of objects released.
int dissolveContour(Drawing& drawing);

}  // namespace vistarel::vector
