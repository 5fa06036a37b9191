/*
 * Turns brightness, contrast, gamma and colour offsets into 256-entry lookup tables and sends a
 * picture's bytes through them. beginToneCommand comes first, because applyTone takes no undo copy
 * itself. While the sliders move, toneScroll changes the ToneSettings, and both toneCurve and
 * tonePreview derive their tables from those through toneCurveWithExponent. Only applyTone writes
 * to pixels or palette entries, so the settings can change freely until then.
 */
#include "core/processing/tone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/common/messages.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

int offsetOf(const ToneSettings& s, ToneChannel channel) {
    switch (channel) {
        case ToneChannel::Red:
            return s.redOffset;
        case ToneChannel::Green:
            return s.greenOffset;
        case ToneChannel::Blue:
            return s.blueOffset;
        // Grey has no offset of its own, so it leaves the switch and gets 0.
        case ToneChannel::Grey:
            break;
    }
    return 0;
}

// A gamma of 0 would make the exponent infinite; the dialog never produces one.
double positive(int value) { return value > 0 ? value : 1; }

// The setting a slider other than gamma moves.
template <typename Settings>
auto& settingOf(Settings& s, ToneSlider slider) {
    // Settings is deduced const for toneSliderValue and mutable for toneScroll, so one switch
    // serves reading and writing. Gamma would end in the default branch and give brightness, so
    // both callers deal with gamma before they come here.
    switch (slider) {
        case ToneSlider::Contrast:
            return s.contrast;
        case ToneSlider::Red:
            return s.redOffset;
        case ToneSlider::Green:
            return s.greenOffset;
        case ToneSlider::Blue:
            return s.blueOffset;
        default:
            return s.brightness;
    }
}

// A null mask selects the whole row; otherwise only pixels whose mask bit is set change.
void applyCurve(uint8_t* row, const uint8_t* mask, size_t width, const ToneCurve& curve) {
    for (size_t x = 0; x < width; ++x)
        if (!mask || bitAt(mask, x)) row[x] = curve[row[x]];
}

void applyCurves(uint8_t* row, const uint8_t* mask, size_t width, const ToneCurve& blue,
                 const ToneCurve& green, const ToneCurve& red) {
    for (size_t x = 0; x < width; ++x) {
        if (mask && !bitAt(mask, x)) continue;
        // Three bytes per pixel, stored blue, green, red; the curve parameters follow the same
        // order.
        uint8_t* px = row + 3 * x;
        px[0] = blue[px[0]];
        px[1] = green[px[1]];
        px[2] = red[px[2]];
    }
}

}  // namespace

// Gamma is applied first, then contrast around the middle value 128, then the shift. The order
// matters: contrast works on the gamma-corrected value, and the shift is not scaled by contrast.
ToneCurve toneCurveWithExponent(const ToneSettings& s, ToneChannel channel, double exponent) {
    ToneCurve curve{};
    // Brightness and offset add up before doubling, so 50 and 50 shift the curve by 200 levels,
    // while 50 and -50 cancel out.
    const int shift = 2 * (s.brightness + offsetOf(s, channel));
    for (int v = 0; v < 256; ++v) {
        const int g = static_cast<int>(255.0 * std::pow(v / 255.0, exponent));
        // Contrast 50 doubles the distance from 128 and -50 removes it: g = 100 becomes 72 or 128
        // before the shift. The division truncates towards zero, so small distances at low
        // contrast give no change on either side of 128.
        const int t = g + ((g - 128) * s.contrast) / 50 + shift;
        // t can leave the byte range, as 255 with brightness 10 gives 275; without the clamp the
        // cast would wrap that to 19.
        curve[v] = static_cast<uint8_t>(std::clamp(t, 0, 255));
    }
    return curve;
}

ToneCurve toneCurve(const ToneSettings& s, ToneChannel channel) {
    // A larger gamma gives a smaller exponent and lifts the middle tones: gamma 200 gives 0.5,
    // which takes v = 64 to 127. 0 and 255 stay where they are.
    return toneCurveWithExponent(s, channel, 100.0 / positive(s.gamma));
}

TonePreview tonePreview(const ToneSettings& s, int screenRed, int screenGreen, int screenBlue) {
    // In floating point: gamma times screen gamma overflows 16 bits from gamma 210 on.
    const double g = positive(s.gamma);
    // Gamma 100 on a screen gamma of 160 gives 12700 / 16000 = 0.79375. At a screen gamma of 127
    // the exponent equals the one toneCurve uses.
    return {toneCurveWithExponent(s, ToneChannel::Red, 12700.0 / (g * positive(screenRed))),
            toneCurveWithExponent(s, ToneChannel::Green, 12700.0 / (g * positive(screenGreen))),
            toneCurveWithExponent(s, ToneChannel::Blue, 12700.0 / (g * positive(screenBlue)))};
}

int toneSliderValue(const ToneSettings& s, ToneSlider slider) {
    // Truncates, so a gamma that is not a multiple of 6 falls between slider steps: 100 gives -33,
    // and -33 stands for 102.
    if (slider == ToneSlider::Gamma) return (s.gamma - 300) / 6;
    return settingOf(s, slider);
}

int toneScroll(ToneSettings& s, ToneSlider slider, ScrollCode code, int thumbPosition) {
    s.testShown = false;
    int v = toneSliderValue(s, slider);
    switch (code) {
        case ScrollCode::LineUp:
            v = std::min(v + 1, 50);
            break;
        case ScrollCode::LineDown:
            v = std::max(v - 1, -50);
            break;
        case ScrollCode::PageUp:
            v = std::min(v + 10, 50);
            break;
        case ScrollCode::PageDown:
            v = std::max(v - 10, -50);
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack:
            // The bar's position is the negated value, so its top, -50, means 50. Clamping comes
            // before the negation and keeps odd positions in range.
            v = -std::clamp(thumbPosition, -50, 50);
            break;
        case ScrollCode::Other:
            break;
    }
    // The value is stored for every scroll code, even Other. An untouched gamma of 100 therefore
    // becomes 102 at the first message.
    if (slider == ToneSlider::Gamma) {
        v = std::max(v, -49);  // gamma 0 would have no curve
        s.gamma = 6 * (v + 50);
    } else {
        settingOf(s, slider) = v;
    }
    return -v;
}

std::string toneValueText(const ToneSettings& s, ToneSlider slider) {
    std::string out;
    size_t width = 3;
    if (slider == ToneSlider::Gamma) {
        // gamma is a whole number of hundredths, so "%4.2f" of gamma * 0.01 shows its digits.
        const int g = std::clamp(s.gamma, 0, 99999);
        // The two digits after the point are taken one by one to keep leading zeros: 6 gives
        // "0.06" and 102 gives "1.02".
        out = std::to_string(g / 100) + '.' + static_cast<char>('0' + g / 10 % 10) +
              static_cast<char>('0' + g % 10);
        width = 4;
    } else {
        out = std::to_string(toneSliderValue(s, slider));
    }
    return out.size() < width ? std::string(width - out.size(), ' ') + out : out;
}

common::Outcome applyTone(Picture& p, const ToneSettings& s, common::Progress& progress) {
    if (!buffersFit(p)) return notForThisPicture();
    const size_t width = p.width(), height = p.height();
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            return notForThisPicture();
        // Entries are shared by all pixels that use them, so a mask cannot be honoured here;
        // beginToneCommand turns masked palette pictures away beforehand.
        case PictureType::Palette: {
            const auto blue = toneCurve(s, ToneChannel::Blue);
            const auto green = toneCurve(s, ToneChannel::Green);
            const auto red = toneCurve(s, ToneChannel::Red);
            for (size_t i = 0; i < 256; ++i) {
                const auto e = p.paletteEntry(i);
                p.setPaletteEntry(i, red[e.red], green[e.green], blue[e.blue]);
            }
            return common::Outcome::done();
        }
        case PictureType::Grey: {
            const auto curve = toneCurve(s, ToneChannel::Grey);
            // Without a mask the rows go through one table lookup per byte and no progress is
            // shown.
            if (!p.hasMask()) {
                for (size_t r = 0; r < height; ++r)
                    applyCurve(p.storageRow(r), nullptr, width, curve);
                return common::Outcome::done();
            }
            common::ProgressScope scope(progress, msg::kToneProgress);
            for (size_t r = 0; r < height; ++r) {
                applyCurve(p.storageRow(r), maskStorageRow(p, r), width, curve);
                scope.poll(rowPercent(r + 1, height));  // shown, not cancellable
            }
            return common::Outcome::done();
        }
        case PictureType::TrueColour: {
            common::ProgressScope scope(progress, msg::kTrueColourToneProgress);
            const auto blue = toneCurve(s, ToneChannel::Blue);
            const auto green = toneCurve(s, ToneChannel::Green);
            const auto red = toneCurve(s, ToneChannel::Red);
            for (size_t r = 0; r < height; ++r) {
                applyCurves(p.storageRow(r), maskStorageRow(p, r), width, blue, green, red);
                scope.poll(rowPercent(r + 1, height));
            }
            return common::Outcome::done();
        }
    }
    // Reached only when pictureType holds a value outside the four cases above.
    return notForThisPicture();
}

// Both refusals return before the picture is touched, so neither an undo copy nor the modified
// mark is left behind. The mark is set before the dialog appears, not when the settings are
// applied.
ToneStart beginToneCommand(Picture& p) {
    if (!buffersFit(p) || p.pictureType == PictureType::BlackWhite) return ToneStart::NotApplicable;
    if (p.pictureType == PictureType::Palette) {
        if (p.hasMask()) return ToneStart::PaletteMasked;
    } else {
        document::saveUndo(p);
    }
    p.pictureModified = true;
    return ToneStart::Ready;
}

}  // namespace vistarel::processing
