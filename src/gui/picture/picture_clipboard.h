// The picture on the system clipboard. Copy offers four forms: our packed block under a
// private type (exact, read back first), a BMP file, a PNG file by our own writer and an
// image (for whatever else other programs ask). Paste takes our block, else a BMP, else a PNG
// through our own reader, else any image the clipboard can give. Every form is
// decoded into a fresh picture, which replaces the current one only when complete.
#pragma once

#include <QImage>
#include <QString>

#include "core/document/picture.h"

class QMimeData;

namespace vistarel::gui {

inline constexpr const char* kPictureMimeType = "application/x-vistarel-picture";

// The picture as a QImage (mono, grey, indexed or 24-bit); null when there is none.
QImage imageOfPicture(const document::Picture& picture);
// A foreign image through a device-independent bitmap: 1 bit becomes black-and-white,
// indexed becomes palette (grey when the palette is the grey ramp), 8-bit grey stays grey,
// everything else true colour with transparency laid over white. False when it cannot be read
// (`out` then has no picture).
bool pictureOfImage(const QImage& image, document::Picture& out);

// The clipboard's picture in the order above; false when none of its forms can be read.
bool pictureOfMimeData(const QMimeData& data, document::Picture& out);
// True when the clipboard offers a form pictureOfMimeData looks at.
bool clipboardOffersPicture();

// Puts the picture on the clipboard; true when the clipboard took it.
bool copyPictureToClipboard(const document::Picture& picture);

}  // namespace vistarel::gui
