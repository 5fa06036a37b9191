#include "core/tools/wand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/tools/mask.h"
#include "core/tools/mask_brush.h"
#include "pil_referee.h"

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

namespace {

Picture makePicture(PictureType t, int w, int h) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    return p;
}

int countBits(const Picture& p) {
    int n = 0;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x) n += p.maskBit(x, y);
    return n;
}

// Random blocky pictures: a few levels in patches, so regions have interesting shapes.
std::vector<uint8_t> randomLevels(std::mt19937& rng, int w, int h, int channels) {
    std::vector<uint8_t> v(size_t(w) * h * channels);
    const uint8_t levels[] = {60, 80, 95, 100, 104, 118, 121, 140, 200};
    for (auto& b : v) b = levels[rng() % 9];
    // Runs of equal values make larger connected areas.
    for (size_t i = channels; i < v.size(); ++i)
        if (rng() % 3 == 0) v[i] = v[i - channels];
    return v;
}

void load(Picture& p, const std::vector<uint8_t>& rgbOrGrey) {
    const int spp = p.pictureType == PictureType::TrueColour ? 3 : 1;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x)
            for (int c = 0; c < spp; ++c)  // stored as B, G, R
                p.pictureRow(y)[x * spp + (spp == 3 ? 2 - c : c)] =
                    rgbOrGrey[(size_t(y) * p.width() + x) * spp + c];
}

}  // namespace

// Tolerance mode against PIL's flood fill with a threshold: grey (absolute difference),
// true colour (sum over the channels) and palette (equal index: threshold 0).
TEST(Wand, MatchesReferenceThresholdFill) {
    struct Case {
        PictureType type;
        int w, h, tolerance;
    };
    const Case cases[] = {
        {PictureType::Grey, 40, 30, 20},       {PictureType::Grey, 33, 17, 0},
        {PictureType::Grey, 64, 48, 45},       {PictureType::Grey, 1, 50, 30},
        {PictureType::TrueColour, 35, 21, 20}, {PictureType::TrueColour, 48, 40, 60},
        {PictureType::TrueColour, 17, 9, 0},   {PictureType::Palette, 41, 29, 200},
        {PictureType::Palette, 30, 30, 0},
    };
    std::mt19937 rng(99);
    for (const auto& c : cases) {
        for (int round = 0; round < 2; ++round) {
            Picture p = makePicture(c.type, c.w, c.h);
            const int ch = c.type == PictureType::TrueColour ? 3 : 1;
            const auto data = randomLevels(rng, c.w, c.h, ch);
            load(p, data);
            const int sx = int(rng() % c.w), sy = int(rng() % c.h);
            WandSettings s;
            s.tolerance = c.tolerance;
            const WandResult r = wandClick(p, sx + 0.5, sy + 0.25, s);
            const int thresh = c.type == PictureType::Palette ? 0 : c.tolerance;
            const auto ref = referee::pilRegion(c.w, c.h, ch, data, sx, sy, "thresh", thresh);
            ASSERT_EQ(ref.size(), size_t(c.w) * c.h);
            size_t refCount = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    ASSERT_EQ(p.maskBit(x, y), ref[size_t(y) * c.w + x] == 1)
                        << int(c.type) << " " << c.w << "x" << c.h << " tol " << c.tolerance
                        << " seed " << sx << "," << sy << " at " << x << "," << y;
                    refCount += ref[size_t(y) * c.w + x];
                }
            EXPECT_EQ(r.changed, refCount);
        }
    }
}

// Pixels whose bit is already in the target state are never crossed, adding or removing:
// against the referee with those pixels made unlike anything (16-bit samples).
TEST(Wand, MatchesReferenceAroundExistingMask) {
    std::mt19937 rng(7);
    for (const bool adding : {true, false}) {
        for (int round = 0; round < 3; ++round) {
            const int w = 45, h = 31;
            Picture p = makePicture(PictureType::Grey, w, h);
            const auto data = randomLevels(rng, w, h, 1);
            load(p, data);
            ASSERT_TRUE(ensureMask(p));
            std::vector<uint8_t> wide(size_t(w) * h * 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // About one pixel in five already has the target state.
                    const bool target = rng() % 5 == 0;
                    const bool bit = adding ? target : !target;
                    if (bit) p.maskRow(y)[x >> 3] |= uint8_t(0x80u >> (x & 7));
                    const int v = target ? 60000 : data[size_t(y) * w + x];
                    wide[(size_t(y) * w + x) * 2] = uint8_t(v >> 8);
                    wide[(size_t(y) * w + x) * 2 + 1] = uint8_t(v & 0xFF);
                }
            int sx, sy;
            do {
                sx = int(rng() % w);
                sy = int(rng() % h);
            } while (p.maskBit(sx, sy) != !adding);
            const Picture before = p;
            WandSettings s;
            s.tolerance = 25;
            wandClick(p, sx, sy, s);
            const auto ref = referee::pilRegion(w, h, 1, wide, sx, sy, "thresh", 25, 65535);
            ASSERT_EQ(ref.size(), size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(p.maskBit(x, y) != before.maskBit(x, y), ref[size_t(y) * w + x] == 1)
                        << (adding ? "adding" : "removing") << " seed " << sx << "," << sy << " at "
                        << x << "," << y;
        }
    }
}

TEST(Wand, GreyToleranceAndGradients) {
    // Values 100 in a band, a ramp 100..200 in steps of 5 to the right.
    Picture p = makePicture(PictureType::Grey, 30, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 30; ++x) p.pictureRow(y)[x] = uint8_t(std::min(200u, 100 + 5 * x));
    WandSettings s;
    s.tolerance = 20;
    wandClick(p, 0, 1, s);
    EXPECT_EQ(countBits(p), 5 * 3) << "80..120 without gradients";
    clearMask(p);
    s.gradients = true;
    wandClick(p, 0, 1, s);
    EXPECT_EQ(countBits(p), 30 * 3) << "the whole ramp with gradients";
    // Steps larger than the tolerance stop the growth even with gradients.
    clearMask(p);
    s.tolerance = 4;
    wandClick(p, 0, 1, s);
    EXPECT_EQ(countBits(p), 3) << "the seed's column only";
}

TEST(Wand, SecondClickRemovesTheRegion) {
    Picture p = makePicture(PictureType::Grey, 12, 12);
    std::memset(p.pixels.data(), 50, p.imageBytes());
    for (uint32_t y = 0; y < 12; ++y) p.pictureRow(y)[6] = 255;  // a wall
    WandSettings s;
    wandClick(p, 1, 1, s);
    EXPECT_EQ(countBits(p), 6 * 12);
    wandClick(p, 8, 3, s);
    EXPECT_EQ(countBits(p), 11 * 12);
    // Clicking a pixel inside clears what is similar and connected: the left half only, as
    // the wall is not similar.
    wandClick(p, 2, 2, s);
    EXPECT_EQ(countBits(p), 5 * 12);
    EXPECT_TRUE(p.maskBit(8, 3));
    EXPECT_FALSE(p.maskBit(1, 1));
}

namespace {

// An H-tree of 1-pixel corridors (lattice points two pixels apart, walls between): every leaf
// lies at the same distance from the centre, so one queue generation holds all of them.
void hTree(Picture& p, int cx, int cy, int h) {
    if (h < 1) return;
    auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = 2 * y0; y <= 2 * y1; ++y)
            for (int x = 2 * x0; x <= 2 * x1; ++x) p.pictureRow(y)[x] = 100;
    };
    line(cx - h, cy, cx + h, cy);
    line(cx - h, cy - h, cx - h, cy + h);
    line(cx + h, cy - h, cx + h, cy + h);
    for (const int dx : {-h, h})
        for (const int dy : {-h, h}) hTree(p, cx + dx, cy + dy, h / 2);
}

}  // namespace

// The queue grows with the frontier. A uniform 2000 x 2000 region is taken in completely; its
// frontier stays near 4000 entries, so a branching region shows a generation far beyond the
// 16174 entries a fixed queue held.
TEST(Wand, LargeRegionsAndGenerations) {
    Picture p = makePicture(PictureType::Grey, 2000, 2000);
    WandSettings s;
    WandResult r = wandClick(p, 1000, 1000, s);
    EXPECT_EQ(r.changed, 4000000u);
    EXPECT_EQ(countBits(p), 4000000);

    Picture t = makePicture(PictureType::Grey, 2046, 2046);
    std::memset(t.pixels.data(), 0, t.imageBytes());
    hTree(t, 511, 511, 256);
    size_t corridor = 0;
    for (uint32_t y = 0; y < t.height(); ++y)
        for (uint32_t x = 0; x < t.width(); ++x) corridor += t.pictureRow(y)[x] == 100;
    r = wandClick(t, 1022, 1022, s);
    EXPECT_GE(r.largestGeneration, 4u * 65536) << "4^9 leaves at one distance";
    EXPECT_EQ(r.changed, corridor);
}

TEST(Wand, InsideTestAndPictureTypes) {
    Picture p = makePicture(PictureType::Grey, 8, 8);
    WandSettings s;
    for (const auto& [x, y] : {std::pair{-0.5, 2.0}, {2.0, -0.1}, {8.0, 1.0}, {1.0, 8.0}}) {
        const WandResult r = wandClick(p, x, y, s);
        EXPECT_EQ(r.changed, 0u) << x << "," << y;
    }
    EXPECT_EQ(p.maskState, 1) << "the click made a mask, even outside";
    EXPECT_EQ(countBits(p), 0);
    EXPECT_EQ(wandClick(p, 7.99, 7.99, s).changed, 64u);

    Picture bw = makePicture(PictureType::BlackWhite, 16, 4);
    EXPECT_EQ(wandClick(bw, 3, 3, s).changed, 0u) << "black-and-white pictures are left alone";
    EXPECT_EQ(bw.maskState, 1);
}

TEST(Wand, StopPollKeepsWhatWasDone) {
    Picture p = makePicture(PictureType::Grey, 50, 50);
    WandSettings s;
    int polls = 0;
    const WandResult r = wandClick(p, 25, 25, s, [&] { return ++polls > 3; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.changed, size_t(countBits(p)));
    EXPECT_EQ(countBits(p), 1 + 4 + 8 + 12) << "three generations grown from the seed";
}

// The mask brush used without a dab leaves no mask and no set bits behind, so a later wand
// click adds its region; and bits left over while no mask existed never turn a wand click
// into a removal.
TEST(Wand, MaskMadeAnotherWayStartsCleared) {
    Picture p = makePicture(PictureType::Grey, 10, 10);
    vector::Drawing d;
    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    {
        MaskBrushTool brush(BrushSettings{});
        brush.start(ctx);
        ToolEvent m;
        m.kind = ToolEvent::Kind::Move;
        m.x = m.y = 3;
        brush.handle(m, ctx);
        brush.end(ctx);
    }
    EXPECT_EQ(p.maskState, 0);
    std::fill(p.maskBits.begin(), p.maskBits.end(), uint8_t{0xFF});  // stale bits
    WandSettings s;
    EXPECT_EQ(wandClick(p, 4, 4, s).changed, 100u);
    EXPECT_EQ(countBits(p), 100);
}

TEST(WandTool, ClickScript) {
    Picture p = makePicture(PictureType::TrueColour, 6, 4);
    vector::Drawing d;
    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    ctx.mapping.rulerOffset = 20;
    WandTool tool(WandSettings{});
    int clicks = 0, before = 0;
    tool.beforeClick = [&] { ++before; };
    tool.afterClick = [&](const WandResult& r) {
        EXPECT_EQ(r.changed, 24u);
        EXPECT_EQ(before, clicks + 1);
        ++clicks;
    };
    ToolEvent m;
    m.kind = ToolEvent::Kind::Move;
    m.x = 22;
    m.y = 21;
    tool.handle(m, ctx);
    EXPECT_FLOAT_EQ(ctx.cursorPosX, 2.0f);
    ToolEvent c;
    c.kind = ToolEvent::Kind::Press;
    c.button = MouseButton::Left;
    tool.handle(c, ctx);
    EXPECT_EQ(countBits(p), 24);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fb.fullRepaints, 1);
    tool.end(ctx);
    EXPECT_TRUE(fb.shown.empty());
}
