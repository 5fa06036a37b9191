// Menu "Hilfe": the help contents, the key table ("Tastenkomb.") and "Info".
#include "core/shell/commands.h"
#include "gui/commands/menus.h"
#include "gui/shell/info_dialog.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using shell::CommandId;

void installHelpMenu(MainWindow& w) {
    w.registerCommand(CommandId::HelpContents, [&w] { w.showHelpTopic(0); });
    w.registerCommand(CommandId::KeyHelp, [&w] {
        KeyTableDialog d(&w);
        w.ui().runDialog(d);
    });
    w.registerCommand(CommandId::Info, [&w] { w.showInfo(); });
}

}  // namespace vistarel::gui
