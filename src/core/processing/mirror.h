// Horizontal and vertical mirror of the whole picture (every type; the mask is ignored, pixel
// values and palette stay).
#pragma once

#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

enum class MirrorAxis { Horizontal, Vertical };

// Horizontal: left and right exchanged; black-and-white padding bits stay padding.
// Vertical: top and bottom exchanged (out of memory, picture unchanged, when the row buffer is
// not there).
common::Outcome mirrorPicture(document::Picture& p, MirrorAxis axis);

// The Horizontal / Vertikal commands: undo copy, modified flag, then the mirror.
common::Outcome mirrorCommand(document::Picture& p, MirrorAxis axis);

}  // namespace vistarel::processing
