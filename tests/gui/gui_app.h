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
