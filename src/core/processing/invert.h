// Inversion of the picture: every pixel (or, with a mask, every masked pixel) becomes its
// complement; palette pictures are inverted through their palette.
#pragma once

#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

// Black-and-white, grey and true colour: the selected pixels are complemented (the padding
// bits of black-and-white rows are left alone). Palette: the pixels stay; the blue, green and
// red of every palette entry become 255 - value, with a mask only entries 0..235 (the mask
// bits play no further part there).
common::Outcome invertPicture(document::Picture& p);

// The Invertieren command: the undo copy (not for palette pictures, whose change lives in the
// palette and is not undoable), the modified flag, then invertPicture.
common::Outcome invertCommand(document::Picture& p);

}  // namespace vistarel::processing
