/*
 * Drives the tool palette with simulated clicks and keys and checks three things together: which
 * buttons look pressed, whether a tool runs in the tool host, and what changed in the shared
 * state. A probe tool stands in where the routing of events matters; the real brush and magnifier
 * are used for painting and cursors. Settings dialogs run inside the click that opens them, so a
 * test sets its handler or colour answer first and looks at the state afterwards.
 */
#include "gui/tools/tool_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "gui/canvas/canvas_widget.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;

namespace {

// A tool that records what reaches it and draws one XOR rectangle while it runs.
struct ProbeTool : tools::Tool {
    std::vector<tools::ToolEvent> events;
    bool ended = false;
    bool doubleClicks = false;
    const char* className() const override { return "probe"; }
    bool wantsDoubleClicks() const override { return doubleClicks; }
    // Exclusive-or drawing undoes itself when repeated, so end() must draw exactly this rectangle
    // again. The recorder's list of shown shapes is then empty.
    void start(tools::ToolContext& ctx) override { ctx.feedback.xorRect(1, 1, 5, 5); }
    void handle(const tools::ToolEvent& e, tools::ToolContext&) override { events.push_back(e); }
    void end(tools::ToolContext& ctx) override {
        ctx.feedback.xorRect(1, 1, 5, 5);
        ended = true;
    }
};

// Starts without a picture; tests that need one call newGreyPicture() first.
struct PaletteFixture : vistarel::testing::WindowFixture {};

}  // namespace

TEST_F(PaletteFixture, ToolGetsClicksOnOtherButtonsAndKeepsItsButtonPressed) {
    tools::RecordingFeedback rec;
    // A second host on the window's canvas, so that the feedback can be recorded. It is not wired
    // to the palette: onEnded has to release the button, and the test presses Brush by hand before
    // start(). rec is declared first and so outlives the host.
    ToolHost host(state, w->canvas(), rec);
    host.onEnded = [&](int b) { w->palette().releaseButton(b); };
    auto tool = std::make_unique<ProbeTool>();
    // The host takes ownership in start(), so this pointer may be used only while the tool is
    // still alive, which here means before Esc.
    ProbeTool* probe = tool.get();
    tool->button = button::Brush;
    w->palette().press(button::Brush);
    host.start(std::move(tool));
    EXPECT_EQ(rec.shown.size(), 1u);
    clickButton(button::Rectangle);
    EXPECT_FALSE(w->palette().pressed(button::Rectangle));
    ASSERT_EQ(probe->events.size(), 2u);  // press and release went to the tool
    EXPECT_EQ(probe->events[0].kind, tools::ToolEvent::Kind::Press);
    EXPECT_TRUE(w->palette().pressed(button::Brush));
    // A double click reaches a tool without double clicks as a second press.
    QTest::mouseDClick(w->canvas(), Qt::LeftButton, {}, QPoint(10, 10));
    bool sawDouble = false;
    for (const auto& e : probe->events) sawDouble |= e.kind == tools::ToolEvent::Kind::DoubleClick;
    EXPECT_FALSE(sawDouble);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(host.running());
    EXPECT_FALSE(w->palette().pressed(button::Brush));
    EXPECT_TRUE(rec.shown.empty());  // no exclusive-or residue
}

TEST_F(PaletteFixture, RightButtonEndsTheToolAndCommandsEndItFirst) {
    auto tool = std::make_unique<ProbeTool>();
    tool->button = button::Pipette;
    w->toolHost().start(std::move(tool));
    QTest::mouseClick(w->canvas(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_FALSE(w->toolHost().running());
    w->toolHost().start(std::make_unique<ProbeTool>());
    // The tool must be gone once dispatch() returns, whatever the command itself does.
    w->dispatch(CommandId::Preview);
    EXPECT_FALSE(w->toolHost().running());
}

TEST_F(PaletteFixture, ButtonWithoutPictureStaysPressedUntilButtonUp) {
    // Press and release are sent separately because the state between them is what counts;
    // clickButton would show the end alone.
    QTest::mousePress(w->palette().widget(button::Pipette), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w->palette().pressed(button::Pipette));
    QTest::mouseRelease(w->palette().widget(button::Pipette), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->palette().pressed(button::Pipette));
}

TEST_F(PaletteFixture, HelpModeClickShowsContextAndDoesNotUndo) {
    newGreyPicture();
    document::saveUndo(state.picture);
    state.picture.pixels[0] = 1;
    w->enterHelpMode();
    clickButton(button::Undo);
    EXPECT_EQ(w->lastHelpContext(), 222);
    EXPECT_EQ(state.picture.pixels[0], 1);
    EXPECT_TRUE(state.picture.undoValid);
    // The first click used up the help mode, so the same click now undoes: the pixel goes from 1
    // back to 0xFF and the undo copy is spent.
    clickButton(button::Undo);
    EXPECT_EQ(state.picture.pixels[0], 0xFF);
    EXPECT_FALSE(state.picture.undoValid);
}

TEST_F(PaletteFixture, ColourChoices) {
    ui.colourAnswer = 0x00FF0000u;  // blue
    EXPECT_EQ(state.fillShapes, 0);
    clickButton(button::FillColour);
    EXPECT_EQ(state.fillShapes, 1);
    EXPECT_EQ(state.fillColourParam, 0x00FF0000u);
    EXPECT_FALSE(w->palette().pressed(button::FillColour));
    newGreyPicture();
    ui.colourAnswer = 0x000000FFu;  // pure red on a grey picture
    clickButton(button::PaintColour);
    // Colours are 0x00BBGGRR. On a grey picture the choice is reduced to its brightness: red
    // weighs 0.299, and 0.299 * 255 is about 76, which is 0x4C in all three bytes.
    EXPECT_EQ(state.paintColour, 0x004C4C4Cu);
}

TEST_F(PaletteFixture, SnapSwitchesStayPressedWhileOn) {
    EXPECT_TRUE(w->palette().pressed(button::SnapVertices));
    clickButton(button::SnapVertices);
    EXPECT_FALSE(state.snapVertices);
    EXPECT_FALSE(w->palette().pressed(button::SnapVertices));
    clickButton(button::SnapVertices);
    EXPECT_TRUE(w->palette().pressed(button::SnapVertices));
}

TEST_F(PaletteFixture, CtrlClickOnBrushOpensItsDialogWithoutAPicture) {
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QLineEdit*>("12007")->setText("31");
        d.accept();  // refused: size out of range, dialog stays
        // The refused accept() leaves the dialog open, so the same handler call can correct the
        // size. That is why one dialog is counted although accept() ran twice.
        d.findChild<QLineEdit*>("12007")->setText("12");
        d.findChild<QLineEdit*>("12012")->setText("80");
        d.accept();
        return d.result();
    };
    clickButton(button::Brush, Qt::ControlModifier);
    ASSERT_EQ(ui.dialogsRun.size(), 1u);
    EXPECT_EQ(ui.dialogsRun[0], QString("PINSELPAR"));
    EXPECT_EQ(ui.messages.back().text,
              QString::fromUtf8("Die Grösse des Pinsels muß zwischen 1 und 30 Pixeln liegen."));
    EXPECT_EQ(state.brushSettings.size, 12);
    EXPECT_EQ(state.brushSettings.coverage, 80);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Brush));
}

// Typing a size passes through its first digits: "20" through "2", "15" through "1". The forced
// hard rectangle of a small size must not outlive the digit that forced it.
TEST_F(PaletteFixture, SizeTypedThroughASmallValueKeepsShapeAndSoftness) {
    state.brushSettings.shape = 7;
    state.brushSettings.size = 12;
    state.brushSettings.soft = 1;
    state.spongeSettings.shape = 7;
    state.spongeSettings.size = 12;
    ui.dialogHandler = [](QDialog& d) {
        auto* size = d.findChild<QLineEdit*>(d.objectName() == "PINSELPAR" ? "12007" : "12107");
        size->setText("");
        // Typed key by key so that the dialog sees each value on the way, "2" and then "20". A
        // single setText("20") would skip the small size that forces the hard rectangle.
        QTest::keyClicks(size, d.objectName() == "PINSELPAR" ? "20" : "15");
        d.accept();
        return d.result();
    };
    clickButton(button::Brush, Qt::ControlModifier);
    EXPECT_EQ(state.brushSettings.size, 20);
    EXPECT_EQ(state.brushSettings.shape, 7);
    EXPECT_EQ(state.brushSettings.soft, 1);
    clickButton(button::Sponge, Qt::ControlModifier);
    EXPECT_EQ(state.spongeSettings.size, 15);
    EXPECT_EQ(state.spongeSettings.shape, 7);
    // Confirmed small, the rule holds: a hard rectangle.
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QLineEdit*>("12007")->setText("2");
        d.accept();
        return d.result();
    };
    clickButton(button::Brush, Qt::ControlModifier);
    EXPECT_EQ(state.brushSettings.shape, 6);
    EXPECT_EQ(state.brushSettings.soft, 0);
}

TEST_F(PaletteFixture, BrushPaintsWithUndoAndSetsModified) {
    newGreyPicture();
    state.brushSettings.shape = 6;
    state.brushSettings.size = 2;
    // Full coverage and a hard edge make the painted pixel exactly the paint colour, 0, instead of
    // a mixture with the white below.
    state.brushSettings.coverage = 100;
    state.brushSettings.soft = 0;
    state.paintColour = 0;
    clickButton(button::Brush);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_TRUE(w->palette().pressed(button::Brush));
    EXPECT_TRUE(state.picture.undoValid);
    EXPECT_TRUE(state.view.toolActive);
    tools::ToolEvent e;
    e.kind = tools::ToolEvent::Kind::Press;
    e.button = tools::MouseButton::Left;
    // The same event is sent twice since the first press does not paint yet; with one press the
    // pixel would still be 0xFF.
    w->toolHost().deliver(e);  // arms
    w->toolHost().deliver(e);  // paints at (0, 0)
    EXPECT_EQ(state.picture.pictureRow(0)[0], 0);
    EXPECT_TRUE(state.picture.pictureModified);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(state.view.toolActive);
    clickButton(button::Undo);
    EXPECT_EQ(state.picture.pictureRow(0)[0], 0xFF);
}

TEST_F(PaletteFixture, ToolsShowTheirCursorOverTheCanvas) {
    newGreyPicture();
    clickButton(button::Magnifier);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_EQ(w->canvas()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w->canvas()->cursor().hotSpot(), QPoint(11, 11));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->canvas()->cursor().shape(), Qt::ArrowCursor);
}
