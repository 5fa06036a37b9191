#include "gui/shell/application.h"

#include <QApplication>
#include <QMainWindow>

namespace vistarel::gui {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Vistarel");
    w.show();
    return app.exec();
}

}  // namespace vistarel::gui
