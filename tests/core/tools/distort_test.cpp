// The distortion engine (scaling, rotated stamping, seam softening) against ImageMagick, the
// distortion tool's stages, and the positioning tool's pastes.
#include "core/tools/distort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/tools/part_place.h"
#include "tool_script.h"

using namespace vistarel;
using document::Picture;
using document::PictureType;
using tools::FrameGeometry;
using tools::RasterImage;
using K = tools::ToolEvent::Kind;
using B = tools::MouseButton;

namespace {

// The x * y term makes the step between neighbours depend on the position, so shifted, flipped or
// transposed results show up: byte (1, 2) is 7 + 26 + 2 = 35, but (2, 1) is 14 + 13 + 2 = 29.
Picture patterned(PictureType t, uint32_t w, uint32_t h) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    // Counts the bytes that hold pixels in one row; black and white packs eight pixels into a
    // byte, so a width of 12 needs (12 + 7) / 8 = 2.
    const uint32_t bytes = t == PictureType::TrueColour   ? 3 * w
                           : t == PictureType::BlackWhite ? (w + 7) / 8
                                                          : w;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < bytes; ++x)
            p.pictureRow(y)[x] = static_cast<uint8_t>((x * 7 + y * 13 + x * y) & 0xFF);
    return p;
}

// Work image pixel (x, y), y from the top.
uint8_t workAt(const RasterImage& w, uint32_t x, uint32_t y) {
    // Work images store the bottom row first, so in an image 10 high y = 0 reads row 9. The index
    // adds x unscaled and therefore fits images with one byte per pixel.
    return w.bytes[(w.height - 1 - y) * w.stride + x];
}

struct TempDir {
    std::filesystem::path dir;
    TempDir() {
        std::string t =
            (std::filesystem::temp_directory_path() / "vistarel-distort-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in the buffer and returns that
        // buffer, which is why t has to be a writable string.
        dir = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(dir); }
    std::string path(const char* n) const { return (dir / n).string(); }
};

// Asks the callback for the samples from the top row down, as PGM expects them. A caller with
// bottom-first data has to turn it over in the callback, as workAt does.
void writePgm(const std::string& path, uint32_t w, uint32_t h,
              const std::function<uint8_t(uint32_t, uint32_t)>& at) {
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) f.put(static_cast<char>(at(x, y)));
}

// The samples of a binary PGM (header of three numbers and a single blank).
std::vector<uint8_t> readPgm(const std::string& path, uint32_t& w, uint32_t& h) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic >> w >> h >> maxval;
    // Extraction stops right behind the maximum value. The single blank after it must be consumed
    // here, or each sample would move by one place.
    f.get();
    // Reads raw bytes; the >> operator would skip samples whose value happens to be a blank or a
    // line break.
    return {std::istreambuf_iterator<char>(f), {}};
}

bool haveConvert() { return std::system("test -x /usr/bin/convert") == 0; }

}  // namespace

TEST(ScaleRegion, MatchesImageMagickSample) {
    if (!haveConvert()) GTEST_SKIP() << "no ImageMagick";
    TempDir t;
    const Picture p = patterned(PictureType::Grey, 23, 17);
    writePgm(t.path("in.pgm"), 23, 17, [&](uint32_t x, uint32_t y) { return p.pictureRow(y)[x]; });
    // Storage rows are counted from the bottom, so ImageMagick scales the flipped picture.
    const std::pair<uint32_t, uint32_t> sizes[] = {{23, 17}, {46, 34}, {7, 5},   {50, 9},
                                                   {11, 40}, {1, 1},   {24, 16}, {69, 3}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The offset moves the sampling point from the middle of a target pixel to its start, so
        // target column x takes source column x * 23 / w, cut to a whole number: for w = 7, column
        // 1 takes 23 / 7 = 3. The exclamation mark forces the exact size, without keeping the
        // proportions.
        const std::string cmd = "/usr/bin/convert '" + t.path("in.pgm") +
                                "' -flip -define sample:offset=0.001 -sample " + std::to_string(w) +
                                "x" + std::to_string(h) + "! -flip '" + t.path("out.pgm") + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        uint32_t mw = 0, mh = 0;
        const auto ref = readPgm(t.path("out.pgm"), mw, mh);
        ASSERT_EQ(mw, w);
        ASSERT_EQ(mh, h);
        RasterImage out;
        ASSERT_TRUE(tools::scaleRegion(tools::pictureView(p), 0, 0, 23, 17, w, h, out));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_EQ(workAt(out, x, y), ref[y * w + x]) << x << "," << y;
    }
}

TEST(ScaleRegion, RefusesWhatCannotBeMadeAndClampsTheSource) {
    const Picture p = patterned(PictureType::TrueColour, 10, 10);
    RasterImage out;
    EXPECT_FALSE(tools::scaleRegion(tools::pictureView(p), 0, 0, 10, 10, 0, 5, out));
    EXPECT_FALSE(
        tools::scaleRegion(tools::pictureView(p), 0, 0, 10, 10, tools::kMaxWorkSide + 1, 1, out));
    // True colour at this size takes 60000 * 60000 * 3 = 10.8 billion bytes, more than 32 bits can
    // count, so the size check must not be done in uint32_t.
    EXPECT_FALSE(tools::scaleRegion(tools::pictureView(p), 0, 0, 10, 10, 60000, 60000, out));
    // frameSide maps unusable lengths to sides that scaleRegion refuses, as seen above: NaN
    // becomes 0 and a huge value becomes one more than the limit. A direct conversion of either to
    // an integer would be undefined.
    EXPECT_EQ(tools::frameSide(std::nan("")), 0u);
    EXPECT_EQ(tools::frameSide(1e12), tools::kMaxWorkSide + 1);
    // A frame touching the bottom edge starts at storage row -1: that row is the bottom one.
    FrameGeometry g{5, 8, 2, 2, 0};
    ASSERT_TRUE(tools::scaleFrame(tools::pictureView(p), g, 4, 4, out));
    // A FrameGeometry holds centre, half width, half height and angle. The left edge is therefore
    // 5 - 2 = 3, and column 3 starts 3 * 3 bytes into the row.
    EXPECT_EQ(0, std::memcmp(&out.bytes[0], p.storageRow(0) + 3 * 3, 3));
    // Twice as wide: every source column fills two.
    ASSERT_TRUE(tools::scaleRegion(tools::pictureView(p), 0, 0, 10, 10, 20, 10, out));
    for (uint32_t x = 0; x < 20; ++x)
        EXPECT_EQ(0, std::memcmp(&out.bytes[3 * x], p.storageRow(0) + 3 * (x / 2), 3)) << x;
}

TEST(StampRotated, QuarterTurnMatchesImageMagickRotate) {
    if (!haveConvert()) GTEST_SKIP() << "no ImageMagick";
    TempDir t;
    Picture p = patterned(PictureType::Grey, 100, 100);
    const Picture original = p;
    const FrameGeometry source{30, 30, 10, 5, 0};
    RasterImage work;
    // Half sizes 10 and 5 make a source of 20 by 10 pixels, so this scales one to one and the
    // comparison below tests the turn alone.
    ASSERT_TRUE(tools::scaleFrame(tools::pictureView(p), source, 20, 10, work));
    writePgm(t.path("src.pgm"), 20, 10, [&](uint32_t x, uint32_t y) { return workAt(work, x, y); });
    const std::string cmd =
        "/usr/bin/convert '" + t.path("src.pgm") + "' -rotate -90 '" + t.path("rot.pgm") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    uint32_t rw = 0, rh = 0;
    const auto rot = readPgm(t.path("rot.pgm"), rw, rh);
    ASSERT_EQ(rw, 10u);
    ASSERT_EQ(rh, 20u);
    // +90 degrees turns counter-clockwise on the screen: ImageMagick's -90.
    const auto box = tools::stampRotated(p, work, {70, 70, 10, 5, 90}, nullptr);
    // The box is inclusive. After the quarter turn the half sizes swap, giving 70 - 5 = 65 to 74
    // across and 70 - 10 = 60 to 79 down.
    EXPECT_EQ(box.x0, 65);
    EXPECT_EQ(box.x1, 74);
    EXPECT_EQ(box.y0, 60);
    EXPECT_EQ(box.y1, 79);
    // Leaves out the outermost ring of the target, so the comparison with ImageMagick covers the
    // inner 8 by 18 pixels.
    for (uint32_t y = 1; y + 1 < 20; ++y)
        for (uint32_t x = 1; x + 1 < 10; ++x)
            ASSERT_EQ(p.pictureRow(60 + y)[65 + x], rot[y * 10 + x]) << x << "," << y;
    // Nothing outside the target changed.
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            if (x < 65 || x > 74 || y < 60 || y > 79) {
                ASSERT_EQ(p.pictureRow(y)[x], original.pictureRow(y)[x]) << x << "," << y;
            }
}

TEST(StampRotated, CoversExactlyTheTargetAtQuarterTurnsAndStaysInThePicture) {
    RasterImage work;
    const Picture src = patterned(PictureType::Grey, 8, 6);
    ASSERT_TRUE(tools::scaleRegion(tools::pictureView(src), 0, 0, 8, 6, 8, 6, work));
    for (float angle : {0.f, 90.f, 180.f, 270.f, -90.f, 45.f}) {
        SCOPED_TRACE(angle);
        Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 40, 40));
        // The background value 1 does not occur in the 8 by 6 pattern, whose values are 0 and then
        // 7 up to 149, so counting pixels that differ from 1 finds each written one.
        for (uint32_t y = 0; y < 40; ++y) std::fill_n(p.pictureRow(y), 40, 1);
        tools::stampRotated(p, work, {20, 20, 4, 3, angle}, nullptr);
        int written = 0;
        for (uint32_t y = 0; y < 40; ++y)
            for (uint32_t x = 0; x < 40; ++x) written += p.pictureRow(y)[x] != 1;
        // The target measures 2 * 4 by 2 * 3, which is 48 pixels. For -90 fmod returns -0, which
        // also equals 0, so that angle is checked too; at 45 degrees the count is left open.
        if (std::fmod(angle, 90.f) == 0) {
            EXPECT_EQ(written, 48);
        }
        // Partly or wholly outside the picture, or not finite: only the picture is written.
        tools::stampRotated(p, work, {-2, 39, 4, 3, angle}, nullptr);
        tools::stampRotated(p, work, {1e9, -1e9, 1e9, 1e9, angle}, nullptr);
        tools::stampRotated(p, work, {20, 20, std::nan(""), 3, angle}, nullptr);
    }
}

TEST(StampRotated, MasksLimitTheStamp) {
    Picture p = patterned(PictureType::Grey, 16, 16);
    const Picture original = p;
    RasterImage work;
    work.width = 8;
    work.height = 8;
    work.bitsPerPixel = 8;
    work.stride = 8;
    work.bytes.assign(64, 0xEE);
    RasterImage partMask;
    partMask.width = 8;
    partMask.height = 8;
    partMask.bitsPerPixel = 1;
    partMask.stride = 1;
    partMask.bytes.assign(8, 0xF0);  // left half of the part
    // The picture's mask: the upper half of the picture.
    std::fill(p.maskBits.begin(), p.maskBits.end(), 0);
    // Two mask bytes cover all 16 columns of a row, so rows 0 to 7 are open across their full
    // width.
    for (uint32_t y = 0; y < 8; ++y) p.maskRow(y)[0] = p.maskRow(y)[1] = 0xFF;
    p.maskState = 1;
    tools::stampRotated(p, work, {8, 8, 4, 4, 0}, &partMask);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            // The stamp alone covers 4 to 11 both ways. The part's mask keeps columns 4 to 7 and
            // the picture's mask rows 4 to 7, so just the 16 pixels that pass both may change.
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(p.pictureRow(y)[x], inside ? 0xEE : original.pictureRow(y)[x])
                << x << "," << y;
        }
}

TEST(SoftenSeam, MeansAlongTheOutlineButNeverOnTheOuterRowsAndColumns) {
    Picture p = patterned(PictureType::Grey, 12, 10);
    const Picture original = p;
    vector::VectorObject frame;
    frame.kind = static_cast<int16_t>(vector::ObjectKind::Rectangle);
    frame.pointCount = 2;
    // A rectangle is stored as centre and half sizes, so this one runs from 0 to 12 and from 0 to
    // 10 on a picture of 12 by 10. Pixels on that outline lack some of their eight neighbours and
    // have to stay as they are.
    frame.points[0] = {6, 5};
    frame.points[1] = {6, 5};  // exactly the picture's edge
    vector::VectorObject line = tools::scripting::line(2, 4, 9, 4);
    tools::softenSeam(p, std::vector<vector::VectorObject>{frame});
    EXPECT_EQ(p.pixels, original.pixels);
    tools::softenSeam(p, std::vector<vector::VectorObject>{line});
    // Adds up columns 1 to 3 of rows 3 to 5 around the line's first point (2, 4): 666, and 666 / 9
    // = 74.
    unsigned sum = 0;
    for (int j = 3; j <= 5; ++j)
        for (int i = 1; i <= 3; ++i) sum += original.pictureRow(j)[i];
    EXPECT_EQ(p.pictureRow(4)[2], sum / 9);
    EXPECT_EQ(p.pictureRow(4)[9], original.pictureRow(4)[9]);  // the end point is left out
    // Black and white and palette pictures keep their pixels.
    Picture bw = patterned(PictureType::BlackWhite, 12, 10);
    const auto bits = bw.pixels;
    tools::softenSeam(bw, std::vector<vector::VectorObject>{line});
    EXPECT_EQ(bw.pixels, bits);
}

TEST(DistortTool, StampsTheSourceShiftedAndStaysInsideAtTheBottomEdge) {
    tools::scripting::ScriptContext s;
    s.picture = patterned(PictureType::Grey, 100, 100);
    const Picture original = s.picture;
    tools::DistortSetup setup;
    setup.visibleWidth = setup.visibleHeight = 400;  // the whole picture is visible
    tools::DistortTool tool(setup);
    tool.start(s.ctx);
    // This is a reference to the object the tool works on, so the checks below see its changes
    // without fetching it again.
    const auto& f = s.drawing.currentObject;
    // points[0] is the centre and points[1] the half sizes: the frame starts in the middle of the
    // picture and reaches from 25 to 75.
    EXPECT_FLOAT_EQ(f.points[0].x, 50);
    EXPECT_FLOAT_EQ(f.points[1].x, 25);
    // Drag the lower right corner to the bottom right: the source stays inside the picture.
    s.feed(tool, K::Press, 75, 75, B::Left);
    s.feed(tool, K::Move, 99, 150, B::None, true);
    s.feed(tool, K::Release, 99, 150, B::Left);
    EXPECT_LE(f.points[0].y + f.points[1].y, 100.0f);
    EXPECT_GE(f.points[1].y, 1.0f);
    // Drag the left edge to x = 0: the frame keeps a width.
    s.feed(tool, K::Press, int(f.points[0].x - f.points[1].x), int(f.points[0].y), B::Left);
    s.feed(tool, K::Move, -30, int(f.points[0].y), B::None, true);
    s.feed(tool, K::Release, 0, 0, B::Left);
    EXPECT_GE(f.points[1].x, 1.0f);
    // Centre minus half width is the left edge, which must stop at 0 although the mouse went on to
    // -30.
    EXPECT_GE(f.points[0].x - f.points[1].x, 0.0f);
    // Put a whole-numbered frame, fix it, stamp it where stage 2 put it.
    auto& frame = s.drawing.currentObject;
    frame.points[0] = {40, 40};
    frame.points[1] = {10, 8};
    s.feed(tool, K::DoubleClick, 40, 40, B::Left);
    EXPECT_EQ(tool.stage(), 2);
    // The first double click fixes the source and moves the frame 3 pixels on, so that it no
    // longer lies exactly over what it was taken from.
    EXPECT_FLOAT_EQ(frame.points[0].x, 43);
    s.feed(tool, K::DoubleClick, 43, 43, B::Left);
    EXPECT_EQ(tool.stage(), 3);
    EXPECT_TRUE(s.picture.pictureModified);
    EXPECT_TRUE(s.picture.undoValid);
    // The frame around (43, 43) covers columns 33 to 52 and rows 35 to 50. Columns come from 3
    // further left but rows from only 2 further up, because the source is read one storage row
    // lower than the frame's top suggests: rows 33 to 48 for a frame from 32 to 48.
    for (int y = 35; y < 51; ++y)
        for (int x = 33; x < 53; ++x)
            ASSERT_EQ(s.picture.pictureRow(y)[x], original.pictureRow(y - 2)[x - 3])
                << x << "," << y;
    // From stage 3 on only the middle handle moves the frame; the stamp is the same again.
    frame.points[0] = {80, 80};
    s.feed(tool, K::DoubleClick, 80, 80, B::Left);
    // The new target starts at (70, 72), so (75, 75) lies 5 columns and 3 rows inside it. Added to
    // the source's start at (30, 33), that gives column 35 and row 36.
    EXPECT_EQ(s.picture.pictureRow(75)[75], original.pictureRow(36)[35]);
    s.feed(tool, K::Key, 0, 0, B::None, false, false, tools::key::Escape);
    EXPECT_TRUE(tool.finished());
    tool.end(s.ctx);
    EXPECT_TRUE(s.feedback.shown.empty());
    // Undo takes back every stamp of the run.
    document::restoreUndo(s.picture);
    EXPECT_EQ(s.picture.pixels, original.pixels);
}

TEST(PartPlaceTool, PastesOneToOneAtTheScrollPositionLimitedByTheMask) {
    tools::scripting::ScriptContext s;
    s.picture = patterned(PictureType::TrueColour, 60, 50);
    const Picture original = s.picture;
    s.ctx.mapping.scrollX = 7;
    s.ctx.mapping.scrollY = 5;
    formats::PicturePart part;
    part.image = patterned(PictureType::TrueColour, 8, 6);
    // Flips four bits in each of the 8 * 3 bytes; without it the part would equal the picture's
    // own top left corner.
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 24; ++x) part.image.pictureRow(y)[x] ^= 0x55;
    std::fill(part.image.maskBits.begin(), part.image.maskBits.end(), 0);
    for (uint32_t y = 0; y < 6; ++y) part.image.maskRow(y)[0] = y == 0 ? 0x00 : 0xFF;
    part.image.maskState = 1;
    part.outline.push_back(formats::partRectangleOutline(8, 6, 7, 5));
    // The part is moved into the tool on the next line, so the copy for the comparison has to be
    // taken first.
    const Picture partImage = part.image;
    tools::PartPlaceTool tool(std::move(part), {});
    tool.start(s.ctx);
    EXPECT_FALSE(s.feedback.shown.empty());
    s.feed(tool, K::DoubleClick, 3, 3, B::Left);
    EXPECT_EQ(tool.pastes(), 1);
    EXPECT_TRUE(s.picture.pictureModified);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // The part's top left pixel lands on the scroll position (7, 5), not on the clicked
            // point.
            const uint8_t* got = s.picture.pictureRow(5 + y) + 3 * (7 + x);
            // The seam along the outline is softened; the rest is the part or the picture.
            const bool seam = y == 0 || x == 0;
            // The masked top row falls under this exception too. The last row and column do not,
            // and must arrive unsoftened.
            if (seam) continue;
            const uint8_t* want = partImage.pictureRow(y) + 3 * x;
            EXPECT_EQ(0, std::memcmp(got, want, 3)) << x << "," << y;
        }
    // Beside the part the picture is untouched.
    EXPECT_EQ(0, std::memcmp(s.picture.pictureRow(20), original.pictureRow(20), 3 * 60));
    s.feed(tool, K::Press, 0, 0, B::Right);
    EXPECT_TRUE(tool.finished());
    tool.end(s.ctx);
    EXPECT_TRUE(s.feedback.shown.empty());
}
