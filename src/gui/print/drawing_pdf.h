// "Grafik speichern" as PDF: the drawing on one page the size of its SVG page (the drawing's
// extent from the origin, at its real size of 0.1 mm per drawing unit), painted by the drawing
// printer's renderer through QPdfWriter and saved through a temporary file.
#pragma once

#include <string>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::gui {

// Done with the file in place; cancelled when Esc was pressed (nothing written); refused with
// WriteFailed and the "save failed" text when the page cannot be made (a side beyond 5080 mm,
// the largest PDF page readers show) or the file written. The old file is kept in every case
// but the first.
common::Outcome saveDrawingPdf(const std::string& path, const vector::Drawing& drawing,
                               const document::Picture& picture, common::Progress& progress);

}  // namespace vistarel::gui
