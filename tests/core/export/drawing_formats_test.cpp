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
    EXPECT_EQ(saveDrawingAs(dir.file("no/x.vmg"), d, picture, progress),
              common::Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed));
    EXPECT_TRUE(d.drawingModified);
    EXPECT_EQ(saveDrawingAs(dir.file("x.Vmg"), d, picture, progress), common::Outcome::done());
    EXPECT_FALSE(d.drawingModified);
    common::ByteBlock onDisk;
    ASSERT_TRUE(common::readWholeFile(dir.file("x.Vmg"), onDisk));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(vector::writeVmg(d, expected));
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), expected);
}

TEST(DrawingFormats, TableListsTheDrawingAndItsExports) {
    ASSERT_NE(findDrawingFormat(".VMG"), nullptr);
    EXPECT_TRUE(findDrawingFormat(".VMG")->savesDrawing);
    ASSERT_NE(findDrawingFormat(".EPS"), nullptr);
    EXPECT_FALSE(findDrawingFormat(".EPS")->savesDrawing);
    EXPECT_EQ(findDrawingFormat(".vmg"), nullptr);  // callers upper-case the extension first
    EXPECT_EQ(findDrawingFormat(".TIF"), nullptr);
}

}  // namespace
}  // namespace vistarel::exporting
