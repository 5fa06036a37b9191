#include "core/tools/pipette.h"

#include <gtest/gtest.h>

#include "core/tools/brush.h"
#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

// The colour under the cursor by picture type, as 0x00BBGGRR.
TEST(Pipette, PicksByPictureType) {
    Picture bw, grey, pal, rgb;
    ASSERT_TRUE(document::newPicture(bw, PictureType::BlackWhite, 20, 10));
    ASSERT_TRUE(document::newPicture(grey, PictureType::Grey, 20, 10));
    ASSERT_TRUE(document::newPicture(pal, PictureType::Palette, 20, 10));
    ASSERT_TRUE(document::newPicture(rgb, PictureType::TrueColour, 20, 10));
    bw.pictureRow(3)[1] &= 0xFB;  // column 13 black
    grey.pictureRow(3)[13] = 77;
    pal.setPaletteEntry(9, 10, 20, 30);
    pal.pictureRow(3)[13] = 9;
    uint8_t* q = rgb.pictureRow(3) + 13 * 3;
    q[0] = 0x33, q[1] = 0x22, q[2] = 0x11;  // B, G, R
    EXPECT_EQ(pickColour(bw, 13.7, 3.2), 0x000000u);
    EXPECT_EQ(pickColour(bw, 12.0, 3.0), 0xFFFFFFu);
    EXPECT_EQ(pickColour(grey, 13.9, 3.99), 0x4D4D4Du);
    EXPECT_EQ(pickColour(pal, 13, 3), 0x1E140Au);
    EXPECT_EQ(pickColour(rgb, 13, 3), 0x332211u);
    for (auto [x, y] : {std::pair{-0.5, 3.0}, {3.0, -0.1}, {20.0, 3.0}, {3.0, 10.0}})
        EXPECT_FALSE(pickColour(grey, x, y)) << x << "," << y;
}

// A click takes the colour and the pipette stays; a click in the ruler band takes nothing even
// when the scroll position maps the band onto picture pixels; picked grey painted back with
// the brush at full coverage leaves the pixel as it was.
TEST(Pipette, ClicksInTheRulerBandAreIgnored) {
    scripting::ScriptContext s;
    ASSERT_TRUE(document::newPicture(s.picture, PictureType::Grey, 100, 80));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) s.picture.pictureRow(y)[x] = uint8_t(x + y);
    s.ctx.mapping.zoom = 8;
    s.ctx.mapping.scrollX = 30;
    s.ctx.mapping.scrollY = 30;
    s.ctx.mapping.rulerOffset = 20;
    std::vector<uint32_t> picked;
    PipetteTool tool([&](uint32_t c) { picked.push_back(c); });
    using K = ToolEvent::Kind;
    s.feed(tool, K::Press, 10, 40, MouseButton::Left);  // left ruler
    s.feed(tool, K::Press, 40, 5, MouseButton::Left);   // top ruler
    EXPECT_TRUE(picked.empty());
    s.feed(tool, K::Move, 25, 27, MouseButton::None);
    EXPECT_FLOAT_EQ(s.ctx.cursorPosX, 35);
    s.feed(tool, K::Press, 25, 27, MouseButton::Left);  // picture (35, 37)
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], 0x484848u);
    EXPECT_FALSE(tool.finished());
    s.feed(tool, K::Press, 20 + 200, 25, MouseButton::Left);  // beyond the right edge
    EXPECT_EQ(picked.size(), 1u);

    SprayRandom random;
    BrushSettings b;
    b.coverage = 100;
    b.soft = 0;
    DabEngine engine(b, random);
    const uint8_t before = s.picture.pictureRow(37)[35];
    ASSERT_TRUE(engine.dab(s.picture, 32, 36, picked[0]));  // (35, 37) at the centre
    EXPECT_EQ(s.picture.pictureRow(37)[35], before);
}
