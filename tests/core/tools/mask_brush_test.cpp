#include "core/tools/mask_brush.h"

#include <gtest/gtest.h>

#include "core/tools/mask.h"

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

namespace {

Picture makePicture(int w, int h) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, PictureType::Grey, w, h));
    return p;
}

int countBits(const Picture& p) {
    int n = 0;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x) n += p.maskBit(x, y);
    return n;
}

BrushSettings maskSettings(int shape, int size, int continuous = 0) {
    BrushSettings s;
    s.shape = static_cast<int16_t>(shape);
    s.size = static_cast<int16_t>(size);
    s.continuous = static_cast<int16_t>(continuous);
    s.toolKind = BrushKind::MaskBrush;
    return s;
}

ToolEvent ev(ToolEvent::Kind k, int x, int y, bool left = false, bool shift = false) {
    ToolEvent e;
    e.kind = k;
    e.x = x;
    e.y = y;
    e.leftHeld = left;
    e.shift = shift;
    if (k == ToolEvent::Kind::Press) e.button = MouseButton::Left;
    return e;
}

}  // namespace

TEST(MaskBrushDab, CellsByShapeAndSize) {
    struct Case {
        int shape, size, cleared;
    };
    // Ellipse of size 1: one cell (radius at least 2); size 5: o = 3, radius 3 over a 5x5 area
    // whose centre sits at cell (3, 3): rows/columns 0 only partly reached.
    const Case cases[] = {{7, 1, 1},  {6, 1, 1}, {6, 4, 16},
                          {7, 5, 16}, {7, 3, 4}, {6, 30, 30 * 30}};
    for (const auto& c : cases) {
        Picture p = makePicture(40, 40);
        ASSERT_TRUE(maskClearDab(p, maskSettings(c.shape, c.size), 5, 5));
        EXPECT_EQ(p.maskState, 1);
        EXPECT_EQ(40 * 40 - countBits(p), c.cleared) << c.shape << " size " << c.size;
        // Shift takes back exactly what the dab took out.
        ASSERT_TRUE(maskSetDab(p, maskSettings(c.shape, c.size), 5, 5));
        EXPECT_EQ(countBits(p), 40 * 40) << c.shape << " size " << c.size;
    }
}

TEST(MaskBrushDab, AreaIsClampedAndCellsOutsideSkipped) {
    Picture p = makePicture(20, 20);
    // At the bottom right corner the area is pulled back inside; the bottom row stays.
    ASSERT_TRUE(maskClearDab(p, maskSettings(6, 4), 19, 19));
    EXPECT_FALSE(p.maskBit(16, 15));
    EXPECT_FALSE(p.maskBit(19, 18));
    EXPECT_TRUE(p.maskBit(19, 19));
    EXPECT_TRUE(p.maskBit(15, 18));
    // A brush larger than the picture.
    Picture small = makePicture(3, 2);
    ASSERT_TRUE(maskClearDab(small, maskSettings(6, 30), 1, 1));
    EXPECT_EQ(countBits(small), 0);
    // Setting needs a mask; nothing without a picture.
    Picture q = makePicture(5, 5);
    EXPECT_FALSE(maskSetDab(q, maskSettings(6, 2), 1, 1));
    EXPECT_EQ(q.maskState, 0);
    Picture none;
    EXPECT_FALSE(maskClearDab(none, maskSettings(6, 2), 1, 1));
}

TEST(MaskBrushPath, Interpolation) {
    // Size 8, 40 pixels in one move with continuous set: 40 / 8 * 4 = 20 dabs.
    auto path = maskBrushPath(maskSettings(6, 8, 1), 0, 0, 40, 0);
    ASSERT_EQ(path.size(), 20u);
    EXPECT_EQ(path.front(), std::make_pair(2, 0));
    EXPECT_EQ(path.back(), std::make_pair(40, 0));
    EXPECT_EQ(maskBrushPath(maskSettings(6, 8, 0), 0, 0, 40, 0).size(), 1u);
    EXPECT_EQ(maskBrushPath(maskSettings(6, 8, 1), 5, 5, 5, 5).size(), 1u);
    // Size 5 over 3 pixels: trunc(2.4) = 2.
    path = maskBrushPath(maskSettings(6, 5, 1), 10, 10, 7, 10);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0], std::make_pair(9, 10));  // 10 + trunc(-3 / 2)
}

// A whole interaction: the first click arms only, strokes clear, Shift strokes set again,
// and the outline is gone at the end.
TEST(MaskBrushTool, EventScript) {
    Picture p = makePicture(30, 20);
    vector::Drawing d;
    RecordingFeedback fb;
    ToolContext ctx{p, d, fb, {}, {}, false, 0, 0, false};
    ctx.mapping.zoom = 16;
    BrushSettings s = maskSettings(6, 3);
    MaskBrushTool tool(s);
    tool.start(ctx);
    tool.handle(ev(ToolEvent::Kind::Move, 4, 4), ctx);  // picture 2, 2
    ASSERT_EQ(fb.shown.size(), 1u);
    EXPECT_EQ(fb.shown[0], (RecordingFeedback::Shape{'R', 4, 4, 10, 10})) << "own size, zoomed";
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4), ctx);
    EXPECT_TRUE(tool.armed());
    EXPECT_EQ(p.maskState, 0) << "the first click only arms";
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4), ctx);
    EXPECT_EQ(p.maskState, 1);
    EXPECT_EQ(countBits(p), 30 * 20 - 9);
    tool.handle(ev(ToolEvent::Kind::Move, 20, 4, true), ctx);  // stroke to picture 10, 2
    EXPECT_FALSE(p.maskBit(10, 2));
    EXPECT_TRUE(p.maskBit(6, 2)) << "not continuous: one dab at the new position";
    tool.handle(ev(ToolEvent::Kind::Move, 20, 4, true, true), ctx);
    tool.handle(ev(ToolEvent::Kind::Press, 4, 4, false, true), ctx);  // Shift click sets again
    EXPECT_TRUE(p.maskBit(10, 2));
    tool.handle(ev(ToolEvent::Kind::Move, 4, 4, true, true), ctx);
    EXPECT_EQ(countBits(p), 30 * 20);
    tool.end(ctx);
    EXPECT_TRUE(fb.shown.empty());
    EXPECT_GT(fb.pictureChanges, 0);
}
