/*
 * Checks the brush from its weight table up to the interactive tool. buildProfile gives size by
 * size weights, DabEngine blends a colour through them into a picture, and BrushTool turns mouse
 * events into dabs and an outline on the feedback. The random generator is passed in from outside,
 * so a test that builds its own starts from a known sequence.
 */
#include "core/tools/brush.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

namespace {

Picture makePicture(PictureType t, int w, int h, uint8_t fill) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    std::memset(p.pixels.data(), fill, p.imageBytes());
    return p;
}

BrushSettings settings(int shape, int size, int coverage, int soft) {
    BrushSettings s;
    s.shape = static_cast<int16_t>(shape);
    s.size = static_cast<int16_t>(size);
    s.coverage = static_cast<int16_t>(coverage);
    s.soft = static_cast<int16_t>(soft);
    return s;
}

}  // namespace

TEST(BrushProfile, Cases) {
    // Soft rectangle of size 5 at 30 %: a = 76, cells 76 >> max(|i-3|, |j-3|).
    auto w = buildProfile(settings(6, 5, 30, 1));
    EXPECT_EQ(w[3 * 5 + 3], 76);
    // The centre is cell 3, not 2, so the table is lopsided: row 0 is three steps away and gives
    // 76 >> 3 = 9, while (2, 3) is one step away and gives 76 >> 1 = 38.
    EXPECT_EQ(w[0], 9);
    EXPECT_EQ(w[0 * 5 + 4], 76 >> 3);
    EXPECT_EQ(w[2 * 5 + 3], 38);
    // Hard ellipse of size 5: first row and column empty.
    w = buildProfile(settings(7, 5, 100, 0));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(w[k], 0) << k;
        EXPECT_EQ(w[k * 5], 0) << k;
    }
    EXPECT_EQ(w[3 * 5 + 3], 255);
    // Hard rectangle: every cell a.
    for (auto v : buildProfile(settings(6, 4, 100, 0))) EXPECT_EQ(v, 255);
    // Large soft brushes: a plateau in the middle, shifts of 8 or more give 0.
    w = buildProfile(settings(6, 30, 100, 1));
    EXPECT_EQ(w[15 * 30 + 15], 255);
    // The corner's shift of 7 is the largest that leaves anything of 255: 255 >> 7 = 1.
    EXPECT_EQ(w[0], 255 >> (15 - 15 + 7));
}

TEST(BrushDab, FullCoverageGivesThePaintColourExactly) {
    Picture grey = makePicture(PictureType::Grey, 8, 8, 0);
    SprayRandom rnd;
    DabEngine e(settings(6, 3, 100, 0), rnd);
    ASSERT_TRUE(e.dab(grey, 2, 2, 0x00C8C8C8));  // grey 200
    // The given position is the area's top left corner: size 3 at (2, 2) covers 2 to 4 both ways,
    // so (5, 5) stays 0.
    EXPECT_EQ(grey.pictureRow(2)[2], 200);
    EXPECT_EQ(grey.pictureRow(4)[4], 200);
    EXPECT_EQ(grey.pictureRow(5)[5], 0);

    Picture colour = makePicture(PictureType::TrueColour, 8, 8, 0);
    // The colour has red in its lowest byte, but a pixel is stored as blue, green, red.
    ASSERT_TRUE(e.dab(colour, 0, 0, 0x00332211));  // red 0x11, green 0x22, blue 0x33
    const uint8_t* px = colour.pictureRow(0);
    EXPECT_EQ(px[0], 0x33);
    EXPECT_EQ(px[1], 0x22);
    EXPECT_EQ(px[2], 0x11);
}

TEST(BrushDab, OtherTypesAndMaskedPixelsStay) {
    SprayRandom rnd;
    DabEngine e(settings(6, 3, 100, 0), rnd);
    for (auto t : {PictureType::BlackWhite, PictureType::Palette}) {
        Picture p = makePicture(t, 8, 8, 0x5A);
        const auto before = p.pixels;
        EXPECT_FALSE(e.dab(p, 1, 1, 0));
        EXPECT_EQ(p.pixels, before);
    }
    Picture g = makePicture(PictureType::Grey, 8, 8, 0);
    g.maskState = 1;
    // Eight pixels share a mask byte with the leftmost in the highest bit, so 0x40 is x = 1.
    g.maskRow(1)[0] = 0x40;  // only (1, 1) inside
    e.dab(g, 0, 0, 0xFFFFFF);
    EXPECT_EQ(g.pictureRow(1)[1], 255);
    EXPECT_EQ(g.pictureRow(1)[0], 0);
    EXPECT_EQ(g.pictureRow(0)[0], 0);
}

TEST(BrushDab, BrushLargerThanThePictureStaysInside) {
    Picture g = makePicture(PictureType::Grey, 3, 2, 10);
    SprayRandom rnd;
    BrushSettings s = settings(6, 30, 100, 0);
    // The picture is 10 throughout, so the mean must be 10 again; counting cells beyond the edge
    // as 0 would darken it.
    s.toolKind = BrushKind::Sponge;
    DabEngine e(s, rnd);
    EXPECT_TRUE(e.dab(g, 1, 1, 0));
    EXPECT_EQ(g.pictureRow(0)[0], 10);  // mean of the cells inside
}

TEST(BrushSpray, GeneratorAndStrengthLimits) {
    SprayRandom r;
    // The sequence is fixed from construction on, which keeps spray patterns repeatable.
    EXPECT_EQ(r.next(), 41);
    EXPECT_EQ(r.next(), 18467);
    EXPECT_EQ(r.next(), 6334);
    for (int strength : {0, 101}) {
        Picture g = makePicture(PictureType::Grey, 8, 8, 0);
        BrushSettings s = settings(6, 4, 100, 0);
        s.toolKind = BrushKind::Spray;
        s.sprayStrength = static_cast<int16_t>(strength);
        SprayRandom rnd;
        DabEngine e(s, rnd);
        e.dab(g, 0, 0, 0xFFFFFF);
        int painted = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) painted += g.pictureRow(y)[x] == 255;
        EXPECT_EQ(painted, strength == 0 ? 0 : 16);
    }
}

TEST(BrushPath, ContinuousMovesInterpolate) {
    SprayRandom rnd;
    BrushSettings s = settings(6, 8, 100, 0);
    s.continuous = 1;
    DabEngine e(s, rnd);
    // Four dabs per brush size travelled: 40 / 8 * 4 = 20, which puts them 2 pixels apart with the
    // last on the target.
    const auto dabs = e.path(0, 0, 40, 0);
    ASSERT_EQ(dabs.size(), 20u);
    EXPECT_EQ(dabs.back(), (std::pair<int, int>{40, 0}));
    s.continuous = 0;
    EXPECT_EQ(DabEngine(s, rnd).path(0, 0, 40, 0).size(), 1u);
}

TEST(BrushTool, ArmsThenPaintsShiftRestoresAndLeavesNoOutline) {
    Picture g = makePicture(PictureType::Grey, 16, 16, 0);
    // The Shift click below is compared with this undo copy, so it must be taken before anything
    // is painted.
    document::saveUndo(g);
    vector::Drawing d;
    RecordingFeedback fb;
    ToolContext ctx{g, d, fb, {}};
    SprayRandom rnd;
    BrushTool tool(settings(6, 2, 100, 0), rnd, 0xFFFFFF);
    tool.start(ctx);
    auto ev = [](ToolEvent::Kind k, int x, int y, bool left, bool shift = false) {
        ToolEvent e;
        e.kind = k;
        e.x = x;
        e.y = y;
        e.leftHeld = left;
        e.shift = shift;
        e.button = (k == ToolEvent::Kind::Press) ? MouseButton::Left : MouseButton::None;
        return e;
    };
    tool.handle(ev(ToolEvent::Kind::Move, 4, 4, false), ctx);
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4, true), ctx);  // arms only
    EXPECT_FALSE(g.pictureModified);
    EXPECT_EQ(g.pictureRow(4)[4], 0);
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4, true), ctx);
    EXPECT_EQ(g.pictureRow(4)[4], 255);
    EXPECT_TRUE(g.pictureModified);
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4, true, true), ctx);  // Shift: restore
    // The brush is at the same place as before, so restoring its area brings the whole picture
    // back.
    EXPECT_EQ(0, std::memcmp(g.pixels.data(), g.undoPixels.data(), g.imageBytes()));
    EXPECT_EQ(fb.shown.size(), 1u);  // the outline
    tool.end(ctx);
    EXPECT_TRUE(fb.shown.empty());
}
