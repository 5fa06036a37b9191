// Rotation of the picture by 90 degrees clockwise (grey, palette and true colour).
#pragma once

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

// Builds the rotated picture in fresh buffers sized for the new shape and commits them only
// when all are there (out of memory leaves the picture as it was). Width and height exchange,
// and so do the horizontal and vertical resolution; the mask turns with the pixels. The undo
// copy is discarded (it no longer fits). Black-and-white: refused (NotPossibleForPicture), nothing
// happens. The progress window shows but does not cancel.
common::Outcome rotatePicture(document::Picture& p, common::Progress& progress);

// The 90 Grad drehen command: discards the undo copy, marks the picture modified, rotates.
// The caller re-fits the zoom and repaints with erasing.
common::Outcome rotateCommand(document::Picture& p, common::Progress& progress);

}  // namespace vistarel::processing
