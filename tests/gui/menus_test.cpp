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

// Every command of the table reaches a handler from its menu's or tool family's file: nothing
// in the menus stays greyed for want of code.
TEST_F(MenusFixture, EveryCommandHasAHandler) {
    newGreyPicture();
    for (const auto& c : shell::commandTable()) {
        SCOPED_TRACE(int(c.id));
        EXPECT_TRUE(w->isRegistered(c.id));
    }
}
