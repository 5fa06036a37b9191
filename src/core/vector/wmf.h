// Windows metafiles (placeable WMF) of the drawing, written and read by the program itself.
//
// The writer is a render backend: every object is flattened exactly as the canvas flattens it
// in preview (real pens, brushes, winding fill) and each polyline or polygon becomes one
// record. The metafile does not depend on the view: the window origin is 0, the window extent
// is the page (the picture, or the drawing's own extent without one), and the unit is chosen
// so that every coordinate fits the format's 16 bits; the placeable header records it.
//
// The reader turns Polyline, Polygon, Rectangle and Ellipse records, with the pens and brushes
// selected for them, into drawing objects. It trusts nothing: the placeable key and checksum,
// the header, every record's size, point counts and object slots are checked, and the data is
// decoded completely into a list of its own before any drawing is touched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/common/outcome.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
inline constexpr size_t kPlaceableHeaderSize = 22;
inline constexpr size_t kMetaHeaderSize = 18;
// Larger metafiles are refused before anything is decoded.
inline constexpr size_t kMaxWmfBytes = size_t{32} << 20;

// The page the metafile covers.
struct WmfPage {
    // In drawing units; 0 takes the extent of the drawing's own outlines from the origin.
    double width = 0.0;
    double height = 0.0;
    // Multiplies every x (a picture's vertical over horizontal resolution); 1 keeps the shape.
    double aspectX = 1.0;
};

// The picture's page, its x scaled by its vertical over its horizontal resolution when both
// are known; without a picture the drawing's own extent.
WmfPage wmfPageOf(const document::Picture& picture);

// The metafile units of one device unit (a hundredth of a millimetre) chosen for a page whose
// coordinates reach `maxAbsDevice` device units: the smallest divisor of 2540 that brings them
// within 16 bits, so that the placeable header's units per inch (2540 / divisor) stay exact.
// 0 when none does.
int wmfDivisorFor(double maxAbsDevice);

// The whole drawing as a placeable metafile. False (out cleared) only when the drawing cannot
// be expressed in 16-bit coordinates at any unit.
bool writeWmf(const Drawing& drawing, const WmfPage& page, std::vector<uint8_t>& out);

// Decodes a metafile (placeable or plain) into objects: every object selected, contours as
// links among the list's own positions, groups numbered from 1 within the list. Polylines and
// polygons of more than 20 points become contours of pieces of 20 points, each continuing from
// the last point of the one before. Refused with objects left empty: CorruptData or Truncated
// for anything malformed, UnsupportedVariant for a file above kMaxWmfBytes, TooLarge for more
// objects than the table holds.
common::Outcome decodeWmf(std::span<const uint8_t> file, std::vector<VectorObject>& objects);

// Appends decoded objects (contours kept, groups renumbered above the drawing's) as the new
// selection: everything selected before is deselected. Refused with nothing changed:
// TooLarge when they do not fit, CorruptData when a record is unusable.
common::Outcome appendImported(Drawing& drawing, std::vector<VectorObject> objects);

// decodeWmf, then appendImported.
common::Outcome pasteWmf(std::span<const uint8_t> file, Drawing& drawing);

}  // namespace vistarel::vector
