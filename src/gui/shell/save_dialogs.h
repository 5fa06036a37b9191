// The two questions of "Bild speichern" after the file name: "TIFF Dateikompression"
// (DATKOMP) and the JPEG quality (JPGPARAM).
#pragma once

#include <QDialog>

#include "core/document/picture.h"
#include "core/formats/registry.h"

class QRadioButton;

namespace vistarel::gui {

// None, LZW or PackBits; black-and-white pictures preselect PackBits, the others none.
class TiffCompressionDialog : public QDialog {
public:
    TiffCompressionDialog(QWidget* parent, document::PictureType type);
    formats::TiffCompression choice() const;

private:
    QRadioButton* none_;
    QRadioButton* lzw_;
    QRadioButton* packbits_;
};

// "JPEG-Dateikompression": three buttons, each ends the dialog with its quality.
class JpegQualityDialog : public QDialog {
public:
    // Returns the chosen quality; Esc, the close button and "Abbrechen" reject it (the save is
    // cancelled).
    explicit JpegQualityDialog(QWidget* parent);
};

}  // namespace vistarel::gui
