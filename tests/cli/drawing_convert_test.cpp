// vistarel-convert with drawings: .VMG in, .VMG out, refusals without partial output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/cgm.h"
#include "core/export/drawing_formats.h"
#include "core/export/dxf.h"
#include "core/export/eps.h"
#include "core/export/svg.h"
#include "core/vector/vmg.h"
#include "core/vector/wmf.h"

using namespace vistarel;

namespace {

// The status starts at -1, a value the tests never expect, so a result that was not filled in
// cannot pass.
struct ConvertResult {
    int status = -1;
    std::string err;
};

ConvertResult convert(const std::string& args, const std::string& errFile) {
    const std::string cmd =
        std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert " + args + " 2>" + errFile;
    ConvertResult r;
    // Standard error goes to a file because std::system returns only the wait status. The file is
    // read after the command has ended; if that fails, err stays empty.
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    vistarel::common::ByteBlock bytes;
    if (common::readWholeFile(errFile, bytes)) r.err.assign(bytes.begin(), bytes.end());
    return r;
}

class DrawingConvert : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vistarel-cli-XXXXXX").string();
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name.data();
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot break off
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string& n) const { return dir + "/" + n; }
    std::string dir;
};

std::vector<uint8_t> sampleVmg() {
    vector::Drawing d;
    vector::VectorObject o;
    o.kind = 2;
    o.pointCount = 3;
    o.points[0] = {1, 2};
    o.points[1] = {30, 40};
    o.points[2] = {5, 60};
    o.group = 3;
    o.spare = 99;
    d.objects.push_back(o);
    // The same object is changed and added again, so the second one keeps the point count, the
    // outer points, the group and the spare value of the first. Only kind, middle point and
    // rotation differ.
    o.kind = 4;
    o.points[1] = {10, 20};
    o.rotation = 15;
    d.objects.push_back(o);
    std::vector<uint8_t> bytes;
    vector::writeVmg(d, bytes);
    return bytes;
}

}  // namespace

TEST_F(DrawingConvert, VmgToVmgKeepsEveryByte) {
    const auto bytes = sampleVmg();
    ASSERT_TRUE(common::writeFileAtomically(file("in.vmg"), bytes));
    // The output extension is in capitals, so this also checks that the format is found regardless
    // of case.
    const ConvertResult r = convert(file("in.vmg") + " " + file("out.VMG"), file("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    vistarel::common::ByteBlock out;
    ASSERT_TRUE(common::readWholeFile(file("out.VMG"), out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes);
}

TEST_F(DrawingConvert, RefusalsLeaveNoOutput) {
    auto bytes = sampleVmg();
    // One missing byte at the end is enough for the file to count as unreadable.
    bytes.pop_back();  // truncated
    ASSERT_TRUE(common::writeFileAtomically(file("bad.vmg"), bytes));
    ASSERT_TRUE(common::writeFileAtomically(file("good.vmg"), sampleVmg()));
    // Status 1 means an input that cannot be read, 2 a wrong call. The wrong calls are an unknown
    // extension, a picture format for a drawing, and an option that does not go with drawings.
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {file("bad.vmg") + " " + file("out.vmg"), 1, msg::kCannotRead},
        {file("none.vmg") + " " + file("out.vmg"), 1, msg::kCannotRead},
        // No drawing format: a usage error, before anything is read.
        {file("good.vmg") + " " + file("out.xyz"), 2, ""},
        {file("good.vmg") + " " + file("out.tif"), 2, ""},
        {"--invert " + file("good.vmg") + " " + file("out.vmg"), 2, ""},
    };
    for (const auto& c : cases) {
        const ConvertResult r = convert(c.args, file("err"));
        EXPECT_EQ(r.status, c.status) << c.args;
        // An empty message means that the text on standard error is not checked, not that it must
        // be empty.
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, c.message + "\n") << c.args;
        }
        // All three possible outputs are checked after each case, so a file written under another
        // case's name is noticed too.
        EXPECT_FALSE(std::filesystem::exists(file("out.vmg"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(file("out.xyz"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(file("out.tif"))) << c.args;
    }
}

TEST_F(DrawingConvert, VmgToEpsWritesTheExport) {
    ASSERT_TRUE(common::writeFileAtomically(file("in.vmg"), sampleVmg()));
    const ConvertResult r = convert(file("in.vmg") + " " + file("out.EPS"), file("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    vistarel::common::ByteBlock out;
    ASSERT_TRUE(common::readWholeFile(file("out.EPS"), out));
    vector::Drawing d;
    // The expected bytes are made from the drawing loaded back from the file, so both sides start
    // from the same data. The writer also gets the same output path as the tool, in case the path
    // enters the result.
    ASSERT_TRUE(vector::loadVmgFile(file("in.vmg"), d).isDone());
    std::vector<uint8_t> expected;
    common::Progress progress;
    exporting::writeEpsBytes(d, 1.0, file("out.EPS"), expected, progress);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
}

// The other exports come out byte for byte as their writers make them.
TEST_F(DrawingConvert, VmgToTheOtherExportsByExtension) {
    ASSERT_TRUE(common::writeFileAtomically(file("in.vmg"), sampleVmg()));
    vector::Drawing d;
    ASSERT_TRUE(vector::loadVmgFile(file("in.vmg"), d).isDone());
    const struct {
        const char* name;
        exporting::DrawingWriter writer;
        // The bytes are compared with what the listed writer produces; the mark also shows that
        // this writer makes the format its extension names. Without it, a wrong entry in the table
        // could agree with the same mistake in the tool.
        std::string mark;  // something only the right writer puts there
    } cases[] = {
        {"out.DXF", exporting::writeDxf, "POLYLINE"},
        {"out.dxf", exporting::writeDxf, "POLYLINE"},
        {"out.CGM", exporting::writeCgm, std::string("\x40\x3F", 2)},
        {"out.svg", exporting::writeSvg, "<polyline "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertResult r = convert(file("in.vmg") + " " + file(c.name), file("err"));
        EXPECT_EQ(r.status, 0) << r.err;
        vistarel::common::ByteBlock out;
        ASSERT_TRUE(common::readWholeFile(file(c.name), out));
        std::vector<uint8_t> expected;
        common::Progress progress;
        // The writers share one signature that includes a picture. The tool converts a bare
        // drawing, so an empty picture is passed here.
        const document::Picture noPicture;
        ASSERT_TRUE(c.writer(d, noPicture, file(c.name), expected, progress).isDone());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
        EXPECT_NE(std::string(out.begin(), out.end()).find(c.mark), std::string::npos);
    }
}

// Office programs read and write metafiles: .VMG to .WMF and back with the clipboard's codec.
TEST_F(DrawingConvert, VmgToWmfAndBack) {
    ASSERT_TRUE(common::writeFileAtomically(file("in.vmg"), sampleVmg()));
    ConvertResult r = convert(file("in.vmg") + " " + file("out.WMF"), file("err"));
    ASSERT_EQ(r.status, 0) << r.err;
    vector::Drawing d;
    ASSERT_TRUE(vector::loadVmgFile(file("in.vmg"), d).isDone());
    std::vector<uint8_t> expected;
    // The first half compares the tool's metafile with the writer's own bytes; the second half
    // feeds that same file back in.
    ASSERT_TRUE(vector::writeWmf(d, {}, expected));
    vistarel::common::ByteBlock out;
    ASSERT_TRUE(common::readWholeFile(file("out.WMF"), out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);

    r = convert(file("out.WMF") + " " + file("back.vmg"), file("err"));
    ASSERT_EQ(r.status, 0) << r.err;
    vector::Drawing back;
    ASSERT_TRUE(vector::loadVmgFile(file("back.vmg"), back).isDone());
    // At least two, not exactly two: the test fixes only that neither object is lost. The ASSERT
    // also protects the access to object 0 below.
    ASSERT_GE(back.objectCount(), 2);
    // The polyline comes back point for point; the ellipse as its outline.
    const auto& p = back.objectAt(0);
    // The middle point 30, 40 of the sample must return unchanged, so the metafile's coordinates
    // neither scale nor shift it.
    ASSERT_EQ(p.pointCount, 3);
    EXPECT_EQ(p.points[1].x, 30);
    EXPECT_EQ(p.points[1].y, 40);
    EXPECT_EQ(p.selected, 0);

    // A damaged metafile is refused without output.
    std::vector<uint8_t> bad(out.begin(), out.end());
    // A placeable metafile starts with a 22-byte header whose last word, at bytes 20 and 21, is
    // the checksum. Flipping all bits of one of its bytes always makes it wrong while the drawing
    // records stay intact.
    bad[20] ^= 0xFF;  // checksum
    ASSERT_TRUE(common::writeFileAtomically(file("bad.wmf"), bad));
    r = convert(file("bad.wmf") + " " + file("none.vmg"), file("err"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(msg::kCannotRead) + "\n");
    EXPECT_FALSE(std::filesystem::exists(file("none.vmg")));
}
