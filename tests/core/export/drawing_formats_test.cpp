// Drawing files by extension: the writer is chosen by the upper-cased extension and written
// through a temporary file.
#include "core/export/drawing_formats.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/vector/vector_test_util.h"
#include "core/vector/vmg.h"

namespace vistarel::exporting {
namespace {

using vector::Drawing;
using vector::ObjectKind;
using vector::testing::TempDir;

// The three saves share one drawing and build on each other: the two refused ones must leave
// drawingModified set, and the one that succeeds in the drawing's own format clears it.
TEST(DrawingFormats, SaveDrawingAsChoosesTheWriterByExtension) {
    TempDir dir;
    Drawing d;
    d.objects.push_back(vector::testing::frame(ObjectKind::Ellipse, 120.5f, 80.25f, 40, 22, 33.5f));
    d.objects.push_back(vector::testing::polyline({{0, 0}, {10, 0}, {5, 12}}));
    const document::Picture picture;
    common::Progress progress;
    d.drawingModified = true;
    EXPECT_EQ(saveDrawingAs(dir.file("x.abc"), d, picture, progress),
              common::Outcome::refused(common::Reason::UnknownFormat));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.abc")));
    // The directory no/ does not exist, so nothing can be created there. The extension is known,
    // which is why this is a write failure and not an unknown format.
    EXPECT_EQ(saveDrawingAs(dir.file("no/x.vmg"), d, picture, progress),
              common::Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed));
    EXPECT_TRUE(d.drawingModified);
    EXPECT_EQ(saveDrawingAs(dir.file("x.Vmg"), d, picture, progress), common::Outcome::done());
    EXPECT_FALSE(d.drawingModified);
    common::ByteBlock onDisk;
    ASSERT_TRUE(common::readWholeFile(dir.file("x.Vmg"), onDisk));
    std::vector<uint8_t> expected;
    // The drawing is serialised a second time in memory, so the comparison needs no stored bytes:
    // the file must hold exactly what the writer produced.
    ASSERT_TRUE(vector::writeVmg(d, expected));
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), expected);
}

TEST(DrawingFormats, TableListsTheDrawingAndItsExports) {
    ASSERT_NE(findDrawingFormat(".VMG"), nullptr);
    // savesDrawing separates the drawing's own format from the exports. Saving through the former
    // clears drawingModified; an export leaves the drawing unsaved.
    EXPECT_TRUE(findDrawingFormat(".VMG")->savesDrawing);
    for (const char* ext : {".EPS", ".DXF", ".CGM", ".SVG"}) {
        SCOPED_TRACE(ext);
        ASSERT_NE(findDrawingFormat(ext), nullptr);
        EXPECT_FALSE(findDrawingFormat(ext)->savesDrawing);
    }
    EXPECT_EQ(findDrawingFormat(".vmg"), nullptr);  // callers upper-case the extension first
    EXPECT_EQ(findDrawingFormat(".TIF"), nullptr);
}

class AlwaysEscape : public common::ProgressBackend {
public:
    void show(std::string_view) override {}
    void repaint(int) override {}
    // Answers yes at every question, so an export stops the first time it asks.
    bool takeEscape() override { return true; }
    void hide() override {}
};

// Esc in an export's progress window keeps the file that was there: a complete earlier
// export is not replaced by a shorter one. Create and write errors are reported.
TEST(DrawingFormats, CancelledOrFailedExportKeepsTheOldFile) {
    TempDir dir;
    std::vector<vector::VectorObject> many;
    for (int i = 0; i < 40; ++i) many.push_back(vector::testing::polyline({{0, 0}, {10, 10}}));
    Drawing d;
    for (const auto& o : many) d.objects.push_back(o);
    const document::Picture picture;
    // Three bytes tell the outcomes apart: after a cancel the file must still be exactly these,
    // after a complete export it must be longer than 1000 bytes.
    const std::vector<uint8_t> old{'a', 'l', 't'};
    for (const char* name : {"x.EPS", "x.DXF", "x.SVG"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(common::writeFileAtomically(path, old));
        AlwaysEscape escape;
        common::Progress progress(&escape);
        EXPECT_EQ(saveDrawingAs(path, d, picture, progress), common::Outcome::cancelled());
        // The window must already be closed when a cancelled save returns, since nothing in this
        // loop closes it.
        EXPECT_FALSE(progress.isOpen());
        common::ByteBlock onDisk;
        ASSERT_TRUE(common::readWholeFile(path, onDisk));
        EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), old);
        // With no backend there is nobody to press Esc, so the same drawing now runs to the end
        // and replaces the old file.
        common::Progress quiet;
        EXPECT_EQ(saveDrawingAs(dir.file(std::string("fehlt/") + name), d, picture, quiet),
                  common::Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed));
        EXPECT_EQ(saveDrawingAs(path, d, picture, quiet), common::Outcome::done());
        ASSERT_TRUE(common::readWholeFile(path, onDisk));
        EXPECT_GT(onDisk.size(), 1000u);
    }
}

}  // namespace
}  // namespace vistarel::exporting
