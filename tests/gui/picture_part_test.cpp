// "Bildteil speichern", "Bildteil öffnen" with the positioning tool, and "Bildteil verzerren"
// in the main window, with scripted dialogs.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "gui/gui_app.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;

namespace {

struct PartFixture : vistarel::testing::WindowFixture {
    QTemporaryDir dir;
    std::string path(const char* name) { return QDir(dir.path()).filePath(name).toStdString(); }

    // A masked square of the 6 x 6 grey picture and one line in the drawing.
    void maskedPictureWithLine() {
        newGreyPicture();
        auto& p = state.picture;
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 6; ++x) p.pictureRow(y)[x] = static_cast<uint8_t>(40 * x + y);
        std::fill(p.maskBits.begin(), p.maskBits.end(), 0);
        for (uint32_t y = 1; y < 4; ++y) p.maskRow(y)[0] = 0x70;  // columns 1..3
        p.maskState = 1;
        vector::VectorObject line;
        line.kind = static_cast<int16_t>(vector::ObjectKind::Line);
        line.pointCount = 2;
        line.points[0] = {1, 1};
        line.points[1] = {3, 3};
        state.drawing.appendObject(line);
        w->updateMenuState();
    }
    void deliver(tools::ToolEvent::Kind kind, tools::MouseButton b = tools::MouseButton::Left,
                 int key = 0) {
        tools::ToolEvent e;
        e.kind = kind;
        e.button = b;
        e.key = key;
        e.x = e.y = 2;
        w->toolHost().deliver(e);
    }
};

}  // namespace

TEST_F(PartFixture, SaveReopenAndPasteAPart) {
    maskedPictureWithLine();
    // A name without ".TIF" is refused before anything is created.
    ui.files.push_back(QString::fromStdString(path("part.png")));
    w->dispatch(CommandId::SavePicturePart);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(msg::kFormatNotOffered));
    EXPECT_FALSE(common::fileExists(path("part.png")));
    EXPECT_EQ(state.drawing.objectCount(), 1);

    ui.files.push_back(QString::fromStdString(path("part.TIF")));
    w->dispatch(CommandId::SavePicturePart);
    EXPECT_EQ(ui.messages.size(), 1u);
    ASSERT_TRUE(common::fileExists(path("part.TIF")));
    EXPECT_EQ(state.drawing.objectCount(), 0);  // the drawing went into the part
    EXPECT_FALSE(state.picture.drawingModified);

    // Reopen: the positioning tool runs; a double click pastes the part 1:1 at the top left.
    state.picture.pictureModified = false;
    ui.files.push_back(QString::fromStdString(path("part.TIF")));
    w->dispatch(CommandId::OpenPicturePart);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_STREQ(w->toolHost().tool()->className(), "puzzel");
    EXPECT_EQ(state.drawing.objectCount(), 0);  // the outline belongs to the part
    deliver(tools::ToolEvent::Kind::DoubleClick);
    EXPECT_TRUE(state.picture.pictureModified);
    EXPECT_TRUE(state.picture.undoValid);
    // The part (picture rows 1..3, mask columns 1..3) lands one row higher, limited by its
    // own mask and by the picture's, which is still active (rows 1..3, columns 1..3). The
    // seam follows the stored line, now from (1, 0) to (3, 2): only (2, 1) is softened.
    const auto& p = state.picture;
    EXPECT_EQ(p.pictureRow(0)[1], 40);   // outside the picture's mask
    EXPECT_EQ(p.pictureRow(1)[4], 161);  // outside both masks
    EXPECT_EQ(p.pictureRow(1)[1], 42);
    EXPECT_EQ(p.pictureRow(2)[3], 123);
    EXPECT_EQ(p.pictureRow(3)[2], 83);  // below the part: kept
    deliver(tools::ToolEvent::Kind::Key, tools::MouseButton::None, tools::key::Escape);
    EXPECT_FALSE(w->toolHost().running());
}

TEST_F(PartFixture, HostileOrForeignPartsLeavePictureAndDrawingAlone) {
    maskedPictureWithLine();
    const auto pixels = state.picture.pixels;
    {
        const char bytes[] = {'I', 'I', 42, 0, 8, 0, 0, 0, '\xFF', '\xFF'};
        std::ofstream f(path("bad.TIF"), std::ios::binary);
        f.write(bytes, sizeof bytes);
    }
    ui.files.push_back(QString::fromStdString(path("bad.TIF")));
    w->dispatch(CommandId::OpenPicturePart);
    EXPECT_FALSE(w->toolHost().running());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QString::fromUtf8(msg::kCannotRead)));
    EXPECT_EQ(state.picture.pixels, pixels);
    EXPECT_EQ(state.drawing.objectCount(), 1);
    EXPECT_FALSE(state.picture.pictureModified);
}

TEST_F(PartFixture, DistortionStampsWithUndoAndTheModifiedFlag) {
    maskedPictureWithLine();
    state.picture.pictureModified = false;
    std::fill(state.picture.maskBits.begin(), state.picture.maskBits.end(), 0);
    state.picture.maskState = 0;
    w->dispatch(CommandId::DistortPicturePart);
    ASSERT_TRUE(w->toolHost().running());
    EXPECT_STREQ(w->toolHost().tool()->className(), "distort");
    deliver(tools::ToolEvent::Kind::DoubleClick);
    deliver(tools::ToolEvent::Kind::DoubleClick);
    EXPECT_TRUE(state.picture.pictureModified);
    EXPECT_TRUE(state.picture.undoValid);
    deliver(tools::ToolEvent::Kind::Press, tools::MouseButton::Right);
    EXPECT_FALSE(w->toolHost().running());
}
