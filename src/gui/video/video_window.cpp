/*
 * Drives a video capture board: a controller opens the device together with a small window, copies
 * sampled rows into the live view on a timer, and reads a full frame into the main picture on
 * request. The window holds no device state; its menu entries, Page Down and its close event all
 * call the controller. The device handle, the window pointer and the live flag together decide
 * whether the timer may run. Closing stops the timer first, then gives up the device, then the
 * window, and opening again starts from a new device and window.
 */
#include "gui/video/video_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <vector>

#include "core/common/messages.h"
#include "core/video/video_frame.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"
#include "gui/tools/tool_host.h"

namespace vistarel::gui {

using shell::CommandId;

// ---------------------------------------------------------------------------------------------

LiveView::LiveView(QWidget* parent) : QWidget(parent) {
    setObjectName("liveView");
    // The image is exactly as large as the widget, so painting covers every pixel and Qt need not
    // erase the background first. That avoids flicker at the live frame rate.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setZoom(4);
}

void LiveView::setZoom(int zoom) {
    const int w = video::liveWidth(zoom), h = video::liveHeight(zoom);
    // A new QImage has uninitialised pixels, so it is blacked before it can be painted. Image and
    // widget get the same size here; the opaque paint attribute depends on that.
    image_ = QImage(w, h, QImage::Format_Grayscale8);
    image_.fill(0);
    setFixedSize(w, h);
}

void LiveView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

// ---------------------------------------------------------------------------------------------

VideoWindow::VideoWindow(VideoController& controller, QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
      controller_(controller) {
    setObjectName("video");
    view_ = new LiveView(this);
    setCentralWidget(view_);

    auto add = [this](QMenu* menu, CommandId id, const char* text) {
        auto* a = menu->addAction(QString::fromUtf8(text));
        // The object name is the command's number as text, so an action can be found by its
        // command id.
        a->setObjectName(QString::number(int(id)));
        connect(a, &QAction::triggered, this, [this, id] { controller_.command(id); });
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("VIDEO");
    QMenu* input = bar->addMenu(msg::kVideoMenuInput);
    add(input, CommandId::VideoInput1, msg::kVideoInput1);
    add(input, CommandId::VideoInput2, msg::kVideoInput2);
    add(input, CommandId::VideoInput3, msg::kVideoInput3);
    QMenu* options = bar->addMenu(msg::kVideoMenuOptions);
    QMenu* kind = options->addMenu(msg::kVideoMenuKind);
    add(kind, CommandId::VideoGrey, msg::kVideoGrey);
    add(kind, CommandId::VideoComposite, msg::kVideoComposite);
    add(kind, CommandId::VideoSVideo, msg::kVideoSVideo);
    QMenu* zoom = bar->addMenu(msg::kVideoMenuZoom);
    add(zoom, CommandId::VideoZoom6, msg::kVideoZoom6);
    add(zoom, CommandId::VideoZoom4, msg::kVideoZoom4);
    add(zoom, CommandId::VideoZoom2, msg::kVideoZoom2);

    // The main window has a Page Down shortcut of its own; this one serves while the video window
    // is active. Passing true hands the keyboard back to the main window after the grab.
    auto* grab = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(grab, &QShortcut::activated, this, [this] { controller_.grabVideoFrame(true); });
    applyZoom(4);
    move(100, 100);
}

void VideoWindow::applyZoom(int zoom) {
    view_->setZoom(zoom);
    // The window follows its client area; a narrow menu bar wraps and takes its second line.
    adjustSize();
    setFixedSize(sizeHint());
}

void VideoWindow::closeEvent(QCloseEvent* e) {
    // Deleting the window inside its own event handler would pull it away under Qt, so closeVideo
    // only hides it and leaves the deletion to the event loop.
    e->accept();
    controller_.closeVideo();
}

// ---------------------------------------------------------------------------------------------

VideoController::VideoController(MainWindow& w) : QObject(&w), w_(w) {
    setObjectName("videoController");
    // One live frame per frame of the camera (25 a second): faster only burns a core on
    // frames the board has not yet delivered.
    idle_.setInterval(kLiveFrameMs);
    // Qt's default coarse timer may be off by about 5 percent, which is 2 ms of the 40 ms
    // interval; the precise type keeps the frames even.
    idle_.setTimerType(Qt::PreciseTimer);
    connect(&idle_, &QTimer::timeout, this, [this] { liveVideoStep(); });
}

VideoController::~VideoController() {
    idle_.stop();
    if (device_) _qxCloseDevice(device_);
    device_ = nullptr;
}

QString VideoController::configPath() {
    const QString name = "vcapini.ini";
    const QByteArray env = qgetenv("VISTAREL_DATA_DIR");
    // The environment variable wins without a check that the file exists there. Only the installed
    // path below is tested before it is chosen.
    if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).filePath(name);
    const QDir app(QCoreApplication::applicationDirPath());
    const QString installed = app.filePath("../share/vistarel/" + name);
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return app.filePath(name);
}

void VideoController::updateTimer() {
    // Starting a running QTimer again would restart its interval, so it is started only when idle.
    // If any of the three conditions is missing, the timer stops.
    if (liveVideo_ && device_ && window_) {
        if (!idle_.isActive()) idle_.start();
    } else {
        idle_.stop();
    }
}

void VideoController::retitle() {
    if (!window_) return;
    const auto& s = w_.state().settings;
    window_->setWindowTitle(QString::fromStdString(video::windowTitle(s.videoInput, s.videoType)));
}

void VideoController::focusMain() {
    w_.activateWindow();
    w_.setFocus();
}

void VideoController::openVideoWindow() {
    auto& s = w_.state().settings;
    if (!window_) {
        zoom_ = 4;
        // Whatever the settings file said, the decoder only takes inputs 1 ... 3.
        s.videoInput = video::clampInput(s.videoInput);
        // The byte array has to stay alive during the open call, because constData points into it.
        const QByteArray path = QFile::encodeName(configPath());
        uint16_t err = 0;
        DEV_T* dev = _qxOpenDevice(path.constData(), 0, 0, &err, _vcapLibInit);
        if (dev) {
            // Mode and input are selected before ErrorCode is read, so whatever these calls leave
            // there still counts in the check below.
            dev->SelVideoMode(dev, static_cast<uint16_t>(s.videoMode));
            dev->SelInput(dev, static_cast<uint16_t>(s.videoInput));
        }
        // The first real error counts; a timeout alone is not one.
        unsigned code = err;
        // An error from opening, other than a timeout, is kept and ErrorCode is not consulted.
        // With no error or a timeout, a non-zero ErrorCode replaces the code; if it is zero, a
        // timeout remains for classifyOpen to judge.
        if (dev && (code == 0 || code == QXERR_TIMEOUT) && dev->ErrorCode != 0)
            code = dev->ErrorCode;
        const common::Outcome opened = video::classifyOpen(dev != nullptr, code);
        if (opened.isDone()) {
            device_ = dev;
        } else {
            // A handle can exist although opening counts as failed. It is closed here, since
            // device_ stays null and nothing else would close it later.
            if (dev) _qxCloseDevice(dev);
            device_ = nullptr;
            w_.ui().captionedMessage(msg::kVideoErrorCaption,
                                     QString::fromStdString(opened.message()), BoxIcon::Error,
                                     BoxButtons::Ok);
            // Without a driver or a board there is no window; another error leaves the
            // window without its device.
            if (opened.reason() == common::Reason::NoDevice) {
                focusMain();
                return;
            }
        }
        window_ = new VideoWindow(*this, &w_);
        retitle();
        window_->show();
        window_->raise();  // in front of the main window, which keeps the keyboard
    }
    // Live video only makes sense with a device; without one nothing would run it anyway.
    liveVideo_ = device_ != nullptr;
    // This also runs when the window was already open, so Page Up then merely switches live video
    // on again if there is a device.
    updateTimer();
    focusMain();
}

void VideoController::closeVideo() {
    liveVideo_ = false;
    // The timer stops before the device is closed, so no live step can reach a closed handle. A
    // second call finds both pointers null and changes nothing.
    idle_.stop();
    if (device_) _qxCloseDevice(device_);
    device_ = nullptr;
    if (window_) {
        VideoWindow* win = window_;
        // The member is cleared before the window is hidden, so code that runs during the hide
        // already sees the video as closed.
        window_ = nullptr;
        win->hide();
        win->deleteLater();
    }
}

void VideoController::command(CommandId id) {
    // Without a device the whole menu is inactive, the zoom entries included, and the settings
    // stay unchanged.
    if (!device_) return;
    auto& s = w_.state().settings;
    switch (id) {
        case CommandId::VideoInput1:
        case CommandId::VideoInput2:
        case CommandId::VideoInput3:
            // This relies on the three input ids being consecutive: VideoInput3 lies 2 above
            // VideoInput1, which gives input 3.
            s.videoInput = int(id) - int(CommandId::VideoInput1) + 1;
            device_->SelInput(device_, static_cast<uint16_t>(s.videoInput));
            retitle();
            break;
        case CommandId::VideoGrey:
        case CommandId::VideoComposite:
        case CommandId::VideoSVideo:
            s.videoType = id == CommandId::VideoGrey ? video::kGreyKind : video::kColourKind;
            s.videoMode = id == CommandId::VideoGrey        ? video::kModeGrey
                          : id == CommandId::VideoComposite ? video::kModeComposite
                                                            : video::kModeSVideo;
            device_->SelVideoMode(device_, static_cast<uint16_t>(s.videoMode));
            retitle();
            break;
        case CommandId::VideoZoom2:
        case CommandId::VideoZoom4:
        case CommandId::VideoZoom6:
            zoom_ = id == CommandId::VideoZoom2 ? 2 : id == CommandId::VideoZoom4 ? 4 : 6;
            if (window_) window_->applyZoom(zoom_);
            break;
        default:
            break;
    }
    focusMain();
}

void VideoController::liveVideoStep() {
    if (!device_ || !window_) {
        // The device or the window has gone, so updateTimer finds its condition unmet and stops
        // further ticks.
        updateTimer();
        return;
    }
    device_->SingleSnap(device_, 1);
    LiveView* view = window_->liveView();
    QImage& img = view->image();
    // The smaller height wins, so scanLine is never asked for a row beyond the image. Row k of the
    // view shows board row k * zoom_: at zoom 4, view row 10 comes from board row 40.
    const int rows = std::min(video::liveHeight(zoom_), img.height());
    uint8_t first[2] = {0, 0};
    uint8_t odd[video::kLiveOddBytes];
    for (int k = 0; k < rows; ++k) {
        // Reading two pixels leaves the board's address on the row's odd pixels.
        device_->ReadRow(device_, VCAP_PIX_HIGH, 0, k * zoom_, 2, 1, first);
        vcapReadPortString(device_, static_cast<uint16_t>(device_->IOAddress + 3), odd, sizeof odd);
        video::sampleLiveRow(first[0], odd, sizeof odd, zoom_, img.scanLine(k));
    }
    // repaint draws at once, whereas update would only queue a paint event and could merge several
    // frames into one.
    view->repaint();
}

void VideoController::grabVideoFrame(bool fromVideoWindow) {
    // A grab needs live video and an open device, and it is dropped while the main window is busy.
    if (!liveVideo_ || !device_ || w_.busy()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w_.runGuarded([&] {
        w_.toolHost().endTool();  // a running tool must not outlive the picture it works on
        // The undo copy has to be taken before prepareGrabPicture changes the picture.
        w_.undoKeeper().keepWholePicture(msg::kVideoFileTitle);
        auto& state = w_.state();
        document::Picture& p = state.picture;
        const bool colour = video::grabsColour(state.settings.videoType);
        bool ok;
        if (!colour) {
            device_->SingleSnap(device_, 1);
            ok = video::prepareGrabPicture(p, false);
            for (int i = 0; ok && i < video::kGrabHeight; ++i) {
                uint8_t* row = p.pictureRow(static_cast<size_t>(i));
                // ReadRow may deliver fewer pixels than asked, or a negative result. A return of
                // -1 gives n = 0 and a black row; a short count blackens only the rest of the row.
                // The min keeps the fill start inside the row.
                const int n = std::max(
                    0, device_->ReadRow(device_, VCAP_PIX_HIGH, 0, i, video::kGrabWidth, 1, row));
                std::fill(row + std::min(n, video::kGrabWidth), row + video::kGrabWidth,
                          uint8_t{0});
            }
        } else {
            ok = video::prepareGrabPicture(p, true);
            // Here the frame is snapped only once the picture is ready, so a failed preparation
            // leaves the board alone and the loop does not run.
            if (ok) device_->SingleSnap(device_, 1);
            std::vector<uint16_t> words(video::kGrabWidth);
            for (int i = 0; ok && i < video::kGrabHeight; ++i) {
                // The buffer is shared by all rows. Refilling it gives pixels that ReadRow does
                // not deliver a fixed value instead of those of the row above.
                std::fill(words.begin(), words.end(), uint16_t{0x0080});
                device_->ReadRow(device_, VCAP_PIX_WORD, 0, i, video::kGrabWidth, 1, words.data());
                video::convertColourRow(words.data(), words.size(),
                                        p.pictureRow(static_cast<size_t>(i)));
            }
        }
        if (ok) {
            // A grabbed frame exists nowhere else: quitting asks before it is lost.
            p.pictureModified = true;
            p.currentPath.clear();
            state.fileTitle = msg::kVideoFileTitle;
            w_.setTitleFromFile(state.fileTitle);
        } else {
            // The picture could not be prepared, so no file title may claim a grabbed frame.
            state.fileTitle.clear();
            w_.setTitleFromFile(state.fileTitle);
        }
        w_.fitZoom();
        w_.canvas()->requestFullRepaint();
    });
    if (fromVideoWindow) focusMain();
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------

void installVideo(MainWindow& w) {
    // The controller is a child of the main window, which therefore deletes it; the shortcut
    // connections use it as context and end with it.
    auto* c = new VideoController(w);
    auto* open = new QShortcut(QKeySequence(Qt::Key_PageUp), &w);
    QObject::connect(open, &QShortcut::activated, c, [c] { c->openVideoWindow(); });
    auto* grab = new QShortcut(QKeySequence(Qt::Key_PageDown), &w);
    QObject::connect(grab, &QShortcut::activated, c, [c] { c->grabVideoFrame(false); });
    // Closing the main window closes the video window the same way as its own close box.
    class CloseWatch : public QObject {
    public:
        CloseWatch(VideoController* c, QObject* parent) : QObject(parent), c_(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            // Spontaneous hide events come from the window system, for example on minimising, and
            // must not close the video. Returning false lets the main window handle the event as
            // usual.
            if (e->type() == QEvent::Hide && !e->spontaneous()) c_->closeVideo();
            return false;
        }

    private:
        VideoController* c_;
    };
    // The filter is a child of the controller it points to, so it cannot outlive it.
    w.installEventFilter(new CloseWatch(c, c));
}

}  // namespace vistarel::gui
