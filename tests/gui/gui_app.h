// The one QApplication of the gui test program, made on first use on the offscreen platform.
#pragma once

#include <QApplication>

namespace vistarel::testing {

inline QApplication& guiApplication() {
    static int argc = 1;
    static char arg0[] = "gui_test";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *qApp;
}

}  // namespace vistarel::testing

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::testing {

// A shown main window over its own state, answered by scripted dialogs.
struct WindowFixture : ::testing::Test {
    gui::AppState state;
    gui::ScriptedUiServices ui;
    std::unique_ptr<gui::MainWindow> w;
    void SetUp() override {
        guiApplication();
        w = std::make_unique<gui::MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        QApplication::processEvents();
    }
    void clickButton(int index, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(w->palette().widget(index), Qt::LeftButton, mods, QPoint(5, 5));
    }
    // "Bild Neu" with a white 6x6 grey picture.
    void newGreyPicture() {
        ui.dialogHandler = [](QDialog& d) {
            d.findChild<QLineEdit*>("14004")->setText("6");
            d.findChild<QLineEdit*>("14002")->setText("6");
            d.findChild<QRadioButton*>("14006")->setChecked(true);
            d.accept();
            return d.result();
        };
        w->dispatch(shell::CommandId::NewPicture);
        ui.dialogHandler = nullptr;
    }
};

}  // namespace vistarel::testing
