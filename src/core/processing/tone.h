// Brightness, contrast and gamma with per-channel colour offsets: the tone curves, the state
// of the Helligkeit/Kontrast dialog's sliders, its screen preview and its apply step. The
// dialog itself only shows this state and calls these functions.
//
// Tone curve of one channel, for v = 0..255:
//   g = trunc(255 * (v / 255)^(100 / gamma))                      (double)
//   t = g + ((g - 128) * contrast) / 50 + 2 * (brightness + offset) (integer, truncating)
//   entry = t clamped to 0..255
// The preview for the screen uses the exponent 12700 / (gamma * screen gamma of the channel),
// screen gamma in hundredths, so that the display's own gamma correction is folded in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/op_result.h"

namespace vistarel::processing {

using ToneCurve = std::array<uint8_t, 256>;

// Dialog state; a fresh value is neutral. gamma is in hundredths (100 = 1.00).
struct ToneSettings {
    int brightness = 0;   // -50..50
    int contrast = 0;     // -50..50
    int redOffset = 0;    // -50..50
    int greenOffset = 0;  // -50..50
    int blueOffset = 0;   // -50..50
    int gamma = 100;      // after any use of its slider a multiple of 6 in 6..600
    bool testShown = false;
};

enum class ToneChannel { Grey, Red, Green, Blue };

// The curve of one channel (Grey: no colour offset).
ToneCurve toneCurve(const ToneSettings& s, ToneChannel channel);
// The same with an explicit exponent in place of 100 / gamma.
ToneCurve toneCurveWithExponent(const ToneSettings& s, ToneChannel channel, double exponent);

// "Test": the three screen display tables showing the settings, for screen gammas (SCREEN-R,
// -G, -B, hundredths). The caller writes them into its display tables; the picture is untouched.
struct TonePreview {
    ToneCurve red, green, blue;
};
TonePreview tonePreview(const ToneSettings& s, int screenRed, int screenGreen, int screenBlue);

// The sliders of the dialog (control ids 3005, 3004, 3014, 3006, 3007, 3008).
enum class ToneSlider { Contrast, Brightness, Gamma, Red, Green, Blue };
// Scroll codes as a vertical scroll bar reports them.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// The slider's value: the setting, or (gamma - 300) / 6 for the gamma slider.
int toneSliderValue(const ToneSettings& s, ToneSlider slider);
// Position of a slider in its range -50..50 (the upper end is the larger value): -value.
inline int toneSliderPosition(const ToneSettings& s, ToneSlider slider) {
    return -toneSliderValue(s, slider);
}
// One scroll message: clears testShown, moves the value, stores it (gamma = 6 * (v + 50),
// v at least -49), and returns the slider's new position.
int toneScroll(ToneSettings& s, ToneSlider slider, ScrollCode code, int thumbPosition);
// Text of the value field beside a slider: "%3d", or "%4.2f" of gamma / 100.
std::string toneValueText(const ToneSettings& s, ToneSlider slider);

// "OK": applies the settings to the picture. Grey and true colour: the selected pixels (all,
// or the masked ones) go through their channel's curve; palette: the 256 palette entries,
// pixels untouched. Progress is shown but cannot cancel. Refused (NotPossibleForPicture) for
// black-and-white.
common::Outcome applyTone(document::Picture& p, const ToneSettings& s, common::Progress& progress);

// What the Helligkeit / Kontrast command does before it shows the dialog.
enum class ToneStart {
    NotApplicable,  // no picture, or black-and-white: nothing happens
    PaletteMasked,  // palette picture with a mask: show msg::kPaletteMasked, no dialog
    Ready,          // undo copy taken (not for palette pictures), picture marked modified
};
ToneStart beginToneCommand(document::Picture& p);

}  // namespace vistarel::processing
