// Gradation files, the halftone at the printer's resolution and the PostScript job, with
// Ghostscript as the referee for what a PostScript printer makes of the job.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../../../fuzz/settings_fuzz_check.h"
#include "core/common/messages.h"
#include "core/print/gradation.h"
#include "core/print/print_job.h"
#include "core/processing/test_util.h"

namespace vistarel::print {
namespace {

using document::Picture;
using document::PictureType;
using processing::GradationTable;
using processing::ScreenType;
using processing::test::ScriptedProgress;
using processing::test::TempDir;

const std::string kGs = "/usr/bin/gs";

// The stream is closed when the statement ends, so the file can be read at once. Binary mode keeps
// the line ends as given.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// --- gradation files ---------------------------------------------------------------------

TEST(Gradation, ElevenLevelsMakeTheCurve) {
    // Each level is a percentage worth 2.5 grey steps, and the levels stand 25 entries apart with
    // straight lines between them.
    const GradationTable t = gradationFromText("0,10,20,30,40,50,60,70,80,90,100");
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[25], 25);
    EXPECT_EQ(t[128], 128);  // e = 5: 2.5 * 50 + 0.1 * 3 * 10
    EXPECT_EQ(t[253], 253);  // e = 9: 225 + 0.1 * 28 * 10
    // Carrying on the last line would give 254 here, but the last two entries are 255.
    EXPECT_EQ(t[254], 255);
    EXPECT_EQ(t[255], 255);
    // Blanks and line ends separate as commas do (CR LF files too).
    EXPECT_EQ(gradationFromText("0 10\r\n20\t30 40 50 60 70 80 90 100\r\n"), t);
}

TEST(Gradation, LevelsAndEntriesAreClampedNotWrapped) {
    struct Case {
        const char* text;
        int entry;
        int expected;
    };
    // Entry 100 falls exactly on the fifth level, so it is 2.5 times that number: 100 gives 250,
    // and 102 gives 255, the largest value that needs no clamping. In the last case entry 253
    // works out as 250 - 280 = -30 and must become 0.
    const Case cases[] = {
        {"100 100 100 100 100 100 100 100 100 100 100", 100, 250},
        {"102 102 102 102 102 102 102 102 102 102 102", 100, 255},
        // 2.5 * 103 = 257 used to wrap to 1: near-white printed black.
        {"103 103 103 103 103 103 103 103 103 103 103", 100, 255},
        {"300 300 300 300 300 300 300 300 300 300 300", 10, 255},  // was 44 as a byte
        {"-5 -5 -5 -5 -5 -5 -5 -5 -5 -5 -5", 100, 0},
        // A falling last step overshoots below 0: 250 - 0.1 * 28 * 100.
        {"0 10 20 30 40 50 60 70 80 100 0", 253, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gradationFromText(c.text)[c.entry], c.expected) << c.text;
}

TEST(Gradation, IncompleteTextGivesTheIdentity) {
    const GradationTable identity = processing::identityGradation();
    // Eleven numbers, but the last lies past the 80 bytes that are read.
    const std::string late = std::string(75, ' ') + "0,10,20,30,40,50,60,70,80,90,100";
    // Ten numbers, or a word among eleven, are not used as a partial curve: the result is the
    // identity as a whole.
    for (const std::string& text : {std::string(""), std::string("0,10,20,30,40,50,60,70,80,90"),
                                    std::string("0,10,20,30,x,50,60,70,80,90,100"), late})
        EXPECT_EQ(gradationFromText(text), identity) << text;
}

TEST(Gradation, OnlyReadableRegularFilesAreRead) {
    TempDir dir;
    const std::string good = dir.file("curve.GRA");
    // The last two levels are both 90, so the curve is flat at the end: entry 250 is 2.5 x 90 =
    // 225, yet entry 255 still comes out as 255.
    writeText(good, "0,10,20,30,40,50,60,70,80,90,90\n");
    EXPECT_EQ(loadGradation(good)[255], 255);
    EXPECT_EQ(loadGradation(good)[250], 225);

    const GradationTable identity = processing::identityGradation();
    const std::string fifo = dir.file("fifo.GRA");
    // Nobody ever opens this FIFO for writing, so an ordinary blocking open for reading would wait
    // forever. loadGradation has to find out what kind of file it has before it reads.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.GRA");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {dir.file("missing.GRA"), folder, fifo, std::string()})
        EXPECT_EQ(loadGradation(path), identity) << path;  // the FIFO must not hang
}

// The fuzzing seeds run through the fuzz target's checks as ordinary tests.
TEST(Gradation, FuzzSeedsReplay) {
    const auto dir =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "gradation";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int seeds = 0, curves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        // The check gets the raw bytes with their length, so seeds may hold zero bytes or invalid
        // text.
        vistarel::fuzz::checkGradation(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // Counts the seeds that parse to a real curve. If every seed were rejected, the code that
        // builds the table would go untested while the replay still passed.
        if (gradationFromText(text) != processing::identityGradation()) ++curves;
        ++seeds;
    }
    // These lower limits keep an empty or thinned-out corpus from passing unnoticed.
    EXPECT_GE(seeds, 3);
    EXPECT_GE(curves, 1);
}

// --- placement and sizes ---------------------------------------------------------------

Picture greyPicture(uint32_t w, uint32_t h, uint32_t seed) {
    Picture p;
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a Picture cannot do.
    EXPECT_TRUE(document::newPicture(p, PictureType::Grey, w, h));
    // The engine's sequence is fixed by the C++ standard, so a seed gives the same picture on
    // every platform. Noise of 0 to 39 is added to a ramp from 0 to 255 and wraps at 256: in the
    // last column a noise of 5 gives 255 + 5 = 260, stored as 4.
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)  // a ramp with noise: every screen has work to do
            p.pictureRow(y)[x] =
                static_cast<uint8_t>((x * 255 / std::max(1u, w - 1) + rng() % 40) % 256);
    return p;
}

Picture flatGrey(uint8_t level) {
    // The noise is overwritten row by row, so the seed has no influence on the result.
    Picture p = greyPicture(16, 16, 1);
    for (uint32_t y = 0; y < 16; ++y) std::fill_n(p.pictureRow(y), 16, level);
    return p;
}

TEST(PrintPlacement, ProportionalHeightFollowsThePicture) {
    // 50 x 200 / 300 is 33.33, as the new picture has equal resolutions both ways. Doubling the
    // rows per metre below halves it to 16.667.
    Picture p = greyPicture(300, 200, 1);
    char text[16];
    std::snprintf(text, sizeof text, "%4.2f", proportionalHeight(p, 50));
    EXPECT_STREQ(text, "33.33");
    document::fillHeader(p, 11811, 2 * 11811);  // twice as many rows per metre: half as high
    EXPECT_NEAR(proportionalHeight(p, 50), 16.667, 0.001);
}

TEST(PrintPlacement, MillimetresBecomeWholeDevicePixels) {
    // 50 x 300 / 25.4 is 590.55 and is cut down to 590, not rounded to 591.
    EXPECT_EQ(millimetresToPixels(50, 300), 590);
    // A length that gives a whole number of pixels must not lose one through floating-point error
    // before it is cut.
    EXPECT_EQ(millimetresToPixels(25.4, 300), 300);
    EXPECT_EQ(millimetresToPixels(10, 600), 236);
}

TEST(PrintPlacement, BadSizesAreRefusedAndTinyBoxesPrintNothing) {
    const Picture grey = greyPicture(40, 30, 2);
    Picture colour;
    ASSERT_TRUE(document::newPicture(colour, PictureType::TrueColour, 40, 30));
    const auto refused =
        common::Outcome::refused(common::Reason::OutOfRange, msg::kPrintSizeRefused);
    const auto tooSmall = common::Outcome::refused(common::Reason::OutOfRange, msg::kPrintTooSmall);
    struct Case {
        PrintPlacement placement;
        Resolution resolution;
        common::Outcome expected;
    };
    // Comparisons with NaN are false, so a simple test for "not above 0" would let it through. It
    // is tried both as a width and as an origin.
    const double nan = std::nan("");
    // Millimetres are turned into whole pixels before the smallest size is tested: 0.1 mm at 300
    // dpi is 1 row, and 10 mm at 1 dpi is 0 columns. A resolution of 0 or 100000 is refused even
    // when the box is fine.
    const Case cases[] = {
        {{10, 10, 0, 10}, {}, refused},
        {{10, 10, -5, 10}, {}, refused},
        {{10, 10, 10, 0}, {}, refused},
        {{10, 10, nan, 10}, {}, refused},
        {{nan, 10, 10, 10}, {}, refused},
        {{10, 10, 1e9, 10}, {}, refused},
        {{10, 10, 10, 10}, {0, 300}, refused},
        {{10, 10, 10, 10}, {300, 100000}, refused},
        // 2 m square at 9600 dpi: 4 GB of bits, far past what one print may hold.
        {{0, 0, 2000, 2000}, {9600, 9600}, refused},
        // Under 8 pixels wide (0.6 mm at 300 dpi is 7) or under 2 high: nothing to print.
        {{10, 10, 0.6, 10}, {}, tooSmall},
        {{10, 10, 10, 0.1}, {}, tooSmall},
        {{10, 10, 10, 10}, {1, 300}, tooSmall},
    };
    for (const Case& c : cases) {
        PrintOptions o;
        o.placement = c.placement;
        o.resolution = c.resolution;
        common::Progress progress;
        std::string job;
        EXPECT_EQ(makePostScriptJob(grey, o, job, progress), c.expected)
            << c.placement.width << "x" << c.placement.height << " @" << c.resolution.x;
        // A refused print must leave nothing in the job text and no progress window open, so a
        // caller cannot send half a job.
        EXPECT_TRUE(job.empty());
        EXPECT_FALSE(progress.isOpen());
        // Where the placement itself is invalid, a colour picture must be refused in the same way,
        // so the check cannot sit in the grey path alone. Boxes that are valid but too small are
        // not repeated here.
        if (!placementValid(c.placement, c.resolution)) {
            EXPECT_EQ(makePostScriptJob(colour, o, job, progress), refused);
        }
    }
}

// --- the halftone -------------------------------------------------------------------

// Bit (x, y) of the bitmap, y from the top of the box; true = white.
bool white(const HalftoneBitmap& b, uint32_t x, uint32_t y) {
    // Rows are stored bottom-up, so y is turned round, and the leftmost pixel is the highest bit
    // of its byte. For x = 10 that is byte 1, shifted by 7 - 2 = 5.
    return (b.storageRow(b.box.height - 1 - y)[x >> 3] >> (7 - (x & 7))) & 1;
}

HalftoneBitmap halftone(const Picture& p, const PrintOptions& o) {
    HalftoneBitmap b;
    common::Progress progress;
    EXPECT_EQ(halftoneForPrint(p, o, b, progress), common::Outcome::done());
    return b;
}

TEST(PrintHalftone, FlatAreasFollowTheScreen) {
    PrintOptions o;
    // At 300 dpi the four values are 23.6, 35.4, 118.1 and 70.9 pixels, each cut to a whole number
    // before the width is brought down to a multiple of 8.
    o.placement = {2, 3, 10, 6};
    o.screen = ScreenType::Dot;
    const HalftoneBitmap b = halftone(flatGrey(128), o);
    EXPECT_EQ(b.box.x0, 23);
    EXPECT_EQ(b.box.y0, 35);
    EXPECT_EQ(b.box.width, 112u);  // 118 rounded down to a multiple of 8
    EXPECT_EQ(b.box.height, 70u);
    EXPECT_EQ(b.stride, 16u);  // 14 bytes padded to 4
    // The screen is an 8 x 8 table indexed by column first. It starts at the top left of the box,
    // not of the page, and a pixel is white where its threshold lies below the grey level: for 128
    // that means 127 or less.
    const uint8_t* dot = processing::thresholdTable(ScreenType::Dot);
    for (uint32_t y = 0; y < b.box.height; ++y)
        for (uint32_t x = 0; x < b.box.width; ++x)
            ASSERT_EQ(white(b, x, y), dot[(x % 8) * 8 + y % 8] <= 127) << x << "," << y;

    o.screen = ScreenType::Fine;
    // The two ends of the scale must come out solid: no white dots in black and no black dots in
    // white.
    for (const int level : {0, 255}) {
        const HalftoneBitmap f = halftone(flatGrey(static_cast<uint8_t>(level)), o);
        for (uint32_t y = 0; y < f.box.height; ++y)
            for (uint32_t x = 0; x < f.box.width; ++x) ASSERT_EQ(white(f, x, y), level == 255);
    }
}

TEST(PrintHalftone, GradationIsAppliedBeforeTheScreen) {
    PrintOptions o;
    o.placement = {0, 0, 5, 5};
    o.screen = ScreenType::Fine;
    // The curve lifts every level to 250 or more. With the screen applied first, black would
    // already be solid black, as the test above shows, and the curve could no longer change it.
    o.gradation = gradationFromText("100 100 100 100 100 100 100 100 100 100 100");
    const HalftoneBitmap b = halftone(flatGrey(0), o);  // black printed as 250: all white
    for (uint32_t y = 0; y < b.box.height; ++y)
        for (uint32_t x = 0; x < b.box.width; ++x) ASSERT_TRUE(white(b, x, y));
}

TEST(PrintHalftone, OnlyGreyPicturesOpenTheDitherWindow) {
    for (const PictureType t : {PictureType::Grey, PictureType::TrueColour, PictureType::BlackWhite,
                                PictureType::Palette}) {
        Picture p;
        ASSERT_TRUE(document::newPicture(p, t, 20, 20));
        ScriptedProgress backend;
        // The scripted backend records the title of each window opened, so an empty list proves
        // that none appeared.
        common::Progress progress(&backend);
        std::string job;
        EXPECT_EQ(makePostScriptJob(p, PrintOptions{}, job, progress), common::Outcome::done());
        const std::vector<std::string> dither{msg::kDitherProgress};
        // Grey is the only type that goes through the halftone and must open exactly one window.
        // The other three print without one.
        EXPECT_EQ(backend.titles, t == PictureType::Grey ? dither : std::vector<std::string>{});
        EXPECT_FALSE(progress.isOpen());
    }
}

// --- the PostScript text ------------------------------------------------------------

TEST(PrintPostScript, PageTextLinesAreExact) {
    HalftoneBitmap b;
    // A box may start left of the page. The -3 must reach the text unchanged, both in the clip and
    // in the translation.
    b.box = {-3, 7, 16, 2};
    b.stride = 4;
    // Each row has 16 / 8 = 2 bytes of pixels and 2 bytes of padding up to the stride of 4. The
    // padding must not be printed, because bytestr reads exactly 2 bytes a row and any extra would
    // shift the rows that follow.
    b.bits = {0x01, 0xab, 0, 0, 0xff, 0x00, 0, 0};
    // The hex rows come in storage order, bottom row first. The matrix puts the first row at y = 1
    // of the unit square, which is the lower edge of the box because y runs down the page.
    EXPECT_EQ(halftonePostScript(b),
              "  /bytestr 2 string def\n"
              "  gs 16 2 -3 7 CB\n"
              "  save -3 7 translate 16 2 scale\n"
              "  16 2 1\n"
              "  [16 0 0 -2 0 2]\n"
              "  {currentfile bytestr readhexstring pop} bind\n"
              "  image\n"
              "01ab\n"
              "ff00\n"
              "  restore\n"
              "  gr\n");
}

TEST(PrintPostScript, JobSetsUpTheDeviceSpaceAndEndsThePage) {
    // Different resolutions for x and y make a swap visible. Only the y scale is negated, which
    // makes y run downwards.
    const std::string job = postScriptJob("", Resolution{600, 300});
    // rfind with position 0 can match only at the very start, where the header line has to stand.
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(job.find("72 600 div 72 300 div neg scale"), std::string::npos);
    EXPECT_NE(job.find("showpage\n"), std::string::npos);
}

// A page rendered by Ghostscript: P4 (1 = black there) or P6.
struct Page {
    uint32_t width = 0, height = 0;
    // Bytes from one row to the next: three per pixel in colour, otherwise one bit per pixel
    // rounded up to whole bytes.
    size_t rowBytes = 0;
    std::vector<uint8_t> rows;  // top row first
    // The bit is inverted because P4 stores black as 1, so true means white here just as in the
    // halftone's white(). It is valid only for a page rendered without colour.
    bool white(uint32_t x, uint32_t y) const {
        return !((rows[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1);
    }
    // Packs the pixel as 0xRRGGBB and needs a page rendered in colour.
    uint32_t rgb(uint32_t x, uint32_t y) const {
        const uint8_t* px = &rows[y * rowBytes + 3 * x];
        return (px[0] << 16) | (px[1] << 8) | px[2];
    }
};

// Ghostscript runs at the job's own resolution, so one pixel of the page is one device pixel of
// the job and the two can be compared without scaling.
Page render(const TempDir& dir, const std::string& job, Resolution r, bool colour = false) {
    const std::string ps = dir.file("job.ps"), out = dir.file("page.pnm");
    writeText(ps, job);
    processing::test::runReferee(
        kGs, std::string("-q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -sDEVICE=") +
                 (colour ? "ppmraw" : "pbmraw") + " -r" + std::to_string(r.x) + "x" +
                 std::to_string(r.y) + " -sOutputFile=" + out + " " + ps);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    f >> magic;
    Page page;
    // Ghostscript writes a comment line into the header, which has to be skipped before each
    // number.
    auto skipComments = [&] {
        while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    };
    skipComments();
    f >> page.width;
    skipComments();
    f >> page.height;
    // Only P6 has a maximum value after the height. Reading one from a P4 page would eat into the
    // pixel data.
    if (colour) {
        int maxval = 0;
        f >> maxval;
    }
    // One single byte ends the header; the pixels begin right after it.
    f.get();
    page.rowBytes = colour ? 3 * size_t{page.width} : (page.width + 7) / 8;
    page.rows.resize(page.rowBytes * page.height);
    f.read(reinterpret_cast<char*>(page.rows.data()),
           static_cast<std::streamsize>(page.rows.size()));
    EXPECT_EQ(magic, colour ? "P6" : "P4");
    // The stream also fails when fewer bytes arrive than the header promised, so a page cut short
    // is caught here.
    EXPECT_TRUE(f) << "no page from Ghostscript";
    return page;
}

TEST(PrintPostScript, GhostscriptPrintsOurHalftoneBitForBit) {
    TempDir dir;
    const Picture p = greyPicture(173, 91, 7);
    struct Case {
        ScreenType screen;
        Resolution resolution;
        PrintPlacement placement;
        const char* gradation;
    };
    // The cases vary the screen, the curve, the position and the resolution, including unequal
    // ones in both directions (200 x 100 and 300 x 600).
    const Case cases[] = {
        {ScreenType::Dot, {300, 300}, {10, 10, 50, 26.3}, ""},
        {ScreenType::Fine, {300, 300}, {0, 0, 61.7, 33}, "0,5,15,30,45,55,65,75,85,95,100"},
        {ScreenType::Bayer, {200, 100}, {33.3, 71, 80, 41}, ""},
        {ScreenType::HLine, {150, 150}, {5, 200, 100, 60}, ""},
        {ScreenType::VLine, {300, 600}, {12.5, 7.5, 20.1, 30}, ""},
    };
    for (const Case& c : cases) {
        PrintOptions o;
        o.screen = c.screen;
        o.resolution = c.resolution;
        o.placement = c.placement;
        o.gradation = gradationFromText(c.gradation);
        // The expected bitmap is built directly from the same options, while the page takes the
        // long way through the job text and Ghostscript. Any difference must come from the
        // PostScript.
        HalftoneBitmap b = halftone(p, o);
        common::Progress progress;
        std::string job;
        ASSERT_EQ(makePostScriptJob(p, o, job, progress), common::Outcome::done());
        const Page page = render(dir, job, c.resolution);
        // The whole box must lie on the page, or missing pixels would never be compared.
        ASSERT_GE(page.width, b.box.x0 + b.box.width);
        ASSERT_GE(page.height, b.box.y0 + b.box.height);
        size_t mismatches = 0, black = 0;
        for (uint32_t y = 0; y < page.height; ++y)
            for (uint32_t x = 0; x < page.width; ++x) {
                // Every pixel of the page is compared, so marks outside the box count as
                // mismatches too. The origins in these cases are 0 or more, which the unsigned
                // comparison relies on.
                const bool inside = x >= b.box.x0 && x < b.box.x0 + b.box.width && y >= b.box.y0 &&
                                    y < b.box.y0 + b.box.height;
                const bool expected = !inside || white(b, x - static_cast<uint32_t>(b.box.x0),
                                                       y - static_cast<uint32_t>(b.box.y0));
                mismatches += page.white(x, y) != expected;
                black += !expected;
            }
        EXPECT_EQ(mismatches, 0u) << "screen " << static_cast<int>(c.screen);
        // Without this, a blank page and a blank bitmap would agree and the test would prove
        // nothing.
        EXPECT_GT(black, 0u);
    }
}

TEST(PrintPostScript, OtherPicturesAreScaledIntoTheirBox) {
    TempDir dir;
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 4, 2));
    // Top row red, green; bottom row blue, white (stored B, G, R; rows bottom-up).
    const uint8_t top[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    const uint8_t bottom[] = {255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255};
    // Row 0 is the top row here, whatever the order in memory.
    std::copy(std::begin(top), std::end(top), p.pictureRow(0));
    std::copy(std::begin(bottom), std::end(bottom), p.pictureRow(1));
    PrintOptions o;
    o.resolution = {100, 100};
    o.placement = {25.4, 50.8, 41, 20.32};  // box at (100, 200), 161 - 7 -> 152 x 80
    std::string job;
    common::Progress progress;
    ASSERT_EQ(makePostScriptJob(p, o, job, progress), common::Outcome::done());
    // The columns start at 100, 138, 176 and 214 and the box ends before 252; the two rows start
    // at 200 and 240 and end before 280.
    const Page page = render(dir, job, o.resolution, true);
    // The samples go down to row 281, and reading pixels does not check the range.
    ASSERT_GT(page.height, 300u);
    auto rgb = [&](uint32_t x, uint32_t y) { return page.rgb(x, y); };
    EXPECT_EQ(rgb(110, 210), 0xFF0000);  // each picture pixel covers 38 x 40 device pixels
    EXPECT_EQ(rgb(150, 210), 0x00FF00);
    EXPECT_EQ(rgb(110, 270), 0x0000FF);
    EXPECT_EQ(rgb(230, 270), 0xFFFFFF);
    EXPECT_EQ(rgb(240, 230), 0x000000);  // last column, top row: black
    // The last three samples lie just left, right and below the box, so an image shifted or scaled
    // too large would colour one of them.
    EXPECT_EQ(rgb(99, 210), 0xFFFFFF);   // outside the box
    EXPECT_EQ(rgb(253, 210), 0xFFFFFF);
    EXPECT_EQ(rgb(110, 281), 0xFFFFFF);
}

}  // namespace
}  // namespace vistarel::print
