// Menu "Hilfe": the help contents. The key list ("Tastenkomb.") and "Info" are not built yet
// and stay greyed.
#include "core/shell/commands.h"
#include "gui/commands/menus.h"
#include "gui/shell/main_window.h"

namespace vistarel::gui {

using shell::CommandId;

void installHelpMenu(MainWindow& w) {
    w.registerCommand(CommandId::HelpContents, [&w] { w.showHelpTopic(0); });
}

}  // namespace vistarel::gui
