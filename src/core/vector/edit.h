// Editing the object table as a whole: selecting, deleting, reordering, moving and
// duplicating the selection.
//
// Every operation that changes positions in the table goes through reorderObjects, which maps
// each old index to its new one and rewrites every link of the table through that map. A link
// to a record that no longer exists never survives: the contour it belonged to falls apart into
// plain unfilled objects, so no sequence of edits leaves a half-linked chain behind.
#pragma once

#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::vector {

// The largest table a duplicate may grow to: the last slot stays free for the object under
// construction.
inline constexpr int kMaxDuplicateTable = kMaxObjects - 1;

// Rebuilds the table in the order given: newOrder lists old indices, each at most once; old
// indices not listed are removed. Links are remapped; every contour that loses a member, or
// whose links are not sound, is broken into separate unfilled objects. selectedCount is
// recounted from the flags. Indices outside the table are ignored.
void reorderObjects(Drawing& drawing, const std::vector<int>& newOrder);

// Removes every selected object; returns how many were removed.
int deleteSelected(Drawing& drawing);
// Moves the selected objects to the end (drawn last) or to the start of the table, keeping
// their relative order and that of the others.
void bringSelectedToFront(Drawing& drawing);
void sendSelectedToBack(Drawing& drawing);

// Flips the selection of the object at index, or of every member of its group, in table
// order. Returns the indices whose flag changed (for redrawing their marks).
std::vector<int> toggleSelection(Drawing& drawing, int index);

// The objects a rubber band from press to drag selects, one index per object to toggle: a
// path when one of its points lies inside, a rectangle or an ellipse when its centre does.
// As the bounds are not sorted, only a band dragged towards the lower right finds anything.
// A group is tested once, at its first member in table order, and listed once.
std::vector<int> rubberBandHits(const Drawing& drawing, int pressX, int pressY, int dragX,
                                int dragY);

// The box around the selection the transform frame is made from: each point of a path
// widened by 5, each rectangle or ellipse by its larger half extent + 5. empty when nothing
// usable is selected.
struct SelectionBox {
    bool empty = true;
    float minX = 99999.0f, minY = 99999.0f, maxX = -99999.0f, maxY = -99999.0f;
};
SelectionBox selectionBox(const Drawing& drawing);

// Scaling about pivot, then rotation by rotationDeg, then placing at centre:
// p' = R(theta) * (scale * (p - pivot)) + centre, with the table trigonometry.
struct FrameTransform {
    PointF pivot;
    PointF centre;
    float scale = 1.0f;
    float rotationDeg = 0.0f;
};
// Transforms one record: path points, or centre, half extents, rotation and corner radius of
// a rectangle or ellipse. Line widths stay.
void transformObject(VectorObject& o, const FrameTransform& t);

// Replaces every selected object by its transformed self; sets drawingModified.
void moveSelected(Drawing& drawing, const FrameTransform& t);
// Appends a transformed, unselected copy of every selected object behind the table, with
// fresh group numbers and links among the copies. Refuses the whole duplicate (returns false,
// table unchanged) when the copies would take the table beyond kMaxDuplicateTable.
bool duplicateSelected(Drawing& drawing, const FrameTransform& t);

}  // namespace vistarel::vector
