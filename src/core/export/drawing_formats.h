// Drawing files by upper-cased extension: ".VMG" is the drawing's own format, the others
// are exports that later join the table. A writer turns the drawing into the file's bytes;
// saveDrawingAs writes them through a temporary file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::exporting {

// picture: for exports that need its resolution; path: the target, for exports that name
// their file inside. Done with the whole file in `out`; cancelled when the user pressed Esc
// (the bytes are then incomplete); refused when the drawing cannot be written.
using DrawingWriter = common::Outcome (*)(const vector::Drawing& drawing,
                                          const document::Picture& picture, const std::string& path,
                                          std::vector<uint8_t>& out, common::Progress& progress);

struct DrawingFormat {
    const char* extension;  // ".VMG"
    DrawingWriter writer;
    bool savesDrawing;  // true for VMG: a complete save clears drawingModified
};

std::span<const DrawingFormat> drawingFormats();
// Null when no drawing format is written with that extension.
const DrawingFormat* findDrawingFormat(const std::string& upperExtension);

// "Grafik speichern" after the dialog: chooses the writer by the path's extension, writes
// through a temporary file, and clears drawingModified only after a complete VMG save.
// Refused: UnknownFormat (no text) for an extension no writer takes, WriteFailed (the "save
// failed" text) when the writer or the file fails; cancelled when the user pressed Esc. In
// each of these the old file is kept: a cancelled export never replaces a complete one.
common::Outcome saveDrawingAs(const std::string& path, vector::Drawing& drawing,
                              const document::Picture& picture, common::Progress& progress);

}  // namespace vistarel::exporting
