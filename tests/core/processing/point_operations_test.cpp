/*
 * Checks three point operations on small pictures: inversion, histogram equalisation and the
 * brightness, contrast and gamma tool. The command tests build a picture, often set mask bits,
 * keep a copy of the old bytes, run the operation and compare with values worked out by hand or
 * from that copy. Beside the pixels they check undoValid and pictureModified, because the
 * operations differ in when they set these flags. Curves, tables and slider steps are also tested
 * directly as functions without a picture. Random pictures use fixed seeds, so a failure repeats
 * with the same bytes.
 */
#include <cmath>

#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/tone.h"
#include "test_util.h"

namespace vistarel::processing::test {
namespace {

// ---- Invert ----

TEST(Invert, BlackWhiteTwiceGivesThePictureBackAndKeepsPadding) {
    // The widths put the row end at different places in a byte: 8 fills it exactly, 7 leaves one
    // padding bit, and 1, 17 and 33 use a single bit of the last byte.
    for (uint32_t w : {1u, 7u, 8u, 10u, 17u, 33u})
        for (bool masked : {false, true}) {
            Picture p = randomPicture(PictureType::BlackWhite, w, 3, w);
            if (masked) randomMask(p, w + 100);
            const auto before = p.pixels;
            ASSERT_EQ(invertCommand(p), common::Outcome::done());
            for (size_t y = 0; y < 3; ++y)
                for (size_t x = 0; x < w; ++x) {
                    // Without a mask every pixel counts as selected, so all of them must flip.
                    const bool flipped = !masked || p.maskBit(x, y);
                    // q has p's layout but the old bytes, so bwAt can read the earlier value of
                    // the same pixel. The != below works as exclusive or: old 1 with flipped true
                    // expects 0, and old 1 with flipped false expects 1.
                    Picture q = p;
                    q.pixels = before;
                    EXPECT_EQ(bwAt(p, x, y), bwAt(q, x, y) != flipped) << w << " " << x;
                }
            // Padding bits and bytes are no pixels: they stay as they were.
            for (size_t r = 0; r < 3; ++r) {
                const size_t last = (w - 1) / 8;
                // The low bits of the last byte that hold no pixel. For w = 10, (9 & 7) + 1 = 2
                // and 0xFF >> 2 = 0x3F, so six bits are padding; for w = 8 the shift is 8 and the
                // mask is 0.
                const uint8_t pad = static_cast<uint8_t>(0xFFu >> (((w - 1) & 7) + 1));
                EXPECT_EQ(p.storageRow(r)[last] & pad, before[r * p.stride() + last] & pad);
                for (size_t i = last + 1; i < p.stride(); ++i)
                    EXPECT_EQ(p.storageRow(r)[i], before[r * p.stride() + i]);
            }
            // In the masked rounds the old bytes come back only if invertPicture keeps to the same
            // mask as invertCommand did.
            ASSERT_EQ(invertPicture(p), common::Outcome::done());
            EXPECT_EQ(p.pixels, before);
        }
}

TEST(Invert, GreyAndTrueColourComplementTheSelectedPixels) {
    for (auto t : {PictureType::Grey, PictureType::TrueColour}) {
        Picture p = randomPicture(t, 5, 4, 9);
        randomMask(p, 10);
        // A full copy taken after the mask is set, so that old bytes can be looked up by row from
        // the top.
        const Picture before = p;
        ASSERT_EQ(invertCommand(p), common::Outcome::done());
        EXPECT_TRUE(p.undoValid);
        EXPECT_TRUE(p.pictureModified);
        for (size_t y = 0; y < 4; ++y)
            for (size_t x = 0; x < 5; ++x)
                for (int k = 0; k < bytesPerPixel(t); ++k) {
                    const uint8_t old = before.pictureRow(y)[x * bytesPerPixel(t) + k];
                    // For true colour the one mask bit of a pixel decides about all three of its
                    // bytes.
                    EXPECT_EQ(at(p, x, y, k), p.maskBit(x, y) ? 255 - old : old);
                }
    }
}

TEST(Invert, PaletteChangesThePaletteOnlyAndTakesNoUndo) {
    for (bool masked : {false, true}) {
        Picture p = randomPicture(PictureType::Palette, 6, 3, 11);
        // One set bit is enough to make the picture count as masked, which changes the range of
        // entries that is inverted.
        if (masked) setMaskBit(p, 1, 1);
        const Picture before = p;
        ASSERT_EQ(invertCommand(p), common::Outcome::done());
        // The pixel bytes are left alone here, and the command succeeds without a valid undo while
        // still marking the picture as modified.
        EXPECT_FALSE(p.undoValid);
        EXPECT_TRUE(p.pictureModified);
        EXPECT_EQ(p.pixels, before.pixels);
        for (int i = 0; i < 256; ++i) {
            const auto a = before.paletteEntry(i), b = p.paletteEntry(i);
            // With a mask, the last 20 entries, 236 to 255, keep their colours; without one all
            // 256 are complemented.
            const bool changed = !masked || i < 236;
            EXPECT_EQ(b.red, changed ? 255 - a.red : a.red) << i;
            EXPECT_EQ(b.green, changed ? 255 - a.green : a.green) << i;
            EXPECT_EQ(b.blue, changed ? 255 - a.blue : a.blue) << i;
        }
    }
}

// ---- Histogram equalisation ----

TEST(Equalise, TableFromCountsIn64Bits) {
    Histogram h;
    // 255 x 20 million does not fit in 32 bits.
    h.counts[2] = 10'000'000;
    h.counts[100] = 10'000'000;
    h.total = 20'000'000;
    const auto t = equalisationTable(h);
    // The entry is 255 * running sum / total, cut to a whole number: 255 * 10 / 20 = 127.5 gives
    // 127. Level 99 has no pixels of its own and carries the same sum, and from level 100 on the
    // sum equals the total, which gives 255.
    EXPECT_EQ(t[2], 127);
    EXPECT_EQ(t[99], 127);
    EXPECT_EQ(t[100], 255);
    EXPECT_EQ(t[253], 255);
    // The two lowest and two highest levels map to themselves, whatever the running sum is there.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[254], 254);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(equalisationTable(Histogram{})[77], 77);  // nothing counted: identity
}

TEST(Equalise, GreyLevelsFollowTheRunningSum) {
    // Levels 0, 1, 254, 255 are not counted and stay; one pixel each of 10, 20, 30, 40 spreads
    // them to 63, 127, 191, 255.
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 8, 1));
    const uint8_t in[8] = {0, 1, 254, 255, 10, 20, 30, 40};
    // The total is 4, not 8, because four of the pixels are left out: 255 * 1 / 4 = 63, 255 * 2 /
    // 4 = 127, 255 * 3 / 4 = 191 and 255 * 4 / 4 = 255.
    const uint8_t out[8] = {0, 1, 254, 255, 63, 127, 191, 255};
    for (size_t x = 0; x < 8; ++x) at(p, x, 0) = in[x];
    common::Progress progress;
    ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    for (size_t x = 0; x < 8; ++x) EXPECT_EQ(at(p, x, 0), out[x]) << x;
    EXPECT_TRUE(p.undoValid);
}

// With one level in the histogram its running sum is already the total, so 77 goes to 255 * 2 / 2
// = 255.
TEST(Equalise, SingleCountedLevelBecomesWhite) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 3, 2));
    const uint8_t v[6] = {77, 77, 0, 1, 254, 255};
    for (size_t i = 0; i < 6; ++i) at(p, i % 3, i / 3) = v[i];
    common::Progress progress;
    ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    const uint8_t expect[6] = {255, 255, 0, 1, 254, 255};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(at(p, i % 3, i / 3), expect[i]);
}

TEST(Equalise, NothingCountedLeavesThePicture) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 4, 4));  // all white
    // With blue at 0 the level is (59 * 255 + 30 * 255) / 100 = 226. Scaling by level leaves a 0
    // byte at 0 and clamps the two 255 bytes at 255, so the picture stays the same.
    at(p, 1, 1, 0) = 0;                                                   // level 0.59 G + 0.30 R
    const auto before = p.pixels;
    common::Progress progress;
    EXPECT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    EXPECT_EQ(p.pixels, before);
}

TEST(Equalise, TrueColourScalesEachPixelByItsLevel) {
    // Two pixels, levels 50 and 100: the table sends 50 to 127 and 100 to 255; each byte b
    // becomes min(255, table[L] * b / L).
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 3, 1));
    const uint8_t px[3][3] = {{50, 50, 50}, {40, 100, 140}, {0, 0, 0}};  // B, G, R
    for (size_t x = 0; x < 3; ++x)
        for (int k = 0; k < 3; ++k) at(p, x, 0, k) = px[x][k];
    // Levels: (11*50 + 59*50 + 30*50)/100 = 50; (11*40 + 59*100 + 30*140)/100 = 105.
    common::Progress progress;
    ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    // The quotients are integer divisions, as in the formula above: 255 * 40 / 105 gives 97 and
    // 255 * 100 / 105 gives 242.
    EXPECT_EQ(at(p, 0, 0, 0), 127 * 50 / 50);
    EXPECT_EQ(at(p, 1, 0, 0), 255 * 40 / 105);
    EXPECT_EQ(at(p, 1, 0, 1), 255 * 100 / 105);
    EXPECT_EQ(at(p, 1, 0, 2), 255);  // 255 * 140 / 105 clamped
    // At level 0 the formula would divide by zero, so black needs a result of its own.
    EXPECT_EQ(at(p, 2, 0, 0), 0);    // level 0 stays
}

TEST(Equalise, MaskLimitsCountingAndChanging) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 2, 1));
    at(p, 0, 0) = 100;
    at(p, 1, 0) = 50;
    // Only the pixel of level 100 is selected. It is the highest counted level, so it reaches 255,
    // while the 50 beside it would become 255 * 1 / 2 = 127 if the mask were ignored.
    setMaskBit(p, 0, 0);
    common::Progress progress;
    ASSERT_EQ(equaliseCommand(p, progress), common::Outcome::done());
    EXPECT_EQ(at(p, 0, 0), 255);
    EXPECT_EQ(at(p, 1, 0), 50);
}

TEST(Equalise, EscapeWhileCountingOrApplyingRestores) {
    // Looks 1 and 3 fall in the counting pass, before any pixel is changed; look 25 falls in the
    // applying pass, when rows may already hold new values that have to be put back.
    for (int look : {1, 3, 25}) {
        Picture p = randomPicture(PictureType::TrueColour, 7, 300, 12);
        const auto before = p.pixels;
        ScriptedProgress screen(look);
        common::Progress progress(&screen);
        EXPECT_EQ(equaliseCommand(p, progress), common::Outcome::cancelled()) << look;
        // Only the image bytes are compared; anything p.pixels holds beyond them is left out.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + p.imageBytes(), p.pixels.begin()));
        EXPECT_FALSE(p.undoValid);
        EXPECT_EQ(screen.hides, 1);
        if (look == 25)  // past the 21 looks of the counting pass
            EXPECT_EQ(screen.titles.back(), "Bild konvertieren (ESC zum Abbrechen)");
        else
            EXPECT_EQ(screen.titles,
                      std::vector<std::string>{"Histogrammerstellung (ESC zum Abbrechen)"});
    }
}

TEST(Equalise, OnlyGreyAndTrueColour) {
    for (auto t : {PictureType::BlackWhite, PictureType::Palette}) {
        Picture p = randomPicture(t, 4, 4, 1);
        common::Progress progress;
        EXPECT_EQ(equaliseCommand(p, progress), notForThisPicture());
        // A refusal must come before the command touches the undo state or the modified flag.
        EXPECT_FALSE(p.undoValid);
        EXPECT_FALSE(p.pictureModified);
    }
}

// ---- Brightness, contrast, gamma ----

TEST(Tone, CurveCases) {
    // Brightness and the channel offsets count double: brightness 50 adds 100, and brightness 3
    // with blue offset 7 adds 20. Contrast adds (v - 128) * contrast / 50, so at -50 every level
    // meets at 128. That division cuts towards zero: -675 / 50 is -13, where rounding down would
    // give 87 instead of 88. Gamma is held in hundredths and its exponent is 100 / gamma. Results
    // are clamped to 0 to 255.
    struct Case {
        ToneSettings s;
        ToneChannel channel;
        int v, expected;
    } cases[] = {
        {{}, ToneChannel::Grey, 0, 0},
        {{}, ToneChannel::Grey, 200, 200},
        {{.brightness = 50}, ToneChannel::Grey, 100, 200},
        {{.brightness = 50}, ToneChannel::Grey, 200, 255},
        {{.brightness = -50}, ToneChannel::Grey, 70, 0},
        {{.contrast = 50}, ToneChannel::Grey, 200, 255},
        {{.contrast = 50}, ToneChannel::Grey, 100, 72},
        {{.contrast = -50}, ToneChannel::Grey, 3, 128},
        {{.contrast = -50}, ToneChannel::Grey, 250, 128},
        {{.contrast = 25}, ToneChannel::Grey, 101, 88},  // 101 + (-27 * 25) / 50 = 101 - 13
        {{.redOffset = 10}, ToneChannel::Red, 50, 70},
        {{.redOffset = 10}, ToneChannel::Grey, 50, 50},
        {{.greenOffset = -5}, ToneChannel::Green, 50, 40},
        {{.brightness = 3, .blueOffset = 7}, ToneChannel::Blue, 50, 70},
        {{.gamma = 200},
         ToneChannel::Grey,
         128,
         static_cast<int>(255.0 * std::pow(128 / 255.0, 0.5))},
        {{.gamma = 6},
         ToneChannel::Grey,
         254,
         static_cast<int>(255.0 * std::pow(254 / 255.0, 100.0 / 6))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toneCurve(c.s, c.channel)[c.v], c.expected) << "v " << c.v;
}

TEST(Tone, PreviewFoldsInTheScreenGammaInFloatingPoint) {
    ToneSettings s;
    // A screen gamma of 127 is the neutral value: the exponent is 100 * 127 / (gamma * screen
    // gamma), here 12700 / 12700 = 1.
    const auto identity = tonePreview(s, 127, 127, 127);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(identity.red[v], v);
    // gamma 300 times screen gamma 160 is 48000, beyond 16 bits.
    s.gamma = 300;
    s.blueOffset = 5;
    // The screen gammas are given in the order red, green, blue, so the products are 48000, 38100
    // and 60000. The blue offset of 5 is added as 10 after the power and the sum is then clamped:
    // 254 gives 254 + 10, held at 255.
    const auto t = tonePreview(s, 160, 127, 200);
    for (int v : {1, 64, 128, 200, 254}) {
        EXPECT_EQ(t.red[v], static_cast<int>(255.0 * std::pow(v / 255.0, 12700.0 / 48000.0)));
        EXPECT_EQ(t.green[v], static_cast<int>(255.0 * std::pow(v / 255.0, 12700.0 / 38100.0)));
        EXPECT_EQ(
            t.blue[v],
            std::min(255, static_cast<int>(255.0 * std::pow(v / 255.0, 12700.0 / 60000.0)) + 10));
    }
}

TEST(Tone, SlidersStepClampAndShowTheirValues) {
    ToneSettings s;
    // Positions run downwards, so moving up raises the value. For gamma the value is 6 * (50 -
    // position): position 32 gives 108 and -50 gives 600. The starting gamma of 100 lies between
    // two steps and shows as 33.
    EXPECT_EQ(toneSliderPosition(s, ToneSlider::Gamma), 33);
    EXPECT_EQ(toneValueText(s, ToneSlider::Gamma), "1.00");
    // Set by hand so that the next scroll can be seen to clear it.
    s.testShown = true;
    EXPECT_EQ(toneScroll(s, ToneSlider::Gamma, ScrollCode::LineUp, 0), 32);
    EXPECT_FALSE(s.testShown);
    EXPECT_EQ(s.gamma, 108);
    EXPECT_EQ(toneValueText(s, ToneSlider::Gamma), "1.08");
    for (int i = 0; i < 20; ++i) toneScroll(s, ToneSlider::Gamma, ScrollCode::PageDown, 0);
    EXPECT_EQ(s.gamma, 6);
    EXPECT_EQ(toneValueText(s, ToneSlider::Gamma), "0.06");
    toneScroll(s, ToneSlider::Gamma, ScrollCode::ThumbTrack, -50);
    EXPECT_EQ(s.gamma, 600);
    EXPECT_EQ(toneValueText(s, ToneSlider::Gamma), "6.00");
    // Position 50 would mean gamma 0, and the curve divides by gamma, so the slider stops one step
    // earlier at 6.
    EXPECT_EQ(toneScroll(s, ToneSlider::Gamma, ScrollCode::ThumbPosition, 50), 49);  // v -49
    EXPECT_EQ(s.gamma, 6);

    EXPECT_EQ(toneScroll(s, ToneSlider::Brightness, ScrollCode::PageUp, 0), -10);
    EXPECT_EQ(s.brightness, 10);
    EXPECT_EQ(toneValueText(s, ToneSlider::Brightness), " 10");
    // Twelve pages of 10 would reach -120; the value is held at the lower end.
    for (int i = 0; i < 12; ++i) toneScroll(s, ToneSlider::Contrast, ScrollCode::PageDown, 0);
    EXPECT_EQ(s.contrast, -50);
    EXPECT_EQ(toneValueText(s, ToneSlider::Contrast), "-50");
    toneScroll(s, ToneSlider::Red, ScrollCode::LineDown, 0);
    toneScroll(s, ToneSlider::Green, ScrollCode::ThumbTrack, -7);
    // A scroll code of this kind leaves the value alone, even though a position of 30 comes with
    // it.
    toneScroll(s, ToneSlider::Blue, ScrollCode::Other, 30);
    EXPECT_EQ(s.redOffset, -1);
    // The texts are padded to three characters, sign included.
    EXPECT_EQ(toneValueText(s, ToneSlider::Red), " -1");
    EXPECT_EQ(s.greenOffset, 7);
    EXPECT_EQ(toneValueText(s, ToneSlider::Green), "  7");
    EXPECT_EQ(s.blueOffset, 0);
}

TEST(Tone, ApplyByPictureType) {
    ToneSettings s;
    s.brightness = 10;
    s.redOffset = 5;
    common::Progress progress;
    {  // grey with a mask: only the masked pixel
        Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 2, 1));
        at(p, 0, 0) = at(p, 1, 0) = 100;
        setMaskBit(p, 1, 0);
        ASSERT_EQ(applyTone(p, s, progress), common::Outcome::done());
        EXPECT_EQ(at(p, 0, 0), 100);
        // Grey takes the brightness only, 100 + 2 * 10 = 120; the red offset has no effect on it.
        EXPECT_EQ(at(p, 1, 0), 120);
    }
    {  // true colour: each byte through its channel's curve
        Picture p;
        ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 1, 1));
        at(p, 0, 0, 0) = at(p, 0, 0, 1) = at(p, 0, 0, 2) = 100;
        ASSERT_EQ(applyTone(p, s, progress), common::Outcome::done());
        EXPECT_EQ(at(p, 0, 0, 0), 120);
        EXPECT_EQ(at(p, 0, 0, 1), 120);
        // Byte 2 is red and gets both settings: 100 + 2 * (10 + 5) = 130.
        EXPECT_EQ(at(p, 0, 0, 2), 130);
    }
    {  // palette: entries change, pixels stay
        Picture p = randomPicture(PictureType::Palette, 3, 3, 2);
        // A fixed entry replaces a random one so that the expected sums stay below the clamp.
        p.setPaletteEntry(4, 100, 100, 100);
        const auto pixels = p.pixels;
        ASSERT_EQ(applyTone(p, s, progress), common::Outcome::done());
        EXPECT_EQ(p.pixels, pixels);
        EXPECT_EQ(p.paletteEntry(4).red, 130);
        EXPECT_EQ(p.paletteEntry(4).green, 120);
    }
    Picture bw = randomPicture(PictureType::BlackWhite, 3, 3, 2);
    EXPECT_EQ(applyTone(bw, s, progress), notForThisPicture());
}

TEST(Tone, CommandStartRules) {
    Picture palette = randomPicture(PictureType::Palette, 3, 3, 1);
    EXPECT_EQ(beginToneCommand(palette), ToneStart::Ready);
    EXPECT_FALSE(palette.undoValid);
    setMaskBit(palette, 0, 0);
    // Cleared so that the refused start below can be seen not to set it again.
    palette.pictureModified = false;
    EXPECT_EQ(beginToneCommand(palette), ToneStart::PaletteMasked);
    EXPECT_FALSE(palette.pictureModified);
    Picture grey = randomPicture(PictureType::Grey, 3, 3, 1);
    // A mask stops the command for palette pictures only; a grey picture can be changed pixel by
    // pixel, so it starts and takes its undo.
    setMaskBit(grey, 0, 0);
    EXPECT_EQ(beginToneCommand(grey), ToneStart::Ready);
    EXPECT_TRUE(grey.undoValid);
    EXPECT_TRUE(grey.pictureModified);
    Picture bw = randomPicture(PictureType::BlackWhite, 3, 3, 1);
    EXPECT_EQ(beginToneCommand(bw), ToneStart::NotApplicable);
}

}  // namespace
}  // namespace vistarel::processing::test
