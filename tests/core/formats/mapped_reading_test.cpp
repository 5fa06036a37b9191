// Picture files read through a mapping.
//
// Readers say, as they go, which of their file's first bytes they are done with, so that a
// mapped file can give those pages back. A hint must never come too early: here the bytes it
// covers are overwritten at once, so a reader that looks at them again decodes something
// else. And the hints must keep up with the reading, or the whole file stays in memory.
//
// A file that someone cuts short while it is being read must not end the program, nor give a
// picture made of the zeros that stand in for its lost end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "core/common/bytes.h"
#include "core/common/endian.h"
#include "core/formats/picture_document.h"
#include "core/formats/tiff_reader.h"
#include "format_test_support.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::Picture;
using document::PictureType;
using formats::TiffCompression;

namespace {

// The hint under test: everything before the hinted point is turned over on the spot.
struct Scribbler {
    std::vector<uint8_t> bytes;
    size_t done = 0;         // bytes turned over so far
    size_t largestStep = 0;  // the most bytes between two hints that moved on
    bool outside = false;    // a hint that pointed outside the file

    common::ReleaseHint hint() {
        return common::ReleaseHint(
            [](void* self, const uint8_t* below) noexcept {
                auto* s = static_cast<Scribbler*>(self);
                const auto at = reinterpret_cast<uintptr_t>(below);
                const auto start = reinterpret_cast<uintptr_t>(s->bytes.data());
                if (at < start || at - start > s->bytes.size()) {
                    s->outside = true;
                    return;
                }
                const size_t upto = at - start;
                if (upto <= s->done) return;
                for (size_t i = s->done; i < upto; ++i) s->bytes[i] = uint8_t(~s->bytes[i]);
                s->largestStep = std::max(s->largestStep, upto - s->done);
                s->done = upto;
            },
            this);
    }
};

struct Decoded {
    bool done = false;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, document::kBitmapInfoSize> info{};
    PictureType type{};
    int maskState = 0;
    std::vector<uint8_t> mask;
    size_t objects = 0;
};

Decoded decode(const char* ext, std::span<const uint8_t> file, common::ReleaseHint hint = {}) {
    formats::PictureFile out;
    out.release = hint;
    common::Progress progress;
    Decoded d;
    d.done = formats::findReader(ext)(file, out, progress).isDone();
    if (!d.done) return d;
    d.pixels.assign(out.picture.pixels.begin(), out.picture.pixels.end());
    d.info = out.picture.bitmapInfo;
    d.type = out.picture.pictureType;
    d.maskState = out.picture.maskState;
    if (d.maskState) d.mask.assign(out.picture.maskBits.begin(), out.picture.maskBits.end());
    d.objects = out.objects.size();
    return d;
}

// A file's bytes in one read (the byte-wise reader of the shared helpers is slow on
// megabytes under the sanitizers).
std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

fmt_test::TempDir& folder() {
    static fmt_test::TempDir dir;
    return dir;
}

// A picture saved the program's way, as its file's bytes.
std::vector<uint8_t> saved(const Picture& p, const std::string& name,
                           TiffCompression compression = TiffCompression::None, int objects = 0) {
    vector::Drawing drawing;
    for (const auto& o : tifftest::testObjects(objects)) drawing.appendObject(o);
    formats::WriteOptions options;
    options.tiffCompression = compression;
    Picture copy = p;
    common::Progress progress;
    const std::string path = folder().file(name);
    EXPECT_TRUE(formats::savePictureAs(path, copy, drawing, options, progress).isDone()) << name;
    return slurp(path);
}

// A file made by a referee tool from a PPM of the pattern.
std::vector<uint8_t> byTool(const std::string& tool, const fmt_test::Rgb& img,
                            const std::string& name) {
    const std::string in = folder().file(name + ".ppm"), out = folder().file(name);
    fmt_test::writeFile(in, fmt_test::ppmBytes(img));
    EXPECT_EQ(fmt_test::run(tool + " " + in + " > " + out + " 2>/dev/null"), 0) << tool;
    return slurp(out);
}

// A BMP of ours turned top-down: negative height, rows in the other order.
std::vector<uint8_t> topDownBmp(std::vector<uint8_t> f) {
    const uint32_t offBits = common::getLE32(f.data() + 10);
    const auto h = static_cast<int32_t>(common::getLE32(f.data() + 22));
    const size_t stride = (f.size() - offBits) / static_cast<size_t>(h);
    for (int32_t a = 0, b = h - 1; a < b; ++a, --b)
        std::swap_ranges(f.begin() + offBits + a * stride, f.begin() + offBits + (a + 1) * stride,
                         f.begin() + offBits + b * stride);
    const uint32_t negative = static_cast<uint32_t>(-h);
    for (int i = 0; i < 4; ++i) f[22 + i] = static_cast<uint8_t>(negative >> (8 * i));
    return f;
}

// An 8-bit run-length BMP: every pixel its own run of one, rows ended, picture ended.
std::vector<uint8_t> rle8Bmp(const Picture& p) {
    common::ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.le32(0);
    w.le32(0);
    w.le32(14 + 40 + 1024);
    w.le32(40);
    w.le32(p.width());
    w.le32(p.height());
    w.le16(1);
    w.le16(8);
    w.le32(1);  // RLE8
    for (int i = 0; i < 5; ++i) w.le32(0);
    for (int i = 0; i < 256; ++i) {
        const auto e = p.paletteEntry(i);
        w.u8(e.blue);
        w.u8(e.green);
        w.u8(e.red);
        w.u8(0);
    }
    for (uint32_t r = 0; r < p.height(); ++r) {
        const uint8_t* row = p.storageRow(r);
        for (uint32_t x = 0; x < p.width(); ++x) {
            w.u8(1);
            w.u8(row[x]);
        }
        w.u8(0);
        w.u8(0);
    }
    w.u8(0);
    w.u8(1);
    return {w.buffer().begin(), w.buffer().end()};
}

// A TIFF of one grey image whose strips lie in the file in the order given.
std::vector<uint8_t> tiffWithStripOrder(const Picture& p, const std::vector<uint32_t>& order) {
    const uint32_t rowsPerStrip = 16;
    const auto rows = tifftest::topDownRows(p);
    const size_t stripBytes = size_t{rowsPerStrip} * p.width();
    const uint32_t strips = static_cast<uint32_t>(order.size());
    tifftest::TiffBuilder b;
    std::vector<uint32_t> offsets(strips), counts(strips);
    for (uint32_t j : order) {
        const size_t from = j * stripBytes, to = std::min(rows.size(), from + stripBytes);
        offsets[j] = b.blob({rows.begin() + from, rows.begin() + to});
        counts[j] = static_cast<uint32_t>(to - from);
    }
    b.addLong(256, p.width());
    b.addLong(257, p.height());
    b.addShort(258, 8);
    b.addShort(259, 1);
    b.addShort(262, 1);
    b.add(273, 4, offsets);
    b.addShort(277, 1);
    b.addLong(278, rowsPerStrip);
    b.add(279, 4, counts);
    return b.finish();
}

struct Case {
    std::string name;
    const char* ext;
    std::vector<uint8_t> file;
    bool releases = true;  // false: nothing can go before the end (strips last to first)
};

std::vector<Case> cases() {
    constexpr uint32_t W = 1200, H = 900;  // 3.2 MB of true colour, 2.2 MB of bytes
    using tifftest::testPicture;
    const Picture colour = testPicture(PictureType::TrueColour, W, H);
    const Picture grey = testPicture(PictureType::Grey, 2 * W, H, 2);
    const Picture palette = testPicture(PictureType::Palette, 2 * W, H, 3);
    Picture masked = testPicture(PictureType::TrueColour, W, H, 5);
    tifftest::addTestMask(masked);

    std::vector<uint32_t> pairs, reversed;
    const uint32_t strips = (H + 15) / 16;
    for (uint32_t j = 0; j < strips; ++j) {
        pairs.push_back(j ^ 1u);
        reversed.push_back(strips - 1 - j);
    }
    if (pairs.back() >= strips) pairs.back() = strips - 1;

    const fmt_test::Rgb full = fmt_test::pattern(W, H, 0), few = fmt_test::pattern(2 * W, H, 256);
    return {
        {"tiff, none, mask and objects", ".TIF", saved(masked, "m.tif", TiffCompression::None, 3)},
        {"tiff, lzw, mask and objects", ".TIF", saved(masked, "l.tif", TiffCompression::Lzw, 3)},
        {"tiff, packbits, one strip", ".TIF", saved(colour, "p.tif", TiffCompression::PackBits)},
        {"tiff, strips in pairs swapped", ".TIF", tiffWithStripOrder(grey, pairs)},
        {"tiff, strips last to first", ".TIF", tiffWithStripOrder(grey, reversed), false},
        {"bmp, true colour", ".BMP", saved(colour, "c.bmp")},
        {"bmp, palette, top-down", ".BMP", topDownBmp(saved(palette, "t.bmp"))},
        {"bmp, run-length", ".BMP", rle8Bmp(palette)},
        {"ppm", ".PPM", saved(colour, "c.ppm")},
        {"png", ".PNG", saved(colour, "c.png")},
        {"png, interlaced", ".PNG", byTool("/usr/bin/pnmtopng -interlace", full, "i.png")},
        {"pcx, true colour", ".PCX", byTool("/usr/bin/ppmtopcx -24bit", full, "c.pcx")},
        {"pcx, 256 colours", ".PCX", byTool("/usr/bin/ppmtopcx", few, "p.pcx")},
        {"gif", ".GIF", byTool("/usr/bin/ppmtogif", few, "g.gif")},
        {"gif, interlaced", ".GIF", byTool("/usr/bin/ppmtogif -interlace", few, "i.gif")},
    };
}

TEST(ReleaseHints, NeverChangeThePictureAndKeepUpWithTheReading) {
    for (const char* tool : {"/usr/bin/pnmtopng", "/usr/bin/ppmtopcx", "/usr/bin/ppmtogif"})
        REQUIRE_TOOL(tool);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.file.size(), size_t{2} << 20);
        const Decoded plain = decode(c.ext, c.file);
        ASSERT_TRUE(plain.done);
        Scribbler s{c.file};
        const Decoded hinted = decode(c.ext, s.bytes, s.hint());
        ASSERT_TRUE(hinted.done);
        EXPECT_TRUE(hinted.pixels == plain.pixels);
        EXPECT_TRUE(hinted.info == plain.info);
        EXPECT_EQ(hinted.type, plain.type);
        EXPECT_EQ(hinted.maskState, plain.maskState);
        EXPECT_EQ(hinted.mask, plain.mask);
        EXPECT_EQ(hinted.objects, plain.objects);
        EXPECT_FALSE(s.outside);
        if (!c.releases) continue;
        // By the end all but a tail (mask, objects, trailer) is let go, never more than a
        // megabyte at a time.
        EXPECT_GE(s.done, c.file.size() - c.file.size() / 8);
        EXPECT_LE(s.largestStep, size_t{1} << 20);
    }
}

// The whole way as the program goes it: a large file read through the mapping gives the
// same picture as the bytes read whole.
TEST(ReleaseHints, OpeningThroughTheMappingGivesThePictureOfTheBytes) {
    Picture masked = tifftest::testPicture(PictureType::TrueColour, 1500, 1000, 6);
    tifftest::addTestMask(masked);
    const auto file = saved(masked, "open.tif", TiffCompression::Lzw, 2);
    Picture picture;
    vector::Drawing drawing;
    common::Progress progress;
    std::string notice;
    ASSERT_TRUE(
        formats::openPictureFile(folder().file("open.tif"), picture, drawing, progress, notice)
            .isDone());
    const Decoded plain = decode(".TIF", file);
    EXPECT_TRUE(std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.end()) == plain.pixels);
    EXPECT_EQ(std::vector<uint8_t>(picture.maskBits.begin(), picture.maskBits.end()), plain.mask);
    EXPECT_EQ(drawing.objectCount(), 2);
}

// Cuts the file short once the reading has come to 40 percent.
class CutWhileReading : public common::ProgressBackend {
public:
    CutWhileReading(std::string path, off_t size) : path_(std::move(path)), size_(size) {}
    void show(std::string_view) override {}
    void repaint(int percent) override {
        if (percent >= 40 && !cut) cut = ::truncate(path_.c_str(), size_) == 0;
    }
    bool takeEscape() override { return false; }
    void hide() override {}
    bool cut = false;

private:
    std::string path_;
    off_t size_;
};

TEST(MappedReading, FileCutShortWhileReadIsRefusedAndThePictureKept) {
    const Picture colour = tifftest::testPicture(PictureType::TrueColour, 1200, 900, 8);
    for (const auto& [name, compression] :
         {std::pair{"cut.ppm", TiffCompression::None}, std::pair{"cut.bmp", TiffCompression::None},
          std::pair{"cut.tif", TiffCompression::Lzw}}) {
        SCOPED_TRACE(name);
        const auto file = saved(colour, name, compression, 1);
        Picture picture = tifftest::testPicture(PictureType::Grey, 10, 10);
        const Picture before = picture;
        vector::Drawing drawing;
        CutWhileReading cutter(folder().file(name), static_cast<off_t>(file.size() / 4));
        common::Progress progress(&cutter);
        std::string notice;
        const common::Outcome read =
            formats::openPictureFile(folder().file(name), picture, drawing, progress, notice);
        EXPECT_TRUE(cutter.cut);
        EXPECT_EQ(read, formats::unreadable(common::Reason::ReadFailed));
        EXPECT_TRUE(picture.pixels == before.pixels);
        EXPECT_EQ(drawing.objectCount(), 0);
    }
}

}  // namespace
