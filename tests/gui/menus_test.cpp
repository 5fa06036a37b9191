#include "gui/commands/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <set>

#include "core/shell/commands.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"

using namespace vistarel;
using shell::CommandId;

namespace {

struct MenusFixture : vistarel::testing::WindowFixture {};

}  // namespace

// Every command of the table reaches a handler from its menu's or tool family's file, except
// the ones not built yet, whose menu items stay greyed whatever the rules say.
TEST_F(MenusFixture, EveryCommandHasAHandlerUnlessNotBuiltYet) {
    using enum CommandId;
    const std::set<CommandId> notBuilt = {
        Info,          CutDrawing,  CopyDrawing,     PasteDrawing, MakeGroup,
        DissolveGroup, MakeContour, DissolveContour, KeyHelp,
    };
    newGreyPicture();
    for (const auto& c : shell::commandTable()) {
        SCOPED_TRACE(int(c.id));
        EXPECT_EQ(w->isRegistered(c.id), notBuilt.count(c.id) == 0);
        if (notBuilt.count(c.id) && c.menu != shell::Menu::None) {
            EXPECT_FALSE(w->action(c.id)->isEnabled());
        }
    }
}
