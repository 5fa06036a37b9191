// The main window's menus. Each menu's commands are registered, next to their handlers, in
// one file named for the menu:
//
//   Datei           file_menu.cpp
//   Bild            picture_menu.cpp
//   Grafik          drawing_menu.cpp
//   Einstellungen   settings_menu.cpp
//   Hilfe           help_menu.cpp
//
// The command table (core/shell/commands.h) gives every command its menu place, text, keys and
// help context; the buttons of the tool palette are in gui/tools/tool_families.h.
#pragma once

#include <memory>
#include <string>

#include "core/tools/mask.h"

namespace vistarel::gui {

class MainWindow;

void installFileMenu(MainWindow& w);
void installPictureMenu(MainWindow& w);
void installDrawingMenu(MainWindow& w);
void installSettingsMenu(MainWindow& w);
void installHelpMenu(MainWindow& w);
// "Bildteil speichern", "Bildteil öffnen" and "Bildteil verzerren" (picture_parts.cpp).
void installPicturePartCommands(MainWindow& w);

// "Bild öffnen" without its dialog: reads the file, then asks before it replaces a current
// picture; the current one stays on failure or when the answer is no.
bool openPictureFile(MainWindow& w, const std::string& path);

// A file handed to the program from outside (the command line, a second start, a drop, the
// recent-files list), opened by its kind as the menu commands would, with their question
// before the picture or the drawing is replaced: a .VMG file as "Grafik öffnen", any other as
// "Bild öffnen". True when it was opened.
bool openDocumentFile(MainWindow& w, const std::string& path);
// The list of files opened or saved last, as a submenu of "Datei" before "Ende".
void installRecentFiles(MainWindow& w);
void rememberRecentFile(MainWindow& w, const std::string& path);

// "Maskieren" with the outlines drawn by `rasteriser`; the picture menu gives it the drawing
// renderer's.
void installMaskOutlines(MainWindow& w, std::shared_ptr<const tools::OutlineRasteriser> rasteriser);

}  // namespace vistarel::gui
