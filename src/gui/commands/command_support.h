// What the handlers of several menus and tool families share: the file dialog as the file
// commands use it, the hourglass, the drawing's modified flag and the canvas mapping.
#pragma once

#include <QApplication>
#include <QString>
#include <optional>
#include <string>

#include "core/common/outcome.h"
#include "core/shell/commands.h"
#include "core/tools/tool.h"

namespace vistarel::gui {

class MainWindow;
struct AppState;

// The file dialog in the dialog directory (proposedName in the name field when saving); the
// choice becomes the dialog directory and the last extension. Nothing when cancelled.
std::optional<std::string> chooseFile(MainWindow& w, const QString& title, unsigned kinds,
                                      shell::DialogMode mode, const std::string& proposedName = {});
// The same for a picture file; saving proposes the picture's own file name.
std::optional<std::string> choosePictureFile(MainWindow& w, const QString& title, unsigned kinds,
                                             shell::DialogMode mode);

// The box text for a file that could not be opened: the refusal's own text (standard when it
// has none) and, below the standard text, why.
QString openRefusalText(const common::Outcome& outcome, const char* standard);

// The drawing's modified flag, kept both in the drawing and in the picture's record.
void setDrawingModified(AppState& st, bool modified);

// Canvas pixels <-> picture pixels for the current view.
tools::CanvasMapping mappingOf(const AppState& st);

// The hourglass for the length of a scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vistarel::gui
