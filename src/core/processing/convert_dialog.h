// What the conversion dialog ("Bildkonvertierung") and the dither-mode dialog ("Dithermodus")
// decide, kept apart from the widgets so that it can be tested without a screen. The widgets
// (and their control ids) are the gui's; they show this state and pass the user's own actions
// in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/document/picture.h"
#include "core/processing/halftone.h"

namespace vistarel::processing {

// The conversion dialog's targets, in the order of its buttons.
inline constexpr std::array<document::PictureType, 4> kConvertTargets = {
    document::PictureType::BlackWhite, document::PictureType::Grey, document::PictureType::Palette,
    document::PictureType::TrueColour};

struct ConvertDialogState {
    const char* currentText = "";   // the current type, as the dialog names it
    std::array<bool, 4> enabled{};  // per kConvertTargets
    size_t checked = 0;             // S/W is checked at start, even when disabled
};
ConvertDialogState convertDialogState(document::PictureType current);
// The target of the index-th button; indexes outside 0 ... 3 are clamped into it.
document::PictureType convertTarget(int index);

// The dither-mode dialog's screens, in the order of its buttons: Dot, HLine, Bayer, VLine,
// Fine. Any other index gives Fine.
ScreenType ditherScreen(int index);

// New size of the S/W conversion. The edits report every change, also the ones the program
// makes itself: only the user's own edits may be passed here (with Qt: textEdited, not
// textChanged), otherwise writing the computed height would recompute the width from it and
// the dialog would show one width and use another.
class BlackWhiteSize {
public:
    BlackWhiteSize(uint32_t pictureWidth, uint32_t pictureHeight);

    // The user changed the width edit. True when the height edit must be rewritten.
    bool widthEdited(std::string_view text);
    // The user changed the height edit. True when the width edit must be rewritten.
    bool heightEdited(std::string_view text);
    // "Proportional" toggled: on disables the height edit (focus to the width edit).
    void setProportional(bool on) { proportional_ = on; }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    bool proportional() const { return proportional_; }
    bool heightEnabled() const { return !proportional_; }
    // 1 .. kMaxConvertSide each; otherwise "OK" shows kConvertSizeRange and stays.
    bool valid() const;

    // Edit text as the dialog shows a number ("%4d").
    static std::string fieldText(uint32_t value);
    // Number of an edit text: leading blanks and decimal digits; anything else reads as 0.
    static uint32_t parseField(std::string_view text);

private:
    uint32_t pictureWidth_, pictureHeight_;
    uint32_t width_, height_;
    bool proportional_ = true;
};

}  // namespace vistarel::processing
