// Files from outside: a drop on the window, a second start's hand-over, the recent-files list,
// and the window's place kept across a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLocalSocket>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/common/messages.h"
#include "core/vector/vmg.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/single_instance.h"
#include "gui/shell/ui_services.h"

using namespace vistarel;
using namespace vistarel::gui;
namespace fs = std::filesystem;

namespace {

struct Desktop : ::testing::Test {
    fs::path dir;
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    std::string picture, drawing;

    void SetUp() override {
        vistarel::testing::guiApplication();
        dir = fs::temp_directory_path() /
              ("vistarel-desktop-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        picture = (dir / "Bild & Co.PGM").string();
        std::ofstream(picture, std::ios::binary) << "P5\n4 3\n255\n" << std::string(12, '\x80');
        vector::Drawing d;
        vector::VectorObject line;
        line.kind = 1;
        line.pointCount = 2;
        line.points[1] = {40, 30};
        d.appendObject(line);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(vector::writeVmg(d, bytes));
        drawing = (dir / "Skizze.vmg").string();
        std::ofstream(drawing, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        state.settingsPath = (dir / "VISTAREL.INI").string();
        w = std::make_unique<MainWindow>(state, ui);
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        fs::remove_all(dir);
    }
    // Sends a drag entering the window and, when it is accepted, the drop.
    bool drop(QMimeData& data) {
        const QPointF at(w->width() / 2, w->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropEvent);
        return dropEvent.isAccepted();
    }
    QMenu* recentMenu() { return w->findChild<QMenu*>("recentFiles"); }
};

}  // namespace

TEST_F(Desktop, DroppedFilesOpenByKindAndOtherDropsAreRefused) {
    QMimeData text;
    text.setText("kein Dateiname");
    EXPECT_FALSE(drop(text));
    QMimeData remote;
    remote.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(picture)), QUrl("https://example.org/b.TIF")});
    EXPECT_FALSE(drop(remote));  // not all local: nothing of it

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture)),
                   QUrl::fromLocalFile(QString::fromStdString(drawing))});
    ASSERT_TRUE(drop(files));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.drawing.objectCount() == 1; }, 5000));
    EXPECT_TRUE(state.picture.hasPicture);
    EXPECT_EQ(state.picture.width(), 4u);
    EXPECT_EQ(w->windowTitle(), QString("Vistarel: Bild & Co.PGM"));
    EXPECT_TRUE(ui.messages.empty());
    // The file dialogs start where the dropped files came from.
    EXPECT_EQ(fs::path(state.settings.pictureDirectory), dir);
    EXPECT_EQ(fs::path(state.settings.drawingDirectory), dir);

    // A file that no reader takes gets the program's usual message, without a question about
    // the current picture first; the picture stays.
    const std::string odd = (dir / "notiz.txt").string();
    std::ofstream(odd) << "nichts";
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString(odd))});
    ASSERT_TRUE(drop(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.messages.empty(); }, 5000));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QString(msg::kCannotRead)));
    EXPECT_EQ(state.picture.width(), 4u);
}

TEST_F(Desktop, ASecondStartHandsItsFilesToTheRunningProgram) {
    const QString socket = QString::fromStdString((dir / "vistarel.socket").string());
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    QObject::connect(&server, &InstanceServer::filesReceived, w.get(),
                     [this](const QStringList& files) { w->openFilesLater(files); });

    // A stranger's request is cut off and opens nothing.
    QLocalSocket stranger;
    stranger.connectToServer(socket);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("GET / HTTP/1.0\n\n");
    stranger.flush();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));

    bool taken = false;
    std::thread second(
        [&] { taken = handToRunningInstance(socket, {QString::fromStdString(picture)}); });
    const bool opened = QTest::qWaitFor([&] { return state.picture.hasPicture; }, 5000);
    second.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(taken);
    EXPECT_EQ(state.picture.height(), 3u);
    // Nobody listening: the second start is told so (and beeps).
    EXPECT_FALSE(
        handToRunningInstance(QString::fromStdString((dir / "niemand.socket").string()), {}, 500));
}

TEST_F(Desktop, RecentFilesAndTheWindowPlaceSurviveARestart) {
    EXPECT_FALSE(recentMenu()->isEnabled());
    w->openFilesLater({QString::fromStdString(picture), QString::fromStdString(drawing)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.drawing.objectCount() == 1; }, 5000));
    EXPECT_EQ(state.settings.recentFiles, (std::vector<std::string>{drawing, picture}));
    w->setGeometry(30, 40, 700, 500);
    w->dispatch(shell::CommandId::Quit);

    AppState again;
    again.settings = settings::readSettings(settings::loadIniFile(state.settingsPath), "/");
    ASSERT_EQ(again.settings.recentFiles, (std::vector<std::string>{drawing, picture}));
    ScriptedUiServices ui2;
    MainWindow w2(again, ui2);
    EXPECT_EQ(w2.geometry(), QRect(30, 40, 700, 500));
    QMenu* menu = w2.findChild<QMenu*>("recentFiles");
    emit w2.menu(shell::Menu::Datei)->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QString("&1 ") + QString::fromStdString(drawing));
    // "&" in a name is shown, not taken as the menu key.
    EXPECT_TRUE(menu->actions()[1]->text().endsWith("Bild && Co.PGM"));

    // A file that is gone: said, and dropped from the list; nothing else changes.
    fs::remove(picture);
    menu->actions()[1]->trigger();
    ASSERT_EQ(ui2.messages.size(), 1u);
    EXPECT_EQ(ui2.messages[0].text,
              QString::fromUtf8(msg::kRecentFileGone).arg(QString::fromStdString(picture)));
    EXPECT_FALSE(again.picture.hasPicture);
    EXPECT_EQ(again.settings.recentFiles, (std::vector<std::string>{drawing}));
    // The drawing from the list, with the question before the current one is replaced.
    again.drawing.appendObject(vector::VectorObject{});
    ui2.answers = {true};
    menu->actions()[0]->trigger();
    EXPECT_EQ(ui2.messages.back().text, QString(msg::kDeleteDrawing));
    EXPECT_EQ(again.drawing.objectCount(), 1);
    EXPECT_EQ(again.drawing.objects[0].points[1].x, 40.0f);
}
