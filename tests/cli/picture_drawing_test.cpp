// vistarel-convert BILD.TIF AUSGABE.VMG: the drawing stored in a picture file, as the batch
// tool writes it, is the drawing the program's open leaves, hostile records included; and
// the picture gets the program's resolution rule.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/formats/picture_document.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"
#include "core/vector/vector_test_util.h"
#include "core/vector/vmg.h"

using namespace vistarel;
using vector::Drawing;
using vector::VectorObject;
using vector::testing::frame;
using vector::testing::polyline;

namespace {

const std::string kTool = std::string(VISTAREL_BINARY_DIR) + "/src/cli/vistarel-convert";

int run(const std::string& command, std::string* out = nullptr) {
    std::string text;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, f)) text += buf;
    const int status = pclose(f);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A small grey picture whose TIFF file carries the given object records as they are: our
// writer stores whatever the drawing holds, so a hostile file is easy to make.
void writeTiff(const std::string& path, const std::vector<VectorObject>& objects) {
    document::Picture p;
    ASSERT_TRUE(document::newPicture(p, document::PictureType::Grey, 12, 5));
    Drawing d;
    d.objects = objects;
    common::ByteBlock out;
    common::Progress progress;
    ASSERT_EQ(formats::writeTiffPicture(p, d, {}, out, progress), common::Outcome::done());
    writeFile(path, out);
}

// The drawing the program's open leaves in an empty drawing, as VMG bytes.
std::vector<uint8_t> openedDrawing(const std::string& path) {
    document::Picture picture;
    Drawing drawing;
    common::Progress progress;
    std::string notice;
    EXPECT_EQ(formats::openPictureFile(path, picture, drawing, progress, notice),
              common::Outcome::done());
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(vector::writeVmg(drawing, bytes));
    return bytes;
}

std::vector<VectorObject> usable(int n) {
    std::vector<VectorObject> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % 2 ? polyline({{1.0f * i, 2}, {30, 40.5f}, {7, 8}})
                          : frame(vector::ObjectKind::Ellipse, 50, 60.0f + i, 20, 10));
    return v;
}

class PictureDrawing : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir_.file(name); }
    vector::testing::TempDir dir_;
};

}  // namespace

TEST_F(PictureDrawing, HostileStoredObjectsAreTreatedAsTheProgramTreatsThem) {
    auto badLinks = usable(5);
    badLinks[0].nextLink = 40;  // past the table
    badLinks[1].prevLink = -7;
    badLinks[2].nextLink = 3;  // a cycle of two
    badLinks[3].nextLink = 2;
    badLinks[2].filled = badLinks[3].filled = 1;
    auto farAway = usable(4);
    farAway[3].points[1].y = 5.0e12f;
    auto notANumber = usable(4);
    notANumber[0].points[0].x = std::nanf("");
    struct Case {
        const char* what;
        std::vector<VectorObject> stored;
        int objects;  // what the drawing holds afterwards
    } cases[] = {
        {"usable", usable(6), 6},
        // Stored records lose their links: contours become single unfilled objects.
        {"bad links", badLinks, 5},
        // One record the program cannot draw or export keeps the whole set out.
        {"a coordinate out of range", farAway, 0},
        {"a point that is no number", notANumber, 0},
        {"more than the table holds", usable(vector::kMaxObjects + 1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tif = file("bild.TIF"), vmg = file("grafik.VMG");
        writeTiff(tif, c.stored);
        std::filesystem::remove(vmg);
        const auto opened = openedDrawing(tif);
        ASSERT_EQ(common::getLE16(opened.data()), c.objects);
        // A picture written again carries the drawing it was opened with, no more.
        const std::string again = file("wieder.TIF");
        ASSERT_EQ(run(kTool + " '" + tif + "' '" + again + "'"), 0);
        formats::PictureFile back;
        common::Progress progress;
        ASSERT_EQ(formats::readTiffFile(readFile(again), back, progress), common::Outcome::done());
        EXPECT_EQ(back.objects.size(), static_cast<size_t>(c.objects));

        std::string err;
        const int status = run(kTool + " '" + tif + "' '" + vmg + "' 2>&1", &err);
        if (c.objects == 0) {
            // Nothing left to save: refused, as the program offers no drawing save then.
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, std::string(msg::kFormatNotOffered) + "\n");
            EXPECT_FALSE(std::filesystem::exists(vmg));
            continue;
        }
        ASSERT_EQ(status, 0) << err;
        const auto written = readFile(vmg);
        EXPECT_EQ(written, opened);
        for (int i = 0; i < c.objects; ++i) {
            const VectorObject o = vector::decodeObject(&written[2 + vector::kRecordSize * i]);
            EXPECT_EQ(o.prevLink, -1);
            EXPECT_EQ(o.nextLink, -1);
            EXPECT_EQ(o.filled, 0);
        }
    }
}

TEST_F(PictureDrawing, APictureWithoutResolutionGetsThreeHundredDpi) {
    // 1/100 dot per inch: the reader finds 0 pixels per metre.
    const std::string tif = file("ohne.TIF");
    writeTiff(tif, usable(1));
    auto bytes = readFile(tif);
    const uint32_t ifd = common::getLE32(&bytes[4]);
    for (uint32_t i = 0; i < common::getLE16(&bytes[ifd]); ++i) {
        uint8_t* e = &bytes[ifd + 2 + 12 * i];
        const uint16_t tag = common::getLE16(e);
        if (tag == 296) common::putLE16(e + 8, 2);  // inch
        if (tag == 282 || tag == 283) {
            common::putLE32(&bytes[common::getLE32(e + 8)], 1);
            common::putLE32(&bytes[common::getLE32(e + 8) + 4], 100);
        }
    }
    writeFile(tif, bytes);
    std::string out;
    ASSERT_EQ(run(kTool + " --info '" + tif + "'", &out), 0);
    EXPECT_EQ(out, "8-Bit Graustufenbild 12x5 300 dpi\n");
    // Written again, the picture carries it: 118 pixels per centimetre.
    const std::string again = file("wieder.TIF");
    ASSERT_EQ(run(kTool + " '" + tif + "' '" + again + "'"), 0);
    document::Picture picture;
    Drawing drawing;
    common::Progress progress;
    std::string notice;
    ASSERT_EQ(formats::openPictureFile(again, picture, drawing, progress, notice),
              common::Outcome::done());
    EXPECT_EQ(picture.descriptor.xResolutionNumerator, 118u);
    EXPECT_EQ(picture.descriptor.yResolutionNumerator, 118u);
}
