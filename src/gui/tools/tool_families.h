// The tool palette's buttons. Each family of tools sets its buttons' actions, next to the
// actions themselves, in one file named for it:
//
//   line, fill and paint colour                       colour_tools.cpp
//   line, polyline, free form, ellipse, rectangle,
//   the snap switches, "Parameter" and "Parameter
//   übernehmen", select and vertices; the tools of
//   "Duplizieren", "Verschieben" and "Trimmen"        drawing_tools.cpp
//   zoom out and magnifier                            zoom_tools.cpp
//   brush, spray, sponge and undo                     paint_tools.cpp
//   magic wand and mask brush                         mask_tools.cpp
//   pipette and text                                  text_tools.cpp
//
// The film button belongs to the picture bar (gui/shell/picture_bar.h). The menus are in
// gui/commands/menus.h.
#pragma once

namespace vistarel::gui {

class MainWindow;

void installColourTools(MainWindow& w);
void installDrawingTools(MainWindow& w);
void installZoomTools(MainWindow& w);
void installPaintTools(MainWindow& w);
void installMaskTools(MainWindow& w);
void installTextTools(MainWindow& w);

}  // namespace vistarel::gui
