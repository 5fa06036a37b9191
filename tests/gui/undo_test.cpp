#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "core/display/view.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/gui_app.h"
#include "gui/picture/convert_dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/undo_keeper.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using document::PictureType;
using shell::CommandId;

namespace {

struct UndoFixture : vistarel::testing::WindowFixture {
    // A grey picture with a pattern the filter changes.
    void patternedPicture() {
        newGreyPicture();
        auto& p = state.picture;
        for (size_t y = 0; y < p.height(); ++y)
            for (size_t x = 0; x < p.width(); ++x)
                p.pictureRow(y)[x] = uint8_t((x * 40 + y * 70) & 0xFF);
    }
    std::vector<uint8_t> pixels() const {
        const auto& p = state.picture;
        return {p.pixels.begin(), p.pixels.begin() + p.imageBytes()};
    }
    // A key on the main window, which is the active one again once the progress window of the
    // last operation has gone (a window manager sees to that; the offscreen platform does not).
    void key(Qt::Key k, Qt::KeyboardModifiers mods) {
        w->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(w.get(), k, mods);
    }
    QString tip() const { return w->palette().widget(button::Undo)->toolTip(); }
};

// A filter, a conversion and a drawing edit, taken back with Ctrl+Z and brought back with
// Ctrl+Y and Ctrl+Shift+Z; the undo button's tip names the step it takes back.
TEST_F(UndoFixture, KeysUndoAndRedoFilterConversionAndDrawingEdit) {
    patternedPicture();
    EXPECT_FALSE(w->undoKeeper().canUndo());
    const auto original = pixels();

    w->dispatch(CommandId::Sharpen);
    const auto sharpened = pixels();
    ASSERT_NE(sharpened, original);
    EXPECT_EQ(tip(), QString("Rückgängig: Schärfen"));

    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QRadioButton*>(QString::number(kConvertToTrueColour))->setChecked(true);
        d.findChild<QPushButton*>(QString::number(kConvertRun))->click();
        return d.result();
    };
    w->dispatch(CommandId::ConvertPicture);
    ui.dialogHandler = nullptr;
    ASSERT_EQ(state.picture.pictureType, PictureType::TrueColour);
    EXPECT_EQ(tip(), QString("Rückgängig: Konvertieren"));

    vector::VectorObject line;
    line.kind = static_cast<int16_t>(vector::ObjectKind::Line);
    line.pointCount = 2;
    line.points[1] = {3, 4};
    line.selected = 1;
    state.drawing.appendObject(line);
    state.drawing.recountSelected();
    w->updateMenuState();
    w->dispatch(CommandId::DeleteSelection);
    ASSERT_EQ(state.drawing.objectCount(), 0);
    EXPECT_EQ(tip(), QString("Rückgängig: Löschen"));

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.drawing.objectCount(), 1);
    EXPECT_EQ(state.drawing.selectedCount, 1);
    EXPECT_EQ(w->operationText(), QString());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.picture.pictureType, PictureType::Grey);
    EXPECT_EQ(pixels(), sharpened);
    EXPECT_EQ(tip(), QString("Rückgängig: Schärfen"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pixels(), original);
    EXPECT_TRUE(state.picture.pictureModified);
    EXPECT_FALSE(w->undoKeeper().canUndo());
    key(Qt::Key_Z, Qt::ControlModifier);  // nothing left: nothing happens
    EXPECT_EQ(pixels(), original);

    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(pixels(), sharpened);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state.picture.pictureType, PictureType::TrueColour);
    EXPECT_EQ(state.view.zoom,
              display::fitZoom(6, 6, w->canvas()->clientWidth(), w->canvas()->clientHeight()));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state.drawing.objectCount(), 0);
    EXPECT_EQ(tip(), QString("Rückgängig: Löschen"));

    // The button steps back like the key; a new picture starts a new history.
    clickButton(button::Undo);
    EXPECT_EQ(state.drawing.objectCount(), 1);
    newGreyPicture();
    EXPECT_FALSE(w->undoKeeper().canUndo());
    EXPECT_EQ(tip(), QString::fromUtf8(kButtonTips[button::Undo]));
}

// Ctrl+Z while the brush runs ends the tool first and takes back its strokes; the rotation
// before it is the next step.
TEST_F(UndoFixture, UndoDuringABrushSessionEndsTheToolFirst) {
    patternedPicture();
    const auto original = pixels();
    w->dispatch(CommandId::Rotate90);
    const auto rotated = pixels();
    EXPECT_EQ(tip(), QString("Rückgängig: 90 Grad drehen"));
    state.brushSettings.shape = 6;
    state.brushSettings.size = 2;
    state.brushSettings.coverage = 100;
    state.paintColour = 0xFFFFFF;
    clickButton(button::Brush);
    ASSERT_TRUE(w->toolHost().running());
    tools::ToolEvent e;
    e.kind = tools::ToolEvent::Kind::Press;
    e.button = tools::MouseButton::Left;
    w->toolHost().deliver(e);  // arms
    w->toolHost().deliver(e);  // paints at (0, 0)
    ASSERT_NE(pixels(), rotated);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_EQ(pixels(), rotated);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pixels(), original);
    EXPECT_EQ(tip(), QString::fromUtf8(kButtonTips[button::Undo]));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(pixels(), rotated);
    EXPECT_EQ(tip(), QString("Rückgängig: 90 Grad drehen"));
}

TEST(UndoLabels, MenuNamesWithoutMarksAndKeys) {
    const std::pair<CommandId, const char*> cases[] = {
        {CommandId::Sharpen, "Schärfen"},
        {CommandId::BrightnessContrast, "Helligkeit / Kontrast"},
        {CommandId::MirrorVertical, "Spiegeln Vertikal"},
        {CommandId::ColouriseShaded, "Einfärben Schattiert"},
        {CommandId::DeleteSelection, "Löschen"},
        {CommandId::SendToBack, "Hinten"},
        {CommandId::OpenPicturePart, "Bildteil öffnen"},
        {CommandId::SelectObjects, "Selektieren"},
    };
    for (const auto& [id, label] : cases) EXPECT_EQ(UndoKeeper::commandLabel(id), label);
    EXPECT_EQ(UndoKeeper::buttonLabel(button::Brush), "Pinsel");
    EXPECT_EQ(UndoKeeper::buttonLabel(button::Line), "Linie zeichnen");
}

}  // namespace
