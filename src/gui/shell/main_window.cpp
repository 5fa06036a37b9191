#include "gui/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <new>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/display/view.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/registry.h"
#include "core/vector/vmg.h"
#include "gui/canvas/calibration_dialog.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/canvas/zoom_tools.h"
#include "gui/help/help_window.h"
#include "gui/mask/mask_tools.h"
#include "gui/picture/picture_commands.h"
#include "gui/print/print_service.h"
#include "gui/render/drawing_commands.h"
#include "gui/shell/new_picture_dialog.h"
#include "gui/shell/progress_window.h"
#include "gui/shell/save_dialogs.h"
#include "gui/shell/status_band.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/brush_dialogs.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"
#include "gui/video/video_window.h"

// Resources compiled into a static library are registered by hand.
static void initResources() { Q_INIT_RESOURCE(vistarel); }

namespace vistarel::gui {

using document::PictureType;
using shell::CommandId;

// The client area: the tool buttons along its top and left edges, the canvas, and the painted
// status band.
class ShellArea : public QWidget {
public:
    explicit ShellArea(MainWindow* w) : QWidget(w), w_(w) { setObjectName("vexa"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintStatusBand(p, fontMetrics(), rect(),
                        {w_->state_, w_->uiScale_, w_->viewText_, w_->operationText_});
    }
    void resizeEvent(QResizeEvent*) override {
        if (w_->canvas_) w_->canvas_->setGeometry(w_->canvasRect());
        if (w_->palette_) w_->palette_->layout(w_->uiScale_);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (w_->state_.helpMode) setCursor(Qt::WhatsThisCursor);
        QWidget::mouseMoveEvent(e);
    }

private:
    MainWindow* w_;
};

namespace {

// Menu text "Bild Neu\bStrg N" -> "Bild Neu\tStrg N".
QString menuText(const char* text) {
    QString t = QString::fromUtf8(text);
    t.replace(QChar('\b'), QChar('\t'));
    return t;
}

}  // namespace

MainWindow::MainWindow(AppState& state, UiServices& ui) : state_(state), ui_(ui) {
    initResources();
    setObjectName("mainWindow");
    setWindowTitle(msg::kTitle);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        uiScale_ = screen->size().width() <= 800 ? 1 : 2;
    state_.screenBits = 24;
    progressBackend_ = std::make_unique<QtProgressBackend>(this);
    progress_ = common::Progress(progressBackend_.get());

    area_ = new ShellArea(this);
    area_->setMouseTracking(true);
    setCentralWidget(area_);
    canvas_ = new CanvasWidget(area_, state_);
    palette_ = new ToolPalette(*this, area_);
    palette_->layout(uiScale_);
    installPaintTools(*this);
    installZoomTools(*this);
    installCalibration(*this);
    installVideo(*this);
    installPictureCommands(*this);
    installMask(*this);
    installPrint(*this);
    installDrawing(*this);
    installRendererMaskOutlines(*this);
    feedback_ = std::make_unique<CanvasFeedback>(canvas_);
    toolHost_ = std::make_unique<ToolHost>(state_, canvas_, *feedback_);
    toolHost_->uiScale = uiScale_;
    toolHost_->onEnded = [this](int button) {
        palette_->releaseButton(button);
        updateMenuState();
    };
    toolHost_->onContext = [this](const tools::ToolContext& ctx) {
        if (ctx.statusChanged) setStatusText(QString::fromStdString(ctx.statusText));
        if (ctx.cursorPosChanged) {
            state_.cursorPosX = ctx.cursorPosX;
            state_.cursorPosY = ctx.cursorPosY;
            area_->update(cursorPositionRect(area_->width(), uiScale_));
        }
    };
    menuState_ = shell::initialMenuState();
    buildMenus();
    registerShellCommands();

    // Keys of the main window that are not menu accelerators.
    auto* help = new QShortcut(QKeySequence("Shift+F1"), this);
    connect(help, &QShortcut::activated, this, &MainWindow::enterHelpMode);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] {
        if (state_.helpMode) leaveHelpMode();
    });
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

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        resize(std::max(640, avail.width() * 4 / 5), std::max(480, avail.height() * 4 / 5));
    } else {
        resize(1024, 768);
    }
    setStatusText("");
    updateMenuState();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
    std::map<shell::Menu, QMenu*> menus;
    std::map<std::string, QMenu*> submenus;
    for (auto m : {shell::Menu::Datei, shell::Menu::Bild, shell::Menu::Grafik,
                   shell::Menu::Einstellungen, shell::Menu::Hilfe}) {
        menus[m] = menuBar()->addMenu(QString::fromUtf8(shell::menuTitle(m)));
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
        if (c.separatorBefore) menu->addSeparator();
        if (c.submenu) {
            const std::string key = std::to_string(int(c.menu)) + c.submenu;
            if (!submenus.count(key)) submenus[key] = menu->addMenu(QString::fromUtf8(c.submenu));
            submenus[key]->addAction(a);
        } else {
            menu->addAction(a);
        }
        addAction(a);  // shortcuts work while the menu bar is hidden or a dialog child has focus
    }
}

QAction* MainWindow::action(shell::CommandId id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::registerCommand(shell::CommandId id, Handler handler) {
    handlers_[id] = std::move(handler);
    updateMenuState();
}

void MainWindow::registerShellCommands() {
    registerCommand(CommandId::NewPicture, [this] { cmdNewPicture(); });
    registerCommand(CommandId::NewDrawing, [this] { cmdNewDrawing(); });
    registerCommand(CommandId::OpenPicture, [this] { cmdOpenPicture(); });
    registerCommand(CommandId::SavePicture, [this] { cmdSavePicture(); });
    registerCommand(CommandId::Quit, [this] { close(); });
    registerCommand(CommandId::Redraw, [this] { canvas_->requestFullRepaint(); });
    registerCommand(CommandId::Preview, [this] {
        state_.view.previewMode = !state_.view.previewMode;
        canvas_->requestFullRepaint();
        updateMenuState();
        setStatusText("");
    });
    registerCommand(CommandId::Rulers, [this] {
        state_.view.rulersShown = !state_.view.rulersShown;
        canvas_->relayout();
        updateMenuState();
    });
    registerCommand(CommandId::PictureBar, [this] {
        state_.pictureBarShown = !state_.pictureBarShown;
        canvas_->setGeometry(canvasRect());
        area_->update();
        updateMenuState();
    });
    registerCommand(CommandId::HelpContents, [this] { showHelpTopic(0); });
}

void MainWindow::dispatch(shell::CommandId id) {
    if (busy()) return;  // no command starts while an operation runs
    // A running tool ends before any command, so nothing it works on is freed under it.
    if (toolHost_->running() && !state_.helpMode) toolHost_->endTool();
    if (state_.helpMode) {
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
    if (auto* a = action(id); a && !a->isEnabled()) return;
    runGuarded(it->second);
}

void MainWindow::runGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::bad_alloc&) {
        progress_.close();
        ui_.message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
    }
    updateMenuState();
}

void MainWindow::updateMenuState() {
    shell::MenuInputs in;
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
    if (!in.toolActive) {
        const uint32_t c =
            shell::coercePaintColour(state_.paintColour, in.hasPicture, in.pictureType);
        if (c != state_.paintColour && palette_) {
            state_.paintColour = c;
            palette_->repaintButton(button::PaintSwatch);
        }
        state_.paintColour = c;
    }
    if (palette_) palette_->repaintButton(button::Undo);
    for (const auto& [id, st] : menuState_) {
        QAction* a = action(id);
        if (!a) continue;
        a->setEnabled(st.enabled && isRegistered(id));
        if (a->isCheckable()) a->setChecked(st.checked);
    }
}

void MainWindow::setStatusText(const QString& text) {
    operationText_ = text;
    viewText_ = QString::fromUtf8(
        shell::viewText(state_.view.zoom, state_.picture.hasMask(), state_.view.previewMode)
            .c_str());
    area_->update();
}

QRect MainWindow::canvasRect() const {
    const int s = uiScale_;
    const int w = area_->width() - 20 * s;
    const int h = area_->height() - 20 * s - (state_.pictureBarShown ? 60 : 20);
    // A small window must not make the canvas negative.
    return QRect(20 * s, 20 * s, std::max(w, 0), std::max(h, 0));
}

void MainWindow::fitZoom() {
    const QRect r = canvasRect();
    canvas_->setGeometry(r);
    const auto& d = state_.picture.descriptor;
    state_.view.zoom =
        display::fitZoom(d.width, d.height, canvas_->clientWidth(), canvas_->clientHeight());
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
    area_->setCursor(Qt::WhatsThisCursor);
}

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
    showHelpWindow(context);
}

std::optional<std::string> MainWindow::chooseFile(const QString& title, unsigned kinds,
                                                  shell::DialogMode mode) {
    FileDialogRequest r;
    r.title = title;
    r.directory = QString::fromStdString(state_.dialogDirectory);
    r.kinds = kinds;
    r.mode = mode;
    r.lastExtension = state_.lastExtension;
    const auto chosen = ui_.fileDialog(r);
    if (!chosen) return std::nullopt;
    const std::string path = chosen->toStdString();
    state_.dialogDirectory = common::directoryOf(path);
    state_.lastExtension = common::upperExtension(path);
    state_.fileTitle = common::fileTitleOf(path);
    state_.picture.currentPath = path;
    return path;
}

void MainWindow::cmdNewPicture() {
    auto& pic = state_.picture;
    if (pic.hasPicture &&
        !ui_.message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel))
        return;
    NewPictureDialog dlg(this, ui_, pic);
    if (ui_.runDialog(dlg) != QDialog::Accepted) return;
    document::freePicture(pic);
    if (!document::newPicture(pic, dlg.chosenType(), dlg.chosenWidth(), dlg.chosenHeight())) {
        document::freePicture(pic);
        ui_.message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
        canvas_->requestFullRepaint();
        return;
    }
    pic.pictureModified = false;
    setWindowTitle(msg::kTitle);
    fitZoom();
    canvas_->requestFullRepaint();
    setStatusText("");
}

void MainWindow::cmdNewDrawing() {
    if (state_.drawing.objectCount() > 0 &&
        !ui_.message(msg::kDeleteDrawing, BoxIcon::Warning, BoxButtons::OkCancel))
        return;
    state_.drawing.clear();
    state_.picture.drawingModified = false;
    canvas_->requestFullRepaint();
}

void MainWindow::cmdOpenPicture() {
    setStatusText("Bild öffnen");
    state_.dialogDirectory = state_.settings.pictureDirectory;
    const auto path = chooseFile("Bild öffnen", shell::kinds::OpenPicture, shell::DialogMode::Open);
    if (path && (!state_.picture.hasPicture ||
                 ui_.message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel))) {
        if (openPictureFile(*path)) state_.settings.pictureDirectory = state_.dialogDirectory;
    }
    setStatusText("");
}

bool MainWindow::openPictureFile(const std::string& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The current picture stays until the new one is completely read.
    formats::PictureFile in;
    bool ok = false;
    const auto reader = formats::findReader(common::upperExtension(path));
    common::ByteBlock bytes;
    if (reader && common::readWholeFile(path, bytes)) {
        busy_ = true;
        canvas_->setBusy(true);
        try {
            ok = reader(bytes, in, progress_) && in.picture.hasPicture;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        progress_.close();
        busy_ = false;
        canvas_->setBusy(false);
    }
    QApplication::restoreOverrideCursor();
    if (ok) {
        auto& pic = state_.picture;
        const bool drawingModified = pic.drawingModified;
        pic = std::move(in.picture);
        pic.currentPath = path;
        pic.drawingModified = drawingModified;
        pic.pictureModified = false;
        auto h = document::readBitmapHeader(pic.bitmapInfo);
        if (h.xPixelsPerMetre == 0 || h.yPixelsPerMetre == 0) {
            h.xPixelsPerMetre = h.yPixelsPerMetre = document::kDefaultPixelsPerMetre;
            document::writeBitmapHeader(pic.bitmapInfo, h);
        }
        // Objects stored with the picture are checked and appended behind the drawing's own.
        if (!in.objects.empty()) {
            vector::appendStoredObjects(state_.drawing, in.objects);
            canvas_->requestFullRepaint();
        }
        document::discardUndo(pic);
        fitZoom();
        state_.fileTitle = common::fileTitleOf(path);
        setTitleFromFile(state_.fileTitle);
        // A reader's notice about a file it could still read (a code error, say).
        if (!in.message.empty())
            ui_.message(QString::fromStdString(in.message), BoxIcon::Error, BoxButtons::Ok);
    } else if (!in.cancelled) {
        ui_.message(
            in.message.empty() ? QString(msg::kCannotRead) : QString::fromStdString(in.message),
            BoxIcon::Error, BoxButtons::Ok);
    }
    canvas_->requestFullRepaint();
    updateMenuState();
    return ok;
}

void MainWindow::cmdSavePicture() {
    auto& pic = state_.picture;
    if (!pic.hasPicture) return;
    setStatusText("Bild speichern");
    state_.dialogDirectory = state_.settings.pictureDirectory;
    const unsigned kinds = shell::pictureSaveKinds(pic.pictureType, pic.width(), pic.height());
    const auto path = chooseFile("Bild speichern", kinds, shell::DialogMode::Save);
    if (!path) {
        setStatusText("");
        return;
    }
    const std::string ext = common::upperExtension(*path);
    // Only the formats offered for this picture, checked before anything is created.
    const auto writer = formats::findWriter(ext);
    if (!shell::extensionOffered(kinds, ext) || !writer) {
        ui_.message(msg::kFormatNotOffered, BoxIcon::Warning, BoxButtons::Ok);
        setStatusText("");
        return;
    }
    formats::WriteOptions options;
    if (ext == ".TIF") {
        TiffCompressionDialog dlg(this, pic.pictureType);
        if (ui_.runDialog(dlg) != QDialog::Accepted) {
            setStatusText("");
            return;
        }
        options.tiffCompression = dlg.choice();
        pic.descriptor.compression = static_cast<uint16_t>(options.tiffCompression);
    } else if (ext == ".JPG") {
        JpegQualityDialog dlg(this);
        const int q = ui_.runDialog(dlg);
        options.jpegQuality = (q == formats::kJpegQualityHigh || q == formats::kJpegQualityLow)
                                  ? q
                                  : formats::kJpegQualityMedium;
    }
    if (common::fileExists(*path) &&
        !ui_.message(msg::kOverwrite, BoxIcon::Question, BoxButtons::OkCancel)) {
        setStatusText("");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    common::ByteBlock out;
    bool ok = false;
    busy_ = true;
    bool cancelled = false;
    try {
        if (ext == ".JPG") {
            // The JPEG writer tells a cancel (Esc) apart from a failure.
            const auto r = formats::encodeJpegPicture(pic, options.jpegQuality, out, progress_);
            ok = r == formats::JpegWriteResult::Written;
            cancelled = r == formats::JpegWriteResult::Cancelled;
        } else {
            ok = writer(pic, state_.drawing, options, out, progress_);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    progress_.close();
    busy_ = false;
    if (cancelled) {
        QApplication::restoreOverrideCursor();
        setStatusText("");
        return;
    }
    if (ok) ok = common::writeFileAtomically(*path, out);
    QApplication::restoreOverrideCursor();
    if (ok) {
        pic.pictureModified = false;
        state_.settings.pictureDirectory = state_.dialogDirectory;
        setTitleFromFile(state_.fileTitle);
    } else {
        ui_.message(msg::kSaveFailed, BoxIcon::Error, BoxButtons::Ok);
    }
    setStatusText("");
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (busy()) {
        e->ignore();
        return;
    }
    if ((state_.picture.drawingModified || state_.drawing.drawingModified ||
         state_.picture.pictureModified) &&
        !ui_.message(msg::kQuitUnsaved, BoxIcon::Warning, BoxButtons::OkCancel)) {
        e->ignore();
        return;
    }
    state_.collectSettings();
    if (!state_.settingsPath.empty()) {
        settings::IniFile ini = settings::loadIniFile(state_.settingsPath);
        settings::writeSettings(state_.settings, ini);
        settings::saveIniFile(state_.settingsPath, ini);  // failed writes are not reported
    }
    toolHost_->endTool();
    document::freePicture(state_.picture);
    e->accept();
}

}  // namespace vistarel::gui
