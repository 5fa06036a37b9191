// Snapping: pulling a cursor position onto nearby geometry of the drawing (Ctrl) or onto the
// strongest edge of a grey picture underneath (Shift).
#pragma once

#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

// The two snap switches of the tool palette.
struct SnapSwitches {
    bool vertices = true;
    bool segments = true;
};

inline constexpr float kSnapRadiusSquared = 100.0f;  // 10 drawing units
inline constexpr float kSnapBoxMargin = 10.0f;
inline constexpr float kSnapSegmentPenalty = 10.0f;
inline constexpr int kSnapFreeFormMargin = 30;

// Searches the object under construction (drawing.currentObject, when a Polyline or FreeForm:
// its placed vertices, not the rubber band) and then the table from the topmost object down
// for the nearest candidate within the snap radius. A candidate wins only when strictly
// nearer, so among equal ones the first found stays; segment candidates must beat the best by
// the penalty. On a hit `point` is moved and the index of the object is returned (objectCount
// + 1 for the object under construction), else -1 and `point` stays.
// excludedObject: a table index whose vertices and segments are skipped (-1 for none).
// excludedVertex: a vertex of the object under construction that is skipped (-1 for none).
int snapPoint(const Drawing& drawing, PointF& point, int excludedObject, int excludedVertex,
              const SnapSwitches& switches);

// On a grey picture, moves `point` to the pixel of the strongest grey-level change among the
// 5 x 5 pixels around it; on other pictures it only rounds it to the pixel grid. Points within
// 3 pixels of the picture's border stay as they are. Always returns 0.
int snapToPictureEdge(const document::Picture& picture, PointF& point);

}  // namespace vistarel::vector
