#include "gui/commands/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <set>

#include "core/shell/commands.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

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

// A name typed without extension gets that of the chosen file kind, not always the first one's.
TEST(SaveDialog, DefaultExtensionFollowsTheChosenKind) {
    const unsigned kinds = 0x081C | shell::kinds::Svg | shell::kinds::Pdf;
    const auto filters = shell::fileFilters(kinds, shell::DialogMode::Save);
    QStringList names;
    for (const auto& f : filters) names << gui::qtNameFilter(f);
    QFileDialog dlg;
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(names);
    dlg.selectNameFilter(names.at(4));
    gui::followFilterExtension(dlg, filters, shell::defaultExtension(kinds));
    EXPECT_EQ(dlg.defaultSuffix(), "SVG");
    emit dlg.filterSelected(names.at(5));
    EXPECT_EQ(dlg.defaultSuffix(), "PDF");
    emit dlg.filterSelected(names.at(0));
    EXPECT_EQ(dlg.defaultSuffix(), "VMG");
}
