// Masks in the program: the commands "&Maskieren" (1039), "Maske &invertieren" (1044) and
// "Maskierung &löschen" (1043), the magic wand and the mask brush buttons of the palette, and
// the wand's settings dialog "Zauberstabeinstellung".
#pragma once

#include <QDialog>
#include <memory>

#include "core/tools/mask.h"

class QLineEdit;
class QCheckBox;

namespace vistarel::gui {

class MainWindow;
class UiServices;

// Commands 1043 and 1044 and palette buttons 23 (wand) and 24 (mask brush).
void installMask(MainWindow& window);
// 1039 with the drawing renderer's outlines.
void installRendererMaskOutlines(MainWindow& window);

// Makes command 1039 live: it needs the renderer that draws the drawing's outlines into the
// mask. Until this is called 1039 stays greyed.
void installMaskOutlines(MainWindow& window,
                         std::shared_ptr<const tools::OutlineRasteriser> rasteriser);

// "Zauberstabeinstellung": tolerance (0..255) and whether gradients are followed.
class WandDialog : public QDialog {
    Q_OBJECT
public:
    WandDialog(QWidget* parent, int& tolerance, int& gradients);
    void accept() override;

private:
    int& tolerance_;
    int& gradients_;
    QLineEdit* toleranceEdit_;
    QCheckBox* gradientsBox_;
};

}  // namespace vistarel::gui
