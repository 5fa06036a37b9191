/*
 * Drives the picture commands through a real main window and checks the picture, the menus and the
 * canvas afterwards. Most tests fill a picture with a known pattern, copy it, dispatch a command
 * and compare the result with the copy or with what the core function makes of it directly.
 * Dialogs and questions are answered by scripted services: a handler works the dialog's controls
 * by object name and returns its result, and a list supplies the answers. The system clipboard is
 * shared by the tests, so the fixture empties it before building each window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/display/view.h"
#include "core/document/clipboard_dib.h"
#include "core/processing/colourise.h"
#include "core/processing/convert.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"
#include "core/processing/tone.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/menus.h"
#include "gui/gui_app.h"
#include "gui/picture/picture_clipboard.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;
using C = shell::CommandId;
using document::Picture;
using document::PictureType;

namespace {

// Bytes of a row that hold pixels (the padding is left out of comparisons).
size_t usedRowBytes(const Picture& p) {
    // Rounds up for one-bit pictures: 13 pixels need (13 + 7) / 8 = 2 bytes. True colour takes
    // three bytes a pixel, so 13 pixels fill 39.
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            return (p.width() + 7) / 8;
        case PictureType::TrueColour:
            return 3 * size_t(p.width());
        default:
            return p.width();
    }
}

// Same type, size, pixels and (for palette pictures) palette.
::testing::AssertionResult samePicture(const Picture& a, const Picture& b) {
    // Two empty pictures count as different, so a command that loses the picture cannot pass by
    // matching another lost one.
    if (!a.hasPicture || !b.hasPicture) return ::testing::AssertionFailure() << "no picture";
    // Has to come before the pixel loops, which use the size of a for both pictures.
    if (a.pictureType != b.pictureType || a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure()
               << "type/size " << int(a.pictureType) << " " << a.width() << "x" << a.height()
               << " vs " << int(b.pictureType) << " " << b.width() << "x" << b.height();
    const size_t n = usedRowBytes(a);
    for (size_t y = 0; y < a.height(); ++y) {
        for (size_t i = 0; i < n; ++i) {
            uint8_t va = a.pictureRow(y)[i], vb = b.pictureRow(y)[i];
            // The last byte of a one-bit row may hold unused low bits. At width 13 five bits
            // count, and 0xFF shifted left by 8 - 5 = 3 gives the mask 0xF8. Widths divisible by 8
            // must skip this, because a shift by 8 would mask out the whole byte.
            if (a.pictureType == PictureType::BlackWhite && i == n - 1 && a.width() % 8) {
                const uint8_t keep = uint8_t(0xFF << (8 - a.width() % 8));
                va &= keep;
                vb &= keep;
            }
            if (va != vb)
                return ::testing::AssertionFailure()
                       << "row " << y << " byte " << i << ": " << int(va) << " vs " << int(vb);
        }
    }
    // The palette is compared for palette pictures alone; for the other types a difference there
    // goes unreported.
    if (a.pictureType == PictureType::Palette) {
        for (size_t i = 0; i < 256; ++i) {
            const auto ea = a.paletteEntry(i), eb = b.paletteEntry(i);
            if (ea.red != eb.red || ea.green != eb.green || ea.blue != eb.blue)
                return ::testing::AssertionFailure() << "palette entry " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// The window works on state and ui by reference. Both are declared before it, so they are
// destroyed after it; keep that order when adding members.
struct PictureFixture : ::testing::Test {
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    // Progress object for the core functions called directly, separate from the progress window
    // that the commands use.
    common::Progress quiet;

    void SetUp() override {
        vistarel::testing::guiApplication();
        // The clipboard outlives a single test. A picture left there would enable Paste in a
        // window that is expected to start without it.
        QGuiApplication::clipboard()->clear();
        w = std::make_unique<MainWindow>(state, ui);
        w->resize(900, 700);
        w->show();
        // Lets the show and resize events take effect, so that the canvas has its real size before
        // a zoom is fitted to it.
        QApplication::processEvents();
    }

    // A picture with a pattern in every pixel (and a palette that is no grey ramp).
    void makePicture(PictureType type, uint32_t width, uint32_t height) {
        // Writes the picture behind the window's back, which is why the zoom and the menu state
        // have to be refreshed at the end. An ASSERT in here leaves this helper and not the
        // calling test.
        Picture& p = state.picture;
        document::freePicture(p);
        ASSERT_TRUE(document::newPicture(p, type, width, height));
        for (size_t y = 0; y < height; ++y) {
            uint8_t* row = p.pictureRow(y);
            // Neighbouring bytes and rows differ, so shifted or mirrored pixels show up: row 1,
            // byte 2 becomes 53 + 58 + 7 = 118. Larger sums wrap at 256.
            for (size_t i = 0; i < usedRowBytes(p); ++i) row[i] = uint8_t(y * 53 + i * 29 + 7);
        }
        // The values wrap at 256 as well: entry 100 gets 188, 155 and 45. Unequal components keep
        // the palette from passing for a grey one.
        if (type == PictureType::Palette)
            for (size_t i = 0; i < 256; ++i)
                p.setPaletteEntry(i, uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1));
        // Starts out unmodified, so a set flag after a command is that command's doing.
        p.pictureModified = false;
        w->fitZoom();
        w->updateMenuState();
    }

    // Goes through the tool palette's button, so the tests use the same path as a user's click and
    // not a direct call to the undo code.
    void clickUndo() { w->palette().click(button::Undo, false); }
};

// ---- Operations ---------------------------------------------------------------------------

struct OperationCase {
    // One row of the table: the command to dispatch, the picture type to try it on, the direct
    // call that yields the expected picture, and whether an undo copy must be left behind.
    CommandId id;
    PictureType type;
    std::function<void(Picture&, common::Progress&)> core;  // the same operation, directly
    bool undoable;
};

// Runs each operation twice, once directly on a copy and once as a menu command on the window's
// picture, and demands equal pixels. The pixel arithmetic itself is not checked here, since both
// sides share it; what is tested is that the command picks the right function and arguments and
// tidies up.
TEST_F(PictureFixture, EachOperationDoesWhatItsCoreFunctionDoes) {
    namespace p = processing;
    // The colouring commands use the paint colour as the picture type leaves it.
    const uint32_t& paint = state.paintColour;
    // The colouring rows hold a reference to the paint colour and read it when the direct call
    // runs. That is after makePicture has refreshed the window, so both sides work with the same
    // colour.
    const OperationCase cases[] = {
        {C::Sharpen, PictureType::Grey,
         [](Picture& q, auto& pr) {
             EXPECT_TRUE(p::filterCommand(q, p::FilterKind::Sharpen, pr).isDone());
         },
         true},
        {C::Soften, PictureType::TrueColour,
         [](Picture& q, auto& pr) {
             EXPECT_TRUE(p::filterCommand(q, p::FilterKind::Mean, pr).isDone());
         },
         true},
        {C::MedianFilter, PictureType::Grey,
         [](Picture& q, auto& pr) {
             EXPECT_TRUE(p::filterCommand(q, p::FilterKind::Median, pr).isDone());
         },
         true},
        {C::EdgeDetect, PictureType::TrueColour,
         [](Picture& q, auto& pr) {
             EXPECT_TRUE(p::filterCommand(q, p::FilterKind::Edge, pr).isDone());
         },
         true},
        {C::Invert, PictureType::BlackWhite,
         [](Picture& q, auto&) { EXPECT_TRUE(p::invertCommand(q).isDone()); }, true},
        {C::Invert, PictureType::Palette,
         [](Picture& q, auto&) { EXPECT_TRUE(p::invertCommand(q).isDone()); }, false},
        {C::EqualiseHistogram, PictureType::TrueColour,
         [](Picture& q, auto& pr) { EXPECT_TRUE(p::equaliseCommand(q, pr).isDone()); }, true},
        {C::MirrorHorizontal, PictureType::BlackWhite,
         [](Picture& q, auto&) {
             EXPECT_TRUE(p::mirrorCommand(q, p::MirrorAxis::Horizontal).isDone());
         },
         true},
        {C::MirrorVertical, PictureType::Palette,
         [](Picture& q, auto&) {
             EXPECT_TRUE(p::mirrorCommand(q, p::MirrorAxis::Vertical).isDone());
         },
         true},
        {C::Rotate90, PictureType::TrueColour,
         [](Picture& q, auto& pr) { EXPECT_TRUE(p::rotateCommand(q, pr).isDone()); }, false},
        {C::ColouriseUniform, PictureType::Grey,
         [&paint](Picture& q, auto& pr) {
             EXPECT_TRUE(p::colouriseUniformCommand(q, paint, pr).isDone());
         },
         true},
        {C::ColouriseShaded, PictureType::TrueColour,
         [&paint](Picture& q, auto& pr) {
             EXPECT_TRUE(p::colouriseShadedCommand(q, paint, pr).isDone());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.id));
        state.paintColour = p::colourValue(200, 40, 90);
        // The odd width of 13 leaves three unused bits in a one-bit row, and unequal sides make a
        // wrong rotation visible by its size alone.
        makePicture(c.type, 13, 7);
        // Both copies must be taken before the dispatch, which changes the picture in place.
        const Picture original = state.picture;
        Picture expected = state.picture;
        c.core(expected, quiet);
        ASSERT_TRUE(w->action(c.id)->isEnabled());
        w->dispatch(c.id);
        EXPECT_TRUE(samePicture(state.picture, expected));
        // Guards against an operation that does nothing: without this check, two unchanged
        // pictures would agree and pass.
        EXPECT_FALSE(samePicture(state.picture, original));
        EXPECT_TRUE(state.picture.pictureModified);
        // Inverting a palette picture and rotating are the two rows that must leave no undo copy;
        // inverting a one-bit picture does leave one.
        EXPECT_EQ(state.picture.undoValid, c.undoable);
        // Whatever was shown during the work must be gone: the operation text, the progress window
        // and the wait cursor.
        EXPECT_EQ(w->operationText(), QString());
        EXPECT_FALSE(w->progress().isOpen());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.undoable) {
            clickUndo();
            EXPECT_TRUE(samePicture(state.picture, original));
        }
    }
}

TEST_F(PictureFixture, RotationFitsTheZoomToTheTurnedPicture) {
    // A tall picture turned flat is limited by the other side of the canvas, so the fitted zoom
    // has to change. The last check confirms that, as otherwise an untouched zoom could match by
    // chance.
    makePicture(PictureType::Grey, 40, 400);
    const int before = state.view.zoom;
    w->dispatch(CommandId::Rotate90);
    EXPECT_EQ(state.picture.width(), 400u);
    EXPECT_EQ(state.picture.height(), 40u);
    EXPECT_EQ(state.view.zoom,
              display::fitZoom(400, 40, w->canvas()->clientWidth(), w->canvas()->clientHeight()));
    EXPECT_NE(state.view.zoom, before);
}

TEST_F(PictureFixture, EscDuringAFilterPutsThePictureBack) {
    makePicture(PictureType::Grey, 16, 60);
    const Picture original = state.picture;
    // Esc pressed once the progress window shows (the main window stays the active one here, so
    // its own Esc shortcut must not take the key); the guard takes it as the cancel request.
    bool pressed = false;
    // The dispatch below does not return until the filter ends, so the key press is queued
    // beforehand. The timer fires when the running filter lets events through, and by then the
    // progress window can be found by its object name.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "BAR" || !top->isVisible()) continue;
            QTest::keyClick(top, Qt::Key_Escape);
            pressed = true;
        }
    });
    w->dispatch(CommandId::MedianFilter);
    EXPECT_TRUE(samePicture(state.picture, original));
    // Cancelling restores the picture itself, so nothing is left for Undo to bring back.
    EXPECT_FALSE(state.picture.undoValid);
    // Shows that the key really reached a visible progress window, which separates a missed key
    // from a cancel request that was ignored.
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(w->progress().isOpen());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each type is tried with the same twelve commands. Changing one rule means changing one digit in
// the table below.
TEST_F(PictureFixture, MenuRulesFollowThePictureType) {
    // Columns: filters, equalise, shaded, brightness, convert, rotate, invert, cut, copy.
    const CommandId ids[] = {C::Sharpen,
                             C::EdgeDetect,
                             C::Soften,
                             C::MedianFilter,
                             C::EqualiseHistogram,
                             C::ColouriseShaded,
                             C::BrightnessContrast,
                             C::ConvertPicture,
                             C::Rotate90,
                             C::Invert,
                             C::CutPicture,
                             C::CopyPicture};
    // The flags match the ids by position, so a command added to the list needs a flag at the same
    // place in each row and a larger array. In the grey row the single 0 at index 5 belongs to
    // ColouriseShaded; in the black and white row the three ones are Invert, Cut and Copy.
    struct Row {
        PictureType type;
        std::array<bool, 12> enabled;
    };
    const Row rows[] = {
        {PictureType::BlackWhite, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {PictureType::Grey, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
        {PictureType::Palette, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {PictureType::TrueColour, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // Has to run before the first makePicture, while the fixture still has no picture.
    for (CommandId id : ids)
        EXPECT_FALSE(w->action(id)->isEnabled()) << int(id) << " without a picture";
    for (const auto& row : rows) {
        makePicture(row.type, 4, 4);
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(w->action(ids[i])->isEnabled(), row.enabled[i])
                << int(ids[i]) << " type " << int(row.type);
    }
}

// ---- Brightness / contrast ------------------------------------------------------------------

QRgb canvasPixel(MainWindow& w) { return w.canvas()->framebufferForFeedback().pixel(0, 0); }

TEST_F(PictureFixture, ToneDialogAppliesItsSlidersAndPreviewsOnlyOnScreen) {
    makePicture(PictureType::Grey, 6, 5);
    // One flat value makes the pixel read from the canvas predictable. The pixels are changed
    // directly, so the canvas must be told to repaint before it is read.
    std::fill(state.picture.pixels.begin(), state.picture.pixels.end(), uint8_t(60));
    w->canvas()->requestFullRepaint();
    const Picture original = state.picture;
    const int shown = qRed(canvasPixel(*w));
    // The canvas does not show the raw 60 but its entry in the gamma table. The later screen
    // checks are therefore relative to this value and not to 60.
    ASSERT_EQ(shown, state.displayTables.gammaBlue[60]);  // shown through the screen gamma
    // Runs inside the dispatch, in place of a user at the dialog. The returned result tells the
    // command whether the dialog was accepted.
    ui.dialogHandler = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "BILDBEA");
        EXPECT_FALSE(d.findChild<QScrollBar*>("3006")->isEnabled());  // no colour offsets on grey
        auto* brightness = d.findChild<QScrollBar*>("3004");
        // The bar counts against the label: value -50 reads as 50, so stepping down makes the
        // picture brighter.
        for (int i = 0; i < 6; ++i) brightness->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(d.findChild<QLabel*>("3001")->text(), QString(" 50"));
        EXPECT_EQ(brightness->value(), -50);
        // One step down raises the gamma to 1.08, which the settings hold in hundredths as 108.
        d.findChild<QScrollBar*>("3014")->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(d.findChild<QLabel*>("3013")->text(), QString("1.08"));
        d.findChild<QPushButton*>("3012")->click();  // Test: the screen changes, the picture not
        EXPECT_GT(qRed(canvasPixel(*w)), shown + 90);
        // The preview must stay on the canvas. If it touched the picture, accepting the dialog
        // would apply the tone a second time.
        EXPECT_TRUE(samePicture(state.picture, original));
        d.findChild<QPushButton*>("3002")->click();
        return d.result();
    };
    w->dispatch(CommandId::BrightnessContrast);
    // The same settings as the sliders were left at, applied directly to the untouched copy, give
    // the picture the command has to produce.
    processing::ToneSettings s;
    s.brightness = 50;
    s.gamma = 108;
    Picture expected = original;
    ASSERT_EQ(processing::applyTone(expected, s, quiet), common::Outcome::done());
    EXPECT_TRUE(samePicture(state.picture, expected));
    EXPECT_TRUE(state.picture.pictureModified);
    EXPECT_EQ(ui.dialogsRun, std::vector<QString>{"BILDBEA"});
    // Undo has to bring back the screen as well as the pixels, so a preview left on the canvas
    // would show up here.
    clickUndo();
    EXPECT_TRUE(samePicture(state.picture, original));
    EXPECT_EQ(qRed(canvasPixel(*w)), shown);  // preview gone
}

// Two refusals in one test: cancelling after a preview restores the screen, and a palette picture
// with a mask never gets as far as the dialog.
TEST_F(PictureFixture, ToneDialogCancelAndPaletteWithMask) {
    makePicture(PictureType::TrueColour, 5, 5);
    const Picture original = state.picture;
    const QRgb shown = canvasPixel(*w);
    ui.dialogHandler = [&](QDialog& d) {
        d.findChild<QScrollBar*>("3005")->triggerAction(QAbstractSlider::SliderPageStepSub);
        d.findChild<QScrollBar*>("3006")->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // The colour offset bar also counts downwards: one step down reads as 1.
        EXPECT_EQ(d.findChild<QLabel*>("3009")->text(), QString("  1"));
        d.findChild<QPushButton*>("3012")->click();
        EXPECT_NE(canvasPixel(*w), shown);
        // Leaves through Cancel after the preview has been shown, so the window has to repaint the
        // canvas from the unchanged picture.
        d.findChild<QPushButton*>("3003")->click();
        return d.result();
    };
    w->dispatch(CommandId::BrightnessContrast);
    EXPECT_TRUE(samePicture(state.picture, original));
    EXPECT_EQ(canvasPixel(*w), shown);

    makePicture(PictureType::Palette, 5, 5);
    // The mask is set directly and covers the whole picture, which is enough for the command to
    // refuse.
    state.picture.maskState = 1;
    std::fill(state.picture.maskBits.begin(), state.picture.maskBits.end(), uint8_t(0xFF));
    // The first half ran a dialog, so the list is emptied; otherwise the check that none ran would
    // fail.
    ui.dialogsRun.clear();
    w->dispatch(CommandId::BrightnessContrast);
    EXPECT_TRUE(ui.dialogsRun.empty());
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, QString(msg::kPaletteMasked));
    EXPECT_EQ(ui.messages.back().icon, BoxIcon::Warning);
}

// ---- Conversion -----------------------------------------------------------------------------

template <class T>
T* child(QDialog& d, int id) {
    // Controls carry their number as object name, so id 9001 is looked up as "9001". A missing
    // control, or one of another widget type, is reported with its number.
    T* c = d.findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// The four radio buttons stand for the target types: 9001 is black and white, 9002 grey, 9003
// palette and 9004 true colour. The type the picture already has is greyed out.
TEST_F(PictureFixture, ConvertDialogOffersTheTargetsOfTheTypeAndConverts) {
    makePicture(PictureType::TrueColour, 9, 6);
    // The expected picture is converted from a copy before the command replaces the type and the
    // pixels.
    Picture expected = state.picture;
    ASSERT_EQ(processing::convertPicture(expected, PictureType::Palette, {}, quiet),
              common::Outcome::done());
    ui.dialogHandler = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "BILDKONV");
        EXPECT_EQ(child<QLabel>(d, 9000)->text(), QString("24-Bit Echtfarbbild"));
        EXPECT_TRUE(child<QRadioButton>(d, 9001)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, 9003)->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(d, 9004)->isEnabled());
        child<QRadioButton>(d, 9003)->setChecked(true);
        child<QPushButton>(d, 9006)->click();
        return d.result();
    };
    // Set by hand so that the check after the command means something: converting has to drop an
    // undo copy that belongs to the old type.
    state.picture.undoValid = true;
    w->dispatch(CommandId::ConvertPicture);
    EXPECT_TRUE(samePicture(state.picture, expected));
    EXPECT_FALSE(state.picture.undoValid);
    EXPECT_TRUE(state.picture.pictureModified);
    EXPECT_EQ(w->operationText(), QString());

    // Grey offers S/W and true colour only.
    makePicture(PictureType::Grey, 4, 4);
    ui.dialogHandler = [&](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, 9000)->text(), QString("8-Bit Graustufenbild"));
        EXPECT_TRUE(child<QRadioButton>(d, 9001)->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(d, 9002)->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(d, 9003)->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(d, 9004)->isEnabled());
        // Cancels this time, so the grey picture must come back unchanged.
        child<QPushButton>(d, 9005)->click();
        return d.result();
    };
    const Picture grey = state.picture;
    w->dispatch(CommandId::ConvertPicture);
    EXPECT_TRUE(samePicture(state.picture, grey));
}

// Going from a palette to black and white takes two steps, grey first and then the dither dialog.
// The expected picture follows the same path with the size and screen chosen below.
TEST_F(PictureFixture, PaletteToBlackWhiteAsksSizeAndScreen) {
    makePicture(PictureType::Palette, 6, 4);
    Picture expected = state.picture;
    ASSERT_EQ(processing::paletteToGrey(expected), common::Outcome::done());
    ASSERT_EQ(processing::greyToBlackWhite(expected, 12, 8, processing::ScreenType::Bayer, quiet),
              common::Outcome::done());
    ui.dialogHandler = [&](QDialog& d) {
        // One handler serves both dialogs and tells them apart by object name. The first call ends
        // here; the second goes on to the size fields.
        if (d.objectName() == "BILDKONV") {
            child<QPushButton>(d, 9006)->click();  // S/W is checked from the start
            return d.result();
        }
        EXPECT_EQ(d.objectName(), "BILDRAST");
        // The grey step is already done when the second dialog opens, which is why cancelling
        // there, tested further down, cannot give the palette or colours back.
        EXPECT_EQ(state.picture.pictureType, PictureType::Grey);  // first step done
        auto* width = child<QLineEdit>(d, 13001);
        auto* height = child<QLineEdit>(d, 13000);
        EXPECT_EQ(width->text(), QString("   6"));
        EXPECT_EQ(height->text(), QString("   4"));
        EXPECT_FALSE(height->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(d, 13008)->isChecked());
        // A typed 0 is refused and the dialog stays.
        width->selectAll();
        QTest::keyClicks(width, "0");
        child<QPushButton>(d, 13002)->click();
        EXPECT_EQ(ui.messages.back().text, QString(msg::kConvertSizeRange));
        // The message alone would not prove that the dialog is still open; the result must not be
        // Accepted either.
        EXPECT_NE(d.result(), QDialog::Accepted);
        width->selectAll();
        QTest::keyClicks(width, "12");
        // The height follows the picture's 6 to 4 ratio: 12 * 4 / 6 = 8.
        EXPECT_EQ(height->text(), QString("   8"));  // proportional
        EXPECT_EQ(width->text(), QString("12"));     // not rewritten by the height's change
        // Selects the Bayer screen in place of the preset 13008, to match the direct call above.
        child<QRadioButton>(d, 13006)->setChecked(true);
        child<QPushButton>(d, 13002)->click();
        return d.result();
    };
    w->dispatch(CommandId::ConvertPicture);
    // Checks the order too: the type is asked first, then the size and screen.
    EXPECT_EQ(ui.dialogsRun, (std::vector<QString>{"BILDKONV", "BILDRAST"}));
    EXPECT_TRUE(samePicture(state.picture, expected));

    // Cancelling the dither dialog leaves the picture grey.
    makePicture(PictureType::TrueColour, 5, 3);
    ui.dialogHandler = [&](QDialog& d) {
        if (d.objectName() == "BILDKONV") {
            child<QPushButton>(d, 9006)->click();
        } else {
            // Without "Proportional" the height is the user's own.
            child<QCheckBox>(d, 13009)->setChecked(false);
            EXPECT_TRUE(child<QLineEdit>(d, 13000)->isEnabled());
            child<QPushButton>(d, 13003)->click();
        }
        return d.result();
    };
    w->dispatch(CommandId::ConvertPicture);
    EXPECT_EQ(state.picture.pictureType, PictureType::Grey);
    EXPECT_EQ(state.picture.width(), 5u);
    // The grey step stands although the second dialog was cancelled, so Undo must not offer a copy
    // of the colour picture.
    EXPECT_FALSE(state.picture.undoValid);
}

// ---- Clipboard ------------------------------------------------------------------------------

// Puts only one form of a mime block on the clipboard.
void offerOnly(const QMimeData& from, const QString& format) {
    // Not deleted here, because the clipboard takes ownership of the mime object handed to
    // setMimeData.
    auto* data = new QMimeData;
    // The word "image" is a marker of these tests and not a mime type: it picks Qt's own image
    // object, while the other names pick raw bytes.
    if (format == "image")
        data->setImageData(from.imageData());
    else
        data->setData(format, from.data(format));
    QGuiApplication::clipboard()->setMimeData(data);
}

// Copies each picture type once and pastes it back from each of the four forms alone. That way one
// working form cannot hide a broken one, as it could if all of them stayed on offer.
TEST_F(PictureFixture, CopyThenPasteGivesThePictureBackFromEveryForm) {
    // The widths give rows of 2, 7, 5 and 9 used bytes, none a multiple of four, so a mistake in
    // row padding shifts pixels and is caught.
    const std::pair<PictureType, uint32_t> pictures[] = {{PictureType::BlackWhite, 13},
                                                         {PictureType::Grey, 7},
                                                         {PictureType::Palette, 5},
                                                         {PictureType::TrueColour, 3}};
    for (const auto& [type, width] : pictures) {
        makePicture(type, width, 5);
        const Picture original = state.picture;
        EXPECT_FALSE(w->action(CommandId::PastePicture)->isEnabled());
        w->dispatch(CommandId::CopyPicture);
        EXPECT_TRUE(w->action(CommandId::PastePicture)->isEnabled());
        EXPECT_TRUE(samePicture(state.picture, original));  // copy leaves the picture
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        ASSERT_TRUE(copied->hasFormat(kPictureMimeType));
        ASSERT_TRUE(copied->hasFormat("image/bmp"));
        ASSERT_TRUE(copied->hasFormat("image/png"));
        ASSERT_TRUE(copied->hasImage());
        // The mime object from the clipboard goes away once other data is put there, so its
        // contents are moved to a local one before the first form is offered.
        QMimeData saved;
        for (const QString& f :
             {QString(kPictureMimeType), QString("image/bmp"), QString("image/png")})
            saved.setData(f, copied->data(f));
        saved.setImageData(copied->imageData());
        for (const QString& form : {QString(kPictureMimeType), QString("image/bmp"),
                                    QString("image/png"), QString("image")}) {
            SCOPED_TRACE(form.toStdString() + " type " + std::to_string(int(type)));
            offerOnly(saved, form);
            // A small grey picture takes the place of the original, so a paste that does nothing
            // cannot pass. It also makes the command ask its question.
            makePicture(PictureType::Grey, 2, 2);
            // Undo must not reach back to the picture that the paste replaced, so a valid copy is
            // faked here and has to be gone afterwards.
            state.picture.undoValid = true;
            ui.answers = {true};
            w->dispatch(CommandId::PastePicture);
            EXPECT_EQ(ui.messages.back().text, QString(msg::kDeletePicture));
            EXPECT_EQ(ui.messages.back().icon, BoxIcon::Warning);
            EXPECT_TRUE(samePicture(state.picture, original));
            EXPECT_TRUE(state.picture.pictureModified);
            EXPECT_FALSE(state.picture.undoValid);
        }
        // Empties the clipboard for the next type, whose first check expects Paste to be greyed.
        QGuiApplication::clipboard()->clear();
    }
}

// Images from other programs arrive as Qt images of various formats, and the paste has to choose a
// type from their content: one with an alpha channel becomes true colour, a grey ramp grey, and a
// two-colour image black and white.
TEST_F(PictureFixture, ForeignImagesPasteAsTheNearestPictureType) {
    QImage rgba(2, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(255, 0, 0, 255));
    rgba.setPixel(1, 0, qRgba(0, 0, 0, 0));  // transparent: laid over white
    QGuiApplication::clipboard()->setImage(rgba);
    EXPECT_TRUE(w->action(CommandId::PastePicture)->isEnabled());
    w->dispatch(CommandId::PastePicture);  // no picture yet: no question
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(state.picture.hasPicture);
    EXPECT_EQ(state.picture.pictureType, PictureType::TrueColour);
    const uint8_t* row = state.picture.pictureRow(0);
    // Pixels are stored as blue, green, red. The red pixel is therefore 0, 0, 255, and the
    // transparent one, laid over white, is 255 three times.
    EXPECT_EQ((std::array<int, 6>{row[0], row[1], row[2], row[3], row[4], row[5]}),
              (std::array<int, 6>{0, 0, 255, 255, 255, 255}));
    const auto h = document::readBitmapHeader(state.picture.bitmapInfo);
    EXPECT_GT(h.xPixelsPerMetre, 0);

    // An indexed image whose 256 colours form an even ramp must be recognised as grey and not kept
    // as a palette picture.
    QImage greyRamp(3, 2, QImage::Format_Indexed8);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i) ramp << qRgb(i, i, i);
    greyRamp.setColorTable(ramp);
    greyRamp.fill(77);
    // Differs from the stored form in two ways: the lowest bit is the leftmost pixel, and index 0
    // is white. The paste has to turn the bit order and map the colours, not just copy bytes.
    QImage mono(10, 1, QImage::Format_MonoLSB);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(2, 0, 1);
    // The one-bit image has to stay last, because the checks after the loop read the picture it
    // leaves.
    const std::pair<QImage, PictureType> cases[] = {{greyRamp, PictureType::Grey},
                                                    {mono, PictureType::BlackWhite}};
    for (const auto& [img, type] : cases) {
        QGuiApplication::clipboard()->setImage(img);
        ui.answers = {true};
        w->dispatch(CommandId::PastePicture);
        EXPECT_EQ(state.picture.pictureType, type);
        EXPECT_EQ(state.picture.width(), uint32_t(img.width()));
    }
    // 0xDF is 1101 1111 in binary: the leftmost pixel is the highest bit, a set bit is white, and
    // the third pixel is the black one.
    EXPECT_EQ(state.picture.pictureRow(0)[0], 0xDF);  // pixel 2 black, the others white
    // Ten pixels reach two bits into the second byte; the mask ignores the six unused ones.
    EXPECT_EQ(state.picture.pictureRow(0)[1] & 0xC0, 0xC0);
}

// A PNG on the clipboard is read by our own reader: 16-bit grey stays a grey picture.
TEST_F(PictureFixture, PastedPngIsReadLikeAFile) {
    QImage grey(4, 2, QImage::Format_Grayscale16);
    // Both bytes of each value are equal, so the 8-bit result is easy to predict: x = 3, y = 1
    // gives 0xC0C0 + 0x0101 = 0xC1C1, and from that 0xC1.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            reinterpret_cast<uint16_t*>(grey.scanLine(y))[x] = uint16_t(x * 0x4040 + y * 0x0101);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(w->action(CommandId::PastePicture)->isEnabled());
    w->dispatch(CommandId::PastePicture);
    ASSERT_TRUE(state.picture.hasPicture);
    EXPECT_EQ(state.picture.pictureType, PictureType::Grey);
    EXPECT_EQ(state.picture.width(), 4u);
    EXPECT_EQ(state.picture.pictureRow(1)[3], 0xC1);  // 0xC1C1 rounded to 8 bits

    // Without pHYs (the chunk cut out whole) the picture gets the program's 300 dpi.
    const qsizetype phys = png.indexOf("pHYs");
    // The name is preceded by the chunk's four length bytes, and a missing chunk gives -1. Either
    // way a position of 4 or less must stop the test before bytes are cut out.
    ASSERT_GT(phys, 4);
    // A PNG chunk is its length, name, data and checksum: 4 + 4 + 9 + 4 = 21 bytes here. Cutting
    // out any other number would break the chunks that follow.
    png.remove(phys - 4, 4 + 4 + 9 + 4);
    auto* bare = new QMimeData;
    bare->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(bare);
    // The first paste left a picture, so this one asks before replacing it.
    ui.answers = {true};
    w->dispatch(CommandId::PastePicture);
    ASSERT_EQ(state.picture.pictureType, PictureType::Grey);
    EXPECT_EQ(document::readBitmapHeader(state.picture.bitmapInfo).xPixelsPerMetre,
              document::kDefaultPixelsPerMetre);
}

TEST_F(PictureFixture, DamagedBlockIsRefusedAndThePictureStays) {
    makePicture(PictureType::Grey, 4, 4);
    const Picture original = state.picture;
    vistarel::common::ByteBlock block;
    // Starts from a valid block and spoils one field, so the refusal can come from nothing else.
    ASSERT_TRUE(document::packPicture(original, block));
    // Offset 14 is the bit count in the bitmap header. Four pixels of 32 bits would need 16 bytes
    // a row, while the block holds rows of an 8-bit picture.
    common::putLE16(block.data() + 14, 32);  // 32 bits a pixel: the rows are far too short
    auto* data = new QMimeData;
    data->setData(kPictureMimeType,
                  QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    ui.answers = {true};
    w->dispatch(CommandId::PastePicture);
    // The user's consent is not enough to lose the picture: the old one has to stay until the new
    // one has been read.
    EXPECT_TRUE(samePicture(state.picture, original));
    EXPECT_EQ(ui.messages.back().text, QString(msg::kClipboardUnreadable));
    // The operation text must be cleared on the failing path as well.
    EXPECT_EQ(w->operationText(), QString());

    // Declining the question keeps the picture too.
    QGuiApplication::clipboard()->setImage(QImage(3, 3, QImage::Format_RGB32));
    // The image is readable this time, so the refusal alone has to keep the picture.
    ui.answers = {false};
    w->dispatch(CommandId::PastePicture);
    EXPECT_TRUE(samePicture(state.picture, original));
}

// Follows one picture through Cut, Undo and Paste. After a cut the clipboard holds the one
// remaining copy, and Undo must not bring back an earlier state.
TEST_F(PictureFixture, CutFreesThePictureAndUndoThenDoesNothing) {
    makePicture(PictureType::TrueColour, 6, 3);
    // Without a valid undo copy before the cut, the check that Cut drops it would prove nothing.
    w->dispatch(CommandId::Invert);  // leaves an undo copy
    ASSERT_TRUE(state.picture.undoValid);
    const Picture inverted = state.picture;
    w->dispatch(CommandId::CutPicture);
    EXPECT_FALSE(state.picture.hasPicture);
    EXPECT_FALSE(state.picture.undoValid);
    EXPECT_FALSE(w->action(CommandId::CopyPicture)->isEnabled());
    EXPECT_TRUE(w->action(CommandId::PastePicture)->isEnabled());
    clickUndo();
    // With the undo copy gone the button has nothing to restore, and the window stays empty.
    EXPECT_FALSE(state.picture.hasPicture);
    w->dispatch(CommandId::PastePicture);
    // The paste returns the inverted picture, that is the state at the time of the cut and not the
    // one before the inversion.
    EXPECT_TRUE(samePicture(state.picture, inverted));
    QGuiApplication::clipboard()->clear();
    // The test refreshes nothing by hand here, so the Paste entry has to follow the clipboard
    // itself.
    EXPECT_FALSE(w->action(CommandId::PastePicture)->isEnabled());
}

}  // namespace
