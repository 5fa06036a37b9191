// The drawing on the system clipboard. Copy offers two forms at once: the selected object
// records under a private type (exact, read back first) and a placeable metafile of the whole
// drawing that other programs paste. Paste takes the private records, else a metafile. Either
// form is decoded and checked completely before the drawing changes.
#pragma once

#include <QString>

#include "core/common/outcome.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

class QMimeData;

namespace vistarel::gui {

inline constexpr const char* kDrawingMimeType = "application/x-vistarel-vmg";
inline constexpr const char* kWmfMimeType = "image/x-wmf";

// Both forms of the drawing; null when either cannot be made (nothing should then change).
QMimeData* drawingMimeData(const vector::Drawing& drawing, const document::Picture& picture);

// Puts the drawing on the clipboard; true when the clipboard holds our records afterwards.
bool copyDrawingToClipboard(const vector::Drawing& drawing, const document::Picture& picture);

// True when the clipboard offers a form pasteDrawingFrom reads.
bool offersDrawing(const QMimeData* data);
bool clipboardOffersDrawing();

// Appends the drawing the data offers. Done, or refused with the drawing unchanged: TooLarge
// when the objects do not fit, anything else when no form could be read.
common::Outcome pasteDrawingFrom(const QMimeData& data, vector::Drawing& drawing);

}  // namespace vistarel::gui
