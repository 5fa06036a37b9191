// The state behind the conversion and dither-mode dialogs.
#include "core/processing/convert_dialog.h"

#include <gtest/gtest.h>

using namespace vistarel::processing;
using vistarel::document::PictureType;

namespace {

// Black-and-white offers no target at all, and grey offers no palette. The preselected button is
// black-and-white in each case, even where that target is disabled.
TEST(ConvertDialog, EnabledTargetsFollowTheCurrentType) {
    struct Case {
        PictureType current;
        const char* text;
        std::array<bool, 4> enabled;  // S/W, grey, palette, true colour
    } cases[] = {
        {PictureType::BlackWhite, "S/W Bild", {false, false, false, false}},
        {PictureType::Grey, "8-Bit Graustufenbild", {true, false, false, true}},
        {PictureType::Palette, "8-Bit Palettenbild (Farbe)", {true, true, false, true}},
        {PictureType::TrueColour, "24-Bit Echtfarbbild", {true, true, true, false}},
    };
    for (const auto& c : cases) {
        const ConvertDialogState s = convertDialogState(c.current);
        EXPECT_STREQ(s.currentText, c.text);
        EXPECT_EQ(s.enabled, c.enabled) << c.text;
        EXPECT_EQ(kConvertTargets[s.checked], PictureType::BlackWhite);
    }
    EXPECT_EQ(convertTarget(0), PictureType::BlackWhite);
    EXPECT_EQ(convertTarget(2), PictureType::Palette);
    EXPECT_EQ(convertTarget(3), PictureType::TrueColour);
    // Indices outside 0 to 3 go to the nearest end of the list: 7 gives the last target, -1 the
    // first.
    EXPECT_EQ(convertTarget(7), PictureType::TrueColour);
    EXPECT_EQ(convertTarget(-1), PictureType::BlackWhite);
}

TEST(DitherDialog, ButtonsGiveTheirScreens) {
    EXPECT_EQ(ditherScreen(0), ScreenType::Dot);
    EXPECT_EQ(ditherScreen(1), ScreenType::HLine);
    EXPECT_EQ(ditherScreen(2), ScreenType::Bayer);
    EXPECT_EQ(ditherScreen(3), ScreenType::VLine);
    EXPECT_EQ(ditherScreen(4), ScreenType::Fine);
    // Unlike the conversion targets, an index of -1 falls to the last screen here, not the first.
    EXPECT_EQ(ditherScreen(-1), ScreenType::Fine);
}

// An edit returns true when it also changed the other field, which tells the caller to refresh
// that field. While the sizes are proportional the height follows the width and its own field is
// disabled.
TEST(DitherDialog, ProportionalWidthEditSetsTheHeightOnce) {
    BlackWhiteSize size(640, 480);
    EXPECT_EQ(size.width(), 640u);
    EXPECT_TRUE(size.proportional());
    EXPECT_FALSE(size.heightEnabled());
    // The leading blank must be accepted, because fieldText pads short numbers with blanks and the
    // field's text comes back in that form.
    EXPECT_TRUE(size.widthEdited(" 333"));
    EXPECT_EQ(size.height(), 249u);  // 333 * 480 / 640 = 249.75
    EXPECT_EQ(size.width(), 333u) << "the width shown is the width used";
    EXPECT_EQ(BlackWhiteSize::fieldText(size.height()), " 249");
    EXPECT_TRUE(size.valid());

    size.setProportional(false);
    EXPECT_TRUE(size.heightEnabled());
    // With the link off, each edit changes its own value alone and returns false.
    EXPECT_FALSE(size.heightEdited("100"));
    EXPECT_EQ(size.width(), 333u);
    EXPECT_EQ(size.height(), 100u);
    EXPECT_FALSE(size.widthEdited("50"));
    EXPECT_EQ(size.height(), 100u);
}

// Text that is empty or not wholly a number counts as 0, which makes the size invalid. The sizes
// are still proportional, so the height can also fall to 0 through the division alone.
TEST(DitherDialog, EmptyZeroAndHugeSizesAreInvalid) {
    BlackWhiteSize size(1000, 10);
    size.widthEdited("50");  // 50 * 10 / 1000 = 0
    EXPECT_EQ(size.height(), 0u);
    EXPECT_FALSE(size.valid());
    size.widthEdited("");
    EXPECT_EQ(size.width(), 0u);
    EXPECT_FALSE(size.valid());
    size.widthEdited("12a");
    EXPECT_EQ(size.width(), 0u);
    size.widthEdited("99999999999999");  // clamped, no overflow in the height
    EXPECT_FALSE(size.valid());
    // The largest width still accepted: 65535 * 10 / 1000 = 655.35, cut off to 655. It also shows
    // that the object recovers after invalid input.
    size.widthEdited("65535");
    EXPECT_EQ(size.height(), 655u);
    EXPECT_TRUE(size.valid());
    // Five digits exceed the padded width of four and are shown in full.
    EXPECT_EQ(BlackWhiteSize::fieldText(65535), "65535");
}

}  // namespace
