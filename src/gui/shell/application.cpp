#include "gui/shell/application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/common/messages.h"
#include "gui/commands/menus.h"
#include "gui/shell/app_state.h"
#include "gui/shell/main_window.h"
#include "gui/shell/single_instance.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

int runApplication(int argc, char** argv) {
    // Help and version need no display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(msg::kProgramHelp, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("vistarel %s\n", VISTAREL_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style, ...); what is left are files.
    QStringList files;
    bool optionsEnd = false;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a.startsWith('-') && a.size() > 1) {
            std::fprintf(stderr, "vistarel: unbekannte Option %s\n%s", a.toLocal8Bit().constData(),
                         msg::kProgramUsage);
            return 2;
        } else {
            files << QFileInfo(a).absoluteFilePath();
        }
    }
    QGuiApplication::setDesktopFileName("org.vistarel.Vistarel");
    // Qt takes the user's locale for the C library too; every text format we write needs
    // the C locale's decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("vistarel");

    QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty()) runtimeDir = QDir::tempPath();
    QLockFile lock(runtimeDir + "/vistarel.lock");
    lock.setStaleLockTime(0);
    const QString socketPath = instanceSocketPath(runtimeDir);
    if (!lock.tryLock(0)) {
        // The running program takes our files and comes to the front; when it cannot be
        // reached, a beep says that it runs.
        if (!handToRunningInstance(socketPath, files)) QApplication::beep();
        return 0;
    }
    InstanceServer server;
    server.listen(socketPath);  // without it, a second start beeps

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
    w.showInfo();  // the facts about picture, disk and memory greet every start
    if (keepSettingsFile) w.setStatusText(QString::fromUtf8(msg::kSettingsUnreadable));
    QObject::connect(&server, &InstanceServer::filesReceived, &w, [&w](const QStringList& handed) {
        w.raiseWindow();
        w.openFilesLater(handed);
    });
    // Files named on the command line open as soon as the window is up.
    w.openFilesLater(files);
    return app.exec();
}

}  // namespace vistarel::gui
