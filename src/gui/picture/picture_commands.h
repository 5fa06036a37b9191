// The picture commands of the "Bild" menu: filters, tone operations, mirror and rotation,
// colouring, type conversion and the picture clipboard.
#pragma once

namespace vistarel::gui {

class MainWindow;
void installPictureCommands(MainWindow& window);

}  // namespace vistarel::gui
