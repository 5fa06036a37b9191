// Picture-part files: the masked region of the picture, cut out along the bounding box of its
// mask (columns rounded to whole mask bytes), stored as an uncompressed little-endian TIFF
// file with the part's own mask as a second directory and the drawing's objects moved into
// the part's frame. Reading takes such a file, or any TIFF file the picture reader takes,
// into a PicturePart for the positioning tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/byte_block.h"
#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/common/read_limits.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::formats {

// The part's box in memory rows (row 0 is the picture's bottom row); xMin is a multiple of 8
// and xMax + 1 too, so xMax may lie up to 7 columns right of the picture.
struct PartBox {
    uint32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    uint32_t width() const { return xMax - xMin + 1; }
    uint32_t height() const { return yMax - yMin + 1; }
};

// The bounding box of the mask; false without a mask or with no mask pixel set.
bool partBoundingBox(const document::Picture& picture, PartBox& box);

// Codes the part into out. The picture and the drawing are not changed (red and blue are
// swapped in a row copy). Columns right of the picture are written as 0. Refused with the
// "save failed" text without a picture, without a mask, with an empty mask, and when the
// file would exceed 4 GiB. Tag 32700 is left out when the drawing is empty, as in the
// picture writer: other readers refuse a tag with no values.
common::Outcome writePicturePart(const document::Picture& picture, const vector::Drawing& drawing,
                                 common::ByteBlock& out, common::Progress& progress);

// "Bildteil speichern" after its dialog: only a ".TIF" name is taken (refused otherwise before
// anything is created, with the "format not possible" text); the file is put in place
// through a temporary file. Only when the file is written is the drawing cleared (objects,
// selection, modified flag, in the drawing and in the picture's record).
common::Outcome savePicturePart(const std::string& path, document::Picture& picture,
                                vector::Drawing& drawing, common::Progress& progress);

// A part as the positioning tool takes it.
struct PicturePart {
    // Pixels bottom-up with the palette; its own mask in image.maskBits when image.hasMask().
    document::Picture image;
    // The outline the positioning tool shows and the seam softening follows, in drawing
    // coordinates with the part's upper left corner at the scroll position. Never empty.
    std::vector<vector::VectorObject> outline;
    // Objects of a file without a mask: they become ordinary objects of the drawing.
    std::vector<vector::VectorObject> drawingObjects;
    bool hasMask() const { return image.hasMask(); }
};

struct PartReadOptions {
    common::ReadLimits limits;
    int scrollX = 0, scrollY = 0;
};

// Decodes a part file. Done only with a part of at least one pixel. Refusals carry their box
// text: the picture reader's (cannot read, PLANARCONFIG), 4-bit data ("4-Bit Bitmaps ..."),
// a file without pixels (cannot read). A second directory is taken as the part's mask only
// when it is a 1-bit image of the part's size; anything else is ignored and the part gets a
// rectangle outline. Stored objects that are unusable or more than the table holds are
// left out.
common::Outcome readPicturePart(std::span<const uint8_t> file, PicturePart& out,
                                common::Progress& progress, const PartReadOptions& options);

// "Bildteil öffnen" after its dialog: only ".TIF" names; reads the file whole and decodes it.
// A part of another type than pictureType is refused with the "not compatible" text.
common::Outcome openPicturePart(const std::string& path, document::PictureType pictureType,
                                PicturePart& out, common::Progress& progress,
                                const PartReadOptions& options);

// The rectangle outline of a part without a mask: centre at half its size plus the scroll
// position, half extents half its size, links -1, not selected, not rounded, two points.
vector::VectorObject partRectangleOutline(uint32_t width, uint32_t height, int scrollX,
                                          int scrollY);

}  // namespace vistarel::formats
