/*
 * Checks text on two levels. The first test calls the rasteriser and stampText directly and
 * compares the ink in a grey picture with a PIL rendering made in a Python subprocess. The others
 * drive a main window: scripted handlers answer the dialogs, a palette click starts the pipette or
 * text tool, and presses and keys go to the running tool. Results are read back from the shared
 * state, which holds picture, colours, font and undo copy.
 */
#include "core/tools/text_tool.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/glyph_rasteriser.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

using namespace vistarel;
using namespace vistarel::gui;
using document::PictureType;

namespace {

struct InkBox {
    // The start values are inverted, so the first ink pixel replaces all four through min and max.
    // Without ink right stays -1, which the tests read as a blank picture; width() and height()
    // mean nothing then.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Reads one byte per column, so the picture must hold one byte per pixel, as Grey does. Ink in
// columns 3 to 7 gives a width of 7 - 3 + 1 = 5.
InkBox inkBox(const document::Picture& p, uint8_t background) {
    InkBox b;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x)
            if (p.pictureRow(y)[x] != background) {
                b.left = std::min<int>(b.left, x);
                b.right = std::max<int>(b.right, x);
                b.top = std::min<int>(b.top, y);
                b.bottom = std::max<int>(b.bottom, y);
            }
    return b;
}

// PIL's unsmoothed rendering of the text in the same font file (found by fontconfig) at the
// same pixel size: the ink box's width and height.
std::pair<int, int> pilInk(const std::string& family, int pixelSize, const std::string& text) {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vistarel_text_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "ink.py", out = dir / "ink.txt";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // on disk before python3 reads it.
    std::ofstream(script) << "import subprocess, sys\n"
                             "from PIL import ImageFont\n"
                             "path = subprocess.check_output(['fc-match', '-f', '%{file}', "
                             "sys.argv[1]]).decode()\n"
                             "font = ImageFont.truetype(path, int(sys.argv[2]))\n"
                             "box = font.getmask(sys.argv[3], mode='1').getbbox()\n"
                             "open(sys.argv[4], 'w').write('%d %d' % (box[2] - box[0], "
                             "box[3] - box[1]))\n";
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + family + "' " +
                            std::to_string(pixelSize) + " '" + text + "' '" + out.string() + "'";
    // ASSERT cannot be used in a function that returns a value. EXPECT records the failure and
    // goes on, so the directory is still removed.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "referee failed (python3 with PIL): " << cmd;
    // Without an output file the stream has failed before the first read and both stay -1, which
    // the caller's ASSERT_GT on the width stops.
    int w = -1, h = -1;
    std::ifstream(out) >> w >> h;
    std::filesystem::remove_all(dir);
    return {w, h};
}

}  // namespace

// DejaVu Sans through the system's fonts: the ink stays inside the turned frame (+-1 pixel)
// and its box matches PIL's rendering of the same font file within two pixels.
TEST(GlyphRasteriser, DejaVuSansAgainstPil) {
    vistarel::testing::guiApplication();
    tools::TextFont font;
    font.family = "DejaVu Sans";
    font.height = 60;
    const QFont qf = qtFontFor(font, 60, false);
    // QFontInfo names the font Qt really matched. With a substitute, the two renderings would come
    // from different font files and could not be compared.
    ASSERT_EQ(QFontInfo(qf).family(), "DejaVu Sans");
    const std::string text = "Hallo Welt";
    const auto [pilW, pilH] = pilInk(font.family, qf.pixelSize(), text);
    ASSERT_GT(pilW, 0);
    QtGlyphRasteriser r;
    const int extent = r.measure(font, 60, text);
    // Half the frame's size. The integer division rounds up, so an extent of 301 gives 151 and the
    // frame is not narrower than the text.
    const double hw = (extent + 1) / 2, hh = 30;
    for (double angle : {0.0, 90.0, 30.0, -150.0}) {
        SCOPED_TRACE(angle);
        document::Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 500, 500));
        const tools::TextFrame f{250, 250, hw, hh, angle};
        ASSERT_EQ(tools::stampText(p, f, text, font, 0, r), tools::StampOutcome::Stamped);
        const double t = angle * 3.14159265358979323846 / 180, c = std::cos(t), s = std::sin(t);
        for (uint32_t y = 0; y < p.height(); ++y)
            for (uint32_t x = 0; x < p.width(); ++x) {
                if (p.pictureRow(y)[x] == 255) continue;
                const double dx = x + 0.5 - f.cx, dy = y + 0.5 - f.cy;
                // Turns the offset back into the frame's own axes. At 90 degrees c is 0 and s is
                // 1, so dy is held against the half width and dx against the half height.
                ASSERT_LE(std::fabs(dx * c - dy * s), hw + 1) << x << "," << y;
                ASSERT_LE(std::fabs(dx * s + dy * c), hh + 1) << x << "," << y;
            }
        const InkBox b = inkBox(p, 255);
        if (angle == 0.0) {
            EXPECT_NEAR(b.width(), pilW, 2);
            EXPECT_NEAR(b.height(), pilH, 2);
        } else if (angle == 90.0) {
            EXPECT_NEAR(b.width(), pilH, 2);
            EXPECT_NEAR(b.height(), pilW, 2);
        }
    }
}

namespace {

struct TextToolFixture : vistarel::testing::WindowFixture {
    // The handler must be set before the dispatch, which runs the dialog before it returns.
    // Clearing it afterwards keeps these answers from the next dialog, where findChild may return
    // null.
    void SetUp() override {
        WindowFixture::SetUp();
        ui.dialogHandler = [](QDialog& d) {
            d.findChild<QLineEdit*>("14004")->setText("300");
            d.findChild<QLineEdit*>("14002")->setText("300");
            d.findChild<QRadioButton*>("14006")->setChecked(true);
            d.accept();
            return d.result();
        };
        w->dispatch(shell::CommandId::NewPicture);
        ui.dialogHandler = nullptr;
        ASSERT_TRUE(state.picture.hasPicture);
        ASSERT_EQ(state.picture.pictureType, PictureType::Grey);
    }
    void startText(const QString& text, const QString& angle) {
        ui.dialogHandler = [text, angle](QDialog& d) {
            EXPECT_EQ(d.objectName(), "TEXTDIALOG");
            EXPECT_EQ(d.windowTitle(), "Texteingabe");
            d.findChild<QLineEdit*>("15002")->setText(text);
            d.findChild<QLineEdit*>("15003")->setText(angle);
            d.accept();
            return d.result();
        };
        clickButton(button::Text);
        ui.dialogHandler = nullptr;
    }
    void press(tools::MouseButton b, int x, int y) {
        tools::ToolEvent e;
        e.kind = tools::ToolEvent::Kind::Press;
        e.button = b;
        e.x = x;
        e.y = y;
        w->toolHost().deliver(e);
    }
};

}  // namespace

// The pipette takes the clicked pixel's colour, sets the fill switch and stays until Esc.
TEST_F(TextToolFixture, PipettePicksAndStays) {
    const int r = state.view.rulersShown ? 20 : 0;
    const int z = state.view.zoom;
    state.picture.pictureRow(4)[3] = 0x42;
    clickButton(button::Pipette);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_STREQ(w->toolHost().tool()->className(), "pipette");
    // Aims at the middle of picture pixel (3, 4). A picture pixel covers zoom / 8 screen pixels,
    // and z / 16 is half of that: at zoom 64, x is 24 + 4 = 28 past the ruler, inside column 3's
    // 24 to 31.
    press(tools::MouseButton::Left, r + 3 * z / 8 + z / 16, r + 4 * z / 8 + z / 16);
    EXPECT_EQ(state.paintColour, 0x424242u);
    EXPECT_EQ(state.fillShapes, 1);
    EXPECT_TRUE(w->toolHost().running());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Pipette));
}

// Without a chosen font and with the font dialog cancelled the text still comes out (DejaVu
// Sans 12 pt); "nan" as the angle is 0; Esc stamps, with the undo copy and the modified flag.
TEST_F(TextToolFixture, EscStampsWithUndoAndModifiedFlag) {
    state.picture.pictureModified = false;
    state.paintColour = 0x000000;
    startText("Hi", "nan");
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_EQ(state.textRotation, 0.0f);
    EXPECT_EQ(state.textFont.family, "DejaVu Sans");
    EXPECT_EQ(state.textFont.height, 120);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_TRUE(state.picture.pictureModified);
    const InkBox b = inkBox(state.picture, 255);
    EXPECT_GT(b.width(), 30);
    EXPECT_GT(b.height(), 50);
    EXPECT_TRUE(state.picture.undoValid);
    document::restoreUndo(state.picture);
    EXPECT_EQ(inkBox(state.picture, 255).right, -1);
}

// A command that ends the tool stamps nothing; a cancelled text dialog starts nothing; a
// cancelled font dialog keeps the earlier font.
TEST_F(TextToolFixture, OnlyTheUserEndingStamps) {
    state.picture.pictureModified = false;
    state.textFont.family = "DejaVu Sans";
    state.textFont.height = 200;
    startText("Hallo", "15");
    ASSERT_TRUE(w->toolHost().running());
    // Ends the tool from outside, as a command does, where Esc would count as the user's own
    // ending and stamp.
    w->toolHost().endTool();
    EXPECT_FALSE(state.picture.pictureModified);
    EXPECT_EQ(inkBox(state.picture, 255).right, -1);
    EXPECT_FALSE(w->palette().pressed(button::Text));

    // The handler accepts this dialog too; it is the empty text that keeps the tool from starting,
    // and the button comes up again.
    startText("", "0");
    EXPECT_FALSE(w->toolHost().running());
    EXPECT_FALSE(w->palette().pressed(button::Text));

    clickButton(button::Text, Qt::ControlModifier);  // the scripted font dialog cancels
    EXPECT_EQ(state.textFont.height, 200);
    EXPECT_FALSE(w->palette().pressed(button::Text));
    EXPECT_FALSE(w->toolHost().running());
}
