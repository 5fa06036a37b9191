// Editing the drawing through the program: the select button, the vertex editor, the
// commands of the "Grafik" menu and the transform tool, with the table checked after each step.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "core/common/messages.h"
#include "core/shell/commands.h"
#include "core/vector/drawing_clipboard.h"
#include "core/vector/validate.h"
#include "core/vector/wmf.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/gui_app.h"
#include "gui/picture/drawing_clipboard.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;
using tools::MouseButton;
using K = tools::ToolEvent::Kind;

namespace {

struct EditFixture : ::testing::Test {
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    uint32_t now = 10000;

    void SetUp() override {
        vistarel::testing::guiApplication();
        w = std::make_unique<MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        QApplication::processEvents();
    }

    // One event at a drawing position.
    void send(K kind, float px, float py, MouseButton b = MouseButton::None, bool held = false,
              int key = 0) {
        const auto m = mappingOf(state);
        tools::ToolEvent e;
        e.kind = kind;
        e.x = m.canvasX(px);
        e.y = m.canvasY(py);
        e.button = b;
        e.leftHeld = held;
        e.key = key;
        e.timeMs = now;
        w->toolHost().deliver(e);
    }
    void click(float px, float py) {
        send(K::Press, px, py, MouseButton::Left, true);
        send(K::Release, px, py, MouseButton::Left);
        now += 1000;
    }
    // A press held past the rubber-band delay, dragged and released.
    void band(float x0, float y0, float x1, float y1) {
        send(K::Press, x0, y0, MouseButton::Left, true);
        now += 300;
        send(K::Move, x1, y1, MouseButton::None, true);
        send(K::Release, x1, y1, MouseButton::Left);
        now += 1000;
    }
    // Drags the transform frame from one point to another and commits with a quick click.
    void dragAndCommit(float x0, float y0, float x1, float y1) {
        send(K::Press, x0, y0, MouseButton::Left, true);
        send(K::Move, (x0 + x1) / 2, (y0 + y1) / 2, MouseButton::None, true);
        send(K::Move, x1, y1, MouseButton::None, true);
        send(K::Release, x1, y1, MouseButton::Left);
        now += 10;
        send(K::Press, x1, y1, MouseButton::Left, true);
        send(K::Release, x1, y1, MouseButton::Left);
        now += 1000;
    }
    void escape() { send(K::Key, 0, 0, MouseButton::None, false, tools::key::Escape); }

    // A line from a to b, or an ellipse or rectangle with centre a and half extents b.
    void add(vector::ObjectKind kind, vector::PointF a, vector::PointF b, bool marked = false) {
        vector::VectorObject o;
        o.kind = int16_t(kind);
        o.pointCount = 2;
        o.points[0] = a;
        o.points[1] = b;
        o.arcEnd = 360;
        o.selected = marked ? 1 : 0;
        state.drawing.appendObject(o);
        state.drawing.recountSelected();
        w->canvas()->requestFullRepaint();
        w->updateMenuState();
    }
    // Start x of each object in table order, and which are selected.
    std::vector<float> startsX() const {
        std::vector<float> xs;
        for (const auto& o : state.drawing.objects) xs.push_back(o.points[0].x);
        return xs;
    }
    std::vector<int> selected() const {
        std::vector<int> s;
        for (int i = 0; i < state.drawing.objectCount(); ++i)
            if (state.drawing.objectAt(i).selected) s.push_back(i);
        return s;
    }
    bool enabled(CommandId id) const { return w->action(id)->isEnabled(); }
    // What the canvas shows now, without bringing it up to date first, is what a full repaint
    // of the table shows: no pending rebuild, no exclusive-or feedback left behind.
    void expectCanvasShowsTheTable(const char* what) {
        const QImage shown = w->canvas()->framebuffer().copy();
        w->canvas()->requestFullRepaint();
        EXPECT_EQ(shown, w->canvas()->framebufferForFeedback()) << what;
    }
    // The table is what a file could hold: the validator has nothing to mend.
    void expectSoundTable() {
        auto copy = state.drawing.objects;
        const auto r = vector::validateObjects(copy);
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.brokenLinks, 0);
        EXPECT_EQ(state.drawing.selectedCount, int(selected().size()));
    }
};

}  // namespace

TEST_F(EditFixture, DrawSelectReorderDuplicateMoveAndDelete) {
    // Three lines with the line tool, far apart: A at x 100, B at 300, C at 500.
    w->palette().click(button::Line, false);
    ASSERT_TRUE(w->toolHost().running());
    for (float x : {100.0f, 300.0f, 500.0f})
        for (float y : {100.0f, 200.0f}) {
            send(K::Move, x, y);
            send(K::DoubleClick, x, y, MouseButton::Left, true);
            send(K::Release, x, y, MouseButton::Left);
        }
    escape();
    ASSERT_EQ(startsX(), (std::vector<float>{100, 300, 500}));
    setDrawingModified(state, false);
    w->updateMenuState();
    EXPECT_FALSE(enabled(CommandId::DeleteSelection));

    // The select button: A by a click on its middle, C by a band towards the lower right.
    w->palette().click(button::Select, false);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_TRUE(w->palette().pressed(button::Select));
    EXPECT_EQ(w->operationText(), QString(msg::kStatusSelect));
    click(100, 150);
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    EXPECT_TRUE(enabled(CommandId::DeleteSelection));  // the menus follow while the tool runs
    band(480, 80, 520, 220);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    band(520, 220, 480, 80);  // towards the upper left: nothing
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    escape();
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Select));
    EXPECT_EQ(w->operationText(), QString(""));
    EXPECT_FALSE(state.drawing.drawingModified);  // selecting changes nothing that is saved

    // Front and back keep the relative order of both parts.
    w->dispatch(CommandId::BringToFront);
    EXPECT_EQ(startsX(), (std::vector<float>{300, 100, 500}));
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(state.drawing.drawingModified);
    EXPECT_TRUE(state.picture.drawingModified);
    w->dispatch(CommandId::SendToBack);
    EXPECT_EQ(startsX(), (std::vector<float>{100, 500, 300}));
    expectSoundTable();

    // Duplicate: the frame's middle dragged down by 300, then the quick click.
    w->dispatch(CommandId::Duplicate);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_EQ(w->operationText(), QString(msg::kDuplicateStatus));
    const auto frame = state.drawing.currentObject.points[0];
    dragAndCommit(frame.x, frame.y, frame.x, frame.y + 300);
    ASSERT_EQ(state.drawing.objectCount(), 5);
    EXPECT_EQ(startsX(), (std::vector<float>{100, 500, 300, 100, 500}));
    EXPECT_FLOAT_EQ(state.drawing.objectAt(3).points[0].y, 400);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));  // the sources stay selected
    escape();
    EXPECT_FALSE(w->toolHost().running());
    expectCanvasShowsTheTable("no frame or ghost left behind");
    expectSoundTable();

    // Move: the selection 50 to the right.
    w->dispatch(CommandId::MoveSelection);
    EXPECT_EQ(w->operationText(), QString(msg::kMoveStatus));
    const auto frame2 = state.drawing.currentObject.points[0];
    dragAndCommit(frame2.x, frame2.y, frame2.x + 50, frame2.y);
    EXPECT_EQ(startsX(), (std::vector<float>{150, 550, 300, 100, 500}));
    escape();
    expectCanvasShowsTheTable("after the tool ended");
    expectSoundTable();

    // Delete from the menu: the selection goes, the editing commands grey.
    w->dispatch(CommandId::DeleteSelection);
    EXPECT_EQ(startsX(), (std::vector<float>{300, 100, 500}));
    EXPECT_EQ(state.drawing.selectedCount, 0);
    for (auto id : {CommandId::DeleteSelection, CommandId::MoveSelection, CommandId::Duplicate,
                    CommandId::BringToFront, CommandId::SendToBack}) {
        EXPECT_FALSE(enabled(id)) << int(id);
    }
    expectCanvasShowsTheTable("after the tool ended");
}

// The Delete key inside the selection tool deletes there, and the tool keeps running; the
// canvas shows the shorter table at once, not at some later paint.
TEST_F(EditFixture, DeleteKeyInTheSelectionToolKeepsItRunning) {
    for (float x : {100.0f, 300.0f}) add(vector::ObjectKind::Line, {x, 100}, {x, 200});
    w->palette().click(button::Select, false);
    click(300, 150);
    ASSERT_EQ(selected(), (std::vector<int>{1}));
    QTest::keyClick(w->canvas(), Qt::Key_Delete);
    EXPECT_TRUE(w->toolHost().running());
    ASSERT_EQ(state.drawing.objectCount(), 1);
    EXPECT_FLOAT_EQ(state.drawing.objectAt(0).points[0].x, 100);
    EXPECT_TRUE(state.drawing.drawingModified);
    EXPECT_FALSE(enabled(CommandId::DeleteSelection));
    expectCanvasShowsTheTable("after the tool ended");
    click(100, 150);  // the tool still selects
    EXPECT_EQ(selected(), (std::vector<int>{0}));
}

TEST_F(EditFixture, MarkAllEnablesTheEditingCommandsAndRemovingMarksGreysThem) {
    add(vector::ObjectKind::Line, {0, 0}, {50, 50});
    const CommandId editing[] = {CommandId::DeleteSelection, CommandId::MoveSelection,
                                 CommandId::Duplicate, CommandId::BringToFront,
                                 CommandId::SendToBack};
    for (bool mark : {true, false}) {
        w->dispatch(mark ? CommandId::MarkAll : CommandId::RemoveMarks);
        for (auto id : editing) EXPECT_EQ(enabled(id), mark) << int(id);
        EXPECT_TRUE(enabled(CommandId::Trim));  // objects exist
    }
    // Preview mode: the tools do not start.
    state.view.previewMode = true;
    w->dispatch(CommandId::MarkAll);
    for (auto id : {CommandId::Duplicate, CommandId::MoveSelection, CommandId::Trim}) {
        w->dispatch(id);
        EXPECT_FALSE(w->toolHost().running()) << int(id);
    }
    w->palette().click(button::Select, false);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Select));
}

// The vertex editor drags a vertex of a selected line; trimming cuts an ellipse to an arc.
TEST_F(EditFixture, VertexEditorAndTrimChangeTheTable) {
    add(vector::ObjectKind::Line, {100, 100}, {200, 100}, true);
    add(vector::ObjectKind::Ellipse, {400, 300}, {100, 50});

    w->palette().click(button::Vertices, false);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_TRUE(w->palette().pressed(button::Vertices));
    EXPECT_EQ(w->operationText(), QString(msg::kStatusEditVertices));
    send(K::Press, 200, 100, MouseButton::Left, true);
    send(K::Move, 220, 140, MouseButton::None, true);
    send(K::Release, 220, 140, MouseButton::Left);
    escape();
    EXPECT_FALSE(w->palette().pressed(button::Vertices));
    EXPECT_FLOAT_EQ(state.drawing.objectAt(0).points[1].x, 220);
    EXPECT_FLOAT_EQ(state.drawing.objectAt(0).points[1].y, 140);
    EXPECT_TRUE(state.drawing.drawingModified);
    expectCanvasShowsTheTable("no vertex markers left");

    w->dispatch(CommandId::Trim);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_EQ(w->operationText(), QString(msg::kTrimStatus));
    click(500, 300);  // picks the ellipse at its right end
    click(500, 300);  // the arc starts there (0 degrees) ...
    escape();         // not now: the end of the arc must be given first
    ASSERT_TRUE(w->toolHost().running());
    click(400, 250);  // ... and ends at the top (90 degrees)
    expectCanvasShowsTheTable("the arc shows as soon as it is cut");
    escape();
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FLOAT_EQ(state.drawing.objectAt(1).arcStart, 0);
    EXPECT_FLOAT_EQ(state.drawing.objectAt(1).arcEnd, 90);
    expectCanvasShowsTheTable("after the tool ended");
}

// ---- Groups and contours ------------------------------------------------------------------

TEST_F(EditFixture, GroupAndContourCommandsBuildAndUndoThem) {
    // Three lines that meet end to end (the last one the wrong way round) and an ellipse.
    add(vector::ObjectKind::Line, {100, 100}, {300, 100}, true);
    add(vector::ObjectKind::Line, {300, 100}, {300, 300}, true);
    add(vector::ObjectKind::Line, {100, 100}, {300, 300}, true);
    add(vector::ObjectKind::Ellipse, {600, 400}, {50, 30}, true);
    state.fillColourParam = 0x0000FF00;  // the palette's fill colour

    w->dispatch(CommandId::MakeGroup);
    EXPECT_EQ(state.drawing.objectAt(0).group, 1);
    EXPECT_EQ(state.drawing.objectAt(3).group, 1);
    EXPECT_TRUE(selected().empty());  // grouping deselects
    EXPECT_FALSE(enabled(CommandId::MakeContour));
    expectCanvasShowsTheTable("after grouping");

    w->dispatch(CommandId::MarkAll);
    w->dispatch(CommandId::DissolveGroup);
    EXPECT_EQ(state.drawing.objectAt(0).group, 0);
    EXPECT_EQ(selected().size(), 4u);

    w->dispatch(CommandId::MakeContour);
    const auto& head = state.drawing.objectAt(0);
    EXPECT_EQ(head.nextLink, 1);
    EXPECT_EQ(state.drawing.objectAt(2).prevLink, 1);
    EXPECT_EQ(head.filled, 1);
    EXPECT_EQ(head.fillColour, 0x0000FF00u);
    EXPECT_EQ(selected(), (std::vector<int>{3}));  // the ellipse stays selected
    EXPECT_TRUE(state.drawing.drawingModified);
    expectSoundTable();
    expectCanvasShowsTheTable("after the contour");

    w->dispatch(CommandId::MarkAll);
    w->dispatch(CommandId::DissolveContour);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state.drawing.objectAt(i).nextLink, -1);
        EXPECT_EQ(state.drawing.objectAt(i).filled, 0);
        EXPECT_EQ(state.drawing.objectAt(i).group, 0);
    }
    EXPECT_EQ(selected(), (std::vector<int>{3}));
    expectSoundTable();
    expectCanvasShowsTheTable("after dissolving");
}

TEST_F(EditFixture, TooComplexContourIsRefusedWithTheMessage) {
    for (int i = 0; i < 300; ++i) {
        vector::VectorObject o;
        o.kind = int16_t(vector::ObjectKind::Line);
        o.pointCount = 20;
        for (int k = 0; k < 20; ++k) o.points[size_t(k)] = {float(10 * i), float(k)};
        o.selected = 1;
        state.drawing.appendObject(o);
    }
    state.drawing.recountSelected();
    w->updateMenuState();
    w->dispatch(CommandId::MakeContour);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, QString(msg::kContourTooComplex));
    EXPECT_EQ(state.drawing.objectAt(0).nextLink, -1);
    EXPECT_EQ(state.drawing.objectAt(0).filled, 0);
    expectSoundTable();
}

// ---- The drawing clipboard ------------------------------------------------------------------

TEST_F(EditFixture, CopyPasteAndCutThroughTheClipboard) {
    QGuiApplication::clipboard()->clear();
    QApplication::processEvents();
    add(vector::ObjectKind::Line, {100, 100}, {300, 100}, true);
    add(vector::ObjectKind::Ellipse, {600, 400}, {50, 30});
    EXPECT_FALSE(enabled(CommandId::PasteDrawing));

    w->dispatch(CommandId::CopyDrawing);
    QApplication::processEvents();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(kDrawingMimeType).size(), qsizetype(vector::kRecordSize));
    // The metafile holds the whole drawing: both objects come back from it.
    const QByteArray wmf = data->data(kWmfMimeType);
    std::vector<vector::VectorObject> fromWmf;
    ASSERT_TRUE(
        vector::decodeWmf({reinterpret_cast<const uint8_t*>(wmf.constData()), size_t(wmf.size())},
                          fromWmf)
            .isDone());
    EXPECT_EQ(fromWmf.size(), 1u + 5u);  // the line, and the ellipse's 81 points in 5 pieces
    EXPECT_TRUE(enabled(CommandId::PasteDrawing));

    w->dispatch(CommandId::PasteDrawing);
    ASSERT_EQ(state.drawing.objectCount(), 3);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));  // on top, selected, the source still too
    EXPECT_EQ(state.drawing.objectAt(2).points[1].x, 300);
    EXPECT_TRUE(state.drawing.drawingModified);
    expectSoundTable();
    expectCanvasShowsTheTable("after paste");

    w->dispatch(CommandId::CutDrawing);
    EXPECT_EQ(state.drawing.objectCount(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(kDrawingMimeType).size(),
              qsizetype(2 * vector::kRecordSize));
    expectSoundTable();
}

// Another program's metafile: its objects arrive as the new selection.
TEST_F(EditFixture, MetafileFromAnotherProgramIsPasted) {
    add(vector::ObjectKind::Line, {100, 100}, {300, 100}, true);
    vector::Drawing other;
    vector::VectorObject o;
    o.kind = int16_t(vector::ObjectKind::Polyline);
    o.pointCount = 3;
    o.points[0] = {10, 10};
    o.points[1] = {50, 10};
    o.points[2] = {50, 60};
    other.appendObject(o);
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(vector::writeWmf(other, {}, wmf));
    auto* data = new QMimeData;
    data->setData("image/wmf",
                  QByteArray(reinterpret_cast<const char*>(wmf.data()), qsizetype(wmf.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
    w->updateMenuState();
    ASSERT_TRUE(enabled(CommandId::PasteDrawing));
    w->dispatch(CommandId::PasteDrawing);
    ASSERT_EQ(state.drawing.objectCount(), 2);
    EXPECT_EQ(selected(), (std::vector<int>{1}));  // what was selected before is not
    EXPECT_EQ(state.drawing.objectAt(1).points[2].y, 60);
    expectSoundTable();
    expectCanvasShowsTheTable("after the metafile paste");
    QGuiApplication::clipboard()->clear();
}

TEST_F(EditFixture, ForeignClipboardDataCannotCorruptTheDrawing) {
    add(vector::ObjectKind::Line, {100, 100}, {300, 100}, true);
    const auto before = state.drawing.objects;
    auto offer = [](const char* type, QByteArray bytes) {
        auto* data = new QMimeData;
        data->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        QApplication::processEvents();
    };
    offer(kDrawingMimeType, QByteArray(209, '\x01'));
    w->updateMenuState();
    ASSERT_TRUE(enabled(CommandId::PasteDrawing));
    w->dispatch(CommandId::PasteDrawing);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, QString(msg::kMetaFailed));
    EXPECT_EQ(state.drawing.objectCount(), 1);

    offer(kWmfMimeType, QByteArray("\xD7\xCD\xC6\x9A garbage", 12));
    w->dispatch(CommandId::PasteDrawing);
    EXPECT_EQ(ui.messages.back().text, QString(msg::kMetaFailed));
    EXPECT_EQ(state.drawing.objectCount(), 1);

    // Records that do not fit are refused whole.
    std::vector<uint8_t> record(vector::kRecordSize);
    vector::encodeObject(before[0], record.data());
    QByteArray many;
    for (int i = 0; i < vector::kMaxObjects; ++i)
        many.append(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
    offer(kDrawingMimeType, many);
    w->dispatch(CommandId::PasteDrawing);
    EXPECT_EQ(ui.messages.back().text, QString(msg::kNoMoreObjects));
    EXPECT_EQ(state.drawing.objectCount(), 1);
    EXPECT_EQ(state.drawing.selectedCount, 1);
    expectSoundTable();
    QGuiApplication::clipboard()->clear();
}
