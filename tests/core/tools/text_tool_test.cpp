#include "core/tools/text_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tool_script.h"

using namespace vistarel;
using namespace vistarel::tools;
using document::Picture;
using document::PictureType;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ink everywhere in the line's box: advance = characters * height / 2, as tall as the line,
// turned about its upper left corner. Records the windows it was asked to fill.
class BoxRasteriser : public GlyphRasteriser {
public:
    int measure(const TextFont&, int lineHeight, const std::string& text) override {
        return static_cast<int>(text.size()) * lineHeight / 2;
    }
    bool render(const TextFont& font, int lineHeight, double angle, const std::string& text,
                double ox, double oy, int w, int h, std::vector<uint8_t>& cells) override {
        EXPECT_EQ(cells.size(), size_t(w) * h);
        ++calls;
        maxCells = std::max<int64_t>(maxCells, int64_t(w) * h);
        const double t = angle * kPi / 180, c = std::cos(t), s = std::sin(t);
        const double adv = measure(font, lineHeight, text);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
                const double u = dx * c - dy * s, v = dx * s + dy * c;
                if (u >= 0 && u < adv && v >= 0 && v < lineHeight) cells[size_t(y) * w + x] = 1;
            }
        return true;
    }
    int calls = 0;
    int64_t maxCells = 0;
};

Picture makePicture(PictureType t, int w, int h) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    return p;
}

// The picture's bytes that differ from the undo copy, as (x, y) of grey/palette pixels.
std::vector<std::pair<int, int>> changedGrey(const Picture& p, uint8_t original) {
    std::vector<std::pair<int, int>> out;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width(); ++x)
            if (p.pictureRow(y)[x] != original) out.emplace_back(x, y);
    return out;
}

// Frame-local coordinates of a pixel centre.
std::pair<double, double> local(const TextFrame& f, double x, double y) {
    const double t = f.rotation * kPi / 180, c = std::cos(t), s = std::sin(t);
    const double dx = x - f.cx, dy = y - f.cy;
    return {dx * c - dy * s, dx * s + dy * c};
}

}  // namespace

// The line stands in the turned frame: every pixel written lies within the frame (+-1 pixel),
// every pixel well inside it is written, and the frame's corner is the text's corner.
TEST(TextStamp, InkFillsTheTurnedFrame) {
    for (double angle : {0.0, 30.0, 45.0, 90.0, 135.0, 180.0, -60.0, 270.0, 359.0}) {
        SCOPED_TRACE(angle);
        Picture p = makePicture(PictureType::Grey, 200, 160);
        BoxRasteriser r;
        const TextFrame f{100.5, 80.5, 40, 10, angle};  // 8 characters of 10 pixels: 80 x 20
        ASSERT_EQ(stampText(p, f, "abcdefgh", {}, 0x000000, r), StampOutcome::Stamped);
        const auto ink = changedGrey(p, 255);
        int inside = 0;
        for (auto [x, y] : ink) {
            const auto [u, v] = local(f, x + 0.5, y + 0.5);
            EXPECT_LE(std::fabs(u), f.hw + 1) << x << "," << y;
            EXPECT_LE(std::fabs(v), f.hh + 1) << x << "," << y;
        }
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x) {
                const auto [u, v] = local(f, x + 0.5, y + 0.5);
                if (std::fabs(u) < f.hw - 1 && std::fabs(v) < f.hh - 1) {
                    ++inside;
                    EXPECT_EQ(p.pictureRow(y)[x], 0) << x << "," << y;
                }
            }
        EXPECT_GT(inside, 1000);
    }
    const TextGeometry g = textGeometry({0, 0, 40, 10, 0});
    EXPECT_DOUBLE_EQ(g.ox, -40);
    EXPECT_DOUBLE_EQ(g.oy, -10);
}

// Value by picture type; black-and-white sets bits for a light colour, clears them for a dark.
TEST(TextStamp, ValueByPictureType) {
    struct Case {
        PictureType type;
        uint32_t paint;
        uint8_t before;
        std::vector<uint8_t> expected;  // the pixel's bytes (black-and-white: its bit)
    };
    const Case cases[] = {
        {PictureType::BlackWhite, 0xFFFFFF, 0x00, {1}},
        {PictureType::BlackWhite, 0x7F7F7F, 0xFF, {0}},
        {PictureType::BlackWhite, 0x808080, 0x00, {1}},
        {PictureType::Grey, 0x203040, 0xFF, {uint8_t((30 * 0x40 + 59 * 0x30 + 11 * 0x20) / 100)}},
        {PictureType::Palette, 0x0000FF, 0x00, {200}},  // the nearest entry, the lower of a tie
        {PictureType::TrueColour, 0x112233, 0xFF, {0x11, 0x22, 0x33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Picture p = makePicture(c.type, 40, 30);
        std::memset(p.pixels.data(), c.before, p.imageBytes());
        if (c.type == PictureType::Palette) {
            for (int i = 0; i < 256; ++i) p.setPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
            p.setPaletteEntry(200, 250, 5, 0);
            p.setPaletteEntry(201, 250, 0, 5);
        }
        BoxRasteriser r;
        ASSERT_EQ(stampText(p, {20, 15, 10, 5, 0}, "abcd", {}, c.paint, r), StampOutcome::Stamped);
        const std::vector<uint8_t>& want = c.expected;
        const uint8_t* row = p.pictureRow(15);
        if (c.type == PictureType::BlackWhite) {
            EXPECT_EQ((row[20 >> 3] >> (7 - (20 & 7))) & 1, want[0]);
            EXPECT_EQ((p.pictureRow(2)[0] >> 7) & 1, c.before ? 1 : 0);  // outside: untouched
        } else {
            const int spp = int(want.size());
            for (int k = 0; k < spp; ++k) EXPECT_EQ(row[20 * spp + k], want[k]);
            EXPECT_EQ(p.pictureRow(2)[0], c.before);
        }
        EXPECT_TRUE(p.pictureModified);
        EXPECT_TRUE(p.undoValid);
    }
}

// Clipped at the left and top edges; frames wholly outside, empty frames and empty text stamp
// nothing and leave the picture, its undo copy and its modified flag alone.
TEST(TextStamp, ClipsAtThePictureEdges) {
    {
        Picture p = makePicture(PictureType::Grey, 50, 40);
        BoxRasteriser r;
        ASSERT_EQ(stampText(p, {5, 3, 20, 10, 0}, "abcd", {}, 0, r), StampOutcome::Stamped);
        const auto ink = changedGrey(p, 255);
        int maxX = 0, maxY = 0;
        for (auto [x, y] : ink) maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        EXPECT_EQ(maxX, 24);
        EXPECT_EQ(maxY, 12);
        EXPECT_EQ(p.pictureRow(0)[0], 0);
    }
    const TextFrame none[] = {
        {80, 20, 20, 10, 0},    // right of the picture
        {25, 60, 20, 10, 0},    // below it
        {-30, -20, 20, 10, 0},  // above and left
        {25, 20, 0.5, 10, 0},   // less than a pixel wide
        {25, 20, 20, 0.9f, 0},  // or high
        {25, 20, 20, 10, NAN},  // rotation no number: stamped unturned (below)
        {NAN, 20, 20, 10, 0},
    };
    for (const auto& f : none) {
        Picture p = makePicture(PictureType::Grey, 50, 40);
        BoxRasteriser r;
        const auto out = stampText(p, f, "abcd", {}, 0, r);
        if (std::isnan(f.rotation)) {
            EXPECT_EQ(out, StampOutcome::Stamped);
            EXPECT_EQ(p.pictureRow(20)[10], 0);
            continue;
        }
        EXPECT_EQ(out, StampOutcome::Nothing) << f.cx << "," << f.cy << "," << f.hw << "," << f.hh;
        EXPECT_TRUE(changedGrey(p, 255).empty());
        EXPECT_FALSE(p.pictureModified);
        EXPECT_FALSE(p.undoValid);
    }
    Picture p = makePicture(PictureType::Grey, 50, 40);
    BoxRasteriser r;
    EXPECT_EQ(stampText(p, {25, 20, 20, 10, 0}, "", {}, 0, r), StampOutcome::Nothing);
}

// Under a mask only masked pixels change; Undo puts the picture back.
TEST(TextStamp, MaskLimitsAndUndoRestores) {
    Picture p = makePicture(PictureType::TrueColour, 60, 40);
    p.maskState = 1;
    std::memset(p.maskBits.data(), 0, p.maskBits.size());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) p.maskRow(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
    BoxRasteriser r;
    ASSERT_EQ(stampText(p, {30, 20, 20, 10, 0}, "abcd", {}, 0x0000FF, r), StampOutcome::Stamped);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint8_t* px = p.pictureRow(y) + 3 * x;
            const bool red = px[2] == 255 && px[1] == 0 && px[0] == 0;
            const bool inFrame = x >= 10 && x < 50 && y >= 10 && y < 30;
            EXPECT_EQ(red, inFrame && x < 30) << x << "," << y;
        }
    document::restoreUndo(p);
    for (size_t i = 0; i < p.imageBytes(); ++i) ASSERT_EQ(p.pixels[i], 255) << i;
}

// A huge frame turned by 45 degrees over a small picture: only the part that lands in the
// picture is drawn, and no band of the temporary bitmap grows past its bound.
TEST(TextStamp, DrawsOnlyThePartInThePictureInBoundedBands) {
    Picture p = makePicture(PictureType::Grey, 300, 200);
    BoxRasteriser r;
    ASSERT_EQ(stampText(p, {150, 100, 30000, 30000, 45}, "ab", {}, 0, r), StampOutcome::Stamped);
    EXPECT_LE(r.maxCells, 300 * 200);
    EXPECT_EQ(p.pictureRow(100)[150], 0);
    // A line taller than any picture could hold is refused outright.
    BoxRasteriser r2;
    EXPECT_EQ(stampText(p, {150, 100, 1e6, 1e6, 0}, "ab", {}, 0, r2), StampOutcome::Nothing);
    EXPECT_EQ(r2.calls, 0);

    Picture big = makePicture(PictureType::BlackWhite, 4000, 3000);
    BoxRasteriser r3;
    ASSERT_EQ(stampText(big, {2000, 1500, 3000, 3000, 45}, "ab", {}, 0, r3), StampOutcome::Stamped);
    EXPECT_LE(r3.maxCells, int64_t{1} << 22);
    EXPECT_GT(r3.calls, 2);
}

TEST(TextInput, AngleAndLength) {
    const std::pair<const char*, float> angles[] = {
        {"500", 360}, {"-400", -360}, {"45", 45},       {" 12.5", 12.5f}, {"12,5", 12.5f},
        {"+30", 30},  {"nan", 0},     {"-nan", 0},      {"inf", 0},       {"abc", 0},
        {"", 0},      {"1e400", 360}, {"-1e400", -360}, {"-0", 0},
    };
    for (auto [text, want] : angles) EXPECT_FLOAT_EQ(parseAngle(text), want) << text;

    std::string umlauts;
    for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";  // ä
    EXPECT_EQ(limitText(umlauts).size(), 198u);
    EXPECT_EQ(limitText(std::string(120, 'x')).size(), 99u);
    EXPECT_EQ(limitText("\xE2\x82\xAC"
                        "a"),
              "\xE2\x82\xAC"
              "a");                                    // euro sign kept whole
    EXPECT_EQ(limitText("ab\xF0\x9F"), "ab\xF0\x9F");  // a torn tail: no overrun
}

// The tool: the frame opens 10 screen pixels inside the visible canvas and sized from the
// font; Esc stamps the frame as it stands (also during a drag); a command that ends the tool
// stamps nothing; the feedback is gone afterwards.
TEST(TextTool, StampsOnlyWhenTheUserEndsIt) {
    enum class Ending { Escape, RightButton, EscapeDuringDrag, Command };
    for (Ending ending :
         {Ending::Escape, Ending::RightButton, Ending::EscapeDuringDrag, Ending::Command}) {
        SCOPED_TRACE(static_cast<int>(ending));
        scripting::ScriptContext s;
        ASSERT_TRUE(document::newPicture(s.picture, PictureType::Grey, 400, 300));
        s.ctx.mapping.zoom = 8;
        s.ctx.mapping.scrollX = 5;
        s.ctx.mapping.scrollY = 7;
        BoxRasteriser r;
        int previews = 0, hides = 0;
        StampOutcome result = StampOutcome::Nothing;
        bool reported = false;
        TextToolSetup setup;
        setup.text = "abcd";
        setup.font.height = 40;
        setup.rasteriser = &r;
        setup.showPreview = [&](const TextPreview& pv) {
            ++previews;
            EXPECT_EQ(pv.lineHeight, 40);
        };
        setup.hidePreview = [&] { ++hides; };
        setup.stamped = [&](StampOutcome o) {
            result = o;
            reported = true;
        };
        TextTool tool(setup);
        tool.start(s.ctx);
        TextFrame f = tool.frame(s.ctx);
        EXPECT_FLOAT_EQ(f.hw, 40);  // advance 80
        EXPECT_FLOAT_EQ(f.hh, 20);
        EXPECT_FLOAT_EQ(f.cx - f.hw, 5 + 10);
        EXPECT_FLOAT_EQ(f.cy - f.hh, 7 + 10);
        EXPECT_EQ(previews, 1);
        EXPECT_FALSE(s.picture.undoValid);  // nothing taken before the stamp
        // Drag the middle from the centre to the right.
        using K = ToolEvent::Kind;
        const int cx = int(f.cx) - 5, cy = int(f.cy) - 7;
        s.feed(tool, K::Press, cx, cy, MouseButton::Left, true);
        EXPECT_EQ(tool.activeHandle(), 4);
        s.feed(tool, K::Move, cx + 100, cy + 50, MouseButton::None, true);
        if (ending != Ending::EscapeDuringDrag)
            s.feed(tool, K::Release, cx + 100, cy + 50, MouseButton::Left);
        f = tool.frame(s.ctx);
        EXPECT_NEAR(f.cx, 5 + cx + 100, 1);
        switch (ending) {
            case Ending::Escape:
            case Ending::EscapeDuringDrag:
                s.feed(tool, K::Key, 0, 0, MouseButton::None, false, false, key::Escape);
                break;
            case Ending::RightButton:
                s.feed(tool, K::Press, 0, 0, MouseButton::Right);
                break;
            case Ending::Command:
                break;
        }
        tool.end(s.ctx);
        EXPECT_TRUE(s.feedback.shown.empty());
        EXPECT_EQ(previews, hides);
        if (ending == Ending::Command) {
            EXPECT_FALSE(reported);
            EXPECT_FALSE(s.picture.pictureModified);
            EXPECT_TRUE(changedGrey(s.picture, 255).empty());
            continue;
        }
        EXPECT_TRUE(tool.finished());
        EXPECT_EQ(result, StampOutcome::Stamped);
        EXPECT_TRUE(s.picture.pictureModified);
        // The ink sits in the moved frame.
        const auto ink = changedGrey(s.picture, 255);
        ASSERT_FALSE(ink.empty());
        for (auto [x, y] : ink) {
            EXPECT_GE(x, f.cx - f.hw - 1);
            EXPECT_LE(x, f.cx + f.hw + 1);
            EXPECT_GE(y, f.cy - f.hh - 1);
            EXPECT_LE(y, f.cy + f.hh + 1);
        }
    }
}

// No font chosen: DejaVu Sans at 12 points, a line of 120 pixels.
TEST(TextTool, FallsBackToTheDefaultFont) {
    scripting::ScriptContext s;
    ASSERT_TRUE(document::newPicture(s.picture, PictureType::Grey, 400, 300));
    BoxRasteriser r;
    TextToolSetup setup;
    setup.text = "ab";
    setup.rasteriser = &r;
    TextTool tool(setup);
    tool.start(s.ctx);
    EXPECT_FLOAT_EQ(tool.frame(s.ctx).hh, 60);
    EXPECT_EQ(defaultTextFont().family, "DejaVu Sans");
    tool.end(s.ctx);
    EXPECT_TRUE(s.feedback.shown.empty());
}
