/*
 * Drives a real main window on Qt's offscreen platform and checks the application state, the files
 * on disk and the questions put to the user. A test first scripts the answers in ui, then
 * dispatches a command or sends a key, and last reads state, ui.messages and ui.fileRequests. The
 * scripted answers are refilled before the command that needs them. Window and test share one
 * AppState, so a test can set a flag such as pictureModified by hand to reach a case. Tests that
 * touch the disk each use their own folder under the temp directory.
 */
#include "gui/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/common/messages.h"
#include "core/formats/registry.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/gui_app.h"
#include "gui/shell/ui_services.h"

using namespace vistarel;
using namespace vistarel::gui;
using document::PictureType;
using shell::CommandId;

namespace {

QApplication& app() { return vistarel::testing::guiApplication(); }

// Members are destroyed in reverse order, so w goes first and the state and scripted dialogs it
// was built over outlive it. Keep w declared last.
struct Fixture : ::testing::Test {
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    void SetUp() override {
        // Qt needs a QApplication before the first widget is constructed.
        app();
        w = std::make_unique<MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        // Delivers the pending show and resize events, so each test starts with a window that has
        // been laid out.
        QApplication::processEvents();
    }
    // Answers the next "Bild einrichten" dialog.
    void answerNewPicture(const char* width, const char* height, const char* radio) {
        // The lambda copies the pointers and not the text, so the strings must live until the
        // dialog runs; literals do. Field 14004 takes the width and 14002 the height; radio 14005
        // gives black-and-white, 14006 grey and 14008 true colour.
        ui.dialogHandler = [=](QDialog& d) {
            d.findChild<QLineEdit*>("14004")->setText(width);
            d.findChild<QLineEdit*>("14002")->setText(height);
            d.findChild<QRadioButton*>(radio)->setChecked(true);
            // The dialog can turn down accept() when a size is out of range, so the result is read
            // back from it instead of being assumed.
            d.accept();
            return d.result();
        };
    }
};

}  // namespace

TEST_F(Fixture, MenuBarHasEveryMenuAndGreysUnbuiltCommands) {
    EXPECT_TRUE(w->action(CommandId::NewPicture)->isEnabled());
    EXPECT_FALSE(w->action(CommandId::SavePicture)->isEnabled());  // no picture
    EXPECT_FALSE(w->action(CommandId::CutPicture)->isEnabled());
    // The tab splits the label from the key hint, which Qt menus show in a column of its own.
    EXPECT_EQ(w->action(CommandId::NewPicture)->text(), QString("Bild Neu\tStrg N"));
    EXPECT_EQ(w->action(CommandId::BrightnessContrast)->shortcuts().size(), 2);
}

// Three rounds over the same window: the first starts without a picture, the later two replace the
// one made before.
TEST_F(Fixture, NewPictureMakesWhitePicturesOfEachType) {
    for (const char* radio : {"14005", "14006", "14008"}) {
        answerNewPicture("33", "7", radio);
        // Assigned, not appended, so an answer left over from the first round, where nothing is
        // asked, cannot pile up.
        ui.answers = {true};  // "Vorhandenes Bild löschen ?" when one exists
        w->dispatch(CommandId::NewPicture);
        ASSERT_TRUE(state.picture.hasPicture) << radio;
        EXPECT_EQ(state.picture.width(), 33u);
        // The first stored byte of a white picture is 0xFF for each of the three types, so one
        // check serves the whole loop.
        EXPECT_EQ(state.picture.pixels[0], 0xFF);
        EXPECT_EQ(state.picture.currentPath, "Neu");
        EXPECT_FALSE(state.picture.undoValid);
    }
    // The state left by the last round, radio 14008.
    EXPECT_EQ(state.picture.pictureType, PictureType::TrueColour);
    EXPECT_TRUE(w->action(CommandId::SavePicture)->isEnabled());
    // From the second round on there was a picture to replace, so the last message is the question
    // about deleting it.
    EXPECT_EQ(ui.messages.back().text, QString(msg::kDeletePicture));
}

// The first picture, 10x10 and grey, is the one that has to survive the refused size and the
// cancel.
TEST_F(Fixture, NewPictureRejectsOutOfRangeSizesAndCancelKeepsPicture) {
    answerNewPicture("10", "10", "14006");
    w->dispatch(CommandId::NewPicture);
    ASSERT_TRUE(state.picture.hasPicture);
    // Out-of-range width: message, field emptied, dialog stays; then cancel.
    ui.answers = {true, true};
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QLineEdit*>("14004")->setText("0");
        // Width 0 is refused inside accept(): the field is emptied and the dialog remains open, so
        // the handler still has to leave it through reject().
        d.accept();
        EXPECT_TRUE(d.findChild<QLineEdit*>("14004")->text().isEmpty());
        d.reject();
        return d.result();
    };
    w->dispatch(CommandId::NewPicture);
    // Being the last message, the range text also shows that the cancel afterwards raised no
    // further box.
    EXPECT_EQ(ui.messages.back().text, QString(msg::kSizeRange));
    EXPECT_EQ(state.picture.width(), 10u);
    EXPECT_EQ(state.picture.pictureType, PictureType::Grey);
}

TEST_F(Fixture, KeysRunCommandsOnlyWhenEnabled) {
    answerNewPicture("5", "5", "14005");
    // Sent to the window as a real key press, so this goes through the shortcut and not through
    // dispatch.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(state.picture.hasPicture);
    // Backspace is brightness/contrast: greyed for black-and-white (and not built yet).
    const size_t before = ui.messages.size();
    // A command that ran or complained would leave a message, so the key counts as ignored when
    // the number of messages stays the same.
    QTest::keyClick(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(ui.messages.size(), before);
    // L alone does nothing.
    QTest::keyClick(w.get(), Qt::Key_L);
    EXPECT_EQ(ui.messages.size(), before);
}

TEST_F(Fixture, HelpModeShowsContextsInsteadOfRunning) {
    // Shift+F1 switches help mode on; the next command is then looked up in the help instead of
    // being run.
    QTest::keyClick(w.get(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(state.helpMode);
    w->dispatch(CommandId::Quit);  // no context: box, stays in help mode, does not quit
    EXPECT_EQ(ui.messages.back().text, QString(msg::kNoHelp));
    EXPECT_TRUE(state.helpMode);
    EXPECT_TRUE(w->isVisible());
    // MarkAll has a help context, 121. Showing it uses up help mode, whereas the box for a command
    // without a context left the mode on.
    w->dispatch(CommandId::MarkAll);
    EXPECT_EQ(w->lastHelpContext(), 121);
    EXPECT_FALSE(state.helpMode);
    // Enters the mode a second time to show that Esc leaves it without any command being chosen.
    QTest::keyClick(w.get(), Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(state.helpMode);
}

TEST_F(Fixture, QuitWithUnsavedChangesAsks) {
    // The flag alone is enough to raise the question; no picture has been made here.
    state.picture.pictureModified = true;
    ui.saveAnswers = {SaveChoice::Cancel};
    w->dispatch(CommandId::Quit);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ui.messages.back().text, QString(msg::kQuitUnsaved));
    EXPECT_EQ(ui.messages.back().buttons, BoxButtons::SaveDiscardCancel);
    // The first quit was cancelled and the window is still up, so the same window can be asked
    // again with another answer.
    ui.saveAnswers = {SaveChoice::Discard};
    w->dispatch(CommandId::Quit);
    EXPECT_FALSE(w->isVisible());
}

// "Speichern" runs the save command and quits only when the picture did get saved.
TEST_F(Fixture, QuitWithSaveQuitsOnlyAfterASuccessfulSave) {
    // Two quits on one window: the first save is cancelled in the file dialog and must keep the
    // window open, the second writes a file and must close it.
    answerNewPicture("8", "8", "14005");
    w->dispatch(CommandId::NewPicture);
    // A fresh picture does not count as changed for this test's purpose until the flag is set, and
    // the flag is what makes Quit ask.
    state.picture.pictureModified = true;
    ui.saveAnswers = {SaveChoice::Save};
    ui.files = {};  // the file dialog is cancelled
    w->dispatch(CommandId::Quit);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(state.picture.pictureModified);

    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-quit-save";
    // A bild.BMP left by an aborted run would bring up the overwrite question, for which no answer
    // is scripted.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "bild.BMP";
    // Both queues are filled again: one entry for the question about saving, one for the file
    // dialog that follows it.
    ui.saveAnswers = {SaveChoice::Save};
    ui.files = {QString::fromStdString(path.string())};
    w->dispatch(CommandId::Quit);
    EXPECT_FALSE(w->isVisible());
    // The save itself clears the flag; after the cancelled save above it was still set.
    EXPECT_FALSE(state.picture.pictureModified);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove_all(dir);
}

// Three stages on one 8x8 picture: a file of unknown format, a readable file first declined and
// then taken, and two more kinds of refusal.
TEST_F(Fixture, OpenFailureKeepsCurrentPictureAndReports) {
    answerNewPicture("8", "8", "14006");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-open";
    std::filesystem::create_directories(dir);
    const std::string bad = (dir / "x.QQQ").string();
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("nothing", f);
    std::fclose(f);
    ui.files = {QString::fromStdString(bad)};
    // Cleared so that the count below covers this one command.
    ui.messages.clear();
    w->dispatch(CommandId::OpenPicture);
    // Read first: no question about the current picture for a file that cannot replace it.
    // The box says why below its standard text.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages.back().text,
              QString(msg::kCannotRead) + '\n' + QString::fromUtf8(msg::kRefusedUnknownFormat));
    EXPECT_TRUE(state.picture.hasPicture);
    EXPECT_EQ(state.picture.width(), 8u);
    // Opening asks the file dialog for kinds 0x7763, while saving a black-and-white picture asks
    // for 0x4101.
    EXPECT_EQ(ui.fileRequests.back().kinds, 0x7763u);

    // A readable file: asked once it has been read; "no" keeps the current picture.
    const std::string good = (dir / "y.PGM").string();
    // The header announces 3x2 pixels of one byte each and exactly 6 bytes follow, so nothing is
    // short. The temporary stream closes at the end of the statement, before the file is opened
    // for reading.
    std::ofstream(good, std::ios::binary) << "P5\n3 2\n255\n" << std::string(6, 'x');
    ui.files = {QString::fromStdString(good)};
    // Declines the replacement: width 8 stays. The same file with the answer true then gives width
    // 3.
    ui.answers = {false};
    ui.messages.clear();
    w->dispatch(CommandId::OpenPicture);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString(msg::kDeletePicture));
    EXPECT_EQ(state.picture.width(), 8u);
    ui.files = {QString::fromStdString(good)};
    ui.answers = {true};
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(state.picture.width(), 3u);

    // Why, for the other refusals a user meets.
    std::filesystem::create_directories(dir / "ordner.TIF");
    // Three bytes, the start of a little-endian TIFF header, which is 8 bytes long; the reader
    // runs out of data.
    std::ofstream(dir / "kurz.TIF", std::ios::binary) << "II*";
    const std::pair<const char*, const char*> cases[] = {
        {"ordner.TIF", msg::kRefusedReadFailed},
        {"kurz.TIF", msg::kRefusedTruncated},
    };
    // No answers are queued, because these files are refused before the question about the current
    // picture comes up.
    for (const auto& [name, detail] : cases) {
        ui.files = {QString::fromStdString((dir / name).string())};
        w->dispatch(CommandId::OpenPicture);
        // The reason goes on a second line under the standard text, so the whole string has to
        // match.
        EXPECT_EQ(ui.messages.back().text,
                  QString(msg::kCannotRead) + '\n' + QString::fromUtf8(detail))
            << name;
    }
    std::filesystem::remove_all(dir);
}

// The settings' padding limit governs "Bild öffnen": a two-megapixel PGM holding a dozen bytes
// is refused under a one-megapixel limit, with the current picture kept, and padded under
// the default.
TEST_F(Fixture, OpeningAShortLargePictureFollowsTheSettingsLimit) {
    answerNewPicture("8", "8", "14006");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-short";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "kurz.pgm").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    // The header asks for 2048 x 1024 = 2097152 bytes and only 12 follow. At one byte a pixel
    // nearly the whole picture would be padding.
    std::fputs("P5\n2048 1024\n255\n0123456789ab", f);
    std::fclose(f);

    // The limit is read when the picture is opened, so changing it in the shared state takes
    // effect without a new window.
    state.settings.maxPaddedPixels = common::kMinMaxPaddedPixels;
    ui.files = {QString::fromStdString(path)};
    ui.answers = {true};
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(ui.messages.back().text, QString::fromUtf8(msg::kPictureDataTooShort));
    EXPECT_EQ(state.picture.width(), 8u);

    state.settings.maxPaddedPixels = common::kDefaultMaxPaddedPixels;
    // The same file again with fresh answers; the limit is the one thing that differs between the
    // two attempts.
    ui.files = {QString::fromStdString(path)};
    ui.answers = {true};
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(state.picture.width(), 2048u);
    EXPECT_EQ(state.picture.height(), 1024u);
    std::filesystem::remove_all(dir);
}

// A PNG that had to be reduced says so in the status band, once, without a box; the picture
// saved as PNG again reads back without a word.
TEST_F(Fixture, OpeningAReducedPngSaysSoInTheStatusBand) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-png";
    std::filesystem::create_directories(dir);
    QImage rgba(6, 4, QImage::Format_RGBA64);
    // 16 bits a channel and an alpha of 30000 out of 65535, so two separate reductions are due: to
    // 8 bits, and blending onto white.
    rgba.fill(QColor::fromRgba64(40000, 20000, 1000, 30000));
    const std::string path = (dir / "halb.png").string();
    ASSERT_TRUE(rgba.save(QString::fromStdString(path), "PNG"));

    ui.files = {QString::fromStdString(path)};
    ui.messages.clear();
    w->dispatch(CommandId::OpenPicture);
    // Nothing was open before, so there is no question about replacing a picture either, and the
    // list must be empty.
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(state.picture.width(), 6u);
    EXPECT_EQ(state.picture.pictureType, PictureType::TrueColour);
    // One prefix, then both notices joined by a comma, the depth reduction before the alpha.
    EXPECT_EQ(w->operationText(), QString::fromUtf8(msg::kPngNoticePrefix) +
                                      QString::fromUtf8(msg::kPngReduced16) + ", " +
                                      QString::fromUtf8(msg::kPngAlphaOnWhite));

    const std::string saved = (dir / "weiss.PNG").string();
    // For SavePicture the scripted file is the target; for the open that follows it is the source,
    // so it is queued twice.
    ui.files = {QString::fromStdString(saved)};
    w->dispatch(CommandId::SavePicture);
    ASSERT_TRUE(std::filesystem::exists(saved));
    ui.files = {QString::fromStdString(saved)};
    ui.answers = {true};
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(state.picture.width(), 6u);
    // The written file needs no reduction, and the earlier notice must not linger in the band
    // after the second open.
    EXPECT_EQ(w->operationText(), QString());
    std::filesystem::remove_all(dir);
}

TEST_F(Fixture, SaveRefusesExtensionsNotOfferedBeforeCreatingAnything) {
    // Black-and-white matters for a.JPG: it is refused here, while a true-colour picture can be
    // saved under .jpg.
    answerNewPicture("8", "8", "14005");
    w->dispatch(CommandId::NewPicture);
    state.picture.pictureModified = true;
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-save";
    std::filesystem::create_directories(dir);
    for (const char* name : {"a.JPG", "b.VID", "c.xyz"}) {
        const auto path = dir / name;
        ui.files = {QString::fromStdString(path.string())};
        w->dispatch(CommandId::SavePicture);
        EXPECT_EQ(ui.messages.back().text, QString(msg::kFormatNotOffered)) << name;
        // The extension is checked before the target is opened, so a refusal leaves no empty file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
        // A refused save must not clear the flag, or a later quit would drop the changes without
        // asking.
        EXPECT_TRUE(state.picture.pictureModified);
    }
    EXPECT_EQ(ui.fileRequests.back().kinds, 0x4101u);
    std::filesystem::remove_all(dir);
}

TEST_F(Fixture, SmallWindowNeverGivesNegativeCanvas) {
    // Less room than the bars around the canvas take. An empty canvas is acceptable; a negative
    // size is not.
    w->resize(30, 30);
    QApplication::processEvents();
    const QRect r = w->canvasRect();
    EXPECT_GE(r.width(), 0);
    EXPECT_GE(r.height(), 0);
}

TEST_F(Fixture, StatusTexts) {
    w->setStatusText("Bild öffnen");
    EXPECT_EQ(w->operationText(), QString("Bild öffnen"));
    // Operation text and view text are separate: setting the first leaves the zoom display as it
    // was.
    EXPECT_EQ(w->viewText(), QString("Zoom: 1:1"));
    w->dispatch(CommandId::Preview);
    EXPECT_EQ(w->viewText(), QString("Zoom: 1:1 Preview"));
    // Preview is a toggle, so its menu entry shows a tick as well as adding the word to the view
    // text.
    EXPECT_TRUE(w->action(CommandId::Preview)->isChecked());
}

TEST_F(Fixture, CommandsDoNotStartWhileAnOperationRuns) {
    answerNewPicture("4", "4", "14006");
    // Registers a handler under Invert that stands in for a long operation and dispatches another
    // command from within.
    w->registerCommand(CommandId::Invert, [&] {
        // An operation that shows progress; a command arriving meanwhile must not run.
        w->progress().open("Invertieren");
        w->progress().poll(50);
        // The progress window is still open here, which is the condition under which dispatch must
        // ignore a new command.
        w->dispatch(CommandId::NewDrawing);
        w->progress().close();
    });
    w->dispatch(CommandId::NewPicture);
    // One object as a witness: NewDrawing would empty the drawing, so a count of 1 afterwards
    // shows that it did not run.
    state.drawing.appendObject(vector::VectorObject{});
    ui.messages.clear();
    w->dispatch(CommandId::Invert);
    EXPECT_EQ(state.drawing.objectCount(), 1);
    // The blocked command is dropped silently, without a box or a question.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Fixture, ClosingWritesTheSettingsFile) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-settings";
    // The folder is removed and not made again, so writing the settings has to create it.
    std::filesystem::remove_all(dir);
    state.settingsPath = (dir / "VISTAREL.INI").string();
    // Differs from what a visible bar would write, so the 0 below can be traced to this line.
    state.pictureBarShown = false;
    w->dispatch(CommandId::Quit);
    const auto ini = settings::loadIniFile(state.settingsPath);
    // A key that was not written reads as "?", which turns a gap in the file into a readable
    // failure.
    EXPECT_EQ(ini.get("BAR", "STATE").value_or("?"), "0");
    EXPECT_EQ(ini.get("GAMMA", "SCREEN-R").value_or("?"), "160");
    std::filesystem::remove_all(dir);
}

// A settings file too large to be read whole must come out of a session byte for byte.
TEST_F(Fixture, ClosingKeepsASettingsFileThatCouldNotBeRead) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-settings-big";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    state.settingsPath = (dir / "VISTAREL.INI").string();
    std::string big = "[PATH]\nPICPATH=/home/u/Bilder\n[GAMMA]\nSCREEN-R=99\n";
    // One comment line of 2 << 20 = 2097152 characters pushes the file over the size the loader
    // accepts.
    big += "; " + std::string(2 << 20, 'x') + "\n";
    std::ofstream(state.settingsPath, std::ios::binary) << big;
    settings::IniLoad how = settings::IniLoad::Read;
    // An unreadable file yields the defaults: gamma 160, although the file says 99. Writing these
    // back on exit would destroy the user's values, which is what this test guards against.
    state.settings = settings::readSettings(settings::loadIniFile(state.settingsPath, &how), "/d");
    EXPECT_EQ(how, settings::IniLoad::Unreadable);
    EXPECT_EQ(state.settings.screenGamma[0], 160);
    w->dispatch(shell::CommandId::Quit);
    std::ifstream in(state.settingsPath, std::ios::binary);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two megabytes of text.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == big);
    std::filesystem::remove_all(dir);
}

TEST_F(Fixture, CanvasZoomScrollAndRulers) {
    // Larger than the 900x700 window, so the new picture is shown reduced to fit.
    answerNewPicture("2000", "1500", "14006");
    w->dispatch(CommandId::NewPicture);
    // A reference to the live view, so the later checks see each change without fetching it again.
    const auto& v = state.view;
    // Zoom counts in eighths: 8 is 1:1, 4 is half size.
    EXPECT_LT(v.zoom, 8);  // fitted
    EXPECT_EQ(w->viewText(), QString::fromStdString(shell::viewText(v.zoom, false, false)));
    // Enlarge so that the picture scrolls, then step with the private half-page codes.
    state.view.zoom = 8;
    // Setting zoom directly does not move the scroll range; relayout works it out for the new
    // size.
    w->canvas()->relayout();
    ASSERT_GT(v.scrollMaxX, 0);
    QTest::keyClick(w.get(), Qt::Key_Right);
    // A step is half the visible width, cut off at the end of the range: 800 visible pixels would
    // give 400, or less if scrollMaxX is smaller.
    EXPECT_EQ(v.scrollX, std::min(v.visibleWidth / 2, v.scrollMaxX));
    QTest::keyClick(w.get(), Qt::Key_Left);
    EXPECT_EQ(v.scrollX, 0);
    // Rulers: the band is white, the picture starts at (20, 20).
    w->dispatch(CommandId::Rulers);
    // Lets the canvas repaint before its framebuffer is read.
    QApplication::processEvents();
    const QImage& fb = w->canvas()->framebufferForFeedback();
    EXPECT_EQ(fb.pixel(3, 45), qRgb(255, 255, 255));
    // Column 19 is the last one of the band, directly left of the picture, which begins at 20.
    EXPECT_EQ(fb.pixel(19, 45), qRgb(0, 0, 0));        // the ruler line
    EXPECT_EQ(fb.pixel(25, 25), qRgb(255, 255, 255));  // a white picture at gamma 160
    w->canvas()->zoomOut();
    // Zooming out halves the value, from 8 to 4.
    EXPECT_EQ(v.zoom, 4);
}

TEST_F(Fixture, CalibrationStoresAtLeastTenAndCancelKeeps) {
    answerNewPicture("4", "4", "14006");
    w->dispatch(CommandId::NewPicture);
    ASSERT_TRUE(w->action(CommandId::ScreenCalibration)->isEnabled());
    ui.dialogHandler = [](QDialog& d) {
        auto* red = d.findChild<QScrollBar*>("18000");
        // Twenty page steps down go far beyond what red can lose from 160, so the value ends at
        // its floor of 10.
        for (int i = 0; i < 20; ++i) red->triggerAction(QAbstractSlider::SliderPageStepSub);
        // One single step takes green from 160 to 161, and its text field must follow at once.
        d.findChild<QScrollBar*>("18002")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(d.findChild<QLineEdit*>("18003")->text(), QString("161"));
        d.accept();
        return d.result();
    };
    w->dispatch(CommandId::ScreenCalibration);
    // Blue was not touched and keeps 160, so the three channels are seen to be independent.
    EXPECT_EQ(state.settings.screenGamma, (std::array<int, 3>{10, 161, 160}));
    ui.dialogHandler = [](QDialog& d) {
        // Moves blue before rejecting, so that a cancel which stored the value would show.
        d.findChild<QScrollBar*>("18004")->triggerAction(QAbstractSlider::SliderPageStepAdd);
        d.reject();
        return d.result();
    };
    w->dispatch(CommandId::ScreenCalibration);
    EXPECT_EQ(state.settings.screenGamma[2], 160);
}

TEST_F(Fixture, SavingAsJpegAsksTheQualityAndWritesAFileOthersRead) {
    answerNewPicture("16", "8", "14008");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-jpeg";
    std::filesystem::create_directories(dir);
    const auto path = dir / "bild.jpg";
    ui.files = {QString::fromStdString(path.string())};
    ui.dialogHandler = [](QDialog& d) {
        EXPECT_EQ(d.objectName(), QString("JPGPARAM"));
        // The button named 30 both picks the quality and closes the dialog; no accept() is needed.
        d.findChild<QPushButton*>("30")->click();
        return d.result();
    };
    state.picture.pictureModified = true;
    w->dispatch(CommandId::SavePicture);
    EXPECT_FALSE(state.picture.pictureModified);
    // An independent decoder has to read the whole file; exit code 0 means it did. This needs
    // djpeg installed under /usr/bin.
    EXPECT_EQ(std::system(("/usr/bin/djpeg " + path.string() + " > /dev/null").c_str()), 0);
    // The title carries the file name without its folder.
    EXPECT_EQ(w->windowTitle(), QString("Vistarel: bild.jpg"));
    std::filesystem::remove_all(dir);
}

TEST_F(Fixture, EscWhileSavingAsJpegKeepsTheOldFileAndSaysNothing) {
    answerNewPicture("400", "300", "14008");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-jpeg-esc";
    std::filesystem::create_directories(dir);
    const auto path = dir / "bild.JPG";
    { std::ofstream(path) << "alt"; }
    ui.files = {QString::fromStdString(path.string())};
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QPushButton*>("75")->click();
        return d.result();
    };
    ui.answers = {true};  // overwrite
    ui.messages.clear();
    // Esc once the progress window shows: the save is cancelled, not failed.
    bool pressed = false;
    // dispatch blocks until the save is over, so the key press must be queued beforehand. The zero
    // timer fires as soon as the save lets events through, which is while the progress window is
    // up.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The progress window is found by its object name, BAR; hidden ones are skipped.
            if (top->objectName() != "BAR" || !top->isVisible()) continue;
            QTest::keyClick(top, Qt::Key_Escape);
            pressed = true;
        }
    });
    state.picture.pictureModified = true;
    w->dispatch(CommandId::SavePicture);
    // Without this check, a save that never showed its progress window would leave the cancel
    // untried.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(state.picture.pictureModified);
    // The overwrite question is the one message allowed; a cancel must not be reported as a failed
    // save.
    EXPECT_TRUE(ui.messages.size() == 1 && ui.messages[0].text == QString(msg::kOverwrite));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alt");
    // A single entry in the folder means that no partly written file stays beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // The busy cursor has to be taken back on the cancel path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::filesystem::remove_all(dir);
}

// Esc in the quality dialog cancels the save: nothing is asked, nothing written.
TEST_F(Fixture, EscInTheJpegQualityDialogCancelsTheSave) {
    answerNewPicture("16", "8", "14008");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-jpeg-cancel";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "bild.JPG";
    { std::ofstream(path) << "alt"; }
    ui.files = {QString::fromStdString(path.string())};
    ui.dialogHandler = [](QDialog& d) {
        // QDialog turns Esc into reject(), so the result read next is the rejected one.
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    };
    ui.messages.clear();
    state.picture.pictureModified = true;
    w->dispatch(CommandId::SavePicture);
    // bild.JPG exists, so an empty list also shows that the quality dialog comes before the
    // overwrite question.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(state.picture.pictureModified);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alt");
    std::filesystem::remove_all(dir);
}

TEST_F(Fixture, SavingAsTiffPreselectsByTypeAndOpensAgain) {
    answerNewPicture("9", "5", "14005");
    w->dispatch(CommandId::NewPicture);
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-tiff";
    std::filesystem::create_directories(dir);
    const auto path = dir / "bild.TIF";
    ui.files = {QString::fromStdString(path.string())};
    ui.dialogHandler = [](QDialog& d) {
        EXPECT_EQ(d.objectName(), QString("DATKOMP"));
        // The compression is preselected from the picture type, and the handler accepts it
        // unchanged.
        EXPECT_TRUE(d.findChild<QRadioButton*>("packbits")->isChecked());  // black-and-white
        d.accept();
        return d.result();
    };
    w->dispatch(CommandId::SavePicture);
    EXPECT_EQ(std::system(("/usr/bin/tiffinfo " + path.string() + " > /dev/null 2>&1").c_str()), 0);
    // Opening must not run a dialog here, so the save's handler is removed first.
    ui.dialogHandler = nullptr;
    ui.files = {QString::fromStdString(path.string())};
    ui.answers = {true};
    state.picture.pixels[0] = 0;  // so that reading back shows in the pixels
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(state.picture.pictureType, PictureType::BlackWhite);
    EXPECT_EQ(state.picture.width(), 9u);
    // The top bit is the leftmost pixel of the row. It was zeroed in memory above, so finding it
    // set proves that the pixels came from the file.
    EXPECT_EQ(state.picture.storageRow(0)[0] & 0x80, 0x80);
    std::filesystem::remove_all(dir);
}

// A TIFF carries the drawing; opening it again must not draw everything twice. The question
// offers to replace while the drawing has nothing unsaved, to add otherwise, and to cancel.
TEST_F(Fixture, OpeningAPictureWithADrawingAsksToReplaceOrAdd) {
    answerNewPicture("9", "5", "14006");
    w->dispatch(CommandId::NewPicture);
    // Two vertical lines, so replacing leaves 2 objects and adding makes 4.
    for (float x : {10.0f, 40.0f}) {
        vector::VectorObject o;
        o.kind = int16_t(vector::ObjectKind::Line);
        o.pointCount = 2;
        o.points[0] = {x, 10};
        o.points[1] = {x, 30};
        state.drawing.appendObject(o);
    }
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-stored";
    std::filesystem::create_directories(dir);
    const auto path = QString::fromStdString((dir / "bild.TIF").string());
    ui.files = {path};
    ui.dialogHandler = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    w->dispatch(CommandId::SavePicture);
    ui.dialogHandler = nullptr;
    // Refills the queues and clears ui.choices, so that choices[0] belongs to the open just made.
    // An empty queue takes the default button.
    const auto open = [&](std::deque<int> choice) {
        ui.files = {path};
        ui.answers = {true};  // replace the picture
        ui.choiceAnswers = std::move(choice);
        ui.choices.clear();
        w->dispatch(CommandId::OpenPicture);
    };
    // With nothing unsaved in the drawing the default is button 0, replace; with unsaved changes
    // it is button 1, add.
    state.picture.drawingModified = false;
    open({});  // the default: replace
    ASSERT_EQ(ui.choices.size(), 1u);
    EXPECT_EQ(ui.choices[0].text, QString::fromUtf8(msg::kStoredDrawingQuestion));
    EXPECT_EQ(ui.choices[0].defaultButton, 0);
    EXPECT_EQ(state.drawing.objectCount(), 2);
    state.picture.drawingModified = true;
    // Makes the picture in memory differ from the one on disk, so a picture replaced in spite of
    // the cancel would be noticed.
    state.picture.pixels[0] ^= 0xFF;
    const auto pixels = state.picture.pixels;
    open({2});  // Abbrechen: nothing changes
    EXPECT_EQ(ui.choices[0].defaultButton, 1);
    EXPECT_EQ(state.picture.pixels, pixels);
    EXPECT_EQ(state.drawing.objectCount(), 2);
    open({1});  // Hinzufügen
    EXPECT_EQ(state.drawing.objectCount(), 4);
    // The unsaved changes are still part of the drawing after adding, so the flag must stay set.
    EXPECT_TRUE(state.picture.drawingModified);
    std::filesystem::remove_all(dir);
}

// File dialogs start where the user last was, propose the picture's own name for saving, and
// a failed open changes neither the picture's path nor its title.
TEST_F(Fixture, FileDialogsStartInTheLastFolderAndProposeTheName) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-gui-dialog-folder";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "neu");
    const std::string good = (dir / "bild.PGM").string();
    std::ofstream(good, std::ios::binary) << "P5\n3 2\n255\n" << std::string(6, 'x');
    // The broken file lies in another folder than the good one, so the remembered folder and the
    // current path can be told apart.
    const std::string bad = (dir / "neu" / "kaputt.TIF").string();
    std::ofstream(bad, std::ios::binary) << "II*";

    ui.files = {QString::fromStdString(good)};
    w->dispatch(CommandId::OpenPicture);
    ASSERT_EQ(state.picture.width(), 3u);
    ui.files = {QString::fromStdString(bad)};
    w->dispatch(CommandId::OpenPicture);
    EXPECT_EQ(state.picture.currentPath, good);
    EXPECT_EQ(w->windowTitle(), QString("Vistarel: bild.PGM"));
    // An empty queue cancels the dialog, but the request is still recorded and can be examined.
    ui.files = {};
    w->dispatch(CommandId::OpenPicture);
    // The folder is remembered from the choice in the dialog, even though opening that file
    // failed.
    EXPECT_EQ(ui.fileRequests.back().directory, QString::fromStdString((dir / "neu").string()));
    EXPECT_TRUE(ui.fileRequests.back().proposedName.isEmpty());
    ui.files = {};
    w->dispatch(CommandId::SavePicture);
    EXPECT_EQ(ui.fileRequests.back().proposedName, QString("bild.PGM"));

    const QString base = QString::fromStdString(dir.string());
    EXPECT_EQ(existingFolder(base + "/neu"), base + "/neu");
    // Neither level exists, so the search climbs two steps to the nearest folder that does.
    EXPECT_EQ(existingFolder(base + "/fehlt/auch"), base);
    EXPECT_EQ(existingFolder(QString::fromStdString(good)), base);  // a file: its folder
    EXPECT_EQ(existingFolder(""), QDir::homePath());
    std::filesystem::remove_all(dir);
}
