// The video window: live grey view of the capture board and the frame grab into the picture.
// The board is open only while the window exists; the live view runs on a timer at the
// camera's frame rate only while live video is on and a device is open.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/shell/commands.h"
#include "norgrab.h"

namespace vistarel::gui {

class MainWindow;
class VideoController;

// The live picture: one grey row per board row sampled.
class LiveView : public QWidget {
public:
    explicit LiveView(QWidget* parent);
    QImage& image() { return image_; }
    void setZoom(int zoom);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

class VideoWindow : public QMainWindow {
public:
    VideoWindow(VideoController& controller, QWidget* owner);
    LiveView* liveView() const { return view_; }
    // Sizes the window round the live view of the given scale.
    void applyZoom(int zoom);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    VideoController& controller_;
    LiveView* view_;
};

class VideoController : public QObject {
public:
    explicit VideoController(MainWindow& w);
    ~VideoController() override;

    // Page Up: creates the window (opening the device) when there is none; turns live video on.
    void openVideoWindow();
    // Page Down: grabs the current frame into the picture.
    void grabVideoFrame(bool fromVideoWindow);
    // One live frame into the window.
    void liveVideoStep();
    // The window's close path: live video off, device closed, window gone.
    void closeVideo();
    // The commands of the video window's own menu.
    void command(shell::CommandId id);

    DEV_T* device() const { return device_; }
    VideoWindow* window() const { return window_; }
    bool liveVideo() const { return liveVideo_; }
    int zoom() const { return zoom_; }
    bool timerRunning() const { return idle_.isActive(); }
    int timerInterval() const { return idle_.interval(); }
    static constexpr int kLiveFrameMs = 40;
    // Where "vcapini.ini" is looked for: $VISTAREL_DATA_DIR, else the install's data
    // directory next to the program (../share/vistarel), else the program's own directory.
    static QString configPath();

private:
    void updateTimer();
    void retitle();
    void focusMain();

    MainWindow& w_;
    DEV_T* device_ = nullptr;
    QPointer<VideoWindow> window_;
    bool liveVideo_ = false;
    int zoom_ = 4;
    QTimer idle_;
};

// Registers Page Up and Page Down on the main window.
void installVideo(MainWindow& w);

}  // namespace vistarel::gui
