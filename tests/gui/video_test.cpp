// The video window on the simulated capture board.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/common/messages.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/video/video_window.h"

using namespace vistarel;
using namespace vistarel::gui;
using document::PictureType;
using shell::CommandId;

namespace {

QApplication& app() { return vistarel::testing::guiApplication(); }

// Owns a fresh directory for one test's frames and configuration file and deletes it with its
// contents at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the six X in place, so it needs a string it may
        // change. It returns null on failure, and the throw then stops the test before any path is
        // used.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistarel-video-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code does not throw for a failed removal, which would end the
        // program from inside a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A binary PGM (one value) or PPM (one colour) frame of the board's size.
void writeFrame(const std::string& path, int r, int g, int b, bool colour) {
    std::ofstream f(path, std::ios::binary);
    f << (colour ? "P6" : "P5") << "\n768 512\n255\n";
    // 768 * 512 is 393216 pixels, so P5 gets that many bytes and P6 three times as many. A grey
    // frame takes its value from r and ignores g and b.
    for (int i = 0; i < 768 * 512; ++i) {
        if (colour)
            f << char(r) << char(g) << char(b);
        else
            f << char(r);
    }
}

// Shows a main window and keeps a plain pointer to the video controller inside it. The window
// refers to state and ui, so they are declared before it and live longer. A test calls configure()
// first and then opens the video window, since the board's file is looked up at opening; that lets
// one test go through several configurations.
struct VideoFixture : ::testing::Test {
    TempDir dir;
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    VideoController* video = nullptr;

    // Writes vcapini.ini with the given extra lines (nullptr: no file at all).
    void configure(const char* lines, const char* ioaddr = "IOADDR 2A0\n") {
        qputenv("VISTAREL_DATA_DIR", QByteArray::fromStdString(dir.path().string()));
        // Overwrites an earlier file, but with nullptr it leaves one in place, so a caller that
        // wants no file must remove it first. The temporary stream closes here, before the driver
        // can read.
        if (lines) std::ofstream(dir.file("vcapini.ini")) << ioaddr << lines;
    }
    void SetUp() override {
        app();
        w = std::make_unique<MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        QApplication::processEvents();
        video = w->findChild<VideoController*>("videoController");
        ASSERT_NE(video, nullptr);
    }
    void TearDown() override {
        // video points into the window and must not be used after this. The variable is cleared
        // last so that the next test in the process does not inherit a deleted directory.
        w.reset();
        qunsetenv("VISTAREL_DATA_DIR");
    }
    // Menu actions carry their command number as object name, which is how they are found here. A
    // failed ASSERT leaves this function but not the calling test.
    void trigger(CommandId id) {
        ASSERT_TRUE(video->window());
        auto* a = video->window()->findChild<QAction*>(QString::number(int(id)));
        ASSERT_NE(a, nullptr) << int(id);
        a->trigger();
    }
    QSize liveSize() const { return video->window()->liveView()->size(); }
};

// Compares just the bytes that hold pixels, width times samples, and skips what may pad a row. It
// is true for a picture without rows, so a test should first make sure that there is one.
bool allBytes(const document::Picture& p, uint8_t v) {
    const size_t rowBytes = p.width() * p.descriptor.samplesPerPixel;
    for (size_t y = 0; y < p.height(); ++y) {
        const uint8_t* row = p.pictureRow(y);
        for (size_t i = 0; i < rowBytes; ++i)
            if (row[i] != v) return false;
    }
    return true;
}

}  // namespace

TEST_F(VideoFixture, PageKeysOpenTheWindowAndGrabAConstantSceneInGrey) {
    writeFrame(dir.file("grey.pgm"), 128, 0, 0, false);
    configure(("SIMSOURCE " + dir.file("grey.pgm") + "\n").c_str());
    state.settings.videoType = 2;
    state.settings.videoInput = 1;
    state.settings.videoMode = 1;

    w->activateWindow();
    // Key events need an active window, and the offscreen platform has no window manager to see to
    // it, so the test activates the window itself. It does so again before Page Down, because the
    // video window has opened since.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_PageUp);
    ASSERT_TRUE(video->window()) << (ui.messages.empty() ? "" : ui.messages[0].text.toStdString());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(video->window()->windowTitle(), "Video (E1,G)");
    EXPECT_EQ(video->window()->objectName(), "video");
    EXPECT_NE(video->device(), nullptr);
    EXPECT_TRUE(video->liveVideo());
    EXPECT_TRUE(video->timerRunning());
    EXPECT_EQ(video->timerInterval(), VideoController::kLiveFrameMs);  // paced, not spinning
    // A quarter of the board's 768 x 512 in each direction.
    EXPECT_EQ(liveSize(), QSize(192, 128));
    // The window holds the whole live view below its menu bar.
    const VideoWindow* win = video->window();
    EXPECT_TRUE(win->rect().contains(win->liveView()->geometry()));

    // The live view shows the scene.
    video->liveVideoStep();
    const QImage& live = video->window()->liveView()->image();
    EXPECT_EQ(live.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(live.pixelColor(191, 127), QColor(128, 128, 128));

    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    const auto& p = state.picture;
    ASSERT_TRUE(p.hasPicture);
    EXPECT_EQ(p.pictureType, PictureType::Grey);
    EXPECT_EQ(p.width(), 768u);
    EXPECT_EQ(p.height(), 512u);
    EXPECT_TRUE(allBytes(p, 128));
    EXPECT_FALSE(p.undoValid);
    EXPECT_EQ(w->windowTitle(), "Vistarel: Video");
    EXPECT_EQ(state.fileTitle, "Video");

    // A second grey grab reuses the buffers.
    const uint8_t* buffer = p.pixels.data();
    // Same size and type, so the data pointer must not move; a new allocation would normally show
    // as a different address.
    video->grabVideoFrame(false);
    EXPECT_EQ(p.pixels.data(), buffer);
}

TEST_F(VideoFixture, ColourGrabsConvertTheBoardsWords) {
    struct Case {
        int r, g, b;
        int tolerance;  // the board keeps one U and V per pixel pair and rounds them
    };
    // Plain grey has no colour part to round and must come back exactly, hence tolerance 0. The
    // red values differ as well, because they name the frame files.
    const Case cases[] = {{128, 128, 128, 0}, {180, 60, 40, 8}, {20, 90, 220, 8}};
    for (const Case& c : cases) {
        const std::string name = "c" + std::to_string(c.r) + ".ppm";
        writeFrame(dir.file(name), c.r, c.g, c.b, true);
        configure(("SIMSOURCE " + dir.file(name) + "\n").c_str());
        state.settings.videoType = 2;
        state.settings.videoMode = 1;
        video->openVideoWindow();
        ASSERT_TRUE(video->device());
        // Grey first, then colour: the colour grab takes a new, larger picture.
        video->grabVideoFrame(false);
        ASSERT_EQ(state.picture.pictureType, PictureType::Grey);
        trigger(CommandId::VideoComposite);
        EXPECT_EQ(state.settings.videoType, 4);
        EXPECT_EQ(state.settings.videoMode, 3);
        EXPECT_EQ(video->window()->windowTitle(), "Video (E1,F)");
        video->grabVideoFrame(false);
        const auto& p = state.picture;
        ASSERT_EQ(p.pictureType, PictureType::TrueColour);
        ASSERT_EQ(p.descriptor.imageBytes, 1179648u);
        for (auto [x, y] : {std::pair{0, 0}, {767, 511}, {300, 200}}) {
            // True colour rows hold blue, green, red, so column x starts at byte 3 * x and px[0]
            // is compared with b.
            const uint8_t* px = p.pictureRow(y) + 3 * x;
            EXPECT_NEAR(px[0], c.b, c.tolerance) << x << "," << y;
            EXPECT_NEAR(px[1], c.g, c.tolerance) << x << "," << y;
            EXPECT_NEAR(px[2], c.r, c.tolerance) << x << "," << y;
        }
        if (c.tolerance == 0) {
            EXPECT_TRUE(allBytes(p, 128));
        }
        // Closing gives up the device, so the next round opens the board anew and reads the new
        // SIMSOURCE. The settings are also put back to grey there, since the composite command
        // changed them.
        video->window()->close();
        ASSERT_EQ(video->device(), nullptr);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VideoFixture, MenuCommandsChangeInputKindAndScale) {
    writeFrame(dir.file("grey.pgm"), 200, 0, 0, false);
    configure(("SIMSOURCE " + dir.file("grey.pgm") + "\n").c_str());
    state.settings.videoType = 2;
    state.settings.videoInput = 7;  // out of range in the settings file
    state.settings.videoMode = 1;
    video->openVideoWindow();
    ASSERT_TRUE(video->device());
    EXPECT_EQ(state.settings.videoInput, 1);
    EXPECT_EQ(video->window()->windowTitle(), "Video (E1,G)");

    trigger(CommandId::VideoInput2);
    EXPECT_EQ(state.settings.videoInput, 2);
    EXPECT_EQ(video->window()->windowTitle(), "Video (E2,G)");
    video->grabVideoFrame(false);
    EXPECT_TRUE(allBytes(state.picture, 200));
    // The third input has no camera: the board sees black.
    trigger(CommandId::VideoInput3);
    EXPECT_EQ(video->window()->windowTitle(), "Video (E3,G)");
    video->grabVideoFrame(false);
    EXPECT_TRUE(allBytes(state.picture, 0));
    // Back to the input with the camera: the scale checks below expect the scene's 200, and the
    // third input would give 0.
    trigger(CommandId::VideoInput1);
    trigger(CommandId::VideoSVideo);
    EXPECT_EQ(state.settings.videoType, 4);
    EXPECT_EQ(state.settings.videoMode, 6);
    EXPECT_EQ(video->window()->windowTitle(), "Video (E1,F)");
    trigger(CommandId::VideoGrey);
    EXPECT_EQ(state.settings.videoType, 2);
    EXPECT_EQ(state.settings.videoMode, 1);
    EXPECT_EQ(video->window()->windowTitle(), "Video (E1,G)");

    // The number in the command divides the frame size, rounding down: 768 / 6 is 128 and 512 / 6
    // is 85. The last entry returns to the scale the window opens with.
    const std::pair<CommandId, QSize> scales[] = {{CommandId::VideoZoom6, QSize(128, 85)},
                                                  {CommandId::VideoZoom2, QSize(384, 256)},
                                                  {CommandId::VideoZoom4, QSize(192, 128)}};
    for (const auto& [id, size] : scales) {
        trigger(id);
        EXPECT_EQ(liveSize(), size) << int(id);
        EXPECT_EQ(video->window()->centralWidget()->size(), size) << int(id);
        // Draws a frame at the new scale before the image is checked. The bottom right pixel then
        // shows that the scene reaches the far corner.
        video->liveVideoStep();
        const QImage& live = video->window()->liveView()->image();
        EXPECT_EQ(live.size(), size);
        EXPECT_EQ(live.pixelColor(size.width() - 1, size.height() - 1), QColor(200, 200, 200))
            << int(id);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VideoFixture, LiveViewMovesFromFrameToFrame) {
    configure("");  // the built-in moving scene
    video->openVideoWindow();
    ASSERT_TRUE(video->device());
    video->liveVideoStep();
    // A deep copy, so that the following steps cannot change it by drawing into the view's own
    // image.
    const QImage first = video->window()->liveView()->image().copy();
    video->liveVideoStep();
    video->liveVideoStep();
    EXPECT_NE(first, video->window()->liveView()->image());
    // The timer drives it without help.
    QTest::qWait(50);
    EXPECT_TRUE(video->timerRunning());
}

TEST_F(VideoFixture, DriverErrorsBecomeTheProgramsMessages) {
    struct Case {
        const char* lines;  // nullptr: no configuration file
        const char* ioaddr;
        const char* text;  // "" = no message
        bool window, device;
    };
    // Three outcomes. Without the file or a board that answers, there is a message and no window.
    // With a missing or refused address (13 and 21), the window opens but has no device. The
    // timeouts give no message, and video works as usual. The device, not the window, decides
    // whether the timer runs and a grab succeeds.
    const Case cases[] = {
        {nullptr, "", "Digitizer-DLL/-INI fehlt !", false, false},
        {"SIMFAULT NOBOARD\n", "IOADDR 2A0\n", "Digitizer fehlt !", false, false},
        {"SIMFAULT NOACK\n", "IOADDR 2A0\n", "Digitizer fehlt !", false, false},
        {"", "", "Error: 13", true, false},
        {"", "IOADDR 100\n", "Error: 21", true, false},
        {"SIMFAULT NODETECT\n", "IOADDR 2A0\n", "", true, true},  // timeout: opens and works
        {"SIMFAULT NOSTART\n", "IOADDR 2A0\n", "", true, true},
        {"SIMFAULT NOEND\n", "IOADDR 2A0\n", "", true, true},
        {"SIMFAULT FLAKY\n", "IOADDR 2A0\n", "", true, true},
    };
    state.settings.videoType = 2;
    state.settings.videoMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines ? c.lines : "(no file)");
        // configure() with nullptr writes nothing, so a file left by an earlier round would be
        // read instead.
        std::filesystem::remove(dir.file("vcapini.ini"));
        configure(c.lines, c.ioaddr);
        ui.messages.clear();
        ui.captions.clear();
        video->openVideoWindow();
        if (*c.text) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(c.text));
            EXPECT_EQ(ui.messages[0].icon, BoxIcon::Error);
            EXPECT_EQ(ui.captions[0], "Digitizer-Error");
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        EXPECT_EQ(video->window() != nullptr, c.window);
        EXPECT_EQ(video->device() != nullptr, c.device);
        // No device: nothing runs and nothing is grabbed.
        EXPECT_EQ(video->timerRunning(), c.device);
        EXPECT_EQ(video->liveVideo(), c.device);
        // An earlier round may have grabbed a picture. Starting empty ties hasPicture to the grab
        // on the next line.
        state.picture = document::Picture{};
        video->grabVideoFrame(false);
        EXPECT_EQ(state.picture.hasPicture, c.device);
        if (video->window()) {
            // Without a device the menu does nothing.
            const int input = state.settings.videoInput;
            trigger(CommandId::VideoInput3);
            EXPECT_EQ(state.settings.videoInput, c.device ? 3 : input);
            // With a device the command has switched to input 3; the next round starts from input
            // 1 again.
            state.settings.videoInput = 1;
            video->window()->close();
        }
        EXPECT_EQ(video->window(), nullptr);
        EXPECT_EQ(video->device(), nullptr);
        EXPECT_FALSE(video->timerRunning());
    }
}

TEST_F(VideoFixture, ClosingReleasesTheDevice) {
    configure("");
    video->openVideoWindow();
    ASSERT_TRUE(video->device());
    // The device is ours alone: one handle on its shared record.
    EXPECT_EQ(video->device()->Glob->InstCount, 1);
    // Page Up again keeps the same window and device.
    DEV_T* dev = video->device();
    VideoWindow* win = video->window();
    video->openVideoWindow();
    EXPECT_EQ(video->device(), dev);
    EXPECT_EQ(video->window(), win);

    win->close();
    EXPECT_EQ(video->device(), nullptr);
    EXPECT_EQ(video->window(), nullptr);
    EXPECT_FALSE(video->liveVideo());
    EXPECT_FALSE(video->timerRunning());
    video->grabVideoFrame(false);
    EXPECT_FALSE(state.picture.hasPicture);

    // A fresh open works after the close.
    video->openVideoWindow();
    ASSERT_TRUE(video->device());
    // The count is 1 again, not 2, so the first close gave up its handle.
    EXPECT_EQ(video->device()->Glob->InstCount, 1);
    // Page Down in the video window grabs as well.
    video->window()->activateWindow();
    QApplication::setActiveWindow(video->window());
    QTest::keyClick(video->window(), Qt::Key_PageDown);
    ASSERT_TRUE(state.picture.hasPicture);
    EXPECT_TRUE(state.picture.pictureModified);
    // A close the user cancels keeps the video running.
    ui.answers.push_back(false);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(video->device());
    EXPECT_TRUE(video->timerRunning());
    ui.messages.clear();
    // Closing the main window closes the video window the same way.
    w->close();
    // The window object lives until TearDown, so the controller can still be asked after the
    // close. No answer was queued this time, and the question let the close go on.
    EXPECT_EQ(video->device(), nullptr);
    EXPECT_EQ(video->window(), nullptr);
    EXPECT_FALSE(video->timerRunning());
    EXPECT_EQ(ui.messages.size(), 1u);  // only the question about the unsaved grab
}
