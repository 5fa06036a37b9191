/*
 * Builds the main window around the shared AppState and connects palette, canvas, picture bar,
 * tool host, undo keeper and menus. A menu item or its key goes through dispatch(), which ends a
 * running tool, finds the registered handler and has runGuarded() call it; files from a drop or
 * another start wait in a queue and reach the same guard through runAsCommand(). After the handler
 * the undo keeper takes its step and updateMenuState() derives the menus from the state again. In
 * help mode dispatch() shows a topic instead of running the command. Closing asks about unsaved
 * work, stores the settings and frees the picture.
 */
#include "gui/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <new>

#include "core/common/messages.h"
#include "core/display/view.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/menus.h"
#include "gui/help/help_window.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/info_dialog.h"
#include "gui/shell/picture_bar.h"
#include "gui/shell/progress_window.h"
#include "gui/shell/status_band.h"
#include "gui/shell/title_fit.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"
#include "gui/video/video_window.h"

// Resources compiled into a static library are registered by hand.
static void initResources() { Q_INIT_RESOURCE(vistarel); }

namespace vistarel::gui {

// The client area: the tool buttons along its top and left edges, the canvas, and the painted
// status band.
class ShellArea : public QWidget {
public:
    explicit ShellArea(MainWindow* w) : QWidget(w), w_(w) { setObjectName("vexa"); }

protected:
    // Hover text takes the place of the operation text for as long as it is not empty; the
    // operation text is kept and returns afterwards.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintStatusBand(p, fontMetrics(), rect(),
                        {w_->state_, w_->uiScale_, w_->viewText_,
                         w_->hoverText_.isEmpty() ? w_->operationText_ : w_->hoverText_});
    }
    // A resize can arrive while the constructor of MainWindow is still creating these children,
    // hence the test on each.
    void resizeEvent(QResizeEvent*) override {
        if (w_->canvas_) w_->canvas_->setGeometry(w_->canvasRect());
        if (w_->palette_) w_->palette_->layout(w_->uiScale_);
        if (w_->bar_) w_->bar_->layout();
    }
    // Moves without a pressed button arrive only because the constructor turns mouse tracking on
    // for this widget.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (w_->state_.helpMode) setCursor(Qt::WhatsThisCursor);
        QWidget::mouseMoveEvent(e);
    }

private:
    MainWindow* w_;
};

namespace {

// The local files of a drop; none when anything else comes along.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // One address that is not a local file rejects the whole drop: two files and a web link
        // give an empty list, not two files.
        if (!url.isLocalFile()) return {};
        files << url.toLocalFile();
    }
    return files;
}

// Menu text "Bild Neu\bStrg N" -> "Bild Neu\tStrg N".
QString menuText(const char* text) {
    // Qt sets the part after a tab in the shortcut column of the menu.
    QString t = QString::fromUtf8(text);
    t.replace(QChar('\b'), QChar('\t'));
    return t;
}

}  // namespace

// The order of the steps matters. registerCommand() calls updateMenuState(), so tool host, undo
// keeper, menu state and actions are in place before the install functions run. The palette and
// the picture bar come before the button action that uses them.
MainWindow::MainWindow(AppState& state, UiServices& ui) : state_(state), ui_(ui) {
    // Has to run before the icons are loaded, as their ":/" paths resolve only in registered
    // resources.
    initResources();
    setObjectName("mainWindow");
    setWindowTitle(msg::kTitle);
    QIcon icon(":/desktop/icons/vistarel-256.png");
    icon.addFile(":/desktop/icons/vistarel-48.png");
    setWindowIcon(icon);
    // Scale 1 for screens up to 800 pixels wide, 2 above that; a width of 1920 gives 2. Band,
    // palette and canvas margins are all computed from it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        uiScale_ = screen->size().width() <= 800 ? 1 : 2;
    state_.screenBits = 24;
    // Every dialog wide enough for its title (tests build the window without the application).
    qApp->installEventFilter(new TitleFit(this));
    progressBackend_ = std::make_unique<QtProgressBackend>(this);
    progress_ = common::Progress(progressBackend_.get());

    area_ = new ShellArea(this);
    area_->setMouseTracking(true);
    setCentralWidget(area_);
    canvas_ = new CanvasWidget(area_, state_);
    // Draws the drawing's objects over the image the canvas hands in, so the picture's own data is
    // not touched.
    canvas_->overlay = [this](QImage& image) { paintDrawing(image, state_); };
    palette_ = new ToolPalette(*this, area_);
    palette_->layout(uiScale_);
    bar_ = new PictureBar(*this, area_);
    palette_->setAction(button::Film, [this](bool) { bar_->storeCurrentPicture(); });
    feedback_ = std::make_unique<CanvasFeedback>(canvas_);
    toolHost_ = std::make_unique<ToolHost>(state_, canvas_, *feedback_);
    toolHost_->uiScale = uiScale_;
    undo_ = std::make_unique<UndoKeeper>(*this);
    toolHost_->onStarted = [this] { undo_->toolStarted(); };
    toolHost_->onStepDone = [this] { undo_->toolStepDone(); };
    // The undo keeper closes its step first, so the menu update at the end already sees the
    // finished step.
    toolHost_->onEnded = [this](int button) {
        undo_->toolEnded();
        palette_->releaseButton(button);
        updateMenuState();
    };
    // The tool marks what it changed, and only those parts are passed on.
    toolHost_->onContext = [this](const tools::ToolContext& ctx) {
        if (ctx.statusChanged) setStatusText(QString::fromStdString(ctx.statusText));
        if (ctx.cursorPosChanged) {
            state_.cursorPosX = ctx.cursorPosX;
            state_.cursorPosY = ctx.cursorPosY;
            // Repaints just the position field, since this can happen with every mouse move.
            area_->update(cursorPositionRect(area_->width(), uiScale_));
        }
        if (ctx.menusChanged) updateMenuState();
    };
    menuState_ = shell::initialMenuState();
    buildMenus();
    // Every command and every palette button gets its handler here, from the file of its menu
    // or tool family.
    installFileMenu(*this);
    installRecentFiles(*this);
    installPictureMenu(*this);
    installDrawingMenu(*this);
    installSettingsMenu(*this);
    installHelpMenu(*this);
    installColourTools(*this);
    installDrawingTools(*this);
    installZoomTools(*this);
    installPaintTools(*this);
    installMaskTools(*this);
    installTextTools(*this);
    installVideo(*this);

    // Keys of the main window that are not menu accelerators.
    auto* help = new QShortcut(QKeySequence("Shift+F1"), this);
    connect(help, &QShortcut::activated, this, &MainWindow::enterHelpMode);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Does nothing outside help mode.
    connect(esc, &QShortcut::activated, this, [this] {
        if (state_.helpMode) leaveHelpMode();
    });
    // Undo and redo: the keys of every Linux editor, as window actions like the accelerators
    // (no menu item carries them).
    const std::pair<QList<QKeySequence>, bool> undoKeys[] = {
        {{QKeySequence("Ctrl+Z")}, false},
        {{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}, true}};
    for (const auto& [keys, forward] : undoKeys) {
        auto* a = new QAction(this);
        a->setObjectName(forward ? "redo" : "undo");
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // A structured binding cannot be captured by a lambda before C++20, so the value is copied
        // first; the two loops below do the same.
        const bool redo = forward;
        // These actions do not pass through dispatch(), so help mode is tested here.
        connect(a, &QAction::triggered, this, [this, redo] {
            if (state_.helpMode) return;
            if (redo)
                undo_->redo();
            else
                undo_->undo();
        });
        addAction(a);
    }
    // Arrow keys scroll the canvas by half a page.
    const std::tuple<Qt::Key, display::Axis, int> arrows[] = {
        {Qt::Key_Left, display::Axis::Horizontal, display::kScrollHalfBack},
        {Qt::Key_Right, display::Axis::Horizontal, display::kScrollHalfForward},
        {Qt::Key_Up, display::Axis::Vertical, display::kScrollHalfBack},
        {Qt::Key_Down, display::Axis::Vertical, display::kScrollHalfForward},
    };
    for (const auto& [key, axis, code] : arrows) {
        auto* sc = new QShortcut(QKeySequence(key), this);
        const display::Axis a = axis;
        const int c = code;
        connect(sc, &QShortcut::activated, this, [this, a, c] { canvas_->scroll(a, c); });
    }
    // Ctrl+letter presses a palette button, as a click with Ctrl held would.
    const std::pair<const char*, int> toolKeys[] = {
        {"Ctrl+L", button::Line},    {"Ctrl+P", button::Polyline},   {"Ctrl+F", button::FreeForm},
        {"Ctrl+E", button::Ellipse}, {"Ctrl+R", button::Rectangle},  {"Ctrl+M", button::Select},
        {"Ctrl+1", button::ZoomOut}, {"Ctrl+2", button::Magnifier},  {"Ctrl+3", button::Apply},
        {"Ctrl+A", button::Apply},   {"Ctrl+4", button::Parameters},
    };
    for (const auto& [keys, index] : toolKeys) {
        auto* sc = new QShortcut(QKeySequence(keys), this);
        const int i = index;
        connect(sc, &QShortcut::activated, this, [this, i] { palette_->click(i, true); });
    }

    setAcceptDrops(true);
    placeWindow();
    // Also fills the view text, so the band shows the zoom from the start.
    setStatusText("");
    updateMenuState();
}

MainWindow::~MainWindow() = default;

// Where the window was at the last exit, while that place is still on a screen; else four
// fifths of the screen.
void MainWindow::placeWindow() {
    const settings::WindowPlacement& place = state_.settings.window;
    const QRect stored(place.x, place.y, place.width, place.height);
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(stored);
        // At least 100 by 100 pixels must lie on one single screen. A window stored at x = 1850 on
        // a lone screen 1920 wide shows only 70 columns, so its place is dropped.
        if (seen.width() >= 100 && seen.height() >= 100) onScreen = true;
    }
    // A width of 0 means that no place has been stored.
    if (place.width > 0 && onScreen) {
        setGeometry(stored);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        // An available area of 1920 by 1080 gives 1536 by 864; the result never falls below 640 by
        // 480.
        resize(std::max(640, avail.width() * 4 / 5), std::max(480, avail.height() * 4 / 5));
    } else {
        resize(1024, 768);
    }
    // Set after the normal geometry, so that leaving the maximised state returns to that size. It
    // applies even when the stored place was no longer on a screen.
    if (place.width > 0 && place.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::buildMenus() {
    std::map<shell::Menu, QMenu*> menus;
    std::map<std::string, QMenu*> submenus;
    // The order of this list is the order in the menu bar.
    for (auto m : {shell::Menu::Datei, shell::Menu::Bild, shell::Menu::Grafik,
                   shell::Menu::Einstellungen, shell::Menu::Hilfe}) {
        menus[m] = menuBar()->addMenu(QString::fromUtf8(shell::menuTitle(m)));
        // The state is worked out again at each opening, because the clipboard can change without
        // any command here. In help mode every opening puts one more override cursor on Qt's
        // stack; leaveHelpMode() takes them all off.
        connect(menus[m], &QMenu::aboutToShow, this, [this] {
            if (state_.helpMode) QApplication::setOverrideCursor(Qt::WhatsThisCursor);
            updateMenuState();
        });
    }
    for (const auto& c : shell::commandTable()) {
        auto* a = new QAction(menuText(c.text), this);
        a->setObjectName(QString::number(int(c.id)));
        QList<QKeySequence> keys;
        for (const char* k : c.keys) keys << QKeySequence(QString::fromLatin1(k));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        const shell::CommandId id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { dispatch(id); });
        a->setCheckable(c.checkable);
        actions_[id] = a;
        if (c.menu == shell::Menu::None) continue;
        QMenu* menu = menus[c.menu];
        // Only menus that hold a command are entered, so menu() returns null for the others.
        menus_[c.menu] = menu;
        if (c.separatorBefore) menu->addSeparator();
        if (c.submenu) {
            // Menu number and title together form the key, so equal titles under two menus make
            // two submenus. The first command of a submenu decides where it stands.
            const std::string key = std::to_string(int(c.menu)) + c.submenu;
            if (!submenus.count(key)) submenus[key] = menu->addMenu(QString::fromUtf8(c.submenu));
            submenus[key]->addAction(a);
        } else {
            menu->addAction(a);
        }
        addAction(a);  // shortcuts work while the menu bar is hidden or a dialog child has focus
    }
}

// Null for an id without an action; callers have to test for it.
QAction* MainWindow::action(shell::CommandId id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::menu(shell::Menu m) const {
    const auto it = menus_.find(m);
    return it == menus_.end() ? nullptr : it->second;
}

// A second registration for the same id replaces the first handler.
void MainWindow::registerCommand(shell::CommandId id, Handler handler) {
    handlers_[id] = std::move(handler);
    updateMenuState();
}

void MainWindow::dispatch(shell::CommandId id) {
    if (busy()) return;  // no command starts while an operation runs
    // A running tool ends before any command, so nothing it works on is freed under it.
    if (toolHost_->running() && !state_.helpMode) toolHost_->endTool();
    // Help mode is settled before the handler is looked up, so no command runs in it.
    if (state_.helpMode) {
        // 0 means that the command has no topic. Then only a message appears and help mode stays
        // on, so that another item can be tried.
        const int ctx = shell::helpContextFor(id);
        if (ctx != 0) {
            leaveHelpMode();
            showHelpTopic(ctx);
        } else {
            ui_.message(msg::kNoHelp, BoxIcon::None, BoxButtons::Ok);
        }
        return;
    }
    const auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    // Qt does not trigger a disabled action; this test is for direct calls such as those in
    // closeEvent(). The tool has ended by now, and its onEnded has already brought the enabled
    // states up to date.
    if (auto* a = action(id); a && !a->isEnabled()) return;
    // Has to come before the handler, which may change the state at once.
    undo_->beforeCommand(id);
    runGuarded(it->second);
}

// For work that has no command id. Unlike dispatch() it leaves help mode and goes on. False means
// only that an operation was running and fn was not called; running out of memory inside fn still
// returns true.
bool MainWindow::runAsCommand(const std::function<void()>& fn) {
    if (busy()) return false;
    if (state_.helpMode) leaveHelpMode();
    if (toolHost_->running()) toolHost_->endTool();
    runGuarded(fn);
    return true;
}

void MainWindow::openFilesLater(const QStringList& files) {
    if (files.isEmpty()) return;
    pendingFiles_ += files;
    // The timer fires only when control is back in the event loop, so the call also works before
    // exec(), as at program start.
    QTimer::singleShot(0, this, &MainWindow::openPendingFiles);
}

void MainWindow::openPendingFiles() {
    // Several calls of openFilesLater() can leave more timers than files; the surplus ones end
    // here.
    if (pendingFiles_.isEmpty()) return;
    // A question box or a dialog is open, or an operation runs: try again shortly.
    if (busy() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // The queue stays untouched, and the next attempt follows a quarter of a second later.
        QTimer::singleShot(250, this, &MainWindow::openPendingFiles);
        return;
    }
    // Taken out before it is opened: a question box during opening runs its own event loop, in
    // which this method can be called again, and the file must not be found twice.
    const QString file = pendingFiles_.takeFirst();
    runAsCommand([this, file] { openDocumentFile(*this, file.toStdString()); });
    // One file per turn of the event loop, so three files take three calls, each with the test for
    // open dialogs repeated.
    if (!pendingFiles_.isEmpty()) QTimer::singleShot(0, this, &MainWindow::openPendingFiles);
}

void MainWindow::raiseWindow() {
    // Raising alone does not bring back a minimised window.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// Qt delivers a drop only after the drag has been accepted here.
void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (droppedFiles(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QStringList files = droppedFiles(e->mimeData());
    if (files.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // Opened after the drop has ended, so that the file manager is not held by our questions.
    openFilesLater(files);
}

// Catches only a failed allocation; other exceptions pass through and skip the undo step and the
// menu update.
void MainWindow::runGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::bad_alloc&) {
        // The interrupted operation no longer closes its progress window itself, so this is done
        // before the message appears.
        progress_.close();
        ui_.message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
    }
    // What the command changed becomes one step of undo (also after running out of memory: the
    // picture is as the operation left it).
    if (undo_) undo_->afterCommand();
    // Comes after the undo step, so that menus and Undo button already take it into account.
    updateMenuState();
}

// Collects the inputs from the state, lets shell::updateMenuState() write menuState_ and copies
// that to the actions. It also adjusts the paint colour and refreshes the Info window, and it can
// be called at any time, even from the constructor.
void MainWindow::updateMenuState() {
    shell::MenuInputs in;
    // As long as the hook is not set, the clipboard counts as empty.
    in.clipboardHasBitmap = clipboardHasBitmap ? clipboardHasBitmap() : false;
    in.clipboardHasDrawing = clipboardHasDrawing ? clipboardHasDrawing() : false;
    in.toolActive = state_.view.toolActive;
    in.selectedCount = state_.drawing.selectedCount;
    in.objectCount = state_.drawing.objectCount();
    in.previewMode = state_.view.previewMode;
    in.rulersShown = state_.view.rulersShown;
    in.pictureBarShown = state_.pictureBarShown;
    in.hasPicture = state_.picture.hasPicture;
    in.pictureType = state_.picture.pictureType;
    in.hasMask = state_.picture.hasMask();
    in.screenBits = state_.screenBits;
    shell::updateMenuState(in, menuState_);
    // A running tool keeps its colour; otherwise the colour is fitted to the picture type.
    if (!in.toolActive) {
        const uint32_t c =
            shell::coercePaintColour(state_.paintColour, in.hasPicture, in.pictureType);
        if (c != state_.paintColour && palette_) {
            state_.paintColour = c;
            palette_->repaintButton(button::PaintSwatch);
        }
        // Sets the colour also while there is no palette whose swatch could be repainted.
        state_.paintColour = c;
    }
    if (palette_ && undo_) undo_->refreshButton();
    if (palette_) palette_->repaintButton(button::Undo);
    // The Info window stays open beside the work and follows it.
    if (info_ && info_->isVisible()) info_->refresh();
    for (const auto& [id, st] : menuState_) {
        QAction* a = action(id);
        if (!a) continue;
        // A command needs both: a state that allows it and a handler.
        a->setEnabled(st.enabled && isRegistered(id));
        // setChecked() does not emit triggered(), so no command starts here. It also corrects the
        // tick Qt has already flipped on a click when the state did not follow.
        if (a->isCheckable()) a->setChecked(st.checked);
    }
}

void MainWindow::setHoverText(const QString& text) {
    if (text == hoverText_) return;
    hoverText_ = text;
    area_->update();
}

// Built at the first call and reused afterwards. The refresh comes before show(), since
// updateMenuState() looks after the window only while it is visible.
InfoDialog* MainWindow::showInfo() {
    if (!info_) info_ = new InfoDialog(*this);
    info_->refresh();
    info_->show();
    info_->raise();
    info_->activateWindow();
    info_->findChild<QWidget*>("8006")->setFocus();
    return info_;
}

// Works out the view text again as well, so a caller can pass the old text just to renew the zoom
// display, as fitZoom() does.
void MainWindow::setStatusText(const QString& text) {
    operationText_ = text;
    viewText_ = QString::fromUtf8(
        shell::viewText(state_.view.zoom, state_.picture.hasMask(), state_.view.previewMode)
            .c_str());
    area_->update();
}

// At scale 2 an area of 1000 by 700 with the picture bar leaves 960 by 600 at (40, 40): 40 go for
// the buttons on the left and top, 60 at the bottom. Without the bar the height is 640.
QRect MainWindow::canvasRect() const {
    const int s = uiScale_;
    const int w = area_->width() - 20 * s;
    const int h = area_->height() - 20 * s - (state_.pictureBarShown ? 60 : 20);
    // A small window must not make the canvas negative.
    return QRect(20 * s, 20 * s, std::max(w, 0), std::max(h, 0));
}

// Needed whenever pictureBarShown changes, because the canvas height depends on it.
void MainWindow::layoutCanvas() {
    canvas_->setGeometry(canvasRect());
    bar_->layout();
    area_->update();
}

void MainWindow::fitZoom() {
    const QRect r = canvasRect();
    // The geometry goes first, as the zoom is computed from the canvas's client size.
    canvas_->setGeometry(r);
    const auto& d = state_.picture.descriptor;
    state_.view.zoom =
        display::fitZoom(d.width, d.height, canvas_->clientWidth(), canvas_->clientHeight());
    // The old offsets belong to the old zoom.
    state_.view.scrollX = state_.view.scrollY = 0;
    canvas_->relayout();
    setStatusText(operationText_);  // the zoom shows in the view text
}

void MainWindow::setTitleFromFile(const std::string& fileTitle) {
    setWindowTitle(fileTitle.empty()
                       ? QString(msg::kTitle)
                       : QString(msg::kTitle) + ": " + QString::fromStdString(fileTitle));
}

void MainWindow::enterHelpMode() {
    state_.helpMode = true;
    setCursor(Qt::WhatsThisCursor);
    // The area gets the cursor too, since leaveHelpMode() and mouse moves treat it separately from
    // the window.
    area_->setCursor(Qt::WhatsThisCursor);
}

// Empties the whole stack of override cursors, as each menu opened in help mode has added one.
void MainWindow::leaveHelpMode() {
    state_.helpMode = false;
    unsetCursor();
    area_->unsetCursor();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void MainWindow::showHelpForButton(int context) {
    leaveHelpMode();
    showHelpTopic(context);
}

void MainWindow::showHelpTopic(int context) {
    lastHelpContext_ = context;
    if (QApplication::platformName() == "offscreen") return;  // tests look at lastHelpContext
    showHelpWindow(this, context);
}

// Nothing is stored or freed until all questions are answered; each early return leaves the window
// open and the state usable.
void MainWindow::closeEvent(QCloseEvent* e) {
    if (busy()) {
        e->ignore();
        return;
    }
    // What a save command can still save: a drawing whose objects were all deleted cannot be.
    const auto unsaved = [this] {
        const bool drawing = (state_.picture.drawingModified || state_.drawing.drawingModified) &&
                             state_.drawing.objectCount() > 0;
        return drawing || (state_.picture.pictureModified && state_.picture.hasPicture);
    };
    // Asks by the bare flags, which is wider than unsaved(). If all objects of a changed drawing
    // were deleted, the question still comes, but choosing Save then starts no save command for it
    // and the window closes.
    if (state_.picture.drawingModified || state_.drawing.drawingModified ||
        state_.picture.pictureModified) {
        const SaveChoice choice = ui_.askToSave(QString::fromUtf8(msg::kQuitUnsaved));
        if (choice == SaveChoice::Cancel) {
            e->ignore();
            return;
        }
        if (choice == SaveChoice::Save) {
            // The save commands with their dialogs; quit only when everything got saved.
            if (state_.picture.pictureModified && state_.picture.hasPicture)
                dispatch(shell::CommandId::SavePicture);
            if ((state_.picture.drawingModified || state_.drawing.drawingModified) &&
                state_.drawing.objectCount() > 0)
                dispatch(shell::CommandId::SaveDrawing);
            // Finds a save that was cancelled or failed, because its flag is then still set.
            if (unsaved()) {
                e->ignore();
                return;
            }
        }
    }
    state_.collectSettings();
    // For a maximised window this is the size it returns to, not that of the full screen.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    state_.settings.window = {g.x(), g.y(), g.width(), g.height(), isMaximized()};
    // runApplication() empties the path when the settings file could not be read, and then nothing
    // is written.
    if (!state_.settingsPath.empty()) {
        // The file is read again and the settings are written into its content, not into an empty
        // one.
        settings::IniFile ini = settings::loadIniFile(state_.settingsPath);
        settings::writeSettings(state_.settings, ini);
        settings::saveIniFile(state_.settingsPath, ini);  // failed writes are not reported
    }
    // The tool ends before the picture is freed, as it may still be working on it.
    toolHost_->endTool();
    document::freePicture(state_.picture);
    e->accept();
}

}  // namespace vistarel::gui
