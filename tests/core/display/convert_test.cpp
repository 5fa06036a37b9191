/*
 * Checks the conversion of pictures to screen pixels against colours worked out one pixel at a
 * time from the picture itself. buildDisplayTables makes the tables for a screen depth,
 * prepareDisplay joins them with a picture, and the paint functions write the part that a View
 * shows into the frame of a canvas. Canvases start with a known fill, so pixels that a paint left
 * alone can be told from painted ones. Dithered output is judged by index range and mean colour
 * where single pixels have no one right value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/display/display_convert.h"
#include "core/display/screen_palette.h"
#include "display_test_util.h"

using namespace vistarel::display;
using vistarel::display::testing::kAllTypes;
using vistarel::display::testing::makePicture;
using vistarel::document::Picture;
using vistarel::document::PictureType;

namespace {

// A true-colour screen in memory. The rows follow each other without padding, which at() relies
// on, and the fill marks pixels nobody has painted. The frame points into pixels, so it must not
// outlive the canvas.
struct Canvas32 {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas32(int w, int h, uint32_t fill = 0x12345678u)
        : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Frame<uint32_t> frame() { return {pixels.data(), width, width, height}; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The same for screens with one index a pixel. The fill 0xEE is 238, above the highest index 225
// the tests allow, so a range check also finds pixels that were never painted.
struct Canvas8 {
    int width, height;
    std::vector<uint8_t> pixels;
    Canvas8(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xEE) {}
    Frame<uint8_t> frame() { return {pixels.data(), width, width, height}; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Zoom counts in eighths: 8 shows one picture pixel per canvas pixel, 16 doubles the size and 4
// halves it. The scroll values are in picture pixels. With rulers shown the picture starts 20
// pixels in from the left and the top.
View viewAt(int zoom, int scrollX = 0, int scrollY = 0, bool rulers = false) {
    View v;
    v.zoom = zoom;
    v.scrollX = scrollX;
    v.scrollY = scrollY;
    v.rulersShown = rulers;
    return v;
}

// The colour a picture pixel has without gamma.
uint32_t rawColour(const Picture& p, int x, int y) {
    const uint8_t* row = p.pictureRow(y);
    switch (p.pictureType) {
        case PictureType::BlackWhite: {
            // The leftmost pixel is the highest bit and a set bit is white: x = 10 is bit 5 of
            // byte 1.
            const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
            return white ? packColour(255, 255, 255) : packColour(0, 0, 0);
        }
        case PictureType::Grey:
            return packColour(row[x], row[x], row[x]);
        case PictureType::Palette: {
            const auto e = p.paletteEntry(row[x]);
            return packColour(e.red, e.green, e.blue);
        }
        case PictureType::TrueColour:
            // Rows hold blue, green, red, so red is the third byte.
            return packColour(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return 0;
}

// At 127 per channel the tables leave each value as it is, so tests using them can compare the
// screen directly with rawColour.
const DisplayTables kLinear = buildDisplayTables(24, 127, 127, 127);

}  // namespace

TEST(DisplayConvert, OneToOneWithLinearGammaShowsThePictureBytes) {
    for (PictureType t : kAllTypes) {
        // 37 is no multiple of 8, so black-and-white rows end inside a byte, with 5 bits used in
        // the last one.
        const Picture p = makePicture(t, 37, 11);
        const DisplaySource src = prepareDisplay(p, kLinear);
        ASSERT_TRUE(src.valid);
        Canvas32 c(37, 11);
        // The rectangle is left, top, right, bottom, with right and bottom just outside. The
        // result is the area that was really painted.
        const CanvasRect done = paintTrueColour(src, viewAt(8), {0, 0, 37, 11}, c.frame());
        EXPECT_EQ(done.right, 37);
        EXPECT_EQ(done.bottom, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(c.at(x, y), rawColour(p, x, y)) << int(t) << " " << x << "," << y;
    }
    // True colour: the 24-bit rows are the stored rows, top row first.
    const Picture p = makePicture(PictureType::TrueColour, 37, 11);
    const DisplaySource src = prepareDisplay(p, kLinear);
    std::vector<uint8_t> row(3 * 37);
    for (int r = 0; r < 11; ++r) {
        sampleRow24(src, viewAt(8), r, 0, 37, row.data());
        // Storage runs from the bottom row up: of 11 rows, picture row 0 is storage row 10.
        const uint8_t* stored = p.storageRow(10 - r);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), stored)) << r;
    }
}

TEST(DisplayConvert, GammaAppliesPerChannel) {
    // Three different settings, so a channel sent through the wrong table gives a wrong value.
    const DisplayTables t = buildDisplayTables(24, 200, 127, 90);
    for (PictureType type : {PictureType::Grey, PictureType::Palette, PictureType::TrueColour}) {
        const Picture p = makePicture(type, 9, 4);
        const DisplaySource src = prepareDisplay(p, t);
        Canvas32 c(9, 4);
        paintTrueColour(src, viewAt(8), {0, 0, 9, 4}, c.frame());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint32_t raw = rawColour(p, x, y);
                // Grey goes through the blue table on all three channels.
                const bool grey = type == PictureType::Grey;
                ASSERT_EQ(redOf(c.at(x, y)),
                          grey ? t.gammaBlue[redOf(raw)] : t.gammaRed[redOf(raw)]);
                ASSERT_EQ(greenOf(c.at(x, y)),
                          grey ? t.gammaBlue[greenOf(raw)] : t.gammaGreen[greenOf(raw)]);
                ASSERT_EQ(blueOf(c.at(x, y)), t.gammaBlue[blueOf(raw)]);
            }
    }
}

TEST(DisplayConvert, EnlargementsReplicateAndReductionsPickPixels) {
    for (PictureType t : kAllTypes) {
        const Picture p = makePicture(t, 41, 23);
        const DisplaySource src = prepareDisplay(p, kLinear);
        // From one eighth of the size up to 32 times.
        for (int zoom = 1; zoom <= 256; zoom *= 2) {
            const int sx = 3, sy = 2;
            const View v = viewAt(zoom, sx, sy);
            Canvas32 c(97, 61);
            const CanvasRect done = paintTrueColour(src, v, {0, 0, 97, 61}, c.frame());
            ASSERT_FALSE(done.empty());
            for (int y = 0; y < done.bottom; ++y)
                for (int x = 0; x < done.right; ++x) {
                    // The division rounds down, which repeats pixels when enlarging and skips them
                    // when reducing. At zoom 16, x = 4 and x = 5 both give 2 + 3 = 5. At zoom 1, x
                    // = 4 gives 32 + 3 = 35; the next column would be 43, beyond the 41 there are,
                    // so painting has to stop at 5 columns.
                    const int px = x * 8 / zoom + sx, py = y * 8 / zoom + sy;
                    ASSERT_LT(px, 41);
                    ASSERT_LT(py, 23);
                    ASSERT_EQ(c.at(x, y), rawColour(p, px, py))
                        << "type " << int(t) << " zoom " << zoom << " at " << x << "," << y;
                }
            // Right of and below the picture nothing is written.
            if (done.right < 97) {
                EXPECT_EQ(c.at(done.right, 0), 0x12345678u);
            }
            if (done.bottom < 61) {
                EXPECT_EQ(c.at(0, done.bottom), 0x12345678u);
            }
        }
    }
}

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Binary PPM: a short text header, then three bytes a pixel in the order red, green, blue, without
// any row padding.
void writePpm(const std::filesystem::path& path, int w, int h, const std::vector<uint32_t>& px) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t c : px) {
        const char rgb[3] = {char(redOf(c)), char(greenOf(c)), char(blueOf(c))};
        f.write(rgb, 3);
    }
}

}  // namespace

TEST(DisplayConvert, EnlargementMatchesImageMagickSample) {
    // The process number in the name keeps test programs running at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vistarel_display_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Picture p = makePicture(PictureType::TrueColour, 13, 7);
    const DisplaySource src = prepareDisplay(p, kLinear);
    Canvas32 one(13, 7);
    // The one-to-one painting is the input for ImageMagick, so both enlargements start from the
    // same pixels and only the replication is compared.
    paintTrueColour(src, viewAt(8), {0, 0, 13, 7}, one.frame());
    writePpm(dir / "in.ppm", 13, 7, one.pixels);
    for (int zoom : {16, 32, 256}) {
        // Whole factor of the enlargement: zoom 16 gives 2, a canvas of 26 by 14 and "-sample
        // 200%".
        const int m = zoom / 8;
        Canvas32 big(13 * m, 7 * m);
        paintTrueColour(src, viewAt(zoom), {0, 0, big.width, big.height}, big.frame());
        writePpm(dir / "ours.ppm", big.width, big.height, big.pixels);
        const std::string cmd = "/usr/bin/convert " + (dir / "in.ppm").string() + " -sample " +
                                std::to_string(100 * m) + "% " + (dir / "magick.ppm").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_EQ(readFile(dir / "ours.ppm"), readFile(dir / "magick.ppm")) << "zoom " << zoom;
    }
    std::filesystem::remove_all(dir);
}

TEST(DisplayConvert, OutsideTheMaskIsHalvedWithoutGamma) {
    const DisplayTables t = buildDisplayTables(24, 200, 200, 200);
    for (PictureType type : kAllTypes) {
        const Picture p = makePicture(type, 19, 5, true);
        const DisplaySource src = prepareDisplay(p, t);
        ASSERT_NE(src.mask, nullptr);
        Canvas32 c(19, 5);
        paintTrueColour(src, viewAt(8), {0, 0, 19, 5}, c.frame());
        int inside = 0, outside = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 19; ++x) {
                const uint32_t raw = rawColour(p, x, y);
                // Inside the mask the colour goes through the gamma tables, except that black and
                // white stays as it is. Outside, the raw value is halved and rounded down, 255 to
                // 127 for example, and black-and-white pictures turn black altogether.
                uint32_t expected;
                if (p.maskBit(x, y)) {
                    ++inside;
                    expected = type == PictureType::BlackWhite ? raw
                               : type == PictureType::Grey
                                   ? packColour(t.gammaBlue[redOf(raw)], t.gammaBlue[redOf(raw)],
                                                t.gammaBlue[redOf(raw)])
                                   : packColour(t.gammaRed[redOf(raw)], t.gammaGreen[greenOf(raw)],
                                                t.gammaBlue[blueOf(raw)]);
                } else {
                    ++outside;
                    expected = type == PictureType::BlackWhite
                                   ? packColour(0, 0, 0)
                                   : packColour(redOf(raw) / 2, greenOf(raw) / 2, blueOf(raw) / 2);
                }
                ASSERT_EQ(c.at(x, y), expected) << int(type) << " " << x << "," << y;
            }
        // Of the 95 pixels enough must fall on either side, or one of the two rules would go
        // untested.
        EXPECT_GT(inside, 10);
        EXPECT_GT(outside, 10);
    }
}

TEST(DisplayConvert, PartialRepaintMatchesFullRepaint) {
    // Black and white at zoom 2: canvas column 100 shows picture column 400 + scrollX.
    const Picture p = makePicture(PictureType::BlackWhite, 1000, 40);
    const DisplaySource src = prepareDisplay(p, kLinear);
    const View v = viewAt(2, 6, 0, true);
    Canvas32 full(300, 30), part(300, 30);
    paintTrueColour(src, v, {0, 0, 300, 30}, full.frame());
    paintTrueColour(src, v, {120, 0, 300, 30}, part.frame());
    // The rulers take the first 20 columns and rows. Column 120 therefore shows (120 - 20) * 8 / 2
    // + 6 = 406, and row 25 shows (25 - 20) * 8 / 2 = 20.
    EXPECT_EQ(full.at(120, 25), rawColour(p, 406, 20));
    for (int y = 20; y < 30; ++y)
        for (int x = 120; x < 300; ++x) ASSERT_EQ(part.at(x, y), full.at(x, y)) << x << "," << y;
    EXPECT_EQ(part.at(119, 25), 0x12345678u);

    // The same on a palette screen, where rows start on whole picture pixels.
    const DisplayTables t8 = buildDisplayTables(8, 160, 160, 160);
    const Picture colour = makePicture(PictureType::TrueColour, 100, 40);
    const DisplaySource csrc = prepareDisplay(colour, t8);
    const View z = viewAt(32);
    Canvas8 f8(300, 60), p8(300, 60);
    paintPaletteScreen(csrc, t8, z, {0, 0, 300, 60}, f8.frame());
    // At zoom 32 a picture pixel is 4 columns wide. Column 42 lies within the pixel covering 40 to
    // 43, so painting begins at 40, left of what was asked for.
    const CanvasRect done = paintPaletteScreen(csrc, t8, z, {42, 0, 300, 60}, p8.frame());
    EXPECT_EQ(done.left, 40);
    EXPECT_EQ(p8.at(39, 0), 0xEE);
    for (int x = 40; x < 300; ++x) ASSERT_TRUE(p8.at(x, 0) >= 10 && p8.at(x, 0) <= 225) << x;
}

TEST(DisplayConvert, ScrollingShiftsAndRepaintsTheStrip) {
    // What the canvas does on a scroll: move the framebuffer contents and convert only the
    // uncovered strip. The picture area then equals a full repaint at the new position.
    const Picture p = makePicture(PictureType::TrueColour, 3000, 2000);
    const DisplaySource src = prepareDisplay(p, kLinear);
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        for (int zoom : {1, 2, 8, 64}) {
            for (int code : {kScrollLineForward, kScrollLineBack, kScrollPageForward,
                             kScrollHalfBack, kScrollThumbPosition}) {
                View v = viewAt(zoom, 0, 0, true);
                layoutView(v, 220, 170, 3000, 2000);
                // Moves away from the start first, so that the codes that scroll back have
                // somewhere to go.
                scrollView(v, axis, kScrollThumbPosition, 48);
                Canvas32 c(220, 170);
                paintTrueColour(src, v, {0, 0, 220, 170}, c.frame());
                const ScrollStep s = scrollView(v, axis, code, 51);
                ASSERT_TRUE(s.changed());
                // The view already stands at the new position here, while the canvas still shows
                // the old one until its contents are moved.
                const CanvasRect strip = scrollFrame(c.frame(), v, axis, s);
                // Moving by 3 picture columns is 3/8 of a canvas pixel at zoom 1 and 3/4 at zoom
                // 2, which no shift of whole pixels can show. The strip then covers everything
                // past the ruler band in the scroll direction: 220 - 20 = 200 columns or 170 - 20
                // = 150 rows.
                if (!s.exactShift) {  // 3 columns at zoom 1 or 2: a fresh repaint
                    EXPECT_EQ(strip.width(), axis == Axis::Horizontal ? 200 : 220);
                    EXPECT_EQ(strip.height(), axis == Axis::Horizontal ? 170 : 150);
                }
                paintTrueColour(src, v, strip, c.frame());
                Canvas32 fresh(220, 170);
                paintTrueColour(src, v, {0, 0, 220, 170}, fresh.frame());
                // Starts at 20 in both directions to leave out the ruler bands, since only the
                // picture area is expected to match.
                for (int y = 20; y < 170; ++y)
                    for (int x = 20; x < 220; ++x)
                        ASSERT_EQ(c.at(x, y), fresh.at(x, y))
                            << int(axis) << " zoom " << zoom << " code " << code << " at " << x
                            << "," << y;
            }
        }
    }
    // The ruler band across the scroll direction stays in place.
    Canvas32 c(60, 50, 0);
    // Each value names the place it came from: 725 is row 7, column 25. With 60 columns no two
    // places share a value.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) c.pixels[size_t(y) * 60 + x] = uint32_t(y * 100 + x);
    View v = viewAt(8, 0, 0, true);
    ScrollStep s;
    // A negative shift moves the contents left and uncovers columns 55 to 59 at the right edge.
    s.shiftPixels = -5;
    const CanvasRect strip = scrollFrame(c.frame(), v, Axis::Horizontal, s);
    EXPECT_EQ(strip.left, 55);
    EXPECT_EQ(strip.right, 60);
    EXPECT_EQ(c.at(3, 7), 703u);   // left ruler kept
    EXPECT_EQ(c.at(20, 7), 725u);  // top ruler and picture moved left by 5
    // Came from row 30, column 59, the last column before the shift.
    EXPECT_EQ(c.at(54, 30), 3059u);
    // A positive shift moves the contents down, so the uncovered rows 20 to 23 lie directly below
    // the top ruler.
    s.shiftPixels = 4;
    const CanvasRect down = scrollFrame(c.frame(), v, Axis::Vertical, s);
    EXPECT_EQ(down.top, 20);
    EXPECT_EQ(down.bottom, 24);
    EXPECT_EQ(c.at(3, 10), 1003u);  // top ruler kept
    // The left ruler moves with a vertical scroll: this value came from row 26, four rows up.
    EXPECT_EQ(c.at(3, 30), 2603u);
}

TEST(DisplayConvert, PaletteScreenIndices) {
    const DisplayTables t = buildDisplayTables(8, 160, 160, 160);
    Picture grey = makePicture(PictureType::Grey, 4, 1);
    grey.pictureRow(0)[0] = 255;
    grey.pictureRow(0)[1] = 0;
    Canvas8 g(4, 1);
    paintPaletteScreen(prepareDisplay(grey, t), t, viewAt(8), {0, 0, 4, 1}, g.frame());
    // Grey and black-and-white pictures use the indices from 10 for black to 127 for white,
    // whereas white in a colour picture is 225, as checked further down.
    EXPECT_EQ(g.at(0, 0), 127);
    EXPECT_EQ(g.at(1, 0), 10);

    Picture bw = makePicture(PictureType::BlackWhite, 8, 1);
    bw.pictureRow(0)[0] = 0xA0;  // white, black, white, black ...
    Canvas8 b(4, 1);
    paintPaletteScreen(prepareDisplay(bw, t), t, viewAt(8), {0, 0, 4, 1}, b.frame());
    EXPECT_EQ(b.at(0, 0), 127);
    EXPECT_EQ(b.at(1, 0), 10);
    EXPECT_EQ(b.at(2, 0), 127);

    Picture white = makePicture(PictureType::TrueColour, 16, 16);
    std::fill(white.pixels.begin(), white.pixels.end(), 255);
    Canvas8 w(16, 16);
    paintPaletteScreen(prepareDisplay(white, t), t, viewAt(8), {0, 0, 16, 16}, w.frame());
    for (uint8_t i : w.pixels) ASSERT_EQ(i, 225);  // 10 + 36*5 + 6*5 + 5, no error
}

namespace {

// Mean of what a dithered area shows, per channel, through the screen colours.
std::array<double, 3> meanShown(const Canvas8& c, const std::array<ScreenColour, 256>& pal) {
    // Summed as blue, green, red, the order of the test colours it is compared with.
    std::array<double, 3> sum{};
    for (uint8_t i : c.pixels) {
        sum[0] += pal[i].blue;
        sum[1] += pal[i].green;
        sum[2] += pal[i].red;
    }
    for (double& s : sum) s /= double(c.pixels.size());
    return sum;
}

}  // namespace

TEST(DisplayConvert, ErrorDiffusionKeepsTheMeanColour) {
    const DisplayTables t8 = buildDisplayTables(8, 127, 127, 127);
    const ScreenPalettes screens = buildScreenPalettes(0);
    // Blue, green, red, as the picture rows store them. The set mixes a plain grey with channels
    // at or next to the ends of the range, where there is little room to make up for an error.
    const uint8_t colours[][3] = {{100, 100, 100}, {20, 200, 130}, {255, 0, 77}, {1, 254, 128}};
    for (const auto& bgr : colours) {
        Picture p = makePicture(PictureType::TrueColour, 64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) std::copy(bgr, bgr + 3, p.pictureRow(y) + 3 * x);
        Canvas8 c(64, 64);
        paintPaletteScreen(prepareDisplay(p, t8), t8, viewAt(8), {0, 0, 64, 64}, c.frame());
        for (uint8_t i : c.pixels) ASSERT_TRUE(i >= 10 && i <= 225) << int(i);
        const auto mean = meanShown(c, screens.colour);
        // A single dithered pixel may be far from the colour wanted; only the mean over all 4096
        // has to come within 3 steps of it.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], bgr[ch], 3.0) << ch;
    }
}

TEST(DisplayConvert, SixteenColoursHalveMidGrey) {
    const DisplayTables t4 = buildDisplayTables(4, 160, 160, 160);
    Picture p = makePicture(PictureType::Grey, 64, 64);
    std::fill(p.pixels.begin(), p.pixels.end(), 128);
    Canvas8 c(64, 64);
    paintSixteenColours(prepareDisplay(p, t4), t4, viewAt(8), {0, 0, 64, 64}, c.frame());
    int white = 0;
    for (uint8_t i : c.pixels) {
        ASSERT_TRUE(i == 0 || i == 15) << int(i);  // grey stays grey: black or white only
        white += i == 15;
    }
    // The mid value 128 has to come out as about as many white pixels as black ones, between 47
    // and 53 percent.
    EXPECT_NEAR(white / double(c.pixels.size()), 0.5, 0.03);

    // Colour: each channel on or off, index 8 + 4 b + 2 g + r with 8 shown as 0.
    Picture rgb = makePicture(PictureType::TrueColour, 8, 1);
    // In the order blue, green, red, black, white. Blue gives 8 + 4 = 12, green 8 + 2 = 10, red 8
    // + 1 = 9 and white 8 + 4 + 2 + 1 = 15; black would be 8 and is shown as 0.
    const uint8_t pix[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}};
    for (int x = 0; x < 5; ++x) std::copy(pix[x], pix[x] + 3, rgb.pictureRow(0) + 3 * x);
    Canvas8 s(5, 1);
    paintSixteenColours(prepareDisplay(rgb, t4), t4, viewAt(8), {0, 0, 5, 1}, s.frame());
    EXPECT_EQ(s.at(0, 0), 12);
    EXPECT_EQ(s.at(1, 0), 10);
    EXPECT_EQ(s.at(2, 0), 9);
    EXPECT_EQ(s.at(3, 0), 0);
    EXPECT_EQ(s.at(4, 0), 15);
    EXPECT_EQ(kSixteenColours[12], (ScreenColour{0, 0, 255}));
}

TEST(DisplayConvert, DitheringClampsValuesPushedPastTheTables) {
    // Errors can push a channel far beyond 0 ... 275; every look-up must clamp first.
    const DisplayTables t = buildDisplayTables(8, 160, 160, 160);
    // Room for four pixels and one spare at each end; pixel i starts at 3 * i, counted from 1.
    std::vector<int16_t> cur(3 * 6), next(3 * 6);
    // The two ends of what int16_t can hold, and two values moderately outside the tables.
    const int16_t extremes[] = {-32768, -300, 400, 32767};
    // The index (i + ch) % 4 turns the list by one for each channel, so each of the three meets
    // all four extremes.
    for (int i = 1; i <= 4; ++i)
        for (int ch = 0; ch < 3; ++ch) cur[3 * i + ch] = extremes[(i + ch) % 4];
    uint8_t out[4];
    ditherToCube(cur.data(), next.data(), 4, t, out);
    for (uint8_t i : out) EXPECT_TRUE(i >= 10 && i <= 225) << int(i);
    ditherToSixteen(cur.data(), next.data(), 4, t, out);
    // Index 8 is missing from the allowed values because it is shown as 0.
    for (uint8_t i : out) EXPECT_TRUE(i == 0 || (i >= 9 && i <= 15)) << int(i);
    greyToIndex(cur.data(), 4, t, out);
    for (uint8_t i : out) EXPECT_TRUE(i >= 10 && i <= 127) << int(i);
}

TEST(DisplayConvert, InconsistentPicturesPaintNothing) {
    Picture p = makePicture(PictureType::TrueColour, 20, 10);
    p.pixels.resize(p.pixels.size() - 1);  // one byte short of the last row
    EXPECT_FALSE(prepareDisplay(p, kLinear).valid);
    Picture q = makePicture(PictureType::Grey, 20, 10);
    // A row of 20 pixels now needs at least 60 bytes, but the block was laid out for one byte a
    // pixel.
    q.pictureType = PictureType::TrueColour;  // type says three bytes a pixel, block has one
    EXPECT_FALSE(prepareDisplay(q, kLinear).valid);
    Picture none;
    const DisplaySource src = prepareDisplay(none, kLinear);
    EXPECT_FALSE(src.valid);
    Canvas32 c(8, 8);
    // An invalid source may still be handed to the painter: it reports an empty area and leaves
    // the canvas untouched.
    EXPECT_TRUE(paintTrueColour(src, viewAt(8), {0, 0, 8, 8}, c.frame()).empty());
    EXPECT_EQ(c.at(0, 0), 0x12345678u);
    // A mask block too small for the picture is ignored rather than read past its end.
    Picture m = makePicture(PictureType::Grey, 20, 10, true);
    m.maskBits.resize(m.maskBits.size() - 1);
    const DisplaySource ms = prepareDisplay(m, kLinear);
    // The picture itself is intact, so it stays valid and is shown as if it had no mask.
    EXPECT_TRUE(ms.valid);
    EXPECT_EQ(ms.mask, nullptr);
}
