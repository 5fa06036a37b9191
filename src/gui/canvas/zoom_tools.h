// The two zoom buttons of the palette: zoom out, and the magnifier tool ("zoom").
#pragma once

namespace vistarel::gui {
class MainWindow;
void installZoomTools(MainWindow& window);
}  // namespace vistarel::gui
