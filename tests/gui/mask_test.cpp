/*
 * Drives the mask tools and mask commands on a 6x6 picture, from button click to finished mask,
 * and checks the result by counting mask bits. Buttons and keys go through the window, while
 * clicks on the picture are handed to the tool host as ready-made events. Picture, settings and
 * view live in the fixture's shared state, so a mask made by a tool is still there for the menu
 * commands after the tool has ended. Ctrl with a tool button opens that tool's settings instead of
 * starting it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "core/tools/mask_brush.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/menus.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;

namespace {

// Counts the set mask bits pixel by pixel; a full mask on the 6x6 picture gives 36.
int countBits(const document::Picture& p) {
    int n = 0;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x) n += p.maskBit(x, y);
    return n;
}

// Draws a fixed square outline, standing in for the vector renderer.
struct SquareOutline : tools::OutlineRasteriser {
    void drawOutlines(const vector::Drawing&, tools::OneBitTarget& t) const override {
        // Sixteen calls set 12 different pixels, as the four corners are hit twice. The outline
        // encloses 2x2 = 4 pixels and leaves 36 - 16 = 20 outside.
        for (int i = 1; i <= 4; ++i) {
            t.set(i, 1);
            t.set(i, 4);
            t.set(1, i);
            t.set(4, i);
        }
    }
};

struct MaskFixture : vistarel::testing::WindowFixture {
    // A left click at picture pixel (x, y) through the tool host.
    void clickAt(int x, int y, bool shift = false) {
        const int zoom = state.view.zoom;
        tools::ToolEvent m;
        m.kind = tools::ToolEvent::Kind::Move;
        // Converts a picture pixel to a canvas position, with zoom in eighths, and aims at the
        // middle of the enlarged pixel. At zoom 64, pixel 3 covers 24 to 31 and the result is 24 +
        // 4 = 28.
        m.x = x * zoom / 8 + zoom / 16;
        m.y = y * zoom / 8 + zoom / 16;
        // The move comes first so that the tool knows the position before the button goes down.
        w->toolHost().deliver(m);
        tools::ToolEvent c = m;
        c.kind = tools::ToolEvent::Kind::Press;
        c.button = tools::MouseButton::Left;
        c.shift = shift;
        w->toolHost().deliver(c);
    }
    bool enabled(CommandId id) { return w->action(id)->isEnabled(); }
};

}  // namespace

TEST_F(MaskFixture, WandMakesAMaskThatInvertAndClearChange) {
    newGreyPicture();
    EXPECT_FALSE(enabled(CommandId::ClearMask));
    EXPECT_FALSE(enabled(CommandId::InvertMask));
    EXPECT_TRUE(enabled(CommandId::MakeMask)) << "the renderer draws the outlines";
    // Pixel (0, 2). At 0 against 255 it is far outside the wand's tolerance, so 35 of 36 pixels
    // are taken.
    state.picture.pictureRow(2)[0] = 0;  // one dark pixel the wand leaves out
    clickButton(button::Wand);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_TRUE(w->palette().pressed(button::Wand));
    clickAt(3, 3);
    EXPECT_EQ(state.picture.maskState, 1);
    EXPECT_EQ(countBits(state.picture), 35);
    EXPECT_EQ(state.fillShapes, 1);
    // Esc ends the tool but not its mask, which the commands below go on to use.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Wand));

    EXPECT_TRUE(enabled(CommandId::ClearMask));
    EXPECT_TRUE(enabled(CommandId::InvertMask));
    w->dispatch(CommandId::InvertMask);
    // 36 - 35 = 1: what remains is the dark pixel the wand left out.
    EXPECT_EQ(countBits(state.picture), 1);
    EXPECT_TRUE(state.picture.maskBit(0, 2));
    // Puts a text in the band so that its removal by ClearMask can be seen.
    w->setStatusText("etwas");
    w->dispatch(CommandId::ClearMask);
    EXPECT_EQ(state.picture.maskState, 0);
    EXPECT_EQ(countBits(state.picture), 0);
    EXPECT_EQ(w->operationText(), QString());
    EXPECT_FALSE(enabled(CommandId::ClearMask));
    w->dispatch(CommandId::InvertMask);  // greyed now: nothing happens
    EXPECT_EQ(countBits(state.picture), 0);
}

TEST_F(MaskFixture, F5RemovesTheMaskAndEndsTheTool) {
    newGreyPicture();
    clickButton(button::Wand);
    clickAt(1, 1);
    ASSERT_TRUE(state.picture.hasMask());
    // Unlike Esc, F5 takes the mask away as well as ending the tool.
    QTest::keyClick(w.get(), Qt::Key_F5);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(state.picture.hasMask());
}

TEST_F(MaskFixture, WandSettingsDialog) {
    ui.dialogHandler = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString("Zauberstabeinstellung"));
        EXPECT_EQ(d.findChild<QLineEdit*>("16002")->text(), QString("20"));
        // Above the range; the stored value is cut to 255.
        d.findChild<QLineEdit*>("16002")->setText("300");
        d.findChild<QCheckBox*>("16003")->setChecked(true);
        d.accept();
        return d.result();
    };
    clickButton(button::Wand, Qt::ControlModifier);
    ASSERT_EQ(ui.dialogsRun.size(), 1u);
    EXPECT_EQ(ui.dialogsRun[0], QString("ZAUBERDLG"));
    EXPECT_EQ(state.settings.wandError, 255);
    EXPECT_EQ(state.settings.wandType, 1);
    // The button must not stay down, since no tool was started.
    EXPECT_FALSE(w->palette().pressed(button::Wand));
    EXPECT_FALSE(w->toolHost().running());

    // The order matters: -4 is raised to 0, 17 is taken as it is, and abc is no number and so
    // keeps the 17 from the round before.
    const std::pair<const char*, int> typed[] = {{"-4", 0}, {"17", 17}, {"abc", 17}};
    for (const auto& [text, expected] : typed) {
        // The structured binding is copied into t by an init-capture, since a plain capture of it
        // is not allowed before C++20.
        ui.dialogHandler = [t = text](QDialog& d) {
            d.findChild<QLineEdit*>("16002")->setText(t);
            d.findChild<QCheckBox*>("16003")->setChecked(false);
            d.accept();
            return d.result();
        };
        clickButton(button::Wand, Qt::ControlModifier);
        EXPECT_EQ(state.settings.wandError, expected) << text;
        EXPECT_EQ(state.settings.wandType, 0);
    }
    // "Abbruch" keeps everything.
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QLineEdit*>("16002")->setText("99");
        d.reject();
        return d.result();
    };
    clickButton(button::Wand, Qt::ControlModifier);
    EXPECT_EQ(state.settings.wandError, 17);
}

TEST_F(MaskFixture, MaskBrushButtonAndItsDialog) {
    ui.dialogHandler = [](QDialog& d) {
        EXPECT_FALSE(d.findChild<QLineEdit*>("12012")->isEnabled()) << "no coverage for masks";
        d.findChild<QLineEdit*>("12007")->setText("2");
        d.findChild<QRadioButton*>("12005")->setChecked(true);
        d.accept();
        return d.result();
    };
    clickButton(button::MaskBrush, Qt::ControlModifier);
    ASSERT_EQ(ui.dialogsRun.size(), 1u);
    EXPECT_EQ(ui.dialogsRun[0], QString("PINSELPAR"));
    EXPECT_EQ(state.maskBrushSettings.size, 2);
    EXPECT_EQ(state.maskBrushSettings.shape, 6);
    EXPECT_FALSE(w->palette().pressed(button::MaskBrush));

    newGreyPicture();
    clickButton(button::MaskBrush);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_TRUE(state.view.toolActive);
    auto* tool = dynamic_cast<tools::MaskBrushTool*>(w->toolHost().tool());
    ASSERT_NE(tool, nullptr);
    // Size 2 from the dialog has to arrive in the running tool as well as in the state.
    EXPECT_EQ(tool->settings().size, 2) << "its own settings";
    // The first click after choosing the tool changes no pixel.
    clickAt(1, 1);  // arms
    EXPECT_FALSE(state.picture.hasMask());
    clickAt(1, 1);
    EXPECT_TRUE(state.picture.hasMask());
    // The mask starts out full and the brush of size 2 takes out 2x2 = 4 pixels.
    EXPECT_EQ(countBits(state.picture), 36 - 4);
    // With Shift the same spot is put back, which makes the mask full again.
    clickAt(1, 1, true);
    EXPECT_EQ(countBits(state.picture), 36);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(state.view.toolActive);
    EXPECT_FALSE(w->palette().pressed(button::MaskBrush));
    EXPECT_TRUE(enabled(CommandId::ClearMask));
}

TEST_F(MaskFixture, MaskCommandWithOutlineRenderer) {
    // Replaces the outline source, so the counts below depend on the square and not on the
    // drawing.
    installMaskOutlines(*w, std::make_shared<SquareOutline>());
    EXPECT_FALSE(enabled(CommandId::MakeMask)) << "needs a picture";
    newGreyPicture();
    ASSERT_TRUE(enabled(CommandId::MakeMask));
    w->dispatch(CommandId::MakeMask);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_EQ(w->toolHost().tool()->className(), std::string("mask"));
    EXPECT_EQ(w->operationText(), QString("Maskierung erzeugen"));
    EXPECT_TRUE(state.picture.hasMask());
    // The command puts the outline into the mask at once, before any click.
    EXPECT_EQ(countBits(state.picture), 12) << "the outline";
    clickAt(2, 2);
    // Fills the inside of the square: 12 + 4 = 16.
    EXPECT_EQ(countBits(state.picture), 16);
    clickAt(0, 5);
    // Fills the outside: 16 + 20 = 36.
    EXPECT_EQ(countBits(state.picture), 36);
    QTest::mouseClick(w->canvas(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_EQ(w->operationText(), QString());
}

TEST_F(MaskFixture, EscStopsTheWandBetweenGenerations) {
    newGreyPicture();
    clickButton(button::Wand);
    ASSERT_TRUE(w->toolHost().running());
    // Posted, not sent: the event waits in the queue until the wand lets events through during its
    // growth. Sent directly, it would reach the tool before the click and end it. The queue owns
    // and deletes the event.
    QCoreApplication::postEvent(w->canvas(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    clickAt(3, 3);
    EXPECT_EQ(countBits(state.picture), 1) << "stopped after the seed";
    EXPECT_TRUE(w->toolHost().running()) << "the Esc only stopped the growth";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The mask holds just the seed, so removing the connected part brings the count to 0, and the
    // next click can grow undisturbed to 36.
    clickAt(3, 3);  // a pixel inside: removes what is connected and inside
    EXPECT_EQ(countBits(state.picture), 0);
    clickAt(0, 0);
    EXPECT_EQ(countBits(state.picture), 36);
    QTest::mouseClick(w->canvas(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_FALSE(w->toolHost().running());
}

TEST_F(MaskFixture, MaskCommandDrawsTheDrawingsOwnOutlines) {
    newGreyPicture();
    // A line across the 6x6 picture from (0, 3) to (5, 3), drawn by the renderer.
    vector::VectorObject line;
    line.kind = 1;
    line.pointCount = 2;
    line.points[0] = {0.0f, 3.0f};
    line.points[1] = {5.0f, 3.0f};
    state.drawing.appendObject(line);
    w->dispatch(CommandId::MakeMask);
    ASSERT_TRUE(w->toolHost().running());
    // The line covers row 3 over the full width, 6 pixels, and so cuts the picture in two.
    EXPECT_EQ(countBits(state.picture), 6) << "one row of outline";
    clickAt(1, 1);  // fills the part above the line
    // Rows 0 to 2 hold 3 x 6 = 18 pixels. The line stops the fill, so the 12 pixels of rows 4 and
    // 5 stay out of the mask.
    EXPECT_EQ(countBits(state.picture), 6 + 18);
}
