#include "gui/shell/application.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTranslator>
#include <clocale>

#include "core/common/messages.h"
#include "gui/commands/menus.h"
#include "gui/shell/app_state.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library too; every text format we write needs
    // the C locale's decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("vistarel");

    QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty()) runtimeDir = QDir::tempPath();
    QLockFile lock(runtimeDir + "/vistarel.lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        QApplication::beep();
        return 0;
    }

    QTranslator qtTranslator;
    if (qtTranslator.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    AppState state;
    state.settingsPath = settings::settingsFilePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const std::string defaultDir = (pictures.isEmpty() ? QDir::homePath() : pictures).toStdString();
    settings::IniLoad settingsRead = settings::IniLoad::Read;
    state.settings = settings::readSettings(
        settings::loadIniFile(state.settingsPath, &settingsRead), defaultDir);
    state.applySettings();
    // A settings file that could not be read whole stays as it is: not written at exit.
    const bool keepSettingsFile = settingsRead == settings::IniLoad::Unreadable;
    if (keepSettingsFile) state.settingsPath.clear();

    QtUiServices ui(nullptr);
    MainWindow w(state, ui);
    ui.setOwner(&w);
    // Logging out: ask before the session ends the program.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &w, [&](QSessionManager& sm) {
        if (sm.allowsInteraction()) {
            const bool ok = ui.message(msg::kEndSession, BoxIcon::Question, BoxButtons::OkCancel);
            sm.release();
            if (!ok) sm.cancel();
        }
    });
    w.show();
    if (keepSettingsFile) w.setStatusText(QString::fromUtf8(msg::kSettingsUnreadable));
    // A picture named on the command line is opened at once.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) openPictureFile(w, args.at(1).toStdString());
    return app.exec();
}

}  // namespace vistarel::gui
