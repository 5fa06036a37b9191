// The main window ("vexa"): the menu bar built from the command table, the accelerators, the
// canvas and the tool palette, help mode, the close flow, and one dispatch(id) for every
// command. The handlers are registered by the menus (gui/commands/menus.h) and the tool
// families (gui/tools/tool_families.h).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "core/common/progress.h"
#include "core/shell/commands.h"
#include "gui/shell/app_state.h"

class QAction;
class QMenu;
class QMimeData;

namespace vistarel::gui {

class CanvasWidget;
class UiServices;
class QtProgressBackend;
class ShellArea;
class ToolPalette;
class ToolHost;
class CanvasFeedback;
class PictureBar;
class InfoDialog;
class UndoKeeper;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState& state, UiServices& ui);
    ~MainWindow() override;

    using Handler = std::function<void()>;
    // A command without a handler stays in the menu, greyed.
    void registerCommand(shell::CommandId id, Handler handler);
    bool isRegistered(shell::CommandId id) const { return handlers_.count(id) != 0; }
    // Runs a command: in help mode shows its help instead.
    void dispatch(shell::CommandId id);

    void updateMenuState();
    void setStatusText(const QString& text);
    void fitZoom();
    void setTitleFromFile(const std::string& fileTitle);

    QAction* action(shell::CommandId id) const;
    QMenu* menu(shell::Menu m) const;
    // Runs fn as a command would run (not while another operation runs, after the running tool
    // has ended, out of memory reported); false when it could not start now.
    bool runAsCommand(const std::function<void()>& fn);
    // Opens files handed over from outside (command line, second start, drop) one after the
    // other, each as soon as no dialog and no operation is in the way.
    void openFilesLater(const QStringList& files);
    // Brings the window to the front (a second start asked for it).
    void raiseWindow();
    CanvasWidget* canvas() const { return canvas_; }
    common::Progress& progress() { return progress_; }
    bool busy() const { return busy_ || progress_.isOpen(); }
    int uiScale() const { return uiScale_; }
    const QString& operationText() const { return operationText_; }
    const QString& viewText() const { return viewText_; }
    AppState& state() { return state_; }
    UiServices& ui() { return ui_; }
    int lastHelpContext() const { return lastHelpContext_; }
    // Canvas rectangle inside the shell area for the current size.
    QRect canvasRect() const;
    // Hook for tests and later tools: clipboard probes.
    std::function<bool()> clipboardHasBitmap;
    std::function<bool()> clipboardHasDrawing;

    // Runs fn as one operation: no other command starts and the canvas holds still.
    // Out of memory is reported here, with the picture as the operation left it.
    void runGuarded(const std::function<void()>& fn);

    ToolPalette& palette() { return *palette_; }
    PictureBar& pictureBar() { return *bar_; }
    // Text shown in the status band in place of the operation's while the mouse rests on a
    // palette button; empty to show the operation's again.
    void setHoverText(const QString& text);
    const QString& hoverText() const { return hoverText_; }
    // The "Info" window, opened or brought to the front; it stays until closed.
    InfoDialog* showInfo();
    ToolHost& toolHost() { return *toolHost_; }
    UndoKeeper& undoKeeper() { return *undo_; }
    // Shows the help topic of a palette button (help mode).
    void showHelpForButton(int context);
    // The help window at a topic (0: the contents).
    void showHelpTopic(int context);
    // While set, no command starts (the picture file flows set it around reading and writing).
    void setBusy(bool busy) { busy_ = busy; }
    // Puts the canvas where the picture bar leaves room for it and repaints the status band.
    void layoutCanvas();

    void enterHelpMode();
    void leaveHelpMode();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenus();
    void placeWindow();
    void openPendingFiles();

    AppState& state_;
    UiServices& ui_;
    ShellArea* area_ = nullptr;
    CanvasWidget* canvas_ = nullptr;
    std::map<shell::CommandId, QAction*> actions_;
    std::map<shell::Menu, QMenu*> menus_;
    QStringList pendingFiles_;
    std::map<shell::CommandId, Handler> handlers_;
    shell::MenuState menuState_;
    QString operationText_;
    QString viewText_;
    int uiScale_ = 1;
    bool busy_ = false;
    int lastHelpContext_ = 0;
    std::unique_ptr<QtProgressBackend> progressBackend_;
    ToolPalette* palette_ = nullptr;
    PictureBar* bar_ = nullptr;
    QPointer<InfoDialog> info_;
    QString hoverText_;
    std::unique_ptr<CanvasFeedback> feedback_;
    std::unique_ptr<ToolHost> toolHost_;
    std::unique_ptr<UndoKeeper> undo_;
    common::Progress progress_;
    friend class ShellArea;
};

}  // namespace vistarel::gui
