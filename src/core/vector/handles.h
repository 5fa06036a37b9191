// The nine-handle frame with which rectangles, ellipses, text, picture parts and distortion
// frames are moved, resized and rotated, plus the rotation handle beyond the right edge.
//
// Handles in the frame's local coordinates form a 3 x 3 grid:
//   0 (-x-y)  3 (-y)  6 (+x-y)
//   1 (-x)    4 move  7 (+x)
//   2 (-x+y)  5 (+y)  8 (+x+y)
// and 9 is the rotation handle. The cursor is given in drawing coordinates; zoom is the
// view's zoom in eighths, so the grab margin is 10 screen pixels at any zoom.
#pragma once

#include "core/vector/vector_object.h"

namespace vistarel::vector {

inline constexpr int kRotationHandle = 9;

// The handle under the cursor: 0..8, 9 for the rotation handle, -1 for none.
int hitHandle(const VectorObject& o, float cursorX, float cursorY, int zoom);

// Moves the given handle of o to the cursor: corners scale about the centre keeping the
// aspect ratio, edges move one side, 4 moves the centre, 9 sets the rotation. Half extents
// never fall below 1.0. Other handle numbers change nothing.
void dragHandle(VectorObject& o, int handle, float cursorX, float cursorY);

}  // namespace vistarel::vector
