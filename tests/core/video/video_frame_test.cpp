/*
 * These tests pin down the pure calculations behind the video window: colour conversion, thinning
 * of live rows, window sizes and titles, the verdict on opening the digitizer, and the picture
 * that receives a grab. Most compare a function with a literal table, while the row tests add a
 * guard byte of 0xEE behind the output to catch overruns. The row conversion is checked against
 * yuvToBgr, so its test relies on the colour table test. The grab picture test is one sequence, in
 * which the picture first filled as grey is later turned into colour.
 */
#include "core/video/video_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/common/messages.h"

using namespace vistarel;
using namespace vistarel::video;
using document::Picture;
using document::PictureType;

TEST(VideoFrame, ColourConversionTable) {
    // Chroma counts as an offset from 128. In {100, 200, 60}, U is 72 above neutral and lifts blue
    // by 125 to 225, while V is 68 below and lowers red by 93 to 7.
    struct Case {
        int y, u, v;
        int blue, green, red;
    };
    // Values worked out by hand from the 1024-scaled tables.
    const Case cases[] = {
        {128, 128, 128, 128, 128, 128},  // neutral grey stays grey in every channel
        {0, 128, 128, 0, 0, 0},         {255, 128, 128, 255, 255, 255},
        {16, 128, 128, 16, 16, 16},     {235, 128, 128, 235, 235, 235},
        {0, 0, 0, 0, 132, 0},            // negative blue and red clamp to 0
        {255, 255, 255, 255, 124, 255},  // overflow clamps to 255
        {100, 200, 60, 225, 123, 7},    {60, 90, 200, 0, 22, 159},
        {200, 40, 240, 48, 151, 255},   {128, 129, 127, 130, 128, 127},
    };
    for (const Case& c : cases) {
        const Bgr p = yuvToBgr(c.y, c.u, c.v);
        EXPECT_EQ(p.blue, c.blue) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(p.green, c.green) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(p.red, c.red) << c.y << "," << c.u << "," << c.v;
    }
}

TEST(VideoFrame, ColourRowSharesChromaOfAPixelPair) {
    // Pair 1: Y 100/60, U 200 (even word), V 60 (odd word); pair 2 neutral; then a lone pixel.
    const std::vector<uint16_t> words = {100 << 8 | 200, 60 << 8 | 60, 128 << 8 | 128,
                                         128 << 8 | 128, 235 << 8 | 7};
    // Three bytes per word plus one guard byte, which must still be 0xEE in the final comparison.
    std::vector<uint8_t> bgr(3 * words.size() + 1, 0xEE);
    convertColourRow(words.data(), words.size(), bgr.data());
    // Both pixels of the first pair take U 200 and V 60 and differ only in luminance. The lone
    // last word has no partner to supply V, so its low byte 7 is ignored and it comes out as grey
    // 235.
    const Bgr a = yuvToBgr(100, 200, 60), b = yuvToBgr(60, 200, 60);
    const std::vector<uint8_t> expected = {a.blue, a.green, a.red, b.blue, b.green, b.red,
                                           128,    128,     128,   128,    128,     128,
                                           235,    235,     235,   0xEE};
    EXPECT_EQ(bgr, expected);
}

TEST(VideoFrame, LiveRowSampling) {
    std::vector<uint8_t> odd(kLiveOddBytes);
    // A step of 7 makes neighbouring bytes differ, so an index that is off by one shows up.
    for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int zoom : {2, 4, 6}) {
        const int w = liveWidth(zoom);
        EXPECT_EQ(w, 768 / zoom);
        std::vector<uint8_t> out(w + 1, 0xEE);
        // The first pixel is passed by value because the index formula would give -1 for j = 0. At
        // zoom 4, column 3 takes odd[5].
        sampleLiveRow(99, odd.data(), odd.size(), zoom, out.data());
        EXPECT_EQ(out[0], 99);
        // Display pixel j stands for board pixel j * zoom (odd[m] is pixel 2m + 3).
        for (int j = 1; j < w; ++j) ASSERT_EQ(out[j], odd[j * (zoom / 2) - 1]) << zoom << " " << j;
        EXPECT_EQ(out[w - 1], odd[(w - 1) * (zoom / 2) - 1]);
        EXPECT_LT((w - 1) * (zoom / 2) - 1, 383) << "the last column reads inside the line";
        EXPECT_EQ(out[w], 0xEE) << "wrote past the row";
    }
    // A short read never reads past its buffer.
    std::vector<uint8_t> out(384);
    // With 10 valid bytes at zoom 2, column j takes odd[j - 1], so column 10 is the last one with
    // data and the rest of the row stays 0.
    sampleLiveRow(1, odd.data(), 10, 2, out.data());
    EXPECT_EQ(out[10], odd[9]);
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[383], 0);
}

TEST(VideoFrame, SizesTitlesAndInputs) {
    EXPECT_EQ(liveWidth(4), 192);
    EXPECT_EQ(liveHeight(4), 128);
    EXPECT_EQ(liveWidth(6), 128);
    // 512 / 6 is rounded down to 85.
    EXPECT_EQ(liveHeight(6), 85);
    EXPECT_EQ(liveWidth(2), 384);
    EXPECT_EQ(liveHeight(2), 256);
    EXPECT_EQ(liveWidth(0), 192);  // a nonsense scale falls back to 4

    EXPECT_EQ(windowTitle(1, 2), "Video (E1,G)");
    EXPECT_EQ(windowTitle(2, 2), "Video (E2,G)");
    EXPECT_EQ(windowTitle(3, 4), "Video (E3,F)");
    EXPECT_EQ(windowTitle(1, 0), "Video (E1,F)");  // kind 0 grabs colour, so it says so

    // 65538 would become 2 if cut to 16 bits, so the range has to be tested on the full int.
    for (auto [in, out] :
         {std::pair{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {-7, 1}, {65536 + 2, 1}})
        EXPECT_EQ(clampInput(in), out) << in;
}

TEST(VideoFrame, OpenResults) {
    using common::Outcome;
    using common::Reason;
    // A missing handle decides before the code is looked at, so even code 0 is refused. With a
    // handle, 0 and 100 count as success, 34 and 51 as a missing device, and the other codes tried
    // are reported by number.
    struct Case {
        bool handle;
        unsigned code;
        Outcome result;
    };
    const Case cases[] = {
        {false, 10, Outcome::refused(Reason::NoDevice, "Digitizer-DLL/-INI fehlt !")},
        {false, 0, Outcome::refused(Reason::NoDevice, "Digitizer-DLL/-INI fehlt !")},
        {true, 0, Outcome::done()},
        {true, 100, Outcome::done()},
        {true, 34, Outcome::refused(Reason::NoDevice, "Digitizer fehlt !")},
        {true, 51, Outcome::refused(Reason::NoDevice, "Digitizer fehlt !")},
        {true, 13, Outcome::refused(Reason::DeviceError, "Error: 13")},
        {true, 1000, Outcome::refused(Reason::DeviceError, "Error: 1000")},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyOpen(c.handle, c.code), c.result) << c.code;
}

namespace {

Picture pictureOf(PictureType t, uint32_t w, uint32_t h) {
    Picture p;
    // EXPECT is needed here because a failing ASSERT returns without a value, which a function
    // returning a Picture can't do.
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    return p;
}

}  // namespace

TEST(VideoFrame, GrabPictureReusesOnlyTheSameSizeAndType) {
    // Same size and type: the very buffer stays, undo and mask go.
    Picture p = pictureOf(PictureType::Grey, 768, 512);
    // Leftovers of earlier work are planted so that the reset of undo and mask can be seen.
    p.undoValid = true;
    p.maskState = 1;
    p.maskBits[0] = 0xFF;
    const uint8_t* before = p.pixels.data();
    ASSERT_TRUE(prepareGrabPicture(p, false));
    EXPECT_EQ(p.pixels.data(), before);
    EXPECT_FALSE(p.undoValid);
    EXPECT_EQ(p.maskState, 0);
    EXPECT_EQ(p.maskBits[0], 0);

    // Same byte count, other shape: a fresh 768 x 512 picture.
    Picture q = pictureOf(PictureType::Grey, 1536, 256);
    // 1536 x 256 equals 768 x 512 in bytes, so a reuse test on the byte count alone would keep the
    // wrong shape.
    ASSERT_EQ(q.descriptor.imageBytes, 393216u);
    ASSERT_TRUE(prepareGrabPicture(q, false));
    EXPECT_EQ(q.width(), 768u);
    EXPECT_EQ(q.height(), 512u);
    EXPECT_EQ(q.descriptor.imageBytes, 393216u);

    // Colour after grey: reallocated as true colour.
    ASSERT_TRUE(prepareGrabPicture(p, true));
    EXPECT_EQ(p.pictureType, PictureType::TrueColour);
    // 768 x 512 x 3 bytes; the pixel buffer itself may be larger.
    EXPECT_EQ(p.descriptor.imageBytes, 1179648u);
    EXPECT_GE(p.pixels.size(), 1179648u);
    EXPECT_EQ(p.descriptor.samplesPerPixel, 3);
    EXPECT_EQ(p.descriptor.photometric, 2);
    const auto h = document::readBitmapHeader(p.bitmapInfo);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 768);
    EXPECT_EQ(h.height, 512);
    EXPECT_EQ(h.bitCount, 24);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.imageSize, 1179648u);
    EXPECT_EQ(h.xPixelsPerMetre, 11811);
    EXPECT_EQ(h.yPixelsPerMetre, 11811);
    EXPECT_EQ(h.coloursUsed, 0u);
    EXPECT_EQ(h.coloursImportant, 0u);

    // Grey from nothing: grey ramp palette, 256 colours used.
    Picture g;
    ASSERT_TRUE(prepareGrabPicture(g, false));
    EXPECT_TRUE(g.hasPicture);
    EXPECT_EQ(g.pictureType, PictureType::Grey);
    EXPECT_EQ(g.descriptor.photometric, 0);
    const auto gh = document::readBitmapHeader(g.bitmapInfo);
    EXPECT_EQ(gh.bitCount, 8);
    EXPECT_EQ(gh.coloursUsed, 256u);
    EXPECT_EQ(gh.imageSize, 393216u);
    // Both ends and one inner entry of the ramp are sampled.
    for (int i : {0, 77, 255}) {
        const auto e = g.paletteEntry(i);
        EXPECT_EQ(e.red, i);
        EXPECT_EQ(e.green, i);
        EXPECT_EQ(e.blue, i);
    }
}
