#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/shell/commands.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/gui_app.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;
using vector::ObjectKind;

namespace {

// Qt requires an application object before the first widget, so SetUp calls this before it builds
// the window.
void app() { vistarel::testing::guiApplication(); }

// Also the starting point for other kinds: tests build a line at zero, then overwrite kind and
// points.
vector::VectorObject line(float x0, float y0, float x1, float y1) {
    vector::VectorObject o;
    o.kind = int16_t(ObjectKind::Line);
    o.pointCount = 2;
    o.points[0] = {x0, y0};
    o.points[1] = {x1, y1};
    return o;
}

struct DrawingFixture : ::testing::Test {
    AppState state;
    ScriptedUiServices ui;
    // Built on references to state and ui, hence declared after them and reset first in TearDown.
    std::unique_ptr<MainWindow> w;
    std::filesystem::path dir;
    void SetUp() override {
        app();
        // Process id and test name together keep parallel runs out of each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("vistarel_render_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The save test expects the file dialog to be offered this directory.
        state.settings.drawingDirectory = dir.string();
        w = std::make_unique<MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        // Lets the pending show and resize events run, so that tests start with a laid-out canvas.
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        std::filesystem::remove_all(dir);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
    // Forces a rebuild from the table and returns a deep copy, which stays unchanged when the
    // canvas is drawn on afterwards.
    QImage freshFrame() {
        w->canvas()->requestFullRepaint();
        return w->canvas()->framebufferForFeedback().copy();
    }
    // Hands the event straight to the tool host, without Qt's event queue, so its effect can be
    // checked on return. Here x and y are canvas pixels, not drawing positions.
    void event(tools::ToolEvent::Kind k, int x, int y,
               tools::MouseButton b = tools::MouseButton::None, int key = 0) {
        tools::ToolEvent e;
        e.kind = k;
        e.x = x;
        e.y = y;
        e.button = b;
        e.key = key;
        w->toolHost().deliver(e);
    }
};

}  // namespace

// One continuous story: each step works on the table and the files left by the steps before it, so
// reordering them changes the expected counts and sizes.
TEST_F(DrawingFixture, SaveOpenMergeAndSaveSelected) {
    state.drawing.appendObject(line(10, 10, 100, 50));
    state.drawing.appendObject(line(20, 30, 40, 90));
    state.drawing.objectAt(1).selected = 1;
    // The flag was set directly on the object, so selectedCount has to be brought into line by
    // hand.
    state.drawing.recountSelected();
    state.drawing.drawingModified = state.picture.drawingModified = true;
    w->updateMenuState();

    ui.files = {QString::fromStdString(file("a.vmg"))};
    w->dispatch(CommandId::SaveDrawing);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].kinds, 0x3081Cu);
    EXPECT_EQ(ui.fileRequests[0].directory.toStdString(), dir.string());
    // Two bytes for the record count and 208 for each object: 2 + 2 * 208 = 418.
    EXPECT_EQ(std::filesystem::file_size(file("a.vmg")), 2u + 2 * 208);
    EXPECT_FALSE(state.drawing.drawingModified);
    EXPECT_FALSE(state.picture.drawingModified);

    // Overwrite refused: nothing written.
    state.drawing.appendObject(line(1, 1, 2, 2));
    ui.files = {QString::fromStdString(file("a.vmg"))};
    ui.answers = {false};
    w->dispatch(CommandId::SaveDrawing);
    EXPECT_EQ(ui.messages.back().text, QString(msg::kOverwrite));
    // Three objects are in memory now; had the file been rewritten it would hold 2 + 3 * 208 = 626
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(file("a.vmg")), 2u + 2 * 208);

    // Open: the question, cancelled, keeps the drawing; confirmed, replaces it.
    ui.files = {QString::fromStdString(file("a.vmg"))};
    ui.answers = {false};
    w->dispatch(CommandId::OpenDrawing);
    EXPECT_EQ(ui.fileRequests.back().kinds, 0x0004u);
    EXPECT_EQ(ui.messages.back().text, QString(msg::kDeleteDrawing));
    EXPECT_EQ(state.drawing.objectCount(), 3);
    ui.files = {QString::fromStdString(file("a.vmg"))};
    ui.answers = {true};
    w->dispatch(CommandId::OpenDrawing);
    ASSERT_EQ(state.drawing.objectCount(), 2);
    // The second line was selected when the file was saved, yet opening brings it back unselected.
    EXPECT_EQ(state.drawing.selectedCount, 0);

    // Merge: appended and selected, the drawing counts as changed.
    ui.files = {QString::fromStdString(file("a.vmg"))};
    w->dispatch(CommandId::AppendDrawing);
    EXPECT_EQ(state.drawing.objectCount(), 4);
    EXPECT_EQ(state.drawing.selectedCount, 2);
    EXPECT_TRUE(state.drawing.drawingModified);

    // Save the selection.
    ui.files = {QString::fromStdString(file("sel.vmg"))};
    w->dispatch(CommandId::SaveSelection);
    // The two merged objects alone make 418 bytes; the whole table of four would make 834.
    EXPECT_EQ(std::filesystem::file_size(file("sel.vmg")), 2u + 2 * 208);

    // An unreadable file: message, drawing kept.
    { std::ofstream(file("bad.vmg"), std::ios::binary) << "\x05\x00garbage"; }
    ui.files = {QString::fromStdString(file("bad.vmg"))};
    // Agreeing to delete the drawing is not enough to lose it: the table still has its four
    // objects after the failed read.
    ui.answers = {true};
    const size_t before = ui.messages.size();
    w->dispatch(CommandId::OpenDrawing);
    ASSERT_GT(ui.messages.size(), before);
    // The standard text, and below it why: 5 records promised, 8 bytes there.
    EXPECT_EQ(ui.messages.back().text,
              QString(msg::kCannotRead) + '\n' + QString::fromUtf8(msg::kRefusedTruncated));
    EXPECT_EQ(state.drawing.objectCount(), 4);
    ui.files = {QString::fromStdString(file("bad.vmg"))};
    w->dispatch(CommandId::AppendDrawing);
    // Merging gives the standard text alone, without the reason that opening adds below it.
    EXPECT_EQ(ui.messages.back().text, QString(msg::kCannotRead));
    EXPECT_EQ(state.drawing.objectCount(), 4);
}

// The exports offered in the save dialog write their files; Esc keeps the old file and says
// so; a file that cannot be made is reported. The drawing stays unsaved after an export.
TEST_F(DrawingFixture, ExportsThroughTheSaveCommand) {
    for (int i = 0; i < 60; ++i) state.drawing.appendObject(line(10, float(i), 100, 50));
    state.drawing.drawingModified = state.picture.drawingModified = true;
    w->updateMenuState();
    const struct {
        const char* name;
        // The CGM entry passes its length because it begins with a zero byte; built as a plain C
        // string it would be empty, and the prefix check would then match whatever was written.
        std::string start;
    } cases[] = {{"a.dxf", "0\r\nSECTION\r\n"},
                 {"a.CGM", std::string("\x00\x20\x10\x22", 4)},
                 {"a.eps", "\xC5\xD0\xD3\xC6"},
                 {"a.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\""},
                 {"a.Pdf", "%PDF-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.files = {QString::fromStdString(file(c.name))};
        const size_t before = ui.messages.size();
        w->dispatch(CommandId::SaveDrawing);
        // A successful export raises no message at all, neither question nor confirmation.
        EXPECT_EQ(ui.messages.size(), before);
        common::ByteBlock bytes;
        ASSERT_TRUE(common::readWholeFile(file(c.name), bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).substr(0, c.start.size()), c.start);
        EXPECT_TRUE(state.drawing.drawingModified);

        // Esc while it writes: the complete file stays, and the program says so. The CGM
        // writer does not look at Esc.
        ui.files = {QString::fromStdString(file(c.name))};
        ui.answers = {true};  // overwrite
        // Queued before the command starts, so the key press arrives when the running export lets
        // events through. Qt takes ownership of a posted event, which is why it is allocated with
        // new.
        QCoreApplication::postEvent(
            w->canvas(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w->dispatch(CommandId::SaveDrawing);
        common::ByteBlock after;
        ASSERT_TRUE(common::readWholeFile(file(c.name), after));
        // An export broken off halfway would leave a shorter file behind.
        EXPECT_EQ(after.size(), bytes.size());
        if (std::string(c.name) != "a.CGM") {
            EXPECT_EQ(ui.messages.back().text, QString::fromUtf8(msg::kExportCancelled));
        }

        // The subdirectory is not created by the test, so the target cannot be opened for writing.
        ui.files = {QString::fromStdString(file((std::string("fehlt/") + c.name).c_str()))};
        w->dispatch(CommandId::SaveDrawing);
        EXPECT_EQ(ui.messages.back().text, QString::fromUtf8(msg::kSaveFailed));
    }
}

TEST_F(DrawingFixture, MarksAreExclusiveOrOverlaysAndMatchARepaint) {
    state.drawing.appendObject(line(10, 10, 300, 200));
    auto r = line(0, 0, 0, 0);
    r.kind = int16_t(ObjectKind::Rectangle);
    // Centre and half extents, not corners: before the rotation the rectangle spans x 120 to 280
    // and y 110 to 190.
    r.points[0] = {200, 150};
    r.points[1] = {80, 40};
    r.rotation = 20;
    state.drawing.appendObject(r);
    w->updateMenuState();
    const QImage plain = freshFrame();
    // Proves that the objects reached the canvas; otherwise the comparisons below could match
    // blank frames.
    EXPECT_NE(plain, [&] {
        QImage white(plain.size(), plain.format());
        white.fill(Qt::white);
        return white;
    }());
    w->canvas()->requestFullRepaint();  // a rebuild pending when the marks are drawn
    w->dispatch(CommandId::MarkAll);
    EXPECT_EQ(state.drawing.selectedCount, 2);
    // Copied before freshFrame() below repaints, so it holds what the command itself drew.
    const QImage marked = w->canvas()->framebufferForFeedback().copy();
    EXPECT_NE(marked, plain);
    EXPECT_EQ(marked, freshFrame());  // the overlay put the marks where a repaint puts them
    w->dispatch(CommandId::RemoveMarks);
    EXPECT_EQ(state.drawing.selectedCount, 0);
    // The marks now on the canvas come from the repaint in freshFrame(), and removing them has to
    // give back the unmarked pixels exactly.
    EXPECT_EQ(w->canvas()->framebufferForFeedback(), plain);
}

TEST_F(DrawingFixture, PainterBackendDrawnTwiceRestoresTheImage) {
    QImage img(200, 150, QImage::Format_RGB32);
    // A background that varies from pixel to pixel, for example (100, 70, 88) at x 100, y 70,
    // since 7000 & 255 is 88. Plain overwriting could not be undone on it by a second pass.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x, y, (x * y) & 255));
    const QImage before = img.copy();
    vector::Drawing d;
    d.appendObject(line(5, 5, 180, 140));
    auto e = line(0, 0, 0, 0);
    e.kind = int16_t(ObjectKind::Ellipse);
    e.points[0] = {100, 70};
    e.points[1] = {60, 30};
    e.selected = 1;
    d.appendObject(e);
    display::View v;
    v.zoom = 8;
    // Inverting the same pixels twice cancels out. The backend is rebuilt for each pass and gone
    // before the images are compared.
    for (int pass = 0; pass < 2; ++pass) {
        PainterBackend b(img, v);
        vector::drawDrawing(b, d, {});
    }
    EXPECT_EQ(img, before);
}

TEST_F(DrawingFixture, LineToolDrawsOverThePictureLikeARepaint) {
    const QImage empty = freshFrame();
    w->palette().click(button::Line, false);
    ASSERT_TRUE(w->toolHost().running());
    using K = tools::ToolEvent::Kind;
    // Two double-clicks give the two ends of a single line; the tool keeps running afterwards
    // until Escape.
    for (auto [x, y] : {std::pair{50, 60}, std::pair{250, 160}}) {
        event(K::Move, x, y);
        event(K::DoubleClick, x, y, tools::MouseButton::Left);
    }
    // Moves the pointer on after the line is finished, so that feedback left on the canvas at
    // Escape would show up in the comparison.
    event(K::Move, 300, 300);
    event(K::Key, 0, 0, tools::MouseButton::None, tools::key::Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Line));
    ASSERT_EQ(state.drawing.objectCount(), 1);
    // Must be taken before freshFrame(), or a repaint would be compared with itself.
    const QImage shown = w->canvas()->framebufferForFeedback().copy();
    EXPECT_NE(shown, empty);
    EXPECT_EQ(shown, freshFrame());
    // Preview mode: the drawing buttons do nothing.
    state.view.previewMode = true;
    w->palette().click(button::Rectangle, false);
    EXPECT_FALSE(w->toolHost().running());
}

TEST_F(DrawingFixture, ParameterDialogReadsNumbersAndApplyWritesThem) {
    QString shownWidth, said;
    bool keptOpen = false;
    // Runs in place of the user while the dialog is up, so it has to be set before the palette
    // click. It finds the fields by object name and fills locals that are checked after the click
    // returns.
    ui.dialogHandler = [&](QDialog& d) {
        shownWidth = d.findChild<QLineEdit*>("6000")->text();
        d.findChild<QLineEdit*>("6000")->setText("0,5");  // a decimal comma
        d.findChild<QLineEdit*>("6001")->setText("1,5x");
        d.findChild<QLineEdit*>("6002")->setText("2");
        d.findChild<QCheckBox*>("6005")->setChecked(true);
        // Not a number: said in the dialog, which stays open and takes nothing.
        d.accept();
        // A dialog's result is Rejected until accept() goes through, so this value after accept()
        // means the input was refused.
        keptOpen = d.result() == QDialog::Rejected;
        said = d.findChild<QLabel*>("error")->text();
        d.findChild<QLineEdit*>("6001")->setText("-7.5");
        d.accept();
        return d.result();
    };
    // Differs from the -7.5 entered later, so the check below shows that the dialog really wrote
    // the value.
    state.drawing.parameters.rotationDeg = 12;
    w->palette().click(button::Parameters, false);
    EXPECT_EQ(shownWidth, QString("0.35 "));
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(said, QString::fromUtf8(msg::kNotANumber).arg("1,5x"));
    // The text "0,5" was read with the comma as decimal point; stopping at the comma would have
    // given 0.
    EXPECT_FLOAT_EQ(state.penWidthMm, 0.5f);
    EXPECT_FLOAT_EQ(state.drawing.parameters.rotationDeg, -7.5f);
    EXPECT_FLOAT_EQ(state.drawing.parameters.roundingMm, 2);
    EXPECT_EQ(state.fillShapes, 1);
    EXPECT_FALSE(w->palette().pressed(button::Parameters));

    auto o = line(10, 10, 50, 50);
    o.selected = 1;
    state.drawing.appendObject(o);
    state.drawing.recountSelected();
    w->updateMenuState();
    w->palette().click(button::Apply, false);
    // The object keeps scaled values: a width of 0.5 becomes 50, a factor of 100, while the
    // rounding of 2 becomes 20, a factor of 10.
    EXPECT_FLOAT_EQ(state.drawing.objectAt(0).lineWidth, 50.0f);
    EXPECT_EQ(state.drawing.objectAt(0).cornerRadius, 20);
    EXPECT_EQ(state.drawing.objectAt(0).filled, 1);
    EXPECT_FALSE(w->palette().pressed(button::Apply));
}
