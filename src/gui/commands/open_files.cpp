// Files that reach the program without its file dialogs: the command line, a second start, a
// drop on the window, and the recent-files list of the "Datei" menu.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/settings/settings.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/commands/menus.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"

namespace vistarel::gui {

namespace {

// Gives false both when the user keeps the current drawing and when the file cannot be loaded. The
// question comes before the file is read, and a refusal there leaves everything untouched.
bool openDrawingFile(MainWindow& w, const std::string& path) {
    AppState& st = w.state();
    if (st.drawing.objectCount() > 0 &&
        !w.ui().message(msg::kDeleteDrawing, BoxIcon::Question, BoxButtons::OkCancel))
        return false;
    common::Outcome loaded;
    {
        // The inner scope restores the arrow before the error box below can open.
        WaitCursor wait;
        loaded = vector::loadVmgFile(path, st.drawing);
    }
    const bool ok = loaded.isDone();
    if (ok) {
        setDrawingModified(st, false);
        rememberRecentFile(w, path);
        // The next drawing dialog starts where this file came from.
        st.settings.drawingDirectory = common::directoryOf(path);
    } else {
        w.ui().message(openRefusalText(loaded, msg::kCannotRead), BoxIcon::Error, BoxButtons::Ok);
    }
    // Done after a failed load too, so canvas and menus show whatever the drawing then holds.
    w.canvas()->requestFullRepaint();
    w.updateMenuState();
    return ok;
}

// "~/Bilder/a.TIF" for a path in the home folder, else the path as it is.
QString shownPath(const std::string& path) {
    QString p = QString::fromStdString(path);
    const QString home = QDir::homePath();
    // The slash keeps /home/u2/a.TIF from matching a home of /home/u. mid() drops only the home
    // part, so /home/u/b/a.TIF becomes ~/b/a.TIF.
    if (!home.isEmpty() && home != "/" && p.startsWith(home + '/')) p = '~' + p.mid(home.size());
    return p;
}

// Rebuilds the submenu from the settings, once at installation and again whenever "Datei" is about
// to open, so nobody who changes the list has to update the menu.
void fillRecentMenu(MainWindow& w, QMenu* menu) {
    menu->clear();
    const auto& recent = w.state().settings.recentFiles;
    for (size_t i = 0; i < recent.size(); ++i) {
        QString label = shownPath(recent[i]);
        // A single ampersand would be taken as a shortcut mark: R&D.TIF has to be given as
        // R&&D.TIF. The number's own mark is added afterwards and so stays single.
        label.replace('&', "&&");
        auto* a = menu->addAction(QString("&%1 ").arg(i + 1) + label);
        // Each handler owns a copy of its path. A reference into the list would go stale when the
        // list changes, and the erase below moves the very entries it compares with.
        const std::string path = recent[i];
        QObject::connect(a, &QAction::triggered, &w, [&w, path] {
            w.runAsCommand([&w, path] {
                if (!common::fileExists(path)) {
                    auto& list = w.state().settings.recentFiles;
                    list.erase(std::remove(list.begin(), list.end(), path), list.end());
                    w.ui().message(QString::fromUtf8(msg::kRecentFileGone).arg(shownPath(path)),
                                   BoxIcon::Warning, BoxButtons::Ok);
                    return;
                }
                openDocumentFile(w, path);
            });
        });
    }
    menu->setEnabled(!recent.empty());
}

}  // namespace

// The path is made absolute first, so what is stored no longer depends on the working directory.
// The extension is compared in capitals, so a.vmg counts as a drawing too.
bool openDocumentFile(MainWindow& w, const std::string& given) {
    const std::string path =
        QFileInfo(QString::fromStdString(given)).absoluteFilePath().toStdString();
    if (common::upperExtension(path) == ".VMG") {
        // The menu command need not have run here, so its undo label is set by hand. An opened
        // picture starts a new history instead.
        w.undoKeeper().setLabel(UndoKeeper::commandLabel(shell::CommandId::OpenDrawing));
        return openDrawingFile(w, path);
    }
    if (!openPictureFile(w, path)) return false;
    // The next picture dialog starts where this file came from.
    w.state().settings.pictureDirectory = common::directoryOf(path);
    return true;
}

// Open and save commands pass paths as they have them; an absolute entry still leads to its file
// after a change of working directory.
void rememberRecentFile(MainWindow& w, const std::string& path) {
    settings::rememberRecentFile(
        w.state().settings.recentFiles,
        QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString());
}

void installRecentFiles(MainWindow& w) {
    QMenu* file = w.menu(shell::Menu::Datei);
    if (!file) return;
    auto* recent = new QMenu(QString::fromUtf8(msg::kRecentFilesMenu), file);
    recent->setObjectName("recentFiles");
    // Before "Ende", the last entry of the menu.
    QAction* quit = w.action(shell::CommandId::Quit);
    // Both are inserted before the same action, so the order becomes submenu, separator, "Ende".
    file->insertMenu(quit, recent);
    file->insertSeparator(quit);
    fillRecentMenu(w, recent);
    QObject::connect(file, &QMenu::aboutToShow, recent,
                     [&w, recent] { fillRecentMenu(w, recent); });
}

}  // namespace vistarel::gui
