// What the settings-file and gradation-file fuzz targets check for one input; shared with the
// seed replay tests.
//
// Settings: whatever the file holds, every value read lies in its documented range (the reals
// finite), and the file written from those values reads back to a file that writing again
// leaves byte for byte as it is.
// Gradation: the text decides the table within its first 80 bytes only, and any table that is
// not the identity ends in white.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/print/gradation.h"
#include "core/settings/settings.h"

namespace vistarel::fuzz {

inline bool brushInRange(const settings::BrushValues& b) {
    return (b.shape == 6 || b.shape == 7) && b.size >= 1 && b.size <= 30 && b.weight >= 1 &&
           b.weight <= 100 && (b.soft == 0 || b.soft == 1) && (b.solid == 0 || b.solid == 1) &&
           b.intensity >= 0 && b.intensity <= 100;
}

inline bool settingsInRange(const settings::Settings& s) {
    for (double v : {s.printX0, s.printY0, s.printDX, s.printDY})
        if (!std::isfinite(v) || v < 0 || v > 10000) return false;
    for (int g : s.screenGamma)
        if (g < 10 || g > 255) return false;
    const bool colourOk = s.paintColour <= 0xFFFFFFu &&
                          (s.fillColourParam <= 0xFFFFFFu || s.fillColourParam == 0xFFFFFFFFu) &&
                          (s.penColourParam <= 0xFFFFFFu || s.penColourParam == 0xFFFFFFFFu);
    for (uint32_t c : s.customColours)
        if (c > 0xFFFFFFu) return false;
    return colourOk && brushInRange(s.brush) && brushInRange(s.maskBrush) &&
           brushInRange(s.sponge) && (s.fillShapes == 0 || s.fillShapes == 1) && s.wandError >= 0 &&
           s.wandError <= 255 && (s.wandType == 0 || s.wandType == 1) && s.videoInput >= 1 &&
           s.videoInput <= 3 && s.videoMode >= 0;
}

inline void checkSettings(const uint8_t* data, size_t size) {
    using namespace settings;
    IniFile ini = IniFile::parse(std::string(reinterpret_cast<const char*>(data), size));
    const Settings first = readSettings(ini, "/d");
    if (!settingsInRange(first)) std::abort();
    writeSettings(first, ini);
    const std::string once = ini.serialize();
    IniFile again = IniFile::parse(once);
    const Settings second = readSettings(again, "/d");
    if (!settingsInRange(second)) std::abort();
    writeSettings(second, again);
    if (again.serialize() != once) std::abort();
}

inline void checkGradation(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = print::gradationFromText(text);
    const auto head = text.substr(0, std::min(text.size(), print::kGradationFileBytes));
    if (print::gradationFromText(head) != table) std::abort();
    if (table != processing::identityGradation() && (table[254] != 255 || table[255] != 255))
        std::abort();
}

}  // namespace vistarel::fuzz
