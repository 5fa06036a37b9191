// What the conversion dialog ("Bildkonvertierung") and the dither-mode dialog ("Dithermodus")
// decide, kept apart from the widgets so that it can be tested without a screen. The widgets
// show this state and pass the user's own actions in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/document/picture.h"
#include "core/processing/halftone.h"

namespace vistarel::processing {

// Control ids of the conversion dialog.
inline constexpr int kConvertCurrentText = 9000;
inline constexpr int kConvertToBlackWhite = 9001;
inline constexpr int kConvertToGrey = 9002;
inline constexpr int kConvertToPalette = 9003;
inline constexpr int kConvertToTrueColour = 9004;
inline constexpr int kConvertCancel = 9005;
inline constexpr int kConvertRun = 9006;

struct ConvertDialogState {
    const char* currentText = "";        // shown in 9000
    std::array<bool, 4> enabled{};       // 9001 .. 9004
    int checked = kConvertToBlackWhite;  // 9001 is checked at start, even when disabled
};
ConvertDialogState convertDialogState(document::PictureType current);
document::PictureType targetOfButton(int controlId);  // 9001 .. 9004

// Control ids of the dither-mode dialog.
inline constexpr int kMonoHeight = 13000;
inline constexpr int kMonoWidth = 13001;
inline constexpr int kMonoOk = 13002;
inline constexpr int kMonoCancel = 13003;
inline constexpr int kMonoDot = 13004;
inline constexpr int kMonoHLine = 13005;
inline constexpr int kMonoBayer = 13006;
inline constexpr int kMonoVLine = 13007;
inline constexpr int kMonoFine = 13008;
inline constexpr int kMonoProportional = 13009;

ScreenType screenOfButton(int controlId);  // 13004 .. 13008; Fine for any other id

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
